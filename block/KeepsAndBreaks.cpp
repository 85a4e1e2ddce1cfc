// Keeps and forced breaks at a place between areas: every column, page and line break asks
// how strongly the keeps forbid a break there and which forced break is in force.
#include <algorithm>

#include <unicode/brkiter.h>

#include "Area.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "block/KeepStrengths.h"
#include "common/KvChar.h"
#include "common/KvNameEnum.h"
#include "common/KvScript.h"
#include "common/KvValue.h"
#include "formatter/FContext.h"
#include "fotree/FObject.h"
#include "inline/JapaneseLineBreak.h"
#include "settings/DRSettings.h"

namespace DroEngine {

namespace {

using Position = AreaCursor::Position;

// Null and nodes that are not areas both give null, so callers can pass the result of a tree
// lookup straight in.
Area* asArea(KvNode* node) noexcept
{
    return (node && node->isArea()) ? static_cast<Area*>(static_cast<KvElement*>(node)) : nullptr;
}

// A value asked again for every line pair of the FO: the FO keeps what it read.
int32_t simpleStrength(const KvValue& v)
{
    // Any keyword but always counts as auto. A number is its own strength, so 5 outweighs 3 and
    // both outweigh auto.
    if (v.isName())
        return v.isName(KvName(KN_always)) ? kKeepAlways : kKeepAuto;
    if (v.isPlainNumber())
        return v.getIntegerValue();
    return kKeepAuto;
}

// The one strength that counts at the place: within-line inside a line; within-column
// between blocks, or within-page when that is stronger and the area lies in the page's last
// column.
class StrengthChooser {
public:
    explicit StrengthChooser(const AreaCursor& cursor) : m_cursor(cursor) {}

    int32_t choose(const KeepStrengths& k) const
    {
        if (m_cursor.isInlineMode())
            return k.withinLine;
        // With within-page always and within-column auto, a break in an earlier column stays
        // possible, because it leads only to the next column; in the last column it would end the
        // page and is forbidden. The column is looked up only when the page strength is the
        // greater.
        if (k.withinPage > k.withinColumn && isLastPageColumn())
            return k.withinPage;
        return k.withinColumn;
    }
    int32_t ofArea(const Area* area, KvNameEnum property) const
    {
        return choose(parseKeepValue(area->getTrait(FPName(property))));
    }
    // An inherited keep: the FO's value where the property applies to it, so that a keep of an
    // enclosing block reaches the lines of the blocks inside it.
    int32_t ofInherited(const Area* area, KvNameEnum property) const
    {
        FObject* fo = area->getGeneratedBy();
        if (fo && fo->isApplicableProperty(FPName(property)))
            return ofFO(fo, property);
        return ofArea(area, property);
    }
    int32_t ofFO(FObject* fo, KvNameEnum property) const
    {
        return choose(parseKeepValue(fo->getPropertyValue(FPName(property))));
    }

private:
    bool isLastPageColumn() const
    {
        if (m_lastPageColumn < 0)
            m_lastPageColumn = (m_cursor.getArea() && m_cursor.getArea()->isLastPageColumn()) ? 1 : 0;
        return m_lastPageColumn == 1;
    }

    // A reference, not a copy: the cursor must outlive the chooser and stay where it is, because
    // the answer about the column is kept after the first question.
    const AreaCursor& m_cursor;
    // -1 until asked, then 0 or 1; mutable so that the const methods can fill it in.
    mutable int8_t m_lastPageColumn = -1;
};

bool isBlankText(const KvNode* node)
{
    return node->isTextNode() && KvChar::isEmptyOrWhitespace(node->getText());
}

// Change bars, markers and blank text stand between formatting objects without counting.
bool isPassedOver(const KvNode* node, bool changeBars)
{
    if (isBlankText(node))
        return true;
    if (!node->isFO())
        return false;
    // Change bars are skipped only on request: the search for keeps of coming objects asks for it,
    // the sibling walks for breaks do not.
    const auto* fo = static_cast<const FObject*>(static_cast<const KvElement*>(node));
    return fo->isMarker() || (changeBars && fo->isChangeBar());
}

FObject* asFO(KvNode* node) noexcept
{
    return (node && node->isFO()) ? static_cast<FObject*>(static_cast<KvElement*>(node)) : nullptr;
}

// The chain down through first children that are blocks, not lines and not anchors ends at
// a block anchor.
bool leadsToBlockAnchor(const Area* area)
{
    // The anchor test comes first, so the area passed in may itself be the anchor.
    for (const Area* a = area; a; a = a->getFirstChildArea()) {
        if (kvCast<BlockAnchorArea>(a))
            return true;
        if (!a->isBlock() || a->isLineArea())
            return false;
    }
    return false;
}

// Line contents met walking from the cursor while the areas are lines.
int32_t countLines(AreaCursor c, bool forward)
{
    // The cursor is a copy, so the caller's stays put. The walk crosses from one line area to the
    // next and ends at the first area that is not a line, or when the cursor is done.
    int32_t count = 0;
    while (!c.isAreaCursorDone() && c.getArea()->isLineArea()) {
        if (c.getPosition() == Position::LineContent)
            ++count;
        forward ? c.next() : c.previous();
    }
    return count;
}

bool isSpaceOrZwsp(UChar c) noexcept
{
    return c == 0x20 || c == 0x200B;
}

bool isForbiddenAfterObject(ULineBreak lb) noexcept
{
    return lb == U_LB_CLOSE_PUNCTUATION || lb == U_LB_EXCLAMATION || lb == U_LB_HYPHEN ||
           lb == U_LB_NONSTARTER || lb == U_LB_QUOTATION || lb == U_LB_CLOSE_PARENTHESIS;
}

// CJK text takes the Japanese preparation, told whether line-break is other than strict; other
// scripts get their quotation marks mapped by language. The caller uses positions found in the raw
// text on the result, so preparation must keep each character's index.
UnicodeString prepareSide(const UnicodeString& side, KvScript script, const Area* area)
{
    if (script.isCJK())
        return prepareJapaneseBreakText(side, area->getLineBreak() != KN_strict);
    return mapQuotationMarks(side, area->getLang());
}

// Whether line breaking allows a break between the texts on both sides of an inline place.
int32_t lineBreakStrength(const AreaCursor& cursor, const AreaCursor& p, FContext* context, int32_t acc)
{
    // acc is the strength the keeps have already given. It is returned unchanged wherever line
    // breaking has no objection or nothing to judge by.
    Area* area = cursor.getArea();
    AreaCursor before(p);
    while (!before.isAreaCursorDone() && before.isEdge())
        before.previous();
    // Only edges lie before the place, so a break would leave no content ahead of it.
    if (before.isAreaCursorDone())
        return kKeepAlways;

    AreaCursor after(cursor);
    Area* lastStarted = nullptr;
    // Remembers the last area begun on the way. If the walk ends without content, that area's FO
    // supplies the text that will follow.
    while (!after.isAreaCursorDone() && after.isEdge()) {
        if (after.getPosition() == Position::BeforeEdge)
            lastStarted = after.getArea();
        after.next();
    }
    UnicodeString textAfter;
    FObject* foAfter = nullptr;
    const bool afterIsContent = !after.isAreaCursorDone();
    if (afterIsContent) {
        textAfter = after.getArea()->getText();
        foAfter = after.getArea()->getGeneratedBy();
    } else {
        if (!lastStarted)
            return kKeepAlways;
        foAfter = lastStarted->getGeneratedBy();
        if (foAfter)
            textAfter = foAfter->getInnerText();
    }
    if (!foAfter)
        return acc;

    UnicodeString textBefore = before.getArea()->getText();
    const int32_t afterName = foAfter->getFOName().getCode();
    // One letter stands in for the page number, so the decision does not hang on the text it shows
    // at the moment.
    if (afterName == KN_page_number || afterName == KN_page_number_citation || afterName == KN_page_number_citation_last)
        textAfter = UnicodeString(u'A');

    // With spaces on both sides, those after the place are dropped when they would vanish at a
    // line break anyway: "foo " before "  bar" is judged as "foo " before "bar". If nothing but
    // spaces followed, the text is now empty and acc is returned below.
    if (!textAfter.isEmpty() && isSpaceOrZwsp(textAfter[0]) && !textBefore.isEmpty() &&
        isSpaceOrZwsp(textBefore[textBefore.length() - 1]) && foAfter->isSuppressedAtLineBreak(0x20)) {
        const KvName wst = foAfter->getPropertyValue(FPName(KN_white_space_treatment)).getNameValue();
        if (wst == KN_ignore_if_before_linefeed || wst == KN_ignore_if_surrounding_linefeed) {
            int32_t n = 0;
            while (n < textAfter.length() && isSpaceOrZwsp(textAfter[n]))
                ++n;
            textAfter.remove(0, n);
        }
    }
    if (textBefore.isEmpty() || textAfter.isEmpty())
        return acc;

    const UChar b = textBefore[textBefore.length() - 1];
    const UChar a = textAfter[0];
    const ULineBreak lbA = KvChar::getLineBreak(a);
    // An inline object (U+FFFC) holds on to a closing mark, hyphen or similar that follows it.
    // U+200D and U+2060 forbid the break from either side; other characters classed as word
    // joiners do so unless a zero width space comes before them.
    if ((b == 0xFFFC && isForbiddenAfterObject(lbA)) ||
        (lbA == U_LB_WORD_JOINER && KvChar::getLineBreak(b) != U_LB_ZWSPACE) || b == 0x200D || b == 0x2060 ||
        a == 0x200D || a == 0x2060)
        return kKeepUnbreakablePair;

    // Context around the place: enough of the texts before for a pair, and past leading spaces.
    UnicodeString context2;
    AreaCursor back(before);
    bool gotText = false;
    // Walks backwards and inserts at the front, which keeps reading order. With the pieces "x",
    // "y" and " " ahead of the text, it takes " " and then "y", and stops there: more than one
    // character, and not just a space.
    for (back.previousContent(); !back.isAreaCursorDone(); back.previousContent()) {
        if (back.getPosition() != Position::TextContent)
            break;
        const UnicodeString t = back.getArea()->getText();
        context2.insert(0, t);
        if (t != UnicodeString(u' '))
            gotText = true;
        if (gotText && context2.length() > 1)
            break;
    }
    textBefore.insert(0, context2);
    // Needed only when the text after starts with a space. Pieces are appended until one is empty
    // or starts with something else, so " ", " ", "word" becomes "  word".
    if (afterIsContent && isSpaceOrZwsp(textAfter[0])) {
        AreaCursor forth(after);
        for (forth.nextContent(); !forth.isAreaCursorDone(); forth.nextContent()) {
            if (forth.getPosition() != Position::TextContent)
                break;
            const UnicodeString t = forth.getArea()->getText();
            textAfter.append(t);
            if (t.isEmpty() || !isSpaceOrZwsp(t[0]))
                break;
        }
    }

    // Joined on a copy, because append changes its object and textBefore is still needed on its
    // own for its length and its preparation.
    const UnicodeString joined = UnicodeString(textBefore).append(textAfter);
    int32_t i = textBefore.length();
    // The break is judged behind the spaces: for "ab" and " cd" the index moves from 2 to 3, and
    // the pair looked at is the space and "c".
    while (i < joined.length() && isSpaceOrZwsp(joined[i]))
        ++i;
    if (i >= joined.length())
        return acc;
    // Steps back a whole code point, so that a surrogate pair is not cut in half.
    const int32_t iB = joined.moveIndex32(i, -1);
    const UChar32 cB = joined.char32At(iB);
    const UChar32 cA = joined.char32At(i);
    if (KvChar::isInseparableChar(cB, cA))
        return kKeepUnbreakablePair;

    const KvScript scriptBefore = before.getArea()->getScript();
    // Without content after the place, the script comes from the cursor's area, and from the text
    // itself when that script has code -2.
    KvScript scriptAfter = afterIsContent ? after.getArea()->getScript() : area->getScript();
    if (!afterIsContent && scriptAfter.getCode() == -2)
        scriptAfter = KvScript::getScriptFromText(textAfter, false);
    const UnicodeString prepared = UnicodeString(prepareSide(textBefore, scriptBefore, area))
                                       .append(prepareSide(textAfter, scriptAfter, area));
    // The rule has the first word: kNoBreak forbids, kBreakUndecided passes the question to the
    // break iterator, and any other answer lets acc stand. Without settings or an iterator, an
    // undecided pair may break.
    const int32_t rule = getJapaneseBreakRule(cB, cA, prepared.char32At(iB), prepared.char32At(i), context);
    if (rule == kNoBreak)
        return kKeepUnbreakablePair;
    if (rule == kBreakUndecided) {
        DRSettings* settings = area->getSettings();
        icu::BreakIterator* it = settings ? settings->getBreakIterator(scriptBefore) : nullptr;
        if (it) {
            it->setText(prepared);
            const bool boundary = it->isBoundary(i);
            // The cached iterator must not keep pointing at this call's text.
            it->setText(UnicodeString());
            if (!boundary)
                return kKeepUnbreakablePair;
        }
    }
    return acc;
}

// The break types in order of strength; anything else is no break.
KvName breakValue(const KvValue& v)
{
    const KvName n = v.getNameValue();
    switch (n.getCode()) {
    case KN_column:
    case KN_page:
    case KN_even_page:
    case KN_odd_page: return n;
    default: return KvName(KN_auto);
    }
}

// page beats column, even-page and odd-page beat everything and the last of them wins.
void combineBreak(KvName& result, KvName v)
{
    if (v == KN_auto)
        return;
    // Page followed by column stays page, and even-page followed by page stays even-page, but
    // even-page followed by odd-page becomes odd-page. The order of the calls therefore matters
    // between the two parity values.
    if (result == KN_auto || result == KN_column || v == KN_even_page || v == KN_odd_page)
        result = v;
}

KvName areaBreakAfter(const Area* area)
{
    // Lines are excepted from the test, so a line's break-after counts whether or not isLast holds
    // for it.
    if (!area->isLast() && !area->isLineArea())
        return KvName(KN_auto);
    return breakValue(area->getTrait(FPName(KN_break_after)));
}

KvName foBreak(FObject* fo, KvNameEnum property)
{
    const FPName name(property);
    if (!fo->isApplicableProperty(name))
        return KvName(KN_auto);
    return breakValue(fo->getKeptPropertyValue(property));
}

// Passes over markers and blank text, so an object with nothing else ahead of it counts as the
// first; null then.
KvNode* previousCounted(KvNode* node)
{
    KvNode* n = node->getPreviousSibling();
    while (n && isPassedOver(n, false))
        n = n->getPreviousSibling();
    return n;
}

KvNode* lastCounted(KvNode* node)
{
    KvNode* n = node->getLastChild();
    while (n && isPassedOver(n, false))
        n = n->getPreviousSibling();
    return n;
}

// Null when the last counted child is not a row, as in a body that holds its cells directly.
FObject* lastRowOf(FObject* body)
{
    FObject* last = asFO(lastCounted(body));
    return (last && last->getFOName() == KN_table_row) ? last : nullptr;
}

// The break-after of the formatting objects that end just before fo.
void combineEndingBefore(KvName& result, FObject* fo)
{
    // A row looks only to the row before it or, when first in its body, to the last row of the
    // body before. It does not climb out of the table, and it assigns rather than combines, so
    // result should still be auto on entry.
    if (fo->getFOName() == KN_table_row) {
        if (FObject* previous = asFO(previousCounted(fo))) {
            result = foBreak(previous, KN_break_after);
            return;
        }
        FObject* body = fo->getParentFO();
        if (body && body->getFOName() == KN_table_body) {
            FObject* previousBody = asFO(previousCounted(body));
            if (previousBody && previousBody->getFOName() == KN_table_body)
                if (FObject* row = lastRowOf(previousBody))
                    result = foBreak(row, KN_break_after);
        }
        return;
    }
    // If nothing counted stands before fo, its parent starts at the same place, so the search
    // climbs until something does. From there it goes down through last children, since they all
    // end at this place: a block with break-after page that closes a container counts as well as
    // the container.
    for (KvNode* node = fo; node;) {
        if (KvNode* previous = previousCounted(node)) {
            for (FObject* f = asFO(previous); f; f = asFO(lastCounted(f)))
                combineBreak(result, foBreak(f, KN_break_after));
            return;
        }
        FObject* parent = asFO(node->getParentNode());
        // Objects outside the flow, or outside an object that makes its own reference area, do not
        // end at this place.
        if (!parent || parent->getFOName() == KN_flow || parent->generatesReferenceArea())
            return;
        node = parent;
    }
}

} // namespace

// The unnamed component sets the three strengths and the named ones then override it: always with
// within-line auto gives auto in lines and always for columns and pages. Null components change
// nothing, and a null value leaves all three auto.
KeepStrengths parseKeepValue(const KvValue& value)
{
    KeepStrengths k;
    auto setAll = [&k](int32_t s) { k.withinLine = k.withinColumn = k.withinPage = s; };
    if (!value.isCompound()) {
        if (!value.isNull())
            setAll(simpleStrength(value));
        return k;
    }
    if (const KvValue& main = value.getNamedItem(KvName()); !main.isNull())
        setAll(simpleStrength(main));
    if (const KvValue& v = value.getNamedItem(KvName(KN_within_column)); !v.isNull())
        k.withinColumn = simpleStrength(v);
    if (const KvValue& v = value.getNamedItem(KvName(KN_within_line)); !v.isNull())
        k.withinLine = simpleStrength(v);
    if (const KvValue& v = value.getNamedItem(KvName(KN_within_page)); !v.isNull())
        k.withinPage = simpleStrength(v);
    return k;
}

// Takes the greatest strength among keep-with-next of what ends here, keep-with-previous of what
// begins here and keep-together of what encloses both sides, then asks widows and orphans between
// lines, or the line breaking rules inside one. An always ends the search at once.
int32_t getKeepStrength(const AreaCursor& cursor, FContext* context, KvName* reason)
{
    Area* area = cursor.getArea();
    if (cursor.isAreaCursorDone() || cursor.getPosition() == Position::AfterEdge)
        return kKeepAlways;
    AreaCursor p(cursor);
    p.previous();
    // Just behind a before edge the break would leave the enclosing area empty; behind a list
    // item's label it would part the label from its body.
    if (p.isAreaCursorDone() || p.getPosition() == Position::BeforeEdge ||
        (p.getPosition() == Position::AfterEdge && kvCast<ListItemLabelArea>(p.getArea())))
        return kKeepAlways;

    const bool inlineMode = cursor.isInlineMode();
    const StrengthChooser chooser(cursor);
    // Callers that pass no reason still get the strength. Some returns below skip this helper and
    // leave reason untouched.
    auto forbid = [reason](KvNameEnum why) {
        if (reason)
            *reason = KvName(why);
        return kKeepAlways;
    };
    int32_t acc = kKeepAuto;

    // Several nested areas may end at the same place, and each one's keep-with-next counts:
    // strengths of 3 and 7 give 7.
    for (AreaCursor q(p); !q.isAreaCursorDone() && q.getPosition() == Position::AfterEdge; q.previous()) {
        const Area* a = q.getArea();
        int32_t s = chooser.ofArea(a, KN_keep_with_next);
        // An anchor's keep lapses when the block after it moved below side floats or itself
        // begins with an anchor.
        if (!inlineMode && s >= kKeepUnbreakablePair && kvCast<BlockAnchorArea>(a) &&
            (area->hasSideFloatCleared() || leadsToBlockAnchor(area)))
            s = kKeepAuto;
        if (s == kKeepAlways)
            return forbid(KN_keep_with_next);
        acc = std::max(acc, s);
    }

    // Declared outside the loop, because the place where it stops shows whether the innermost area
    // begun here is still empty.
    AreaCursor q(cursor);
    for (; !q.isAreaCursorDone() && q.getPosition() == Position::BeforeEdge; q.next()) {
        const int32_t s = chooser.ofArea(q.getArea(), KN_keep_with_previous);
        if (s == kKeepAlways)
            return forbid(KN_keep_with_previous);
        acc = std::max(acc, s);
    }
    // An area begun but still empty: the formatting objects that will fill it.
    if (!q.isAreaCursorDone() && q.getPosition() == Position::AfterEdge && !q.getArea()->isFinished()) {
        if (FObject* fo = q.getArea()->getGeneratedBy()) {
            // With no areas to ask yet, keeps are read from the FO tree down the chain of first
            // children, since each of them will begin at this same place.
            for (KvNode* n = fo->getFirstChild(); n;) {
                while (n && isPassedOver(n, true))
                    n = n->getNextSibling();
                FObject* f = asFO(n);
                if (!f)
                    break;
                const int32_t s = chooser.ofFO(f, KN_keep_with_previous);
                if (s == kKeepAlways)
                    return forbid(KN_keep_with_previous);
                acc = std::max(acc, s);
                n = f->getFirstChild();
            }
        }
    }

    // Only an area around both sides can keep them together; a kept block that ended before the
    // place has no say.
    if (Area* ca = asArea(area->getCommonAncestorOrSelf(p.getArea()))) {
        if (ca->isUnbreakable())
            return kKeepAlways;
        const int32_t s = chooser.ofInherited(ca, KN_keep_together);
        if (s == kKeepAlways)
            return forbid(KN_keep_together);
        acc = std::max(acc, s);
        FObject* foBefore = p.getArea()->getGeneratedBy();
        FObject* foAfter = area->getGeneratedBy();
        // The common area may be just the line, which does not tell which inline object encloses
        // both texts. The nearest FO common to the two is asked instead, for no-wrap and for the
        // within-line part of its keep-together.
        if (inlineMode && ca->isLineArea() && foBefore && foAfter && foBefore != foAfter) {
            if (FObject* f = asFO(foBefore->getCommonAncestorOrSelf(foAfter))) {
                if (f->getPropertyValue(FPName(KN_wrap_option)).isName(KvName(KN_no_wrap)))
                    return kKeepAlways;
                const int32_t line = parseKeepValue(f->getPropertyValue(FPName(KN_keep_together))).withinLine;
                if (line == kKeepAlways)
                    return kKeepAlways;
                acc = std::max(acc, line);
            }
        }
    }

    if (!inlineMode && area->isLineArea() && p.getArea()->isLineArea()) {
        // Inherited values: the FO answers them even where no ancestor wrote them (widows and
        // orphans are 2 then).
        const KvName hk = FObject::getKeptPropertyOrTrait(area, KN_hyphenation_keep).getNameValue();
        const auto* lineBefore = kvCast<LineArea>(p.getArea());
        // Keeps a hyphenated line and its successor in the same column, or for page in the same
        // page, where only a line in the page's last column is held.
        if (!area->isFirst() && (hk == KN_column || hk == KN_page) && lineBefore && lineBefore->endsWithHyphen() &&
            (hk == KN_column || lineBefore->isLastPageColumn()))
            return kKeepAlways;
        const int32_t widows = FObject::getKeptPropertyOrTrait(area, KN_widows).getIntegerValue();
        const int32_t orphans = FObject::getKeptPropertyOrTrait(area, KN_orphans).getIntegerValue();
        // With widows at 2, a single line left after the place forbids the break and two allow it.
        // Returning without acc loses nothing: always has returned by now, so acc is at most this
        // value.
        if (widows > 1 && countLines(cursor, true) < widows) {
            if (reason)
                *reason = KvName(KN_widows);
            return kKeepUnbreakablePair;
        }
        // Counted backwards from p, so these are the lines that would stay before the break.
        if (orphans > 1 && countLines(p, false) < orphans) {
            if (reason)
                *reason = KvName(KN_orphans);
            return kKeepUnbreakablePair;
        }
    }
    if (!inlineMode)
        return acc;
    return lineBreakStrength(cursor, p, context, acc);
}

// Joins two sources: the break-after of what ends before the place, read from the areas if the
// cursor stands on an after edge and from the FO tree otherwise, and the break-before of fo and of
// the ancestors that start with it.
KvName AreaCursor::getBreakType(const AreaCursor& cursor, FObject* fo)
{
    KvName result(KN_auto);
    if (!cursor.isAreaCursorDone() && cursor.getPosition() == Position::AfterEdge) {
        AreaCursor q(cursor);
        // Goes from the ending area into its contents where it can and otherwise a step back, as
        // long as it meets after edges; inline positions are passed without being asked.
        while (!q.isAreaCursorDone() && q.getPosition() == Position::AfterEdge) {
            const Area* a = q.getArea();
            if (!q.isInlineMode()) {
                combineBreak(result, areaBreakAfter(a));
                // The last body row of a table; footer rows are passed over.
                if (kvCast<TableViewportArea>(a)) {
                    const Area* last = a->getLastChildArea();
                    for (const Area* row = last ? last->getLastChildArea() : nullptr; row;
                         row = row->getPreviousSiblingArea()) {
                        const FObject* rowFO = row->getGeneratedBy();
                        const FObject* group = rowFO ? rowFO->getParentFO() : nullptr;
                        // A row without an FO is taken as a body row. The first match from the end
                        // settles it, so earlier rows are not asked.
                        if (!rowFO || (group && group->getFOName() == KN_table_body)) {
                            combineBreak(result, areaBreakAfter(row));
                            break;
                        }
                    }
                }
            }
            if (!q.descend())
                q.previous();
        }
    } else if (fo) {
        combineEndingBefore(result, fo);
    }
    if (fo) {
        combineBreak(result, foBreak(fo, KN_break_before));
        // An ancestor shares the starting place only while nothing counted stands before its
        // child. For the first block in a container, the container's break-before applies too; for
        // the second block it does not.
        for (FObject* f = fo; f && !previousCounted(f);) {
            f = f->getParentFO();
            if (f)
                combineBreak(result, foBreak(f, KN_break_before));
        }
    }
    return result;
}

KvName AreaCursor::getBreakTypeBefore(FObject* fo)
{
    // Each object's start asks for itself, so nothing above fo is read again.
    KvName result(KN_auto);
    if (!fo)
        return result;
    // Reads the break-after of the object before and of the last objects nested in it, as they end
    // together. A preceding table row is left out, unlike in getBreakType.
    if (FObject* previous = asFO(previousCounted(fo)); previous && previous->getFOName() != KN_table_row)
        for (FObject* f = previous; f; f = asFO(lastCounted(f)))
            combineBreak(result, foBreak(f, KN_break_after));
    combineBreak(result, foBreak(fo, KN_break_before));
    return result;
}

} // namespace DroEngine
