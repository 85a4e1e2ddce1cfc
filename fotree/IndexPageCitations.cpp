// Index keys while the document is formatted, and the page citation lists built from them.
#include <algorithm>
#include <climits>

#include "Area.h"
#include "Formatter.h"
#include "areatree/NormalAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FOIndex.h"
#include "fotree/NumberText.h"

namespace DroEngine {

namespace {

bool named(const KvNode* node, KvNameEnum name)
{
    return node && node->isFO() && node->getFOName() == name;
}

// Accepts a value stored either as a name or as a string, so ids and keys from both sources
// compare equal. A null value gives a null name.
KvName nameValue(const KvValue& value)
{
    if (value.isNull())
        return KvName();
    return value.isName() ? value.getNameValue() : KvName(value.getStringValue());
}

// Copies the id trait onto the area as its ID, which pageCitation later needs to link to the area
// itself instead of to a page number. An area without that trait keeps the ID it has.
void markIndexArea(Area* area)
{
    area->setNodeFlag(Area::kIndexRangeArea, true);
    const KvName id = nameValue(area->getTrait(FPName(KN_id)));
    if (!id.isNull())
        area->setID(id);
}

// One cited page, or a range once endPage is above 0. The area and key reference pointers are
// borrowed, so a record is only good for the list build that made it.
struct IndexPageCitation {
    int32_t page = 0;
    Area* area = nullptr;
    KvName indexClass;
    FObject* keyReference = nullptr;
    int32_t order = 0; // the key reference's place among the list's children
    // Zero means a single page. The end fields are filled together by takeEnd and have no meaning
    // before that.
    int32_t endPage = 0;
    Area* endArea = nullptr;
    KvName endIndexClass;
    FObject* endKeyReference = nullptr;
    int32_t endOrder = 0;
};

// Turns the closed index keys into the text of one citation list. The steps depend on each other:
// collect sorts by page, removeDuplicates and mergeSequential rely on that order, and layOut
// writes what is left.
struct IndexCitationListBuilder {
    FContext* ctx = nullptr;
    FObject* listFO = nullptr;
    FObject* listSeparatorFO = nullptr;
    FObject* rangeSeparatorFO = nullptr;
    FContext::DocumentState* lists = nullptr;
    bool mergePagesAcrossReferences = false;
    bool mergeRangesAcrossReferences = false;

    std::vector<IndexPageCitation> collect();
    void removeDuplicates(std::vector<IndexPageCitation>& records) const;
    void mergeSequential(std::vector<IndexPageCitation>& records) const;
    void layOut(const std::vector<IndexPageCitation>& records);
    void separator(FObject* content, bool range);
    void pageCitation(int32_t page, Area* area, FObject* keyReference);
    Area* beginInline(FObject* fo, bool keepWithPrevious, bool keepWithNext);
};

// Makes one record for each page that each matching entry covers. Key references are numbered by
// their place among the children, so records on the same page can be put in document order.
std::vector<IndexPageCitation> IndexCitationListBuilder::collect()
{
    std::vector<IndexPageCitation> records;
    int32_t order = 0;
    for (KvNode* c = listFO->getFirstChild(); c; c = c->getNextSibling()) {
        if (!c->isFO())
            break;
        auto* child = static_cast<FObject*>(c);
        ++order;
        if (!named(child, KN_index_key_reference))
            continue;
        // The properties must be resolved before ref_index_key is read here and before
        // pageCitation reads the number settings.
        child->resolveProperties(0);
        const KvName key = nameValue(child->getPropertyValue(FPName(KN_ref_index_key)));
        bool found = false;
        for (const FContext::IndexKeyEntry& e : lists->indexKeyEntries) {
            if (e.key != key)
                continue;
            // Set before the page check, so a key whose areas have no usable page numbers yields
            // no citations but is not reported as unresolved.
            found = true;
            const int32_t p1 = e.firstArea ? e.firstArea->getAbsPageNumber() : 0;
            const int32_t p2 = e.lastArea ? e.lastArea->getAbsPageNumber() : 0;
            if (p1 == 0 || p2 == 0 || p2 < p1)
                continue;
            for (int32_t n = p1; n <= p2 && n > 0; ++n) {
                IndexPageCitation r;
                r.page = n;
                // Only the last page of a longer span cites the last area. With areas on pages 4
                // and 6, the records for 4 and 5 hold the first area and the record for 6 holds
                // the last.
                r.area = (n < p2 || p1 == p2) ? e.firstArea.get() : e.lastArea.get();
                r.indexClass = e.indexClass;
                r.keyReference = child;
                r.order = order;
                records.push_back(r);
                // Leaves before ++n could overflow when the span ends at the largest page number.
                if (n == INT32_MAX)
                    break;
            }
        }
        if (!found) {
            if (Formatter* formatter = listFO->getFormatter())
                formatter->issueError(
                    KvError(DRERR_UNRESOLVED_INDEX_KEY,
                            Formatter::generateErrorMessage(DRERR_UNRESOLVED_INDEX_KEY, key.toString()),
                            UnicodeString(), child->getSourceLineNumber(), child->getSourceColumnNumber(),
                            UnicodeString()),
                    false);
        }
    }
    std::stable_sort(records.begin(), records.end(), [](const IndexPageCitation& a, const IndexPageCitation& b) {
        if (a.page != b.page)
            return a.page < b.page;
        return a.order < b.order;
    });
    return records;
}

// Keeps the first record of a page, which after sorting belongs to the earliest key reference.
// Without merging across references, the same page may stay once for each reference.
void IndexCitationListBuilder::removeDuplicates(std::vector<IndexPageCitation>& records) const
{
    std::vector<IndexPageCitation> kept;
    for (const IndexPageCitation& r : records) {
        bool duplicate = false;
        // Sorted by page: the earlier records of the same page are the last ones kept.
        for (auto it = kept.rbegin(); it != kept.rend() && it->page == r.page; ++it)
            if (mergePagesAcrossReferences || it->keyReference == r.keyReference)
                duplicate = true;
        if (!duplicate)
            kept.push_back(r);
    }
    records.swap(kept);
}

// Joins three or more consecutive pages into a range; two neighbours stay separate. Pages 3, 4, 5,
// 6 become 3 to 5 when 5 is reached, then 6 extends the range. Pages 3, 4, 6 stay as they are. The
// input must be sorted by page.
void IndexCitationListBuilder::mergeSequential(std::vector<IndexPageCitation>& records) const
{
    // Records of different index classes never join, and those of different key references join
    // only when the list asks for it.
    auto compatible = [this](const IndexPageCitation& a, const IndexPageCitation& b) {
        return a.indexClass == b.indexClass && (mergeRangesAcrossReferences || a.keyReference == b.keyReference);
    };
    // Absorbed records are flagged and dropped at the end, so the indexes used by the loops stay
    // valid.
    std::vector<bool> removed(records.size(), false);
    auto takeEnd = [](IndexPageCitation& into, const IndexPageCitation& from) {
        into.endPage = from.page;
        into.endArea = from.area;
        into.endIndexClass = from.indexClass;
        into.endKeyReference = from.keyReference;
        into.endOrder = from.order;
    };
    for (size_t i = 1; i < records.size(); ++i) {
        IndexPageCitation& r = records[i];
        bool previousMet = false;
        size_t start = SIZE_MAX;
        // Going backwards through sorted records meets page - 1 before page - 2, which is why
        // previousMet can be tested in a single pass.
        for (size_t j = i; j-- > 0;) {
            if (removed[j] || !compatible(records[j], r))
                continue;
            IndexPageCitation& e = records[j];
            // An existing range takes the page if it follows directly, or swallows it if it is
            // already covered. A range ending at 5 grows with page 6 and drops another 5.
            if (e.endPage > 0) {
                if (e.endPage + 1 == r.page) {
                    takeEnd(e, r);
                    removed[i] = true;
                    break;
                }
                if (r.page <= e.endPage) {
                    removed[i] = true;
                    break;
                }
                continue;
            }
            if (e.page == r.page - 1)
                previousMet = true;
            else if (previousMet && e.page == r.page - 2)
                start = j; // the earliest such record wins: the scan goes on backwards
        }
        if (removed[i] || start == SIZE_MAX)
            continue;
        // Removes the single pages between the start and the new end, since the range now covers
        // them. Other ranges and incompatible records in between are left alone.
        for (size_t k = start + 1; k < i; ++k)
            if (!removed[k] && records[k].endPage == 0 && compatible(records[k], r))
                removed[k] = true;
        takeEnd(records[start], r);
        removed[i] = true;
    }
    std::vector<IndexPageCitation> kept;
    for (size_t i = 0; i < records.size(); ++i)
        if (!removed[i])
            kept.push_back(records[i]);
    records.swap(kept);
}

// Opens an inline area under the current area and returns null if there is no parent or no area
// was made. A caller that gets an area must close it with endNumberArea.
Area* IndexCitationListBuilder::beginInline(FObject* fo, bool keepWithPrevious, bool keepWithNext)
{
    Area* parent = ctx->getCurrentArea();
    if (!parent)
        return nullptr;
    KvPtr<Area> area = fo->createArea(KvName(KN_InlineArea), parent);
    if (!area)
        return nullptr;
    if (keepWithPrevious)
        area->setTrait(FPName(KN_keep_with_previous), KvValue(KvName(KN_always)));
    if (keepWithNext)
        area->setTrait(FPName(KN_keep_with_next), KvValue(KvName(KN_always)));
    return ctx->beginArea(area.get());
}

// Writes the separator's own content, or a default: an en dash inside a range and a comma with a
// space between citations.
void IndexCitationListBuilder::separator(FObject* content, bool range)
{
    // A range separator is kept with both neighbours, so a range does not break around it. The
    // default comma is kept with the citation before it, while a supplied list separator gets no
    // keeps.
    Area* area = beginInline(content ? content : listFO, /*keepWithPrevious=*/!content || range, range);
    if (!area)
        return;
    if (content) {
        formatContentAway(ctx, content, nullptr);
    } else {
        ctx->setCurrentFO(listFO, FOVisit::kEntering);
        ctx->makeTextAreas(range ? UnicodeString(char16_t(0x2013)) : UNICODE_STRING_SIMPLE(", "), listFO);
    }
    endNumberArea(ctx, area);
}

// Writes the optional prefix, the number and the optional suffix, each in its own inline area. The
// prefix is kept with what follows and the suffix with what precedes, so neither is parted from
// the number.
void IndexCitationListBuilder::pageCitation(int32_t page, Area* area, FObject* keyReference)
{
    FObject* prefixFO = nullptr;
    FObject* suffixFO = nullptr;
    for (KvNode* c = keyReference->getFirstChild(); c; c = c->getNextSibling()) {
        if (named(c, KN_index_page_number_prefix))
            prefixFO = static_cast<FObject*>(c);
        else if (named(c, KN_index_page_number_suffix))
            suffixFO = static_cast<FObject*>(c);
    }
    if (prefixFO) {
        if (Area* a = beginInline(prefixFO, false, true)) {
            formatContentAway(ctx, prefixFO, nullptr);
            endNumberArea(ctx, a);
        }
    }
    using Type = Area::PageNumberType;
    const int32_t kind = Area::getNumberType(keyReference->getPropertyValue(FPName(KN_number_type)).getNameValue());
    const bool physical = keyReference->getPropertyValue(FPName(KN_physical_page_number)).isTrue();
    UnicodeString prefix;
    UnicodeString text;
    // The area may lie on another page than the one cited. For page 6 of a range that starts on
    // page 4, the area gives 4 and the adjustment is 4 - 6 = -2. The difference is taken in 64
    // bits and clamped so that it fits and can still be negated.
    const int64_t adjust = int64_t(area->getAbsPageNumber()) - page;
    const int32_t offset = static_cast<int32_t>(std::clamp<int64_t>(adjust, INT32_MIN + 1, INT32_MAX));
    // Kind 2 leaves out the page number and kind 1 leaves out the column number; other kinds write
    // the page followed by the column.
    if (kind != 2)
        text = transformedText(keyReference, area->getFormattedPageNumber(&prefix, nullptr,
                                                                           physical ? Type::kAbsolutePage : Type::kPage,
                                                                           offset));
    if (kind != 1)
        text += transformedText(keyReference, area->getFormattedPageNumber(Type::kColumn, 0));
    prefix = transformedText(keyReference, prefix);
    Area* number = beginNumberArea(keyReference, 0);
    if (number) {
        // Prefix content may have just been formatted, so the context is pointed at the key
        // reference again before its text is made.
        ctx->setCurrentFO(keyReference, FOVisit::kEntering);
        appendNumberText(keyReference, prefix, text, area, false);
        endNumberArea(ctx, number);
    }
    if (suffixFO) {
        if (Area* a = beginInline(suffixFO, true, false)) {
            formatContentAway(ctx, suffixFO, nullptr);
            endNumberArea(ctx, a);
        }
    }
    if (!number || keyReference->getPropertyValue(FPName(KN_page_number_treatment)).getNameValue() != KN_link)
        return;
    number->setNodeFlag(Area::kLink, true);
    const KvName id = area->getID();
    // The area can be the link target only if it lies on the cited page and has an ID. Inner pages
    // of a span borrow the first area, so they link by page number instead.
    if (area->getAbsPageNumber() == page && !id.isNull()) {
        number->setTrait(FPName(KN_internal_destination), KvValue(id));
        if (KvNamedValueMap* map = ctx->getIdMap())
            map->setNamedItem(id, KvValue(static_cast<KvRCObject*>(area)));
        area->setNodeFlag(Area::kLinkDestination, true);
    } else {
        number->setTrait(FPName(KN_internal_destination), KvValue(page));
    }
}

// Puts a separator before each written citation except the first, so skipped records leave no
// stray separators.
void IndexCitationListBuilder::layOut(const std::vector<IndexPageCitation>& records)
{
    bool first = true;
    for (const IndexPageCitation& r : records) {
        if (r.page == 0 || !r.area)
            continue;
        if (!first)
            separator(listSeparatorFO, false);
        first = false;
        pageCitation(r.page, r.area, r.keyReference);
        if (r.endPage > 0 && r.endArea) {
            separator(rangeSeparatorFO, true);
            pageCitation(r.endPage, r.endArea, r.endKeyReference);
        }
    }
}

} // namespace

// Starts tracking a key with no area yet. attachIndexRangeArea supplies the first area and
// closeIndexKey turns the pair into an entry.
void openIndexKey(FContext::DocumentState& lists, FObject* fo)
{
    if (fo)
        lists.openIndexKeys.push_back(FContext::OpenIndexKey{KvPtr<FObject>(fo), nullptr});
}

// Gives the area to each open key that still lacks a first area and whose object is, or contains,
// the one that generated it. Nested keys can therefore share one first area, and later areas do
// not replace it.
void attachIndexRangeArea(FContext::DocumentState& lists, Area* area)
{
    FObject* generated = area ? area->getGeneratedBy() : nullptr;
    if (!generated)
        return;
    for (FContext::OpenIndexKey& e : lists.openIndexKeys) {
        if (e.firstArea || !e.fo || !(generated == e.fo.get() || generated->isDescendantOf(e.fo.get())))
            continue;
        e.firstArea = area;
        markIndexArea(area);
    }
}

// Closes a key at the current area and records its span. Leaving an index_range_begin does
// nothing, because that key stays open until the range end whose ref_id equals its id.
void closeIndexKey(FContext::DocumentState& lists, FObject* fo, FContext* ctx)
{
    if (!fo || !ctx || named(fo, KN_index_range_begin))
        return;
    auto match = lists.openIndexKeys.end();
    if (named(fo, KN_index_range_end)) {
        const KvName range = nameValue(fo->getPropertyValue(FPName(KN_ref_id)));
        match = std::find_if(lists.openIndexKeys.begin(), lists.openIndexKeys.end(), [&](const FContext::OpenIndexKey& e) {
            return named(e.fo.get(), KN_index_range_begin) && nameValue(e.fo->getPropertyValue(FPName(KN_id))) == range;
        });
    } else if (fo->hasPropertyAttribute(FPName(KN_index_key))) {
        match = std::find_if(lists.openIndexKeys.begin(), lists.openIndexKeys.end(),
                             [&](const FContext::OpenIndexKey& e) { return e.fo.get() == fo; });
    }
    if (match == lists.openIndexKeys.end())
        return;
    // Copied first, because erase invalidates the iterator and the entry is still needed below.
    const FContext::OpenIndexKey entry = *match;
    lists.openIndexKeys.erase(match);
    Area* current = ctx->getCurrentArea();
    if (!current)
        return;
    // The span ends at the newest child of the current area, or at the current area if it has
    // none. A key that never received a first area starts and ends there.
    Area* last = current->getLastChildArea() ? current->getLastChildArea() : current;
    Area* first = entry.firstArea ? entry.firstArea.get() : last;
    markIndexArea(last);
    FObject* f = entry.fo.get();
    lists.indexKeyEntries.push_back(FContext::IndexKeyEntry{nameValue(f->getPropertyValue(FPName(KN_index_key))),
                                                            nameValue(f->getPropertyValue(FPName(KN_index_class))),
                                                            entry.fo, KvPtr<Area>(first), KvPtr<Area>(last)});
}

// Forgets an area in the key lists. An entry that loses only its last area is opened again with
// its first area, so a later closeIndexKey can finish it.
void removeIndexKeyEntries(FContext::DocumentState& lists, Area* area)
{
    if (!area)
        return;
    std::erase_if(lists.openIndexKeys, [area](const FContext::OpenIndexKey& e) { return e.firstArea.get() == area; });
    std::vector<FContext::OpenIndexKey> reopened;
    std::erase_if(lists.indexKeyEntries, [&](const FContext::IndexKeyEntry& e) {
        // Tested before the last area, so an entry that starts and ends in this area is dropped
        // and not reopened.
        if (e.firstArea.get() == area)
            return true;
        if (e.lastArea.get() == area) {
            reopened.push_back(FContext::OpenIndexKey{e.fo, e.firstArea});
            return true;
        }
        return false;
    });
    // Reopened keys go in front, in their former order, ahead of the keys that are still open.
    lists.openIndexKeys.insert(lists.openIndexKeys.begin(), reopened.begin(), reopened.end());
}

// Entry point for a citation list: finds the separators, reads the merge settings, builds the
// records and writes them under the current area. If a separator occurs more than once, the last
// one is used.
void buildIndexPageCitationList(FContext::DocumentState& lists, FObject* listFO)
{
    FContext* ctx = listFO ? listFO->getFContext() : nullptr;
    if (!ctx)
        return;
    IndexCitationListBuilder builder;
    builder.ctx = ctx;
    builder.listFO = listFO;
    builder.lists = &lists;
    for (KvNode* c = listFO->getFirstChild(); c; c = c->getNextSibling()) {
        if (named(c, KN_index_page_citation_list_separator))
            builder.listSeparatorFO = static_cast<FObject*>(c);
        else if (named(c, KN_index_page_citation_range_separator))
            builder.rangeSeparatorFO = static_cast<FObject*>(c);
    }
    builder.mergePagesAcrossReferences =
        listFO->getPropertyValue(FPName(KN_merge_pages_across_index_key_references)).getNameValue() == KN_merge;
    builder.mergeRangesAcrossReferences =
        listFO->getPropertyValue(FPName(KN_merge_ranges_across_index_key_references)).getNameValue() == KN_merge;
    std::vector<IndexPageCitation> records = builder.collect();
    // Duplicates go before ranges are formed, so mergeSequential has fewer repeated pages to step
    // over.
    builder.removeDuplicates(records);
    if (listFO->getPropertyValue(FPName(KN_merge_sequential_page_numbers)).getNameValue() == KN_merge)
        builder.mergeSequential(records);
    builder.layOut(records);
    // Formatting separators and affixes moved the walk into their content, so it is set to go on
    // by leaving the list.
    ctx->setNextFO(listFO, FOVisit::kLeaving);
}

} // namespace DroEngine
