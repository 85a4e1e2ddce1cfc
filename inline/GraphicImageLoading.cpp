/*
 * Finds the image of a graphic or a background, loads it and works out its size and scales.
 * loadGraphicImage is the path through it all: it takes the source from the FO or, for a saved
 * area, from its traits, resolves it against the base, lets selectGraphicPage choose the page of a
 * background, and loads from a node, base64, data URI or file. Saved areas then leave with the
 * image, their sizes taken as saved. For the others the requested sizes are resolved, limited and
 * scaled in that order and written to the area.
 */
#include "inline/GraphicImageLoading.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "Area.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "DRBackground.h"
#include "Formatter.h"
#include "common/KvDataUri.h"
#include "common/KvParser.h"
#include "common/KvNameEnum.h"
#include "common/KvUri.h"
#include "fotree/FOPageMasters.h"
#include "fotree/FObject.h"
#include "graphic/DRGraphicImage.h"
#include "graphic/DRGraphicLoader.h"
#include "graphic/DROParameters.h"
#include "settings/DRSettings.h"
#include "settings/PDFSettings.h"

namespace DroEngine {

namespace {

// In points. Intrinsic sizes up to this count as none, which keeps the scale computations from
// dividing by zero or nearly so.
constexpr float kLeast = 0.001f;

bool isFitKeyword(const KvValue& v)
{
    return v.isName(KvName(KN_scale_to_fit)) || v.isName(KvName(KN_scale_down_to_fit))
           || v.isName(KvName(KN_scale_up_to_fit));
}

// Reads a content-width or content-height request: the requested length (NaN when the image
// decides) and whether the dimension is still free.
KvLength requestedLength(const KvValue& v, KvLength areaLength, bool& isFree)
{
    // A free dimension is one scaleUniformly may change to keep the proportions. A length is
    // fixed, a fit keyword is fixed to the area's length if it has one, a percentage is fixed but
    // answers NaN until the intrinsic size is known, and auto is free.
    if (v.isLength()) {
        isFree = false;
        return v.getLengthValue();
    }
    if (isFitKeyword(v)) {
        isFree = areaLength.isNaN();
        return areaLength;
    }
    isFree = !v.isPercentage();
    return KvLength::autoLength();
}

// A percentage or a sum of terms taken of the intrinsic size.
KvLength resolvedLength(const KvValue& v, KvLength length)
{
    if (length.isNaN())
        return length;
    // The caller has put the intrinsic size in place of NaN before this, so 50% of an image 200
    // wide gives 100. A sum that cannot be resolved leaves the length as it was.
    if (v.isPercentage())
        return KvLength(float(length) * float(v.getRealValue()) / 100.0f);
    if (v.isArray()) {
        const KvLength sum = v.sumItem(length).getLengthValue();
        return sum.isNaN() ? length : sum;
    }
    return length;
}

void limitToRange(KvLength& length, bool& isFree, const DRLengthRange& range)
{
    // Only a free dimension without an optimum is limited, and reaching a limit fixes it. An image
    // 300 wide under a maximum of 200 becomes 200 and is no longer free, so a free height follows
    // the width and not the other way round.
    if (!isFree || !range.getOptimum().isNaN() || length.isNaN())
        return;
    if (!range.getMinimum().isNaN() && length < range.getMinimum()) {
        length = range.getMinimum();
        isFree = false;
    } else if (!range.getMaximum().isNaN() && length > range.getMaximum()) {
        length = range.getMaximum();
        isFree = false;
    }
}

// The scale factor on one axis, kept within what the fit keyword and the allowed scales permit.
void scaleAxis(float& scale, KvLength& length, KvLength intrinsic, const KvValue& request, const KvValue& allowed)
{
    // Without a usable intrinsic size there is nothing to scale from, and both the scale and the
    // length stay as they came in.
    if (intrinsic <= KvLength(kLeast) || length.isNaN())
        return;
    scale = float(length) / float(intrinsic);
    if (!isFitKeyword(request))
        return;
    const float requested = scale;
    // Scaling down does not enlarge and scaling up does not shrink: a 300 wide area around a 200
    // wide image asks for 1.5, which scale-down-to-fit turns into 1. Other fit requests go through
    // the allowed scales.
    if ((request.isName(KvName(KN_scale_down_to_fit)) && scale >= 1.0f)
        || (request.isName(KvName(KN_scale_up_to_fit)) && scale <= 1.0f))
        scale = 1.0f;
    else
        scale = chooseAllowedScale(scale, allowed);
    // The length is recomputed only when the scale was changed; otherwise it keeps the requested
    // value without a rounding round trip.
    if (scale != requested)
        length = KvLength(scale * float(intrinsic));
}

// Both intrinsic sizes must exceed kLeast, as the caller checks, since they divide here. The
// branches let a free dimension follow a fixed one; whatever the maxima then set apart is evened
// out at the end, where the smaller scale wins.
void scaleUniformly(DRGraphicSizes& s, bool widthFree, bool heightFree, const DRLengthRange& widthRange,
                    const DRLengthRange& heightRange, const KvValue& widthRequest, const KvValue& heightRequest)
{
    const float iw = s.intrinsicWidth;
    const float ih = s.intrinsicHeight;
    auto setWidthByScale = [&](float f) { s.scaleX = f; s.width = KvLength(f * iw); };
    auto setHeightByScale = [&](float f) { s.scaleY = f; s.height = KvLength(f * ih); };
    const KvLength wMax = widthRange.getMaximum();
    const KvLength hMax = heightRange.getMaximum();
    // Example: a 200 by 100 image with its width fixed at 300 has scale 1.5 and height 150. A
    // maximum height of 120 cuts scaleY to 1.2, and the last step takes the width down to 240.
    if (!widthFree && heightFree) {
        setHeightByScale(s.scaleX);
        if (heightRange.getOptimum().isNaN() && !hMax.isNaN() && hMax < s.height) {
            s.height = hMax;
            s.scaleY = float(hMax) / ih;
        }
    } else if (widthFree && !heightFree) {
        setWidthByScale(s.scaleY);
        if (widthRange.getOptimum().isNaN() && !wMax.isNaN() && wMax < s.width) {
            s.width = wMax;
            s.scaleX = float(wMax) / iw;
        }
    } else if (widthFree && heightFree) {
        // With both free the smaller scale is used so that the image fits on both axes. Under
        // scale-to-fit a minimum may enlarge it again: scales 0.8 and 0.5 on a 200 by 100 image
        // give 100 by 50, and a minimum width of 150 makes that 150 by 75 unless the maximum
        // height is less.
        if (s.scaleY <= s.scaleX) {
            setWidthByScale(s.scaleY);
            const KvLength wMin = widthRange.getMinimum();
            if (!wMin.isNaN() && wMin > s.width && widthRequest.isName(KvName(KN_scale_to_fit))) {
                s.width = wMin;
                s.scaleX = s.scaleY = float(wMin) / iw;
                s.height = KvLength(s.scaleY * ih);
                if (!hMax.isNaN() && hMax < s.height) {
                    s.height = hMax;
                    s.scaleY = float(hMax) / ih;
                }
            }
        } else {
            setHeightByScale(s.scaleX);
            const KvLength hMin = heightRange.getMinimum();
            if (!hMin.isNaN() && hMin > s.height && heightRequest.isName(KvName(KN_scale_to_fit))) {
                s.height = hMin;
                s.scaleY = s.scaleX = float(hMin) / ih;
                s.width = KvLength(s.scaleX * iw);
                if (!wMax.isNaN() && wMax < s.width) {
                    s.width = wMax;
                    s.scaleX = float(wMax) / iw;
                }
            }
        }
    }
    // Also reached with both dimensions fixed: 300 by 100 asked of a 200 by 100 image gives scales
    // 1.5 and 1, and uniform scaling settles on 200 by 100.
    if (s.scaleX != s.scaleY) {
        if (s.scaleY <= s.scaleX)
            setWidthByScale(s.scaleY);
        else
            setHeightByScale(s.scaleX);
    }
}

// "namespace-prefix:p" names the namespace p is bound to on the FO.
UnicodeString mappedContentType(const FObject* fo, const KvValue& value)
{
    UnicodeString text = value.isNull() ? UnicodeString() : value.getStringValue();
    if (text.isEmpty() || text == u"auto" || !text.startsWith(u"namespace-prefix:"))
        return text;
    UnicodeString prefix = text.tempSubString(17);
    prefix.trim();
    const KvName uri = fo->lookupNamespaceUri(KvName(prefix));
    if (!uri.isNull() && !uri.toString().isEmpty())
        return UnicodeString(u"namespace-uri:") + uri.toString();
    return text;
}

std::string utf8Text(const UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The properties that size and type the image, by the source they serve.
struct SourceNames {
    FPName contentType, contentWidth, contentHeight, scaling;
};

SourceNames sourceNamesFor(bool background)
{
    if (background)
        return {FPName(KN_background_content_type), FPName(KN_background_content_width),
                FPName(KN_background_content_height), FPName(KN_background_scaling)};
    return {FPName(KN_content_type), FPName(KN_content_width), FPName(KN_content_height), FPName(KN_scaling)};
}

// Null, none and blank all come back as an empty text, which loadGraphicImage takes as having no
// image.
UnicodeString sourceText(const KvValue& value)
{
    if (value.isNull() || value.isName(KvName(KN_none)))
        return UnicodeString();
    UnicodeString text = value.isText() ? value.getUriValue() : value.getStringValue();
    text.trim();
    return text;
}

void issueImageErrors(FObject* fo, const DroGraphic::DRGraphicImage* image)
{
    if (!fo)
        return;
    for (const KvError& error : image->getErrors())
        fo->issueErrorWithSource(error);
}

// A saved tree has no FO to report through: what its images lack (a missing or unreadable
// file) goes to the queue of the formatter the tree is bound to, if any.
void reportToFormatter(const Area* area, const DroGraphic::DRGraphicImage* image)
{
    Formatter* formatter = image ? area->getFormatter() : nullptr;
    if (!formatter)
        return;
    for (const KvError& error : image->getErrors())
        formatter->issueError(error, false);
}

// A relative source of a saved area without a base was relative to the document, which the
// saved file need not lie beside: the place the image was read from, which the saved area
// names, stands in for it (with the page the source asks for).
UnicodeString savedImagePlace(const Area* area, FPName sourceName, const UnicodeString& source)
{
    // A graphic's place is its graphic's, never its background's.
    const bool ownImage = area->isGraphic() == (sourceName == FPName(KN_src));
    if (!ownImage || !sourceText(area->getTrait(FPName(KN_base_uri))).isEmpty() || KvUri(source).isAbsolute()
        || KvDataUri(source).getDataOffset() >= 0)
        return source;
    const KvValue place = area->getAttribute(KvName(KN_graphic_uri));
    UnicodeString text = place.isNull() ? UnicodeString() : place.getStringValue();
    text.trim();
    if (text.isEmpty())
        return source;
    // The place may lack the page the source asks for, so the fragment is carried over:
    // a.pdf#page=2 with the place /docs/a.pdf gives /docs/a.pdf#page=2. A fragment the place
    // already has is kept.
    const int32_t sharp = source.indexOf(u'#');
    if (sharp >= 0 && text.indexOf(u'#') < 0)
        text += UnicodeString(source, sharp);
    return text;
}

// The image data a saved graphic carries in place of its emptied src.
UnicodeString savedImageData(const Area* area, FPName sourceName)
{
    if (sourceName != FPName(KN_src))
        return UnicodeString();
    const KvValue data = area->getAttribute(KvName(KN_image_data));
    UnicodeString text = data.isNull() ? UnicodeString() : data.getStringValue();
    return text.trim();
}

// The source resolved against the base; a path stays a path (with its fragment), so that the
// loader and the saved tree name the file as the document did.
UnicodeString resolvedSource(const KvUri& base, const UnicodeString& source)
{
    KvUri resolved(base, source);
    // The first five characters decide, in any case of letters, whether the document wrote a file
    // URI; such a source and any non-file one go on as URI text, only the remaining ones as a
    // path.
    const bool writtenAsUri = source.length() >= 5 && UnicodeString(source, 0, 5).toLower() == u"file:";
    if (!resolved.isFile() || writtenAsUri)
        return resolved.toString();
    const UnicodeString fragment = resolved.removeFragment();
    UnicodeString path = resolved.getLocalPath();
    if (!fragment.isEmpty())
        path += UnicodeString(u"#") + fragment;
    return path;
}

// A paginated area shows the page after the one its source area shows.
bool isPaginated(const Area* area)
{
    return area && area->isBackgroundRepeatPaginate();
}

// Finds the area whose page this one continues, or null where the chain starts. A region is looked
// for on the previous page even when it is first, while any other first area starts its chain.
Area* paginatedSourceOf(Area* area)
{
    if (area->isFirst() && !kvCast<RegionViewportArea>(area))
        return nullptr;
    if (Area* previous = area->getPreviousContinued())
        return previous;
    if (kvCast<PageViewportArea>(area)) {
        // A previous page that is neither paginated nor first is stepped over once, so a single
        // page in between does not break the count.
        Area* sibling = area->getPreviousSiblingArea();
        if (sibling && !isPaginated(sibling) && !sibling->isFirst())
            sibling = sibling->getPreviousSiblingArea();
        if (sibling)
            return sibling;
    }
    if (auto* region = kvCast<RegionViewportArea>(area))
        return findPaginatedRegionOnPreviousPage(region);
    return nullptr;
}

// The paginated region of that page continuing this region's background: by flow, else by name.
Area* paginatedRegionOn(const Area* page, const FObject* flow, const KvValue& name)
{
    const Area* pageReference = page ? page->getFirstChildArea() : nullptr;
    if (!pageReference || pageReference->getAreaName() != KN_PageReferenceArea)
        return nullptr;
    for (Area* c = pageReference->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
        if (!isPaginated(c))
            continue;
        // The flow identifies the region when there is one, even if the region names differ from
        // page to page; the name counts only without a flow.
        if (flow ? c->getFOFlow() == flow : c->getTrait(FPName(KN_region_name)) == name)
            return c;
    }
    return nullptr;
}

// Clamps the page range of a paginated background to the image's pages: false when the
// page asked for lies past the last one.
bool pageInRange(const DroGraphic::DRGraphicImage& image, int32_t& first, int32_t& last)
{
    // 0 means not given: the last page becomes the page count and the first the page the image
    // shows. For a 5-page image, first 6 and last 0 become 6 and 5, which is out of range;
    // INT32_MAX from selectGraphicPage fails in the same way.
    if (last == 0 || last > image.getPageCount())
        last = image.getPageCount();
    if (first == 0)
        first = image.getCurrentPage();
    return last >= first;
}

} // namespace

// Picks the largest allowed scale not above the requested one. Out of 50% 75% 120%, 0.8 gives
// 0.75; 0.4 finds none and gives 1, unless any is in the list as well, which gives back 0.4.
float chooseAllowedScale(float requested, const KvValue& allowed)
{
    if (allowed.isNull() || allowed.isName(KvName(KN_any)))
        return requested;
    bool anyAllowed = false;
    float best = 0.0f;
    std::istringstream tokens(utf8Text(allowed.isText() || allowed.isName() ? allowed.getStringValue() : allowed.toString()));
    std::string token;
    while (tokens >> token) {
        if (token == "any") {
            anyAllowed = true;
            continue;
        }
        const bool percent = token.back() == '%';
        if (percent)
            token.pop_back();
        char* end = nullptr;
        const double number = std::strtod(token.c_str(), &end);
        // Tokens that are not fully a finite number are passed over, including a lone percent
        // sign, which is empty once the sign is removed.
        if (token.empty() || !end || *end != '\0' || !std::isfinite(number))
            continue;
        const float v = static_cast<float>(percent ? number / 100.0 : number);
        if (v <= requested && v > best)
            best = v;
    }
    if (best > 0.0f)
        return best;
    return anyAllowed ? requested : 1.0f;
}

// A continued background takes the page after the one its source area shows, ahead of any page in
// the URI's fragment. On return 0 means not given, and uri and the area's background-image trait
// may have been rewritten to name the page.
bool selectGraphicPage(Area* area, UnicodeString& uri, int32_t& first, int32_t& last)
{
    first = last = 0;
    const bool paginated = isPaginated(area);
    if (paginated) {
        if (Area* from = paginatedSourceOf(area); from && isPaginated(from)) {
            const DRBackground* background = from->getBackground();
            const DroGraphic::DRGraphicImage* shown = background ? background->getGraphicImage() : nullptr;
            if (!shown)
                first = INT32_MAX; // the image has no further page
            else if (shown->getCurrentPage() > 0)
                first = shown->getCurrentPage() + 1;
        }
    }
    const KvValue parameters = KvParser::parsePDFOpenParameters(uri);
    if (first == 0) {
        const KvValue page = parameters.getNamedItem(KvName("page"));
        first = page.isInteger() ? page.getIntegerValue() : 0;
    }
    if (first != INT32_MAX) {
        const KvValue lastItem = parameters.getNamedItem(KvName("last-page"));
        last = lastItem.isInteger() ? lastItem.getIntegerValue() : 0;
        // The text before the fragment as written: a path stays a path.
        const int32_t sharp = uri.indexOf(u'#');
        const UnicodeString withoutFragment = sharp < 0 ? uri : UnicodeString(uri, 0, sharp);
        const bool hadFragment = sharp >= 0 && sharp + 1 < uri.length();
        // Any fragment is replaced by one that holds only the page: doc.pdf with first 3 becomes
        // doc.pdf#page=3. The last page has been read by now and goes back to the caller through
        // last.
        if (hadFragment || first > 1) {
            uri = withoutFragment + u"#page=" + UnicodeString::fromUTF8(std::to_string(first));
            area->setTrait(FPName(KN_background_image), KvValue::makeUri(uri));
        }
    }
    return paginated;
}

Area* findPaginatedRegionOnPreviousPage(RegionViewportArea* region)
{
    const Area* page = region ? region->getContainingPage() : nullptr;
    if (!page || page->isFirst())
        return nullptr;
    const FObject* flow = region->getFOFlow();
    const KvValue name = flow ? KvValue() : region->getTrait(FPName(KN_region_name));
    // The page before, and the one before that when the page before starts its chain: no
    // further.
    const Area* previous = page->getPreviousSiblingArea();
    if (Area* found = paginatedRegionOn(previous, flow, name))
        return found;
    if (previous && !previous->isFirst())
        return paginatedRegionOn(previous->getPreviousSiblingArea(), flow, name);
    return nullptr;
}

KvPtr<DroGraphic::DRGraphicImage> loadGraphicImage(DRGraphicSizes& sizes, Area* area, FPName sourceName)
{
    using DroGraphic::DRGraphicImage;
    sizes = DRGraphicSizes();
    KvPtr<DRGraphicImage> none;
    if (!area)
        return none;
    const bool background = sourceName == FPName(KN_background_image);
    // An area without a generating FO is treated like a saved one: everything comes from its
    // traits and attributes, and no property is asked for.
    const bool loaded = area->isLoaded() || !area->getGeneratedBy();
    const bool graphicMode = area->isGraphic() || (loaded && area->getAreaName() == KN_FormFieldArea);
    FObject* fo = background && !loaded ? area->getBackgroundSetupBy() : area->getSetupBy();
    const bool instream = graphicMode && !loaded && fo && fo->getFOName() == KN_instream_foreign_object;
    const SourceNames names = sourceNamesFor(background);

    UnicodeString source;
    // Plain base64 data, or a data URI.
    const UnicodeString imageData = loaded ? savedImageData(area, sourceName) : UnicodeString();
    if (!imageData.isEmpty()) {
        source = imageData;
    } else if (loaded) {
        source = sourceText(area->getTrait(sourceName));
        if (source.isEmpty() || source == u"none")
            return none;
        source = savedImagePlace(area, sourceName, source);
    } else {
        // From here on an area that is not loaded has an FO; the property lookups further down
        // rely on it without asking again.
        if (!fo)
            return none;
        if (!instream) {
            const KvValue value =
                graphicMode ? fo->getRequiredValue(sourceName) : fo->getPropertyValue(sourceName, area);
            source = sourceText(value);
            if (source.isEmpty() || source == u"none")
                return none;
        }
    }

    // A saved area names the base its FO had: its source is relative to the document, not to
    // the saved file.
    UnicodeString baseText = loaded ? sourceText(area->getTrait(FPName(KN_base_uri))) : UnicodeString();
    if (baseText.isEmpty())
        baseText = area->getBaseUri();
    const KvUri base(baseText);
    UnicodeString resolvedText =
        instream ? UnicodeString() : (imageData.isEmpty() ? resolvedSource(base, source) : imageData);
    // A saved tree is outside input; like every source, its images come only from local files
    // and data URIs: the loader gives the broken image for any other scheme.
    const KvValue savedBackground = background ? area->getTrait(FPName(KN_background_image)) : KvValue();
    int32_t firstPage = 0;
    int32_t lastPage = 0;
    const bool paginated = background && selectGraphicPage(area, resolvedText, firstPage, lastPage);
    // Built after the page selection, since that may have changed the text.
    const KvUri resolved(resolvedText);

    UnicodeString contentType;
    KvValue widthRequest, heightRequest;
    bool uniform = true;
    bool widthFree = false;
    bool heightFree = false;
    if (!loaded) {
        contentType = mappedContentType(fo, fo->getPropertyValue(names.contentType, area));
        if (!contentType.isEmpty() && contentType != u"auto")
            area->setTrait(FPName(KN_content_type), KvValue(contentType));
        widthRequest = fo->getPropertyValue(names.contentWidth, area);
        heightRequest = fo->getPropertyValue(names.contentHeight, area);
        uniform = fo->getPropertyValue(names.scaling, area).isName(KvName(KN_uniform));
        sizes.width = requestedLength(widthRequest, area->getWidth(), widthFree);
        sizes.height = requestedLength(heightRequest, area->getHeight(), heightFree);
        if (graphicMode && widthRequest.isLength())
            area->setWidth(sizes.width);
        if (graphicMode && heightRequest.isLength())
            area->setHeight(sizes.height);
    } else {
        sizes.width = area->getWidth();
        sizes.height = area->getHeight();
    }

    // The font an image sized by text (SVG, MathML) is shown with.
    const UnicodeString fontFamily = area->getTrait(FPName(KN_font_family)).getStringValue();
    const KvValue fontStyle = area->getTrait(FPName(KN_font_style));
    int32_t fontWeight = area->getTrait(FPName(KN_font_weight)).getIntegerValue();
    if (fontWeight == 0)
        fontWeight = 400;

    DRSettings* settings = area->getSettings();
    KvPtr<DroGraphic::DRGraphicLoader> loader = settings ? settings->getGraphicLoader() : nullptr;
    if (!loader)
        loader = new DroGraphic::DRGraphicLoader(nullptr, 0);
    const KvLength fontSize = area->getFontSize();
    const KvLength px = settings ? settings->getUnitPx() : KvLength(DroGraphic::DROParameters::kDefaultPixelLength);
    // The Ghostscript path and options are not handed on: the loader runs no external program.
    const PDFSettings* pdf = settings ? settings->getPDFSettings() : nullptr;
    DroGraphic::DROParameters parameters(loader.get(), contentType, sizes.width, sizes.height, fontSize,
                                         KvLength(float(fontSize) / 2.0f), px, px,
                                         area->getReferenceWidth(false, false),
                                         area->getReferenceHeight(false, false), area->getColor(),
                                         area->getResultantBackgroundColor(),
                                         pdf ? pdf->getEPSProcessor() : DroGraphic::EPSPROCESSOR_NONE);

    KvPtr<DRGraphicImage> image;
    // An image the area already holds under src is used again and nothing is read. Otherwise the
    // kind of source decides, and an instream object is asked about before the others because it
    // has no source text.
    if (DRGraphicImage* held = area->getGraphicImage(FPName(KN_src))) {
        image = held;
    } else if (instream) {
        if (const KvNode* object = fo->getFirstChild()) {
            parameters.setSourceLineNumber(fo->getSourceLineNumber());
            parameters.setSourceColumnNumber(fo->getSourceColumnNumber());
            image = loader->loadFromNode(object, base, parameters);
        }
    } else if (!imageData.isEmpty() && KvDataUri(imageData).getDataOffset() < 0) {
        image = loader->loadFromBase64(imageData.getBuffer(), imageData.length(), UnicodeString(), parameters,
                                       base, {0, 0});
    } else {
        // A negative data offset marks text that is no data URI; here that means a file, since
        // plain base64 was handled in the branch above.
        const KvDataUri data(imageData.isEmpty() ? resolved.toString() : imageData);
        if (data.getDataOffset() < 0) {
            // A local file is already named by its unescaped path.
            image = loader->loadFromFile(resolvedText, parameters);
        } else {
            if (data.isBase64()) {
                const UnicodeString& text = data.getText();
                image = loader->loadFromBase64(text.getBuffer() + data.getDataOffset(), data.getDataLength(),
                                               data.getMediaType(), parameters, base,
                                               {data.getPageNumber(), 0});
            } else {
                // Percent-decoded, characters as UTF-8, however long the data is.
                std::istringstream stream(data.decode());
                image = loader->loadFromTempStream(stream, parameters, data.getMediaType());
            }
            if (!loaded && (graphicMode || background))
                area->setTrait(sourceName, KvValue(UnicodeString()));
            // The emptied src no longer holds the image: the saved tree keeps its data.
            if (!loaded && graphicMode)
                area->setAttribute(KvName(KN_image_data), KvValue(data.getText()));
        }
    }
    // A graphic keeps the broken image and takes its size from it. For a background image is null
    // from here, so the errors just issued are not issued a second time below.
    if (!graphicMode && image && loader->isBrokenImage(image.get())) {
        // The loader reports what it could not read with its broken image rather than by
        // throwing: a background drops the image but still says why.
        if (!loaded)
            issueImageErrors(fo, image.get());
        else
            reportToFormatter(area, image.get());
        image = nullptr;
    }

    if (image) {
        const KvLength iw = image->getIntrinsicWidth(0, fontSize, KvLength(float(fontSize) / 2.0f),
                                                     parameters.getReferenceWidth());
        const KvLength ih = image->getIntrinsicHeight(0, fontSize, KvLength(float(fontSize) / 2.0f),
                                                      parameters.getReferenceHeight());
        // A missing or tiny intrinsic size becomes exactly 0, which scaleAxis and the uniform
        // scaling below then recognise and skip.
        sizes.intrinsicWidth = (iw.isNaN() || iw <= KvLength(kLeast)) ? KvLength(0.0f) : iw;
        sizes.intrinsicHeight = (ih.isNaN() || ih <= KvLength(kLeast)) ? KvLength(0.0f) : ih;
    }
    // Saved areas stop here: their sizes stand as saved, and the steps below would need the FO and
    // would write to the area.
    if (loaded) {
        reportToFormatter(area, image.get());
        // A saved continuation names the page it asked for: past the last one it showed
        // nothing when formatted, and shows nothing again.
        if (paginated && image && image->getKind() == DroGraphic::DRGRAPHIC_MULTIPAGE
            && !pageInRange(*image, firstPage, lastPage))
            return none;
        return image;
    }
    if (image)
        issueImageErrors(fo, image.get());

    // The order counts. Take content-width 50% on a 200 by 100 image with height auto: NaN becomes
    // 200, then 100, with scaleX 0.5; the height is free at 100 with scaleY 1, so uniform scaling
    // makes it 50. Limiting before the percentage is taken would compare the wrong length.
    if (sizes.width.isNaN())
        sizes.width = sizes.intrinsicWidth;
    sizes.width = resolvedLength(widthRequest, sizes.width);
    if (sizes.height.isNaN())
        sizes.height = sizes.intrinsicHeight;
    sizes.height = resolvedLength(heightRequest, sizes.height);

    const DRLengthRange widthRange = area->getWidthRange();
    // In vertical text the height runs along the inline axis, so its limits come from the inline
    // range.
    const DRLengthRange heightRange = area->isVerticalText() ? area->getIPDimRange() : area->getBPDimRange();
    limitToRange(sizes.width, widthFree, widthRange);
    limitToRange(sizes.height, heightFree, heightRange);
    scaleAxis(sizes.scaleX, sizes.width, sizes.intrinsicWidth, widthRequest,
              fo->getPropertyValue(FPName(KN_allowed_width_scale), area));
    scaleAxis(sizes.scaleY, sizes.height, sizes.intrinsicHeight, heightRequest,
              fo->getPropertyValue(FPName(KN_allowed_height_scale), area));
    if (uniform && sizes.intrinsicWidth > KvLength(kLeast) && sizes.intrinsicHeight > KvLength(kLeast)
        && sizes.scaleX != sizes.scaleY)
        scaleUniformly(sizes, widthFree, heightFree, widthRange, heightRange, widthRequest, heightRequest);

    if (image && (image->getKind() == DroGraphic::DRGRAPHIC_SVG || image->getKind() == DroGraphic::DRGRAPHIC_MATHML)) {
        // The resolved font goes to the area's traits because such an image depends on it; a
        // normal style and a weight of 400 are left out as the usual values.
        area->setTrait(FPName(KN_font_size), KvValue(fontSize));
        if (fontStyle.isName() && !fontStyle.isName(KvName(KN_normal)))
            area->setTrait(FPName(KN_font_style), fontStyle);
        if (fontWeight != 400)
            area->setTrait(FPName(KN_font_weight), KvValue(fontWeight));
        area->setTrait(FPName(KN_font_family), KvValue(fontFamily));
    }

    if (graphicMode) {
        // The final lengths become the graphic's ranges, turned for vertical text, and
        // GraphicArea::begin fits the viewport to them afterwards. A background does not size its
        // area, so its lengths only go to traits.
        area->setWidthRange(DRLengthRange(sizes.width));
        if (area->isVerticalText())
            area->setIPDimRange(DRLengthRange(sizes.height));
        else
            area->setBPDimRange(DRLengthRange(sizes.height));
        if (GraphicViewportArea* viewport = kvCast<GraphicViewportArea>(area->getParentArea()))
            viewport->setScaling(sizes.scaleX, sizes.scaleY);
    } else {
        area->setTrait(names.contentWidth, KvValue(sizes.width));
        area->setTrait(names.contentHeight, KvValue(sizes.height));
    }

    if (paginated && image && image->getKind() == DroGraphic::DRGRAPHIC_MULTIPAGE) {
        if (!pageInRange(*image, firstPage, lastPage))
            return none;
        FObject* generatedBy = area->getGeneratedBy();
        // Only a background on the page sequence itself keeps count. The first image sets the page
        // count, and the page shown is noted only for images whose last page agrees with that
        // count: with 5 pages and page 2 shown, the sequence holds 5 and 2.
        if (auto* sequence = kvCast<FOPageSequence>(generatedBy); sequence && generatedBy->getFOPageSequence() == generatedBy) {
            if (sequence->getBackgroundPageCount() == 0)
                sequence->setBackgroundPageCount(lastPage);
            if (lastPage == sequence->getBackgroundPageCount())
                sequence->setBackgroundPageShown(firstPage);
        }
    } else if (background && !savedBackground.isNull()) {
        area->setTrait(FPName(KN_background_image), savedBackground);
    }
    return image;
}

} // namespace DroEngine
