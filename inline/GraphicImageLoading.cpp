#include "inline/GraphicImageLoading.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "Area.h"
#include "areatree/NormalAreas.h"
#include "common/KvDataUri.h"
#include "common/KvNameEnum.h"
#include "common/KvUri.h"
#include "fotree/FObject.h"
#include "graphic/DRGraphicImage.h"
#include "graphic/DRGraphicLoader.h"
#include "graphic/DROParameters.h"
#include "settings/DRSettings.h"
#include "settings/PDFSettings.h"

namespace DroEngine {

namespace {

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
    if (intrinsic <= KvLength(kLeast) || length.isNaN())
        return;
    scale = float(length) / float(intrinsic);
    if (!isFitKeyword(request))
        return;
    const float requested = scale;
    if ((request.isName(KvName(KN_scale_down_to_fit)) && scale >= 1.0f)
        || (request.isName(KvName(KN_scale_up_to_fit)) && scale <= 1.0f))
        scale = 1.0f;
    else
        scale = chooseAllowedScale(scale, allowed);
    if (scale != requested)
        length = KvLength(scale * float(intrinsic));
}

void scaleUniformly(DRGraphicSizes& s, bool widthFree, bool heightFree, const DRLengthRange& widthRange,
                    const DRLengthRange& heightRange, const KvValue& widthRequest, const KvValue& heightRequest)
{
    const float iw = s.intrinsicWidth;
    const float ih = s.intrinsicHeight;
    auto setWidthByScale = [&](float f) { s.scaleX = f; s.width = KvLength(f * iw); };
    auto setHeightByScale = [&](float f) { s.scaleY = f; s.height = KvLength(f * ih); };
    const KvLength wMax = widthRange.getMaximum();
    const KvLength hMax = heightRange.getMaximum();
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

} // namespace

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

KvPtr<DroGraphic::DRGraphicImage> loadGraphicImage(DRGraphicSizes& sizes, Area* area, FPName sourceName)
{
    using DroGraphic::DRGraphicImage;
    sizes = DRGraphicSizes();
    KvPtr<DRGraphicImage> none;
    if (!area)
        return none;
    FObject* fo = area->getSetupBy();
    if (!fo)
        return none;
    const bool graphicMode = area->isGraphic();
    const bool instream = graphicMode && fo->getFOName() == KN_instream_foreign_object;

    UnicodeString source;
    if (!instream) {
        const KvValue value = graphicMode ? fo->getRequiredValue(sourceName) : fo->getPropertyValue(sourceName, area);
        if (value.isNull())
            return none;
        source = value.isText() ? value.getUriValue() : value.getStringValue();
        source.trim();
        if (source.isEmpty() || source == u"none")
            return none;
    }

    const UnicodeString baseText = area->getBaseUri();
    const KvUri base(baseText);
    const KvUri resolved(base, source);

    const UnicodeString contentType = mappedContentType(fo, fo->getPropertyValue(FPName(KN_content_type), area));
    if (!contentType.isEmpty() && contentType != u"auto")
        area->setTrait(FPName(KN_content_type), KvValue(contentType));
    const KvValue widthRequest = fo->getPropertyValue(FPName(KN_content_width), area);
    const KvValue heightRequest = fo->getPropertyValue(FPName(KN_content_height), area);
    const bool uniform = fo->getPropertyValue(FPName(KN_scaling), area).isName(KvName(KN_uniform));

    bool widthFree = true;
    bool heightFree = true;
    sizes.width = requestedLength(widthRequest, area->getWidth(), widthFree);
    sizes.height = requestedLength(heightRequest, area->getHeight(), heightFree);
    if (graphicMode && widthRequest.isLength())
        area->setWidth(sizes.width);
    if (graphicMode && heightRequest.isLength())
        area->setHeight(sizes.height);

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
    if (instream) {
        if (const KvNode* object = fo->getFirstChild()) {
            parameters.setSourceLineNumber(fo->getSourceLineNumber());
            parameters.setSourceColumnNumber(fo->getSourceColumnNumber());
            image = loader->loadFromNode(object, base, parameters);
        }
    } else {
        const KvDataUri data(resolved.toString());
        if (data.getDataOffset() < 0) {
            const UnicodeString path = resolved.isAbsolute() ? resolved.toString() : KvUri::unescape(resolved.toString());
            image = loader->loadFromFile(path, parameters);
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
            if (graphicMode)
                area->setTrait(sourceName, KvValue(UnicodeString()));
        }
    }
    if (!graphicMode && image && loader->isBrokenImage(image.get()))
        image = nullptr;

    if (image) {
        const KvLength iw = image->getIntrinsicWidth(0, fontSize, KvLength(float(fontSize) / 2.0f),
                                                     parameters.getReferenceWidth());
        const KvLength ih = image->getIntrinsicHeight(0, fontSize, KvLength(float(fontSize) / 2.0f),
                                                      parameters.getReferenceHeight());
        sizes.intrinsicWidth = (iw.isNaN() || iw <= KvLength(kLeast)) ? KvLength(0.0f) : iw;
        sizes.intrinsicHeight = (ih.isNaN() || ih <= KvLength(kLeast)) ? KvLength(0.0f) : ih;
        for (const KvError& error : image->getErrors())
            fo->issueErrorWithSource(error);
    }

    if (sizes.width.isNaN())
        sizes.width = sizes.intrinsicWidth;
    sizes.width = resolvedLength(widthRequest, sizes.width);
    if (sizes.height.isNaN())
        sizes.height = sizes.intrinsicHeight;
    sizes.height = resolvedLength(heightRequest, sizes.height);

    const DRLengthRange widthRange = area->getWidthRange();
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

    if (graphicMode) {
        area->setWidthRange(DRLengthRange(sizes.width));
        if (area->isVerticalText())
            area->setIPDimRange(DRLengthRange(sizes.height));
        else
            area->setBPDimRange(DRLengthRange(sizes.height));
        if (GraphicViewportArea* viewport = kvCast<GraphicViewportArea>(area->getParentArea()))
            viewport->setScaling(sizes.scaleX, sizes.scaleY);
    } else {
        area->setTrait(FPName(KN_content_width), KvValue(sizes.width));
        area->setTrait(FPName(KN_content_height), KvValue(sizes.height));
    }
    return image;
}

} // namespace DroEngine
