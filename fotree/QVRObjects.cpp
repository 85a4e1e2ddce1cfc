/*
 * Carries the settings of the extension elements out of the FO tree while it is formatted. Most of
 * them end in the area root, reached through the FO's area tree; document information under a page
 * sequence goes to the formatting context instead. The punctuation elements share one routine and
 * differ in the area root setter they hand to it. Without an area root, the settings meant for it
 * are dropped silently. The property lists at the end also serve the footnote number classes,
 * whose methods are in QVROFootnoteNumber.cpp.
 */
#include "fotree/QVRObjects.h"

#include "Area.h"
#include "AreaRoot.h"
#include "AreaTree.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"

namespace DroEngine {

namespace {

// How widely an information name may be used: not at all, under a page sequence as well as for the
// document, or for the document alone.
enum class InfoScope { kNone, kDocumentOrSequence, kDocumentOnly };

// A name must be listed here to have any effect, since the default makes startFormatting drop the
// entry. Names that describe the content may vary by page sequence; those about the viewer window,
// and creator, may not.
InfoScope documentInfoScope(KvName name)
{
    switch (static_cast<KvNameEnum>(name.getCode())) {
    case KN_author:
    case KN_keywords:
    case KN_subject:
    case KN_title:
        return InfoScope::kDocumentOrSequence;
    case KN_center_window:
    case KN_creator:
    case KN_display_doc_title:
    case KN_fit_window:
    case KN_hide_menubar:
    case KN_hide_toolbar:
    case KN_hide_window_ui:
    case KN_open_action:
    case KN_page_layout:
    case KN_page_mode:
    case KN_print_scaling:
        return InfoScope::kDocumentOnly;
    default:
        return InfoScope::kNone;
    }
}

// Null when the FO has no area tree or the tree has no root yet, so callers test the result before
// storing anything.
Area* areaRootOf(const FObject* fo)
{
    AreaTree* tree = fo->getAreaTree();
    return tree ? tree->getAreaRoot() : nullptr;
}

} // namespace

void QVRODocumentInfo::startFormatting()
{
    // Both values are fetched before the scope and the parent are examined, so they are asked for
    // even when the entry is then ignored.
    const KvName name = getRequiredValue(FPName(KN_name)).getNameValue();
    const KvValue value = getRequiredValue(FPName(KN_value));
    const InfoScope scope = documentInfoScope(name);
    const FObject* parent = getParentFO();
    if (scope == InfoScope::kNone || !parent)
        return;
    const KvName parentName = parent->getFOName();
    // Under a page sequence, title is stored in the context, while page-layout is ignored because
    // its scope is the document alone. This branch returns in every case, so a sequence's entry
    // never reaches the area root.
    if (parentName == KvName(KN_page_sequence)) {
        FContext* ctx = getFContext();
        if (scope == InfoScope::kDocumentOnly || !ctx)
            return;
        ctx->document.documentInfo.setNamedItem(name, value);
        return;
    }
    // The parent must be one of these two directly; an entry under any other FO has no effect.
    if (parentName != KvName(KN_root) && parentName != KvName(KN_declarations))
        return;
    if (Area* root = areaRootOf(this))
        root->setDocumentInfo(name, value);
}

void QVROOutputVolumeInfo::startFormatting()
{
    Area* root = areaRootOf(this);
    if (!root)
        return;
    // The properties are set one by one and without a test for presence, so an absent one is
    // stored too.
    for (const KvNameEnum property : {KN_initial_volume_number, KN_format, KN_bookmark_include})
        root->setOutputVolumeInfo(KvName(property), getPropertyValue(FPName(property)));
}

void QVROSpacePunctuationBase::applyPunctuationSpacing(Setter setter)
{
    // The setters are members of AreaRoot, not of Area, so the root has to be cast before one can
    // be called through the pointer.
    AreaRoot* root = kvCast<AreaRoot>(areaRootOf(this));
    if (!root || !setter)
        return;
    const DroCommon::DRLang language(KvLang(getPropertyValue(FPName(KN_language)).getStringValue()));
    const UnicodeString codePoints = getPropertyValue(FPName(KN_code_points)).getStringValue();
    const KvValue space = getPropertyValue(FPName(KN_space_amount));
    // Two characters in code-points give two calls with the same language and space; an empty
    // string gives none.
    for (int32_t i = 0; i < codePoints.length(); ++i)
        (root->*setter)(language, codePoints.charAt(i), space);
}

void QVROSpaceStartPunctuation::startFormatting()
{
    applyPunctuationSpacing(&AreaRoot::setSpaceStartPunctuation);
}

void QVROSpaceEndPunctuation::startFormatting()
{
    applyPunctuationSpacing(&AreaRoot::setSpaceEndPunctuation);
}

void QVROSpaceBetweenDigitAndPunctuation::startFormatting()
{
    applyPunctuationSpacing(&AreaRoot::setSpaceBetweenDigitAndPunctuation);
}

void QVROSpaceBetweenPunctuationAndDigit::startFormatting()
{
    applyPunctuationSpacing(&AreaRoot::setSpaceBetweenPunctuationAndDigit);
}

// The names here match what startFormatting reads. The four punctuation subclasses declare no
// properties of their own; their list is the one of QVROSpacePunctuationBase.
FO_PROPERTIES(QVRODocumentInfo, KN_name, KN_value)
FO_PROPERTIES(QVROOutputVolumeInfo, KN_initial_volume_number, KN_format, KN_bookmark_include)

FO_PROPERTY_GROUPS(QVROFootnoteNumber, A, Au, BPB, F, MI, RP)
FO_PROPERTIES(QVROFootnoteNumber, KN_alignment_adjust, KN_alignment_baseline, KN_baseline_shift,
              KN_dominant_baseline, KN_id, KN_keep_with_next, KN_keep_with_previous, KN_letter_spacing,
              KN_line_height, KN_ref_id, KN_text_altitude, KN_text_decoration, KN_text_depth, KN_text_shadow,
              KN_text_transform, KN_visibility, KN_word_spacing, KN_wrap_option, KN_white_space_tab_treatment)

FO_PROPERTY_GROUPS(QVROFootnoteNumberCitation, A, Au, BPB, F, MI, RP)
FO_PROPERTIES(QVROFootnoteNumberCitation, KN_alignment_adjust, KN_alignment_baseline, KN_baseline_shift,
              KN_dominant_baseline, KN_id, KN_keep_with_next, KN_keep_with_previous, KN_letter_spacing,
              KN_line_height, KN_ref_id, KN_text_altitude, KN_text_decoration, KN_text_depth, KN_text_shadow,
              KN_text_transform, KN_visibility, KN_word_spacing, KN_wrap_option, KN_white_space_tab_treatment)

FO_PROPERTIES(QVROSpacePunctuationBase, KN_code_points, KN_space_amount, KN_language)

} // namespace DroEngine
