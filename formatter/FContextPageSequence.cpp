// The context's set-up when the walk enters a page sequence.
#include <algorithm>

#include "AreaRoot.h"
#include "AreaTree.h"
#include "common/KvChar.h"
#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "common/KvAssert.h"
#include "fotree/FOPageMasters.h"
#include "settings/DRSettings.h"

namespace DroEngine {

namespace {

bool isSpaceOrControl(UChar32 c)
{
    return c == 0x20 || c == 0xA0 || KvChar::isZeroWidthControlCode(c);
}

// The filter serves both the appended and the excepted set, so a closing parenthesis or an
// ideographic comma named in either property is dropped and has no effect there.
bool excludedNonStarter(UChar32 c)
{
    return isSpaceOrControl(c) || KvChar::isCloseParenEtc(c) || c == 0x3001 || c == 0x3002 || c == 0xFF0C ||
           c == 0xFF0E;
}

bool excludedNonEndOfLine(UChar32 c)
{
    return isSpaceOrControl(c) || KvChar::isOpenParenEtc(c);
}

// Replaces the set's contents, so nothing from the previous page sequence carries over. Stepping
// by code point keeps a surrogate pair together as one entry.
void fillSet(std::unordered_set<UChar32>& set, const UnicodeString& text, bool (*excluded)(UChar32))
{
    set.clear();
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        const UChar32 c = text.char32At(i);
        if (!excluded(c))
            set.insert(c);
    }
}

// A null property reads as empty text, which leaves the set built from it empty unless the
// settings add characters.
UnicodeString textOf(FObject* fo, KvNameEnum name)
{
    const KvValue value = fo->getPropertyValue(FPName(name));
    return value.isNull() ? UnicodeString() : value.getStringValue();
}

} // namespace

// A plain number is taken as given, within the limits and with no parity check. Otherwise the
// count goes on from the last page: after page 7, auto-even gives 8 and auto-odd skips to 9.
int32_t FContext::initialPageNumber(const KvValue& initial, int32_t lastPageNumber)
{
    if (initial.isPlainNumber())
        return std::clamp(initial.getIntegerValue(), -kMaxPageNumber, kMaxPageNumber);
    // Room for the two steps below at the top of the range.
    int32_t n = std::min(lastPageNumber, INT32_MAX - 2) + 1;
    const KvName mode = initial.getNameValue();
    if (mode == KN_auto_even && (n & 1) != 0)
        n += 1;
    else if (mode == KN_auto_odd && (n & 1) == 0)
        n += 1;
    return n;
}

void FContext::startPageSequence(FOPageSequence* ps)
{
    DR_ASSERT(ps, "startPageSequence needs the page sequence");
    if (!ps)
        return;
    const DRSettings* settings = ps->getSettings();
    UnicodeString nonStarters = textOf(ps, KN_append_non_starter_characters);
    UnicodeString nonEndOfLine = textOf(ps, KN_append_non_end_of_line_characters);
    // The settings extend only the appended characters; the exceptions come from the properties
    // alone.
    if (settings) {
        nonStarters.append(settings->getAppendNonStarterCharacters());
        nonEndOfLine.append(settings->getAppendNonEndOfLineCharacters());
    }
    fillSet(lines.appendedNonStarters, nonStarters, excludedNonStarter);
    fillSet(lines.exceptedNonStarters, textOf(ps, KN_except_non_starter_characters), excludedNonStarter);
    fillSet(lines.appendedNonEndOfLine, nonEndOfLine, excludedNonEndOfLine);
    fillSet(lines.exceptedNonEndOfLine, textOf(ps, KN_except_non_end_of_line_characters), excludedNonEndOfLine);

    // This must read the current page number before it is overwritten below, since automatic
    // numbering continues from it.
    const int32_t first = initialPageNumber(ps->getPropertyValue(FPName(KN_initial_page_number)),
                                            pages.currentPageNumber);
    pages.firstPageNumber = first;
    // Kept one below the first page: with a first page of 5 this holds 4, and adding one gives 5
    // again.
    pages.currentPageNumber = first - 1;
    pages.pagesInSequence = 0;
    pages.pageSequence = ps;
    pages.currentSubSequence = nullptr;
    pages.chosenConditional = nullptr;

    const KvValue reset = ps->getPropertyValue(FPName(KN_footnote_number_reset));
    notes.footnoteResetMode = reset.isNull() ? KvName(KN_auto) : reset.getNameValue();
    const KvValue initial = ps->getPropertyValue(FPName(KN_footnote_number_initial));
    if (initial.isPlainNumber()) {
        // Zero and negative values are raised to 1, which sets the counter to 0.
        notes.footnoteInitialNumber = std::max(initial.getIntegerValue(), 1);
        numbering.footnoteCounter = notes.footnoteInitialNumber - 1;
    } else {
        const KvName mode = notes.footnoteResetMode;
        // With no explicit number, these modes take the number after the running counter as their
        // initial one: a counter of 4 gives 5. Other modes, including the auto used for a null
        // property, leave both values as they were.
        if (mode == KN_column || mode == KN_even_page || mode == KN_odd_page || mode == KN_page)
            notes.footnoteInitialNumber = numbering.footnoteCounter + 1;
    }

    const AreaTree* tree = ps->getAreaTree();
    if (auto* root = tree ? kvCast<AreaRoot>(tree->getAreaRoot()) : nullptr)
        root->getLineNumberParams().read(ps);
}

} // namespace DroEngine
