#include "areatree/FOAccess.h"

#include "Area.h"
#include "common/KvLock.h"
#include "fotree/FObject.h"

namespace DroEngine {

namespace {

const KvValue* findIn(const KvNamedValueMap* map, KvName name)
{
    if (!map)
        return nullptr;
    const KvValue& v = map->getNamedItemFast(name);
    return v.isNull() ? nullptr : &v;
}

} // namespace

// Until FOs evaluate their properties themselves, the override, specified and computed values
// are read in that order, each map under its own lock.
KvValue readFOProperty(const FObject* fo, FPName name, const Area*)
{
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

bool foHasBackground(const FObject* fo)
{
    return fo && fo->hasNodeFlag(FOFlag::hasBackground);
}

// The formatter keeps no id map yet; the area still carries the id as its trait.
void registerAreaId(Formatter*, KvName, Area*) {}

// The formatter keeps no current page yet.
void resetFormatterPage(Formatter*) {}

} // namespace DroEngine
