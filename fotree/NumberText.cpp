/*
 * Builds the text of generated numbers, such as page numbers, inside inline areas of the current
 * area. A caller opens an area with beginNumberArea, fills it with appendNumberText and closes it
 * with endNumberArea. appendNumberText surrounds the number with the page sequence's folio prefix
 * and suffix, whose content is formatted by a nested walk that then hands control back to the
 * number's object. The context's current area is the shared state, so areas must be closed in the
 * reverse order of opening.
 */
#include "fotree/NumberText.h"

#include <cmath>

#include <unicode/uchar.h>

#include "Area.h"
#include "areatree/NormalAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOPageMasters.h"
#include "fotree/FObject.h"
#include "fotree/TextFO.h"
#include "text/DRBidiManager.h"

namespace DroEngine {

namespace {

// Marks count text areas, from last backwards among its siblings, as refreshable.
void markRefreshableBack(Area* last, int32_t count)
{
    for (Area* a = last; a && count > 0; a = a->getPreviousSiblingArea()) {
        if (TextArea* text = kvCast<TextArea>(a)) {
            text->setTextFlag(TextArea::kTextRefreshable, true);
            --count;
        }
    }
}

// The folio content takes the direction of the number's object before it is formatted, and the
// walk then resumes by leaving that object.
void formatFolio(FContext* ctx, FObject* folio, FObject* fo)
{
    if (!folio)
        return;
    folio->setDirectionCode(fo->getDirectionCode());
    formatContentAway(ctx, folio, fo);
}

} // namespace

// Joins the text of all descendants in document order. A text area gives its own text, other areas
// are searched recursively, and a null area gives an empty string.
UnicodeString textInside(const Area* area)
{
    UnicodeString text;
    for (const Area* c = area ? area->getFirstChildArea() : nullptr; c; c = c->getNextSiblingArea())
        text += kvCast<TextArea>(c) ? c->getText() : textInside(c);
    return text;
}

// The text is taken by value, so the caller's string stays unchanged.
UnicodeString transformedText(FObject* fo, UnicodeString text)
{
    TextFO::applyTextTransform(fo, text);
    return text;
}

// Formats the children of content into the current area, outside the normal walk. With an owner,
// the walk then continues by leaving it; without one, the caller must set the position itself.
void formatContentAway(FContext* ctx, FObject* content, FObject* owner)
{
    if (!ctx || !content)
        return;
    // The loop only looks for the first formatting object to start from. formatNext takes the walk
    // on from there, hence the break at the end.
    for (KvNode* child = content->getFirstChild(); child; child = child->getNextSibling()) {
        FObject* first = kvCast<FObject>(child);
        if (!first)
            continue;
        ctx->setNextFO(first, FOVisit::kEntering);
        // A hook that sends the walk out of the content ends the nested walk there.
        while (FObject* visited = ctx->formatNext(content)) {
            if (!visited->isDescendantOf(content))
                break;
        }
        break;
    }
    if (owner)
        ctx->setNextFO(owner, FOVisit::kLeaving);
}

// Opens an unbreakable inline area, so a number is not split across lines. A flag2 of zero sets no
// extra flag, and null means there is nothing to close.
Area* beginNumberArea(FObject* fo, uint32_t flag2)
{
    FContext* ctx = fo ? fo->getFContext() : nullptr;
    Area* parent = ctx ? ctx->getCurrentArea() : nullptr;
    if (!parent)
        return nullptr;
    KvPtr<Area> area = fo->createArea(KvName(KN_InlineArea), parent);
    if (!area)
        return nullptr;
    area->setNodeFlag(Area::kUnbreakable, true);
    if (flag2)
        area->setFlag2(flag2, true);
    return ctx->beginArea(area.get());
}

void endNumberArea(FContext* ctx, Area* area)
{
    if (!ctx || !area)
        return;
    // Every area still open inside it closes with it; an area that is not open stays as it is.
    bool open = false;
    for (const Area* a = ctx->getCurrentArea(); a; a = a->getParentArea())
        if (a == area)
            open = true;
    // Stops at the requested area, or when endArea leaves the current area unchanged, which would
    // otherwise loop forever.
    while (open) {
        const Area* current = ctx->getCurrentArea();
        ctx->endArea();
        if (current == area || ctx->getCurrentArea() == current)
            break;
    }
}

void applyNumberLetterSpacing(FObject* fo, TextArea* last, const UnicodeString& numberText)
{
    if (!fo || !last || numberText.countChar32() <= 1)
        return;
    const KvValue value = fo->getPropertyValue(FPName(KN_letter_spacing), last);
    if (!value.isLength())
        return;
    const float spacing = static_cast<float>(value.getRealValue(KU_PT));
    if (!std::isfinite(spacing) || std::fabs(spacing) <= 0.001f)
        return;
    const float extent = last->getIPDimRange().getOptimum() + static_cast<float>(numberText.countChar32() - 1) * spacing;
    last->setIPDimRange(DRLengthRange(KvLength(extent)));
    last->setFlag2(Area::kFlag2FixedDimension, true);
}

// Returns the last text area of the number itself and how many were made, without counting prefix
// or folio text. With no context or current area the result is empty.
NumberTextResult appendNumberText(FObject* fo, const UnicodeString& prefix, const UnicodeString& numberText,
                                  Area* pageArea, bool markRefreshable)
{
    NumberTextResult result;
    FContext* ctx = fo ? fo->getFContext() : nullptr;
    if (!ctx || !ctx->getCurrentArea())
        return result;
    FObject* folioPrefix = nullptr;
    FObject* folioSuffix = nullptr;
    if (pageArea && fo->isPageNumber()) {
        // The folio comes from the sequence of the page being cited, which may differ from the one
        // where the number is printed.
        const Area* page = pageArea->getContainingPage();
        if (auto* sequence = page ? kvCast<FOPageSequence>(page->getGeneratedBy()) : nullptr) {
            folioPrefix = sequence->getFolioPrefix();
            folioSuffix = sequence->getFolioSuffix();
        }
    }
    formatFolio(ctx, folioPrefix, fo);

    DroText::DRBidiManager* bidi = ctx->getBidiManager();
    const int32_t level = bidi ? bidi->getLastLevel() : 0;
    // The first character decides the direction, and an empty number counts as left to right.
    const UCharDirection first = numberText.isEmpty() ? U_LEFT_TO_RIGHT : u_charDirection(numberText.char32At(0));
    const bool rtl = first == U_RIGHT_TO_LEFT || first == U_RIGHT_TO_LEFT_ARABIC;
    fo->setPropertyValue(FPName(KN_direction), KvValue(KvName(rtl ? KN_rtl : KN_ltr)));
    Area* override = nullptr;
    int32_t savedPosition = 0;
    // An odd level means right-to-left text around the number. The override raises it to the next
    // even level, for example from 1 to 2, so that the number runs left to right.
    if (bidi && (level & 1)) {
        KvPtr<Area> area = fo->createArea(KvName(KN_BidiOverrideArea), ctx->getCurrentArea());
        if (auto* bdo = kvCast<BidiOverrideArea>(area.get())) {
            bdo->setDirection(KvName(KN_ltr));
            bdo->setBidiLevel(level + 1);
            override = ctx->beginArea(bdo);
            // Saved before the pushes, because the pop below needs the earlier position to restore
            // the bidi state.
            savedPosition = bidi->statusPosition;
            bidi->pushCurrentStatus(DroText::EmbedAndOverride{level + 1, U_OTHER_NEUTRAL});
            bidi->pushCurrentStatusPos();
        }
    }
    // A folio prefix replaces the plain prefix, so the two do not both appear.
    if (!folioPrefix && !prefix.isEmpty()) {
        const int32_t made = ctx->makeTextAreasForFO(fo, prefix);
        if (markRefreshable)
            markRefreshableBack(ctx->getCurrentArea()->getLastChildArea(), made);
    }
    result.textAreaCount = ctx->makeTextAreas(numberText, fo);
    // Must be read before the override closes: until then the current area is the one that
    // directly holds the number's text.
    if (result.textAreaCount > 0)
        result.lastTextArea = kvCast<TextArea>(ctx->getCurrentArea()->getLastChildArea());
    if (markRefreshable)
        markRefreshableBack(result.lastTextArea, result.textAreaCount);
    if (override) {
        bidi->popCurrentStatusPos(savedPosition);
        endNumberArea(ctx, override);
    }

    applyNumberLetterSpacing(fo, result.lastTextArea, numberText);
    formatFolio(ctx, folioSuffix, fo);
    return result;
}

} // namespace DroEngine
