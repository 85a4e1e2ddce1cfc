/*
 * Answers the questions an area is asked about its surroundings: its neighbours among normal
 * areas, the block, line, reference area and page that contain it, the objects of the running job,
 * and the ends of its continued chain. Nearly all of it is a walk along parent, sibling or chain
 * links that stops at the first match and gives null, zero or an empty value when there is none.
 * The containing reference area is the one answer kept between calls, stored in the areas along
 * the path, so detachedFromParent has to clear it when a subtree leaves its place.
 */
#include "Area.h"

#include "AreaRoot.h"
#include "AreaTree.h"
#include "Formatter.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "fotree/FObject.h"

namespace DroEngine {

namespace {

// The isArea test is what makes the two unchecked casts valid. Null and non-area nodes both give
// null, so a walk up the parents ends by itself at the first node that is not an area.
Area* asArea(KvNode* node) noexcept
{
    return (node && node->isArea()) ? static_cast<Area*>(static_cast<KvElement*>(node)) : nullptr;
}

} // namespace

Area::Area(KvDocument* owner, FObject* generatedBy)
    : KvElement(owner), m_generatedBy(generatedBy),
      m_bpDimRange(KvLength::autoLength()), m_ipDimRange(KvLength::autoLength())
{
}

Area::~Area()
{
    m_clonedArea = nullptr;
}

KvNode* Area::getGeneratedByNode() const noexcept
{
    return m_generatedBy.get();
}

KvName Area::getNamespaceUri() const
{
    return AreaTree::getAreaNamespace();
}

DRBorder* Area::getBorder()
{
    return hasNodeFlag(kBorder | kSpecialBorder) ? static_cast<DRBorder*>(this) : nullptr;
}

KvName Area::getBorderConnectionForm() const
{
    return KvName(KN_separate);
}

void Area::setWritingMode(KvWritingMode wm) noexcept
{
    // The old mode bits are cleared before the new code is or-ed in; otherwise two modes would
    // mix. The shifted code is not masked, so it must fit the field.
    setNodeFlags((getNodeFlags() & ~kWritingModeMask) | (static_cast<uint32_t>(wm.getCode()) << kWritingModeShift));
}

int32_t Area::getPageNumber() const
{
    const Area* page = getContainingPage();
    // getContainingPage starts its search at the area itself, so for a page it returns that page.
    // Without the comparison with this, the call would recurse without end. Areas outside a page
    // get 0.
    return (page && page != this) ? page->getPageNumber() : 0;
}

int32_t Area::getAbsPageNumber() const
{
    const Area* page = getContainingPage();
    return (page && page != this) ? page->getAbsPageNumber() : 0;
}

UnicodeString Area::getFormat() const
{
    const Area* page = getContainingPage();
    return (page && page != this) ? page->getFormat() : UnicodeString();
}

FObject* Area::getFOPageMaster() const
{
    const Area* parent = getParentArea();
    // The question climbs one parent per call. This version never finds a page master by itself,
    // so a class that knows one has to answer, and a top without a parent area ends the climb with
    // null.
    return parent ? parent->getFOPageMaster() : nullptr;
}

FObject* Area::getFORegion() const
{
    const Area* parent = getParentArea();
    return parent ? parent->getFORegion() : nullptr;
}

FObject* Area::getFOFlow() const
{
    const Area* parent = getParentArea();
    return parent ? parent->getFOFlow() : nullptr;
}

// Navigation.

Area* Area::getFirstChildNormalArea() const
{
    for (Area* a = getFirstChildArea(); a; a = a->getNextSiblingArea())
        if (a->isNormalArea())
            return a;
    return nullptr;
}

Area* Area::getLastChildNormalArea() const
{
    for (Area* a = getLastChildArea(); a; a = a->getPreviousSiblingArea())
        if (a->isNormalArea())
            return a;
    return nullptr;
}

Area* Area::getNextSiblingNormalArea() const
{
    for (Area* a = getNextSiblingArea(); a; a = a->getNextSiblingArea())
        if (a->isNormalArea())
            return a;
    return nullptr;
}

Area* Area::getPreviousSiblingNormalArea() const
{
    for (Area* a = getPreviousSiblingArea(); a; a = a->getPreviousSiblingArea())
        if (a->isNormalArea())
            return a;
    return nullptr;
}

Area* Area::getContainingBlockArea() const
{
    for (Area* a = getParentArea(); a; a = a->getParentArea())
        if (a->isBlock())
            return a;
    return nullptr;
}

// Asked for every step of every cursor: the parent chain is read without a call a level.
Area* Area::getContainingLineArea() const
{
    for (Area* a = asArea(getParentNode()); a; a = asArea(a->getParentNode()))
        if (a->isLineArea())
            return a;
    return nullptr;
}

Area* Area::findContainingReferenceArea() const
{
    // The walk starts at the parent, so a reference area never gets itself as the answer. At an
    // ancestor that is not a reference area the kept answer is tried, which ends the walk early
    // once a neighbour has asked.
    Area* found = nullptr;
    for (Area* a = asArea(getParentNode()); a && !found; a = asArea(a->getParentNode())) {
        if (a->isReferenceArea())
            found = a;
        else
            found = a->m_containingReference.load(std::memory_order_relaxed);
    }
    if (!found)
        return nullptr;
    // Every area on the way up has the same answer.
    for (const Area* a = this; a && a != found; a = asArea(a->getParentNode())) {
        // An ancestor with a kept answer ends the loop because the path above it was filled when
        // that answer was stored. The area itself is exempt from the test, as it may be a
        // reference area and still needs its own outer answer.
        if (a != this && (a->isReferenceArea() || a->m_containingReference.load(std::memory_order_relaxed)))
            break;
        a->m_containingReference.store(found, std::memory_order_relaxed);
    }
    return found;
}

// Clears the kept answer of the area and of the descendants that found theirs through it;
// below a reference area the answers stay right. Iterative: trees may be deep.
void Area::detachedFromParent() noexcept
{
    // The exchange clears the area's own answer in either case. If there was none, no descendant
    // found one through this area, since a search fills the whole path it climbs, and the walk
    // below can be skipped.
    if (!m_containingReference.exchange(nullptr, std::memory_order_relaxed) || isReferenceArea())
        return;
    // Clearing is a side effect of the test. A nested reference area loses its own answer, which
    // lies above it, but returns false so that its descendants keep theirs.
    auto descend = [](const KvNode* n) {
        const Area* a = asArea(const_cast<KvNode*>(n));
        return a && a->m_containingReference.exchange(nullptr, std::memory_order_relaxed) && !a->isReferenceArea();
    };
    const KvNode* n = getFirstChild();
    while (n && n != this) {
        if (descend(n) && n->getFirstChild()) {
            n = n->getFirstChild();
            continue;
        }
        // Climbs out of finished subtrees to the nearest ancestor with a next sibling; arriving at
        // this area ends both loops.
        while (n != this && !n->getNextSibling())
            n = n->getParentNode();
        if (n != this)
            n = n->getNextSibling();
    }
}

Area* Area::getContainingPage() const
{
    for (const Area* a = this; a;) {
        if (a->getAreaName() == KN_PageViewportArea)
            return const_cast<Area*>(a);
        if (const Area* parent = a->getParentArea()) {
            a = parent;
            continue;
        }
        // The top of a detached subtree may name the page it belongs to.
        if (a->getParentNode())
            return nullptr;
        // Read only when there is no parent node at all; a parent that is not an area has already
        // given null. The object named by the attribute counts only if it is a page viewport area.
        Area* page = a->getAttribute(KvName(KN_page)).getObject<Area>();
        return (page && page->getAreaName() == KN_PageViewportArea) ? page : nullptr;
    }
    return nullptr;
}

bool Area::isChildOfViewportArea() const
{
    if (isViewportArea())
        return false;
    const Area* parent = getParentArea();
    return parent && parent->isViewportArea();
}

bool Area::isDescendantOfLinkArea() const
{
    for (const Area* a = getParentArea(); a; a = a->getParentArea())
        if (a->isLink())
            return true;
    return false;
}

bool Area::isLinkDestination() const
{
    if (hasNodeFlag(kLinkDestination | kIndexRangeArea))
        return true;
    // A registered id marks only the first part of a broken area, so a link to a block split over
    // two pages leads to its beginning and not to its continuation.
    return hasNodeFlag(kIdRegistered) && !isLineArea() && isFirst();
}

// The job around the area.

AreaTree* Area::getAreaTree() const
{
    return kvCast<AreaTree>(getOwnerDocument());
}

Area* Area::getAreaRoot() const
{
    const AreaTree* tree = getAreaTree();
    return tree ? tree->getAreaRoot() : nullptr;
}

Formatter* Area::getFormatter() const
{
    const AreaTree* tree = getAreaTree();
    return tree ? tree->getFormatter() : nullptr;
}

DRSettings* Area::getSettings() const
{
    const Formatter* formatter = getFormatter();
    return formatter ? formatter->getSettings() : nullptr;
}

// Areas of a live job always reach an FO through the area root, which fo:root generated.
static const FObject* jobFO(const Area* area)
{
    if (const FObject* fo = area->getGeneratedBy())
        return fo;
    const Area* root = area->getAreaRoot();
    return root ? root->getGeneratedBy() : nullptr;
}

FContext* Area::getFContext() const
{
    const FObject* fo = jobFO(this);
    return fo ? fo->getFContext() : nullptr;
}

FOTree* Area::getFOTree() const
{
    const FObject* fo = jobFO(this);
    return fo ? fo->getFOTree() : nullptr;
}

Area* Area::getFirstContinued() const noexcept
{
    const Area* a = this;
    // The flag and the pointer must agree before a link is followed. From the third part of a
    // chain of three, two steps lead to the first; an unbroken area returns itself.
    while (a->hasNodeFlag(kNotFirst) && a->m_previousContinued)
        a = a->m_previousContinued;
    return const_cast<Area*>(a);
}

Area* Area::getLastContinued() const noexcept
{
    const Area* a = this;
    while (a->hasNodeFlag(kNotLast) && a->m_nextContinued)
        a = a->m_nextContinued;
    return const_cast<Area*>(a);
}

} // namespace DroEngine
