#include "fotree/WhiteSpaceHandling.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace DroEngine {

namespace {

constexpr UChar kTab = 0x09;
constexpr UChar kLineFeed = 0x0A;
constexpr UChar kSpace = 0x20;
constexpr UChar kZeroWidthSpace = 0x200B;

constexpr bool isSpaceOrTab(UChar c) noexcept { return c == kSpace || c == kTab; }

// Every step below only keeps, replaces or drops code units, so each one compacts the buffer
// in place: the write index never passes the read index.

int32_t removeSpacesAndTabs(UChar* buf, int32_t len) noexcept
{
    int32_t w = 0;
    for (int32_t r = 0; r < len; ++r) {
        if (!isSpaceOrTab(buf[r]))
            buf[w++] = buf[r];
    }
    return w;
}

// Drops the white space before each line feed (before) and after it (after).
int32_t trimAroundLineFeeds(UChar* buf, int32_t len, bool before, bool after) noexcept
{
    int32_t w = 0;
    int32_t segmentStart = 0; // write index where the current segment began
    int32_t r = 0;
    while (r < len) {
        UChar c = buf[r++];
        if (c != kLineFeed) {
            buf[w++] = c;
            continue;
        }
        if (before) {
            while (w > segmentStart && isSpaceOrTab(buf[w - 1]))
                --w;
        }
        buf[w++] = kLineFeed;
        segmentStart = w;
        if (after) {
            while (r < len && isSpaceOrTab(buf[r]))
                ++r;
        }
    }
    return w;
}

int32_t treatLineFeeds(UChar* buf, int32_t len, KvNameEnum treatment, bool spacesIgnored) noexcept
{
    bool remove = treatment == KN_ignore || (treatment == KN_treat_as_space && spacesIgnored);
    UChar replacement = treatment == KN_treat_as_space ? kSpace : kZeroWidthSpace;
    int32_t w = 0;
    for (int32_t r = 0; r < len; ++r) {
        UChar c = buf[r];
        if (c == kLineFeed) {
            if (remove)
                continue;
            c = replacement;
        }
        buf[w++] = c;
    }
    return w;
}

// Tabs become spaces; a run of spaces beside a line feed goes, any other run becomes one space.
int32_t collapseSpaces(UChar* buf, int32_t len) noexcept
{
    int32_t w = 0;
    int32_t r = 0;
    while (r < len) {
        if (!isSpaceOrTab(buf[r])) {
            buf[w++] = buf[r++];
            continue;
        }
        while (r < len && isSpaceOrTab(buf[r]))
            ++r;
        // What precedes the run is already written unchanged; what follows is still unread.
        bool besideLineFeed = (w > 0 && buf[w - 1] == kLineFeed) || (r < len && buf[r] == kLineFeed);
        if (!besideLineFeed)
            buf[w++] = kSpace;
    }
    return w;
}

constexpr uint64_t kLanes = 0x0001000100010001u;
constexpr uint64_t kLow15 = 0x7FFFu * kLanes;
constexpr uint64_t kTops = 0x8000u * kLanes;
constexpr uint64_t kFirstLaneTop = 0x8000u;

// The top bit of each 16-bit lane of the word that holds the unit c, and no other bit.
constexpr uint64_t lanesEqual(uint64_t word, UChar c) noexcept
{
    const uint64_t y = word ^ (c * kLanes);
    return ~(((y & kLow15) + kLow15) | y | kLow15);
}

// The top bit of each lane that holds a unit up to U+0020 (a space or a control character).
constexpr uint64_t lanesUpToSpace(uint64_t word) noexcept
{
    return ~(((word & kLow15) + (0x7FFFu - kSpace) * kLanes) | word) & kTops;
}

// One unit of the scan below; `space` says whether the unit before was a space.
bool unitMayChange(UChar c, bool& space, bool spacesIgnored, bool collapse) noexcept
{
    if (c == kLineFeed)
        return true;
    if (c == kTab && (spacesIgnored || collapse))
        return true;
    if (c == kSpace) {
        if (spacesIgnored || (collapse && space))
            return true;
        space = true;
    } else {
        space = false;
    }
    return false;
}

// Whether the handling may change the text: false only where every step is sure to leave it
// as it is. Without line feeds nothing happens to spaces unless they are removed or collapse,
// and collapsing changes only tabs and runs of two or more. This runs over every text of a
// document, so eight or four units are tested at a time, and words that hold a control
// character go unit by unit.
bool mayChange(const UChar* buf, int32_t len, bool spacesIgnored, bool collapse) noexcept
{
    bool space = false;
    int32_t i = 0;
#if defined(__SSE2__)
    // Eight units at a time, on the same terms as the four below.
    const __m128i spaceUnits = _mm_set1_epi16(static_cast<short>(kSpace));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= len; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + i));
        // Two mask bits per unit: up to U+0020, and a space.
        const int low = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(units, spaceUnits), zero));
        if (low == 0) {
            space = false;
            continue;
        }
        const int spaces = _mm_movemask_epi8(_mm_cmpeq_epi16(units, spaceUnits));
        if (low != spaces) {
            for (int32_t k = i; k < i + 8; ++k)
                if (unitMayChange(buf[k], space, spacesIgnored, collapse))
                    return true;
            continue;
        }
        if (spacesIgnored)
            return true;
        if (collapse && ((spaces & (spaces >> 2)) != 0 || (space && (spaces & 1) != 0)))
            return true;
        space = (spaces & 0x8000) != 0;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 4 <= len; i += 4) {
            uint64_t word;
            std::memcpy(&word, buf + i, sizeof word);
            const uint64_t low = lanesUpToSpace(word);
            if (low == 0) {
                space = false;
                continue;
            }
            const uint64_t spaces = lanesEqual(word, kSpace);
            if (low != spaces) {
                for (int32_t k = i; k < i + 4; ++k)
                    if (unitMayChange(buf[k], space, spacesIgnored, collapse))
                        return true;
                continue;
            }
            if (spacesIgnored)
                return true;
            // Two spaces side by side in the word, or one ending the word before and one
            // starting this one.
            if (collapse && ((spaces & (spaces << 16)) != 0 || (space && (spaces & kFirstLaneTop) != 0)))
                return true;
            space = (spaces >> 63) != 0;
        }
    }
    for (; i < len; ++i)
        if (unitMayChange(buf[i], space, spacesIgnored, collapse))
            return true;
    return false;
}

} // namespace

WhiteSpaceHandling::WhiteSpaceHandling(KvName linefeedTreatment, KvName whiteSpaceTreatment,
    KvName whiteSpaceCollapse, KvName wrapOption, KvName lineStartWhiteSpace, int32_t sourceKind) noexcept
    : linefeedTreatment(linefeedTreatment)
    , whiteSpaceTreatment(whiteSpaceTreatment)
    , collapse(whiteSpaceCollapse == KN_true)
    , wrap(wrapOption == KN_wrap)
    , lineStartWhiteSpace(lineStartWhiteSpace)
    , sourceKind(sourceKind)
{
}

void WhiteSpaceHandling::apply(UnicodeString& text) const
{
    int32_t len = text.length();
    if (len == 0)
        return;
    // Most texts hold nothing the settings change (words with single spaces, no line feeds):
    // leave them shared and unchanged rather than copy them to write the same units back.
    const bool spacesIgnored = whiteSpaceTreatment == KN_ignore;
    const UChar* chars = text.getBuffer();
    if (chars == nullptr || !mayChange(chars, len, spacesIgnored, collapse))
        return;

    UChar* buf = text.getBuffer(-1);
    if (buf == nullptr)
        return; // out of memory: the text stays as it was
    if (spacesIgnored) {
        len = removeSpacesAndTabs(buf, len);
    } else if (linefeedTreatment == KN_preserve && whiteSpaceTreatment != KN_preserve) {
        bool before = whiteSpaceTreatment == KN_ignore_if_before_linefeed
            || whiteSpaceTreatment == KN_ignore_if_surrounding_linefeed;
        bool after = whiteSpaceTreatment == KN_ignore_if_after_linefeed
            || whiteSpaceTreatment == KN_ignore_if_surrounding_linefeed;
        if (before || after)
            len = trimAroundLineFeeds(buf, len, before, after);
    }
    if (linefeedTreatment == KN_ignore || linefeedTreatment == KN_treat_as_space
        || linefeedTreatment == KN_treat_as_zero_width_space)
        len = treatLineFeeds(buf, len, linefeedTreatment, spacesIgnored);
    if (collapse)
        len = collapseSpaces(buf, len);
    text.releaseBuffer(len);
}

bool WhiteSpaceHandling::dropsLineStartSpace() const noexcept
{
    return lineStartWhiteSpace != KN_ignore
        && (whiteSpaceTreatment == KN_ignore_if_after_linefeed
            || whiteSpaceTreatment == KN_ignore_if_surrounding_linefeed);
}

bool WhiteSpaceHandling::dropsSpaceBeforeBlock() const noexcept
{
    return lineStartWhiteSpace != KN_ignore
        && (whiteSpaceTreatment == KN_ignore_if_before_linefeed
            || whiteSpaceTreatment == KN_ignore_if_surrounding_linefeed);
}

void trimLeadingLineSpace(const WhiteSpaceHandling& handling, UnicodeString& text, LineStartState line)
{
    handling.apply(text);
    if (text.isEmpty() || text.charAt(0) != kSpace)
        return;
    const bool collapsed = handling.collapse && line.followsSpace && !line.keepLeadingSpace;
    if (!collapsed && (line.lineHasContent || line.keepLeadingSpace || !handling.dropsLineStartSpace()))
        return;
    int32_t n = 1;
    while (n < text.length() && text.charAt(n) == kSpace)
        ++n;
    text.remove(0, n);
}

bool trimTrailingSpaceBeforeBlock(const WhiteSpaceHandling& handling, UnicodeString& text)
{
    int32_t len = text.length();
    if (len == 0 || text.charAt(len - 1) != kSpace || !handling.dropsSpaceBeforeBlock())
        return false;
    while (len > 0 && text.charAt(len - 1) == kSpace)
        --len;
    text.truncate(len);
    return true;
}

} // namespace DroEngine
