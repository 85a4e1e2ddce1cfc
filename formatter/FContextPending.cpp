// Pending areas (citations whose text waits for later pages) and the removal of areas with
// every reference the context keeps to them.
#include "AreaTree.h"
#include "Formatter.h"
#include "areatree/LineNumberChain.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvAssert.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOIndex.h"
#include "fotree/FOTree.h"
#include "fotree/FObject.h"
#include "fotree/NumberText.h"
#include "fotree/QVRObjects.h"

#include <unordered_set>

namespace DroEngine {

namespace {

Formatter* formatterOf(const FContext* context, const Area* page)
{
    if (page && page->getFormatter())
        return page->getFormatter();
    const KvNode* root = context->getWalkRoot();
    if (root && root->isFO())
        return static_cast<const FObject*>(root)->getFormatter();
    const Area* current = context->getCurrentArea();
    return current ? current->getFormatter() : nullptr;
}

void issue(Formatter* formatter, DREngineErrorCode code, const UnicodeString& argument, int32_t line, int32_t column,
           bool forced)
{
    if (formatter)
        formatter->issueError(KvError(code, Formatter::generateErrorMessage(code, argument), UnicodeString(), line,
                                      column, UnicodeString()),
                              forced);
}

// The last text area of fo among the children of parent, from the end.
Area* lastTextAreaOf(const Area* parent, const FObject* fo)
{
    for (Area* a = parent ? parent->getLastChildArea() : nullptr; a; a = a->getPreviousSiblingArea())
        if (kvCast<TextArea>(a) && a->getGeneratedBy() == fo)
            return a;
    return nullptr;
}

// An id-valued property of the area: its trait, else its FO's property.
KvName idPropertyOf(const Area* area, KvNameEnum property)
{
    KvName id = area->getTrait(FPName(property)).getNameValue();
    if (id.isNull())
        if (FObject* fo = area->getGeneratedBy())
            id = fo->getPropertyValue(FPName(property)).getNameValue();
    return id;
}

// Whether text is a page citation whose refresh would find no area for id: neither the area
// nor (for the last-area citation) the last area of the id is known to its FO's context.
bool citesAbsentId(const TextArea* text, KvName id)
{
    FObject* fo = text->getGeneratedBy();
    FContext* context = fo ? fo->getFContext() : nullptr;
    if (!context || id.isNull())
        return false;
    const KvName name = fo->getFOName();
    if (name == KN_page_number_citation)
        return !context->findAreaById(id);
    if (name == KN_page_number_citation_last) {
        const KvNamedValueMap* last = context->getLastIdMap();
        return !last || !last->getNamedItemFast(id).getObject<Area>();
    }
    return false;
}

} // namespace

// ---- Pending areas -------------------------------------------------------------------------------

void FContext::addPendingArea(Area* area)
{
    if (!area)
        return;
    const Formatter* formatter = area->getFormatter();
    if (formatter && formatter->isFirstPass())
        return;
    KvMutex hold(getPendingAreaLock());
    m_pendingAreas.emplace_back(area);
    ++m_pendingChanges;
}

void FContext::removePendingArea(Area* area)
{
    KvMutex hold(getPendingAreaLock());
    if (m_pendingAreas.remove_if([area](const KvPtr<Area>& a) { return a.get() == area; }) > 0)
        ++m_pendingChanges;
}

bool FContext::isPendingEmpty() const
{
    KvMutex hold(getPendingAreaLock());
    return m_pendingAreas.empty();
}

std::vector<KvPtr<Area>> FContext::copyPendingAreas() const
{
    KvMutex hold(getPendingAreaLock());
    return std::vector<KvPtr<Area>>(m_pendingAreas.begin(), m_pendingAreas.end());
}

bool FContext::hasPendingContent(const Area* page) const
{
    if (!page)
        return false;
    KvMutex hold(getPendingAreaLock());
    for (const KvPtr<Area>& area : m_pendingAreas) {
        if (area->getContainingPage() == page)
            return true;
    }
    return false;
}

bool FContext::hasPendingContentIn(const Area* area) const
{
    if (!area)
        return false;
    const int32_t page = area->getAbsPageNumber();
    const bool isPage = area->getAreaName() == KN_PageViewportArea;
    KvMutex hold(getPendingAreaLock());
    for (const KvPtr<Area>& pending : m_pendingAreas) {
        if (pending.get() == area)
            return true;
        if (pending->getAbsPageNumber() == page && (isPage || pending->isDescendantOrSelfOf(area)))
            return true;
    }
    return false;
}



bool FContext::resolvePendingPass(Area* page, bool secondPass, Formatter* formatter, FContextSaver& saver)
{
    const bool atEnd = !page || secondPass;
    // The context is saved before the first entry is dropped or refreshed: a page whose
    // entries all wait pays no copy of it.
    auto ensureSaved = [&] {
        if (!saver.isEmpty())
            return;
        saver.saveAndReset(this, /*nested=*/true);
        pages.resolvingPending = true;
    };
    for (auto it = m_pendingAreas.begin(); it != m_pendingAreas.end();) {
        KvPtr<Area> entry = *it;
        TextArea* text = kvCast<TextArea>(entry.get());
        if (!text) {
            ++it;
            continue;
        }
        const Area* parent = text->getParentArea();
        if (!parent || !parent->isInline() || !text->getContainingPage()) {
            ensureSaved();
            it = m_pendingAreas.erase(it);
            continue;
        }
        const KvName refId = idPropertyOf(text, KN_ref_id);
        if (secondPass && page) {
            const Area* target = findAreaById(refId);
            if (!target && text->isDescendantOrSelfOf(page)) {
                ++it;
                continue;
            }
            const Area* targetPage = target ? target->getContainingPage() : nullptr;
            if (target && !(targetPage && targetPage->getAbsPageNumber() == target->getAbsPageNumber())) {
                ++it;
                continue;
            }
        }
        // A page citation whose id no area has taken yet stays as it is (its refresh would
        // answer unresolved and change nothing): asked on every page, the refresh made a
        // document citing its end from every page quadratic.
        if (!atEnd && citesAbsentId(text, refId)) {
            ++it;
            continue;
        }
        ensureSaved();
        const uint64_t before = m_pendingChanges;
        const int32_t result = text->refreshNumberText();
        if (m_pendingChanges != before)
            return false; // the list changed under the walk: the rest waits for another pass
        FObject* fo = text->getGeneratedBy();
        if (result == -1) {
            if (!atEnd) {
                ++it;
                continue;
            }
            issue(formatter, DRERR_UNRESOLVED_ID, refId.toString(), fo ? fo->getSourceLineNumber() : -1,
                  fo ? fo->getSourceColumnNumber() : -1, /*forced=*/true);
            it = m_pendingAreas.erase(it);
            continue;
        }
        if (result == 1 && fo && fo->getFOName() == KN_page_number_citation_last) {
            // The citation follows the last area its FO made in the same parent.
            if (Area* last = lastTextAreaOf(parent, fo)) {
                *it = last;
                ++it;
                continue;
            }
        }
        it = m_pendingAreas.erase(it);
    }
    return true;
}

void FContext::resolvePendingAreas(Area* page)
{
    KvMutex hold(getPendingAreaLock());
    Formatter* formatter = formatterOf(this, page);
    if (!m_pendingAreas.empty()) {
        FContextSaver saver;
        const bool secondPass = formatter && formatter->isSecondPass();
        // A pass that the list's changes cut short is run again, at most once per entry.
        const size_t rounds = m_pendingAreas.size();
        for (size_t round = 0; round < rounds; ++round) {
            if (resolvePendingPass(page, secondPass, formatter, saver))
                break;
        }
    }
    if (page)
        return;
    FContextSaver saver(this, /*nested=*/true);
    pages.relayoutFlag = false;
    FOTree* tree = formatter ? formatter->getFOTree() : nullptr;
    if (tree) {
        // Many links may name one missing destination: it is reported once.
        std::unordered_set<KvName> reported;
        for (KvName name : tree->getPendingDestinations())
            if (!findAreaById(name) && reported.insert(name).second)
                issue(formatter, DRERR_UNRESOLVED_PENDING_DESTINATION, name.toString(), -1, -1, /*forced=*/false);
        tree->clearPendingList();
    }
    // The saver gave the live context no open change bars: they are the saved copy's.
    for (KvValue bar = saver.getSaved()->document.openChangeBars; bar.isCompound();
         bar = KvValue(bar.getNamedItem(KvName(KN_next))))
        issue(formatter, DRERR_CHANGE_BAR_END_NOT_FOUND,
              bar.getNamedItem(KvName(KN_change_bar_class)).getStringValue(), -1, -1, /*forced=*/false);
}

void FContext::updateFootnoteNumbers(bool recount)
{
    KvMutex hold(getPendingAreaLock());
    std::set<int32_t> numbers;
    using Type = Area::PageNumberType;
    for (auto it = m_pendingAreas.begin(); it != m_pendingAreas.end();) {
        TextArea* text = kvCast<TextArea>(it->get());
        auto* fo = text ? kvCast<QVROFootnoteNumber>(text->getGeneratedBy()) : nullptr;
        if (!fo) {
            ++it;
            continue;
        }
        const int32_t page = text->getPageNumber();
        const int32_t column = text->getColumnNumber();
        const int32_t lastPage = numbering.lastNumberedPage;
        const bool afterLast = lastPage == 0 || page > lastPage || (page == lastPage && column > numbering.lastNumberedColumn);
        if (page != 0 && afterLast) {
            if (recount) {
                const int32_t n = fo->getAssignedNumber();
                if (fo->isNumberAssigned() && !numbers.count(n))
                    fo->setNumberAssigned(false);
                numbers.insert(n);
                if (n > numbering.footnoteCounter)
                    numbering.footnoteCounter = n;
            }
            ++it;
            continue;
        }
        if (page == lastPage) {
            // The number as the footnote shows it: its FO's text-transform applies.
            const UnicodeString number = transformedText(fo, text->getFormattedPageNumber(Type::kFootnote, 0));
            if (number != text->getText()) {
                text->setText(number);
                text->setTextWidthRange();
            }
            it = m_pendingAreas.erase(it);
            ++m_pendingChanges;
            continue;
        }
        ++it;
    }
    for (const KvPtr<Area>& entry : m_pendingAreas) {
        TextArea* text = kvCast<TextArea>(entry.get());
        const FObject* fo = text ? text->getGeneratedBy() : nullptr;
        if (fo && fo->getFOName() == KN_footnote_number_citation && text->getPageNumber() == numbering.lastNumberedPage)
            text->refreshNumberText();
    }
}

// ---- Area removal ------------------------------------------------------------------------------

void FContext::removeArea(Area* area)
{
    removeAreaTree(area);
}

void FContext::removeAreaTree(Area* area)
{
    DR_ASSERT(area, "removeAreaTree needs an area");
    if (!area)
        return;
    KvPtr<Area> hold(area);
    std::vector<Area*> descendants;
    std::vector<Area*> stack{area};
    while (!stack.empty()) {
        Area* a = stack.back();
        stack.pop_back();
        if (a != area)
            descendants.push_back(a);
        // Children pushed last to first so that they come out in document order.
        for (Area* c = a->getLastChildArea(); c; c = c->getPreviousSiblingArea())
            stack.push_back(c);
    }
    for (Area* a : descendants)
        removeAreaReferences(a);
    removeAreaReferences(area);
    if (KvNode* parent = area->getParentNode())
        parent->removeChild(area);
}

void FContext::removeAreaReferences(Area* area)
{
    if (!area)
        return;
    if (area->hasNodeFlag(Area::kIndexRangeArea))
        removeIndexKeyEntries(document, area);
    // A numbered line (or a flow area nested in a chain) leaves its chain with what follows it.
    if (area->isLineNumberArea()) {
        unlinkNumberedLines(area, false, nullptr);
    } else if (auto* flow = kvCast<FlowReferenceArea>(area); flow && flow->getLineNumberChain()) {
        unlinkNumberedLines(area, false, nullptr);
        flow->clearLineNumber(0);
    }
    if (area->hasNodeFlag(Area::kIdRegistered)) {
        KvName id = area->getID();
        if (id.isNull())
            id = idPropertyOf(area, KN_id);
        for (KvNamedValueMap* map : {m_idMap.get(), m_lastIdMap.get()})
            if (map && map->getNamedItemFast(id).getObject<Area>() == area)
                map->removeNamedItem(id);
    }
    removePendingArea(area);
    if (area->hasNodeFlag(Area::kIndexRangeArea)) {
        // Index ranges are collected with the index; no list holds the area before that.
    }
    Area* previous = area->getPreviousContinued();
    Area* next = area->getNextContinued();
    if (previous)
        previous->setNextContinued(next);
    if (next)
        next->setPreviousContinued(previous);
    area->setPreviousContinued(nullptr);
    area->setNextContinued(nullptr);
}

} // namespace DroEngine
