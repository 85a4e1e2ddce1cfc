/*
 * Holds the content models of the inline-level formatting objects, the formatting hooks of foreign
 * objects, links, leaders and wrappers, and the tables of properties that apply to the family. A
 * content check gets the new child and, where order matters, uses the sibling before it. The start
 * hooks open areas in the formatting context and may steer the walk past the children; the end
 * hooks close the areas generated by the same FO, so they also fit a start that opened none. A
 * leader carries a saved script from its start hook to its end hook.
 */
#include "fotree/FOInlines.h"

#include "Area.h"
#include "Bidi.h"
#include "common/KvChar.h"
#include "formatter/FContext.h"
#include "fotree/ContextAccess.h"
#include "fotree/FOTree.h"
#include "text/DRTextSplitter.h"

namespace DroEngine {

namespace {

// Inline, block or neutral content; markers only before anything else.
bool isMixedContent(const FObject* fo, const KvNode* previous, bool (*isMarker)(const KvNode*))
{
    // The marker test comes before the test of the kind, so a late marker is refused whatever kind
    // it reports. Marker, marker, block is accepted; block, marker is not.
    if (fo->isMarker())
        return !previous || isMarker(previous);
    return fo->isInline() || fo->isBlock() || fo->isNeutral();
}

} // namespace

bool FOInline::isValidChild(KvNode* child, KvNode* previous)
{
    const FObject* fo = kvCast<FObject>(child);
    return fo && isMixedContent(fo, previous, isMarkerNode);
}

bool FOInlineContainer::isValidChild(KvNode* child, KvNode* previous)
{
    const FObject* fo = kvCast<FObject>(child);
    if (!fo)
        return false;
    // Markers follow the same rule as in fo:inline, but inline children are refused here: the
    // container lays its content out in a flow reference area of its own, which takes blocks.
    if (fo->isMarker())
        return !previous || isMarkerNode(previous);
    return fo->isBlock() || fo->isNeutral();
}

bool FOInstreamForeignObject::canAppendChild(KvNode* child)
{
    // An element from another vocabulary skips the FO content checks of the base class, which
    // still judge everything else. White space ahead of it does not count against it, because the
    // start hook removes that text before layout.
    if (child && child->isElement() && !child->isFO()) {
        const KvNode* first = getLastChild() ? getFirstChild() : nullptr;
        return !first || (first->isTextNode() && KvChar::isEmptyOrWhitespace(first->getText()));
    }
    return FObject::canAppendChild(child);
}

bool FOBasicLink::isValidChild(KvNode* child, KvNode* previous)
{
    const FObject* fo = kvCast<FObject>(child);
    return fo && isMixedContent(fo, previous, isMarkerNode);
}

bool FOLeader::isValidChild(KvNode* child, KvNode*)
{
    const FObject* fo = kvCast<FObject>(child);
    return fo && (fo->isInline() || fo->isNeutral());
}

bool FOWrapper::isValidChild(KvNode* child, KvNode* previous)
{
    FObject* fo = kvCast<FObject>(child);
    if (!fo)
        return false;
    // Markers are settled before the parent is asked, so its content model has no say in them.
    if (fo->isMarker())
        return !previous || isMarkerNode(previous);
    // A wrapper adds no content model of its own: it takes what its parent would take.
    FObject* judge = kvCast<FObject>(getParentNode());
    // A multi-properties parent is stepped over and the FO above it judges. If the judge is itself
    // a wrapper, its own check passes the question further up.
    if (judge && judge->getFOName() == KN_multi_properties)
        judge = kvCast<FObject>(judge->getParentNode());
    // The child is judged as if it were the first one, since its siblings inside the wrapper are
    // not siblings in the parent. A block in a wrapper under fo:leader is refused, because a
    // leader takes inline and neutral content. Without a parent FO just the test of the kind below
    // applies.
    if (judge && !judge->isValidChild(child, nullptr))
        return false;
    return fo->isInline() || fo->isBlock() || fo->isNeutral();
}

bool FOWrapper::canHaveText() const
{
    // Text follows the same path upward: nested wrappers ask until an FO with its own answer is
    // reached. A wrapper that has no parent FO accepts text.
    const FObject* parent = kvCast<FObject>(getParentNode());
    return !parent || parent->canHaveText();
}

bool FOFloat::isValidChild(KvNode* child, KvNode*)
{
    const FObject* fo = kvCast<FObject>(child);
    return fo && (fo->isBlock() || fo->isNeutral());
}

bool FOFootnote::isValidChild(KvNode* child, KvNode* previous)
{
    // The inline has to precede the body. The body's start hook takes the last child of the
    // current area as its citation, so the anchor area must already be there when the body is
    // reached.
    return isFirstThenSecond(child, previous, KvName(KN_inline), KvName(KN_footnote_body));
}

bool FOFootnoteBody::isValidChild(KvNode* child, KvNode*)
{
    const FObject* fo = kvCast<FObject>(child);
    return fo && (fo->isBlock() || fo->isNeutral());
}

// ---- Formatting hooks --------------------------------------------------------------------

void FOInstreamForeignObject::startFormatting()
{
    FContext* ctx = getFContext();
    if (!ctx)
        return;
    // The first child is fetched anew on each pass because the one before it has just been
    // removed. The loop ends at the foreign element, at text with visible characters, or when no
    // child is left.
    while (KvNode* first = getFirstChild()) {
        if (!first->isTextNode() || !KvChar::isEmptyOrWhitespace(first->getText()))
            break;
        removeChild(first);
    }
    // The graphic area is nested in the viewport, so it is opened only if the viewport was. The
    // walk then goes straight to leaving, as the foreign content is not formatted as FOs.
    if (contextBeginArea(this, KvName(KN_GraphicViewportArea)))
        contextBeginArea(this, KvName(KN_GraphicArea));
    ctx->setNextFO(this, FOVisit::kLeaving);
}

void FOInstreamForeignObject::endFormatting()
{
    FContext* ctx = getFContext();
    if (!ctx)
        return;
    // Up to two areas of this FO can be open, the graphic inside its viewport, and the inner one
    // is ended first. The comparison in the loop stops it if ending an area leaves the same area
    // current, which would otherwise repeat without end.
    for (const Area* area = ctx->getCurrentArea(); area && area->getGeneratedBy() == this;
         area = ctx->getCurrentArea()) {
        ctx->endArea();
        if (ctx->getCurrentArea() == area)
            break;
    }
}

void FOBasicLink::startFormatting()
{
    Area* area = contextBeginArea(this, KvName(KN_InlineArea));
    FOTree* tree = getFOTree();
    const UnicodeString destination = getPropertyValue(FPName(KN_internal_destination)).getStringValue();
    // The area is tested last, so the destination is handed to the tree even when no area could be
    // opened. The link flag needs both: a destination the tree accepted and an area to carry it.
    if (tree && tree->addPendingDestination(getFContext(), destination) && area)
        area->setNodeFlag(Area::kLink, true);
}

void FOBasicLink::endFormatting()
{
    contextEndAreaOf(this);
}

void FOLeader::startFormatting()
{
    FContext* ctx = getFContext();
    if (!ctx)
        return;
    if (DroText::DRTextSplitter* splitter = ctx->getTextSplitter()) {
        // setScript returns the script that was in force, which the end hook puts back. The
        // separate flag records that there was a splitter to change, since the saved value alone
        // could not tell.
        m_savedScript = splitter->setScript(KvScript(KvScript::kLatin));
        m_scriptSaved = true;
    }
    // The embedding level is reset before the leader area is opened, so the area and its content
    // are begun under the reset level.
    Bidi::pushResetEmbedLevel(this);
    contextBeginArea(this, KvName(KN_LeaderArea));
    const KvName pattern = getPropertyValue(FPName(KN_leader_pattern)).getNameValue();
    // For dots, the leader area receives a single period as its text, made while the Latin script
    // is set.
    if (pattern == KvName(KN_dots))
        ctx->makeTextAreas(UNICODE_STRING_SIMPLE("."), nullptr);
    // Children count for use-content alone. With a rule or dots pattern the walk skips them, so
    // text inside such a leader is not laid out.
    if (pattern != KvName(KN_use_content) && getFirstChild())
        ctx->setNextFO(this, FOVisit::kLeaving);
}

void FOLeader::endFormatting()
{
    // Only what the start hook did is undone: an inline left without a line never started.
    contextEndAreaOf(this);
    // The undoing runs in reverse order of the start hook: area, embedding level, script. The node
    // flag tells whether a reset was pushed, so that a level belonging to an outer FO is not
    // popped.
    if (hasNodeFlag(FOFlag::bidiResetPushed))
        Bidi::popResetEmbedLevel(this);
    FContext* ctx = getFContext();
    DroText::DRTextSplitter* splitter = ctx ? ctx->getTextSplitter() : nullptr;
    if (m_scriptSaved && splitter)
        splitter->setScript(m_savedScript);
    // The flag is cleared even when no splitter is at hand, so that a later end hook without a
    // matching start cannot bring back an outdated script.
    m_scriptSaved = false;
}

// Markers and empty wrappers leave a wrapper empty, as does text of white space alone (it
// would be dropped around the id area anyway), and the scan goes on after it; any other text
// or FO gives the wrapper content. A child that is no FO ends the scan: what follows it is
// not looked at.
bool FOWrapper::isContentEmpty() const
{
    for (const KvNode* child = getFirstChild(); child; child = child->getNextSibling()) {
        if (!child->isFO())
            return true;
        if (child->isTextNode()) {
            if (!KvChar::isEmptyOrWhitespace(child->getText()))
                return false;
            continue;
        }
        const FObject* fo = static_cast<const FObject*>(child);
        if (fo->isMarker())
            continue;
        // Nested wrappers are examined recursively. A wrapper that holds a marker and another
        // wrapper with nothing but spaces is still empty, while an fo:page-number at any depth
        // reached by the scan makes it non-empty.
        const FOWrapper* wrapper = kvCast<FOWrapper>(fo);
        if (!wrapper || !wrapper->isContentEmpty())
            return false;
    }
    return true;
}

void FOWrapper::startFormatting()
{
    // An empty wrapper has no child whose area could carry its id or index key, so it sets up the
    // traits itself. In other cases this hook opens no area, and the children are laid out in the
    // area already current. The content scan comes last in the condition and runs only for
    // wrappers with one of the two attributes.
    if ((hasPropertyAttribute(FPName(KN_id)) || hasPropertyAttribute(FPName(KN_index_key))) && isContentEmpty())
        setIdTraits();
}

void FOWrapper::endFormatting()
{
    // Most wrappers with content reach this point without an area of their own, so the call is
    // limited to areas generated by this FO and leaves the surrounding one open.
    contextEndAreaOf(this);
}

// ---- Applicable properties ------------------------------------------------------------

FO_PROPERTY_GROUPS(FOInline, A, Au, BPB, F, MI, RP)
FO_PROPERTIES(FOInline, KN_alignment_adjust, KN_alignment_baseline, KN_baseline_shift, KN_block_progression_dimension,
              KN_color, KN_dominant_baseline, KN_height, KN_id, KN_inline_progression_dimension, KN_keep_together,
              KN_keep_with_next, KN_keep_with_previous, KN_line_height, KN_text_decoration, KN_visibility, KN_width,
              KN_wrap_option, KN_white_space_tab_treatment)

FO_PROPERTY_GROUPS(FOInlineContainer, BPB, MI, RP)
FO_PROPERTIES(FOInlineContainer, KN_alignment_adjust, KN_alignment_baseline, KN_baseline_shift,
              KN_block_progression_dimension, KN_clip, KN_display_align, KN_dominant_baseline, KN_height, KN_id,
              KN_inline_progression_dimension, KN_keep_together, KN_keep_with_next, KN_keep_with_previous,
              KN_line_height, KN_overflow, KN_reference_orientation, KN_width, KN_writing_mode)

FO_PROPERTY_GROUPS(FOExternalGraphic, A, Au, BPB, MI, RP)
FO_PROPERTIES(FOExternalGraphic, KN_alignment_adjust, KN_alignment_baseline, KN_baseline_shift,
              KN_block_progression_dimension, KN_clip, KN_content_height, KN_content_type, KN_content_width,
              KN_display_align, KN_dominant_baseline, KN_height, KN_id, KN_inline_progression_dimension,
              KN_keep_with_next, KN_keep_with_previous, KN_line_height, KN_overflow, KN_scaling, KN_scaling_method,
              KN_src, KN_text_align, KN_width, KN_allowed_height_scale, KN_allowed_width_scale)

FO_PROPERTY_GROUPS(FOInstreamForeignObject, A, Au, BPB, MI, RP)
FO_PROPERTIES(FOInstreamForeignObject, KN_alignment_adjust, KN_alignment_baseline, KN_baseline_shift,
              KN_block_progression_dimension, KN_clip, KN_content_height, KN_content_type, KN_content_width,
              KN_display_align, KN_dominant_baseline, KN_height, KN_id, KN_inline_progression_dimension,
              KN_keep_with_next, KN_keep_with_previous, KN_line_height, KN_overflow, KN_scaling, KN_scaling_method,
              KN_text_align, KN_width, KN_allowed_height_scale, KN_allowed_width_scale)

FO_PROPERTY_GROUPS(FOBasicLink, A, Au, BPB, MI, RP)
FO_PROPERTIES(FOBasicLink, KN_alignment_adjust, KN_alignment_baseline, KN_baseline_shift,
              KN_destination_placement_offset, KN_dominant_baseline, KN_external_destination, KN_id,
              KN_indicate_destination, KN_internal_destination, KN_keep_together, KN_keep_with_next,
              KN_keep_with_previous, KN_line_height, KN_show_destination, KN_target_processing_context,
              KN_target_presentation_context, KN_target_stylesheet)

FO_PROPERTY_GROUPS(FOLeader, A, Au, BPB, F, MI, RP)
FO_PROPERTIES(FOLeader, KN_alignment_adjust, KN_alignment_baseline, KN_baseline_shift, KN_color,
              KN_dominant_baseline, KN_text_depth, KN_text_altitude, KN_id, KN_keep_with_next, KN_keep_with_previous,
              KN_leader_alignment, KN_leader_length, KN_leader_pattern, KN_leader_pattern_width, KN_rule_style,
              KN_rule_thickness, KN_letter_spacing, KN_line_height, KN_text_shadow, KN_visibility, KN_word_spacing)

FO_PROPERTIES(FOWrapper, KN_id)

FO_PROPERTIES(FOFloat, KN_float, KN_clear, KN_id)

FO_PROPERTY_GROUPS(FOFootnote, A)
FO_PROPERTIES(FOFootnote, KN_id)

FO_PROPERTY_GROUPS(FOFootnoteBody, A)
FO_PROPERTIES(FOFootnoteBody, KN_id)

FO_PROPERTY_GROUPS(FOPageNumber, A, Au, BPB, F, MI, RP)
FO_PROPERTIES(FOPageNumber, KN_alignment_adjust, KN_alignment_baseline, KN_baseline_shift, KN_dominant_baseline, KN_id,
              KN_keep_with_next, KN_keep_with_previous, KN_letter_spacing, KN_line_height, KN_score_spaces,
              KN_text_altitude, KN_text_decoration, KN_text_depth, KN_text_shadow, KN_text_transform, KN_visibility,
              KN_word_spacing, KN_wrap_option, KN_white_space_tab_treatment)

FO_PROPERTY_GROUPS(FOPageNumberCitation, A, Au, BPB, F, MI, RP)
FO_PROPERTIES(FOPageNumberCitation, KN_alignment_adjust, KN_alignment_baseline, KN_baseline_shift,
              KN_dominant_baseline, KN_id, KN_keep_with_next, KN_keep_with_previous, KN_letter_spacing, KN_line_height,
              KN_ref_id, KN_score_spaces, KN_text_altitude, KN_text_decoration, KN_text_depth, KN_text_shadow,
              KN_text_transform, KN_visibility, KN_word_spacing, KN_wrap_option, KN_white_space_tab_treatment)

FO_PROPERTY_GROUPS(FOPageNumberCitationLast, A, Au, BPB, F, MI, RP)
FO_PROPERTIES(FOPageNumberCitationLast, KN_alignment_adjust, KN_alignment_baseline, KN_baseline_shift,
              KN_dominant_baseline, KN_id, KN_keep_with_next, KN_keep_with_previous, KN_letter_spacing, KN_line_height,
              KN_page_citation_strategy, KN_ref_id, KN_score_spaces, KN_text_altitude, KN_text_decoration,
              KN_text_depth, KN_text_shadow, KN_text_transform, KN_visibility, KN_word_spacing, KN_wrap_option,
              KN_white_space_tab_treatment)

FO_PROPERTY_GROUPS(FOScalingValueCitation, A, Au, BPB, F, MI, RP)
FO_PROPERTIES(FOScalingValueCitation, KN_alignment_adjust, KN_alignment_baseline, KN_baseline_shift, KN_country,
              KN_dominant_baseline, KN_format, KN_grouping_separator, KN_grouping_size, KN_id, KN_keep_with_next,
              KN_keep_with_previous, KN_language, KN_letter_spacing, KN_line_height, KN_intrinsic_scale_value,
              KN_ref_id, KN_score_spaces, KN_scale_option, KN_text_altitude, KN_text_decoration, KN_text_depth,
              KN_text_shadow, KN_text_transform, KN_visibility, KN_word_spacing, KN_wrap_option,
              KN_white_space_tab_treatment)

} // namespace DroEngine
