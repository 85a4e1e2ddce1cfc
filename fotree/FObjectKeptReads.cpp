// Property reads the layout code makes for every line or text area of an FO, kept on the FO:
// each such read otherwise climbs to the root again when the value is inherited and not kept
// among the computed values (an empty one never is).
#include "fotree/FObject.h"

#include "Area.h"
#include "common/KvLimits.h"

namespace DroEngine {

namespace {

// Values no area changes: the area of a read only resolves lengths and percentages.
bool isAreaFree(const KvValue& v)
{
    return v.isNull() || v.isName() || v.isString() || v.isInteger() || v.isBoolean() || v.isAngle();
}

} // namespace

// What an FO keeps from its reads rests on its own properties and its ancestors', and on the
// FOs read from beside the content: table columns, and the page masters and their regions. The
// walk enters an FO after its parent, or marks the parents it skipped (markSkippedParents), so
// an FO neither entered nor marked has no entered descendant and no area, and no kept read
// rests on it: most writes are the attributes of FOs loaded ahead of the walk.
bool FObject::changesKeptReads() const noexcept
{
    if (hasNodeFlag(FOFlag::beingFormatted | FOFlag::formatted | FOFlag::enteredBelow))
        return true;
    if (getFOName() == KN_table_column)
        return true;
    return isInMastersOrDeclarations();
}

// The climb stops at an FO being formatted that was first entered outside them (its entry
// climbed the same way): the walk never moves an FO it is inside of, so each entry of a
// nested FO takes a step or two, not one per ancestor.
bool FObject::isInMastersOrDeclarations() const noexcept
{
    constexpr uint32_t enteredOutside = FOFlag::beingFormatted | FOFlag::entryOutsideMasters;
    const KvNode* node = this;
    for (int32_t depth = 0; node && node->isFO() && depth <= kMaxXmlNestingDepth; ++depth) {
        if (node != this && (node->getNodeFlags() & enteredOutside) == enteredOutside)
            return false;
        const KvNameEnum name = node->getFOName();
        if (name == KN_layout_master_set || name == KN_declarations)
            return true;
        node = node->getParentNode();
    }
    return false;
}

// Content formatted away from its place takes inherited values from where it is formatted,
// so only an FO whose parents lead to the root, outside marker content, keeps its reads.
bool FObject::isRootedForKeptReads() const
{
    if (isMarkerContent())
        return false;
    const FObject* root = getFORoot();
    const FObject* fo = this;
    for (int32_t depth = 0; fo && depth <= kMaxXmlNestingDepth; ++depth) {
        if (fo == root)
            return true;
        fo = fo->getParentFO();
    }
    return false;
}

KvValue FObject::getKeptPropertyOrTrait(Area* area, KvNameEnum name)
{
    FObject* fo = area->getGeneratedBy();
    return fo ? fo->getKeptPropertyValue(name, area) : area->getTrait(FPName(name));
}

KvValue FObject::getKeptPropertyValue(KvNameEnum name, Area* area)
{
    // Kept from the FO's entry on, past its exit (its lines are broken and kept together
    // after its walk has left it) until it is entered again. The writing mode and direction
    // follow the region of the page being made, not only the properties.
    const bool keep = hasNodeFlag(FOFlag::beingFormatted | FOFlag::formatted) &&
                      !hasNodeFlag(FOFlag::resolvingOnEntry) && name != KN_writing_mode && name != KN_direction;
    const uint64_t writes = getPropertyWriteCount();
    if (keep) {
        KvMutex hold(m_computedLock);
        if (m_keptReads && m_keptReads->at == writes)
            for (int32_t i = 0; i < m_keptReads->count; ++i)
                if (m_keptReads->names[i] == name)
                    return m_keptReads->values[i];
    }
    const KvValue v = getPropertyValue(FPName(name), area);
    if (keep && isAreaFree(v)) {
        KvMutex hold(m_computedLock);
        if (!m_keptReads)
            m_keptReads = std::make_unique<KeptReads>();
        KeptReads& kept = *m_keptReads;
        // Asked once a block (it is dropped on entry and exit): only marker content, which
        // stays marker content wherever it is laid out, keeps nothing.
        if (kept.rooted == KeptReads::Rooted::unknown)
            kept.rooted = isRootedForKeptReads() ? KeptReads::Rooted::yes : KeptReads::Rooted::no;
        if (kept.rooted == KeptReads::Rooted::no)
            return v;
        if (kept.at != writes) {
            kept.count = 0;
            kept.at = writes;
        }
        if (kept.count < KeptReads::kSlots) {
            kept.names[kept.count] = name;
            kept.values[kept.count] = v;
            ++kept.count;
        }
    }
    return v;
}

} // namespace DroEngine
