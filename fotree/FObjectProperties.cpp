// Property storage and access on an FO: attributes parsed at load, specified values, override
// values and the computed-value cache, read in that fixed order.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "Area.h"
#include "Formatter.h"
#include "common/KvChar.h"
#include "common/KvNameEnum.h"
#include "common/KvParser.h"
#include "common/KvWritingMode.h"
#include "common/KvXmlParser.h"
#include "common/KvXmlUtil.h"
#include "font/DRStringWithGlyphInfo.h"
#include "formatter/FContext.h"
#include "fotree/FOFlows.h"
#include "fotree/FOMarkers.h"
#include "fotree/FOPageMasters.h"
#include "fotree/FOTree.h"
#include "fotree/FObject.h"
#include "properties/FPEvaluator.h"
#include "settings/DRSettings.h"

namespace DroEngine {

namespace {

// A missing map, a missing key and a stored null all come back as nullptr, so writing a null has
// the same effect on a read as having no entry. The pointer leads into the map: copy the value
// before the entry can change.
const KvValue* findIn(const KvNamedValueMap* map, KvName key) noexcept
{
    if (!map)
        return nullptr;
    const KvValue& v = map->getNamedItemFast(key);
    return v.isNull() ? nullptr : &v;
}

// The built-in options, for FOs outside a formatter's tree.
DRSettings& settingsOf(const FObject* fo)
{
    if (DRSettings* s = fo->getSettings())
        return *s;
    // Built on the first call and then shared by every FO without settings of its own, so a change
    // made through the returned reference would reach all of them.
    static DRSettings defaults;
    return defaults;
}

// The properties that getPropertyValue answers with a zero length, without looking at attributes
// or parents, when the FO's border and padding flags are clear. A name added here must be covered
// by those flags, or a given value would be read as zero.
bool isBorderWidthOrPadding(KvNameEnum name) noexcept
{
    switch (name) {
    case KN_border_after_width:
    case KN_border_before_width:
    case KN_border_bottom_width:
    case KN_border_end_width:
    case KN_border_left_width:
    case KN_border_right_width:
    case KN_border_start_width:
    case KN_border_top_width:
    case KN_padding_after:
    case KN_padding_before:
    case KN_padding_bottom:
    case KN_padding_end:
    case KN_padding_left:
    case KN_padding_right:
    case KN_padding_start:
    case KN_padding_top:
        return true;
    default:
        return false;
    }
}

// The components that a font size may scale. Others, such as a precedence, can also be plain
// numbers but must not turn into lengths, so they are left out. The zero code stands for a value
// given without a component name.
bool isLineHeightComponent(KvName component) noexcept
{
    const KvNameEnum c = component;
    return c == KvNameEnum{} || c == KN_minimum || c == KN_optimum || c == KN_maximum;
}

// Turns the NaN that the reference functions below return for "no reference area" into a null
// value, which callers take as "no base" and leave the percentage as it is.
KvValue lengthOrNull(float length)
{
    return std::isnan(length) ? KvValue() : KvValue(KvLength(length));
}

// The reference-area dimensions a percentage of an area's property is taken of.
float referenceIPDim(const Area* area, bool perpendicular)
{
    const Area* ref = area ? area->getContainingReferenceArea() : nullptr;
    if (!ref)
        return NAN;
    // The perpendicular case swaps the axes: the caller's inline direction then runs along the
    // block direction of the reference area.
    return perpendicular ? ref->getBPDimRange().getLength() : ref->getIPDimRange().getLength();
}

// The block dimension is the inline one with the axes swapped, so an already perpendicular caller
// gets the inline dimension of the reference area.
float referenceBPDim(const Area* area, bool perpendicular)
{
    return referenceIPDim(area, !perpendicular);
}

// Maps the physical width to a logical axis. For horizontal text the width is the inline
// dimension, for vertical text the block one, and a quarter turn swaps them; turned and vertical
// together cancel out. Without a reference area the result is NaN.
float referenceWidth(const Area* area, bool rotated)
{
    const Area* ref = area ? area->getContainingReferenceArea() : nullptr;
    const bool vertical = ref && ref->getWritingMode().isVerticalText();
    return referenceIPDim(area, rotated != vertical);
}

float referenceHeight(const Area* area, bool rotated)
{
    return referenceWidth(area, !rotated);
}

// reference-orientation rounded to a multiple of 90 (halves away from zero), in [0, 360).
int32_t roundedOrientation(const KvValue& v)
{
    // NaN is caught before the cast below, since converting it to an integer is undefined.
    const double angle = v.getRealValue();
    if (std::isnan(angle))
        return 0;
    // The remainder of a negative number is negative in C++, hence the added 4: -90 gives quarter
    // -1, then 3, then 270. 450 gives 5, then 1, then 90, and 45 rounds up to 90.
    const auto quarter = static_cast<int64_t>(std::round(angle / 90.0));
    return static_cast<int32_t>(((quarter % 4) + 4) % 4) * 90;
}

// Returned as a plain number, not a length, so that resolveLineHeight scales it by the font size
// just like a number the document gave.
KvValue normalLineHeight(const FObject* fo)
{
    return KvValue(static_cast<double>(settingsOf(fo).getNormalLineHeight()), KU_NUMBER);
}

// line-height: "normal" is the option's number; a number scales the context's font size.
KvValue resolveLineHeight(FObject* fo, const KvValue& v, FObject* fontSizeContext, bool normalize)
{
    // Without a context a number stays a number, so that descendants inherit the factor and apply
    // it to their own font size. With one, 1.2 at a font size of 10pt becomes 12pt. Values that
    // are not plain numbers are never scaled.
    KvValue r = v.isName(KvName(KN_normal)) ? normalLineHeight(fo) : v;
    if (r.isPlainNumber()) {
        if (!fontSizeContext)
            return r;
        return KvValue(KvLength(static_cast<float>(r.getRealValue()) * fontSizeContext->getFontSize().toPoints()));
    }
    return normalize ? r.normalizeUnit() : r;
}

// The context's numbers applied to a line-height read without one; a compound's components
// each, as a specified compound is resolved.
KvValue resolveLineHeightItems(FObject* fo, const KvValue& v, FObject* fontSizeContext)
{
    if (!v.isCompound())
        return resolveLineHeight(fo, v, fontSizeContext, true);
    // The entries are walked in the original while the results go into the clone, so the walk is
    // not disturbed and the inherited value stays unscaled for other readers. Units are normalised
    // once at the end, which is why the components are resolved without it.
    KvPtr<KvNamedValueMap> items = v.getNamedValueMap()->clone();
    for (const KvNamedValueMap::Entry& entry : *v.getNamedValueMap())
        if (isLineHeightComponent(entry.name))
            items->setNamedItem(entry.name, resolveLineHeight(fo, entry.value, fontSizeContext, false));
    return KvValue(items.get()).normalizeUnit();
}

// One count for the whole process, not one per tree: a counted write to any FO makes the kept
// reads of all FOs stale. That costs some repeated reads but needs no tracking of which read rests
// on which FO.
std::atomic<uint64_t> propertyWrites{0};
// Set by the first write of text-transform and not cleared here, even when the value is removed
// later. False therefore says more than true: true only means that a value may be in effect
// somewhere.
std::atomic<bool> textTransformGiven{false};

void noteGiven(FPName name) noexcept
{
    if (name.getName() == KvName(KN_text_transform))
        textTransformGiven.store(true, std::memory_order_relaxed);
}

} // namespace

// Take the count before computing a value and store it with the result. Taken afterwards, it could
// mark a value as current although a write came in during the computation.
uint64_t FObject::getPropertyWriteCount() noexcept
{
    return propertyWrites.load(std::memory_order_acquire);
}

void FObject::notePropertyWrite() const noexcept
{
    // On its first entry nothing below the FO has been entered and it keeps nothing while it
    // resolves its own properties: its writes then rest on nothing.
    if (hasNodeFlag(FOFlag::resolvingOnEntry))
        return;
    // Writes that no kept read can rest on leave the count alone; otherwise the attributes of each
    // FO loaded during formatting would discard what the open FOs keep.
    if (changesKeptReads())
        propertyWrites.fetch_add(1, std::memory_order_acq_rel);
}

bool FObject::isTextTransformGiven() noexcept
{
    return textTransformGiven.load(std::memory_order_relaxed);
}

// ---- Writing --------------------------------------------------------------------------

void FObject::setAttributeEx(KvName namespaceUri, KvName prefix, KvName localName, const UnicodeString& text)
{
    // The name is tried as given, then in the FO's own namespace if it has no prefix, or as a
    // standard property if it has the extension one. What is still unknown after that is reported
    // and dropped.
    FPName name(namespaceUri, localName);
    if (!name.isProperty()) {
        const KvName extension = getExtensionNamespaceUri();
        if (namespaceUri.isNull()) {
            name = FPName(getNamespaceUri(), localName);
            if (!name.isProperty()) {
                ReformatFlagGuard guard(this);
                reportError(DRERR_UNKNOWN_PROPERTY, localName.toString());
                return;
            }
        } else if (namespaceUri == extension) {
            // A standard property written with the extension prefix is taken as the property.
            name = FPName(localName);
            if (!name.isProperty()) {
                ReformatFlagGuard guard(this);
                reportError(DRERR_UNKNOWN_EXTENSION_PROPERTY,
                            KvXmlUtil::makeQName(prefix.toString(), localName.toString()));
                return;
            }
        } else {
            // Attributes of other namespaces are stored as plain text: they are not parsed as
            // property values and do not count as property writes.
            KvElement::setAttributeNS(namespaceUri, prefix, localName, KvValue(text));
            return;
        }
    }
    // Blank text counts as no attribute at all, so the property is inherited or takes its initial
    // value. Properties that take a character are exempt, because a space is a real value for
    // them.
    if (!name.takesCharacter() && KvChar::isEmptyOrWhitespace(text)) {
        // A region named explicitly with nothing keeps the empty name, so that it is reported
        // when the region is formatted rather than taking its default name unnoticed.
        if (name.getName() == KN_region_name)
            setPropertyAttribute(name, KvValue(KvName()));
        return;
    }
    // The same text can parse differently by mode, so the mode goes along with the text to the
    // parser's store of parsed values as well.
    int32_t mode = KvParser::MODE_GENERAL;
    if (name.takesNumeric())
        mode = name.takesColor() ? KvParser::MODE_COLOR : KvParser::MODE_NUMERIC;
    // Documents repeat the same few values ("10pt", "bold"): while loading, each distinct
    // text is parsed once.
    KvXmlParser* parser = getParser();
    const KvValue parsed = parser && parser->isDelivering() ? parser->getParsedAttributeValue(text, mode)
                                                            : KvParser::parse(text, mode);

    const KvName nsUri = name.getNamespaceUri();
    // The names differ when one component is written, as in space-before.optimum, where the
    // property itself is space-before. The component is merged into a copy of the attribute, which
    // is then stored whole, so components given earlier are kept.
    if (localName != name.getLocalName()) {
        const KvName component = FPName::getSubPartFromCompoundName(localName);
        if (!component.isNull()) {
            if (!name.takesComponent(component)) {
                ReformatFlagGuard guard(this);
                reportError(DRERR_INVALID_COMPOUND_PROPERTY, localName.toString());
                return;
            }
            KvValue current = getAttributeNS(nsUri, name.getLocalName());
            current.setNamedItem(component, parsed);
            setPropertyAttribute(name, current);
            return;
        }
    }
    // A plain value that follows its components must not wipe them out. With
    // space-before.conditionality given first, space-before="10pt" is added to the compound under
    // the empty component name, and the conditionality stays.
    if (name.takesCompoundValue()) {
        const KvValue* current = findAttributeNS(nsUri, name.getLocalName());
        if (current && current->isCompound()) {
            KvValue merged = *current;
            merged.setNamedItem(KvName(), parsed);
            setPropertyAttribute(name, merged);
            return;
        }
    }
    setPropertyAttribute(name, parsed);
}

// Property attributes should be written through here rather than by setAttributeNS directly, which
// would leave kept reads standing and text-transform unnoticed.
void FObject::setPropertyAttribute(FPName name, const KvValue& value)
{
    notePropertyWrite();
    noteGiven(name);
    setAttributeNS(name.getNamespaceUri(), name.getPrefix(), name.getLocalName(), value);
}

// A removal changes reads as much as a write does: this FO and its descendants may now inherit a
// value or fall back to the initial one.
void FObject::removePropertyAttribute(FPName name)
{
    notePropertyWrite();
    removeAttributeNS(name.getNamespaceUri(), name.getLocalName());
}

void FObject::setPropertyValue(FPName name, const KvValue& value)
{
    notePropertyWrite();
    noteGiven(name);
    KvMutex hold(m_specifiedLock);
    m_specifiedValues.setNamedItem(name.getName(), value);
}

void FObject::setOverrideValue(FPName name, const KvValue& value)
{
    notePropertyWrite();
    noteGiven(name);
    // Storing a null hides nothing, as findIn passes over it, so no map is made just to hold one.
    // In an existing map a null takes the place of the earlier override and uncovers the specified
    // value.
    if (value.isNull() && !m_overrideValues)
        return;
    if (!m_overrideValues)
        m_overrideValues = new KvNamedValueMap;
    m_overrideValues->setNamedItem(name.getName(), value);
}

void FObject::removeOverrideValue(FPName name)
{
    notePropertyWrite();
    if (m_overrideValues)
        m_overrideValues->removeNamedItem(name.getName());
}

void FObject::clearOverrideValues()
{
    notePropertyWrite();
    m_overrideValues = nullptr;
}

// Turns the attribute, or the inherited or initial value if there is none, into the specified
// value that getPropertyValue looks for right after the overrides. The unevaluated value is held
// on to for the error message.
void FObject::validatePropertyValue(FPName name)
{
    const KvValue given = getAttributeOrDefault(name);
    FPEvaluator evaluator(this);
    KvValue v = evaluator.evaluatePropertyValue(given, name);
    if (!name.checkPropertyValue(v)) {
        reportError(DRERR_INVALID_PROPERTY_VALUE, name.getQName().toString(), given.toString());
        v = KvValue();
        // Rewritten as null, so that later reads and evaluations pass over the bad text.
        if (hasPropertyAttribute(name))
            setPropertyAttribute(name, v);
    }
    // After a failed check this stores a null, which reads pass over. Since the attribute is null
    // by then too, the property ends up inherited or initial, as if it had not been given.
    setPropertyValue(name, v);
}

// ---- Reading --------------------------------------------------------------------------

KvValue FObject::getAttributeValue(FPName name) const
{
    return getAttributeNS(name.getNamespaceUri(), name.getLocalName());
}

bool FObject::hasPropertyAttribute(FPName name) const
{
    return hasAttributeNS(name.getNamespaceUri(), name.getLocalName());
}

bool FObject::hasPropertyAttribute(KvName namespaceUri, KvName localName) const
{
    return hasAttributeNS(namespaceUri, localName);
}

// Looks at override and specified values only. A property that is present just as an attribute
// answers false until validatePropertyValue has stored its value.
bool FObject::hasPropertyValue(FPName name) const
{
    const KvName key = name.getName();
    KvMutex hold(m_specifiedLock);
    return findIn(m_overrideValues.get(), key) || findIn(&m_specifiedValues, key);
}

bool FObject::hasOverrideValue(FPName name) const
{
    return findIn(m_overrideValues.get(), name.getName()) != nullptr;
}

KvValue FObject::getOverrideValue(FPName name) const
{
    const KvValue* v = findIn(m_overrideValues.get(), name.getName());
    return v ? *v : KvValue();
}

KvValue FObject::getPropertyValue(FPName name, Area* area, FObject* fontSizeContext)
{
    if (name.isUndefined())
        return KvValue();
    const KvName key = name.getName();
    // An override is handed out exactly as stored: percentages are not resolved and a line-height
    // number is not scaled, so whoever sets one must give the final value.
    if (const KvValue* v = findIn(m_overrideValues.get(), key))
        return *v;
    KvValue specified;
    {
        // The lock is released before the value is resolved, since finding a percentage base can
        // read further properties of this FO, and those reads take the same lock.
        KvMutex hold(m_specifiedLock);
        specified = m_specifiedValues.getNamedItemFast(key);
    }
    if (!specified.isNull())
        return resolveSpecifiedValue(name, specified, area, fontSizeContext);

    const KvNameEnum code = key;
    // The inherited number is fetched unscaled and then applied to the font size of this call's
    // context, so two callers with different contexts each get their own length from one kept
    // value.
    if (code == KN_line_height)
        return resolveLineHeightItems(this, getUnresolvedLineHeight(name, area), fontSizeContext);
    if (code == KN_writing_mode)
        return KvValue(KvWritingMode(getDirectionCode()).getName());
    // The most common unspecified reads, answered without the attributes or the parents.
    if (isBorderWidthOrPadding(code) && !hasNodeFlag(FOFlag::hasBorder | FOFlag::hasPadding))
        return KvValue(KvLength(0.0f));
    KvValue v = getAttributeOrDefault(name, area, fontSizeContext);
    // Only numbers, and lists and compounds of them, have units to normalise: the others
    // are handed on without a copy at every level of an inherited read.
    if (v.isNumber() || v.isArray() || v.isCompound())
        v = v.normalizeUnit();
    return v;
}

// No font-size context is passed on, because the kept value is shared by callers that have
// different ones; resolveLineHeightItems applies the context afterwards.
KvValue FObject::getUnresolvedLineHeight(FPName name, Area* area)
{
    // Every line and text asks again; the walk to the root is paid once while nothing is written.
    return keptWhileFormatting(keepsWhileFormatting(), &FormattingKeep::lineHeight,
                               [&] { return getAttributeOrDefault(name, area, nullptr); });
}

KvValue FObject::resolveSpecifiedValue(FPName name, const KvValue& value, Area* area, FObject* fontSizeContext)
{
    const bool lineHeight = name.getName() == KvName(KN_line_height);
    if (value.isCompound()) {
        // The store is never changed by a read: the components are resolved on a copy.
        KvPtr<KvNamedValueMap> items = value.getNamedValueMap()->clone();
        bool changed = false;
        for (const KvNamedValueMap::Entry& entry : *value.getNamedValueMap()) {
            const KvValue& item = entry.value;
            KvValue resolved = item;
            if (item.isPercentage() || item.isArray()) {
                const KvValue base = getPercentageBase(name, area);
                // Without a base, for example before an area exists, the percentage is returned
                // unresolved, and a later read that has an area can still resolve it.
                if (!base.isNull())
                    resolved = item.sumItem(base);
            } else if (lineHeight && isLineHeightComponent(entry.name)) {
                resolved = resolveLineHeight(this, item, fontSizeContext, false);
            }
            // The type is compared too, so a resolved item that compares equal but has changed its
            // type still replaces the original. If no item changed, the stored value is returned
            // and the clone is dropped.
            if (resolved != item || resolved.getValueType() != item.getValueType()) {
                items->setNamedItem(entry.name, resolved);
                changed = true;
            }
        }
        return changed ? KvValue(items.get()) : value;
    }
    KvValue v = value;
    if (v.isPercentage() || v.isArray()) {
        const KvValue base = getPercentageBase(name, area);
        if (!base.isNull())
            v = v.sumItem(base);
    }
    // Comes after the percentage step: 120% of a 10pt font is already a length of 12pt here and is
    // not scaled again, while a bare 1.2 is still a number and is scaled now.
    if (lineHeight)
        v = resolveLineHeight(this, v, fontSizeContext, false);
    return v;
}

KvValue FObject::getAttributeOrDefault(FPName name, Area* area, FObject* fontSizeContext)
{
    // A null attribute is passed over like a missing one; validatePropertyValue leaves such a null
    // in place of text it rejected.
    if (const KvValue* v = findAttributeNS(name.getNamespaceUri(), name.getLocalName()); v && !v->isNull())
        return *v;
    if (name.getName() == KvName(KN_id)) {
        // Written back, so that every later read finds the same id.
        const KvValue id(KvName(KvName::generateID(getTypeName())));
        setPropertyAttribute(name, id);
        return id;
    }
    if (name.isInheritable())
        return getComputedValue(name, area, fontSizeContext);
    return getInitialValue(name);
}

KvValue FObject::getComputedValue(FPName name, Area* area, FObject* fontSizeContext)
{
    if (!name.isProperty())
        return KvValue();
    const KvName key = name.getName();
    // Held while the value is computed, so each FO on the climb is locked after its child. The
    // lock must admit the same thread again: computing direction can ask this same FO for its
    // writing mode.
    KvMutex hold(m_computedLock);
    if (const KvValue* v = findIn(m_computedValues.get(), key))
        return *v;
    // Both depend on the area and font-size context of the call.
    const KvNameEnum code = key;
    // A value kept for these would be handed to callers with another area or font size, so neither
    // a value nor a null is kept for them.
    const bool contextual = code == KN_leader_length || code == KN_line_height;
    // A property no FO above gives (most extensions) walks to the root at every read unless
    // kept: while nothing is written, the walk finds nothing again.
    const bool keepNull = m_computedValues && !contextual;
    const uint64_t writes = getPropertyWriteCount();
    if (keepNull) {
        // The list of names that gave null counts only while its write count equals the current
        // one; any counted write since then may have supplied a value above.
        const FormattingKeep* kept = m_kept;
        if (kept && kept->nullReadsAt == writes &&
            std::find(kept->nullReads.begin(), kept->nullReads.end(), key) != kept->nullReads.end())
            return KvValue();
    }
    KvValue v = computeValue(name, area, fontSizeContext);
    if (m_computedValues && !v.isNull() && !contextual) {
        // Found values are kept without a write count, unlike nulls, so they stay in this map
        // whatever is written to the ancestors afterwards.
        m_computedValues->setNamedItem(key, v);
    } else if (keepNull && v.isNull() && getPropertyWriteCount() == writes && keepsWhileFormatting()) {
        FormattingKeep& kept = formattingKeep();
        // Names from before the last write are dropped before the first new one is added, so the
        // whole list shares a single count. The comparison above keeps out a null whose walk was
        // overtaken by a write.
        if (kept.nullReadsAt != writes) {
            kept.nullReads.clear();
            kept.nullReadsAt = writes;
        }
        kept.nullReads.push_back(key);
    }
    return v;
}

// Passes over the FO's own override, specified value and attribute, and gives what the property
// would be had the FO not set it.
KvValue FObject::getInheritedOrInitialValue(FPName name)
{
    return name.isInheritable() ? getComputedValue(name) : getInitialValue(name);
}

KvValue FObject::computeValue(FPName name, Area* area, FObject* fontSizeContext)
{
    if (!name.isInheritable())
        return fromParent(name);
    FObject* parent = getParentFO();
    if (!parent) {
        KvDocument* document = getOwnerDocument();
        // The root, and an FO read with no area to place it, have nothing to inherit from.
        if (!area || (document && document->getDocumentElement() == this))
            return getInitialValue(name);
        // Content formatted away from its place (a retrieved marker, a cloned FO): the FO of
        // the nearest enclosing area that this FO did not generate stands in for the parent.
        for (Area* a = area->getParentArea(); a && !parent; a = a->getParentArea()) {
            FObject* fo = a->getGeneratedBy();
            if (!fo)
                return getInitialValue(name);
            // Areas made by this FO or by its own descendants are skipped: inheriting from them
            // would lead the climb back to this FO.
            if (fo != this && !fo->isDescendantOf(this)) {
                parent = fo;
                // The stand-in asks from its own area on up, so that two such FOs never
                // stand in for each other.
                area = a;
            }
        }
        if (!parent)
            return getInitialValue(name);
    }
    // Content inside a marker inherits from the place that retrieves it, not from the marker's own
    // ancestors. Where no such place is found, the initial value applies.
    if (FOMarker::isMarkerLike(parent, false)) {
        parent = findRetrievePoint(parent, nullptr, area);
        if (!parent)
            return getInitialValue(name);
    }
    const KvNameEnum code = name;
    // The regions of a page master start with zero indents, whatever was set on the FOs above.
    if ((code == KN_start_indent || code == KN_end_indent) && parent->getFOName() == KvName(KN_simple_page_master))
        return KvValue(KvLength(0.0f));
    if (code == KN_writing_mode || code == KN_direction) {
        // While pages are made, a page sequence that takes its writing mode from the page
        // master's region passes the region's values on.
        FContext* context = getFContext();
        FObject* region = context ? context->pages.currentRegion : nullptr;
        auto takesRegionMode = [](FObject* fo) {
            auto* sequence = kvCast<FOPageSequence>(fo);
            return sequence && sequence->isDefaultFromPageMasterRegion(KvName(KN_writing_mode));
        };
        // Direction looks only at this FO. For a child of such a page sequence, the branch below
        // asks for the child's writing mode instead, and that request comes back through here and
        // reaches the region by way of the parent.
        if (region && (code == KN_writing_mode ? takesRegionMode(this) || takesRegionMode(parent) : takesRegionMode(this)))
            parent = region;
    }
    // Below the root, a page sequence, a footnote body or any FO that makes a reference area,
    // direction starts afresh from the writing mode: right-to-left and bottom-to-top modes give
    // rtl, the others ltr. Deeper down it is inherited as usual.
    if (code == KN_direction) {
        const KvNameEnum parentName = parent->getFOName();
        if (parentName == KN_footnote_body || parentName == KN_page_sequence || parentName == KN_root ||
            parent->generatesReferenceArea()) {
            const KvValue wm = parentName == KN_page_sequence ? getComputedValue(FPName(KN_writing_mode), area, this)
                                                              : parent->getPropertyValue(FPName(KN_writing_mode));
            return KvValue(KvWritingMode::fromName(wm.getNameValue()).isRtlOrBtt() ? KN_rtl : KN_ltr);
        }
    }
    // The climb goes one FO at a time through the parent's full read, so an override or specified
    // value there wins over its attributes. The area and font-size context of the first caller
    // travel along.
    return parent->getPropertyValue(name, area, fontSizeContext);
}

KvValue FObject::getInitialValue(FPName name)
{
    if (name.isUndefined())
        return KvValue();
    const KvValue v = name.getInitialValue();
    // A keyword is resolved for this FO before it is returned. A null from the property table
    // means that the value depends on the settings or on the FO, and computedInitialValue supplies
    // it.
    if (v.isName()) {
        FPEvaluator evaluator(this);
        return evaluator.resolveKeywordValue(v.getNameValue(), name);
    }
    if (!v.isNull())
        return v;
    return computedInitialValue(name);
}

KvValue FObject::computedInitialValue(FPName name)
{
    switch (static_cast<KvNameEnum>(name)) {
    case KN_color:
    case KN_line_number_color:
        return KvValue(settingsOf(this).getDefaultColor());
    case KN_font_family:
    case KN_annotation_font_family:
    case KN_line_number_font_family:
        return KvValue(settingsOf(this).getDefaultFontFamily());
    case KN_border_after_color:
    case KN_border_before_color:
    case KN_border_bottom_color:
    case KN_border_end_color:
    case KN_border_left_color:
    case KN_border_right_color:
    case KN_border_start_color:
    case KN_border_top_color:
    case KN_change_bar_color:
    case KN_annotation_text_color:
    case KN_diagonal_border_color:
    case KN_reverse_diagonal_border_color:
    case KN_revision_bar_color:
        // These default to the color of the FO itself, including an inherited one, so the read
        // starts at this FO and not at its parent.
        return getPropertyValue(FPName(KN_color), nullptr, this);
    case KN_border_after_precedence:
    case KN_border_before_precedence:
    case KN_border_end_precedence:
    case KN_border_start_precedence:
        // The larger number wins where borders meet, so a table (6) beats a cell (5), and a cell
        // beats a row (3). A table footer falls under the default and gets 0.
        switch (static_cast<KvNameEnum>(getFOName())) {
        case KN_table:
            return KvValue(int32_t{6});
        case KN_table_cell:
            return KvValue(int32_t{5});
        case KN_table_column:
            return KvValue(int32_t{4});
        case KN_table_row:
            return KvValue(int32_t{3});
        case KN_table_body:
            return KvValue(int32_t{2});
        case KN_table_header:
            return KvValue(int32_t{1});
        default:
            return KvValue(int32_t{0});
        }
    case KN_space_before:
    case KN_space_after:
    case KN_space_start:
    case KN_space_end:
        return KvValue(KvLength(0.0f));
    case KN_leader_length: {
        // The maximum is the inline dimension of the reference area, or a literal 100% when there
        // is none yet. The minimum is 0pt and the optimum 12pt.
        KvValue maximum = getPercentageBase(name);
        if (maximum.isNull())
            maximum = KvValue(100.0, KU_PERCENT);
        KvValue v = KvValue::makeCompound();
        v.setNamedItem(KvName(KN_minimum), KvValue(KvLength(0.0f)));
        v.setNamedItem(KvName(KN_optimum), KvValue(KvLength(12.0f)));
        v.setNamedItem(KvName(KN_maximum), maximum);
        return v;
    }
    case KN_hyphenation_character:
        return KvValue(UnicodeString(char16_t(0x2010)));
    case KN_region_name:
        switch (static_cast<KvNameEnum>(getFOName())) {
        case KN_region_before:
            return KvValue(KN_xsl_region_before);
        case KN_region_after:
            return KvValue(KN_xsl_region_after);
        case KN_region_start:
            return KvValue(KN_xsl_region_start);
        case KN_region_end:
            return KvValue(KN_xsl_region_end);
        case KN_region_body:
            return KvValue(KN_xsl_region_body);
        default:
            return KvValue();
        }
    case KN_base_uri: {
        KvDocument* document = getOwnerDocument();
        return document ? KvValue(document->getBaseUri()) : KvValue();
    }
    case KN_destination_type:
        return KvValue(KN_xyz);
    // The title is taken from the FO's own text, trimmed, when the document gives none.
    case KN_outline_title: {
        const DroFont::DRStringWithGlyphInfo text(getInnerText().trim(), 2);
        return KvValue(text.getText());
    }
    case KN_voice_family:
        return KvValue(UnicodeString());
    default:
        return KvValue();
    }
}

// Gives the length that 100% stands for, or null when it cannot be known yet. An area passed in
// takes precedence over the context's current one, but the indents, extent, column width and
// column gap go by the context alone.
KvValue FObject::getPercentageBase(FPName name, Area* area)
{
    FContext* context = getFContext();
    if (!area && context)
        area = context->getCurrentArea();
    const KvNameEnum code = name;
    switch (code) {
    case KN_start_indent:
    case KN_end_indent: {
        const Area* ref = context ? context->getCurrentReferenceArea() : nullptr;
        return ref ? lengthOrNull(ref->getIPDimRange().getLength().toPoints()) : KvValue();
    }
    case KN_extent: {
        const Area* page = context ? context->getCurrentPage() : nullptr;
        if (!page)
            return KvValue();
        const KvNameEnum element = getFOName();
        // The before and after regions extend along the page's block axis, the other regions along
        // its inline axis.
        const bool blockAxis = element == KN_region_before || element == KN_region_after;
        return lengthOrNull((blockAxis ? page->getBPDimRange() : page->getIPDimRange()).getLength().toPoints());
    }
    case KN_column_width: {
        const Area* current = context ? context->getCurrentArea() : nullptr;
        return current ? lengthOrNull(current->getIPDimRange().getLength().toPoints()) : KvValue();
    }
    case KN_column_gap: {
        const Area* body = context ? context->getCurrentRegionBodyReferenceArea() : nullptr;
        return body ? lengthOrNull(body->getIPDimRange().getLength().toPoints()) : KvValue();
    }
    case KN_margin_top:
    case KN_margin_bottom:
    case KN_margin_left:
    case KN_margin_right:
    case KN_padding_after:
    case KN_padding_before:
    case KN_padding_bottom:
    case KN_padding_end:
    case KN_padding_left:
    case KN_padding_right:
    case KN_padding_start:
    case KN_padding_top:
    case KN_space_start:
    case KN_space_end:
    case KN_text_indent:
    case KN_last_line_end_indent:
    case KN_provisional_distance_between_starts:
    case KN_provisional_label_separation:
        // Margins and padding on all four sides use the inline dimension, the top and bottom ones
        // too: with a reference area of 400pt by 600pt in horizontal text, 5% of margin-top is
        // 20pt.
        return lengthOrNull(referenceIPDim(area, false));
    case KN_leader_length:
    case KN_leader_pattern_width:
        return lengthOrNull(referenceIPDim(area, false));
    case KN_font_size:
        // The FO's own font size cannot be the base here, as it would depend on the very
        // percentage being resolved.
        return fromParent(name);
    case KN_line_height:
    case KN_text_altitude:
    case KN_text_depth:
    case KN_annotation_font_size:
    case KN_line_continued_mark_font_size:
    case KN_line_number_font_size:
        return lengthOrNull(getFontSize().toPoints());
    case KN_baseline_shift: {
        // The shift is relative to the parent's line height. The parent is passed as its own
        // font-size context, so that a line height given as a number arrives as a length.
        FObject* parent = getFunctionParent();
        if (!parent)
            return KvValue(KvLength(0.0f));
        const DRSpace space(parent->getPropertyValue(FPName(KN_line_height), nullptr, parent), DRSpace::SSType{});
        return lengthOrNull(space.getLength().toPoints());
    }
    case KN_volume:
        return getComputedValue(name);
    default:
        break;
    }
    if (!area)
        return KvValue();
    const bool reference = generatesReferenceArea();
    // Only an FO that makes a reference area is turned by reference-orientation; for any other the
    // angle is 0 and the property is not read.
    const int32_t angle = reference ? roundedOrientation(getPropertyValue(FPName(KN_reference_orientation))) : 0;
    switch (code) {
    case KN_width:
    case KN_min_width:
    case KN_max_width:
    case KN_left:
    case KN_right:
        // A quarter turn swaps the sides. In a 400pt by 600pt reference area with horizontal text,
        // a width of 50% on an FO turned by 90 is taken of the 600pt and gives 300pt.
        return lengthOrNull(referenceWidth(area, angle == 90 || angle == 270));
    case KN_height:
    case KN_min_height:
    case KN_max_height:
    case KN_top:
    case KN_bottom:
        return lengthOrNull(referenceHeight(area, angle == 90 || angle == 270));
    case KN_block_progression_dimension:
    case KN_inline_progression_dimension:
    case KN_hyphenation_zone: {
        // These are logical dimensions, so what matters is whether the FO's inline direction,
        // after its own turn, crosses that of the area; an FO that makes no reference area follows
        // the area's axes.
        const bool perpendicular =
            reference && KvWritingMode(getDirectionCode()).isPerpendicularTo(area->getWritingMode(), angle);
        return lengthOrNull(code == KN_block_progression_dimension ? referenceBPDim(area, perpendicular)
                                                                   : referenceIPDim(area, perpendicular));
    }
    default:
        return KvValue();
    }
}

KvValue FObject::getRequiredValue(FPName name)
{
    KvValue v = getPropertyValue(name, nullptr, this);
    // An empty keyword is the mark left by an earlier failed call, so it is answered with null and
    // the error is not repeated.
    if (!v.isNull())
        return v.isName(KvName()) ? KvValue() : v;
    reportError(DRERR_MISSING_REQUIRED_PROPERTY, name.getQName().toString(), getNodeName());
    const KvNameEnum code = name;
    // A flow without a name goes to the body region. The fallback is stored as the specified
    // value, so later reads agree with it and the error is reported once.
    if (code == KN_flow_name && getFOName() == KvName(KN_flow)) {
        v = KvValue(KN_xsl_region_body);
        setPropertyValue(name, v);
    } else if (code == KN_master_reference) {
        // A missing master-reference falls back to a master-name on the same FO. If that is null
        // as well, the empty mark below is stored.
        v = getPropertyValue(FPName(KN_master_name));
        if (!v.isNull())
            setPropertyValue(name, v);
    }
    if (v.isNull()) {
        // The empty keyword: later calls find a value, answer null and report nothing.
        notePropertyWrite();
        KvMutex hold(m_specifiedLock);
        m_specifiedValues.setNamedItem(name.getName(), KvValue(KvName()));
    }
    return v;
}

FPName FObject::sourceTextName()
{
    // Made once: a namespace name is looked up by its text.
    static const FPName name{KvName(kTraitNamespaceUri), KvName(KN_text)};
    return name;
}

// Text stored as a specified value under the trait name takes precedence over the node's own text.
UnicodeString FObject::getSourceText() const
{
    const FPName text = sourceTextName();
    if (hasPropertyValue(text)) {
        KvMutex hold(m_specifiedLock);
        return m_specifiedValues.getNamedItemFast(text.getName()).getStringValue();
    }
    return getText();
}

KvNameEnum FObject::getOverflow(bool)
{
    return getPropertyValue(FPName(KN_overflow), nullptr, this).getNameValue();
}

uint32_t FObject::getEnclosingKinds() const
{
    // The FO's own bits are worked out on every call and only those from above are kept, so the
    // kept word always describes the ancestors alone.
    uint32_t own = 0;
    if (isMarker())
        own |= EnclosingKind::marker;
    if (isFolioPrefixOrSuffix() || getFOName() == KvName(KN_static_content))
        own |= EnclosingKind::repeated;
    const KvNode* parent = getParentNode();
    if (!parent || !parent->isFO())
        return own;
    // Kept only while the FO is open: the ancestors of an open FO are open too, and the walk
    // moves them (bidi splits) only within the same marker or static content.
    const bool keep = hasNodeFlag(FOFlag::beingFormatted);
    // The parent's address and the bits from above share one word. The alignment checked below
    // leaves the low bits of an address free for them.
    const auto key = reinterpret_cast<uintptr_t>(parent);
    static_assert(alignof(FObject) > EnclosingKind::mask);
    if (keep) {
        const FormattingKeep* kept = m_kept;
        const uintptr_t check = kept ? kept->enclosingCheck.load(std::memory_order_relaxed) : 0;
        // If the FO has been moved to another parent, the addresses differ and the bits are
        // gathered again. An empty word is 0 and matches no parent. A relaxed load is enough,
        // because address and bits arrive together in the one atomic word.
        if ((check & ~uintptr_t{EnclosingKind::mask}) == key)
            return own | uint32_t(check & EnclosingKind::mask);
    }
    // Nesting is bounded by the parser's depth limit.
    const uint32_t above = static_cast<const FObject*>(parent)->getEnclosingKinds();
    if (keep)
        formattingKeep().enclosingCheck.store(key | above, std::memory_order_relaxed);
    return own | above;
}

bool isMarkerLikeFO(const FObject* fo)
{
    return fo && fo->isMarkerContent();
}


} // namespace DroEngine
