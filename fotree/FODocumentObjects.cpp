/*
 * Checks the children of the document-level objects and does their work as the walk enters or
 * leaves them. Colour profiles are registered at the area root, bookmark titles are written to the
 * current area, and change bars are kept as a chain in the context. The bookmark hooks share a
 * level counter and the change-bar hooks share that chain, so their results depend on document
 * order.
 */
#include "fotree/FODocumentObjects.h"

#include <vector>

#include "Area.h"
#include "AreaRoot.h"
#include "AreaTree.h"
#include "Formatter.h"
#include "common/KvParser.h"
#include "common/KvUri.h"
#include "formatter/FContext.h"
#include "fotree/FOTree.h"
#include "fotree/WhiteSpaceHandling.h"

namespace DroEngine {

namespace {

// The context a change-bar FO changes and its class; null when it changes nothing: while
// re-formatting, or for no class (missing, empty or none).
FContext* changeBarContext(FObject* fo, KvName& cls)
{
    FContext* ctx = fo->getFContext();
    if (!ctx || ctx->isReformatting())
        return nullptr;
    cls = fo->getRequiredValue(FPName(KN_change_bar_class)).getNameValue();
    return cls.isNull() || cls == KvName(KN_none) ? nullptr : ctx;
}

// font-weight as a number: the keywords normal and bold as 400 and 700.
int32_t fontWeightNumber(const KvValue& weight)
{
    // Any name other than bold, not just normal, gives 400.
    if (weight.isName())
        return weight.getNameValue() == KvName(KN_bold) ? 700 : 400;
    return weight.getIntegerValue();
}

} // namespace

// The order is layout-master-set, declarations, bookmark-tree, page sequences, with the middle two
// optional. After layout-master-set and document-info, the step back finds the layout-master-set,
// so declarations are still accepted.
bool FORoot::isValidChild(KvNode* child, KvNode* previous)
{
    if (!child || !child->isFO())
        return false;
    // The extension information elements may stand anywhere before the page sequences, so
    // the order of the others is judged as if they were not there.
    while (hasFOName(previous, KvName(KN_document_info)) || hasFOName(previous, KvName(KN_output_volume_info))) {
        KvNode* before = previous->getPreviousSibling();
        // A sibling that is not an FO ends the search as null, the same as having nothing before
        // the child.
        previous = before && before->isFO() ? before : nullptr;
    }
    const auto previousIs = [previous](KvNameEnum name) { return hasFOName(previous, KvName(name)); };
    switch (static_cast<KvNameEnum>(child->getFOName())) {
    case KN_layout_master_set:
        // Noted before the place is judged, so a layout-master-set offered in the wrong position
        // is recorded too.
        m_layoutMasterSetOffered = true;
        return !previous;
    case KN_declarations:
        return previousIs(KN_layout_master_set);
    case KN_bookmark_tree:
        return previousIs(KN_layout_master_set) || previousIs(KN_declarations);
    case KN_page_sequence:
    case KN_page_sequence_wrapper:
        return previousIs(KN_layout_master_set) || previousIs(KN_declarations) || previousIs(KN_bookmark_tree) ||
               previousIs(KN_page_sequence) || previousIs(KN_page_sequence_wrapper);
    case KN_document_info:
    case KN_output_volume_info:
        return !previous || !(previousIs(KN_page_sequence) || previousIs(KN_page_sequence_wrapper));
    default:
        return false;
    }
}

bool FODeclarations::canAppendChild(KvNode* child)
{
    // Elements from outside the FO vocabulary are let in here without asking the base class.
    if (child && child->isElement() && !child->isFO())
        return true;
    return FObject::canAppendChild(child);
}

bool FODeclarations::isValidChild(KvNode* child, KvNode*)
{
    if (!child || !child->isFO())
        return false;
    switch (static_cast<KvNameEnum>(child->getFOName())) {
    case KN_color_profile:
    case KN_document_info:
    case KN_output_volume_info:
    case KN_space_after_punctuation:
    case KN_space_before_punctuation:
    case KN_space_between_digit_and_punctuation:
    case KN_space_between_punctuation_and_digit:
        return true;
    default:
        return false;
    }
}

bool FOBookmarkTree::isValidChild(KvNode* child, KvNode*)
{
    return hasFOName(child, KvName(KN_bookmark));
}

// The title must be the very first child, which also rules out a second one. Nested bookmarks need
// a title or another bookmark right before them, so a bookmark without a title cannot have any.
bool FOBookmark::isValidChild(KvNode* child, KvNode* previous)
{
    if (hasFOName(child, KvName(KN_bookmark_title)))
        return !previous;
    if (hasFOName(child, KvName(KN_bookmark)))
        return hasFOName(previous, KvName(KN_bookmark_title)) || hasFOName(previous, KvName(KN_bookmark));
    return false;
}

// ---- Formatting hooks ---------------------------------------------------------------------

void FORoot::endFormatting()
{
    // Checked on leaving, when all children of the root have been seen.
    if (!hasLayoutMasterSet())
        reportError(DRERR_NOT_GIVEN, UNICODE_STRING_SIMPLE("fo:layout-master-set"));
    if (FContext* ctx = getFContext())
        ctx->endArea();
}

const UnicodeString& FOColorProfile::reservedName(int32_t index)
{
    // The document's default colour space (sRGB in XSL) first, then the two device spaces
    // that rgb-icc() names as pseudo-profiles.
    static const UnicodeString names[kReservedNameCount] = {
        UNICODE_STRING_SIMPLE("#RGB"), UNICODE_STRING_SIMPLE("#CMYK"), UNICODE_STRING_SIMPLE("#GRAYSCALE")};
    // An index out of range gives the first name instead of reading past the table.
    return names[index >= 0 && index < kReservedNameCount ? index : 0];
}

void FOColorProfile::startFormatting()
{
    registerColorProfile(getPropertyValue(FPName(KN_color_profile_name)).getStringValue(),
                         getPropertyValue(FPName(KN_src)).getUriValue(),
                         getPropertyValue(FPName(KN_rendering_intent)).getNameValue());
}

// An empty name stands for the first reserved one. Reserved names are matched without regard to
// case and stored in capitals, so "#cmyk" is registered as "#CMYK"; other names keep their
// spelling, and an error shows the name as given.
void FOColorProfile::registerColorProfile(UnicodeString name, UnicodeString src, KvName renderingIntent)
{
    if (name.isEmpty())
        name = reservedName(0);
    UnicodeString key = name;
    UnicodeString upper = name;
    // A fixed locale keeps the comparison independent of the system's language settings.
    upper.toUpper(icu::Locale::getEnglish());
    for (int32_t i = 0; i < kReservedNameCount; ++i) {
        if (upper == reservedName(i))
            key = upper;
    }
    src.trim();
    // An empty reference stays empty: resolved, it would name the document itself.
    if (!src.isEmpty() && !src.startsWith(UNICODE_STRING_SIMPLE("#"))) {
        UnicodeString base = getPropertyValue(FPName(KN_base_uri)).getUriValue();
        // The object's own base URI comes first, then that of the tree; without a tree the base
        // stays empty.
        if (base.isEmpty()) {
            const FOTree* tree = getFOTree();
            base = tree ? tree->getBaseUri() : UnicodeString();
        }
        const KvUri baseUri(base, KvUri::kAuto, false);
        src = KvUri(baseUri, src, KvUri::kAuto, false).toString();
    }
    KvValue parameters = KvParser::parseUriFragmentParameters(src, 1);
    // Set after the parameters have been read from the fragment, so that an intent given as a
    // property takes precedence; auto or none leaves them as they are.
    if (!renderingIntent.isNull() && renderingIntent != KvName(KN_auto))
        parameters.setNamedItem(KvName(KN_rendering_intent), KvValue(renderingIntent));
    AreaTree* areaTree = getAreaTree();
    AreaRoot* root = areaTree ? kvCast<AreaRoot>(areaTree->getAreaRoot()) : nullptr;
    // A refusal by the area root is reported as a duplicate name. Without an area root the profile
    // is dropped with no error.
    if (root && !root->addColorProfile(KvName(key), parameters))
        reportError(DRERR_DUPLICATE_COLOR_PROFILE_NAME, name);
}

void FOBookmarkTree::startFormatting()
{
    const Formatter* formatter = getFormatter();
    FContext* ctx = getFContext();
    // In this state of the two passes the walk goes straight to leaving, so none of the bookmarks
    // below are entered and no titles are written.
    if (ctx && formatter && formatter->getTwoPassState() == 1)
        ctx->setNextFO(this, FOVisit::kLeaving);
}

void FOBookmark::startFormatting()
{
    FContext* ctx = getFContext();
    if (FOTree* tree = getFOTree())
        tree->addPendingDestination(ctx, getPropertyValue(FPName(KN_internal_destination)).getStringValue());
    // Raised on entry, before the title is reached: from level 0, the title of an outer bookmark
    // reads 1 and that of a nested one 2.
    if (ctx)
        ++ctx->document.bookmarkLevel;
}

void FOBookmark::endFormatting()
{
    FContext* ctx = getFContext();
    // The test keeps the level from dropping below 0 if a leave comes without a matching entry.
    if (ctx && ctx->document.bookmarkLevel > 0)
        --ctx->document.bookmarkLevel;
}

// Writes the whole bookmark entry at once: destinations, action and starting state come from the
// parent bookmark, font and colour from the title itself.
void FOBookmarkTitle::startFormatting()
{
    FContext* ctx = getFContext();
    if (!ctx)
        return;
    FObject* bookmark = getParentFO();
    Area* current = ctx->getCurrentArea();
    if (bookmark && current) {
        // Works on a gathered copy of the text, so white space is treated across the title as a
        // whole.
        UnicodeString title = getInnerText();
        getWhiteSpaceHandling().apply(title);
        current->setBookmarkTree(ctx->document.bookmarkLevel, title,
                                 bookmark->getPropertyValue(FPName(KN_internal_destination)).getStringValue(),
                                 bookmark->getPropertyValue(FPName(KN_external_destination)).getUriValue(),
                                 bookmark->getPropertyValue(FPName(KN_action_type)).getNameValue(),
                                 bookmark->getPropertyValue(FPName(KN_starting_state)).getNameValue(),
                                 getPropertyValue(FPName(KN_font_style)).getNameValue(),
                                 fontWeightNumber(getPropertyValue(FPName(KN_font_weight))),
                                 getPropertyValue(FPName(KN_color)).getColorValue(),
                                 getPropertyValue(FPName(KN_base_uri)).getUriValue());
    }
    // The text is already in the bookmark; entering the children would format it as page content
    // as well.
    ctx->setNextFO(this, FOVisit::kLeaving);
}

// Puts a record in front of the chain of open change bars, each linked to the one opened before
// it. Beginning A and then B gives B, A.
void FOChangeBarBegin::startFormatting()
{
    KvName cls;
    FContext* ctx = changeBarContext(this, cls);
    if (!ctx)
        return;
    KvValue record = KvValue::makeCompound();
    record.setNamedItem(KvName(KN_change_bar_class), KvValue(cls));
    for (const KvNameEnum item : {KN_change_bar_color, KN_change_bar_offset, KN_change_bar_placement,
                                  KN_change_bar_style, KN_change_bar_width})
        record.setNamedItem(KvName(item), getPropertyValue(FPName(item)));
    record.setNamedItem(KvName(KN_id), KvValue(static_cast<KvRCObject*>(this)));
    record.setNamedItem(KvName(KN_next), ctx->document.openChangeBars);
    ctx->document.openChangeBars = record;
}

// Takes out the most recently begun bar of the class. With the chain C, B, A, ending B copies C,
// links the copy to the unchanged A and leaves C, A; bars may therefore overlap without being
// nested.
void FOChangeBarEnd::startFormatting()
{
    KvName cls;
    FContext* ctx = changeBarContext(this, cls);
    if (!ctx)
        return;
    const KvName classItem(KN_change_bar_class);
    const KvName nextItem(KN_next);
    const KvValue chain = ctx->document.openChangeBars;
    ctx->document.openChangeBars = KvValue();
    // The records in front of the first of the class are copied (a record stays as it is
    // for the FOs that took it over); the rest of the chain after it is kept.
    std::vector<KvValue> inFront;
    const KvValue* found = nullptr;
    // The chain ends at the first value that is not a record, so an empty chain skips the loop and
    // leads to the error below.
    for (const KvValue* record = &chain; record->isCompound(); record = &record->getNamedItem(nextItem)) {
        if (record->getNamedItem(classItem).getNameValue() == cls) {
            found = record;
            break;
        }
        inFront.push_back(*record);
    }
    if (!found) {
        // Without a match the chain goes back as it was, so a stray end does not disturb the open
        // bars.
        ctx->document.openChangeBars = chain;
        reportError(DRERR_CHANGE_BAR_BEGIN_NOT_FOUND, cls.toString());
        return;
    }
    KvValue rebuilt = found->getNamedItem(nextItem);
    // Runs from the record nearest the match to the front, because each copy needs the rebuilt
    // rest of the chain as its next item.
    for (auto it = inFront.rbegin(); it != inFront.rend(); ++it) {
        KvValue copy = *it;
        copy.setNamedItem(nextItem, rebuilt);
        rebuilt = copy;
    }
    ctx->document.openChangeBars = rebuilt;
}

// Normal processing goes on only while no line is open. With an open line the error is reported on
// the parent, or on this object if it has none.
void FOInitialPropertySet::beforeFormatting()
{
    FContext* ctx = getFContext();
    Area* line = ctx ? ctx->getCurrentLineArea() : nullptr;
    if (!line) {
        FObject::beforeFormatting();
        return;
    }
    // After line content the properties can no longer apply to the first line.
    FObject* parent = getParentFO();
    const Area* last = line->getLastChildNormalArea();
    const FObject* before = last ? last->getGeneratedBy() : nullptr;
    (parent ? parent : this)
        ->reportError(DRERR_UNEXPECTED_FO_ELEMENT, getNodeName(), before ? before->getNodeName() : UnicodeString(),
                      parent ? parent->getNodeName() : UnicodeString());
    // Leaving by a throw also means that the base class hook is not run on this path.
    throw static_cast<FObject*>(this);
}

// ---- Applicable properties ------------------------------------------------------------------

FO_PROPERTIES(FORoot, KN_id, KN_media_usage)
FO_PROPERTIES(FOColorProfile, KN_src, KN_color_profile_name, KN_rendering_intent)
FO_PROPERTIES(FOBookmarkTree, KN_linefeed_treatment, KN_white_space_treatment, KN_base_uri, KN_white_space_collapse)
FO_PROPERTY_GROUPS(FOBookmark, A)
FO_PROPERTIES(FOBookmark, KN_linefeed_treatment, KN_white_space_treatment, KN_white_space_collapse, KN_base_uri,
              KN_external_destination, KN_internal_destination, KN_starting_state)
FO_PROPERTY_GROUPS(FOBookmarkTitle, A)
FO_PROPERTIES(FOBookmarkTitle, KN_linefeed_treatment, KN_white_space_treatment, KN_white_space_collapse,
              KN_font_style, KN_font_weight)
FO_PROPERTY_GROUPS(FOChangeBarBegin, A, Au)
FO_PROPERTIES(FOChangeBarBegin, KN_change_bar_class, KN_change_bar_color, KN_change_bar_offset,
              KN_change_bar_placement, KN_change_bar_style, KN_change_bar_width, KN_z_index)
FO_PROPERTY_GROUPS(FOChangeBarEnd, A, Au)
FO_PROPERTIES(FOChangeBarEnd, KN_change_bar_class)
FO_PROPERTY_GROUPS(FOInitialPropertySet, A, Au, BPB, F, RP)
FO_PROPERTIES(FOInitialPropertySet, KN_color, KN_letter_spacing, KN_line_height, KN_score_spaces,
              KN_text_decoration, KN_text_shadow, KN_text_transform, KN_word_spacing)

} // namespace DroEngine
