/*
 * Loads the graphic for its area, fits the enclosing viewport around it and places it there.
 * Loading comes first because loadGraphicImage sets the area's own dimensions, which the fit then
 * compares with the viewport's, inline axis first and block axis second. fitAxis may enlarge the
 * viewport; the space left over, or missing, becomes a position according to the alignment. What
 * still overflows on either axis may be reported through the FO, after which the viewport hides
 * the excess.
 */
#include <string>

#include "Area.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "formatter/DREngineErrorCode.h"
#include "fotree/FObject.h"
#include "graphic/DRGraphicImage.h"
#include "inline/GraphicImageLoading.h"

namespace DroEngine {

namespace {

// Negative because it is held against the space left over: a graphic longer by a rounding error up
// to 0.001 is not an overflow.
constexpr float kOverflowTolerance = -0.001f;
constexpr int32_t kSourceExcerptLength = 50;

// Makes the viewport's range on one axis hold the graphic's length and answers the space left
// over (negative when the graphic does not fit).
float fitAxis(DRLengthRange& viewport, KvLength graphic, bool& done)
{
    done = false;
    if (viewport.getLength().isNaN()) {
        viewport = DRLengthRange(graphic);
        done = true;
        return 0.0f;
    }
    // A viewport that is too short grows to the graphic's length, or only to its maximum if it has
    // one. Length 80, maximum 100 and graphic 120 give a viewport of 100 and a remainder of -20.
    float d = float(viewport.getLength()) - float(graphic);
    if (d < 0.0f) {
        if (viewport.getMaximum().isNaN()) {
            viewport = DRLengthRange(graphic);
            done = true;
            return 0.0f;
        }
        if (viewport.getLength() < viewport.getMaximum()) {
            viewport = DRLengthRange(viewport.getMaximum());
            d = float(viewport.getLength()) - float(graphic);
        }
    }
    return d;
}

} // namespace

void GraphicArea::begin()
{
    AbsoluteReferenceArea::begin();
    DRGraphicSizes sizes;
    KvPtr<DroGraphic::DRGraphicImage> image = loadGraphicImage(sizes, this, FPName(KN_src));
    if (image.get() != getGraphicImage())
        setGraphicImage(image.get());

    Area* viewport = getParentArea();
    if (!viewport)
        return;
    bool overflow = false;
    bool done = false;

    DRLengthRange ipd = viewport->getIPDimRange();
    float d = fitAxis(ipd, getIPDim(), done);
    viewport->setIPDimRange(ipd);
    if (!done) {
        if (d != 0.0f) {
            // The side that gets d is the one opposite to the alignment. A negative d is placed
            // the same way, so a centred graphic 20 too long gets -10 on both sides.
            const KvName align = getResolvedTextAlign();
            if (align == KvName(KN_end)) {
                setPosition(DRSide::START, KvLength(d));
            } else if (align == KvName(KN_center)) {
                setPosition(DRSide::START, KvLength(d / 2.0f));
                setPosition(DRSide::END, KvLength(d / 2.0f));
            } else {
                setPosition(DRSide::END, KvLength(d));
            }
        }
        overflow = d < kOverflowTolerance;
    }

    DRLengthRange bpd = viewport->getBPDimRange();
    d = fitAxis(bpd, getBPDim(), done);
    viewport->setBPDimRange(bpd);
    FObject* fo = getGeneratedBy();
    if (!done) {
        if (d != 0.0f) {
            const KvValue align = fo ? fo->getPropertyValue(FPName(KN_display_align), this) : KvValue();
            if (align.isName(KvName(KN_after))) {
                setPosition(DRSide::BEFORE, KvLength(d));
            } else if (align.isName(KvName(KN_center))) {
                setPosition(DRSide::BEFORE, KvLength(d / 2.0f));
                setPosition(DRSide::AFTER, KvLength(d / 2.0f));
            } else {
                setPosition(DRSide::AFTER, KvLength(d));
            }
        }
        overflow = overflow || d < kOverflowTolerance;
    }

    // The traits are written when the areas finish: until then the FO's value stands for them.
    if (overflow && fo
        && (isErrorIfOverflow()
            || fo->getPropertyValue(FPName(KN_overflow), this).isName(KvName(KN_error_if_overflow)))) {
        UnicodeString page = getFormattedPageNumber();
        // A data URI has emptied the trait; the FO's value stands in until the trait is written.
        const UnicodeString src = findTraitAttribute(FPName(KN_src))
                                      ? getTrait(FPName(KN_src)).getStringValue()
                                      : fo->getPropertyValue(FPName(KN_src), this).getUriValue();
        // Completes the page part of the message, such as 3, "logo.svg", with the source cut at 50
        // characters so that a data URI does not fill it.
        if (!src.isEmpty()) {
            page += u", \"";
            if (src.length() > kSourceExcerptLength)
                page += src.tempSubString(0, kSourceExcerptLength) + u"...";
            else
                page += src;
            page += u"\"";
        }
        // The absolute page number in decimal, as the page in the same message.
        const UnicodeString absolute = UnicodeString::fromUTF8(std::to_string(getAbsPageNumber()));
        fo->reportError(DRERR_AREA_OVERFLOW, fo->getNodeName(), page, absolute);
        viewport->setTrait(FPName(KN_overflow), KvValue(KvName(KN_hidden)));
    }
}

void GraphicArea::finish()
{
    AbsoluteReferenceArea::finish();
    setColorAttribute();
}

} // namespace DroEngine
