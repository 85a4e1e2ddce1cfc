#include "areatree/FOAccess.h"

#include "Area.h"
#include "common/KvLock.h"

#if __has_include("fotree/FObject.h")
#include "fotree/FObject.h"
#define DROENGINE_HAVE_FOBJECT 1
#endif

namespace DroEngine {

#ifdef DROENGINE_HAVE_FOBJECT

FObject* toFObject(const KvNode* node) noexcept
{
    if (!node || !node->isFO())
        return nullptr;
    return const_cast<FObject*>(static_cast<const FObject*>(static_cast<const KvElement*>(node)));
}

const KvNode* toNode(const FObject* fo) noexcept
{
    return fo;
}

namespace {

const KvValue* findIn(const KvNamedValueMap* map, KvName name)
{
    if (!map)
        return nullptr;
    const KvValue& v = map->getNamedItemFast(name);
    return v.isNull() ? nullptr : &v;
}

} // namespace

// Override, specified and computed values in that order, each map under its lock.
KvValue readFOProperty(const KvNode* node, FPName name, const Area*)
{
    const FObject* fo = toFObject(node);
    if (!fo || name.isUndefined())
        return KvValue();
    KvMutex traitLock(fo->getTraitReadLock());
    const KvName key(name);
    if (const KvValue* v = findIn(fo->getOverrideValues(), key))
        return *v;
    {
        KvMutex lock(fo->getSpecifiedLock());
        if (const KvValue* v = findIn(fo->getSpecifiedValues(), key))
            return *v;
    }
    KvMutex lock(fo->getComputedLock());
    if (const KvValue* v = findIn(fo->getComputedValues(), key))
        return *v;
    return KvValue();
}

bool foHasBackground(const KvNode* node)
{
    const FObject* fo = toFObject(node);
    return fo && fo->hasNodeFlag(FOFlag::hasBackground);
}

#else

FObject* toFObject(const KvNode*) noexcept
{
    return nullptr;
}

// Without the FO classes no FO can exist.
const KvNode* toNode(const FObject*) noexcept
{
    return nullptr;
}

KvValue readFOProperty(const KvNode*, FPName, const Area*)
{
    return KvValue();
}

bool foHasBackground(const KvNode*)
{
    return false;
}

#endif

// The formatter keeps no id map yet; areas still carry the id as their trait.
void registerAreaId(Formatter*, KvName, Area*) {}

// The formatter keeps no current page yet.
void resetFormatterPage(Formatter*) {}

} // namespace DroEngine
