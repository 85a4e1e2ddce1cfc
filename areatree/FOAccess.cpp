#include "areatree/FOAccess.h"

#include "Area.h"
#include "common/KvLock.h"
#include "Formatter.h"
#include "formatter/FContext.h"
#include "fotree/FOIndex.h"
#include "fotree/FOMarkers.h"
#include "fotree/FOPageMasters.h"
#include "fotree/FObject.h"
#include "common/KvNameEnum.h"
#include "types/DRLang.h"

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

KvValue traitOrInitial(const Area* area, FPName name)
{
    KvValue v = area->getTrait(name);
    return v.isNull() ? name.getInitialValue() : v;
}

KvValue traitOrInherited(const Area* area, FPName name)
{
    KvValue v = area->getTrait(name);
    if (!v.isNull())
        return v;
    Area* self = const_cast<Area*>(area);
    if (FObject* fo = self->getGeneratedBy(); fo && (name.isInheritable() || fo->isApplicableProperty(name)))
        return fo->getPropertyValue(name, self);
    return v;
}

bool foHasBackground(const FObject* fo)
{
    return fo && fo->hasNodeFlag(FOFlag::hasBackground);
}

void registerAreaId(Formatter* formatter, KvName id, Area* area)
{
    if (formatter && !id.isNull() && area)
        formatter->setIdAreaMap(id, area);
}

// The formatter keeps no current page yet.
void resetFormatterPage(Formatter*) {}

KvValue foAttributeValue(const FObject* fo, FPName name)
{
    return fo ? fo->getAttributeValue(name) : KvValue();
}

bool foHasPropertyAttribute(const FObject* fo, FPName name)
{
    return fo && fo->hasPropertyAttribute(name);
}

bool foHasFlag(const FObject* fo, uint32_t mask)
{
    return fo && fo->hasNodeFlag(mask);
}

uint32_t foWritingModeCode(const FObject* fo)
{
    return fo ? fo->getDirectionCode() : 0u;
}

bool foIsApplicable(const FObject* fo, FPName name)
{
    return fo && fo->isApplicableProperty(name);
}

FObject* foPageSequence(const FObject* fo)
{
    if (!fo)
        return nullptr;
    if (fo->getFOName() == KN_page_sequence)
        return const_cast<FObject*>(fo);
    return fo->getAncestorFO(KvName(KN_page_sequence));
}

bool foSequenceHasOwnProperty(const FObject* pageSequence, KvName name)
{
    const FOPageSequence* sequence = kvCast<FOPageSequence>(pageSequence);
    return sequence && sequence->hasPropertyAttribute(FPName(name)) && !sequence->isDefaultFromPageMasterRegion(name);
}

KvPtr<KvNamedValueMap> foSpecifiedProperties(const FObject* fo)
{
    if (!fo)
        return KvPtr<KvNamedValueMap>();
    KvMutex lock(fo->getSpecifiedLock());
    const KvNamedValueMap* map = fo->getSpecifiedValues();
    return map ? map->clone() : KvPtr<KvNamedValueMap>();
}

DroFont::DRFont* foFont(FObject* fo)
{
    if (!fo)
        return nullptr;
    KvMutex traitLock(fo->getTraitReadLock());
    return fo->getFont(-1, DroCommon::DRLang(), false, 65535, 0);
}

KvName foTextAlign(FObject* fo)
{
    if (!fo)
        return KvName();
    KvMutex traitLock(fo->getTraitReadLock());
    return KvName(fo->getTextAlign());
}

bool foIsBaseUriSuppressed(const FObject* fo)
{
    return fo && fo->isBaseUriSuppressed();
}

// Only while the context formats the area's own FO are its open change bars the area's.
KvValue contextOpenChangeBars(FContext* context, const FObject* areaFO)
{
    if (!context || !areaFO || context->document.openChangeBars.isNull() || context->getCurrentFO() != areaFO)
        return KvValue();
    return context->document.openChangeBars;
}

void attachIndexRangeArea(FContext* context, Area* area)
{
    if (context && !context->document.openIndexKeys.empty())
        attachIndexRangeArea(context->document, area);
}

static void moveMapEntry(KvNamedValueMap* map, KvName id, Area* from, Area* to)
{
    if (!map || id.isNull() || map->getNamedItemFast(id).getObject<Area>() != from)
        return;
    map->setNamedItem(id, KvValue(static_cast<KvRCObject*>(to)));
}

void moveIdMapEntry(FContext* context, KvName id, Area* from, Area* to)
{
    if (!context)
        return;
    moveMapEntry(context->getIdMap(), id, from, to);
    moveMapEntry(context->getLastIdMap(), id, from, to);
}

void moveLastIdMapEntry(FContext* context, KvName id, Area* from, Area* to)
{
    if (context)
        moveMapEntry(context->getLastIdMap(), id, from, to);
}

Area* lookupIdMapArea(FContext* context, KvName id)
{
    return (context && !id.isNull()) ? context->findAreaById(id) : nullptr;
}

// The context answers for pages only (some pending area on the page). Other areas need a
// walk of its pending list under the pending-area lock, which it does not offer yet; the
// rule for them: an entry that is the area, or that lies inside it with the area's absolute
// page number.
bool contextHasPendingContent(FContext* context, const Area* area)
{
    return context && context->hasPendingContentIn(area);
}

void updateMarkerSpans(Area* area)
{
    FOMarker::updateMarkerSpans(area, /*recurse=*/false, 0);
}

} // namespace DroEngine
