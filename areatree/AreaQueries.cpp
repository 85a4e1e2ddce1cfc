// What areas answer about their text, fonts, language, baselines, colours, the FOs that set
// them up, and their revision bars.
#include "Area.h"

#include "AreaRoot.h"
#include "AreaTree.h"
#include "areatree/FOAccess.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "common/KvNodeIterator.h"
#include "common/KvXmlUtil.h"
#include "font/DRFont.h"
#include "font/DRFontManager.h"
#include "fotree/FObject.h"
#include "settings/DRSettings.h"
#include "types/DRLang.h"

namespace DroEngine {

namespace {

Area* asArea(KvNode* node) noexcept
{
    return (node && node->isArea()) ? static_cast<Area*>(static_cast<KvElement*>(node)) : nullptr;
}

KvLength traitLength(const Area* area, KvNameEnum name)
{
    return KvLength(area->getTrait(FPName(name)).getLengthValue());
}

UnicodeString traitText(const Area* area, KvNameEnum name)
{
    return area->getTrait(FPName(name)).getStringValue();
}

// Only KN_footnote_number counts here, whereas citationText in AreaPageNumbers.cpp also accepts
// KN_footnote_number_citation.
bool isFootnoteCitation(const Area* area)
{
    const FObject* fo = area->getGeneratedBy();
    return fo && fo->getFOName() == KN_footnote_number;
}

} // namespace

// Fonts and metrics.

DroFont::DRFont* Area::getFont(bool fromTraits) const
{
    // An area still tied to its FO takes the FO's font. Loaded areas, areas without an FO and
    // callers passing true have the font selected from the traits.
    if (!isLoaded() && !fromTraits && getGeneratedBy())
        return foFont(getGeneratedBy());
    const DRSettings* settings = getSettings();
    DroFont::DRFontManager* manager = settings ? settings->getFontManager() : nullptr;
    // No settings or no font manager means no font, so callers must cope with null, as
    // getTextAltitude and getTextDepth do by falling back on the font size.
    if (!manager)
        return nullptr;
    int32_t weight = getTrait(FPName(KN_font_weight)).getIntegerValue();
    // A weight of 0 is taken as none given and becomes 400, the normal weight in CSS and XSL.
    if (weight == 0)
        weight = 400;
    const KvValue stretch = getTrait(FPName(KN_font_stretch));
    const float stretchFactor = (stretch.isNull() || stretch.isName()) ? 1.0f : static_cast<float>(stretch.getRealValue(KU_NUMBER));
    const DroCommon::DRLang lang(traitText(this, KN_language), traitText(this, KN_country));
    return manager->selectFont(traitText(this, KN_font_family), getWritingMode().getCode(), getScript(), lang, weight,
                               getTrait(FPName(KN_font_style)).getNameValue(),
                               getTrait(FPName(KN_font_variant)).getNameValue(), stretchFactor, KvName(KN_none));
}

UnicodeString Area::getFontFamily() const
{
    if (const FObject* fo = getGeneratedBy())
        return readFOProperty(fo, FPName(KN_font_family), this).getStringValue();
    return traitText(this, KN_font_family);
}

KvLength Area::getFontSize() const
{
    const KvLength size = traitLength(this, KN_font_size);
    // An inherited size is not among the FO's stored values until the FO is asked for it.
    if (size.isNaN() && !isLoaded())
        if (FObject* fo = getGeneratedBy())
            return fo->getFontSize();
    return size;
}

// Tries the stored trait, then the font's metrics, then 0.8 of the font size. Together with the
// 0.2 in getTextDepth the last resort adds up to the font size: at size 10, 8 above the baseline
// and 2 below.
KvLength Area::getTextAltitude() const
{
    const KvLength altitude = traitLength(this, KN_text_altitude);
    if (!altitude.isNaN())
        return altitude;
    const KvLength size = getFontSize();
    if (const DroFont::DRFont* font = getFont(false))
        return KvLength(font->getAltitude(size));
    return KvLength(0.8f * size);
}

KvLength Area::getTextDepth() const
{
    const KvLength depth = traitLength(this, KN_text_depth);
    if (!depth.isNaN())
        return depth;
    const KvLength size = getFontSize();
    if (const DroFont::DRFont* font = getFont(false))
        return KvLength(font->getDepth(size));
    return KvLength(0.2f * size);
}

// Half of what the line height leaves over after the text altitude and depth, worked out for each
// component of the range. Altitude 8 and depth 2 with a line height of 14 give (14 - 10) / 2 = 2;
// a line height of 8 gives -1, so the result can be negative.
DRSpace Area::getHalfLeading() const
{
    const DRSpace lineHeight(getTrait(FPName(KN_line_height)), 1);
    const float a = getTextAltitude() + getTextDepth();
    DRLengthRange r = lineHeight.getLengthRange();
    r.setLength(KvLength((r.getLength() - a) / 2.0f));
    r.setMinimum(KvLength((r.getMinimum() - a) / 2.0f));
    r.setOptimum(KvLength((r.getOptimum() - a) / 2.0f));
    r.setMaximum(KvLength((r.getMaximum() - a) / 2.0f));
    return DRSpace(r, 1);
}

// Language and script.

DroCommon::DRLang Area::getLang() const
{
    return DroCommon::DRLang(traitText(this, KN_language), traitText(this, KN_country));
}

DroCommon::DRLang Area::getExplicitLang() const
{
    const FObject* fo = getGeneratedBy();
    if (!fo)
        return DroCommon::DRLang();
    return DroCommon::DRLang(foAttributeValue(fo, FPName(KN_language)).getStringValue(),
                             foAttributeValue(fo, FPName(KN_country)).getStringValue());
}

KvScript Area::getScript() const
{
    return KvScript(getTrait(FPName(KN_script)).getNameValue());
}

// An area without a known script borrows one from the chain of first children, stopping at the
// first that is known. A script that is neither CJK nor of the hanging kind ends up as alphabetic.
KvName Area::getScriptBaselineIdentifier() const
{
    KvScript script = getScript();
    for (const Area* a = getFirstChildArea(); !script.isKnown() && a; a = a->getFirstChildArea())
        script = a->getScript();
    if (script.isCJK())
        return KvName(isVerticalText() ? KN_central : KN_ideographic);
    if (script.isHangingBaseline())
        return KvName(KN_hanging);
    return KvName(KN_alphabetic);
}

// Bit 0 of the writing mode code alone decides between right-to-left and left-to-right.
KvName Area::getDirection() const
{
    return KvName((getWritingMode().getCode() & 1u) ? KN_rtl : KN_ltr);
}

KvName Area::getUnicodeBidi() const
{
    return KvName(KN_normal);
}

// Hyphenation and soft hyphens. Text areas keep their hyphenated and suppressed flags in
// their text flags.

bool Area::isHyphenated() const
{
    if (const TextArea* text = kvCast<TextArea>(this))
        return text->hasTextFlag(TextArea::kTextHyphenated);
    if (getAreaName() == KN_TextArea)
        return false;
    // A container answers for its last normal child, and so on down, so a line counts as
    // hyphenated when the text at its end is. An area named as text but not of class TextArea has
    // no text flags and has already answered false.
    const Area* last = getLastChildNormalArea();
    return last && last->isHyphenated();
}

bool Area::isSuppressedAtLineBreak() const
{
    if (const TextArea* text = kvCast<TextArea>(this))
        return text->hasTextFlag(TextArea::kTextSuppressedAtLineBreak);
    if (getAreaName() == KN_TextArea)
        return false;
    const Area* last = getLastChildNormalArea();
    return last && last->isSuppressedAtLineBreak();
}

// Empty for anything but a text area. For a text area the trait is tried first, then the FO's
// property, then U+2010, so the result is not empty.
UnicodeString Area::getHyphenationCharacter(const Area* area)
{
    if (!area || area->getAreaName() != KN_TextArea)
        return UnicodeString();
    UnicodeString h = traitText(area, KN_hyphenation_character);
    // Text areas carry no copy of the trait: their FO holds it.
    if (h.isEmpty())
        if (FObject* fo = area->getGeneratedBy())
            h = fo->getPropertyValue(FPName(KN_hyphenation_character)).getStringValue();
    if (h.isEmpty())
        return UnicodeString(static_cast<UChar>(0x2010));
    // Unless soft hyphens are preserved, getActualText strips U+00AD from the text before
    // comparing its end with this character, so a soft hyphen is turned into U+2010, the visible
    // hyphen.
    h.findAndReplace(UnicodeString(static_cast<UChar>(0x00AD)), UnicodeString(static_cast<UChar>(0x2010)));
    return h;
}

KvName Area::getSoftHyphenTreatment(bool inherited) const
{
    if (inherited)
        return getTrait(FPName(KN_soft_hyphen_treatment)).getNameValue();
    const KvValue* own = findTraitAttribute(FPName(KN_soft_hyphen_treatment));
    return own ? own->getNameValue() : KvName();
}

// Text of areas.

UnicodeString Area::getActualText() const
{
    if (getAreaName() != KN_TextArea) {
        UnicodeString text;
        // Counts on area children coming before any other nodes, since the loop ends at the first
        // child that is not an area.
        for (KvNode* n = getFirstChild(); n && n->isArea(); n = n->getNextSibling())
            text += asArea(n)->getActualText();
        return text;
    }
    // Flagged text returns its actual-text attribute as it stands, without the soft hyphen, hyphen
    // and space handling below.
    if (const TextArea* area = kvCast<TextArea>(this); area && area->hasTextFlag(TextArea::kTextActualText))
        if (const KvValue actual = getAttribute(KvName(KN_actual_text)); !actual.isNull())
            return actual.getStringValue();
    UnicodeString text = getText();
    // A formatted text area knows its treatment by its flag; a loaded one by its trait.
    const TextArea* textArea = kvCast<TextArea>(this);
    const bool preserve = (textArea && textArea->hasTextFlag(TextArea::kTextPreserveSoftHyphen)) ||
                          getSoftHyphenTreatment(true) == KN_preserve;
    if (!preserve)
        text.findAndReplace(UnicodeString(static_cast<UChar>(0x00AD)), UnicodeString());
    // Undoes the line break so that the pieces join again: "exam-" followed by "ple" yields
    // "example". A trailing '-' or U+2010 is removed even when the hyphenation character is a
    // different one. Where a space was suppressed at the break it is put back, so "one" and "two"
    // do not run together; hyphenated text gets no space.
    if (isHyphenated()) {
        const UnicodeString h = getHyphenationCharacter(this);
        if (!h.isEmpty() && text.endsWith(h))
            text.truncate(text.length() - h.length());
        else if (!text.isEmpty() && (text.charAt(text.length() - 1) == u'-' || text.charAt(text.length() - 1) == 0x2010))
            text.truncate(text.length() - 1);
    } else if (isSuppressedAtLineBreak()) {
        text += u' ';
    }
    return text;
}

// Tries the alt text, the trimmed inner text and the role in turn, and ends with a single space
// when the role is empty or none, so the result is never empty.
UnicodeString Area::getAltText(bool, bool) const
{
    const UnicodeString alt = traitText(this, KN_alt_text);
    if (!alt.isEmpty())
        return alt;
    UnicodeString inner = getInnerText();
    inner.trim();
    if (!inner.isEmpty())
        return inner;
    const KvValue role = getTrait(FPName(KN_role));
    const UnicodeString roleText = role.getStringValue();
    if (roleText.isEmpty() || role.isName(KvName(KN_none)))
        return UnicodeString(u' ');
    return roleText;
}

// Gathers the text below this area, leaving the first footnote citation as U+0007 and dropping
// later ones. With findOnly the walk stops at the first citation and the returned text is empty,
// so the caller gets only *footnote, which stays null when no citation is met.
UnicodeString Area::getInnerTextWithoutFootnoteCitation(Area** footnote, bool findOnly) const
{
    if (footnote)
        *footnote = nullptr;
    UnicodeString text;
    bool citationSeen = false;
    std::vector<const Area*> stack;
    for (KvNode* n = getLastChild(); n; n = n->getPreviousSibling())
        if (const Area* a = asArea(n))
            stack.push_back(a);
    while (!stack.empty()) {
        const Area* a = stack.back();
        stack.pop_back();
        if (a->getAreaName() == KN_TextArea) {
            if (!isFootnoteCitation(a)) {
                if (!findOnly)
                    text += a->getActualText();
            } else if (!citationSeen) {
                citationSeen = true;
                if (footnote) {
                    // isFootnoteCitation has already shown that this area has an FO, which the
                    // lookup below relies on for its context.
                    const KvValue refId = a->getTrait(FPName(KN_ref_id));
                    *footnote = lookupIdMapArea(a->getGeneratedBy()->getFContext(), refId.getNameValue());
                }
                if (findOnly)
                    return UnicodeString();
                text += static_cast<UChar>(0x0007);
            }
        }
        for (KvNode* n = a->getLastChild(); n; n = n->getPreviousSibling())
            if (const Area* child = asArea(n))
                stack.push_back(child);
    }
    return findOnly ? UnicodeString() : text;
}

// Baselines.

KvLength Area::getBaselineIdentifierOffset(KvName id) const
{
    // Offsets run from the before edge of the allocation rectangle (0) to its after edge (d); b is
    // the area's own baseline on that scale.
    const float d = getAllocBPDim();
    const float b = getBaselineBefore();
    const bool viewport = isA(InlineViewportArea::getStaticTypeID());
    const bool large = usesLargeAllocationRect();
    const bool vertical = isVerticalText();
    KvNameEnum name = id;
    // In vertical text these four names end up in the baseline handling after the switch. The
    // recursive calls below ask for KN_text_before_edge and KN_text_after_edge, which are not
    // remapped, so they still reach their own cases.
    if (vertical && (name == KN_top || name == KN_bottom || name == KN_text_top || name == KN_text_bottom))
        name = KN_baseline;
    switch (name) {
    case KN_before_edge:
    case KN_top:
        return KvLength(0.0f);
    case KN_after_edge:
    case KN_bottom:
        return KvLength(d);
    case KN_central:
        return KvLength(0.5f * d);
    // For an inline viewport, fixed shares of its extent replace font metrics in this and the next
    // three cases: with d = 10, ideographic is 7, alphabetic 6, hanging 2 and mathematical 5.
    case KN_ideographic:
        return viewport ? KvLength(0.7f * d) : getBaselineIdentifierOffset(KvName(KN_text_after_edge));
    case KN_alphabetic:
        return KvLength(viewport ? 0.6f * d : b);
    case KN_hanging:
        if (viewport)
            return KvLength(0.2f * d);
        return KvLength(0.2f * getFontSize() + getBaselineIdentifierOffset(KvName(KN_text_before_edge)));
    case KN_mathematical:
        if (viewport)
            return KvLength(0.5f * d);
        return KvLength(0.5f * getFontSize() + getBaselineIdentifierOffset(KvName(KN_text_before_edge)));
    case KN_middle:
        // Without a large allocation rectangle this lies a quarter of the font size before the
        // baseline: b = 8 at size 10 gives 5.5.
        return KvLength(large ? 0.5f * d : b - 0.25f * getFontSize());
    case KN_text_before_edge:
    case KN_text_top:
        return large ? getAllocContentOffset(DRSide::BEFORE) : KvLength(b - getTextAltitude());
    case KN_text_after_edge:
    case KN_text_bottom:
        return large ? KvLength(d - getAllocContentOffset(DRSide::AFTER)) : KvLength(b + getTextDepth());
    default:
        break;
    }
    if (!viewport)
        return KvLength(b);

    // The baseline of an inline viewport is that of its first line.
    const Area* flow = getFirstChildArea();
    if (!flow || !flow->isFlowReferenceArea())
        return KvLength(b);
    if (flow->isBpIpSwapped())
        return KvLength(0.5f * d);
    float extent = 0.0f;
    // Goes down the first normal children, adding each one's space, border and padding before,
    // until a line is reached. A block with 6 of space and 2 of padding, a line with nothing
    // before it and its baseline at 9, and a viewport border of 1 give 6 + 2 + 9 + 1 = 18. With no
    // line on that path, the area's own baseline is used.
    for (const Area* a = flow->getFirstChildNormalArea(); a; a = a->getFirstChildNormalArea()) {
        extent += a->getSpace(DRSide::BEFORE).getLength() + a->getBorderPlusPadding(DRSide::BEFORE);
        if (!a->isLineArea())
            continue;
        const KvScript script = a->getScript();
        KvName lineBaseline(KN_baseline);
        if (script.isCJK())
            lineBaseline = KvName(a->isVerticalText() ? KN_central : KN_ideographic);
        else if (script.isHangingBaseline())
            lineBaseline = KvName(KN_hanging);
        return KvLength(extent + a->getBaselineIdentifierOffset(lineBaseline) + getBorderPlusPadding(DRSide::BEFORE));
    }
    return KvLength(b);
}

// Colours.

KvColor Area::getColor() const
{
    // Inherited, and most areas store none: the nearest area that holds one gives it. (The
    // FO's computed value would be stored on the FO and written out with the area.)
    const FPName color(KN_color);
    for (const Area* a = this; a; a = a->getParentArea())
        if (const KvValue v = a->getTrait(color); v.isColor())
            return v.getColorValue();
    return KvColor();
}

KvColor Area::getBackgroundColor() const
{
    // The flag decides first: without it the trait is not read, whatever it holds, so code that
    // gives an area a background colour must see that the flag is set too.
    if (!hasNodeFlag(kBackground))
        return KvColor::getTransparent();
    const KvValue v = getTrait(FPName(KN_background_color));
    if (!v.isColor())
        return KvColor::getTransparent();
    return v.getColorValue();
}

KvColor Area::getResultantBackgroundColor() const
{
    // Looks outward from this area for the nearest background that shows, and takes white when the
    // climb finds none.
    for (const Area* a = this; a; a = a->getParentArea()) {
        const KvColor c = a->getBackgroundColor();
        if (c.isValid() && !c.isTransparent())
            return c;
    }
    return KvColor::fromName(UnicodeString(u"white"));
}

// Setup FOs.

FObject* Area::getSetupBy() const
{
    FObject* fo = getGeneratedBy();
    // A page sequence can generate page and region areas, and for those the page master or the
    // region is the FO that set them up. When none is found, the page sequence itself is the
    // answer.
    if (!fo || fo->getFOName() != KN_page_sequence)
        return fo;
    switch (getAreaName()) {
    case KN_PageReferenceArea:
    case KN_PageViewportArea:
        if (FObject* master = getFOPageMaster())
            return master;
        break;
    case KN_RegionReferenceArea:
    case KN_RegionViewportArea:
        if (FObject* region = getFORegion())
            return region;
        break;
    default:
        break;
    }
    return fo;
}

KvName Area::getSetupByName() const
{
    const FObject* setup = getSetupBy();
    return setup ? setup->getFOName() : KvName();
}

// Table rows and cells answer their own FO until the table code supplies row groups and
// column lookups.
FObject* Area::getBackgroundSetupBy() const
{
    FObject* setup = getSetupBy();
    if (!setup)
        return nullptr;
    if (getAreaName() == KN_PageViewportArea && !foHasBackground(setup)) {
        FObject* sequence = foPageSequence(getGeneratedBy());
        return sequence ? sequence : setup;
    }
    return setup;
}

KvName Area::getBackgroundSetupName() const
{
    if (isLoaded())
        return getTrait(FPName(KN_background_setup)).getNameValue();
    const FObject* setup = getBackgroundSetupBy();
    return setup ? setup->getFOName() : KvName();
}

KvValue Area::getColorProfile(KvName name) const
{
    const AreaRoot* root = kvCast<AreaRoot>(getAreaRoot());
    return root ? root->getColorProfile(name) : KvValue();
}

int32_t Area::getColorProfileNames(KvName* names) const
{
    const AreaRoot* root = kvCast<AreaRoot>(getAreaRoot());
    return root ? root->getColorProfileNames(names) : 0;
}

bool Area::isBaseUriSpecified() const
{
    const Area* root = getAreaRoot();
    // Below the root, specified means different from the root's base URI, so an equal one set
    // explicitly still answers false. Only the root, or an area without one, is checked for an
    // xml:base attribute, on its FO when it has one.
    if (root && root != this)
        return getBaseUri() != root->getBaseUri();
    static const KvName base("base");
    const KvName xml = KvXmlUtil::getXmlNamespace();
    if (const FObject* fo = getGeneratedBy())
        return !foIsBaseUriSuppressed(fo) && fo->hasPropertyAttribute(xml, base);
    return !getAttributeNS(xml, base).getStringValue().isEmpty();
}

KvName Area::getResolvedTextAlign() const
{
    if (FObject* fo = getGeneratedBy())
        return whichSide(foTextAlign(fo));
    return whichSide(getTrait(FPName(KN_text_align)).getNameValue());
}

void Area::setOutputVolumeInfo(KvName entry, const KvValue& value)
{
    Area* root = getAreaRoot();
    if (!root || entry.isNull())
        return;
    // The info is one compound on the root, shared by the whole tree. It is fetched, changed and
    // written back, so entries set earlier under other names stay; a trait that is not a compound
    // is replaced by a new one.
    KvValue info = root->getTrait(FPName(KN_output_volume_info));
    if (!info.isCompound())
        info = KvValue::makeCompound();
    info.setNamedItem(entry, value);
    root->setTraitAttribute(FPName(KN_output_volume_info), info);
}

KvValue Area::getOutputVolumeInfo(KvName entry) const
{
    const Area* root = getAreaRoot();
    if (!root)
        return KvValue();
    const KvValue* info = root->findTraitAttribute(FPName(KN_output_volume_info));
    if (!info || !info->isCompound() || info->getNamedItemCount() == 0)
        return KvValue();
    return entry.isNull() ? *info : info->getNamedItem(entry);
}

bool Area::getOutputVolumeBreak() const
{
    // Passes the question up the parents and gives false at the top, so a true answer has to come
    // from an override on the way.
    const Area* parent = getParentArea();
    return parent && parent->getOutputVolumeBreak();
}

UnicodeString Area::getOutputVolumeFilename() const
{
    const Area* parent = getParentArea();
    return parent ? parent->getOutputVolumeFilename() : UnicodeString();
}

KvName Area::getFOName() const
{
    const FObject* fo = getGeneratedBy();
    return fo ? fo->getFOName() : KvName();
}

KvName Area::getFOLocalName() const
{
    const FObject* fo = getGeneratedBy();
    return fo ? fo->getLocalName() : KvName();
}

// Revision bars.

Area::RevisionBarInfo::RevisionBarInfo(const Area* area)
    : style(area->getTrait(FPName(KN_revision_bar_style)).getNameValue()),
      width(traitLength(area, KN_revision_bar_width)),
      color(area->getTrait(FPName(KN_revision_bar_color)).getColorValue()),
      placement(area->getTrait(FPName(KN_revision_bar_position)).getNameValue()),
      offset(traitLength(area, KN_revision_bar_offset))
{
    // The default matters for ordering too: a NaN offset would compare neither less nor greater
    // than another in operator<, and a std::set needs a consistent order.
    if (offset.isNaN())
        offset = KvLength(0.0f);
}

Area::RevisionBarInfo::RevisionBarInfo(const KvValue& changeBar)
    : style(changeBar.getNamedItem(KvName(KN_change_bar_style)).getNameValue()),
      width(changeBar.getNamedItem(KvName(KN_change_bar_width)).getLengthValue()),
      color(changeBar.getNamedItem(KvName(KN_change_bar_color)).getColorValue()),
      placement(changeBar.getNamedItem(KvName(KN_change_bar_placement)).getNameValue()),
      offset(changeBar.getNamedItem(KvName(KN_change_bar_offset)).getLengthValue()),
      className(changeBar.getNamedItem(KvName(KN_change_bar_class)).getNameValue()),
      key(reinterpret_cast<uintptr_t>(changeBar.getNamedItem(KvName(KN_id)).getRCObject()))
{
    if (offset.isNaN())
        offset = KvLength(0.0f);
}

// Bars that tie on all the compared fields collapse into one entry of the set. key is the address
// of the id object, so it tells bars apart by identity, and the order it gives can differ from run
// to run.
bool Area::RevisionBarInfo::operator<(const RevisionBarInfo& o) const noexcept
{
    const auto code = [](KvName n) { return static_cast<int32_t>(n.getCode()); };
    if (code(className) != code(o.className))
        return code(className) < code(o.className);
    if (key != o.key)
        return key < o.key;
    if (code(style) != code(o.style))
        return code(style) < code(o.style);
    if (float(width) != float(o.width))
        return float(width) < float(o.width);
    if (color.getRGB24() != o.color.getRGB24())
        return color.getRGB24() < o.color.getRGB24();
    if (code(placement) != code(o.placement))
        return code(placement) < code(o.placement);
    return float(offset) < float(o.offset);
}

bool Area::isRevisionBarAvailable(KvName style, KvLength width) noexcept
{
    // The comparison is also false for a NaN width, which keeps bars without a usable width out of
    // the set and its ordering.
    return !style.isNull() && style != KN_none && width > 0.0f;
}

// Collects the area's own bar, then the chain of change bars linked through KN_next up to the
// first value that is not a compound, then the bars of the children. The set is only added to, so
// one set serves a whole subtree.
void Area::findRevisionBar(std::set<RevisionBarInfo>& bars) const
{
    const RevisionBarInfo own(this);
    if (isRevisionBarAvailable(own.style, own.width))
        bars.insert(own);
    for (KvValue bar = getTrait(FPName(KN_change_bar)); bar.isCompound(); bar = KvValue(bar.getNamedItem(KvName(KN_next)))) {
        const KvName style = bar.getNamedItem(KvName(KN_change_bar_style)).getNameValue();
        const KvLength width(bar.getNamedItem(KvName(KN_change_bar_width)).getLengthValue());
        if (isRevisionBarAvailable(style, width))
            bars.insert(RevisionBarInfo(bar));
    }
    for (KvNode* n = getFirstChild(); n && n->isArea(); n = n->getNextSibling())
        asArea(n)->findRevisionBar(bars);
}

} // namespace DroEngine

namespace DroEngine {

// Climbs from this area to container and fails as soon as a level has a later normal area. Later
// siblings of other kinds do not count, nor do siblings of container itself. The result is also
// false when container is not an ancestor, which includes passing this area as its own container.
bool Area::isTrailingIn(const Area* container) const
{
    for (const Area* c = this;;) {
        const KvNode* parentNode = c->getParentNode();
        if (!parentNode || !parentNode->isArea())
            return false;
        for (const KvNode* next = c->getNextSibling(); next; next = next->getNextSibling())
            if (next->isArea() && static_cast<const Area*>(static_cast<const KvElement*>(next))->isNormalArea())
                return false;
        const Area* parent = static_cast<const Area*>(static_cast<const KvElement*>(parentNode));
        if (parent == container)
            return true;
        c = parent;
    }
}

} // namespace DroEngine
