// Text alignment and justification of a finished line: the alignment each line resolves to,
// a mark hanging past the line end, leaders and kashidas taking the free width of justified
// lines, the rest spread over spaces and stretchable texts, and the content-align offset of
// centred and end-aligned lines.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Bidi.h"
#include "areatree/FOAccess.h"
#include "areatree/NormalAreas.h"
#include "block/AreaCursor.h"
#include "common/KvNameEnum.h"
#include "font/DRFont.h"
#include "formatter/FContext.h"
#include "fotree/FObject.h"
#include "settings/DRSettings.h"
#include "text/DRText.h"
#include "types/DRLang.h"

namespace DroEngine {

namespace {

using Position = AreaCursor::Position;

// Differences up to this size count as none: two leaders at one place, content that already fills
// its width, a font size of zero.
constexpr float kTolerance = 0.001f;
// Hanging-punctuation bit of the value last.
constexpr uint16_t kHangLast = 4;
// Space types of word and letter spacing, and of the spaces around a hanging mark.
constexpr DRSpace::SSType kWordSpacing = 2;
constexpr DRSpace::SSType kLetterSpacing = 3;
constexpr DRSpace::SSType kHangingSpace = 7;
// A walk that caps spaces again is repeated at most this often (each round caps one more).
constexpr int32_t kMaxDistributionRounds = 64;
// The tatweel, which kashida justification inserts between joined letters.
constexpr UChar32 kKashidaCharacter = 0x0640;

// A length that is not set is NaN; added as it is, it would turn the whole sum into NaN and make
// later comparisons false.
float orZero(KvLength v)
{
    return v.isNaN() ? 0.0f : float(v);
}

KvNameEnum nameOf(const KvValue& v, KvNameEnum fallback)
{
    return v.isName() ? static_cast<KvNameEnum>(v.getNameValue().getCode()) : fallback;
}

// The inside of such an area is not stretched: distributeWidth counts how deep it is in them and
// spreads width only at depth 0.
bool isFixedWidth(const Area* area)
{
    return area->isSimpleNormalArea() && area->hasNodeFlag(Area::kIPDimensionGiven) &&
           !area->storedIPDimRange().getLength().isNaN();
}

// The space at its length for the deviation: word and letter spaces stop at their maximum.
float spaceDeviation(const DRSpace& space, float f)
{
    if (space.isMaximumDefaulted())
        return f;
    const DRSpace::SSType type = space.getSpaceType();
    // A deviation of 1 is the maximum, so with optimum 3 and maximum 5 a word space at f = 1.5
    // gets 5, not 6. Other types may go past their maximum.
    if (type == kWordSpacing || type == kLetterSpacing)
        return std::min(f, 1.0f);
    return f;
}

// Has to name the same spaces that spaceDeviation stops, because the next round of distributeWidth
// counts them as fixed.
bool isCapped(const DRSpace& space, float f)
{
    const DRSpace::SSType type = space.getSpaceType();
    return f > 1.0f && !space.isMaximumDefaulted() && (type == kWordSpacing || type == kLetterSpacing);
}

// Sets the space on side of area to its length at f; answers whether it was capped.
bool stretchSpace(Area* area, DRSide side, float f)
{
    // This is a copy: the area sees the change only through setInlineSpace below.
    DRSpace space = area->getSpace(side);
    if (space.isSuppressed())
        return false;
    const DRLengthRange& range = space.getSpecifiedRange();
    if (range.getOptimum().isNaN())
        return false;
    space.setRangeLength(range.getLengthByDeviation(spaceDeviation(space, f)));
    area->setInlineSpace(side, space);
    return isCapped(space, f);
}

// A space loses its stretch and is no word or letter space any more.
void holdSpace(Area* area, DRSide side, DRLengthRange& amount)
{
    // The line's maximum falls by the stretch the space gives up: optimum 3 and maximum 5 take 2
    // off. Otherwise the deviation would count on width this space no longer takes.
    DRSpace space = area->getSpace(side);
    const DRLengthRange& range = space.getSpecifiedRange();
    if (!space.isSuppressed() && !range.getMaximum().isNaN() && !range.getOptimum().isNaN())
        amount.setMaximum(KvLength(float(amount.getMaximum()) - (float(range.getMaximum()) - float(range.getOptimum()))));
    space.setRangeMaximum(range.getOptimum());
    space.setSpaceType(kHangingSpace);
    area->setInlineSpace(side, space);
}

// Totals of one round of distributeWidth, from which the deviation of the next round is worked
// out.
struct Sums {
    float optimum = 0.0f;
    float maximum = 0.0f;
    int32_t capped = 0;

    void add(const DRLengthRange& r, bool isCappedSpace)
    {
        // A capped space enters both sums at the length it has now, so maximum minus optimum is
        // the stretch still left in the other parts.
        if (isCappedSpace) {
            optimum += orZero(r.getLength());
            maximum += orZero(r.getLength());
            ++capped;
            return;
        }
        optimum += orZero(r.getOptimum());
        maximum += orZero(r.getMaximum());
    }
};

} // namespace

// Once a line is aligned this gives the kept name; justifyLine clears m_aligned first to have it
// resolved again. Without an FO the name is empty.
KvName LineArea::getResolvedTextAlign() const
{
    // Output asks after layout, when the FO's properties need not be computed again.
    if (m_aligned)
        return m_alignedBy;
    FObject* fo = getGeneratedBy();
    if (!fo)
        return KvName();
    // A string (alignment on a character in a table column) resolves to no name: the line
    // keeps the offset the table gives it.
    return resolveTextAlign(keptAlignProperty(0));
}

// Reads text-align (0), text-align-last (1) or text-align-first (2) and keeps each under its own
// bit, since a line is resolved again at every justification.
KvName LineArea::keptAlignProperty(int32_t which) const
{
    const uint64_t writes = FObject::getPropertyWriteCount();
    // The write count is not tied to one FO or property, so a write counted since the last read
    // drops all three kept values.
    if (m_alignPropertiesReadAt != writes) {
        m_alignPropertiesRead = 0;
        m_alignPropertiesReadAt = writes;
    }
    const uint8_t bit = uint8_t(1u << which);
    if (m_alignPropertiesRead & bit)
        return m_alignProperties[which];
    FObject* fo = getGeneratedBy();
    LineArea* self = const_cast<LineArea*>(this);
    KvName value;
    if (which == 0)
        value = foTextAlign(fo);
    else if (fo)
        value = KvName(nameOf(fo->getKeptPropertyValue(which == 1 ? KN_text_align_last : KN_text_align_first, self),
                              KN_relative));
    // Kept only where a write to the FO is counted: the walk has entered it.
    if (fo && !fo->changesKeptReads())
        return value;
    m_alignProperties[which] = value;
    m_alignPropertiesRead |= bit;
    return value;
}

// The last-line rule runs before the first-line rule, so on a line that is both, a
// text-align-first other than relative wins. Without an FO neither rule applies.
KvName LineArea::resolveTextAlign(KvName align) const
{
    FObject* fo = getGeneratedBy();
    LineArea* self = const_cast<LineArea*>(this);
    if (fo) {
        if (isLast() || endsWithForcedLineBreak(self)) {
            const KvNameEnum last = static_cast<KvNameEnum>(keptAlignProperty(1).getCode());
            // With relative or auto a justified paragraph ends in a line at start, while a centred
            // one stays centred. Any other value replaces the alignment outright.
            if (last == KN_relative || last == KN_auto) {
                if (align == KN_justify)
                    align = KvName(KN_start);
            } else {
                align = KvName(last);
            }
        }
        LineArea* previous = kvCast<LineArea>(getPreviousContinued());
        // A line after a forced break counts as a first line too, not just the first of its block.
        if (isFirst() || !previous || endsWithForcedLineBreak(previous)) {
            const KvNameEnum first = static_cast<KvNameEnum>(keptAlignProperty(2).getCode());
            if (first != KN_relative)
                align = KvName(first);
        }
    }
    return whichSide(align);
}

// Prepares a justified line in one walk: adds up the content amount anew, lets empty spaces share
// the stretch of their neighbours, and records the texts that can take kashidas, with their total
// length for sharing out.
void LineArea::collectKashidaPoints(KashidaRecord& record)
{
    m_contentAmount = DRLengthRange(KvLength(0.0f));
    // Stretch of the end space passed last, offered to the start space of an area that follows. It
    // is set anew at each AfterEdge.
    float carried = 0.0f;
    AreaCursor c;
    for (c.initInline(this, Position::BeforeEdge); !c.isAreaCursorDone(); c.next()) {
        Area* area = c.getArea();
        if (area->isLineNumberArea())
            continue;
        const Position at = c.getPosition();
        const bool spaced = area->isTextArea() || area->isReferenceArea() || area->isSpecialNonReferenceNormalArea();
        if (at == Position::BeforeEdge) {
            if (carried != 0.0f && spaced) {
                DRSpace start = area->getSpace(DRSide::START);
                // Only a space that is zero throughout and of type 0 takes the stretch. Just its
                // maximum rises, so the optimum width of the line stays the same: after an end
                // space of optimum 0 and maximum 2, this one may grow by 2 as well.
                if (start.getSpecifiedRange().isAllZero() && start.getSpaceType() == 0) {
                    start.setRangeMaximum(KvLength(float(start.getSpecifiedRange().getMaximum()) + carried));
                    start.setPrecedence(DRSpace::kSemiForce);
                    area->setInlineSpace(DRSide::START, start);
                }
            }
            // Comes after the change above, so that it meets the start space with its new maximum.
            beginInlineArea(area);
        } else if (at == Position::AfterEdge) {
            // The same exchange in the other direction: an empty end space takes over the stretch
            // of the next text's start space, unless that is a word or letter space.
            DRSpace end = area->getSpace(DRSide::END);
            if (spaced && end.getSpecifiedRange().isAllZero() && end.getSpaceType() == 0) {
                // The search ahead runs on a copy of the cursor, so the walk itself keeps its
                // place.
                AreaCursor n = c;
                n.nextContent();
                while (!n.isAreaCursorDone() && !n.getArea()->isTextArea())
                    n.nextContent();
                if (!n.isAreaCursorDone()) {
                    const DRSpace next = n.getArea()->getSpace(DRSide::START);
                    const float stretch = orZero(next.getMaximum()) - orZero(next.getOptimum());
                    if (next.getSpaceType() != kWordSpacing && next.getSpaceType() != kLetterSpacing && stretch > 0.0f) {
                        end.setRangeMaximum(KvLength(float(end.getSpecifiedRange().getMaximum()) + stretch));
                        end.setPrecedence(DRSpace::kSemiForce);
                        area->setInlineSpace(DRSide::END, end);
                    }
                }
            }
            // Read again, because the end space may just have gained stretch. Word and letter
            // spaces pass nothing on.
            const DRSpace after = area->getSpace(DRSide::END);
            carried = after.getSpaceType() == kWordSpacing || after.getSpaceType() == kLetterSpacing
                          ? 0.0f
                          : orZero(after.getMaximum()) - orZero(after.getOptimum());
            finishInlineArea(area);
            if (area->isSpecialNonReferenceNormalArea())
                area->refinish();
        } else {
            addInlineContentWidth(area);
            TextArea* text = kvCast<TextArea>(area);
            // The mark of a continued line is made without FO and takes no kashida.
            if (!text || !text->getGeneratedBy())
                continue;
            // What a shaper's isKashidaPossible answers, without making one for every text. The
            // text is asked first: a text without Arabic answers at once, while a font's glyph
            // past Latin-1 makes it read its whole character map.
            const DroFont::DRFont* font = text->getFont(false);
            if (!font || DroText::DRText::getKashidaPoints(text->getText()).empty() || !font->hasGlyph(kKashidaCharacter))
                continue;
            record.areas.push_back(text);
            // A NaN total stays NaN. Later total > 0 then fails, every share is 0 and no kashida
            // is inserted.
            if (!std::isnan(record.total))
                record.total += orZero(text->storedIPDimRange().getLength());
        }
    }
}

// Walks the line as line building does, so that offsets and the content amount follow the
// widths justification changed.
void LineArea::walkContentAmount()
{
    m_contentAmount = DRLengthRange(KvLength(0.0f));
    AreaCursor c;
    for (c.initInline(this, Position::BeforeEdge); !c.isAreaCursorDone(); c.next()) {
        Area* area = c.getArea();
        if (area->isLineNumberArea())
            continue;
        if (c.getPosition() == Position::BeforeEdge) {
            beginInlineArea(area);
        } else if (c.getPosition() == Position::AfterEdge) {
            finishInlineArea(area);
            if (area->isSpecialNonReferenceNormalArea())
                area->refinish();
        } else {
            addInlineContentWidth(area);
        }
    }
}

void LineArea::justifyLine()
{
    FObject* fo = getGeneratedBy();
    // Cleared so that the alignment is resolved afresh; otherwise a line justified again would get
    // back the name kept from last time.
    m_aligned = false;
    m_alignedBy = getResolvedTextAlign();
    m_aligned = true;
    KvNameEnum align = static_cast<KvNameEnum>(m_alignedBy.getCode());
    // The width to fill. A hanging mark enlarges this local value, not the range of the line.
    float width = orZero(getIPDimRange().getLength());

    // 1. Leaders, in line order; a leader at the same place as the one before replaces it.
    // Only a line that holds leaders asks for leader-expansion: lines are justified again at
    // every move, and most hold none.
    std::vector<LeaderArea*> leaders;
    AreaCursor c;
    for (c.initInline(this, Position::BeforeEdge); !c.isAreaCursorDone(); c.next()) {
        if (c.getPosition() != Position::BeforeEdge)
            continue;
        LeaderArea* leader = kvCast<LeaderArea>(c.getArea());
        if (!leader)
            continue;
        if (!leaders.empty() && std::fabs(orZero(leaders.back()->getOffset().getLength()) -
                                          orZero(leader->getOffset().getLength())) <= kTolerance)
            leaders.back() = leader;
        else
            leaders.push_back(leader);
    }
    const bool force = !leaders.empty() && fo &&
                       nameOf(fo->getPropertyValue(FPName(KN_leader_expansion), this), KN_auto) == KN_force;
    // Changes the local alignment only: m_alignedBy keeps the resolved name, so a start-aligned
    // line can fill its width with leaders and still report start.
    if ((force || isCSS()) && !leaders.empty())
        align = KN_justify;

    // 2. A refinished line of another alignment keeps what it has.
    if (isFinished() && align != KN_start && align != KN_center && align != KN_end && align != KN_justify)
        return;
    // 3.
    m_contentAlignOffset = KvLength(0.0f);

    // 4. A mark hanging past the end widens the line by its own width.
    const bool lastLine = isLast() || endsWithForcedLineBreak(this);
    const uint16_t hanging = fo ? fo->getHangingPunctuation() : 0;
    const bool endHanging = isEndHanging();
    if (endHanging || (lastLine && (hanging & kHangLast))) {
        AreaCursor c;
        // Steps back from the end of the line to its last content. If there is none, the method
        // ends with a content-align offset of 0.
        c.initInline(this, Position::AfterEdge);
        c.previousContent();
        if (c.isAreaCursorDone())
            return;
        TextArea* text = c.getPosition() == Position::TextContent ? kvCast<TextArea>(c.getArea()) : nullptr;
        const UnicodeString s = text ? text->getText() : UnicodeString();
        if (text && !s.isEmpty()) {
            // Both calls work on whole characters. In a text of 5 units ending in a surrogate
            // pair, lastStart is 3 and the mark measured below is 2 units long.
            const UChar32 last = s.char32At(s.length() - 1);
            const int32_t lastStart = s.getChar32Start(s.length() - 1);
            // When isEndHanging holds, the mark hangs without a further test; the last-line bit
            // alone leaves the choice to the language and script.
            bool hangs = endHanging;
            if (!hangs)
                hangs = getLang().isHangingLastChar(last, text->getScript());
            if (hangs) {
                const DRSpace end = text->getSpace(DRSide::END);
                // With a line of 200, a mark of 4 and an end space of 1 the content is fitted to
                // 205, which puts the mark and its space past the end.
                width += orZero(text->calcTextWidthRange(lastStart, s.length() - lastStart, nullptr).getLength()) +
                         orZero(text->getBorderPlusPadding(DRSide::END)) + orZero(end.getLength());
                // The mark is a text of its own, so the spaces between it and the text before
                // could stretch and pull it away. Both are held at their optimum.
                if (lastStart == 0) {
                    AreaCursor p = c;
                    p.previousContent();
                    while (!p.isAreaCursorDone() && !p.getArea()->isTextArea())
                        p.previousContent();
                    if (p.isAreaCursorDone())
                        return;
                    holdSpace(text, DRSide::START, m_contentAmount);
                    holdSpace(p.getArea(), DRSide::END, m_contentAmount);
                }
            }
        }
    }

    // 5., 6. Leaders and kashidas take the free width of a justified line first.
    if (std::fabs(orZero(m_contentAmount.getLength()) - width) > kTolerance) {
        // Runs before distributeWidth, which then spreads only what leaders and kashidas left
        // over.
        if (align == KN_justify && getFirstChildArea())
            justifyLeadersAndKashidas(leaders, width);
        // Called for every alignment, since content that is too wide is shrunk even when the line
        // is not justified.
        distributeWidth(align, width);
    }

    // 9.
    const float free = width - orZero(m_contentAmount.getLength());
    if (align == KN_center)
        m_contentAlignOffset = KvLength(free * 0.5f);
    else if (align == KN_end)
        m_contentAlignOffset = KvLength(free);
}

void LineArea::justifyLeadersAndKashidas(const std::vector<LeaderArea*>& leaders, float width)
{
    KashidaRecord record;
    // Has to come first: it rebuilds m_contentAmount, which the leaders and the kashida budget
    // below are reckoned from.
    collectKashidaPoints(record);
    if (getFlag2(kFlag2BidiReordered))
        Bidi::reorderBidi(this);
    bool handled = false;

    if (!leaders.empty()) {
        // Everything but the leaders is taken as rigid, so the deviation concerns them alone. With
        // an optimum of 120 that includes a leader of 0, 10 and 100, r runs from 110 to 210; a
        // width of 165 gives d = 0.5, and the leader becomes 55.
        DRLengthRange r = m_contentAmount;
        r.setMinimum(r.getOptimum());
        r.setMaximum(r.getOptimum());
        bool grow = width > orZero(m_contentAmount.getLength());
        std::vector<bool> followed(leaders.size(), false);
        for (size_t i = 0; i < leaders.size(); ++i) {
            LeaderArea* leader = leaders[i];
            DRLengthRange range = leader->storedIPDimRange();
            // Of leaders that follow each other directly, the earlier shrinks to its minimum and
            // leaves the free width to the next. Its maximum loses that of the next: 100 before 80
            // leaves 20.
            if (kvCast<LeaderArea>(leader->getNextSiblingArea())) {
                const DRLengthRange next = leader->getNextSiblingArea()->storedIPDimRange();
                followed[i] = true;
                range.setLength(range.getMinimum());
                range.setOptimum(range.getMinimum());
                range.setMaximum(KvLength(std::max(orZero(range.getMinimum()),
                                                   orZero(range.getMaximum()) - orZero(next.getMaximum()))));
                leader->setIPDimRange(range);
                grow = true;
                continue;
            }
            r.setMinimum(KvLength(float(r.getMinimum()) + orZero(range.getMinimum()) - orZero(range.getOptimum())));
            r.setMaximum(KvLength(float(r.getMaximum()) + orZero(range.getMaximum()) - orZero(range.getOptimum())));
            // Taken out at the old length and added back below at the new one, so that the kashida
            // budget sees what the leaders have used.
            m_contentAmount -= range;
        }
        // The limits keep leaders between their minimum and maximum; width they cannot take
        // remains for kashidas and spaces.
        const float d = std::clamp(r.getDeviation(KvLength(width)), -1.0f, 1.0f);
        for (size_t i = 0; i < leaders.size(); ++i) {
            if (followed[i] && grow)
                continue;
            LeaderArea* leader = leaders[i];
            DRLengthRange range = leader->storedIPDimRange();
            const KvLength at = range.getLengthByDeviation(d);
            range.setLength(at);
            // The chosen length becomes the optimum too, so a later deviation of 0 keeps it.
            range.setOptimum(at);
            leader->setIPDimRange(range);
            if (!followed[i])
                m_contentAmount += range;
        }
        handled = true;
    }

    FContext* context = getFContext();
    if (!record.areas.empty() && !(context && context->isReformatting())) {
        float k = getSettingsKashidaSpace();
        k = std::clamp(k, 0.0f, 1.0f);
        // The part of the free width that kashidas may use: 40 free at k = 0.5 gives 20. Content
        // that is too wide gives a negative budget, and the loop stops at once.
        float budget = (width - orZero(m_contentAmount.getLength())) * k;
        for (TextArea* text : record.areas) {
            if (budget <= 0.0f)
                break;
            const float size = orZero(text->getTextFontSize());
            DroFont::DRFont* font = text->getFont(false);
            const float length = orZero(text->storedIPDimRange().getLength());
            const float share = record.total > 0.0f ? length / record.total : 0.0f;
            // Lowered before the tests that may skip this text, so its unused share goes to the
            // texts after it. Lengths 30 and 10 with a budget of 20 offer the first text 15, and
            // the second all that is left.
            record.total -= length;
            if (!font || std::fabs(size) <= kTolerance)
                continue;
            const uint16_t glyph = font->getGlyphIDCacheInfo(kKashidaCharacter);
            const float kashida = glyph == DroFont::DRFont::kNoGlyph ? 0.0f : font->toPoints(font->getGlyphAdvance(glyph), size);
            // Written as a negation so that NaN is skipped along with zero; the division below
            // needs a positive advance.
            if (!(kashida > 0.0f))
                continue;
            // Only whole kashidas go in: 15 points at an advance of 4 make 3.
            const float count = std::trunc(budget * share / kashida);
            if (!(count >= 1.0f))
                continue;
            DroText::DRText shaper;
            shaper.setFont(font);
            DroFont::DRStringWithGlyphInfo string = text->getTextWithGlyphInfo();
            if (!shaper.insertKashida(int32_t(std::min(count, 10000.0f)), &string, 0))
                continue;
            text->setTextWithFlags(string.getText(), string.getFlags());
            // The text must be measured again before the next line, which charges the budget with
            // the width actually gained.
            text->setTextWidthRange();
            budget -= orZero(text->storedIPDimRange().getLength()) - length;
            handled = true;
        }
    }
    // If nothing changed, the amount added up by collectKashidaPoints still holds and no second
    // walk is needed.
    if (handled)
        walkContentAmount();
}

// Gives every stretchable part outside fixed-width areas the same deviation f: 0 is the optimum, 1
// the maximum, -1 the minimum. Offsets and area widths are set in the same walk.
void LineArea::distributeWidth(KvNameEnum align, float width)
{
    // 7. The deviation every stretchable part takes.
    const float d = m_contentAmount.getDeviation(KvLength(width));
    float f = 0.0f;
    if (d > 0.0f) {
        // Only a justified line grows, and only if it has stretch; otherwise f stays 0 and the
        // line remains short.
        if (align == KN_justify && !DRLengthRange::equalWithinEpsilon(orZero(m_contentAmount.getMaximum()),
                                                                      orZero(m_contentAmount.getOptimum())))
            f = d;
    } else if (d < 0.0f) {
        FObject* fo = getGeneratedBy();
        const bool noWrap = fo && !fo->getWhiteSpaceHandling().wrap;
        // Shrinking stops at the minimum. An FO that does not wrap keeps its optimum widths and
        // may run past the line end.
        f = noWrap ? 0.0f : std::max(d, -1.0f);
    }
    // With f at 0 the walk is still needed if an earlier justification left another length: it
    // brings the parts back to their optimum.
    if (f == 0.0f && orZero(m_contentAmount.getLength()) == orZero(m_contentAmount.getOptimum()))
        return;

    // 8. Spaces and contents take their lengths at f, walking the line from its start.
    int32_t previousCapped = 0;
    // Capped spaces leave width over, which the next round gives to the others. Take optimum 100,
    // width 120, a word space and another space with 5 of stretch each: f = 2 caps the first, and
    // the line reaches 115. The sums are then 105 and 110, so f = 3 and the second space grows by
    // 15 to fill 120.
    for (int32_t round = 0; round < kMaxDistributionRounds; ++round) {
        float p = 0.0f;
        int32_t depth = 0;
        Sums sums;
        AreaCursor c;
        for (c.initInline(this, Position::BeforeEdge); !c.isAreaCursorDone(); c.next()) {
            Area* area = c.getArea();
            if (area->isLineNumberArea())
                continue;
            NormalArea* normal = kvCast<NormalArea>(area);
            const Position at = c.getPosition();
            if (at == Position::BeforeEdge) {
                // The space is stretched before getEdgeExtent is read, so that p moves on by the
                // new length.
                const bool capped = depth == 0 && stretchSpace(area, DRSide::START, f);
                const DRLengthRange extent = c.getEdgeExtent();
                p += orZero(extent.getLength());
                if (normal)
                    normal->setOffset(DRLengthRange(KvLength(p)));
                sums.add(extent, capped);
                // Raised only after the start space was handled: the spaces around a fixed-width
                // area stretch, its inside does not.
                if (isFixedWidth(area))
                    ++depth;
            } else if (at == Position::AfterEdge) {
                bool capped = false;
                if (depth == 0) {
                    if (normal) {
                        DRLengthRange range = area->storedIPDimRange();
                        // The area becomes as wide as its contents now are: from offset 20 to p =
                        // 75 makes 55.
                        range.setLength(KvLength(p - orZero(normal->getOffset().getLength())));
                        area->setIPDimRange(range);
                    }
                    capped = stretchSpace(area, DRSide::END, f);
                } else {
                    // A given width holds whatever the contents add up to, so p is set from the
                    // area's own offset and width.
                    if (normal)
                        p = orZero(normal->getOffset().getLength()) + orZero(area->storedIPDimRange().getLength());
                    // Leaving the outermost fixed-width area brings depth back to 0, and its end
                    // space stretches again.
                    if (isFixedWidth(area) && --depth == 0)
                        capped = stretchSpace(area, DRSide::END, f);
                }
                const DRLengthRange extent = c.getEdgeExtent();
                p += orZero(extent.getLength());
                sums.add(extent, capped);
                if (area->isSpecialNonReferenceNormalArea())
                    area->refinish();
            } else {
                DRLengthRange range = area->storedIPDimRange();
                if (depth == 0) {
                    range.setLength(range.getLengthByDeviation(f));
                    area->setIPDimRange(range);
                }
                p += orZero(range.getLength());
                sums.add(range, false);
            }
        }
        m_contentAmount.setLength(KvLength(p));
        // Another round needs newly capped spaces, which ends the loop once their number stops
        // rising. The last condition also keeps the divisor above zero.
        if (sums.capped > previousCapped && f > 0.0f && sums.maximum > sums.optimum) {
            previousCapped = sums.capped;
            f = (width - sums.optimum) / (sums.maximum - sums.optimum);
            continue;
        }
        break;
    }
}

// The FO's property goes before the settings: 15% and 0.15 both give 0.15, and any other value
// falls back to the settings. The caller limits the result to 0 to 1; 0 means no kashidas.
float LineArea::getSettingsKashidaSpace() const
{
    FObject* fo = getGeneratedBy();
    if (fo) {
        const KvValue v = fo->getPropertyValue(FPName(KN_text_kashida_space), const_cast<LineArea*>(this));
        if (v.isPercentage())
            return float(v.getRealValue()) / 100.0f;
        if (v.isPlainNumber())
            return float(v.getRealValue());
    }
    const DRSettings* settings = getSettings();
    return settings ? float(settings->getTextKashidaSpace()) : 0.0f;
}

} // namespace DroEngine
