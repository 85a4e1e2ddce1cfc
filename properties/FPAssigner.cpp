// Evaluation of one FO's property attributes into its specified values, in the engine's
// fixed order: font-size first (em lengths and font-size percentages of the later properties
// read it), then writing-mode (it maps absolute properties to relative ones), line-height,
// and every other attribute in the order of the element.
#include <cmath>

#include "Formatter.h"
#include "common/KvNameEnum.h"
#include "common/KvUri.h"
#include "formatter/FContext.h"
#include "fotree/FOTree.h"
#include "fotree/FOTables.h"
#include "fotree/FObject.h"
#include "properties/FPAssigner.h"
#include "properties/FPEvaluator.h"
#include "settings/DRSettings.h"
#include "types/DRSide.h"

using DroCommon::DRSide;

namespace DroEngine {

namespace {

// The property groups the walk decides by; their titles hold spaces, so they are interned
// once rather than generated.
struct Groups {
    KvName areaDimension{PropertyGroupTitle::kAreaDimension};
    KvName blockAndLine{PropertyGroupTitle::kBlockAndLine};
    KvName borderPaddingBackground{PropertyGroupTitle::kBorderPaddingBackground};
    KvName marginBlock{PropertyGroupTitle::kMarginBlock};
    KvName marginInline{PropertyGroupTitle::kMarginInline};
};

// The function-local static is built on the first call, so the group names are interned then and
// not during static initialisation. Later calls return the same object, and the walk compares
// groups as names.
const Groups& groups()
{
    static const Groups g;
    return g;
}

// The built-in options, for FOs outside a formatter; made once and kept.
DRSettings& defaultSettings()
{
    // The reference taken here is never given back, so the object outlives every caller and the
    // reference returned below stays valid to the end of the process.
    static DRSettings* settings = [] {
        auto* s = new DRSettings();
        s->addRef();
        return s;
    }();
    return *settings;
}

uint32_t directionCodeOf(const KvValue& writingMode)
{
    // The mask keeps the two low bits, so the result lies between 0 and 3 whatever the code holds
    // above them; a code of 6, binary 110, would give 2.
    return KvWritingMode::fromName(writingMode.getNameValue()).getCode() & 3u;
}

bool isNegativeNumber(const KvValue& v)
{
    return v.isNumeric() && v.getRealValue() < 0.0;
}

bool isValidFontWeightNumber(const KvValue& v)
{
    const double weight = v.getRealValue(KU_NUMBER);
    // Accepts 100, 200 and so on up to 900. 450 fails because the remainder is 50, 950 fails the
    // range, and a NaN fails the first comparison.
    return weight >= 100.0 && weight <= 900.0 && std::fmod(weight, 100.0) == 0.0;
}

bool isEmptyValue(const KvValue& v)
{
    return v.isName(KvName()) || (v.isText() && v.getStringValue().isEmpty());
}

bool isRelativeBorderWidth(KvNameEnum name) noexcept
{
    return name == KN_border_before_width || name == KN_border_after_width || name == KN_border_start_width ||
           name == KN_border_end_width;
}

bool isWhiteSpaceProperty(KvNameEnum name) noexcept
{
    return name == KN_linefeed_treatment || name == KN_white_space_collapse || name == KN_white_space_treatment ||
           name == KN_wrap_option;
}

bool isCornerRadiusOrShadow(KvNameEnum name) noexcept
{
    switch (name) {
    case KN_border_radius:
    case KN_border_top_left_radius:
    case KN_border_top_right_radius:
    case KN_border_bottom_left_radius:
    case KN_border_bottom_right_radius:
    case KN_box_shadow:
        return true;
    default:
        return false;
    }
}

// The region class a reserved region name belongs to; null for any other name.
KvNameEnum regionOfReservedName(KvNameEnum name) noexcept
{
    // The empty enum value stands for "not reserved", so a caller has to test for it before
    // comparing the result with the name of an FO.
    switch (name) {
    case KN_xsl_region_body:
        return KN_region_body;
    case KN_xsl_region_before:
        return KN_region_before;
    case KN_xsl_region_after:
        return KN_region_after;
    case KN_xsl_region_start:
        return KN_region_start;
    case KN_xsl_region_end:
        return KN_region_end;
    default:
        return KvNameEnum{};
    }
}

bool carriesRetain(const KvValue& attribute)
{
    // Only a compound can carry the component, so a plain or null attribute answers false without
    // a lookup.
    return attribute.isCompound() && attribute.getNamedItem(KvName(KN_conditionality)).isName(KvName(KN_retain));
}

// What one evaluation remembers between the walk and the steps after it.
struct WalkState {
    // Writing mode under which the walk turns absolute names into relative ones. It is kept apart
    // from the FO's own direction code, because a writing-mode given on the FO changes that code
    // but, except on a simple-page-master, not this one.
    uint32_t correspondence = 0;
    // Start and end margins of an FO that is not inline. They are held back until the walk is over
    // because the indents made from them need the final border widths and paddings; null means
    // that no such margin was met.
    KvValue startMargin;
    KvValue endMargin;
    bool dimensionSeen = false;
    KvValue width, minWidth, maxWidth, height, minHeight, maxHeight;

    void rememberDimension(KvNameEnum name, const KvValue& value)
    {
        // Set for every property of the dimension group, also for one the switch below does not
        // store. The mapping step then still runs, with null inputs, and clamps a progression
        // dimension that is already stored.
        dimensionSeen = true;
        switch (name) {
        case KN_width:
            width = value;
            break;
        case KN_min_width:
            minWidth = value;
            break;
        case KN_max_width:
            maxWidth = value;
            break;
        case KN_height:
            height = value;
            break;
        case KN_min_height:
            minHeight = value;
            break;
        case KN_max_height:
            maxHeight = value;
            break;
        default:
            break;
        }
    }
};

// The rules of single properties on a value that checked valid; may report, replace the
// value and rewrite the attribute with null.
void applyPropertyRules(FObject* fo, FPName name, KvValue& value, const KvValue& attribute)
{
    // Changes to the value reach the FO because the walk stores it after this call. Setting the
    // attribute to null makes a later evaluation skip it, so the same error is not reported again.
    switch (static_cast<KvNameEnum>(name.getName())) {
    case KN_font_weight:
    case KN_annotation_font_weight:
        // Keywords are not numeric and pass untouched. A number such as 450 is reported and
        // replaced by the empty name, which the walk then stores as the value.
        if (value.isNumeric() && !isValidFontWeightNumber(value)) {
            fo->reportError(DRERR_INVALID_PROPERTY_VALUE, name.getQName().toString(), value.toString());
            value = KvValue(KvName());
            fo->setPropertyAttribute(name, KvValue());
        }
        return;
    case KN_id: {
        // The flag limits registration to once per FO, so evaluating the FO again neither touches
        // the map nor reports a duplicate.
        if (fo->hasNodeFlag(FOFlag::idRegistered))
            return;
        // The second pass of two-pass formatting keeps the first pass's map.
        const Formatter* formatter = fo->getFormatter();
        if (formatter && formatter->isSecondPass())
            return;
        if (FOTree* tree = fo->getFOTree()) {
            auto& ids = tree->getIdMap();
            // emplace leaves an existing entry as it is, so the first FO with an id keeps it and a
            // later one is only reported. Finding the same FO under the id is no duplicate.
            const auto [entry, added] = ids.emplace(value.getNameValue(), fo);
            if (!added && entry->second != fo)
                fo->reportError(DRERR_DUPLICATE_ID, name.getLocalName().toString(), attribute.toString());
        }
        fo->setNodeFlag(FOFlag::idRegistered, true);
        return;
    }
    case KN_region_name: {
        const KvNameEnum region = regionOfReservedName(value.getNameValue());
        // A reserved name is accepted only on its own region class: xsl-region-before on a
        // region-body is reported. A name that is not reserved maps to the empty enum and passes
        // on any FO.
        if (region != KvNameEnum{} && fo->getFOName() != KvName(region)) {
            fo->reportError(DRERR_INVALID_PROPERTY_VALUE, name.getQName().toString(), value.toString());
            fo->setPropertyAttribute(name, KvValue());
        }
        return;
    }
    case KN_text_align:
        // An empty alignment is reported and falls back to start, so the value that the walk
        // stores is never empty.
        if (isEmptyValue(value)) {
            fo->reportError(DRERR_INVALID_PROPERTY_VALUE, name.getQName().toString(), value.toString());
            value = KvValue(KvName(KN_start));
            fo->setPropertyAttribute(name, KvValue());
        }
        return;
    default:
        return;
    }
}

} // namespace

DRSettings& FPAssigner::settings() const
{
    DRSettings* s = m_fo->getSettings();
    return s ? *s : defaultSettings();
}

// The steps depend on their order. Shorthands are expanded before any attribute is read, the walk
// gathers margins and dimensions in its state, and border defaults come before the indents and
// margins that add up border widths.
void FPAssigner::evaluateObjectProperties()
{
    FObject* fo = m_fo;
    const KvName foName = fo->getFOName();
    const FPName writingMode(KN_writing_mode);
    const bool writingModeApplies = fo->isApplicableProperty(writingMode);
    FObject* parent = fo->getParentFO();

    WalkState state;
    // An FO to which writing-mode does not apply takes over its parent's direction. A flow or
    // static-content, or an FO without a parent, uses its computed writing-mode instead.
    if (!writingModeApplies && parent && foName != KvName(KN_flow) && foName != KvName(KN_static_content))
        state.correspondence = parent->getDirectionCode();
    else
        state.correspondence = directionCodeOf(fo->getComputedValue(writingMode));
    uint32_t directionCode = state.correspondence;

    // Without attributes there is nothing to expand or evaluate. The direction code and the flag
    // are still set, since they count as the result of the evaluation.
    if (!fo->hasAttributes()) {
        fo->setDirectionCode(directionCode);
        fo->setNodeFlag(FOFlag::propertiesResolved, true);
        return;
    }

    // Areas read the FO's values under the same lock, so they never see half an evaluation.
    KvMutex traitHold(fo->getTraitReadLock());

    // Stays null on the first evaluation. Later it holds the old values, and it also tells the
    // steps below that this is a repeated run.
    KvPtr<KvNamedValueMap> previous;
    if (!fo->hasNodeFlag(FOFlag::propertiesResolved)) {
        expandShorthandProperties();
    } else {
        // The old values have to be cleared, because the walk skips a property that already has a
        // value and would otherwise keep every stale one. This lock covers only the copy and the
        // clearing; the trait lock taken above it is held until the function returns.
        KvMutex hold(fo->getSpecifiedLock());
        KvNamedValueMap* specified = fo->getSpecifiedValues();
        previous = specified->clone();
        specified->clear();
    }

    FPEvaluator evaluator(fo);

    const FPName fontSize(KN_font_size);
    // A font-size that fails the check or is negative gets its attribute set to null, so the walk
    // passes over it. A good one is stored here, and the walk skips it because the value is
    // present.
    if (const KvValue given = fo->getAttributeValue(fontSize); !given.isNull()) {
        KvValue v = evaluator.evaluatePropertyValue(given, fontSize);
        if (!fontSize.checkPropertyValue(v)) {
            fo->reportError(DRERR_INVALID_PROPERTY_VALUE, fontSize.getQName().toString(), given.toString());
            fo->setPropertyAttribute(fontSize, KvValue());
        } else if (isNegativeNumber(v)) {
            // A negative size is no error: the FO keeps its inherited size.
            fo->setPropertyAttribute(fontSize, KvValue());
            fo->setNodeFlag(FOFlag::hasFontSize, false);
        } else {
            fo->setPropertyValue(fontSize, v);
            fo->setNodeFlag(FOFlag::hasFontSize, true);
        }
    }

    if (const KvValue given = fo->getAttributeValue(writingMode); !given.isNull()) {
        KvValue v = evaluator.evaluatePropertyValue(given, writingMode);
        if (!writingMode.checkPropertyValue(v)) {
            fo->reportError(DRERR_INVALID_PROPERTY_VALUE, writingMode.getQName().toString(), given.toString());
            fo->setPropertyAttribute(writingMode, KvValue());
        } else if (writingModeApplies || !parent) {
            fo->setPropertyValue(writingMode, v);
            directionCode = directionCodeOf(v);
            if (foName == KvName(KN_simple_page_master))
                state.correspondence = directionCode;
        }
    }
    fo->setDirectionCode(directionCode);

    const FPName lineHeight(KN_line_height);
    if (!fo->hasPropertyValue(lineHeight)) {
        if (KvValue given = fo->getAttributeValue(lineHeight); !given.isNull()) {
            // Completion comes before evaluation, so the components filled in from the computed
            // value are evaluated and checked together with the given ones.
            completeCompoundValue(lineHeight, given);
            KvValue v = evaluator.evaluatePropertyValue(given, lineHeight);
            // An invalid value is reported by the walk, which meets the attribute again.
            if (lineHeight.checkPropertyValue(v))
                fo->setPropertyValue(lineHeight, v);
        }
    }

    FContext* context = fo->getFContext();
    const Groups& g = groups();
    const KvWritingMode correspondence(state.correspondence);

    {
        // Each attribute gives at most one value, most of them out of code order: one block
        // of about the right size, rather than a doubling after every few inserts.
        KvMutex hold(fo->getSpecifiedLock());
        KvNamedValueMap* specified = fo->getSpecifiedValues();
        specified->reserve(specified->getLength() + fo->getStoredAttributeCount());
    }
    // Evaluation rewrites attributes only in place (with null), so the indices hold.
    for (int32_t i = 0; i < fo->getStoredAttributeCount(); ++i) {
        const FPName name(fo->getAttributeAt(i).namespaceUri, fo->getAttributeAt(i).localName);
        // Shorthands are skipped because their components are attributes of their own by now. A
        // value already present comes from the steps above or from an absolute property mapped
        // earlier: border-top-width met first keeps border-before-width from being evaluated, and
        // met second it overwrites it, so the absolute one wins in either order.
        if (!name.isProperty() || name.isShorthand() || fo->hasPropertyValue(name))
            continue;
        const KvValue attribute = fo->getAttributeAt(i).value;
        if (attribute.isNull())
            continue;
        const KvNameEnum code = name.getName();

        KvValue value = evaluator.evaluatePropertyValue(attribute, name);
        KvName failed;
        if (!name.checkPropertyValue(value, &failed)) {
            // During reformatting an invalid value is passed over without a report, and its
            // attribute stays as it is.
            if (context && context->isReformatting())
                continue;
            UnicodeString qname = name.getQName().toString();
            UnicodeString text = attribute.toString();
            // When the check names a component, the report points at it, as in
            // keep-together.within-page, and quotes the text of that component if there is one.
            if (!failed.isNull() && value.isCompound()) {
                qname.append(u'.').append(failed.toString());
                const KvValue& item = value.getNamedItem(failed);
                if (!item.isNull())
                    text = item.toString();
            }
            fo->reportError(DRERR_INVALID_PROPERTY_VALUE, qname, text);
            fo->setPropertyAttribute(name, KvValue());
            continue;
        }

        applyPropertyRules(fo, name, value, attribute);

        if (value.isCompound() && !value.isColor()) {
            if (isRelativeBorderWidth(code)) {
                // A width that gives only its conditionality has no length to draw with, so it
                // gets the medium width from the settings. A length component or a plain part is
                // left alone.
                if (value.getNamedItem(KvName(KN_length)).isNull() && value.getNamedItem(KvName()).isNull())
                    value.setNamedItem(KvName(KN_length), KvValue(settings().getBorderMediumWidth()));
            } else if (code == KN_keep_together) {
                const KvValue computed = fo->getComputedValue(name);
                for (KvNameEnum component : {KN_within_line, KN_within_column, KN_within_page}) {
                    // A component the attribute leaves out is taken from the computed value: its
                    // own component first, then its plain part, or the whole value if it is not
                    // compound. If only within-page is given and the computed value is a plain
                    // auto, within-line and within-column become auto.
                    if (!value.getNamedItem(KvName(component)).isNull())
                        continue;
                    KvValue inherited = computed;
                    if (computed.isCompound()) {
                        inherited = computed.getNamedItem(KvName(component));
                        if (inherited.isNull())
                            inherited = computed.getNamedItem(KvName());
                    }
                    if (!inherited.isNull())
                        value.setNamedItem(KvName(component), inherited);
                }
            } else if (code == KN_leader_length || code == KN_line_height) {
                completeCompoundValue(name, value);
            }
        } else if (name.isExtProperty()) {
            if (code == KN_base_uri) {
                // The computed base is read before the new value is stored below. A relative URI
                // is resolved against it only if that base is absolute; otherwise the value stays
                // as given.
                const KvUri base(fo->getComputedValue(name).getUriValue());
                if (base.isAbsolute())
                    value = KvValue(KvUri(base, value.getUriValue()).toString());
            } else if (code == KN_diagonal_border_style || code == KN_reverse_diagonal_border_style) {
                // The border flag brings the FO to the border step after the walk, and the extras
                // flag lets that step go on to the diagonal colours.
                if (!value.isName(KvName(KN_none)))
                    fo->setNodeFlag(FOFlag::hasBorder | FOFlag::hasBorderExtras, true);
            } else if (isCornerRadiusOrShadow(code)) {
                fo->setNodeFlag(FOFlag::hasBorder | FOFlag::hasBorderExtras, true);
            }
        }

        fo->setPropertyValue(name, value);

        const KvName group = name.getGroup();
        if (group == g.areaDimension) {
            state.rememberDimension(code, value);
        } else if (group == g.blockAndLine) {
            if (isWhiteSpaceProperty(code))
                fo->setNodeFlag(FOFlag::hasWhiteSpaceHandling, true);
        } else if (group == g.borderPaddingBackground) {
            const KvNameEnum shorthand = name.getShorthandName();
            if (shorthand == KN_background) {
                if (!fo->hasNodeFlag(FOFlag::hasBackground)) {
                    // Only a background that can show sets the flag: a colour that is not
                    // transparent, or an image that is neither empty nor none.
                    const bool color = code == KN_background_color && value.isColor() &&
                                       !value.getColorValue().isTransparent();
                    const bool image = code == KN_background_image && !isEmptyValue(value) &&
                                       !value.isName(KvName(KN_none));
                    if (color || image)
                        fo->setNodeFlag(FOFlag::hasBackground, true);
                }
            } else if (shorthand == KN_border) {
                fo->setNodeFlag(FOFlag::hasBorder, true);
            } else if (shorthand == KN_padding) {
                fo->setNodeFlag(FOFlag::hasPadding, true);
            }
        } else if (group == g.marginBlock || group == g.marginInline) {
            // The inheritable members of the margin groups, such as start-indent, do not count as
            // a margin or space of the FO.
            if (!name.isInheritable())
                fo->setNodeFlag(FOFlag::hasMarginOrSpace, true);
        }

        if (code == KN_white_space_tab_treatment) {
            fo->setNodeFlag(FOFlag::hasWhiteSpaceHandling, true);
            // The value stays, so a re-evaluation would only repeat the report.
            if (!previous)
                fo->reportError(DRERR_DEPRECATED_PROPERTY, name.getQName().toString());
        }

        // Only properties that disappear in favour of a relative one are mapped here. Dimensions
        // wait until after the walk, because width and its minimum and maximum form one range and
        // may come in any order.
        if (name.getTraitMapping() != KvName(KN_Disappears) || group == g.areaDimension)
            continue;
        const FPName relative(DRSide::toRelativeName(name.getName(), correspondence));
        if (relative.isUndefined() || relative.getName() == name.getName())
            continue;
        const KvNameEnum relativeCode = relative.getName();
        if (code == KN_margin_top || code == KN_margin_bottom || code == KN_margin_left || code == KN_margin_right) {
            if (value.isName(KvName(KN_auto)))
                continue;
            const bool startOrEnd = relativeCode == KN_space_start || relativeCode == KN_space_end;
            // An inline FO takes start and end margins directly as spaces, and its other margins
            // are not mapped. For other FOs the start and end margins are kept for the indents,
            // while the remaining two become spaces: under lr-tb a margin-top of 10pt gives a
            // space-before of 10pt with retain.
            if (fo->isInline()) {
                if (startOrEnd)
                    fo->setPropertyValue(relative, value);
            } else if (startOrEnd) {
                (relativeCode == KN_space_start ? state.startMargin : state.endMargin) = value;
            } else {
                // A margin keeps its space at a break, unlike a space given as such.
                KvValue space = value;
                space.setNamedItem(KvName(KN_conditionality), KvValue(KvName(KN_retain)));
                fo->setPropertyValue(relative, space);
            }
            continue;
        }
        KvValue mapped = value;
        // The mapped value replaces the relative one, so a retain set on the relative attribute
        // has to be carried over. Reading the attribute and not the stored value makes this
        // independent of attribute order: padding-top of 6pt with padding-before.conditionality of
        // retain gives 6pt with retain.
        if (carriesRetain(fo->getAttributeValue(relative)))
            mapped.setNamedItem(KvName(KN_conditionality), KvValue(KvName(KN_retain)));
        fo->setPropertyValue(relative, mapped);
    }

    // This has to run before the steps below: it sets the width of a side without a visible style
    // to 0pt, and cells, indents and margins read these widths.
    if (fo->hasNodeFlag(FOFlag::hasBorder | FOFlag::hasPadding))
        resolveBorderProperties();
    if (auto* cell = kvCast<FOTableCell>(fo))
        cell->takeBordersFromProperties();
    // Dimensions follow the FO's own direction code, not the correspondence used for the other
    // absolute properties.
    if (state.dimensionSeen)
        mapDimensionProperties(directionCode, state.width, state.minWidth, state.maxWidth, state.height,
                               state.minHeight, state.maxHeight);
    if ((!state.startMargin.isNull() || !state.endMargin.isNull()) &&
        fo->getApplicablePropertyGroups().contains(g.marginBlock))
        computeIndentsFromMargins(state.startMargin, state.endMargin);
    // This comes after the indents are computed, because the start and end margins are derived
    // from them.
    if (foName == KvName(KN_region_body) || foName == KvName(KN_simple_page_master))
        computeMarginsFromIndents(correspondence);

    if (previous) {
        // What formatting code stored meanwhile, and what no attribute derives again, stays.
        KvMutex hold(fo->getSpecifiedLock());
        KvNamedValueMap* specified = fo->getSpecifiedValues();
        for (const KvNamedValueMap::Entry& entry : *previous) {
            // New values win; an old one returns only where this run stored nothing under its
            // name.
            if (!specified->hasNamedItem(entry.name))
                specified->setNamedItem(entry.name, entry.value);
        }
    }
    fo->setNodeFlag(FOFlag::propertiesResolved, true);

    // The text is taken last, so it also sees a character value restored from the previous
    // evaluation.
    if (foName == KvName(KN_character)) {
        const KvValue character = fo->getPropertyValue(FPName(KN_character));
        if (!character.isNull())
            fo->setText(character.getStringValue());
    }
}

} // namespace DroEngine
