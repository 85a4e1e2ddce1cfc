// The force-page-count rule of a page sequence and the pages its end still needs.
#include <cstdint>

#include "common/KvTokenizer.h"
#include "formatter/FContext.h"
#include "fotree/FOPageMasters.h"

namespace DroEngine {

namespace {

// The values are kind, modulus and remainder. Kind 2 tests the current page number, so this rule
// asks for a last page number that leaves 0 when divided by 2.
constexpr ForcePageCountRule kEndOnEven{2, 2, 0};
constexpr ForcePageCountRule kEndOnOdd{2, 2, 1};

bool isOdd(int32_t n) noexcept
{
    // Compared with zero and not with 1, because the remainder of a negative odd number is -1.
    return n % 2 != 0;
}

// The extension forms "M [R]", "end-on M [R]" and "document M [R]"; false when the text is
// not one of them or its numbers are out of range.
bool parseExtensionForm(const UnicodeString& text, ForcePageCountRule& rule)
{
    KvTokenizer tokens(text);
    KvValue first = tokens.nextTokenValue();
    // A bare "M [R]" keeps kind 1, which counts the pages of the sequence, and R is 0 when it is
    // left out.
    ForcePageCountRule parsed{1, 1, 0};
    if (first.isName(KvName(KN_document)) || first.isName(KvName(KN_end_on))) {
        parsed.kind = first.isName(KvName(KN_document)) ? 3 : 2;
        first = tokens.nextTokenValue();
    }
    if (!first.isPlainNumber())
        return false;
    const double modulus = first.getRealValue(KU_NUMBER);
    double remainder = 0.0;
    const KvValue second = tokens.nextTokenValue();
    if (!second.isNull()) {
        if (!second.isPlainNumber())
            return false;
        remainder = second.getRealValue(KU_NUMBER);
    }
    if (!tokens.nextTokenValue().isNull())
        return false;
    // Stated as a negated range so that NaN fails too. The upper bound keeps the casts to int32_t
    // below within range.
    if (!(modulus >= 1.0 && modulus <= INT32_MAX && remainder >= 0.0 && remainder < modulus))
        return false;
    parsed.modulus = static_cast<int32_t>(modulus);
    parsed.remainder = static_cast<int32_t>(remainder);
    // Tested again because the casts cut off fractions: 2.5 and 2.2 pass the check above but both
    // become 2.
    if (parsed.remainder >= parsed.modulus)
        return false;
    // The caller's rule is written only on success, so after a failure it still holds its default.
    rule = parsed;
    return true;
}

// auto: the rule that makes the next sequence's own initial-page-number come out right.
ForcePageCountRule ruleForNextSequence(const FOPageSequence* sequence)
{
    FOPageSequence* next = sequence->getNextPageSequence();
    const FPName initial(KN_initial_page_number);
    // Only a value set on the next sequence itself counts; otherwise no page is forced.
    if (!next || !next->hasPropertyAttribute(initial))
        return {};
    next->validatePropertyValue(initial);
    const KvValue v = next->getPropertyValue(initial);
    // If the next sequence starts on page 7, this one has to end on an even page, and the other
    // way round.
    if (v.isNumeric())
        return isOdd(v.getIntegerValue()) ? kEndOnEven : kEndOnOdd;
    if (v.isName(KvName(KN_auto_even)))
        return kEndOnOdd;
    if (v.isName(KvName(KN_auto_odd)))
        return kEndOnEven;
    return {};
}

} // namespace

// Turns the property into a kind, a modulus and a remainder for countMissingPages(). Text that
// cannot be parsed is reported as an error and gives the default rule, the same as no-force.
ForcePageCountRule FOPageSequence::getForcePageCountRule()
{
    const FPName property(KN_force_page_count);
    const KvValue v = getPropertyValue(property);
    const FContext* ctx = getFContext();
    const int32_t firstPage = ctx ? ctx->pages.firstPageNumber : m_firstPageNumber;
    if (v.isNull())
        return {};
    if (v.isName()) {
        switch (static_cast<KvNameEnum>(v.getNameValue())) {
        case KN_even:
            // An even count is expressed through the last page number: starting at 1 it must end
            // on an even page, starting at 2 on an odd one, as pages 2 to 5 make four.
            return isOdd(firstPage) ? kEndOnEven : kEndOnOdd;
        case KN_odd:
            return isOdd(firstPage) ? kEndOnOdd : kEndOnEven;
        case KN_auto:
            return ruleForNextSequence(this);
        case KN_no_force:
            return {};
        case KN_end_on_even:
            return kEndOnEven;
        case KN_end_on_odd:
            return kEndOnOdd;
        case KN_end_on_doubly_even:
            return {2, 4, 0};
        case KN_doubly_even:
            return {1, 4, 0};
        case KN_doubly_even_document:
            return {3, 4, 0};
        default:
            break;
        }
    }
    const UnicodeString text = v.isText() ? v.getStringValue() : v.toString();
    ForcePageCountRule rule;
    if (!parseExtensionForm(text, rule))
        reportError(DRERR_INVALID_PROPERTY_VALUE, property.getQName().toString(), text);
    return rule;
}

// Returns how many pages must be added until the count chosen by the rule's kind, plus the
// adjustment, leaves the wanted remainder. The result lies between 0 and modulus - 1.
int32_t FOPageSequence::countMissingPages(const ForcePageCountRule& rule, const FContext* context, int32_t adjustment)
{
    // The test of the modulus also guards the % below against division by zero.
    if (rule.kind == 0 || rule.modulus < 1 || !context)
        return 0;
    int64_t counted = 0;
    switch (rule.kind) {
    case 1:
        counted = context->pages.pagesInSequence;
        break;
    case 2:
        counted = context->pages.currentPageNumber;
        break;
    default:
        counted = context->pages.absolutePageCount;
        break;
    }
    const int64_t r = (int64_t(rule.remainder) - counted - adjustment) % rule.modulus;
    // In C++ the remainder takes the sign of the dividend. With modulus 4, remainder 0 and current
    // page 6, -6 % 4 is -2, and adding 4 gives the 2 pages that lead to page 8.
    return static_cast<int32_t>(r < 0 ? r + rule.modulus : r);
}

} // namespace DroEngine
