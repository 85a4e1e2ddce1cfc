// Line building: a new line is set up when it opens, and keeps count of the inline extent of
// the content its children append; a line made by a break re-appends what moved into it.
#include <cmath>

#include "areatree/FOAccess.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "block/AreaCursor.h"
#include "block/KeepStrengths.h"
#include "block/SpaceResolution.h"
#include "font/DRFont.h"
#include "formatter/FContext.h"
#include "fotree/FOInlines.h"
#include "fotree/FObject.h"
#include "fotree/WhiteSpaceHandling.h"

namespace DroEngine {

namespace {

DRLengthRange zeroDefault(DRLengthRange r)
{
    r.normalizeZeroDefault();
    return r;
}

// Members that are set become (member - h) / 2; NaN stays NaN.
// The altitude and depth of the line's text, each from its trait when given, else from the
// font, looked up once for both.
void textExtents(const Area* line, float& altitude, float& depth)
{
    KvLength a(line->getTrait(FPName(KN_text_altitude)).getLengthValue());
    KvLength d(line->getTrait(FPName(KN_text_depth)).getLengthValue());
    if (a.isNaN() || d.isNaN()) {
        const KvLength size = line->getFontSize();
        const DroFont::DRFont* font = line->getFont(false);
        if (a.isNaN())
            a = font ? KvLength(font->getAltitude(size)) : KvLength(0.8f * size);
        if (d.isNaN())
            d = font ? KvLength(font->getDepth(size)) : KvLength(0.2f * size);
    }
    altitude = a;
    depth = d;
}

KvLength halfOf(KvLength member, float h)
{
    return member.isNaN() ? member : KvLength((float(member) - h) / 2.0f);
}

// The FO's wrap or keep forbids breaks inside the area.
bool foForbidsBreaks(FObject* fo, Area* area)
{
    if (!fo)
        return false;
    if (!fo->getWhiteSpaceHandling().wrap)
        return true;
    return parseKeepValue(fo->getPropertyValue(FPName(KN_keep_together), area)).withinLine == kKeepAlways;
}

KvLength foLength(FObject* fo, KvNameEnum name, Area* area)
{
    const KvValue v = fo->getPropertyValue(FPName(name), area);
    return v.isNull() ? KvLength(0.0f) : KvLength(v.getLengthValue());
}

bool isTab(const Area* child)
{
    const TextArea* text = kvCast<TextArea>(child);
    if (!text)
        return false;
    const UnicodeString& s = text->getTextWithGlyphInfo().getText();
    return s.length() == 1 && s[0] == u'\t';
}

// A footnote stacked inline starts its first line where the footnote's citation left off.
void applyInlineFootnoteStart(LineArea* line)
{
    if (!line->isFirst())
        return;
    const Area* block = line->getParentArea();
    if (!block || block->getPreviousSiblingArea())
        return;
    const FootnoteArea* note = kvCast<FootnoteArea>(block->getParentArea());
    if (!note || getFootnoteStackOption(note) != KN_inline)
        return;
    const float start = note->getInlineStartOffset();
    if (start == 0.0f || std::isnan(start))
        return;
    if (float(line->getIntrusionAdjustment(DRSide::START)) < start) {
        line->setIntrusionAdjustments(start, line->getStoredIntrusionAdjustment(DRSide::END));
        line->setFlag2(LineArea::kFlag2LineInlineFootnoteStart, true);
    }
}

} // namespace

void LineArea::setUpFromFO(FObject* fo)
{
    float altitude = 0.0f;
    float depth = 0.0f;
    textExtents(this, altitude, depth);
    const float h = altitude + depth;
    // The FO computes an inherited line-height; the trait reads only what it stored.
    const DRSpace lineHeight(fo->getPropertyValue(FPName(KN_line_height), this, fo), 1);
    const DRLengthRange& lh = lineHeight.getSpecifiedRange();
    DRSpace halfLeading(DRLengthRange(halfOf(lh.getMinimum(), h), halfOf(lh.getOptimum(), h), halfOf(lh.getMaximum(), h),
                                      halfOf(lh.getLength(), h)),
                        1);
    halfLeading.setPrecedence(lineHeight.getPrecedence());
    const KvValue strategy = fo->getKeptPropertyValue(KN_line_stacking_strategy, this);
    if (strategy.getNameValue() == KN_line_height) {
        setBPDimRange(lh);
        m_baselineAfter = KvLength(lineHeight.isSuppressed() ? depth : depth + float(halfLeading.getSpecifiedRange().getLength()));
    } else {
        setSpaces(halfLeading, halfLeading);
        setBPDimRange(DRLengthRange(KvLength(h)));
        m_baselineAfter = KvLength(depth);
    }

    m_startIndent = foLength(fo, KN_start_indent, this);
    m_endIndent = foLength(fo, KN_end_indent, this);
    if (isFirstLineOfBlock(this) && !m_startIndent.isNaN()) {
        const KvLength indent = foLength(fo, KN_text_indent, this);
        if (!indent.isNaN())
            m_startIndent = KvLength(float(m_startIndent) + float(indent));
    }
    // Every line carries it while it is filled; a line that ends at a break gives it back.
    const KvLength lastEnd = foLength(fo, KN_last_line_end_indent, this);
    if (!m_endIndent.isNaN() && !lastEnd.isNaN())
        m_endIndent = KvLength(float(m_endIndent) + float(lastEnd));
}

void LineArea::begin()
{
    // Lines set up their own spaces and extent: the block begin does not run.
    Area::begin();
    FObject* fo = getGeneratedBy();
    if (!hasNodeFlag(kUnbreakable) && foForbidsBreaks(fo, this))
        setNodeFlag(kUnbreakable, true);

    // A line without FO (made by hand) has no line-height: it keeps the extent it was given.
    if (fo)
        setUpFromFO(fo);

    FlowReferenceArea* flow = kvCast<FlowReferenceArea>(getContainingReferenceArea());
    if (flow) {
        flow->placeChild(this);
        if (hasSideFloatIntrusion())
            flow->adjustSideFloatIntrusion();
    }
    setIntrusionAdjustment(false);
    applyInlineFootnoteStart(this);
    if (flow)
        flow->addToContentAmount(this);
}

void LineArea::beginInlineArea(Area* child)
{
    NormalArea* normal = kvCast<NormalArea>(child);
    if (!normal)
        return;
    AreaCursor cursor;
    resolveSpaces(cursor.initInline(child, AreaCursor::Position::BeforeEdge), SpaceRun::Leading);
    const DRSpace space = child->getSpace(DRSide::START);
    if (!space.isSuppressed())
        m_contentAmount += zeroDefault(space.getLengthRange());
    m_contentAmount += DRLengthRange(child->getBorderPlusPadding(DRSide::START));
    normal->setOffset(m_contentAmount);
}

void LineArea::addInlineContentWidth(Area* child)
{
    if (!child)
        return;
    if (child->storedIPDimRange().getLength().isNaN())
        child->setIPDimRange(zeroDefault(child->storedIPDimRange()));
    if (isTab(child)) {
        const TextArea* text = static_cast<const TextArea*>(child);
        const DroFont::DRFont* font = text->getFont(false);
        // A font without an average width leaves the tab at its measured width.
        const float stop = font ? 4.0f * font->getAverageCharWidth(text->getFontSize()) : 0.0f;
        const float at = m_contentAmount.getOptimum();
        if (stop > 0.0f && std::isfinite(stop) && !std::isnan(at)) {
            float target = (std::trunc(at / stop) + 1.0f) * stop;
            const KvLength lineLength = getIPDimRange().getLength();
            if (!lineLength.isNaN() && target > float(lineLength))
                target = lineLength;
            const float w = target - at;
            if (w > 0.0f)
                child->setIPDimRange(DRLengthRange(KvLength(w)));
        }
    }
    m_contentAmount += child->storedIPDimRange();
}

void LineArea::finishInlineArea(Area* child)
{
    NormalArea* normal = kvCast<NormalArea>(child);
    if (!normal)
        return;
    // An inline whose FO fixed its width keeps it, like a viewport that fixed its own.
    const bool ownWidth = !child->isSimpleNormalArea() ||
                          (child->hasNodeFlag(kIPDimensionGiven) && !child->storedIPDimRange().getLength().isNaN());
    if (ownWidth) {
        const DRLengthRange extent = zeroDefault(child->storedIPDimRange());
        child->setIPDimRange(extent);
        m_contentAmount = normal->getOffset() + extent;
    } else {
        child->setIPDimRange(m_contentAmount - normal->getOffset());
    }
    AreaCursor cursor;
    resolveSpaces(cursor.initInline(child, AreaCursor::Position::AfterEdge), SpaceRun::Leading);
    m_contentAmount += DRLengthRange(child->getBorderPlusPadding(DRSide::END));
    const DRSpace space = child->getSpace(DRSide::END);
    if (!space.isSuppressed())
        m_contentAmount += zeroDefault(space.getLengthRange());
}

bool LineArea::isFirstLineOfBlock(const Area* line)
{
    if (!line)
        return false;
    if (const FObject* fo = line->getGeneratedBy())
        if (fo->getFOName() == KN_block && !foHasFlag(fo, FOFlag::firstLineMade))
            return true;
    if (!line->isFirst())
        return false;
    const Area* parent = line->getParentArea();
    const Area* a = line->getPreviousSiblingArea();
    for (;;) {
        if (!a) {
            parent = parent ? parent->getPreviousContinued() : nullptr;
            if (!parent)
                return true;
            a = parent->getLastChildArea();
            continue;
        }
        if (a->isLineArea())
            return false;
        if (Area* previous = a->getPreviousContinued()) {
            a = previous;
            parent = a->getParentArea();
            continue;
        }
        a = a->getPreviousSiblingArea();
    }
}

void LineArea::finishLineTexts()
{
    AreaCursor cursor;
    for (cursor.initInline(this, AreaCursor::Position::BeforeEdge); !cursor.isAreaCursorDone(); cursor.next()) {
        if (cursor.getPosition() != AreaCursor::Position::TextContent)
            continue;
        if (TextArea* text = kvCast<TextArea>(cursor.getArea()))
            text->finishText();
    }
}

} // namespace DroEngine
