// The document-wide traits of the area root that renderers read at the end: the bookmark
// tree and the document information.
#include "Area.h"

#include <utility>
#include <vector>

#include "DRLink.h"
#include "common/KvNameEnum.h"
#include "common/KvValue.h"
#include "properties/FPName.h"

namespace DroEngine {

namespace {

bool isEmptyValue(const KvValue& value)
{
    // Only null and empty strings or names count as empty; a number such as 0 is a real value and
    // is stored by setDocumentInfo.
    return value.isNull() || ((value.isString() || value.isName()) && value.getStringValue().isEmpty());
}

bool opensDestination(KvName actionType)
{
    return actionType == KvName(KN_gotor) || actionType == KvName(KN_launch) || actionType == KvName(KN_uri);
}

// The last entry of a chain of next items.
KvValue lastOfChain(KvValue entry)
{
    // Only compound next items are followed, so a next item that is still text ends the chain. An
    // entry without a next item is its own last.
    for (KvValue next = entry.getNamedItem(KvName(KN_next)); next.isCompound(); next = next.getNamedItem(KvName(KN_next)))
        entry = next;
    return entry;
}

} // namespace

// Appends one bookmark at the given level, counted from 1. The position follows from call order
// alone: the parent is whatever entry was added last one level up. Levels 1, 2, 2, 1 for A, B, C,
// D make B the child of A, C the next of B and D the next of A.
void Area::setBookmarkTree(int32_t level, const UnicodeString& title, const UnicodeString& internalDestination,
                           const UnicodeString& externalDestination, KvName actionType, KvName startingState,
                           KvName fontStyle, int32_t fontWeight, KvColor color, const UnicodeString& baseUri)
{
    Area* root = getAreaRoot();
    if (!root || level < 1)
        return;
    KvValue entry = KvValue::makeCompound();
    entry.setNamedItem(KvName(KN_title), KvValue(title));
    // An internal destination wins; the external one and its action type are looked at only when
    // it is empty.
    if (!internalDestination.isEmpty()) {
        entry.setNamedItem(KvName(KN_internal_destination), KvValue(internalDestination));
    } else if (!externalDestination.isEmpty()) {
        entry.setNamedItem(KvName(KN_external_destination), KvValue(DRLink::getExternalDestination(externalDestination)));
        if (opensDestination(actionType))
            entry.setNamedItem(KvName(KN_action_type), KvValue(actionType));
    }
    entry.setNamedItem(KvName(KN_base_uri), KvValue(baseUri));
    entry.setNamedItem(KvName(KN_starting_state), KvValue(startingState));
    if (fontStyle == KvName(KN_italic))
        entry.setNamedItem(KvName(KN_font_style), KvValue(fontStyle));
    // Weight is reduced to bold or nothing, with 600 as the border. The overload that takes a
    // whole tree passes 600 for bold, so the item survives the round trip.
    if (fontWeight >= 600)
        entry.setNamedItem(KvName(KN_font_weight), KvValue(KvName(KN_bold)));
    entry.setNamedItem(KvName(KN_color), KvValue(color));

    const FPName trait(KN_bookmark_tree);
    const KvValue* tree = root->findTraitAttribute(trait);
    KvValue chain = tree ? *tree : KvValue();
    KvValue parent;
    // Goes down level minus 1 times, taking the last entry and then its children. A skipped level
    // drops the bookmark: for level 3 when the last level 1 entry has no children, the second
    // round finds no chain and returns.
    for (int32_t i = 1; i < level; ++i) {
        if (!chain.isCompound())
            return;
        parent = lastOfChain(chain);
        chain = parent.getNamedItem(KvName(KN_child));
    }
    // The entries are shared compounds: a child or next item set on one is seen through the
    // tree trait.
    if (chain.isCompound()) {
        // The level already has entries, so the new one goes behind the last of them.
        lastOfChain(chain).getNamedValueMap()->setNamedItem(KvName(KN_next), entry);
    } else if (parent.isCompound()) {
        // The parent had no children yet, so this entry starts the child chain.
        parent.getNamedValueMap()->setNamedItem(KvName(KN_child), entry);
    } else {
        // Reached only at level 1 with no tree yet: the entry becomes the tree itself.
        root->setTraitAttribute(trait, entry);
    }
}

KvValue Area::getBookmarkNamedItem(const KvValue& entry, KvName item)
{
    const KvValue& value = entry.getNamedItem(item);
    // Nested entries are returned with their escapes, because these belong to the inner text and
    // are resolved when that text has been parsed.
    if (!value.isString() || item == KN_child || item == KN_next)
        return value;
    UnicodeString text = value.getStringValue();
    text.findAndReplace(UnicodeString(u"\\;"), UnicodeString(u";"));
    text.findAndReplace(UnicodeString(u"\\{"), UnicodeString(u"{"));
    text.findAndReplace(UnicodeString(u"\\}"), UnicodeString(u"}"));
    // Doubled backslashes must be reduced last. The characters \\; end as \; here, while reducing
    // them first would make a new escape that the semicolon step then turns into a plain
    // semicolon.
    text.findAndReplace(UnicodeString(u"\\\\"), UnicodeString(u"\\"));
    return KvValue(text);
}

namespace {

// A nested entry of a loaded tree is its braced text.
KvValue entryValue(const KvValue& value)
{
    return value.isString() ? Area::parseCompoundText(value.getStringValue()) : value;
}

KvName nameItem(const KvValue& entry, KvNameEnum item)
{
    const KvValue value = Area::getBookmarkNamedItem(entry, KvName(item));
    return value.isNull() ? KvName() : KvName(value.getStringValue());
}

} // namespace

// Entries in document order: an entry, its children one level down, then its next entries.
// The stack keeps deep chains of a loaded tree off the call stack.
void Area::setBookmarkTree(int32_t level, const KvValue& firstEntry)
{
    std::vector<std::pair<KvValue, int32_t>> pending{{entryValue(firstEntry), level}};
    while (!pending.empty()) {
        const auto [entry, entryLevel] = pending.back();
        pending.pop_back();
        // Missing next and child items are pushed like the others and end here.
        if (!entry.isCompound())
            continue;
        const KvValue colorItem = getBookmarkNamedItem(entry, KvName(KN_color));
        // A colour may still be text and is parsed then. Whatever does not come out as a colour is
        // replaced by a default KvColor in the call below.
        const KvValue color = colorItem.isString() ? parseColor(colorItem.getStringValue(), nullptr, false) : colorItem;
        const int32_t weight = nameItem(entry, KN_font_weight) == KN_bold ? 600 : 0;
        setBookmarkTree(entryLevel, getBookmarkNamedItem(entry, KvName(KN_title)).getStringValue(),
                        getBookmarkNamedItem(entry, KvName(KN_internal_destination)).getStringValue(),
                        getBookmarkNamedItem(entry, KvName(KN_external_destination)).getStringValue(),
                        nameItem(entry, KN_action_type), nameItem(entry, KN_starting_state), nameItem(entry, KN_font_style),
                        weight, color.isColor() ? color.getColorValue() : KvColor(),
                        getBookmarkNamedItem(entry, KvName(KN_base_uri)).getStringValue());
        // The next entry is pushed before the child so that the child is popped first. The other
        // overload attaches to the last entry of the upper level: if C, the next of A, were added
        // before A's child B, B would end up under C.
        pending.emplace_back(entryValue(entry.getNamedItem(KvName(KN_next))), entryLevel);
        pending.emplace_back(entryValue(entry.getNamedItem(KvName(KN_child))), entryLevel + 1);
    }
}

KvValue Area::getBookmarkTree() const
{
    const Area* root = getAreaRoot();
    const KvValue* tree = root ? root->findTraitAttribute(FPName(KN_bookmark_tree)) : nullptr;
    return tree ? *tree : KvValue();
}

void Area::setDocumentInfo(KvName entry, const KvValue& value)
{
    if (entry.isNull())
        return;
    const FPName trait(KN_document_info);
    const KvValue* current = findTraitAttribute(trait);
    // A value that is not empty is added to the compound or starts a new one; an empty value means
    // removal of the entry, and the trait is written only if the entry was there.
    if (!isEmptyValue(value)) {
        KvValue info = current && current->isCompound() ? *current : KvValue::makeCompound();
        info.setNamedItem(entry, value);
        setTraitAttribute(trait, info);
        return;
    }
    if (!current || !current->hasNamedItem(entry))
        return;
    KvValue info = *current;
    info.removeNamedItem(entry);
    setTraitAttribute(trait, info);
}

KvValue Area::getDocumentInfo(KvName entry) const
{
    const FPName trait(KN_document_info);
    // The search is for the entry, not for the trait: an area that has document information
    // without this entry passes the question on to its parent, and the nearest area that has the
    // entry wins.
    for (const Area* area = this; area; area = area->getParentArea()) {
        const KvValue* info = area->findTraitAttribute(trait);
        if (info && info->hasNamedItem(entry))
            return info->getNamedItem(entry);
    }
    return KvValue();
}

} // namespace DroEngine
