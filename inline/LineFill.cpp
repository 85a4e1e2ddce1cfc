// Breaking a full line: the boundary of its content where the line ends, found by walking the
// content backwards from its end, the split there and the closing of the first part.
#include <cmath>

#include "areatree/FOAccess.h"
#include "areatree/NormalAreas.h"
#include "block/AreaCursor.h"
#include "block/SpaceResolution.h"
#include "block/KeepStrengths.h"
#include "common/KvChar.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FObject.h"
#include "fotree/WhiteSpaceHandling.h"

namespace DroEngine {

namespace {

using Position = AreaCursor::Position;

// Ends a line that has become too wide or contains a forced break. breakLine asks fillLine for the
// area that should start the next line, splits the line before it, closes the first part with
// finishBrokenLine and then prepares the second with beginContinuedLine. fillLine walks back from
// the end and compares each possible place with the line's length, using offsets and
// m_contentAmount that restackContent has just renewed. Because the split changes neighbours and
// edges, both parts have their content restacked when it needs it. The helpers that test for a
// final hyphen or line separator also serve callers outside the line.
bool isLineSeparator(UChar c)
{
    return KvChar::isLineEnd(c);
}

// U+0020 and the zero width space count here. A no-break space does not, so fillLine treats it as
// content when it measures trailing spaces.
bool isBreakSpace(UChar c)
{
    return c == 0x20 || c == 0x200B;
}

// Null, a non-text area and a text of two spaces all give false. fillLine uses this to avoid
// recording a place where a lone space would open the next line.
bool isSingleSpace(const Area* area)
{
    const TextArea* text = kvCast<TextArea>(area);
    return text && text->getText() == UnicodeString(u' ');
}

// The last text content before the place, passing over edges only.
TextArea* textBefore(const AreaCursor& place)
{
    AreaCursor c(place);
    c.previousContent();
    return c.getPosition() == Position::TextContent ? kvCast<TextArea>(c.getArea()) : nullptr;
}

// A missing text and an empty one both give false, so callers can pass the result of textBefore
// unchecked.
bool endsWithSeparator(const TextArea* text)
{
    const UnicodeString t = text ? text->getText() : UnicodeString();
    return !t.isEmpty() && isLineSeparator(t[t.length() - 1]);
}

bool suppressesSpaceAtBreak(const TextArea* text)
{
    FObject* fo = text->getGeneratedBy();
    return fo && fo->isSuppressedAtLineBreak(0x20);
}

// The offsets of the line's content from its start and the running amount: the places of the
// content after what the appending operations left.
void restackContent(LineArea* line)
{
    AreaCursor start;
    start.initInline(line, Position::BeforeEdge);
    if (start.isAreaCursorDone())
        return;
    if (NormalArea* first = kvCast<NormalArea>(start.getArea()))
        first->setOffset(start.getEdgeExtent());
    start.restackFrom();
}

// The texts that moved into the line meet new neighbours, the first one a line start: their
// spacing is decided again, a viewport taking part through its anchor text. Returns the last
// text of the line (an anchor after a closing viewport).
TextArea* respaceContent(LineArea* line)
{
    FContext* context = line->getFContext();
    TextArea* last = nullptr;
    AreaCursor c;
    c.initInline(line, Position::BeforeEdge);
    for (; !c.isAreaCursorDone(); c.next()) {
        Area* area = c.getArea();
        auto* viewport = kvCast<InlineViewportArea>(area);
        if (c.getPosition() == Position::BeforeEdge) {
            if (TextArea* text = kvCast<TextArea>(area)) {
                // Each text is spaced against the text before it, null at the line start. For text
                // A, a viewport, then text B: A meets null, the viewport's anchor meets A, and B
                // meets the anchor. Clearing last at the viewport's before edge keeps text inside
                // it from pairing with A.
                computeTextAreaSpacing(text, last, 0);
                last = text;
            } else if (viewport) {
                if (last && context)
                    if (KvPtr<TextArea> anchor = context->createAnchorTextArea(area))
                        computeTextAreaSpacing(anchor.get(), last, 0);
                last = nullptr;
            }
        } else if (c.getPosition() == Position::AfterEdge && viewport) {
            if (!viewport->getAnchorTextArea() && context)
                context->createAnchorTextArea(area);
            last = kvCast<TextArea>(viewport->getAnchorTextArea());
        }
    }
    return last;
}

// A missing object and a NaN value both become 0, which fillLine and finishBrokenLine read as "no
// indent to correct".
KvLength lastLineEndIndent(FObject* fo)
{
    if (!fo)
        return KvLength(0.0f);
    const KvLength l = fo->getPropertyValue(FPName(KN_last_line_end_indent)).getLengthValue();
    return l.isNaN() ? KvLength(0.0f) : l;
}

// Works on a copy, so the caller's cursor stays where it is in the middle of its walk.
bool isFirstContentOfLine(const AreaCursor& place)
{
    return AreaCursor(place).previousContent().isAreaCursorDone();
}

} // namespace

bool endsWithForcedLineBreak(const Area* area)
{
    AreaCursor end;
    end.initInline(const_cast<Area*>(area), Position::AfterEdge);
    return !end.isAreaCursorDone() && endsWithSeparator(textBefore(end));
}

bool textEndsWithHyphen(const TextArea* text)
{
    if (!text)
        return false;
    const UnicodeString t = text->getText();
    if (t.isEmpty())
        return false;
    const UnicodeString hyphen = getHyphenationCharacterText(text);
    // The empty test comes first because every string ends with an empty one, which would make any
    // text look hyphenated. Apart from the text's own hyphenation character, U+002D and U+2010
    // count too.
    return (!hyphen.isEmpty() && t.endsWith(hyphen)) || t[t.length() - 1] == u'-' || t[t.length() - 1] == 0x2010;
}

bool endsWithHyphen(const Area* area)
{
    if (!area)
        return false;
    AreaCursor end;
    end.initInline(const_cast<Area*>(area), Position::AfterEdge);
    // Passes closing edges only, so nested inlines that end together are looked through. An empty
    // inline at the end stops the walk at its before edge, and the answer is false.
    for (; end.getPosition() == Position::AfterEdge; end.previous()) {
    }
    return textEndsWithHyphen(end.getPosition() == Position::TextContent ? kvCast<TextArea>(end.getArea()) : nullptr);
}

// Makes the second part of a split a line of its own. Spacing and leading spaces are settled
// before restackContent, since both can change the widths from which the offsets are built.
void LineArea::beginContinuedLine()
{
    begin();
    setBreakFlags(false, false);
    setFlag2(kFlag2LineInlineFootnoteStart, false);
    // restackContent returns early for a line without content, so this zero is the amount such a
    // line keeps.
    m_contentAmount = DRLengthRange(KvLength(0.0f));
    TextArea* last = respaceContent(this);
    // The content carried over now starts a line: its leading spaces are resolved as there.
    AreaCursor start;
    start.initInline(this, Position::BeforeEdge);
    if (!start.isAreaCursorDone())
        resolveSpaces(start, SpaceRun::Leading);
    restackContent(this);
    // The walk goes on in this line when it broke the line it was filling.
    if (FContext* context = getFContext(); context && last) {
        const Area* filling = context->getCurrentLineArea();
        // The context is redirected only if it was filling this line or the one just broken.
        // Breaking some other line leaves its last text alone, as does a line for which
        // respaceContent found no last text.
        if (filling == this || filling == getPreviousContinued())
            context->setLastTextArea(last);
    }
}

bool LineArea::endsWithHyphen() const
{
    return DroEngine::endsWithHyphen(this);
}

LineArea* LineArea::breakLine(bool force, int32_t)
{
    Area* at = fillLine(force);
    // A place at the very start of the line would leave the first part empty, so it counts as no
    // break, like a place outside the line.
    if (!at || at == this || !at->isDescendantOf(this) || at->isLeadingIn(this))
        return nullptr;
    KvPtr<Area> split = splitArea(at);
    LineArea* next = kvCast<LineArea>(split.get());
    if (!next)
        return nullptr;
    finishBrokenLine();
    next->beginContinuedLine();
    return next;
}

// Returns the area that is to start the next line, or null if the line stays whole. It is more
// than a query: it restacks the content, may mark the line overflowed, and may cut a text in two
// and return the second half. With closing false the line is still open and its last unit may be
// left waiting for more content.
Area* LineArea::fillLine(bool closing)
{
    if (!getFirstChildArea())
        return nullptr;
    FObject* fo = getGeneratedBy();
    FContext* context = getFContext();
    const bool noEmergencySplit = context && context->lines.noEmergencySplit;
    const bool noWrap = fo && !fo->getWhiteSpaceHandling().wrap;
    const float length = getIPDimRange().getLength();
    if (std::isnan(length))
        return nullptr;
    // The small tolerance absorbs rounding: with a length of 100, content of 100.0005 still fits.
    float available = length + 0.001f;

    // The start of the last inline unit, and a forced break just before it.
    AreaCursor last;
    last.initInline(this, Position::AfterEdge);
    while (!last.isAreaCursorDone() && last.getPosition() != Position::BeforeEdge)
        last.previous();
    // A closing line may have to break inside its last unit (an inline that came whole while
    // the line was open), so the walk then starts at the unit's last text, not before the unit.
    const AreaCursor lastInside = last;
    // Climbs out through before edges that stand together. If the last text opens an inline, the
    // unit starts at the inline, so a break there moves both to the next line.
    for (AreaCursor p = AreaCursor(last).previous(); p.getPosition() == Position::BeforeEdge; p.previous())
        last = p;
    if (last.isAreaCursorDone())
        return nullptr;
    const bool forced = endsWithSeparator(textBefore(last));
    if (forced && noWrap)
        return last.getArea();
    if (noWrap)
        return nullptr;
    restackContent(this);
    DRLengthRange lastPosition;
    last.getPositionInReferenceArea(lastPosition);
    bool haveForced = false;
    if (forced) {
        if (std::fabs(float(last.getEdgeStart().getLength()) - float(lastPosition.getLength())) <= 0.001f ||
            float(lastPosition.getMinimum()) <= available)
            return last.getArea();
        // The content before the forced break is too wide even at its minimum, so an earlier place
        // is looked for. The forced one stays as a fallback with the strongest keep, which any
        // place with a weaker keep replaces.
        haveForced = true;
    }
    if (float(m_contentAmount.getOptimum()) <= available)
        return nullptr;
    if (isUnbreakable() ||
        (fo && parseKeepValue(fo->getPropertyValue(FPName(KN_keep_together))).withinLine == kKeepAlways)) {
        setOverflowed(true);
        return nullptr;
    }
    bool fitsMin = float(m_contentAmount.getMinimum()) <= available;

    // Trailing spaces do not make a line break.
    TextArea* lastText = kvCast<TextArea>(last.getArea());
    // Measures the line without the last text's trailing spaces. With 100 available, an optimum of
    // 103 and spaces of 4, the trimmed 99 fits and the line stays whole. If just the trimmed
    // minimum fits, fitsMin is set and the search goes on.
    if (!isFinished() && lastText &&
        available >= float(m_contentAmount.getMinimum()) - float(lastText->getFontSize())) {
        const UnicodeString t = lastText->getText();
        int32_t run = t.length();
        while (run > 0 && isBreakSpace(t[run - 1]))
            --run;
        if (run < t.length()) {
            DRLengthRange trimmed = m_contentAmount - lastText->calcTextWidthRange(run, t.length() - run, nullptr);
            trimmed.normalize();
            if (float(trimmed.getOptimum()) <= available)
                return nullptr;
            if (float(trimmed.getMinimum()) <= available)
                fitsMin = true;
        }
    }
    // While the line is open, a last unit that starts inside it waits for more content.
    if (!closing && float(lastPosition.getMinimum()) <= available)
        return nullptr;
    const bool lineBuilding = fo && fo->getLineBuildingFlag();
    if (fitsMin) {
        if (lineBuilding && !closing)
            return nullptr;
        // A line that fits at its minimum and holds a leader is left whole, as the leader's length
        // can take up the difference.
        for (AreaCursor c(last); !c.isAreaCursorDone(); c.previous())
            if (c.getArea()->isLeader())
                return nullptr;
    }
    const float lastIndent = lastLineEndIndent(fo);
    // A broken line gets this indent back in finishBrokenLine, so the search may use it once a
    // break is certain. With length 80 and indent 20, a minimum content of 105 exceeds 100.001 and
    // the search uses that width; with a minimum of 90 it stays at 80.001.
    if (lastIndent != 0.0f && float(m_contentAmount.getMinimum()) > available + lastIndent)
        available += lastIndent;
    available = std::max(available, 0.001f);

    // The backward walk.
    struct Best {
        Area* area = nullptr;
        DRLengthRange position;
        int32_t keep = kKeepAlways;
    } best;
    if (haveForced)
        best = Best{last.getArea(), lastPosition, kKeepAlways};
    // True while best is a place that lies beyond the available width even at minimum widths. Such
    // a place is not returned right after the walk: cutting a text is tried first.
    bool found = false;
    bool minimumWidths = false;
    bool restarted = false;
    bool fitsBefore = fitsMin;
    bool firstText = true;
    bool boundaryConsidered = false;
    TextArea* lastResort = nullptr;
    const uint32_t buildingFlags = (lineBuilding ? 32u : 0u) | (lineBuilding && fitsMin ? 64u : 0u);
    UnicodeString first;
    UnicodeString rest;
    auto split = [&](TextArea* text, int32_t kind) -> Area* {
        KvPtr<TextArea> second = splitAtHyphenationPoint(text, first, rest, kind);
        return second.get();
    };
    const AreaCursor walkStart = closing ? lastInside : last;
    for (AreaCursor c(walkStart); !c.isAreaCursorDone(); c.previous()) {
        if (c.getPosition() != Position::BeforeEdge)
            continue;
        DRLengthRange position;
        c.getPositionInReferenceArea(position);
        if (float(position.getMinimum()) <= available)
            fitsBefore = true;
        // Nothing with any width follows such a place, for example an empty inline at the end, so
        // breaking there would not shorten the line.
        if (position.getLength() == m_contentAmount.getLength() && c.getArea() != last.getArea())
            continue;
        const float compared = float(minimumWidths ? position.getMinimum() : position.getOptimum());
        const int32_t keep = getKeepStrength(c, context);
        TextArea* text = kvCast<TextArea>(c.getArea());
        if (compared <= available) {
            if (text && !text->isUnbreakable() &&
                hasNoWeakerBreakBefore(parseKeepValue(traitOrInherited(text, FPName(KN_keep_together))).withinLine, c)) {
                const uint32_t flags = (closing && firstText ? 1u : 0u) | (suppressesSpaceAtBreak(text) ? 2u : 0u) |
                                       (fitsBefore ? 8u : 0u) | (minimumWidths ? 16u : 0u) | buildingFlags |
                                       (boundaryConsidered ? 512u : 0u);
                const bool wasFirstText = firstText;
                firstText = false;
                const int32_t result = findLineBreak(text, available, first, rest, flags);
                // These results name a cut inside the text, and the same number tells
                // splitAtHyphenationPoint which kind to make. The emergency pass below accepts
                // results up to 7.
                if (result >= 1 && result <= 4)
                    return split(text, result);
                if (result == -4)
                    return text;
                if (result == -5 && !restarted) {
                    // The break lies beyond the text: once more, comparing by minimum widths.
                    restarted = true;
                    minimumWidths = true;
                    found = false;
                    boundaryConsidered = false;
                    c = walkStart;
                    // One step beyond the start, because the loop's own previous() runs after
                    // continue and brings the cursor back to walkStart.
                    c.next();
                    continue;
                }
                if (result == -2 || result == -3) {
                    if (fitsBefore || wasFirstText)
                        break;
                }
                // A text standing first in the line that cannot break and does not fit is
                // cut between characters after the walk.
                if ((result == 0 || result == -1) && isFirstContentOfLine(c)) {
                    DRLengthRange end;
                    AreaCursor(text, Position::AfterEdge, AreaCursor::Mode::Inline).getPositionInReferenceArea(end);
                    if (float(end.getMinimum()) > available)
                        lastResort = text;
                }
            }
            // Weighs stretching against squeezing. With 100 available, this place at 90 leaves 10
            // free while the recorded one at 104 is 4 over, so the recorded one wins and the line
            // is compressed. It was recorded because its minimum fits.
            if (best.area && !found && !c.getArea()->isLeader() &&
                available - float(position.getOptimum()) > float(best.position.getOptimum()) - available &&
                hasNoWeakerBreakBefore(best.keep, c))
                return best.area;
            // The walk runs backwards, so the first place reached without any keep is the fullest
            // line possible, and the search ends.
            if (keep == kKeepAuto)
                return c.getArea();
            // An equal keep does not replace best here, since the recorded place lies later and
            // fills the line better. A best that overflows gives way to any place whose keep is
            // not kKeepAlways.
            if (keep < best.keep || (keep != kKeepAlways && found && float(best.position.getOptimum()) > available)) {
                best = Best{c.getArea(), position, keep};
                found = false;
            }
            boundaryConsidered = true;
        } else if (float(position.getMinimum()) <= available) {
            // Fits only when squeezed. Here an equal keep does replace best, because each step
            // back needs less squeezing.
            if (keep < kKeepUnbreakablePair && keep <= best.keep && !isSingleSpace(text)) {
                best = Best{c.getArea(), position, keep};
                found = false;
                fitsBefore = true;
            }
        } else {
            // Each step back overwrites best, leaving the overflowing place nearest to the
            // available width. With noEmergencySplit, places from kKeepUnbreakablePair upwards are
            // refused, and their texts become candidates for cutting instead.
            const int32_t limit = noEmergencySplit ? kKeepUnbreakablePair : kKeepAlways;
            if (keep < limit && !isSingleSpace(text)) {
                best = Best{c.getArea(), position, keep};
                found = true;
            } else if (text && !text->isUnbreakable()) {
                lastResort = text;
            }
        }
    }
    if (!found && best.area)
        return best.area;
    // No usable break was found, but the content fits at its minimum, so the line stays whole and
    // is not marked overflowed.
    if (fitsMin)
        return nullptr;

    // Nothing fits: the line overflows, unless a text can still be cut.
    setOverflowed(true);
    if (lastResort) {
        if (haveForced)
            return last.getArea();
        // Every round moves to a later text; the bound only guards a malformed line.
        for (int32_t round = 0; lastResort && round < 100000; ++round) {
            const uint32_t flags = 4u | (suppressesSpaceAtBreak(lastResort) ? 2u : 0u);
            const int32_t result = findLineBreak(lastResort, available, first, rest, flags);
            if (result >= 1 && result <= 7)
                return split(lastResort, result);
            // The text could not be cut, so the break goes before it. If it already opens the line
            // that would gain nothing, and the overflowing best, possibly null, is returned.
            if (!noEmergencySplit)
                return lastResort->isLeadingIn(this) ? best.area : lastResort;
            TextArea* next = nullptr;
            // Goes forward from the uncut text to the next place with a weak enough keep, or to
            // the next breakable text, which is then tried in the following round.
            for (AreaCursor c(lastResort, Position::AfterEdge, AreaCursor::Mode::Inline); !c.isAreaCursorDone(); c.next()) {
                if (c.getPosition() == Position::BeforeEdge && getKeepStrength(c, context) < kKeepUnbreakablePair)
                    return c.getArea();
                if (c.getPosition() == Position::TextContent && !c.getArea()->isUnbreakable()) {
                    next = kvCast<TextArea>(c.getArea());
                    break;
                }
            }
            lastResort = next;
        }
    }
    return best.area;
}

void LineArea::finishBrokenLine()
{
    if (getFirstChildArea()) {
        AreaCursor c;
        c.initInline(this, Position::AfterEdge);
        bool restack = m_contentAmount != c.getEdgeEnd();
        AreaCursor restackStart(c);
        // Steps inwards through the areas that go on in the next line. If a text was cut inside
        // two nested inlines, restackStart ends at the innermost edge, from which the loop below
        // closes them from the inside out.
        while (c.getPosition() == Position::AfterEdge && !c.getArea()->isLast()) {
            restack = true;
            restackStart = c;
            c.previous();
        }
        TextArea* text = kvCast<TextArea>(c.getArea());
        if (!text && c.getArea() && c.getArea()->isInline()) {
            AreaCursor q(c);
            while (q.getPosition() == Position::AfterEdge && !kvCast<TextArea>(q.getArea()))
                q.previous();
            text = kvCast<TextArea>(q.getArea());
        }
        if (text) {
            replaceLastCharByHyphen(text);
            // No text follows on this line any more, so the end spacing is computed with null as
            // the right neighbour.
            if (text->getSpace(DRSide::END).getSpaceType() == 0)
                computeTextAreaSpacing(nullptr, text, 0);
        }
        if (restack) {
            m_contentAmount = restackStart.getEdgeEnd();
            // The parts of areas that go on in the next line end here.
            for (AreaCursor e(restackStart); !e.isAreaCursorDone(); e.next()) {
                if (e.getPosition() != Position::AfterEdge)
                    continue;
                Area* area = e.getArea();
                if (area->isFinished())
                    area->refinish();
                else
                    area->finish();
            }
            restackContent(this);
        }
    }
    const KvLength indent = lastLineEndIndent(getGeneratedBy());
    // A line that was broken is not the last one, so the indent is undone: a length of 80 with an
    // indent of 20 becomes 100, and the end indent drops by 20. This precedes finish, which aligns
    // the content in the line.
    if (indent != 0.0f) {
        if (!m_endIndent.isNaN())
            m_endIndent = KvLength(m_endIndent - indent);
        setIPDimRange(getIPDimRange() + DRLengthRange(indent));
    }
    if (isFinished())
        refinish();
    else
        finish();
}

} // namespace DroEngine
