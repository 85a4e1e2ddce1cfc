/*
 * Checks what the area factory makes and how the resulting areas behave in a tree. A table of
 * names, type identifiers and area classes drives the factory test; further tests cover the class
 * hierarchy, the predicates for kinds and box traits, creation by namespace, page numbering and
 * failed saves. Areas are made through the fixture's tree and have no parent until appendChild,
 * and several answers, such as page numbers and a table column's background, change once they are
 * attached.
 */
#include "areatree/support/AreaFixture.h"

#include <set>

#include "AreaRoot.h"
#include "AreaTree.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "areatree/UnknownArea.h"
#include "common/KvNameEnum.h"

using namespace DroEngine;

namespace {

struct Kind {
    const char* name;
    // The identifier is written out as a number instead of taken from the class, so a change to a
    // class's identifier makes the test fail.
    uint32_t typeId;
    const char* areaClass; // "" for none
};

// Every area kind the factory makes, with its type identifier and area class.
const Kind kKinds[] = {
    {"AbsoluteViewportArea", 0x51fc4035u, "xsl-absolute"},
    {"AreaRoot", 0x1d6342b8u, ""},
    {"BeforeFloatArea", 0x5e54d2eeu, "xsl-before-float"},
    {"BeforeFloatReferenceArea", 0x0dcdb73cu, "xsl-absolute"},
    {"BidiOverrideArea", 0x106c1d69u, "xsl-normal"},
    {"BlockAnchorArea", 0xc315405au, "xsl-anchor"},
    {"BlockArea", 0x4f4f4a3du, "xsl-normal"},
    {"BlockViewportArea", 0xe641b5e1u, "xsl-normal"},
    {"ColumnReferenceArea", 0x020c69bbu, "xsl-absolute"},
    {"ColumnruleArea", 0xf61791e2u, "xsl-absolute"},
    {"FixedViewportArea", 0x8c3f6262u, "xsl-fixed"},
    {"FlowReferenceArea", 0xf189824du, "xsl-absolute"},
    {"FootnoteArea", 0x107af755u, "xsl-footnote"},
    {"FootnoteReferenceArea", 0x5b2bfb00u, "xsl-absolute"},
    {"FormArea", 0xfd2cbf0eu, "xsl-normal"},
    {"FormFieldArea", 0x34d710c5u, "xsl-normal"},
    {"GlyphArea", 0x21b8a2f0u, ""},
    {"GraphicArea", 0xccec5455u, "xsl-absolute"},
    {"GraphicViewportArea", 0x7bf6f58au, "xsl-normal"},
    {"InlineAnchorArea", 0xc29f77c5u, "xsl-anchor"},
    {"InlineArea", 0x54a956b8u, "xsl-normal"},
    {"InlineViewportArea", 0xdf32e800u, "xsl-normal"},
    {"LeaderArea", 0x96ce844cu, "xsl-normal"},
    {"LineArea", 0xdb344598u, "xsl-normal"},
    {"ListBlockArea", 0xc6352446u, "xsl-normal"},
    {"ListItemArea", 0x549782afu, "xsl-normal"},
    {"ListItemBodyArea", 0xae74fe59u, "xsl-normal"},
    {"ListItemLabelArea", 0x95a5d15du, "xsl-normal"},
    {"MainReferenceArea", 0x02dc2759u, "xsl-absolute"},
    {"MultiColumnReferenceArea", 0x2f559e29u, "xsl-absolute"},
    {"NormalFlowReferenceArea", 0xf3477905u, "xsl-absolute"},
    {"PageReferenceArea", 0x1e729199u, "xsl-absolute"},
    {"PageViewportArea", 0x9f28a9e8u, "xsl-absolute"},
    {"RegionReferenceArea", 0x2ab4f0bau, "xsl-absolute"},
    {"RegionViewportArea", 0x2c73994fu, "xsl-absolute"},
    {"RevisionbarArea", 0x1c5a54c2u, "xsl-absolute"},
    {"SideFloatArea", 0x29242ac8u, "xsl-side-float"},
    {"SideNoteArea", 0x4dde67e6u, "xsl-footnote"},
    {"SideNoteReferenceArea", 0x71cc5f24u, "xsl-absolute"},
    {"SpanReferenceArea", 0x284e7d47u, "xsl-absolute"},
    {"TableAndCaptionArea", 0x58702869u, "xsl-normal"},
    {"TableArea", 0x04c3b434u, "xsl-absolute"},
    {"TableCaptionArea", 0x9e59db75u, "xsl-absolute"},
    {"TableCaptionViewportArea", 0x5e148b22u, "xsl-normal"},
    {"TableCellArea", 0xd3d8ed96u, "xsl-absolute"},
    {"TableColumnArea", 0x465a9197u, "xsl-absolute"},
    {"TableColumnGroupArea", 0x1b37bb63u, "xsl-absolute"},
    {"TableRowArea", 0x8e164b61u, "xsl-absolute"},
    {"TableRowGroupArea", 0x617c8de1u, "xsl-absolute"},
    {"TableViewportArea", 0x9cb682d0u, "xsl-normal"},
    {"TextArea", 0xd07b4fe3u, "xsl-normal"},
};

using AreaTreeTest = DroEngine::test::AreaFixture;

TEST_F(AreaTreeTest, FactoryMakesEveryKindWithItsClassAndTypeId)
{
    std::set<uint32_t> ids;
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const KvName name(kind.name);
        KvPtr<Area> area = tree->createArea(name);
        ASSERT_TRUE(area);
        EXPECT_EQ(area->getTypeID(), kind.typeId);
        EXPECT_TRUE(area->isA(kind.typeId));
        EXPECT_TRUE(area->isA(Area::getStaticTypeID()));
        EXPECT_TRUE(area->isA(KvElement::getStaticTypeID()));
        EXPECT_EQ(area->getTypeName(), UnicodeString(kind.name));
        EXPECT_EQ(area->getAreaName(), name);
        EXPECT_EQ(area->getLocalName(), name);
        EXPECT_EQ(area->getNamespaceUri(), AreaTree::getAreaNamespace());
        // Testing the first character tells the empty string from a name: a kind without a class
        // must answer the null KvName.
        EXPECT_EQ(area->getAreaClass(), *kind.areaClass ? KvName(kind.areaClass) : KvName());
        EXPECT_EQ(area->getOwnerDocument(), tree.get());
        // createArea binds the area to its document but does not insert it; the caller has to
        // append it.
        EXPECT_EQ(area->getParentNode(), nullptr);
        EXPECT_FALSE(area->isA(UnknownArea::getStaticTypeID()));
        ids.insert(kind.typeId);
    }
    // A set drops duplicates, so two kinds sharing an identifier would make it smaller than the
    // table. Such a clash would let isA and kvCast take one kind for the other.
    EXPECT_EQ(ids.size(), std::size(kKinds));
}

TEST_F(AreaTreeTest, OtherNamesGiveUnknownAreaKeepingTheName)
{
    // NormalArea, AbsoluteReferenceArea and Area are classes, but the factory does not make them
    // by name. A name it does not know gives no null pointer; the result is an UnknownArea, so
    // callers find out by type and not by a failed call.
    for (const char* text : {"NormalArea", "AbsoluteReferenceArea", "fo:block", "Area", "something-else"}) {
        SCOPED_TRACE(text);
        const KvName name(text);
        KvPtr<Area> area = tree->createArea(name);
        ASSERT_TRUE(area);
        EXPECT_EQ(area->getTypeID(), UnknownArea::getStaticTypeID());
        EXPECT_EQ(area->getTypeName(), UnicodeString("UnknownArea"));
        EXPECT_EQ(area->getAreaName(), name);
        EXPECT_TRUE(area->getAreaClass().isNull());
        EXPECT_FALSE(area->isNormalArea());
    }
}

TEST_F(AreaTreeTest, IsAFollowsTheClassTree)
{
    KvPtr<Area> graphic = tree->createArea(KvName(KN_GraphicViewportArea));
    // A graphic viewport is an inline viewport, that is an inline area, a normal area and an area.
    // isA has to answer true at each of these steps, while a sibling branch such as BlockArea
    // gives false and a null kvCast.
    for (uint32_t id : {GraphicViewportArea::getStaticTypeID(), InlineViewportArea::getStaticTypeID(),
                        InlineArea::getStaticTypeID(), NormalArea::getStaticTypeID(), Area::getStaticTypeID()})
        EXPECT_TRUE(graphic->isA(id)) << std::hex << id;
    EXPECT_EQ(NormalArea::getStaticTypeID(), 0x20e76403u);
    EXPECT_FALSE(graphic->isA(BlockArea::getStaticTypeID()));
    EXPECT_FALSE(graphic->isA(AbsoluteReferenceArea::getStaticTypeID()));
    EXPECT_EQ(kvCast<BlockArea>(graphic), nullptr);

    KvPtr<Area> span = tree->createArea(KvName(KN_SpanReferenceArea));
    EXPECT_TRUE(span->isA(ColumnReferenceArea::getStaticTypeID()));
    EXPECT_TRUE(span->isA(0xf412b78cu)); // AbsoluteReferenceArea
    EXPECT_FALSE(span->isA(FlowReferenceArea::getStaticTypeID()));
    KvPtr<Area> label = tree->createArea(KvName(KN_ListItemLabelArea));
    EXPECT_TRUE(label->isA(0x55210d9bu)); // ListItemSubArea
    KvPtr<Area> bar = tree->createArea(KvName(KN_RevisionbarArea));
    EXPECT_TRUE(bar->isA(0xfcb34908u)); // BarReferenceArea
    EXPECT_EQ(AreaTree::getStaticTypeID(), 0xb775115cu);
    EXPECT_TRUE(tree->isA(KvDocument::getStaticTypeID()));
}

// The kind predicates and box-trait answers that callers branch on.
TEST_F(AreaTreeTest, KindPredicatesAndBoxTraits)
{
    KvPtr<Area> line = make(KN_LineArea), text = make(KN_TextArea), ivp = make(KN_InlineViewportArea);
    KvPtr<Area> page = make(KN_PageViewportArea), region = make(KN_RegionViewportArea), flow = make(KN_FlowReferenceArea);
    EXPECT_TRUE(line->isLineArea() && line->isBlock() && line->isNormalArea() && line->isStackable());
    EXPECT_TRUE(text->isInline() && !text->isBlock() && !text->isLineArea());
    EXPECT_TRUE(ivp->isInlineBlock() && ivp->isReferenceArea() && ivp->isViewportArea() && ivp->usesLargeAllocationRect());
    // The viewport stands in the text as U+FFFC, the Unicode object replacement character, so it
    // takes up one character there.
    EXPECT_EQ(ivp->getText(), UnicodeString(static_cast<UChar>(0xFFFC)));
    // Being a block does not make an area normal: a flow reference area is absolute, and the
    // searches for normal areas step over it.
    EXPECT_TRUE(flow->isFlowReferenceArea() && flow->isAbsolute() && flow->isBlock() && !flow->isNormalArea());
    EXPECT_TRUE(make(KN_GlyphArea)->isGlyphArea());
    EXPECT_TRUE(make(KN_GraphicArea)->isGraphic());
    EXPECT_TRUE(make(KN_LeaderArea)->isLeader());
    EXPECT_TRUE(make(KN_ListItemBodyArea)->isSpecialNonReferenceNormalArea());

    EXPECT_FALSE(page->canHaveBorder());
    EXPECT_TRUE(page->canHavePadding() && page->canHaveBackground());
    EXPECT_TRUE(region->canHaveMargin() && region->canHaveBorder());
    EXPECT_FALSE(flow->canHaveBackground());
    EXPECT_FALSE(make(KN_AreaRoot)->canHaveBackground());
    KvPtr<Area> block = make(KN_BlockArea);
    EXPECT_TRUE(block->canHaveMargin());
    // This one flag turns off margin, border, padding and background together, whatever the kind
    // of area would allow.
    block->setFlag2(Area::kFlag2NoBoxTraits, true);
    EXPECT_FALSE(block->canHaveMargin() || block->canHaveBorder() || block->canHavePadding() || block->canHaveBackground());

    KvPtr<Area> span = make(KN_SpanReferenceArea);
    EXPECT_EQ(span->getColumnCount(), 1);
    // The span is the largest 32-bit signed integer, so adding to it as int32_t would overflow.
    EXPECT_EQ(span->getColumnSpan(), 2147483647);

    // Collapsing border model: column and row-group areas paint, the table viewport draws
    // no border of its own.
    KvPtr<Area> viewport = make(KN_TableViewportArea);
    EXPECT_FALSE(viewport->canHaveBorder() || viewport->canHavePadding());
    // The cast is valid because make was asked for this very kind. Before the call the viewport
    // answers false for border and padding, so collapsing is how a new viewport starts.
    static_cast<TableViewportArea*>(viewport.get())->setBorderCollapse(KvName(KN_separate));
    EXPECT_TRUE(viewport->canHaveBorder() && viewport->canHavePadding() && viewport->isBorderSeparate());
    KvPtr<Area> table = make(KN_TableArea), column = make(KN_TableColumnArea);
    // The order of these steps matters. The column is asked first under a table without a viewport
    // and may have a background; appending the table to the viewport, already set to separate,
    // turns the answer to false. The column thus looks it up through its parents at the time of
    // the call.
    table->appendChild(column);
    EXPECT_TRUE(column->canHaveBackground()); // a table outside a viewport is not separate
    viewport->appendChild(table);
    EXPECT_FALSE(column->canHaveBackground()); // the table answers its viewport's model
    EXPECT_TRUE(make(KN_TableRowGroupArea)->canHaveBackground());
}

TEST_F(AreaTreeTest, LoaderMakesAreasOnlyInTheAreaNamespace)
{
    KvPtr<KvElement> area = tree->createElementNS(AreaTree::getAreaNamespace(), KvName(), KvName(KN_BlockArea));
    ASSERT_TRUE(area);
    EXPECT_TRUE(area->isArea());
    EXPECT_EQ(area->getTypeID(), BlockArea::getStaticTypeID());
    // The local name is the same as above, so the namespace alone decides: outside the area
    // namespace the result is a plain KvElement, and a static_cast to Area would be wrong. An
    // unknown name inside the namespace still gives an area.
    KvPtr<KvElement> foreign = tree->createElementNS(KvName("urn:other"), KvName(), KvName(KN_BlockArea));
    ASSERT_TRUE(foreign);
    EXPECT_FALSE(foreign->isArea());
    EXPECT_EQ(foreign->getTypeID(), KvElement::getStaticTypeID());
    KvPtr<KvElement> unknown = tree->createElementNS(AreaTree::getAreaNamespace(), KvName(), KvName("Foo"));
    EXPECT_EQ(unknown->getTypeID(), UnknownArea::getStaticTypeID());
}

// getAreaRoot gives null both for an empty document and for one whose document element is no area,
// so a caller must test the result before going on from it.
TEST_F(AreaTreeTest, AreaRootIsTheDocumentElementWhenItIsAnArea)
{
    EXPECT_EQ(tree->getAreaRoot(), nullptr);
    KvPtr<Area> root = tree->createArea(KvName(KN_AreaRoot));
    tree->appendChild(root);
    EXPECT_EQ(tree->getAreaRoot(), root.get());
    KvPtr<Area> page = tree->createArea(KvName(KN_PageViewportArea));
    root->appendChild(page);
    EXPECT_EQ(page->getAreaRoot(), root.get());
    EXPECT_EQ(page->getAreaTree(), tree.get());

    KvPtr<AreaTree> plain(new AreaTree());
    KvPtr<KvElement> element = plain->createElementNS(KvName("urn:other"), KvName(), KvName("root"));
    plain->appendChild(element);
    EXPECT_EQ(plain->getAreaRoot(), nullptr);
}

TEST_F(AreaTreeTest, UnnumberedPagesCountOnInDocumentOrder)
{
    KvPtr<Area> root = tree->createArea(KvName(KN_AreaRoot));
    tree->appendChild(root);
    std::vector<KvPtr<Area>> pages;
    for (int i = 0; i < 3; ++i) {
        pages.push_back(tree->createArea(KvName(KN_PageViewportArea)));
        root->appendChild(pages.back());
    }
    // A page without a number of its own takes that of the page before plus one, starting at 1.
    // With 10 set on the second page the third becomes 11, while its absolute number stays 3,
    // because the two counts run apart.
    EXPECT_EQ(pages[0]->getPageNumber(), 1);
    EXPECT_EQ(pages[2]->getPageNumber(), 3);
    pages[1]->setPageNumber(10);
    EXPECT_EQ(pages[2]->getPageNumber(), 11);
    EXPECT_EQ(pages[2]->getAbsPageNumber(), 3);
    // The call returns 0 though the page would count as 2, so the result must not be taken for its
    // former absolute number. From 7 the next page goes on to 8.
    EXPECT_EQ(pages[1]->setAbsPageNumber(7), 0);
    EXPECT_EQ(pages[2]->getAbsPageNumber(), 8);

    // An area on a page answers its page's numbers; the root answers 0.
    KvPtr<Area> block = tree->createArea(KvName(KN_BlockArea));
    pages[2]->appendChild(block);
    // The block has no number itself and gets 11 from the page above it. Zero stands for not being
    // on a page, as for the root and for an area without a parent.
    EXPECT_EQ(block->getPageNumber(), 11);
    EXPECT_EQ(root->getPageNumber(), 0);
    EXPECT_EQ(tree->createArea(KvName(KN_BlockArea))->getPageNumber(), 0);
}

// A long tree without stored numbers must not recurse page by page.
TEST_F(AreaTreeTest, ManyUnnumberedPages)
{
    KvPtr<Area> root = tree->createArea(KvName(KN_AreaRoot));
    tree->appendChild(root);
    Area* last = nullptr;
    // The pages are appended without a number being asked for in between, so the single call at
    // the end has to count across the whole run. With one stack frame or more per page, 200000 of
    // them could exhaust the stack.
    for (int i = 0; i < 200000; ++i) {
        KvPtr<Area> page = tree->createArea(KvName(KN_PageViewportArea));
        root->appendChild(page);
        // The tree keeps the page alive after the local KvPtr is gone, which is why the raw
        // pointer is still valid after the loop.
        last = page.get();
    }
    EXPECT_EQ(last->getPageNumber(), 200000);
}

} // namespace

namespace {

// /dev/full is a Linux device that opens normally but refuses each write for lack of space. So
// little text can sit in a buffer until it is flushed, so save can answer rightly only by checking
// the stream after the flush, not just after opening or writing.
TEST_F(AreaTreeTest, SavingToAFullDeviceAnswersFalse)
{
    KvPtr<Area> root = tree->createArea(KvName(KN_AreaRoot), nullptr);
    tree->appendChild(root.get());
    KvPtr<Area> page = tree->createArea(KvName(KN_PageViewportArea), nullptr);
    root->appendChild(page.get());
    EXPECT_FALSE(tree->save(UnicodeString(u"/dev/full")));
    EXPECT_FALSE(tree->save(UnicodeString(u"/dev/full"), page.get()));
    // The same call on a device that accepts the data gives true, which shows that false above
    // came from the failed write and not from saving a single page.
    EXPECT_TRUE(tree->save(UnicodeString(u"/dev/null"), page.get()));
}

} // namespace
