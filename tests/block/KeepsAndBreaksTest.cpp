// Keeps and forced breaks at the places between areas.
#include <gtest/gtest.h>

#include <sstream>

#include "Formatter.h"
#include "block/KeepStrengths.h"
#include "block/support/BlockAreas.h"
#include "formatter/FContext.h"
#include "fotree/FObject.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

using Position = AreaCursor::Position;

// Checks how strongly a place between two areas or FOs holds together, and which forced break
// applies there. An AreaCursor names the place; getKeepStrength() weighs widows, orphans, keeps
// and the text on both sides of it, and getBreakType() combines the breaks that end and start
// there. Block cases set traits directly on areas built by hand, while break cases mostly specify
// properties on bare FOs. The inline cases load a real document, because they need a formatting
// context and texts made from FOs.
std::string utf8(const UnicodeString& s)
{
    std::string out;
    return s.toUTF8String(out);
}

// The default edge puts the cursor in front of the area, so the strength read there answers
// whether a break may fall between this area and the content before it.
AreaCursor blockCursor(Area* area, Position edge = Position::BeforeEdge)
{
    AreaCursor c;
    return c.initBlock(area, edge);
}

// KN_auto as a key stands for the item without a name, which is the value for the components not
// listed by name.
KvValue compound(std::initializer_list<std::pair<KvNameEnum, KvValue>> items)
{
    KvValue v = KvValue::makeCompound();
    for (const auto& [name, item] : items)
        v.setNamedItem(name == KN_auto ? KvName() : KvName(name), item);
    return v;
}

// A simple value fills all three strengths, so 7 gives 7, 7, 7. In a compound, a component of its
// own wins over the unnamed item: always with within-line auto gives auto, always, always. Values
// that cannot be read as a keep, such as a string, count as auto and do not disturb the other
// components.
TEST(ParseKeepValue, SimpleAndCompoundValues)
{
    const KvValue always{KvName(KN_always)};
    struct Case {
        KvValue value;
        KeepStrengths keeps;
    };
    const Case cases[] = {
        {always, {kKeepAlways, kKeepAlways, kKeepAlways}},
        {KvValue(KvName(KN_auto)), {}},
        {KvValue(7), {7, 7, 7}},
        {KvValue(), {}},
        {KvValue(UnicodeString(u"often")), {}},
        {compound({{KN_within_page, KvValue(5)}}), {kKeepAuto, kKeepAuto, 5}},
        {compound({{KN_auto, KvValue(always)}, {KN_within_line, KvValue(KvName(KN_auto))}}), {kKeepAuto, kKeepAlways, kKeepAlways}},
        {compound({{KN_within_column, KvValue(UnicodeString(u"x"))}, {KN_within_page, KvValue(2)}}),
         {kKeepAuto, kKeepAuto, 2}},
    };
    for (const Case& c : cases) {
        const KeepStrengths k = parseKeepValue(c.value);
        EXPECT_EQ(k.withinLine, c.keeps.withinLine);
        EXPECT_EQ(k.withinColumn, c.keeps.withinColumn);
        EXPECT_EQ(k.withinPage, c.keeps.withinPage);
    }
}

// A flow with a block of lines and a second block.
struct BlockFlow : BlockAreas {
    // The order of these members matters: both blocks are appended to the flow by their
    // initializers, so the flow must be declared before them, and the first block before the
    // second.
    Area* flow = add(nullptr, KN_NormalFlowReferenceArea);
    Area* first = add(flow, KN_BlockArea);
    Area* second = add(flow, KN_BlockArea);
    std::vector<Area*> lines;

    // Only the first block gets lines, stacked 12 pt apart; the second stays empty and just
    // provides a place after the first. The line counts are set on each line, where the strength
    // is read.
    explicit BlockFlow(int32_t lineCount, int32_t widows = 2, int32_t orphans = 2)
    {
        for (int32_t i = 0; i < lineCount; ++i) {
            Area* l = line(first, kLineHeight * i);
            l->setTraitAttribute(FPName(KN_widows), KvValue(widows));
            l->setTraitAttribute(FPName(KN_orphans), KvValue(orphans));
            lines.push_back(l);
        }
    }
};

// These are places where no break may be made whatever the properties say: before the first child
// of a parent, at an after edge, and at a cursor that points nowhere.
TEST(KeepStrength, NeverAtTheStartOfAParentOrAfterALabel)
{
    BlockFlow f(2);
    EXPECT_EQ(getKeepStrength(blockCursor(f.lines[0]), nullptr), kKeepAlways);
    EXPECT_EQ(getKeepStrength(blockCursor(f.lines[0], Position::AfterEdge), nullptr), kKeepAlways);
    EXPECT_EQ(getKeepStrength(AreaCursor(), nullptr), kKeepAlways);

    Area* item = f.add(f.flow, KN_ListItemArea);
    f.add(item, KN_ListItemLabelArea);
    Area* body = f.add(item, KN_ListItemBodyArea);
    AreaCursor c = blockCursor(item);
    ASSERT_TRUE(c.descend());
    // The walk is limited to five steps, so a cursor that misses the body fails the check below
    // instead of running on.
    for (int i = 0; i < 5 && c.getArea() != body; ++i)
        c.next();
    ASSERT_EQ(c.getArea(), body);
    ASSERT_EQ(c.getPosition(), Position::BeforeEdge);
    // Label and body stand side by side, so the place between them is not one where the content
    // could be divided.
    EXPECT_EQ(getKeepStrength(c, nullptr), kKeepAlways);
}

// The place is before line number at, counted from 0, so that many lines stay and the rest move
// on. With 3 lines and at 2, one line would move, fewer than the 2 widows. With at 1, one line
// would stay: enough for 1 orphan, too few for 2.
TEST(KeepStrength, WidowsAndOrphansCountTheLines)
{
    struct Case {
        int32_t lines, at, widows, orphans;
        int32_t strength;
        KvNameEnum reason;
    };
    const Case cases[] = {
        {3, 2, 2, 2, kKeepUnbreakablePair, KN_widows}, // one line after the place
        {3, 1, 2, 1, kKeepAuto, KN_none},              // two lines after it
        {3, 1, 2, 2, kKeepUnbreakablePair, KN_orphans},
        {2, 1, 1, 1, kKeepAuto, KN_none},              // the counts are off
        {4, 2, 2, 2, kKeepAuto, KN_none},
    };
    for (const Case& c : cases) {
        BlockFlow f(c.lines, c.widows, c.orphans);
        KvName reason(KN_none);
        EXPECT_EQ(getKeepStrength(blockCursor(f.lines[c.at]), nullptr, &reason), c.strength) << c.lines << c.at;
        EXPECT_EQ(reason, KvName(c.reason)) << c.lines << c.at;
    }
}

// The strongest keep that touches the place wins, on whichever side it is set: 3 from the second
// block, then 5 from the last line of the first, then always from the first block itself.
TEST(KeepStrength, KeepsOfTheAreasAroundThePlace)
{
    BlockFlow f(1);
    KvName reason(KN_none);
    f.second->setTraitAttribute(FPName(KN_keep_with_previous), KvValue(3));
    EXPECT_EQ(getKeepStrength(blockCursor(f.second), nullptr, &reason), 3);
    // A numeric strength names no reason; the property is reported once the keep is always.
    EXPECT_EQ(reason, KvName(KN_none));
    f.lines[0]->setTraitAttribute(FPName(KN_keep_with_next), KvValue(5));
    EXPECT_EQ(getKeepStrength(blockCursor(f.second), nullptr), 5);
    f.first->setTraitAttribute(FPName(KN_keep_with_next), KvValue(KvName(KN_always)));
    EXPECT_EQ(getKeepStrength(blockCursor(f.second), nullptr, &reason), kKeepAlways);
    EXPECT_EQ(reason, KvName(KN_keep_with_next));

    // With these two removed, only the 3 on the second block competes with the keep-together of
    // the flow, which applies because the flow encloses the place.
    f.first->removeTraitAttribute(FPName(KN_keep_with_next));
    f.lines[0]->removeTraitAttribute(FPName(KN_keep_with_next));
    f.flow->setTraitAttribute(FPName(KN_keep_together), KvValue(KvName(KN_always)));
    EXPECT_EQ(getKeepStrength(blockCursor(f.second), nullptr, &reason), kKeepAlways);
    EXPECT_EQ(reason, KvName(KN_keep_together));
}

// A break in column 1 of 2 only leads to column 2 of the same page, so a keep within the page does
// not forbid it. In column 2 the same break would leave the page, and the keep becomes always.
TEST(KeepStrength, WithinPageCountsOnlyInThePagesLastColumn)
{
    for (int32_t column : {1, 2}) {
        BlockAreas b;
        Area* col = b.add(nullptr, KN_ColumnReferenceArea);
        // Column number and count are plain attributes of the column area, unlike the keeps, which
        // are traits.
        col->setAttribute(KvName(KN_column), KvValue(column));
        col->setAttribute(KvName(KN_column_count), KvValue(2));
        Area* flow = b.add(col, KN_NormalFlowReferenceArea);
        Area* first = b.add(flow, KN_BlockArea);
        Area* second = b.add(flow, KN_BlockArea);
        KvValue keep = KvValue::makeCompound();
        keep.setNamedItem(KvName(KN_within_column), KvValue(KvName(KN_auto)));
        keep.setNamedItem(KvName(KN_within_page), KvValue(KvName(KN_always)));
        first->setTraitAttribute(FPName(KN_keep_with_next), keep);
        EXPECT_EQ(getKeepStrength(blockCursor(second), nullptr), column == 2 ? kKeepAlways : kKeepAuto) << column;
    }
}

// FOs of one flow, their breaks specified.
struct Flow : BlockAreas {
    FObject* flow = fo(KN_flow);
    FObject* child(FObject* parent, KvNameEnum element)
    {
        FObject* f = fo(element);
        parent->appendChild(f);
        return f;
    }
};

// The stronger break wins regardless of side: page beats column both ways, and odd-page beats a
// plain page. Between even-page and odd-page the break-before decides. The cursor is empty, so the
// answer comes from the FOs alone.
TEST(BreakType, CombinesTheBreaksEndingAndStartingAtThePlace)
{
    struct Case {
        KvNameEnum after, before, result;
    };
    const Case cases[] = {
        {KN_page, KN_column, KN_page},
        {KN_column, KN_page, KN_page},
        {KN_even_page, KN_odd_page, KN_odd_page},
        {KN_odd_page, KN_page, KN_odd_page},
        {KN_page, KN_page, KN_page},
        {KN_auto, KN_auto, KN_auto},
        {KN_column, KN_auto, KN_column},
    };
    for (const Case& c : cases) {
        Flow f;
        FObject* first = f.child(f.flow, KN_block);
        FObject* nested = f.child(first, KN_block);
        FObject* second = f.child(f.flow, KN_block);
        FObject* inner = f.child(second, KN_block);
        BlockAreas::specify(nested, KN_break_after, KvValue(KvName(c.after)));
        BlockAreas::specify(second, KN_break_before, KvValue(KvName(c.before)));
        // From the first FO inside the second block: its parent's break-before counts, and
        // the last descendant of the block before it ends there.
        EXPECT_EQ(AreaCursor::getBreakType(AreaCursor(), inner), KvName(c.result)) << c.after << " " << c.before;
    }
}

// Two areas end at this place, the outer block and its last child, and both breaks are collected;
// page wins over column. Once the outer block continues elsewhere its own break drops out and the
// column break of the inner one is left.
TEST(BreakType, AfterEdgesOfTheAreasEndingHere)
{
    BlockAreas b;
    Area* flow = b.add(nullptr, KN_NormalFlowReferenceArea);
    Area* outer = b.add(flow, KN_BlockArea);
    Area* inner = b.add(outer, KN_BlockArea);
    outer->setTraitAttribute(FPName(KN_break_after), KvValue(KvName(KN_page)));
    inner->setTraitAttribute(FPName(KN_break_after), KvValue(KvName(KN_column)));
    EXPECT_EQ(AreaCursor::getBreakType(blockCursor(outer, Position::AfterEdge), nullptr), KvName(KN_page));
    // A piece that is not the last of its chain does not break after itself.
    Area* next = b.add(flow, KN_BlockArea);
    outer->setNextContinued(next);
    EXPECT_EQ(AreaCursor::getBreakType(blockCursor(outer, Position::AfterEdge), nullptr), KvName(KN_column));
}

// The row before need not be a sibling: for the first row of the second body it is the last row of
// the first body. The later row follows one without a break, so the page break does not reach it.
TEST(BreakType, FirstRowOfASecondBodyTakesTheLastRowOfTheFirst)
{
    Flow f;
    FObject* table = f.child(f.flow, KN_table);
    FObject* body1 = f.child(table, KN_table_body);
    f.child(body1, KN_table_row);
    FObject* last = f.child(body1, KN_table_row);
    FObject* body2 = f.child(table, KN_table_body);
    FObject* row = f.child(body2, KN_table_row);
    BlockAreas::specify(last, KN_break_after, KvValue(KvName(KN_page)));
    EXPECT_EQ(AreaCursor::getBreakType(AreaCursor(), row), KvName(KN_page));
    FObject* second = f.child(body2, KN_table_row);
    EXPECT_EQ(AreaCursor::getBreakType(AreaCursor(), second), KvName(KN_auto));
}

// A line of text areas made from the FOs of a block, as line building makes them.
struct InlineLine {
    KvPtr<Formatter> formatter{new Formatter()};
    FObject* block = nullptr;
    Area* line = nullptr;
    // Holds a reference to each area that make() returns, so the raw pointers handed to the tests
    // stay valid as long as this object.
    std::vector<KvPtr<Area>> kept;

    // The markup is written without white space between the elements, so the lookups by first and
    // last child below find the page sequence, the flow and the block rather than a text node.
    explicit InlineLine(const std::string& blockContent)
    {
        std::istringstream in("<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'><fo:layout-master-set>"
                              "<fo:simple-page-master master-name='p'><fo:region-body/></fo:simple-page-master>"
                              "</fo:layout-master-set><fo:page-sequence master-reference='p'>"
                              "<fo:flow flow-name='xsl-region-body'><fo:block>" +
                              blockContent + "</fo:block></fo:flow></fo:page-sequence></fo:root>");
        formatter->getFOTree()->load(in);
        formatter->getFOTree()->loadAll();
        formatter->startFormatting();
        formatter->clearError();
        FObject* sequence = kvCast<FObject>(formatter->getFOTree()->getRootFO()->getLastChild());
        FObject* flow = kvCast<FObject>(sequence->getFirstChild());
        block = kvCast<FObject>(flow->getFirstChild());
        // Each area is generated by its matching FO, from the page down, so that properties can be
        // looked up through them. The line shares the FO of its block.
        Area* page = make(nullptr, KN_PageViewportArea, sequence);
        formatter->getAreaTree()->getAreaRoot()->appendChild(page);
        Area* flowArea = make(page, KN_NormalFlowReferenceArea, flow);
        line = make(make(flowArea, KN_BlockArea, block), KN_LineArea, block);
    }
    Area* make(Area* parent, KvNameEnum kind, FObject* fo)
    {
        KvPtr<Area> area = formatter->getAreaTree()->createArea(KvName(kind), fo);
        if (parent)
            parent->appendChild(area.get());
        kept.push_back(area);
        return area.get();
    }
    // The n-th FO child (from 0) of fo.
    static FObject* foChild(FObject* fo, int32_t n)
    {
        // The count goes down only at FO children, because the second test is skipped for other
        // nodes. With n = 1 the first FO is passed over and the second returned; too few give
        // null.
        for (KvNode* c = fo->getFirstChild(); c; c = c->getNextSibling())
            if (c->isFO() && n-- == 0)
                return static_cast<FObject*>(c);
        return nullptr;
    }
    // Texts join the line in the order of the calls, so the text made first is the one before the
    // place that at() examines. The script is set by hand because no line building runs here.
    Area* text(FObject* fo, const UnicodeString& s)
    {
        auto* t = static_cast<TextArea*>(make(line, KN_TextArea, fo));
        t->setText(s);
        t->setScript(KvScript(KvScript::kLatin));
        return t;
    }
    // Unlike the block tests, this passes the context of the formatter, which the inline decision
    // works with.
    int32_t at(Area* area)
    {
        AreaCursor c;
        return getKeepStrength(c.initInline(area, Position::BeforeEdge), formatter->getFContext());
    }
};

// The two texts come from different FOs, yet the boundary alone allows no break: "ab" and "cd"
// read as one word. A space on either side opens the place, while a comma or a word joiner at the
// start of the second text keeps it closed.
TEST(KeepStrength, InlineBreakOpportunitiesBetweenTexts)
{
    struct Case {
        const char16_t* before;
        const char16_t* after;
        int32_t strength;
    };
    const Case cases[] = {
        {u"ab", u",", kKeepUnbreakablePair},
        {u"ab", u"\u2060cd", kKeepUnbreakablePair},
        {u"ab", u"cd", kKeepUnbreakablePair},
        {u"ab ", u"cd", kKeepAuto},
        {u"ab", u" cd", kKeepAuto},
    };
    for (const Case& c : cases) {
        InlineLine l("x<fo:inline>y</fo:inline>");
        l.text(l.block, UnicodeString(c.before));
        Area* after = l.text(InlineLine::foChild(l.block, 0), UnicodeString(c.after));
        EXPECT_EQ(l.at(after), c.strength) << utf8(UnicodeString(c.after));
    }
}

// The space after "ab" would allow a break by itself, as the test above shows. Both texts lie
// inside the no-wrap inline, however, so the strength is the full always and not merely that of an
// unbreakable pair.
TEST(KeepStrength, NoWrapInlineForbidsBreaksInside)
{
    InlineLine l("<fo:inline wrap-option='no-wrap'>ab <fo:inline>cd</fo:inline></fo:inline>");
    FObject* outer = InlineLine::foChild(l.block, 0);
    l.text(outer, UnicodeString(u"ab "));
    Area* after = l.text(InlineLine::foChild(outer, 0), UnicodeString(u"cd"));
    EXPECT_EQ(l.at(after), kKeepAlways);
}

} // namespace
