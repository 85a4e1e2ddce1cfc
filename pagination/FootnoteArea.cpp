// The area of one footnote body: run on after the previous footnote under inline stacking,
// hidden when it repeats an earlier footnote of its reference area.
#include <cmath>
#include <set>

#include "Area.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "common/KvChar.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOInlines.h"
#include "fotree/QVRObjects.h"

namespace DroEngine {

namespace {

// Reads the property with the area itself as context. An area without a generating object counts
// as not asking for suppression, so finish() and suppressDuplicateFootnotes() leave it as it is.
bool isDuplicateSuppressed(FootnoteArea* area)
{
    FObject* fo = area->getGeneratedBy();
    return fo && fo->getPropertyValue(FPName(KN_suppress_duplicate_footnote), area).isTrue();
}

QVROFootnoteNumber* numberOf(Area* numberArea)
{
    return numberArea ? kvCast<QVROFootnoteNumber>(numberArea->getGeneratedBy()) : nullptr;
}

// The first footnote of the reference area: the separator passed over.
FootnoteArea* firstFootnoteOf(Area* reference)
{
    auto* first = kvCast<FootnoteArea>(reference ? reference->getFirstChildArea() : nullptr);
    // An area without an anchor in first place is the separator. One step is enough, as only the
    // leading area is passed over.
    if (first && !first->getAnchor())
        first = kvCast<FootnoteArea>(first->getNextSiblingArea());
    return first;
}

// The area of the first inline child of the body when it starts with a real space-start.
float spaceStartOf(FObject* body)
{
    for (KvNode* n = body ? body->getFirstChild() : nullptr; n; n = n->getNextSibling()) {
        if (n->isTextNode()) {
            // Whitespace before the first inline does not count as content, but any other text
            // means that the body opens without an inline and adds no offset.
            if (KvChar::isEmptyOrWhitespace(n->getText()))
                continue;
            return 0.0f;
        }
        auto* fo = kvCast<FObject>(n);
        if (!fo || !fo->isInline())
            return 0.0f;
        const DRSpace space(fo->getPropertyValue(FPName(KN_space_start)), 0);
        const float opt = float(space.getSpecifiedRange().getOptimum());
        // A NaN optimum must not get through, as it would spread into the offset that begin() adds
        // up and keeps in m_inlineStartOffset.
        if (!space.isConditional() || std::isnan(opt))
            return 0.0f;
        return opt;
    }
    return 0.0f;
}

} // namespace

// Looks at the very first child node only. Leading text, even plain whitespace, gives null, unlike
// firstContentFO() in the reference area code, which skips whitespace.
FObject* getFirstChildFO(FObject* fo)
{
    return fo ? kvCast<FObject>(fo->getFirstChild()) : nullptr;
}

// Removes U+0020 only, in place; tabs and no-break spaces stay. finish() runs it on both texts it
// compares, so under inline stacking "a b" and "ab" count as the same note.
void removeSpaces(UnicodeString& text)
{
    text.findAndReplace(UnicodeString(u' '), UnicodeString());
}

// Returns the body text without the footnote citation. When the caller passes number, it also
// receives the first area below this one that a footnote number generated, or null if there is
// none; passing null skips that search.
UnicodeString FootnoteArea::getNoteText(Area** number) const
{
    if (number) {
        *number = nullptr;
        std::vector<Area*> stack{const_cast<FootnoteArea*>(this)};
        while (!stack.empty() && !*number) {
            Area* a = stack.back();
            stack.pop_back();
            if (a != this && kvCast<QVROFootnoteNumber>(a->getGeneratedBy())) {
                *number = a;
                break;
            }
            // Children are pushed last to first, so the stack hands them back first to last and
            // the search meets the areas in document order.
            for (Area* c = a->getLastChildArea(); c; c = c->getPreviousSiblingArea())
                stack.push_back(c);
        }
    }
    return getInnerTextWithoutFootnoteCitation(nullptr, false);
}

// Undoes what begin() set for a run-on note: the offset goes back to zero, and of the old
// space-before only the stretch is kept. With an optimum of 4 and a maximum of 10, the 6 between
// them goes into the new range and its other lengths are zero.
void FootnoteArea::resetRunOnSpace()
{
    const DRSpace old = getSpace(DRSide::BEFORE);
    const float spread = float(old.getSpecifiedRange().getMaximum()) - float(old.getSpecifiedRange().getOptimum());
    DRSpace space(DRLengthRange(KvLength(0.0f), KvLength(0.0f), KvLength(std::isnan(spread) ? 0.0f : spread),
                                KvLength(0.0f)),
                  0);
    space.setPrecedence(0);
    setBlockSpace(DRSide::BEFORE, space);
    m_inlineStartOffset = 0.0f;
}

// Under inline stacking, works out where the last visible footnote's text ends and pulls this note
// up onto that line with a negative space-before and a start offset. On every early return after
// the reset the note simply starts on a line of its own.
void FootnoteArea::begin()
{
    BlockArea::begin();
    if (!kvCast<FootnoteReferenceArea>(getParentArea()) || getFootnoteStackOption(this) != KN_inline)
        return;
    resetRunOnSpace();
    FootnoteArea* previous = nullptr;
    for (Area* p = getPreviousSiblingArea(); p; p = p->getPreviousSiblingArea()) {
        auto* note = kvCast<FootnoteArea>(p);
        if (!note)
            break;
        // A suppressed note has no visible line to continue, so the search goes on to the one
        // before it. Any sibling that is not a footnote area ends the search.
        if (!note->isSuppressed()) {
            previous = note;
            break;
        }
    }
    // The separator has no anchor, so the first visible note after it is not run on.
    if (!previous || !previous->getAnchor())
        return;
    Area* block = previous->getLastChildArea();
    // Only a line directly inside the last block of the previous note qualifies; a last line
    // nested deeper leaves this note on its own line.
    Area* line = block && kvCast<BlockArea>(block) ? block->getLastChildArea() : nullptr;
    if (!line || !line->isLineArea())
        return;
    // Notes after an end-aligned, centered or justified line keep their own line, with the space
    // just reset.
    const KvName align = line->getResolvedTextAlign();
    if (align == KN_end || align == KN_center || align == KN_justify)
        return;
    // The line with its half-leadings, as the line stacked them (its spaces hold them).
    const float lineExtent = float(line->getBPDimRange().getLength());
    const float extent = (std::isnan(lineExtent) ? 0.0f : lineExtent) + float(line->getSpace(DRSide::BEFORE).getOptimum()) +
                         float(line->getSpace(DRSide::AFTER).getOptimum());
    float start = float(line->getPosition(DRSide::START));
    // The end of the previous text, measured from the start edge: a line starting at 5 with
    // content of 80 gives 85, and a space-start of 3 in this body makes it 88.
    float offset = float(line->getContentAmount().getLength()) + (std::isnan(start) ? 0.0f : start);
    offset += spaceStartOf(getGeneratedBy());
    // The whole extent of the line is taken back: a length of 10 with half-leadings of 1 on each
    // side gives a space-before of -12.
    DRSpace space(DRLengthRange(KvLength(-extent)), 9);
    setBlockSpace(DRSide::BEFORE, space);
    m_inlineStartOffset = offset;
}

// Hides the note if an earlier footnote of the same reference area has the same text, and lets it
// share that footnote's number. This is done before the base class finishes the area.
void FootnoteArea::finish()
{
    Area* reference = getParentArea();
    FootnoteArea* first = isDuplicateSuppressed(this) ? firstFootnoteOf(reference) : nullptr;
    if (first && first != this) {
        const bool inlineStacking = getFootnoteStackOption(this) == KN_inline;
        Area* ownNumber = nullptr;
        UnicodeString text = getNoteText(&ownNumber);
        if (inlineStacking)
            removeSpaces(text);
        QVROFootnoteNumber* own = numberOf(ownNumber);
        // Read before the loop, because fixFootnoteNumber() below replaces the number while the
        // counter must still be worked out from the old one.
        const int32_t n = own ? own->getAssignedNumber() : 0;
        for (Area* s = first; s && s != this; s = s->getNextSiblingArea()) {
            auto* other = kvCast<FootnoteArea>(s);
            if (!other)
                continue;
            Area* otherNumber = nullptr;
            UnicodeString otherText = other->getNoteText(&otherNumber);
            if (inlineStacking)
                removeSpaces(otherText);
            if (otherText != text)
                continue;
            setSuppressed(true);
            QVROFootnoteNumber* theirs = numberOf(otherNumber);
            if (own && theirs && theirs->getAssignedNumber() != n) {
                own->fixFootnoteNumber(theirs->getAssignedNumber());
                // The number given up becomes free for the next footnote: if note 3 repeats note
                // 1, it takes number 1 and the counter goes back to 2.
                if (FContext* ctx = own->getFContext())
                    ctx->numbering.footnoteCounter = n - 1;
            }
            // A hidden note must not keep its negative space-before, which would pull the
            // following areas up. The space is reset first, so that restacking already works with
            // it.
            resetRunOnSpace();
            AreaCursor cursor;
            cursor.initBlock(reference, AreaCursor::Position::BeforeEdge).restackFrom();
        }
    }
    BlockArea::finish();
}

// Keeps the flag, the node's hidden state, the visibility trait and the block extent in step.
// Hiding sets the extent to zero so that the note takes no room; showing sets it back to auto.
void FootnoteArea::setSuppressed(bool hide)
{
    setFlag2(kFlag2Suppressed, hide);
    setNodeFlag(kHidden, hide);
    setTrait(FPName(KN_visibility), KvValue(KvName(hide ? KN_hidden : KN_visible)));
    if (hide) {
        setBPDimRange(DRLengthRange(KvLength(0.0f)));
    } else {
        setBPDimRange(DRLengthRange(KvLength::autoLength()));
        FContext* ctx = getGeneratedBy() ? getGeneratedBy()->getFContext() : nullptr;
        // Under automatic numbering, a note shown again in a column takes up the count from the
        // nearest visible note before it: if that one has 4, this one gets 5 and the counter is
        // lowered to 4 at most.
        if (ctx && ctx->notes.footnoteResetMode == KN_auto && getColumnNumber() != 0) {
            for (Area* p = getPreviousSiblingArea(); p; p = p->getPreviousSiblingArea()) {
                auto* note = kvCast<FootnoteArea>(p);
                // Hidden notes are passed over because they may carry the number of the note they
                // repeat.
                if (!note || note->isSuppressed())
                    continue;
                Area* theirs = nullptr;
                note->getNoteText(&theirs);
                Area* mine = nullptr;
                getNoteText(&mine);
                QVROFootnoteNumber* p1 = numberOf(theirs);
                QVROFootnoteNumber* m1 = numberOf(mine);
                if (p1) {
                    const int32_t pn = p1->getAssignedNumber();
                    ctx->numbering.footnoteCounter = std::min(ctx->numbering.footnoteCounter, pn);
                    if (m1)
                        m1->setFootnoteNumber(pn + 1);
                }
                break;
            }
        }
    }
    if (isFinished())
        setTraitAttribute(FPName(KN_visibility), KvValue(KvName(hide ? KN_hidden : KN_visible)));
    // A citation that shows the footnote's number is numbered again by its reference area.
    auto* reference = kvCast<FootnoteReferenceArea>(getParentArea());
    const FObject* body = getGeneratedBy();
    const FObject* footnote = body ? body->getParentFO() : nullptr;
    const FObject* inlineFO = footnote && footnote->getFOName() == KN_footnote ? getFirstChildFO(const_cast<FObject*>(footnote)) : nullptr;
    if (reference && inlineFO) {
        for (KvNode* n = inlineFO->getFirstChild(); n; n = n->getNextSibling()) {
            if (kvCast<QVROFootnoteNumber>(n)) {
                // Only raises a flag: the renumbering itself is left to the reference area's
                // refinish(). One direct number child in the citation is enough.
                reference->setNeedsRenumbering(true);
                break;
            }
        }
    }
}

// Goes through the notes in area order, so the first note with a given text stays visible and
// later ones are hidden. It also works backwards: for texts A, B, A the third is hidden, but once
// the first A has gone, the next call shows it again.
void suppressDuplicateFootnotes(Area* referenceArea)
{
    if (!referenceArea)
        return;
    std::set<UnicodeString> seen;
    for (Area* c = referenceArea->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
        auto* note = kvCast<FootnoteArea>(c);
        // Separators and notes that do not ask for suppression are neither hidden nor recorded, so
        // a later note with the same text is not hidden on their account.
        if (!note || !note->getAnchor() || !isDuplicateSuppressed(note))
            continue;
        const UnicodeString text = note->getNoteText(nullptr);
        // insert() reports false when the text is already in the set, which marks this note as a
        // repeat.
        if (!seen.insert(text).second) {
            if (!note->isSuppressed())
                note->setSuppressed(true);
        } else if (note->isSuppressed()) {
            note->setSuppressed(false);
        }
    }
}

} // namespace DroEngine
