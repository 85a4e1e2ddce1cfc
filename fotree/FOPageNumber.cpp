// Page numbers and page-number citations: one unbreakable inline area each, its number laid
// out through appendNumberText, and a pending registration while the number may change.
#include "AreaRoot.h"
#include "Formatter.h"
#include "areatree/NormalAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOInlines.h"
#include "fotree/NumberText.h"

namespace DroEngine {

namespace {

using Type = Area::PageNumberType;

// With no current flow this is false, so a number formatted outside any flow is treated like flow
// content.
bool inStaticContent(const FContext* ctx)
{
    return ctx->pages.currentFlow && ctx->pages.currentFlow->getFOName() == KN_static_content;
}

// The last area in document order inside from flagged as number text.
Area* lastNumberTextIn(Area* from)
{
    // Children are walked from last to first, and each subtree is searched before its own root is
    // tested. A flagged area nested in another flagged area therefore wins over the outer one. The
    // area passed in is never tested itself.
    for (Area* c = from->getLastChildArea(); c; c = c->getPreviousSiblingArea()) {
        if (Area* inner = lastNumberTextIn(c))
            return inner;
        if (c->getFlag2(Area::kFlag2NumberText))
            return c;
    }
    return nullptr;
}

// Takes out what follows area in the line, at every level up to the line; areas still open
// (the current area and those around it) stay.
void removeFollowing(FContext* ctx, Area* area, const Area* line)
{
    // Climbs from area towards line and clears the later siblings at each level. Starting one
    // level up would leave the siblings of area itself; including line would take out the lines
    // after it.
    const Area* current = ctx->getCurrentArea();
    for (Area* level = area; level && level != line; level = level->getParentArea()) {
        Area* next = level->getNextSiblingArea();
        while (next) {
            // Read before the removal, because next may no longer be usable once its tree is taken
            // out.
            Area* after = next->getNextSiblingArea();
            // An area that holds the current area is still being filled, so it is kept whole,
            // including whatever it already contains.
            if (!(current && current->isDescendantOrSelfOf(next)))
                ctx->removeAreaTree(next);
            next = after;
        }
    }
}

// The number of a citation's or page number's target: the page part by qvr:physical-page-number
// and qvr:origin-id, the column part by qvr:number-type.
struct NumberParts {
    bool page = true;
    bool column = false;
    bool absolute = false;
    int32_t origin = 0;
    bool originMissing = false;
};

// Reads the properties that choose which parts of a number are built. A citation must check
// originMissing itself; the page number does not and then formats with origin 0.
NumberParts readNumberParts(FObject* fo, FContext* ctx)
{
    NumberParts parts;
    // Kind 1 gives the page only, kind 2 the column only, and any other value gives both, since it
    // passes both of the tests below.
    const int32_t kind = Area::getNumberType(fo->getPropertyValue(FPName(KN_number_type)).getNameValue());
    parts.page = kind != 2;
    parts.column = kind != 1;
    parts.absolute = fo->getPropertyValue(FPName(KN_physical_page_number)).isTrue();
    const KvName originId = fo->getPropertyValue(FPName(KN_origin_id)).getNameValue();
    // The origin is the unformatted page number of the area with that id, read in the same
    // absolute or ordinary counting as the page part. An id that finds no area leaves origin at 0
    // and sets the flag, so 0 alone does not tell whether an origin was given.
    if (!originId.isNull()) {
        if (const Area* origin = ctx->findAreaById(originId))
            parts.origin = origin->getUnformattedPageNumber(parts.absolute);
        else
            parts.originMissing = true;
    }
    return parts;
}

// Builds the page part first and appends the column part with no separator added here. Only the
// page part fills prefix, so a column-only number keeps whatever prefix the caller passed in.
// Prefix and text are transformed separately, which lets the caller lay them out as separate
// pieces.
UnicodeString numberOf(FObject* fo, const Area* area, const NumberParts& parts, UnicodeString* prefix)
{
    UnicodeString text;
    if (parts.page)
        text = area->getFormattedPageNumber(prefix, nullptr, parts.absolute ? Type::kAbsolutePage : Type::kPage,
                                            parts.origin);
    if (parts.column)
        text += area->getFormattedPageNumber(Type::kColumn, 0);
    if (prefix)
        *prefix = transformedText(fo, *prefix);
    return transformedText(fo, text);
}

} // namespace

// The number is read from the area just begun, so beginNumberArea has to run before numberOf. A
// null area means there is nothing to fill or to close, and the method stops there.
void FOPageNumber::startFormatting()
{
    FContext* ctx = getFContext();
    Area* area = beginNumberArea(this, Area::kFlag2PageNumberArea);
    if (!area)
        return;
    const NumberParts parts = readNumberParts(this, ctx);
    UnicodeString prefix;
    const UnicodeString text = numberOf(this, area, parts, &prefix);
    const NumberTextResult made = appendNumberText(this, prefix, text, area, false);
    // The area is closed before its last text area is registered as pending. During reformatting
    // nothing is registered.
    endNumberArea(ctx, area);
    // Static content is laid out page by page: its number is final, unless it names a column.
    if (!ctx->isReformatting() && made.lastTextArea && !(inStaticContent(ctx) && !parts.column))
        ctx->addPendingArea(made.lastTextArea);
}

// Builds three texts for a number that is not known yet: shown is what the reader sees meanwhile,
// measured is what the line is laid out with, and prefix stands before the number. Without a
// current area all three stay empty.
FOPageNumberCitation::Placeholder FOPageNumberCitation::makePlaceholder(Area* current)
{
    Placeholder p;
    if (!current)
        return p;
    UnicodeString pagePrefix;
    p.shown = transformedText(this, current->getFormattedPageNumber(&pagePrefix, nullptr, Type::kNone, 0));
    // A numeric assumed length is handed to the formatter as the given value; otherwise the
    // measured text comes from the shifted page number of the current area.
    const KvValue assumed = getPropertyValue(FPName(KN_assumed_page_number_length));
    if (assumed.isNumeric())
        p.measured = current->getFormattedPageNumber(Type::kGiven, static_cast<int32_t>(assumed.getIntegerValue()));
    else
        p.measured = current->getFormattedPageNumber(Type::kShiftedPage, 0);
    p.measured = transformedText(this, p.measured);
    // A non-null assumed text replaces the page prefix. Without one, an empty page prefix becomes
    // a full stop, so that a prefix is there to be laid out.
    const KvValue assumedText = getPropertyValue(FPName(KN_assumed_page_number_text));
    if (!assumedText.isNull())
        p.prefix = assumedText.getStringValue();
    else
        p.prefix = pagePrefix.isEmpty() ? UnicodeString(u'.') : pagePrefix;
    p.prefix = transformedText(this, p.prefix);
    return p;
}

// Must follow appendNumberText with the measured text, because it works on the text areas which
// that call made and on their count. If no text area was made there is nothing to resolve later,
// and it returns.
void FOPageNumberCitation::registerUnresolved(const NumberTextResult& made, const Placeholder& placeholder)
{
    FContext* ctx = getFContext();
    TextArea* last = made.lastTextArea;
    if (!ctx || !last)
        return;
    // The measured text reserved the width; the shown text stands in it until resolution.
    if (placeholder.measured != placeholder.shown)
        last->setText(placeholder.shown);
    // Registered before the prefix is handled, so the early returns below still leave the number
    // pending.
    ctx->addPendingArea(last);
    if (placeholder.prefix.isEmpty())
        return;
    // Steps back over the number's own text areas to the one before them. With a count of 2 it
    // goes from the last to the first and then to the prefix. If the siblings run out, before
    // becomes null and the loop ends.
    Area* before = last;
    for (int32_t i = 0; i < made.textAreaCount && before; ++i)
        before = before->getPreviousSiblingArea();
    TextArea* prefixArea = kvCast<TextArea>(before);
    if (!prefixArea)
        return;
    // A space keeps the line's spacing, unless the content before binds to the number.
    UChar32 previous = U_SENTINEL;
    // Only siblings at the prefix's own level are searched, and those without text are skipped. If
    // none has text, previous stays at the sentinel and a space is used.
    for (const Area* a = prefixArea->getPreviousSiblingArea(); a; a = a->getPreviousSiblingArea()) {
        const UnicodeString text = a->getText();
        if (!text.isEmpty()) {
            previous = text.char32At(text.length() - 1);
            break;
        }
    }
    // After a no-break space (U+00A0) or a zero width joiner (U+200D) the prefix becomes a zero
    // width joiner, which adds no break opportunity; after other text, such as a letter, it
    // becomes a plain space.
    prefixArea->setText(UnicodeString(previous == 0x00A0 || previous == 0x200D ? char16_t(0x200D) : u' '));
}

// Settles the text first and only then begins the area. The duplicate check relies on that order:
// it searches the line for earlier number text and may return without an area having been begun.
void FOPageNumberCitation::startFormatting()
{
    FContext* ctx = getFContext();
    if (!ctx || !ctx->getCurrentArea())
        return;
    Formatter* formatter = getFormatter();
    const bool suppress = getPropertyValue(FPName(KN_suppress_duplicate_page_number)).isTrue();
    const KvName refId = getRequiredValue(FPName(KN_ref_id)).getNameValue();
    Area* target = refId.isNull() ? nullptr : ctx->findAreaById(refId);
    // An id may name a whole area root, which has no page of its own. Its page attribute is used,
    // else its first child; if both are null the citation counts as unresolved.
    if (auto* root = kvCast<AreaRoot>(target)) {
        Area* page = root->getAttribute(KvName(KN_page)).getObject<Area>();
        target = page ? page : root->getFirstChildArea();
    }
    const Area* current = ctx->getCurrentArea();
    bool unresolved = !target || !target->getContainingPage();
    // On the second pass a suppressing citation ignores a target in another area root unless it
    // lies on an earlier page. With the citation on page 5, a target on page 5 or 6 gets a
    // placeholder, while one on page 4 is used.
    if (!unresolved && suppress && formatter && formatter->isSecondPass() &&
        target->getAbsPageNumber() >= current->getAbsPageNumber() && target->getAreaRoot() != current->getAreaRoot())
        unresolved = true;
    const NumberParts parts = readNumberParts(this, ctx);
    // A known target is not enough: without its origin the number cannot be computed, so the whole
    // citation waits.
    if (parts.originMissing)
        unresolved = true;

    UnicodeString prefix;
    UnicodeString shown;
    UnicodeString measured;
    Placeholder placeholder;
    // Without an id the lookup above has set unresolved, so it is cleared here and a single space
    // is laid out. The target is still null in this case, which is why the method returns below
    // before using it.
    if (refId.isNull()) {
        shown = measured = UnicodeString(u' ');
        unresolved = false;
    } else if (unresolved) {
        placeholder = makePlaceholder(ctx->getCurrentArea());
        // The same column text goes to both strings, so they can differ only in the page part.
        if (parts.column) {
            const UnicodeString noColumn = current->getFormattedPageNumber(Type::kNoColumn, 0);
            placeholder.shown += noColumn;
            placeholder.measured += noColumn;
        }
        shown = placeholder.shown;
        measured = placeholder.measured;
        prefix = placeholder.prefix;
    } else {
        shown = measured = numberOf(this, target, parts, &prefix);
        if (suppress) {
            Area* line = ctx->getCurrentLineArea();
            Area* previous = line ? lastNumberTextIn(line) : nullptr;
            // For "7, 7" the line already holds the first 7 and the areas of the comma. The second
            // citation matches, the areas after the first 7 go, and this citation adds nothing.
            if (previous && textInside(previous) == prefix + shown) {
                removeFollowing(ctx, previous, line);
                ctx->setNextFO(this, FOVisit::kLeaving);
                return;
            }
        }
    }

    Area* area = beginNumberArea(this, Area::kFlag2NumberText);
    if (!area)
        return;
    // An unresolved citation passes no target, even if one was found, so the text is not tied to
    // an area whose number is not yet accepted.
    const NumberTextResult made = appendNumberText(this, prefix, measured, unresolved ? nullptr : target, unresolved);
    endNumberArea(ctx, area);
    if (refId.isNull() || ctx->isReformatting())
        return;
    if (unresolved) {
        registerUnresolved(made, placeholder);
        return;
    }
    // A resolved number is final on the first pass, or when the target's page is strictly earlier
    // and, with a column part, the column numbers agree. A page-only citation on page 5 of a
    // target on page 3 is final; one of a target on page 5 stays pending.
    const bool earlier = target->getAbsPageNumber() < area->getAbsPageNumber();
    const bool final = (formatter && formatter->isFirstPass()) ||
                       (earlier && (!parts.column || target->getColumnNumber() == area->getColumnNumber()));
    if (!final && made.lastTextArea)
        ctx->addPendingArea(made.lastTextArea);
}

// Does not look up the target at all: a citation with an id is laid out as a placeholder and
// registered, even if the id is already known. Without an id it is a plain space with no prefix
// and is not registered.
void FOPageNumberCitationLast::startFormatting()
{
    FContext* ctx = getFContext();
    if (!ctx || !ctx->getCurrentArea())
        return;
    const KvName refId = getRequiredValue(FPName(KN_ref_id)).getNameValue();
    Placeholder placeholder;
    if (refId.isNull())
        placeholder.shown = placeholder.measured = UnicodeString(u' ');
    else
        placeholder = makePlaceholder(ctx->getCurrentArea());
    Area* area = beginNumberArea(this, Area::kFlag2NumberText);
    if (!area)
        return;
    const NumberTextResult made = appendNumberText(this, placeholder.prefix, placeholder.measured, nullptr, !refId.isNull());
    endNumberArea(ctx, area);
    if (!refId.isNull() && !ctx->isReformatting())
        registerUnresolved(made, placeholder);
}

} // namespace DroEngine
