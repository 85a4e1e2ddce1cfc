// The formatting hooks every FO shares, the creation of its areas and the ways it reaches
// the formatting job.
#include <utility>
#include <vector>

#include "Area.h"
#include "AreaTree.h"
#include "Bidi.h"
#include "Formatter.h"
#include "areatree/NormalAreas.h"
#include "common/KvChar.h"
#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "common/KvWritingMode.h"
#include "formatter/FContext.h"
#include "fotree/ContextAccess.h"
#include "fotree/FOIndex.h"
#include "fotree/FOInlines.h"
#include "fotree/FOTree.h"
#include "fotree/FObject.h"
#include "fotree/TextFO.h"
#include "properties/FPName.h"
#include "text/DRBidiManager.h"

namespace DroEngine {

namespace {

// Static content and folios are formatted for every page: they take no part in the change
// bars that travel through the flow.
bool isInRepeatedContent(const FObject* fo)
{
    const FObject* parent = fo->getParentFO();
    return parent && (parent->getEnclosingKinds() & EnclosingKind::repeated) != 0;
}

bool isKeywordNone(const KvValue& value)
{
    return value.isName() && value.getNameValue() == KvName(KN_none);
}

bool hasName(const FObject* fo, KvNameEnum name)
{
    return fo->getFOName() == KvName(name);
}

// Entering these never breaks the open line.
bool keepsLineUnbroken(FObject* fo)
{
    if (hasName(fo, KN_basic_link) || hasName(fo, KN_inline) || hasName(fo, KN_wrapper))
        return true;
    return hasName(fo, KN_page_number_citation) &&
           fo->getPropertyValue(FPName(KN_suppress_duplicate_page_number)).isTrue();
}

bool isCurrentAreaBidiOverride(const FContext* ctx)
{
    return kvCast<BidiOverrideArea>(ctx->getCurrentArea()) != nullptr;
}

// Some FO follows the node among its siblings (white-space-only text does not count).
bool isFollowedByFO(const KvNode* node)
{
    for (const KvNode* next = node->getNextSibling(); next; next = next->getNextSibling()) {
        if (!next->isFO())
            continue;
        if (next->isTextNode() && KvChar::isEmptyOrWhitespace(next->getText()))
            continue;
        return true;
    }
    return false;
}

// Computed caches of FOs that left formatting, kept empty for the next FO entered: the walk
// makes one per FO, while only those on the path from the root are in use at once.
thread_local std::vector<KvPtr<KvNamedValueMap>> t_freeComputedCaches;

KvPtr<KvNamedValueMap> takeComputedCache()
{
    std::vector<KvPtr<KvNamedValueMap>>& pool = t_freeComputedCaches;
    if (pool.empty())
        return KvPtr<KvNamedValueMap>(new KvNamedValueMap);
    KvPtr<KvNamedValueMap> map = std::move(pool.back());
    pool.pop_back();
    return map;
}

void giveBackComputedCache(KvPtr<KvNamedValueMap> map)
{
    // One still held elsewhere is left to its holder.
    if (!map || map->getRefCount() != 1)
        return;
    map->clear();
    std::vector<KvPtr<KvNamedValueMap>>& pool = t_freeComputedCaches;
    if (static_cast<int32_t>(pool.size()) < kMaxPooledComputedCaches)
        pool.push_back(std::move(map));
}

} // namespace

// ---- The job ---------------------------------------------------------------------------

Formatter* FObject::getFormatter() const
{
    FOTree* tree = getFOTree();
    return tree ? tree->getFormatter() : nullptr;
}

FContext* FObject::getFContext() const
{
    Formatter* formatter = getFormatter();
    return formatter ? formatter->getFContext() : nullptr;
}

DRSettings* FObject::getSettings() const
{
    Formatter* formatter = getFormatter();
    return formatter ? formatter->getSettings() : nullptr;
}

AreaTree* FObject::getAreaTree() const
{
    Formatter* formatter = getFormatter();
    return formatter ? formatter->getAreaTree() : nullptr;
}

FObject* FObject::getFOPageSequence() const
{
    const KvName pageSequence(KN_page_sequence);
    if (FObject* ancestor = getAncestorFO(pageSequence))
        return ancestor;
    if (getFOName() == pageSequence)
        return const_cast<FObject*>(this);
    FObject* root = getFORoot();
    return root ? kvCast<FObject>(root->getChildNodeByName(pageSequence)) : nullptr;
}

// ---- Entering ----------------------------------------------------------------------------

void FObject::markSkippedParents() noexcept
{
    // Writes to an FO the walk has not entered are not counted against kept reads (see
    // changesKeptReads). The walk enters an FO after its parent, except content laid out
    // without it: a marker-like FO's where it is retrieved, a cell's measured on trial.
    int32_t depth = 0;
    for (KvNode* node = getParentNode(); node && node->isFO() && depth <= kMaxXmlNestingDepth;
         node = node->getParentNode(), ++depth) {
        if (node->hasNodeFlag(FOFlag::beingFormatted | FOFlag::formatted | FOFlag::enteredBelow))
            return;
        node->setNodeFlag(FOFlag::enteredBelow, true);
    }
}

void FObject::beforeFormatting()
{
    FContext* ctx = getFContext();
    // Entered the first time, with nothing below entered (no skipped parent) and nothing read
    // from beside: until its properties are resolved only the FO's own reads could rest on
    // them, and it keeps none meanwhile.
    const bool firstEntry = !hasNodeFlag(FOFlag::beingFormatted | FOFlag::formatted | FOFlag::enteredBelow) &&
                            getFOName() != KN_table_column && !isInMastersOrDeclarations();
    markSkippedParents();
    if (ctx && !ctx->isReformatting() && !isInRepeatedContent(this))
        handOverChangeBars(ctx);
    setNodeFlag(FOFlag::formatted, false);
    setNodeFlag(FOFlag::beingFormatted, true);
    setNodeFlag(FOFlag::entryOutsideMasters, firstEntry);
    struct ResolvingOnEntry {
        FObject* fo;
        ~ResolvingOnEntry() { fo->setNodeFlag(FOFlag::resolvingOnEntry, false); }
    } resolving{this};
    setNodeFlag(FOFlag::resolvingOnEntry, firstEntry);
    KvPtr<KvNamedValueMap> cache = takeComputedCache();
    {
        KvMutex hold(m_computedLock);
        std::swap(m_computedValues, cache);
    }
    giveBackComputedCache(std::move(cache));
    clearFlaggedSources();
    if (ctx && isBlock() && ctx->pages.pageSequence) {
        expandShorthands();
        // Inside a bidi-override the block goes on in the override's line.
        if (!isCurrentAreaBidiOverride(ctx)) {
            ctx->endLine(/*force=*/true);
            ctx->checkSpanChange(this);
        } else if (hasName(this, KN_block)) {
            Bidi::succeedBidi(this);
        }
    }
    resolveProperties(0);
    setNodeFlag(FOFlag::resolvingOnEntry, false);
    if (ctx && !ctx->isReformatting() && hasPropertyAttribute(FPName(KN_index_key)))
        openIndexKey(ctx->document, this);
    if (!prepareLevel(ctx))
        return;
    ensureLineArea();
}

void FObject::handOverChangeBars(FContext* ctx)
{
    if (isKeywordNone(m_changeBarsInForce.get()))
        m_changeBarsInForce.set(ctx->document.openChangeBars);
    else
        ctx->document.openChangeBars = m_changeBarsInForce.get();
}

bool FObject::prepareLevel(FContext* ctx)
{
    if (!isInline()) {
        if (!ctx)
            return false;
        if (isBlock()) {
            // A line inside a bidi-override stays open: the block continues the override in it.
            if (ctx->getCurrentLineArea() && !isCurrentAreaBidiOverride(ctx))
                ctx->endLine(/*force=*/true);
            if (ctx->getCurrentLineArea()) {
                ctx->splitPageIfOverflow(/*force=*/false, this);
                return false;
            }
            if (ctx->pages.pageSequence)
                ctx->checkSpanChange(this);
            ctx->splitPageIfOverflow(/*force=*/false, this);
            return false;
        }
        if (hasName(this, KN_table_row) || hasName(this, KN_list_item) ||
            (hasName(this, KN_float) && !ctx->getCurrentLineArea()))
            ctx->splitPageIfOverflow(/*force=*/false, this);
        return false;
    }
    if (ctx && ctx->getCurrentLineArea() && !keepsLineUnbroken(this))
        ctx->breakCurrentLine();
    if (!isText()) {
        if (ctx)
            markLeaderBidi(ctx);
        return ctx != nullptr;
    }
    TextFO* text = kvCast<TextFO>(this);
    return text && text->prepareText() && ctx;
}

void FObject::markLeaderBidi(FContext* ctx)
{
    FOLeader* leader = kvCast<FOLeader>(this);
    if (!leader || leader->isBidiDone())
        return;
    const DroText::DRBidiManager* bidi = ctx->getBidiManager();
    KvNode* parent = getParentNode();
    FOTree* tree = getFOTree();
    const int32_t level = bidi ? bidi->getLastLevel() : 0;
    const bool rtlLevel = (level & 1) != 0;
    // Marked before the walk is run again over the mark, which must not add another.
    leader->bidiDone(level);
    if (!bidi || !parent || !tree || rtlLevel == KvWritingMode(getDirectionCode()).isRtlOrBtt())
        return;
    // An embedding of the leader's own direction, so that its filling runs its own way.
    UnicodeString marks;
    marks.append(char16_t(0x200B)).append(char16_t(rtlLevel ? 0x202A : 0x202B));
    const WalkMark mark = contextMarkWalk(this);
    KvPtr<KvNode> node = tree->createTextNodeElement(marks, parent);
    if (!node)
        return;
    node->setNodeFlag(FOFlag::leaderBidiMark, true);
    parent->insertBefore(node.get(), this);
    contextRewalkTo(this, mark);
}

void FObject::ensureLineArea()
{
    FContext* ctx = getFContext();
    if (!ctx || ctx->getCurrentLineArea())
        return;
    const bool split = ctx->splitPageIfOverflow(/*force=*/false, this);
    ctx->makeLineArea(nullptr);
    if (split)
        return;
    KvPtr<Area> line(ctx->getCurrentLineArea());
    if (!line || !line->hasNodeFlag(Area::kIntrusionFixed))
        return;
    // The line waits outside the context while overflow moves on, then comes back.
    ctx->setCurrentLineArea(nullptr);
    ctx->splitPageIfOverflow(/*force=*/false, nullptr);
    ctx->setCurrentLineArea(line.get());
}

// ---- Leaving -----------------------------------------------------------------------------

void FObject::afterFormatting()
{
    if (FContext* ctx = getFContext()) {
        for (Area* area = ctx->getCurrentArea(); area && area->getGeneratedBy() == this && area->getParentArea();
             area = ctx->getCurrentArea()) {
            if (area == ctx->getCurrentLineArea())
                ctx->endLine(/*force=*/false);
            else
                ctx->endArea();
            if (ctx->getCurrentArea() == area)
                break;
        }
        if (!ctx->getCurrentLineArea()) {
            // Each split that makes a page may leave more overflow for the next one.
            for (int32_t round = 0; round < kMaxPageSplitsAtFOEnd; ++round) {
                const int32_t pages = ctx->pages.absolutePageCount;
                ctx->splitPageIfOverflow(/*force=*/false, nullptr);
                if (ctx->pages.absolutePageCount <= pages)
                    break;
            }
        } else {
            ctx->breakCurrentLine();
        }
        if (!ctx->isReformatting() && !ctx->document.openIndexKeys.empty())
            closeIndexKey(ctx->document, this, ctx);
    }
    KvPtr<KvNamedValueMap> cache;
    {
        KvMutex hold(m_computedLock);
        std::swap(m_computedValues, cache);
    }
    giveBackComputedCache(std::move(cache));
    clearFlaggedSources();
    setNodeFlag(FOFlag::beingFormatted | FOFlag::entryOutsideMasters, false);
    setNodeFlag(FOFlag::formatted, true);
}

// ---- Areas -------------------------------------------------------------------------------

KvPtr<Area> FObject::createArea(KvName areaName, Area* parent)
{
    return FContext::createAreaFor(this, areaName, parent);
}

bool FObject::setIdTraits()
{
    FContext* ctx = getFContext();
    if (!ctx)
        return false;
    const bool inLine = ctx->getCurrentLineArea() != nullptr;
    if (!inLine)
        ctx->splitPageIfOverflow(/*force=*/false, this);
    Area* parent = ctx->getCurrentArea();
    if (!parent)
        return false;
    KvPtr<Area> area = createArea(KvName(inLine ? KN_InlineArea : KN_BlockArea), parent);
    if (!area)
        return false;
    const DRLengthRange zero(KvLength(0.0f));
    area->setBPDimRange(zero);
    area->setIPDimRange(zero);
    // A wrapper that ends its parent has nothing to keep with.
    if (!hasName(this, KN_wrapper) || isFollowedByFO(this))
        area->setTrait(FPName(KN_keep_with_next), KvValue(KvName(KN_always)));
    area->setFlag2(Area::kFlag2NoBoxTraits, true);
    return ctx->beginArea(area.get()) != nullptr;
}

} // namespace DroEngine
