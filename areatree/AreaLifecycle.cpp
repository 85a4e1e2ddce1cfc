// The life of an area: begun when layout opens it, finished when it is closed, refinished
// after later changes, and its traits written out as attributes before a renderer or the
// area-tree file sees it.
#include "Area.h"

#include <cmath>
#include <sstream>
#include <string>

#include "AreaRoot.h"
#include "AreaTree.h"
#include "areatree/FOAccess.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "areatree/UnknownArea.h"
#include "common/KvDataUri.h"
#include "common/KvDocument.h"
#include "common/KvLimits.h"
#include "common/KvXmlSerializer.h"
#include "common/KvNameEnum.h"
#include "common/KvParser.h"
#include "formatter/FContext.h"
#include "fotree/FObject.h"
#include "font/DRFont.h"
#include "graphic/DRGraphicImage.h"

namespace DroEngine {

namespace {

// The trait-mapping classes of the property table (multi-word ones are interned at load).
struct MappingClasses {
    KvName action{KN_Action};
    KvName rendering{KN_Rendering};
    KvName formattingAndRendering{"Formatting and Rendering"};
    KvName fontSelection{"Font selection"};
    KvName reference{KN_Reference};
    KvName valueChange{"Value change"};
    KvName formatting{KN_Formatting};
    KvName borderPaddingBackground{"Common Border, Padding, and Background Properties"};
};

// The names are built once, on the first call, and shared afterwards. A function-local static
// keeps the string-named ones from being looked up for each property that isCopiedProperty and
// copyTarget test.
const MappingClasses& mappingClasses()
{
    static const MappingClasses classes;
    return classes;
}

// copyTarget uses this to split the border, padding and background group: background properties
// stay on the area itself, while borders and padding may move to a child or be dropped.
bool isBackgroundLonghand(KvNameEnum name)
{
    switch (name) {
    case KN_background_attachment:
    case KN_background_color:
    case KN_background_image:
    case KN_background_repeat:
    case KN_background_position_horizontal:
    case KN_background_position_vertical:
        return true;
    default:
        return false;
    }
}

// Whether finishAttributes copies a specified property of this trait-mapping class.
bool isCopiedProperty(const Area& area, FPName property)
{
    // The tests run from the most specific to the most general, so their order decides the result.
    // Clip is refused before its mapping class is looked at, and visibility and text-transform are
    // accepted whatever class they belong to.
    const KvNameEnum name = property;
    if (name == KN_clip)
        return false;
    if (name == KN_visibility || name == KN_text_transform)
        return true;
    if (property.isNonPropertyBasedTrait())
        return true;
    const MappingClasses& c = mappingClasses();
    const KvName mapping = property.getTraitMapping();
    // Formatting properties have already done their work in layout and are left out. Overflow on a
    // viewport area is the one exception.
    if (mapping == c.formatting)
        return name == KN_overflow && area.isViewportArea();
    // Standard action properties go on each area of the object, but extension ones only on its
    // first area. An object broken over three pages therefore carries an extension action once.
    if (mapping == c.action)
        return !property.isExtProperty() || area.isFirst();
    // A class not listed here ends in false, so a property with a new mapping class is silently
    // left out of the output until it is added.
    return mapping == c.rendering || mapping == c.formattingAndRendering || mapping == c.fontSelection
           || mapping == c.reference || mapping == c.valueChange;
}

// The area a copied property is written on; null when it is skipped.
Area* copyTarget(Area* area, FPName property)
{
    // The caller has already passed the property through isCopiedProperty; this function only
    // decides where it goes.
    const KvNameEnum kind = area->getAreaName();
    const KvNameEnum name = property;
    // These three describe the image, so they go on the graphic area inside the viewport. If the
    // viewport has no child yet, they fall through and stay on the viewport.
    if (kind == KN_GraphicViewportArea && area->getFirstChildArea()
        && (name == KN_alt_text || name == KN_annotation_contents || name == KN_src))
        return area->getFirstChildArea();
    // This compares the property's group, not its trait mapping as isCopiedProperty does. The two
    // are separate columns of a property's data, and a property can pass one test and fail the
    // other.
    const bool boxGroup = property.getGroup() == mappingClasses().borderPaddingBackground;
    if (!boxGroup || isBackgroundLonghand(name))
        return area;
    // A row area gets no border or padding attributes, though its background was already accepted
    // above.
    if (kind == KN_TableRowArea)
        return nullptr;
    // When the table viewport cannot hold a border, its border and padding go to its first child.
    // With no child this returns null, and the caller skips the property.
    if (kind == KN_TableViewportArea && !area->canHaveBorder())
        return area->getFirstChildArea();
    return area;
}

// Used for specified values, so that a value already on the area wins. Computed values in
// finishAttributes are written with setTraitAttribute instead and replace what is there.
void setIfAbsent(Area* target, FPName name, const KvValue& value)
{
    if (!target->findTraitAttribute(name))
        target->setTraitAttribute(name, value);
}

// Flags are written only while they hold.
void writeFlag(Area* area, KvNameEnum name, bool on)
{
    // Removing the attribute when the flag is off matters when attributes are written again after
    // a change: an area that was last and no longer is must lose its old is-last.
    if (on)
        area->setTraitAttribute(FPName(name), KvValue(KvName(KN_true)));
    else
        area->removeTraitAttribute(FPName(name));
}

KvValue nameValue(KvName name)
{
    return KvValue(name);
}

// The flow reference area whose bit tells block layout that revision bars are to be drawn:
// the first FlowReferenceArea whose parent is a column, else the nearest normal flow or
// region reference area.
Area* findRevisionBarFlow(const Area* area)
{
    // The climb goes past flow reference areas that are not directly in a column, such as nested
    // ones, until one fits. The area's own parent chain is used, so the area must already be
    // attached.
    for (KvNode* n = area->getAncestorByName(KvName(KN_FlowReferenceArea)); n;
         n = n->getAncestorByName(KvName(KN_FlowReferenceArea))) {
        if (!n->isArea())
            break;
        Area* flow = static_cast<Area*>(static_cast<KvElement*>(n));
        const Area* parent = flow->getParentArea();
        if (flow->isFlowReferenceArea() && parent && parent->getAreaName() == KN_ColumnReferenceArea)
            return flow;
    }
    // The kinds are tried in order, so a normal flow anywhere above wins over a closer region.
    // Only the nearest ancestor of each kind is looked at; if it is not a flow reference area, the
    // next kind is tried.
    for (const KvNameEnum kind : {KN_NormalFlowReferenceArea, KN_RegionReferenceArea}) {
        KvNode* n = area->getAncestorByName(KvName(kind));
        if (n && n->isArea() && static_cast<Area*>(static_cast<KvElement*>(n))->isFlowReferenceArea())
            return static_cast<Area*>(static_cast<KvElement*>(n));
    }
    return nullptr;
}

// The URI text of the loaded image when it names a place renderers can open. The loader
// names images read from inline data by their media type only ("data:image/png"), which
// must never stand in for the data itself.
UnicodeString loadedImageUri(const DroGraphic::DRGraphicImage* image)
{
    if (!image)
        return UnicodeString();
    const UnicodeString& uri = image->getUri();
    // The prefix test ignores case, so "DATA:image/png" also gives an empty string. Callers take
    // empty to mean that there is no URI to write.
    if (uri.length() >= 5 && UnicodeString(uri, 0, 5).toLower() == UnicodeString(u"data:"))
        return UnicodeString();
    return uri;
}

void writeBackgroundImageUri(Area* area)
{
    // The loaded image's URI goes into a plain attribute beside the background-image trait, which
    // keeps the value as specified.
    const DRBackground* background = area->getBackground();
    const UnicodeString uri = loadedImageUri(background ? background->getGraphicImage() : nullptr);
    if (!uri.isEmpty())
        area->setAttribute(KvName(KN_graphic_uri), KvValue(uri));
}

// An area made without FO may still hold a background given as a data URI: renderers get
// the loaded image's own URI in its place.
void replaceDataBackgroundUri(Area* area)
{
    // Nothing changes unless three things hold: the background has a loaded image, that image has
    // a URI other than a data URI, and the trait itself holds a data URI. An ordinary file URI in
    // the trait is left as it is.
    const DRBackground* background = area->getBackground();
    const UnicodeString uri = loadedImageUri(background ? background->getGraphicImage() : nullptr);
    const KvValue* attribute = area->findTraitAttribute(FPName(KN_background_image));
    if (uri.isEmpty() || !attribute)
        return;
    if (KvDataUri(attribute->getUriValue()).getDataOffset() < 0)
        return;
    area->setTraitAttribute(FPName(KN_background_image), KvValue(uri));
}

void writeBookmarkTitle(Area* area)
{
    // A title already written is kept, and items below level 1 get none.
    const DROutlineItem* item = area->getOutlineItem();
    if (!item || item->getLevel() < 1 || area->findTraitAttribute(FPName(KN_outline_title)))
        return;
    area->setTraitAttribute(FPName(KN_outline_title), KvValue(item->getTitle()));
}

// An instream object's XML as a data URI ('%' and '#' escaped), so that a saved tree keeps the
// image it cannot name a place for; empty for no object or one larger than an image may be.
UnicodeString instreamImageData(const FObject* fo)
{
    // White space and comments may come before the embedded object, so the first element child is
    // taken rather than the first child.
    KvNode* object = fo->getFirstChild();
    while (object && !object->isElement())
        object = object->getNextSibling();
    if (!object)
        return UnicodeString();
    // The object is serialized as a document of its own, so the text can stand alone as the
    // content of a data URI.
    std::ostringstream out;
    KvPtr<KvXmlSerializer> serializer(new KvXmlSerializer());
    serializer->setOutput(&out);
    serializer->startDocument();
    KvDocument::saveNode(serializer.get(), object);
    // The limit is checked on the UTF-8 bytes before escaping, so the returned string can be
    // somewhat longer than the limit. A failed serialization gives the same empty result as an
    // oversized one.
    if (!serializer->endDocument() || out.tellp() > std::streamoff(kMaxImageSourceBytes))
        return UnicodeString();
    const UnicodeString xml = UnicodeString::fromUTF8(out.str());
    UnicodeString data(u"data:");
    data += object->getNamespaceUri() == KvName("http://www.w3.org/2000/svg") ? u"image/svg+xml," : u"application/xml,";
    // In a URI '#' would start a fragment and cut the data short, and a bare '%' would be read as
    // the start of an escape. Each source character is looked at once, so nothing is escaped
    // twice: "50% #a" becomes "50%25 %23a".
    for (int32_t i = 0; i < xml.length(); ++i) {
        const UChar c = xml.charAt(i);
        if (c == u'%')
            data += u"%25";
        else if (c == u'#')
            data += u"%23";
        else
            data += c;
    }
    return data;
}

void writeGraphicAttributes(Area* area)
{
    // An area that is not a GraphicArea, or that has no image, gives an empty URI here and skips
    // the attribute. The code for instream objects below still runs.
    const GraphicArea* graphic = kvCast<GraphicArea>(area);
    const UnicodeString uri = loadedImageUri(graphic ? graphic->getGraphicImage() : nullptr);
    if (!uri.isEmpty())
        area->setAttribute(KvName(KN_graphic_uri), KvValue(uri));
    const FObject* fo = area->getGeneratedBy();
    if (fo && fo->getFOName() == KN_instream_foreign_object) {
        // The base URI is saved with the object because relative references inside the embedded
        // XML can only be resolved against it.
        const KvValue base = readFOProperty(fo, FPName(KN_base_uri), area);
        if (!base.isNull())
            setIfAbsent(area, FPName(KN_base_uri), base);
        // Serializing the object is costly, so it is done only when the data is not there yet.
        // Later calls for the same area keep the first result.
        if (area->getAttribute(KvName(KN_image_data)).isNull()) {
            if (const UnicodeString data = instreamImageData(fo); !data.isEmpty())
                area->setAttribute(KvName(KN_image_data), KvValue(data));
        }
    }
}

// Here fo is the object that generated the area and setup the one whose properties shape it; they
// can differ. The values come from setup, while fo decides the special rules for page sequences.
void writeSpecifiedProperties(Area* area, FObject* fo, FObject* setup)
{
    const KvPtr<KvNamedValueMap> specified = foSpecifiedProperties(setup);
    if (!specified)
        return;
    // Areas made by a page sequence take no properties from the sequence itself. When another
    // object sets them up, its properties are copied except its id, since the area does not stand
    // for that object.
    const bool fromPageSequence = fo->getFOName() == KN_page_sequence;
    if (fromPageSequence && setup == fo)
        return;
    const KvValue baseUri = readFOProperty(setup, FPName(KN_base_uri), area);
    for (int32_t i = 0; i < specified->getLength(); ++i) {
        const KvNamedValueMap::Entry& entry = specified->getEntry(i);
        const FPName property(entry.name);
        if (property.isUndefined() || (fromPageSequence && entry.name == KN_id))
            continue;
        if (!isCopiedProperty(*area, property))
            continue;
        Area* target = copyTarget(area, property);
        if (!target)
            continue;
        // A URI is of use only with the base it was written against, so that base is stored on the
        // same target. A value of none is not written at all, and base-uri is excluded because it
        // is itself the base.
        if (property.takesUriSpecification() && entry.name != KN_base_uri) {
            if (entry.value.isName(KvName(KN_none)))
                continue;
            if (entry.name == KN_background_image)
                writeBackgroundImageUri(area);
            if (!baseUri.isNull())
                setIfAbsent(target, FPName(KN_base_uri), baseUri);
        }
        // A value formatting imposed (condensing's overflow) wins over the one specified.
        setIfAbsent(target, property, setup->hasOverrideValue(property) ? setup->getOverrideValue(property) : entry.value);
    }
}

void writeFontAttributes(Area* area)
{
    // Font size is written unconditionally. The other font attributes are left out when they hold
    // the usual value, so a reader must take a missing one as normal: normal style and variant,
    // weight 400, stretch 1.
    area->setTraitAttribute(FPName(KN_font_size), KvValue(area->getFontSize()));
    UnicodeString family;
    int32_t weight = 0;
    KvName style;
    float stretch = 1.0f;
    // The font actually chosen is described when there is one, as it may differ from the family
    // and weight asked for. Without one, the area's traits are used.
    if (const DroFont::DRFont* font = area->getFont(false)) {
        family = font->getFamilyName();
        // A leading '@' is only a marker on the name, so "@Sample" is written as "Sample".
        if (family.startsWith(UnicodeString(u"@")))
            family.remove(0, 1);
        weight = font->getWeight();
        switch (font->getStyle()) {
        case DroFont::DRFontStyle::Normal: style = KvName(KN_normal); break;
        case DroFont::DRFontStyle::Italic: style = KvName(KN_italic); break;
        case DroFont::DRFontStyle::Oblique: style = KvName(KN_oblique); break;
        case DroFont::DRFontStyle::Backslant: style = KvName(KN_backslant); break;
        }
        stretch = font->getStretch();
    } else {
        family = area->getTrait(FPName(KN_font_family)).getStringValue();
        weight = area->getTrait(FPName(KN_font_weight)).getIntegerValue();
        style = area->getTrait(FPName(KN_font_style)).getNameValue();
    }
    if (!family.isEmpty())
        area->setTraitAttribute(FPName(KN_font_family), KvValue(family));
    if (!style.isNull() && style != KN_normal)
        area->setTraitAttribute(FPName(KN_font_style), nameValue(style));
    // Weight 0 stands for unknown, the start value or an unset trait, and 400 is the normal
    // weight. Neither is written.
    if (weight != 0 && weight != 400)
        area->setTraitAttribute(FPName(KN_font_weight), KvValue(weight));
    const KvName variant = area->getTrait(FPName(KN_font_variant)).getNameValue();
    if (!variant.isNull() && variant != KN_normal)
        area->setTraitAttribute(FPName(KN_font_variant), nameValue(variant));
    // A specified stretch other than normal wins over the font's own. The font's factor is written
    // as a plain number, and only when it differs from 1.
    const KvValue stretchTrait = area->getTrait(FPName(KN_font_stretch));
    if (!stretchTrait.isNull() && !stretchTrait.isName(KvName(KN_normal)))
        area->setTraitAttribute(FPName(KN_font_stretch), stretchTrait);
    else if (stretch != 1.0f)
        area->setTraitAttribute(FPName(KN_font_stretch), KvValue(static_cast<double>(stretch), KU_NUMBER));
}

// The footnote flags and the run-on offset, as the engine's own traits.
void writeFootnoteAttributes(FootnoteArea* note)
{
    if (note->isDeferred())
        note->setAttribute(KvName(KN_footnote_deferred), KvValue(KvName(KN_true)));
    if (note->isRepeatedCopy())
        note->setAttribute(KvName(KN_footnote_repeated), KvValue(KvName(KN_true)));
    // Suppression can be lifted again after the attribute was written, so this flag is also
    // removed when it is off.
    if (note->isSuppressed())
        note->setAttribute(KvName(KN_footnote_suppressed), KvValue(KvName(KN_true)));
    else
        note->removeAttributeNS(KvName(), KvName(KN_footnote_suppressed));
    // NaN compares unequal to 0, so it would pass the first test; the isnan check keeps an unset
    // offset out of the output.
    if (const float offset = note->getInlineStartOffset(); offset != 0.0f && !std::isnan(offset))
        note->setAttribute(KvName(KN_run_on_offset), KvValue(KvLength(offset)));
}

void writeKindAttributes(Area* area)
{
    const KvNameEnum kind = area->getAreaName();
    // A footnote writes its own attributes and then goes on to the branch for its general kind.
    // The branches after it exclude each other: lines, block-level areas, graphics and, last, the
    // remaining inline areas.
    if (auto* note = kvCast<FootnoteArea>(area))
        writeFootnoteAttributes(note);
    if (area->isLineArea()) {
        area->setTraitAttribute(FPName(KN_baseline_after), KvValue(area->getBaselineAfter()));
        const KvName align = area->getResolvedTextAlign();
        if (!align.isNull())
            area->setTraitAttribute(FPName(KN_text_align), nameValue(align));
        // Zero and unset offsets are both left out, here and for the offsets below, so a missing
        // attribute means no shift.
        if (const KvLength offset = area->getContentAlignOffset(); !offset.isNaN() && !offset.isZero())
            area->setAttribute(KvName(KN_content_align_offset), KvValue(offset));
        return;
    }
    if (!area->isInline() && !area->isGraphic()) {
        // Block areas placed in the normal flow need almost nothing more. Orientation, page data
        // and region names belong to absolutely placed areas, so the rest of this block is
        // skipped.
        if (!area->isAbsolute()) {
            if (kind == KN_AreaRoot)
                area->setAttribute(KvName(KN_version), KvValue(UnicodeString(u"301.4")));
            else if (const TableViewportArea* table = kvCast<TableViewportArea>(area); table && !table->getBorderCollapse().isNull())
                area->setTraitAttribute(FPName(KN_border_collapse), nameValue(table->getBorderCollapse()));
            return;
        }
        // Written in degrees and only when the area is turned; a missing attribute means 0.
        if (const int32_t o = area->getReferenceOrientation(); o != 0)
            area->setTraitAttribute(FPName(KN_reference_orientation), KvValue(static_cast<double>(o), KU_DEG));
        // How far display-align moved the flow's content down.
        if (area->isFlowReferenceArea())
            if (const KvLength offset = area->getContentAlignOffset(); !offset.isNaN() && !offset.isZero())
                area->setAttribute(KvName(KN_content_align_offset), KvValue(offset));
        if (kind == KN_PageViewportArea) {
            area->setTraitAttribute(FPName(KN_page_number), KvValue(area->getPageNumber()));
            area->setTraitAttribute(FPName(KN_absolute_page_number), KvValue(area->getAbsPageNumber()));
            if (!area->getOutputVolumeInfo(KvName()).isNull() && area->getOutputVolumeBreak())
                area->setTraitAttribute(FPName(KN_output_volume_break), nameValue(KvName(KN_true)));
            const KvValue marks = area->getTrait(FPName(KN_printer_marks));
            // The details of the marks are written only when marks are asked for. An unset, none
            // or empty value skips all four.
            if (!marks.isNull() && !marks.isName(KvName(KN_none)) && !marks.getStringValue().isEmpty()) {
                for (const KvNameEnum mark : {KN_printer_marks_line_color, KN_printer_marks_line_width,
                                              KN_printer_marks_line_length, KN_printer_marks_zero_margin}) {
                    const KvValue v = area->getTrait(FPName(mark));
                    if (!v.isNull())
                        area->setTraitAttribute(FPName(mark), v);
                }
            }
            // Label and count do not depend on the printer-marks test above; each is written
            // whenever it has text.
            for (const KvNameEnum mark : {KN_printer_mark_label, KN_printer_mark_count}) {
                const KvValue v = area->getTrait(FPName(mark));
                if (!v.isNull() && !v.getStringValue().isEmpty())
                    area->setTraitAttribute(FPName(mark), v);
            }
            area->setTraitAttribute(FPName(KN_format), KvValue(area->getFormat()));
            const KvValue prefix = area->getTrait(FPName(KN_page_number_prefix));
            if (!prefix.isNull())
                area->setTraitAttribute(FPName(KN_page_number_prefix), prefix);
        } else if (kind == KN_RegionViewportArea) {
            const KvValue name = area->getTrait(FPName(KN_region_name));
            if (!name.isNull())
                area->setTraitAttribute(FPName(KN_region_name), nameValue(name.getNameValue()));
        }
        return;
    }
    // This also catches inline graphics, which the block-level test above let through. They return
    // before the baseline and text attributes.
    if (area->isGraphic()) {
        writeGraphicAttributes(area);
        return;
    }
    // finishTraitsOnLoad reads both factors back through scaleAttribute, so the names must match
    // there.
    if (const auto* viewport = kvCast<GraphicViewportArea>(area)) {
        // The scale the image is shown at, which scaling-value citations report.
        area->setAttribute(KvName(KN_scale_x), KvValue(double(viewport->getScalingX())));
        area->setAttribute(KvName(KN_scale_y), KvValue(double(viewport->getScalingY())));
    }

    area->setTraitAttribute(FPName(KN_baseline_after), KvValue(area->getBaselineAfter()));
    if (const KvLength offset = area->getBaselineOffset(); !offset.isNaN() && !offset.isZero())
        area->setTraitAttribute(FPName(KN_baseline_offset), KvValue(offset));
    // Text and form-field areas are kept out even when isLeader() holds for them; otherwise they
    // would take this branch and lose their font and text attributes.
    if (kind != KN_TextArea && kind != KN_FormFieldArea && area->isLeader()) {
        for (const KvNameEnum trait : {KN_leader_alignment, KN_leader_pattern, KN_rule_style}) {
            const KvValue v = area->getTrait(FPName(trait));
            if (!v.isNull())
                area->setTraitAttribute(FPName(trait), v);
        }
        // The repeat count and shift make sense only for a leader that repeats a pattern of child
        // areas. A leader without such children, such as a plain rule, gets just the traits above.
        if (const LeaderArea* leader = kvCast<LeaderArea>(area); leader && leader->getPatternChildCount() > 0) {
            area->setAttribute(KvName(KN_repeat_count), KvValue(leader->getRepeatCount()));
            area->setAttribute(KvName(KN_content_shift), KvValue(KvLength(leader->getContentShift())));
        }
    } else if (const BidiOverrideArea* bidi = kvCast<BidiOverrideArea>(area)) {
        if (!bidi->getDirection().isNull())
            area->setTraitAttribute(FPName(KN_direction), nameValue(bidi->getDirection()));
        // Level 0 is not written, and loading likewise ignores a level that is not above 0.
        if (bidi->getBidiLevel() > 0)
            area->setAttribute(KvName(KN_bidi_level), KvValue(bidi->getBidiLevel()));
    } else if (kind == KN_TextArea || kind == KN_FormFieldArea) {
        writeFontAttributes(area);
        if (kind == KN_FormFieldArea) {
            area->setColorAttribute();
        } else {
            area->setTraitAttribute(FPName(KN_script), nameValue(area->getScript().getScriptCode()));
            // This is kept apart from the area's width. On loading it becomes the optimum of the
            // area's inline-progression range.
            area->setTraitAttribute(FPName(KN_text_width), KvValue(area->getTextWidth()));
            if (area->isVerticalText() && area->hasNodeFlag(Area::kTextDecoration)) {
                const KvName side = area->getTrait(FPName(KN_vertical_underline_side)).getNameValue();
                if (!side.isNull())
                    area->setTraitAttribute(FPName(KN_vertical_underline_side), nameValue(side));
            }
            // Either source is enough: the flag on the text area itself or the treatment that
            // applies to the area.
            const TextArea* keeps = kvCast<TextArea>(area);
            if ((keeps && keeps->hasTextFlag(TextArea::kTextPreserveSoftHyphen)) ||
                area->getSoftHyphenTreatment(false) == KN_preserve)
                area->setTraitAttribute(FPName(KN_soft_hyphen_treatment), nameValue(KvName(KN_preserve)));
            const UnicodeString text = area->getText();
            if (!text.isEmpty())
                area->setTraitAttribute(FPName(KN_text), KvValue(text));
            // A hyphenated word part says what it stands for without the added hyphen.
            if (const TextArea* part = kvCast<TextArea>(area);
                part && (part->hasTextFlag(TextArea::kTextActualText) || area->isHyphenated()))
                area->setAttribute(KvName(KN_actual_text), KvValue(area->getActualText()));
            if (const TextArea* textArea = kvCast<TextArea>(area)) {
                if (textArea->isLineNumberArea()) {
                    // The number as given (0 none, negative hidden) and the side it stands on.
                    area->setAttribute(KvName(KN_line_number), KvValue(textArea->getLineNumber()));
                    const bool end = textArea->hasTextFlag(TextArea::kTextLineNumberEndSide);
                    area->setAttribute(KvName(KN_line_number_position), nameValue(KvName(end ? KN_end : KN_start)));
                }
                // The source text is written only when shaping or substitution changed it, and
                // only once the glyph data is finished, since before that the two texts cannot be
                // compared.
                const DroFont::DRStringWithGlyphInfo& glyphs = textArea->getTextWithGlyphInfo();
                if (glyphs.isFinished() && glyphs.getSourceText() != glyphs.getText())
                    area->setAttribute(KvName(KN_replacement_text), KvValue(glyphs.getSourceText()));
                // Glyph numbers are written in decimal with single spaces between them, so records
                // for glyphs 12 and 7 give "12 7". Empty records are skipped and leave no gap, so
                // positions in this list need not match positions in the text.
                if (glyphs.hasGlyphIDInfo()) {
                    UnicodeString ids;
                    for (const GlyphIDPosition& record : glyphs.getGlyphIDInfo()) {
                        if (record.isEmpty())
                            continue;
                        if (!ids.isEmpty())
                            ids.append(u' ');
                        ids.append(UnicodeString(std::to_string(record.glyph).c_str(), -1, US_INV));
                    }
                    area->setAttribute(KvName(KN_glyph_ids), KvValue(ids));
                }
            }
            if (area->getGlyphOrientation() != 0)
                area->setTraitAttribute(FPName(KN_glyph_orientation),
                                   KvValue(static_cast<double>(area->getGlyphOrientation()), KU_DEG));
            // The attribute carries the flag through a saved tree: finishTraitsOnLoad sets the
            // flag again when it reads "pair".
            if (area->getFlag2(Area::kFlag2KerningMark))
                area->setTraitAttribute(FPName(KN_kerning_mode), nameValue(KvName(KN_pair)));
        }
    }
    // The trait set by begin() was needed only until finish() passed it on to the flow, so it is
    // taken off before output.
    area->removeTraitAttribute(FPName(KN_change_bar));
}

// A plain attribute that holds an integer: as written, or as text read back from a file.
// Anything but a small non-negative decimal integer counts 0.
// A saved scale factor; 1 when it is missing or not a finite number of 0 or more.
float scaleAttribute(const Area* area, KvName name)
{
    // An area read from a file holds text that must be parsed first, so "1.5" gives 1.5. Values
    // that are negative, not finite or above 1000000 give 1, as does anything that is not a
    // number.
    KvValue value = area->getAttribute(name);
    if (value.isText())
        value = KvParser::parse(value.getStringValue(), KvParser::MODE_NUMERIC);
    double scale = 1.0;
    if (value.isInteger())
        scale = value.getIntegerValue();
    else if (value.isNumber())
        scale = value.getRealValue(KU_NONE);
    return std::isfinite(scale) && scale >= 0.0 && scale <= 1e6 ? static_cast<float>(scale) : 1.0f;
}

int32_t integerAttribute(const Area* area, KvName name)
{
    const KvValue value = area->getAttribute(name);
    if (!value.isText())
        return value.getIntegerValue();
    // A sign, a decimal point or any other non-digit gives 0, and so does empty text.
    const UnicodeString text = value.getStringValue().trim();
    int32_t n = 0;
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.charAt(i);
        // The size test comes before the multiplication, so n is at most 100000 there and the
        // result at most 1000009. This keeps a long run of digits from overflowing: "1234567" has
        // reached 123456 when its last digit is read, and gives 0.
        if (c < u'0' || c > u'9' || n > 100000)
            return 0;
        n = n * 10 + (c - u'0');
    }
    return n;
}

void writeSpaces(Area* area)
{
    if (!area->isNormalArea())
        return;
    // Inline areas have spaces at start and end, other normal areas before and after. The three
    // arrays run in parallel, so index 0 is the leading side and index 1 the trailing side in
    // each.
    const bool inlineLevel = area->isInline();
    const DRSide sides[2] = {inlineLevel ? DRSide::START : DRSide::BEFORE, inlineLevel ? DRSide::END : DRSide::AFTER};
    const KvNameEnum names[2] = {inlineLevel ? KN_space_start : KN_space_before, inlineLevel ? KN_space_end : KN_space_after};
    const KvNameEnum typeNames[2] = {inlineLevel ? KN_space_start_type : KN_space_before_type,
                                     inlineLevel ? KN_space_end_type : KN_space_after_type};
    for (int i = 0; i < 2; ++i) {
        const DRSpace space = area->getSpace(sides[i]);
        const KvLength l = space.getLength();
        // A zero or unset length skips the type as well, so a type attribute does not appear
        // without its space.
        if (l.isNaN() || l.isZero())
            continue;
        area->setTraitAttribute(FPName(names[i]), KvValue(l));
        // Spaces made by text spacing (automatic spacing, trimming, hanging) say which they are.
        if (space.getSpaceType() != 0 && area->getAreaName() == KN_TextArea)
            area->setAttribute(KvName(typeNames[i]), KvValue(static_cast<int32_t>(space.getSpaceType())));
    }
}

} // namespace

void Area::begin()
{
    // Cleared again by finish().
    setNodeFlag(kInProgress, true);
    FContext* context = getFContext();
    FObject* fo = getGeneratedBy();
    // This stands before the early return below because each inline area of a broken object needs
    // its own record of open change bars, not just the first. finish() reads the trait to flag the
    // flow.
    if (isInline() && context) {
        const KvValue bars = contextOpenChangeBars(context, fo);
        if (!bars.isNull())
            setTrait(FPName(KN_change_bar), bars);
    }
    const KvNameEnum kind = getAreaName();
    // Later areas of the same object stop here, so the writing mode and the box flags below are
    // not worked out for them by this method. Page viewports go on even when they are not first.
    if (!isFirst() && kind != KN_PageViewportArea)
        return;
    if (!isLineArea() && context && !context->isReformatting()
        && (kind == KN_PageViewportArea || getAncestorByName(KvName(KN_NormalFlowReferenceArea))))
        attachIndexRangeArea(context, this);

    // Setup can be null. The writing mode is then left as it is, and no visibility is read.
    FObject* setup = getSetupBy();
    const Area* parent = getParentArea();
    // A viewport, and an area set up by a page sequence, follows its parent's writing mode instead
    // of its own object's. Page viewports are excluded and read theirs from their setup object.
    // Without a parent the mode is unchanged.
    if ((kind != KN_PageViewportArea && isViewportArea()) || (setup && setup->getFOName() == KN_page_sequence)) {
        if (parent)
            setWritingMode(parent->getWritingMode());
    } else if (setup) {
        // A writing mode given on the page sequence itself overrides the one of the region, but
        // only for the region's reference area.
        const FObject* source = setup;
        if (kind == KN_RegionReferenceArea && fo && fo->getFOName() == KN_page_sequence
            && foSequenceHasOwnProperty(fo, KvName(KN_writing_mode)))
            source = fo;
        // The mask keeps the two low bits, so the mode is one of four values whatever else the
        // code carries.
        setWritingMode(KvWritingMode(foWritingModeCode(source) & 3u));
    }

    // Border extras count in three cases: with an ordinary border, alone on an area that allows
    // them, and with a background below. The flag can therefore be set on an area that has no
    // kBorder.
    const bool specialBorder = foHasFlag(setup, FOFlag::hasBorderExtras);
    if (foHasFlag(setup, FOFlag::hasBorder) && canHaveBorder()) {
        setNodeFlag(kBorder, true);
        if (specialBorder)
            setNodeFlag(kSpecialBorder, true);
    } else if (specialBorder && canHaveSpecialBorder()) {
        setNodeFlag(kSpecialBorder, true);
    }
    if (foHasFlag(setup, FOFlag::hasPadding) && canHavePadding())
        setNodeFlag(kPadding, true);
    const FObject* backgroundSetup = getBackgroundSetupBy();
    // The background may come from a different object than the border and padding. The last test
    // keeps an area whose background is already set up from loading its image a second time.
    if (backgroundSetup && foHasBackground(backgroundSetup) && canHaveBackground() && !hasNodeFlag(kBackground)) {
        setNodeFlag(kBackground, true);
        if (specialBorder)
            setNodeFlag(kSpecialBorder, true);
        initGraphicImage();
    }
    // Bookmarks and annotations belong to the object as a whole, so only its first area carries
    // them. The test is needed again because page viewports that are not first also get this far.
    if (canHaveBackground() && isFirst()) {
        if (foHasPropertyAttribute(setup, FPName(KN_outline_level)))
            setNodeFlag(kBookmark, true);
        if (foHasPropertyAttribute(setup, FPName(KN_annotation_type)))
            setNodeFlag(kAnnotation, true);
    }
    if (setup) {
        // Any value other than visible hides the area, so collapse counts as hidden too.
        const KvValue visibility = readFOProperty(setup, FPName(KN_visibility), this);
        if (!visibility.isNull() && !visibility.isName(KvName(KN_visible)))
            setNodeFlag(kHidden, true);
    }
}

void Area::finish()
{
    setNodeFlag(kInProgress, false);
    if (isInline()) {
        // The flag goes up to the flow because block layout looks there for revision bars. One
        // inline area with a bar is enough, so a flow already flagged is left alone.
        Area* flow = findRevisionBarFlow(this);
        if (flow && !flow->hasRevisionBar()) {
            // A bar counts if the area's own style and width make one, or if begin() recorded open
            // change bars on it.
            const bool ownBar = isRevisionBarAvailable(getTrait(FPName(KN_revision_bar_style)).getNameValue(),
                                                       KvLength(getTrait(FPName(KN_revision_bar_width)).getLengthValue()));
            if (ownBar || !getTrait(FPName(KN_change_bar)).isNull())
                flow->setRevisionBarFlag(true);
        }
    }
    if (getGeneratedBy())
        updateMarkerSpans(this);
    // Clearing the flag makes getVisibility() work the value out afresh. The call is made for that
    // effect, and its result is not used here.
    setFlag2(kFlag2VisibilityComputed, false);
    getVisibility();
}

// Repeats the marker and visibility steps of finish() but leaves the in-progress and revision-bar
// flags alone.
void Area::refinish()
{
    if (getGeneratedBy())
        updateMarkerSpans(this);
    setFlag2(kFlag2VisibilityComputed, false);
    getVisibility();
}

KvNode* Area::appendChildEx(KvNode* child)
{
    // The child is attached first because finishing its traits looks upwards: a glyph area, for
    // example, needs its parent text area.
    KvNode* appended = appendChild(child);
    if (appended && appended->isArea())
        static_cast<Area*>(static_cast<KvElement*>(appended))->finishTraitsOnLoad();
    return appended;
}

void Area::finishTraitsOnLoad()
{
    // The flags are stored negated and the attributes are written only when true, so a missing
    // is-first or is-last marks the area as not first or not last. Later steps in this method rely
    // on kNotLast.
    setNodeFlag(kNotFirst, !getTrait(FPName(KN_is_first)).isTrue());
    setNodeFlag(kNotLast, !getTrait(FPName(KN_is_last)).isTrue());
    const KvLength width(getTrait(FPName(KN_width)).getLengthValue());
    const KvLength height(getTrait(FPName(KN_height)).getLengthValue());
    // A missing size leaves the area's own untouched. Zero sizes are written by finishAttributes,
    // so a missing one does not mean 0.
    if (!width.isNaN())
        setWidth(width);
    if (!height.isNaN())
        setHeight(height);
    // Positions work the other way round: finishAttributes leaves out zero ones, so a missing
    // position is read as 0.
    for (const DRSide side : {DRSide(DRSide::TOP), DRSide(DRSide::BOTTOM), DRSide(DRSide::LEFT), DRSide(DRSide::RIGHT)}) {
        const KvLength v(getTrait(FPName(DRSide::concatName(side, KvName(KN_position)))).getLengthValue());
        setPosition(side, v.isNaN() ? KvLength(0.0f) : v);
    }
    if (hasNodeFlag(kBackground))
        initGraphicImage();
    if (const KvName id = getID(); !id.isNull())
        registerAreaId(getFormatter(), id, this);
    if (BidiOverrideArea* bidi = kvCast<BidiOverrideArea>(this)) {
        // Anything but rtl, including a missing trait, is taken as ltr.
        bidi->setDirection(KvName(getTrait(FPName(KN_direction)).isName(KvName(KN_rtl)) ? KN_rtl : KN_ltr));
        if (const int32_t level = integerAttribute(this, KvName(KN_bidi_level)); level > 0)
            bidi->setBidiLevel(level);
    } else if (GraphicArea* graphic = kvCast<GraphicArea>(this)) {
        graphic->reloadGraphicImage();
    } else if (FormFieldArea* field = kvCast<FormFieldArea>(this)) {
        field->reloadGraphicImages();
    } else if (GraphicViewportArea* viewport = kvCast<GraphicViewportArea>(this)) {
        viewport->setScaling(scaleAttribute(this, KvName(KN_scale_x)), scaleAttribute(this, KvName(KN_scale_y)));
    } else if (TableViewportArea* table = kvCast<TableViewportArea>(this)) {
        const KvValue collapse = getTrait(FPName(KN_border_collapse));
        if (!collapse.isNull())
            table->setBorderCollapse(collapse.getNameValue());
    } else if (TextArea* text = kvCast<TextArea>(this)) {
        if (const KvLength width(getTrait(FPName(KN_text_width)).getLengthValue()); !width.isNaN()) {
            // Only the optimum of the stored range is replaced. normalize() then brings the range
            // into order, as the old limits may not fit the new width.
            DRLengthRange range = storedIPDimRange();
            range.setOptimum(width);
            range.normalize();
            setIPDimRange(range);
        }
        const KvValue script = getTrait(FPName(KN_script));
        if (!script.isNull())
            text->setScript(KvScript(script.getNameValue()));
        text->finishTextOnLoad();
        setFlag2(kFlag2KerningMark, getTrait(FPName(KN_kerning_mode)).isName(KvName(KN_pair)));
    } else if (kvCast<GlyphArea>(this) && !hasNodeFlag(kNotLast)) {
        if (TextArea* parent = kvCast<TextArea>(getParentArea()))
            parent->rebuildGlyphInfoOnLoad();
    }
    // This is a separate test, not part of the chain above, because an area such as a text area
    // can also be a normal area and needs its spaces as well.
    if (NormalArea* normal = kvCast<NormalArea>(this)) {
        const bool inlineLevel = isInline();
        const KvLength before(getTrait(FPName(inlineLevel ? KN_space_start : KN_space_before)).getLengthValue());
        const KvLength after(getTrait(FPName(inlineLevel ? KN_space_end : KN_space_after)).getLengthValue());
        normal->setLoadedSpaces(before, after);
    }
}

bool Area::hasPendingContent() const
{
    return contextHasPendingContent(getFContext(), this);
}

void Area::finishAttributes()
{
    // A loaded area already holds its attributes as they were in the file, and they are left as
    // read.
    if (isLoaded())
        return;
    FObject* fo = getGeneratedBy();
    if (fo) {
        // Specified properties are skipped for line areas, and for the area directly inside a
        // viewport unless that area has a border, padding or background of its own. They are
        // written first, so computed values below can replace them.
        const bool boxed = hasNodeFlag(kBorder | kPadding | kBackground);
        const Area* parent = getParentArea();
        const bool directlyInViewport = parent && parent->isViewportArea();
        if (!isLineArea() && (!directlyInViewport || boxed))
            writeSpecifiedProperties(this, fo, getSetupBy());
        writeBookmarkTitle(this);
    } else {
        replaceDataBackgroundUri(this);
    }

    writeFlag(this, KN_is_first, isFirst());
    writeFlag(this, KN_is_last, isLast());
    writeFlag(this, KN_is_link_area, isLink());
    const bool destination = isLinkDestination();
    writeFlag(this, KN_is_link_destination, destination);
    // Links find their target by id, so a destination needs one even if no id was among the copied
    // properties.
    if (destination && !findTraitAttribute(FPName(KN_id))) {
        const KvName id = getID();
        if (!id.isNull())
            setTraitAttribute(FPName(KN_id), nameValue(id));
    }

    if (!isGlyphArea()) {
        const KvWritingMode mode = getWritingMode();
        // The mode is left out only when it is lr-tb and the containing reference area does not
        // differ. A lr-tb area inside a tb-rl one gets it, and so does every non-glyph area with
        // another mode, even if its reference area agrees.
        const bool lrtb = mode == KvWritingMode::fromName(KvName(KN_lr_tb));
        const Area* reference = getContainingReferenceArea();
        if (!lrtb || (reference && reference->getWritingMode() != mode))
            setTraitAttribute(FPName(KN_writing_mode), nameValue(mode.getName()));
    }

    const struct {
        DRSide side;
        KvNameEnum name;
    } positions[] = {{DRSide::TOP, KN_top_position},
                     {DRSide::BOTTOM, KN_bottom_position},
                     {DRSide::LEFT, KN_left_position},
                     {DRSide::RIGHT, KN_right_position}};
    for (const auto& p : positions) {
        const KvLength v = getPosition(p.side);
        if (!v.isNaN() && !v.isZero())
            setTraitAttribute(FPName(p.name), KvValue(v));
    }
    if (const KvLength w = getWidth(); !w.isNaN())
        setTraitAttribute(FPName(KN_width), KvValue(w));
    if (const KvLength h = getHeight(); !h.isNaN())
        setTraitAttribute(FPName(KN_height), KvValue(h));

    writeKindAttributes(this);
    writeSpaces(this);

    // finish() normally settles the visibility. For an area not yet finished it is worked out
    // here, so that the hidden flag read next is up to date.
    if (!isFinished())
        getVisibility();
    if (hasNodeFlag(kHidden))
        setTraitAttribute(FPName(KN_visibility), nameValue(KvName(KN_hidden)));
    if (hasNodeFlag(kBackground)) {
        const KvName setupName = getBackgroundSetupName();
        if (!setupName.isNull())
            setTraitAttribute(FPName(KN_background_setup), nameValue(setupName));
    }

    // The qualified name calls DRAnnotation's version; a plain finishAttributes() would call this
    // method again without end.
    if (getAnnotation())
        DRAnnotation::finishAttributes();

    UnicodeString diagnostics;
    // The root is exempt from the unfinished mark. An area can carry both marks, giving "[not
    // finished][Area-overflowed]", and one with neither gets no attribute.
    if (getAreaName() != KN_AreaRoot && !isFinished())
        diagnostics += u"[not finished]";
    if (isOverflowed())
        diagnostics += u"[Area-overflowed]";
    if (!diagnostics.isEmpty())
        setAttribute(KvName(KN_BUG), KvValue(diagnostics));
}

} // namespace DroEngine
