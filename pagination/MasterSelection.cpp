// Master selection: the simple page master of each new page of a page sequence, through the
// sub-sequence specifiers of a page-sequence-master and their conditions.
#include "formatter/FContext.h"
#include "fotree/FOFlows.h"
#include "fotree/FOPageMasters.h"
#include "pagination/SubtreeSearch.h"

namespace DroEngine {

namespace {

// Picks the simple page master for a page and keeps its place among the specifiers in the
// formatter context, so each selection carries on where the last one stopped. selectPageMaster
// first settles which specifier is in use, then gets a master name from it, directly or through
// conditional references, and looks that name up in the layout master set. The repeat count is
// tested, reset and restored here but not raised. nextSelectionKey condenses what the next choice
// depends on, and rewindMasterSelection puts back the position saved before a removed page. The
// region searches at the end work apart from that state.
KvName keywordOf(FObject* fo, KvNameEnum property)
{
    return fo->getPropertyValue(FPName(property)).getNameValue();
}

// The maximum-repeats of a specifier; -1 for no limit (no-limit or any other keyword).
int32_t repeatLimit(FObject* specifier)
{
    if (specifier->getFOName() == KN_single_page_master_reference)
        return 1;
    const KvValue v = specifier->getPropertyValue(FPName(KN_maximum_repeats));
    if (!v.isNumeric())
        return -1;
    return v.getIntegerValue();
}

// The count is of uses already made: with a limit of 2, counts 0 and 1 pass and 2 is reached. A
// limit of 0 is reached at once, and a negative one is no limit.
bool limitReached(FObject* specifier, int32_t repeatCount)
{
    const int32_t limit = repeatLimit(specifier);
    return limit >= 0 && repeatCount >= limit;
}

bool oddOrEvenMatches(FObject* reference, int32_t pageNumber)
{
    switch (static_cast<KvNameEnum>(keywordOf(reference, KN_odd_or_even))) {
    case KN_even:
        return pageNumber % 2 == 0;
    case KN_odd:
        // Compared with 0 rather than 1, because the remainder of a negative odd number is -1.
        return pageNumber % 2 != 0;
    default:
        return true;
    }
}

bool blankOrNotBlankMatches(FObject* reference, bool isBlank)
{
    switch (static_cast<KvNameEnum>(keywordOf(reference, KN_blank_or_not_blank))) {
    case KN_blank:
        return isBlank;
    case KN_not_blank:
        return !isBlank;
    default:
        return true;
    }
}

} // namespace

FObject* FOPageSequence::selectPageMaster(bool isBlank, bool isLast)
{
    // Cleared ahead of the early returns, so a call that ends in null does not leave the answers
    // of the previous selection standing.
    m_lastDependent = false;
    m_chosenForLast = false;
    m_specifiersExhausted = false;
    m_blankSelected = isBlank;
    FContext* ctx = getFContext();
    FObject* master = m_master.get();
    if (!ctx || !master)
        return nullptr;
    if (kvCast<FOSimplePageMaster>(master)) {
        ctx->pages.chosenConditional = nullptr;
        ctx->pages.currentPageMaster = master;
        return master;
    }
    if (!kvCast<FOPageSequenceMaster>(master))
        return nullptr;

    if (!ctx->pages.currentSubSequence) {
        FObject* first = kvCast<FObject>(master->getFirstChild());
        if (!first)
            return nullptr;
        ctx->pages.currentSubSequence = first;
        ctx->pages.repeatCount = 0;
    }
    FObject* specifier = ctx->pages.currentSubSequence;
    // A specifier moved on to starts afresh, so candidates are tested with a count of 0. With
    // limits 1, 0 and none, the second page finds the first used up, passes the second and settles
    // on the third.
    if (limitReached(specifier, ctx->pages.repeatCount)) {
        // Every specifier with no repeats left is passed over, wherever it stands. One round
        // over the children is enough to come back to a usable one through the restart, so a
        // master whose specifiers all have no repeats ends the walk instead of cycling.
        const bool restart = master->getPropertyValue(FPName(KN_repeat_page_master)).isTrue();
        FObject* first = kvCast<FObject>(master->getFirstChild());
        int32_t children = 0;
        for (FObject* child = first; child; child = child->getNextSiblingFO())
            ++children;
        FObject* usable = nullptr;
        FObject* candidate = specifier;
        // As many steps as there are children lead back to the starting specifier when restarting,
        // and it is tested last. A lone specifier with a limit of 2 is therefore taken up again
        // with its count at 0.
        for (int32_t step = 0; step < children && !usable; ++step) {
            candidate = candidate->getNextSiblingFO();
            if (!candidate && restart)
                candidate = first;
            if (!candidate)
                break;
            if (!limitReached(candidate, 0))
                usable = candidate;
        }
        if (usable) {
            specifier = usable;
            ctx->pages.currentSubSequence = usable;
            ctx->pages.repeatCount = 0;
        } else {
            // The specifier in use goes on being used, and every further page reports again.
            m_specifiersExhausted = true;
            reportError(DRERR_SUB_SEQUENCE_SPECIFIERS_EXHAUSTED,
                        master->getPropertyValue(FPName(KN_master_name)).getStringValue());
        }
    }

    KvName name;
    if (specifier->getFOName() != KN_repeatable_page_master_alternatives) {
        name = specifier->getRequiredValue(FPName(KN_master_reference)).getNameValue();
        ctx->pages.chosenConditional = nullptr;
    } else {
        const bool firstPage = ctx->pages.currentPageNumber == ctx->pages.firstPageNumber;
        FObject* chosen = nullptr;
        FObject* fallback = nullptr;
        // References are tried in document order and the first full match wins.
        for (FObject* ref = kvCast<FObject>(specifier->getFirstChild()); ref && !chosen; ref = ref->getNextSiblingFO()) {
            ref->getRequiredValue(FPName(KN_master_reference));
            // A reference failing these two conditions is dropped before it can become the
            // fallback or mark the choice as dependent on the last page.
            if (!oddOrEvenMatches(ref, ctx->pages.currentPageNumber) || !blankOrNotBlankMatches(ref, isBlank))
                continue;
            const KvName position = keywordOf(ref, KN_page_position);
            bool matches = false;
            switch (static_cast<KvNameEnum>(position)) {
            case KN_first:
                matches = firstPage;
                break;
            case KN_last:
                matches = isLast;
                if (!matches) {
                    // The answer could differ were this the last page, and the flag stays set even
                    // if a later reference matches. With references for last and any, page 2 of a
                    // longer run takes any and is still marked.
                    m_lastDependent = true;
                    if (!fallback)
                        fallback = ref;
                }
                break;
            case KN_only:
                matches = firstPage && isLast;
                // Past the first page this position cannot match whatever isLast says, so the
                // choice does not depend on it there.
                if (!matches && ctx->pages.currentPageNumber <= ctx->pages.firstPageNumber)
                    m_lastDependent = true;
                break;
            case KN_rest:
                matches = !firstPage && !isLast;
                // A failed rest replaces whatever fallback stands, while last fills just an empty
                // one; rest is thus preferred in either order.
                if (!matches)
                    fallback = ref;
                break;
            default:
                matches = true;
                break;
            }
            if (!matches)
                continue;
            chosen = ref;
            if (position == KN_last || position == KN_only)
                m_chosenForLast = true;
            if (position == KN_rest && !isLast)
                m_lastDependent = true;
        }
        // The fallback relaxes the page position alone; its parity and blank conditions have
        // already been met.
        if (!chosen)
            chosen = fallback;
        if (!chosen) {
            reportError(DRERR_CONDITIONAL_PAGE_MASTER_NOT_FOUND,
                        master->getPropertyValue(FPName(KN_master_name)).getStringValue());
            return nullptr;
        }
        name = chosen->getPropertyValue(FPName(KN_master_reference)).getNameValue();
        ctx->pages.chosenConditional = chosen;
    }

    if (name.isNull())
        return nullptr;
    auto* masters = kvCast<FOLayoutMasterSet>(getFOLayoutMasterSet());
    FObject* found = masters ? masters->findMaster(name) : nullptr;
    // An object of another kind is reported but still used; just a name that finds nothing gives
    // null.
    if (!kvCast<FOSimplePageMaster>(found)) {
        reportError(DRERR_PAGE_MASTER_NOT_FOUND, name.toString());
        if (!found)
            return nullptr;
    }
    ctx->pages.currentPageMaster = found;
    return found;
}

FOPageSequence::SelectionKey FOPageSequence::nextSelectionKey() const
{
    SelectionKey key;
    FContext* ctx = getFContext();
    if (!ctx)
        return key;
    // Widened before the addition so that it cannot overflow. Starting at 5 with two pages made,
    // the next number is 7, which gives parity 1 below.
    const int64_t number = int64_t(ctx->pages.firstPageNumber) + ctx->pages.pagesInSequence;
    key.firstPage = number == ctx->pages.firstPageNumber;
    FObject* specifier = ctx->pages.currentSubSequence;
    key.subSequence = specifier;
    if (!specifier)
        return key;
    // The count matters only up to a limit; the page number only to conditional references.
    if (repeatLimit(specifier) >= 0)
        key.repeatCount = std::min(ctx->pages.repeatCount, repeatLimit(specifier));
    if (specifier->getFOName() == KN_repeatable_page_master_alternatives)
        key.parity = number % 2 == 0 ? 2 : 1;
    return key;
}

// Puts the selection back to where it stood before the page at pageIndex was chosen. With no saved
// position for that index, just one use is taken off the count.
void FOPageSequence::rewindMasterSelection(int32_t pageIndex)
{
    FContext* ctx = getFContext();
    if (!ctx)
        return;
    if (pageIndex < 0 || static_cast<size_t>(pageIndex) >= m_selectionBefore.size()) {
        --ctx->pages.repeatCount;
        return;
    }
    // Counting down alone would leave the specifier a removed page moved on to in use.
    const SelectionPosition& before = m_selectionBefore[static_cast<size_t>(pageIndex)];
    ctx->pages.currentSubSequence = before.subSequence;
    ctx->pages.chosenConditional = before.conditional;
    ctx->pages.currentPageMaster = before.pageMaster;
    ctx->pages.repeatCount = before.repeatCount;
    // This drops the entry for the removed page and those after it. It has to come last, since
    // before refers into this vector.
    m_selectionBefore.resize(static_cast<size_t>(pageIndex));
}

bool FOPageSequence::subtreeHasRegionName(KvName name, KvNode* node)
{
    const FPName property(KN_region_name);
    return findFOInSubtree(node, [&](FObject* fo) {
        return fo->isApplicableProperty(property) && fo->getPropertyValue(property).getNameValue() == name;
    });
}

// Tells whether a region name occurs in a simple master, or in some master that a sequence master
// refers to. Conditions and repeat limits are not looked at, so a hit does not mean that master
// will be selected.
bool FOPageSequence::masterHasRegion(KvName name, FObject* master) const
{
    if (name.isNull() || !master)
        return false;
    auto* masters = kvCast<FOLayoutMasterSet>(master->getParentFO());
    if (!masters)
        return false;
    if (kvCast<FOSimplePageMaster>(master))
        return subtreeHasRegionName(name, master);
    const FPName reference(KN_master_reference);
    return findFOInSubtree(master, [&](FObject* fo) {
        if (!fo->isApplicableProperty(reference))
            return false;
        FObject* named = masters->findMaster(fo->getPropertyValue(reference).getNameValue());
        return named && subtreeHasRegionName(name, named);
    });
}

} // namespace DroEngine
