// Leader areas: the leader-length range is the leader's width, which justification may
// stretch like a space; a dots or use-content pattern is repeated to fill that width, spaced
// by leader-pattern-width and placed by leader-alignment.
#include <cmath>

#include "areatree/FOAccess.h"
#include "areatree/NormalAreas.h"
#include "block/AreaCursor.h"
#include "common/KvNameEnum.h"
#include "fotree/FObject.h"

namespace DroEngine {

namespace {

constexpr float kTolerance = 0.001f;
// A pattern is never repeated more often than this, whatever the widths say.
constexpr int32_t kMaxLeaderCopies = 100000;

// NaN marks a length that is not set; it becomes 0 here, since one NaN would spread through the
// sums and make the width comparisons false.
float orZero(KvLength v)
{
    return v.isNaN() ? 0.0f : float(v);
}

KvValue leaderProperty(LeaderArea* leader, KvNameEnum name)
{
    return leader->getPropertyOrTrait(FPName(name));
}

// A value that is not a name reads as KN_none, which buildLeaderContent places without a shift.
KvNameEnum leaderAlignment(LeaderArea* leader)
{
    const KvValue v = leaderProperty(leader, KN_leader_alignment);
    return v.isName() ? static_cast<KvNameEnum>(v.getNameValue().getCode()) : KN_none;
}

void finishTextsIn(Area* area)
{
    for (Area* child = area->getFirstChildArea(); child; child = child->getNextSiblingArea()) {
        if (TextArea* text = kvCast<TextArea>(child))
            text->finishText();
        else
            finishTextsIn(child);
    }
}

float spaceLength(const Area* area, DRSide side)
{
    const DRSpace space = area->getSpace(side);
    return space.isSuppressed() ? 0.0f : orZero(space.getLength());
}

// Lays the pattern's areas out again from start and answers where the last one ends. The
// line re-stacks its content while the leader is still open and passes over it, so the
// widths the pattern's inline areas took from the line's running amount cannot be trusted.
float layOutPattern(Area* area, float start)
{
    NormalArea* normal = kvCast<NormalArea>(area);
    if (!normal)
        return start;
    const float offset = start + spaceLength(area, DRSide::START) + orZero(area->getBorderPlusPadding(DRSide::START));
    normal->setOffset(DRLengthRange(KvLength(offset)));
    float end = offset;
    // A plain inline with content and no given width takes the sum of its children; other areas
    // keep their stored width. From start 10, with a space of 1, a border of 2 and children 6
    // wide, the offset is 13 and the width 6; the same edges at the end give 22.
    if (area->isSimpleNormalArea() && !area->hasNodeFlag(Area::kIPDimensionGiven) && area->getFirstChildArea()) {
        for (Area* child = area->getFirstChildArea(); child; child = child->getNextSiblingArea())
            end = layOutPattern(child, end);
        area->setIPDimRange(DRLengthRange(KvLength(end - offset)));
    } else {
        end += orZero(area->storedIPDimRange().getLength());
    }
    return end + orZero(area->getBorderPlusPadding(DRSide::END)) + spaceLength(area, DRSide::END);
}

DRLengthRange normalized(DRLengthRange r)
{
    r.normalize();
    return r;
}

// The text of n copies of the pattern.
UnicodeString repeatedPattern(const UnicodeString& pattern, int32_t n)
{
    UnicodeString text;
    if (n <= 0 || pattern.isEmpty())
        return text;
    const int32_t target = n * pattern.length();
    if (pattern.length() == 1) {
        text.padTrailing(target, pattern[0]);
        return text;
    }
    while (text.length() < target)
        text.append(pattern);
    text.truncate(target);
    return text;
}

} // namespace

// Measures the pattern while the children are still a single copy, then lets buildLeaderContent
// repeat it. The extent is set first, because the copy count is worked out from it.
void LeaderArea::finish()
{
    DRLengthRange length = getLeaderLength();
    length.normalizeZeroDefault();
    setIPDimRange(length);

    int32_t children = 0;
    for (const KvNode* child = getFirstChild(); child; child = child->getNextSibling())
        ++children;
    m_patternChildCount = children;
    m_repeatCount = 1;
    if (children > 0) {
        // A lone text is repeated as a string inside one TextArea; other content, even an inline
        // around a text, is repeated by cloning areas.
        TextArea* only = children == 1 ? kvCast<TextArea>(getFirstChildArea()) : nullptr;
        if (only) {
            only->finishText();
            m_patternText = only->getText();
            m_patternWidth = orZero(only->getTextWidth());
        } else {
            finishTextsIn(this);
            // From the leader's start to the end of its last child, space and edges included.
            const float start = orZero(getOffset().getLength());
            float end = start;
            for (Area* child = getFirstChildArea(); child; child = child->getNextSiblingArea())
                end = layOutPattern(child, end);
            m_patternWidth = end - start;
        }
        buildLeaderContent(this);
    }
    InlineArea::finish();
    setColorAttribute();
}

// Fits the copies to the present extent. The pattern's width stays as finish() took it, since the
// children may hold many copies by now.
void LeaderArea::refinish()
{
    buildLeaderContent(this);
    Area::refinish();
}

KvName LeaderArea::getLeaderPattern() const
{
    return traitOrInherited(this, FPName(KN_leader_pattern)).getNameValue();
}

KvName LeaderArea::getRuleStyle() const
{
    return traitOrInherited(this, FPName(KN_rule_style)).getNameValue();
}

KvPtr<Area> LeaderArea::clone(bool deep) const
{
    KvPtr<Area> copy = InlineArea::clone(deep);
    // buildLeaderContent on the copy reads these; m_repeatCount has to match the copies a deep
    // clone brings along, or the wrong number of children would be added or removed.
    if (LeaderArea* leader = kvCast<LeaderArea>(copy.get())) {
        leader->m_patternText = m_patternText;
        leader->m_patternChildCount = m_patternChildCount;
        leader->m_repeatCount = m_repeatCount;
        leader->m_patternWidth = m_patternWidth;
        leader->m_contentShift = m_contentShift;
    }
    return copy;
}

// Works out how many copies fit, then restacks when the count is unchanged, clones or drops child
// areas, or rewrites the single text. It can run again, as it starts from the last run's count.
void buildLeaderContent(LeaderArea* leader)
{
    if (!leader || !leader->getFirstChildArea() || leader->m_patternChildCount <= 0)
        return;
    const float length = orZero(leader->storedIPDimRange().getLength());
    float w = leader->m_patternWidth;
    float extra = 0.0f;
    const KvValue patternWidth = leaderProperty(leader, KN_leader_pattern_width);
    // A smaller leader-pattern-width is ignored. For a pattern 3 wide and a value of 5, the pitch
    // w is 5 and the gap, extra, is 2.
    if (patternWidth.isLength() && orZero(patternWidth.getLengthValue()) > w) {
        extra = float(patternWidth.getLengthValue()) - w;
        w = float(patternWidth.getLengthValue());
    }
    const KvNameEnum alignment = leaderAlignment(leader);
    float phase = 0.0f;
    if (alignment == KN_reference_area && !leader->m_patternText.isEmpty())
        phase = std::max(0.0f, orZero(leader->getPosition(DRSide::START)));

    leader->m_contentShift = 0.0f;
    const int32_t before = leader->m_repeatCount;
    int32_t n = 0;
    if (std::fabs(length - w) <= kTolerance) {
        n = 1;
    } else if (length >= w - kTolerance && w > 0.0f) {
        // The last copy needs no gap, hence extra: a length of 98 holds 20 copies at pitch 5, as
        // 20 * 5 - 2 = 98. The cap is tested on the float, because converting one beyond int32_t
        // is undefined.
        const float copies = std::trunc((length + phase + extra) / w);
        n = copies >= float(kMaxLeaderCopies) ? kMaxLeaderCopies : int32_t(copies);
        // Copies line up on multiples of w from the reference area's start. With phase 12 and w 5,
        // k is 3: the copies at 0, 5 and 10 would begin before the leader, so the first one stands
        // at 15, a shift of 3.
        if (n > 0 && phase > 0.0f) {
            const float whole = std::trunc(phase / w);
            const int32_t k = int32_t(whole) + (phase - whole * w > 0.0f ? 1 : 0);
            n -= k;
            leader->m_contentShift = float(k) * w - phase;
        }
        n = std::max(n, 0);
    }

    AreaCursor start(leader, AreaCursor::Position::BeforeEdge, AreaCursor::Mode::Inline);
    // Centre and end go on even with the same count, because their shift also depends on the free
    // width.
    if (n == before && alignment != KN_center && alignment != KN_end) {
        start.restackChildren(KvLength(leader->m_contentShift));
        return;
    }

    if (leader->m_patternText.isEmpty()) {
        // Copies of the pattern's children, appended or taken off at the end.
        n = std::max(n, 1);
        const int32_t count = leader->m_patternChildCount;
        // Growing from 2 to 4 copies of 3 children appends 6 clones in pattern order; shrinking
        // back removes the last 6. One copy stays, as later runs clone from it.
        if (n > before) {
            std::vector<KvPtr<Area>> pattern;
            Area* child = leader->getFirstChildArea();
            for (int32_t i = 0; i < count && child; ++i, child = child->getNextSiblingArea())
                pattern.emplace_back(child->clone(/*deep=*/true));
            for (int32_t copy = before; copy < n; ++copy)
                for (const KvPtr<Area>& original : pattern)
                    if (KvPtr<Area> made = original->clone(/*deep=*/true))
                        leader->appendChild(made.get());
        } else {
            for (int32_t i = (before - n) * count; i > 0; --i)
                if (KvNode* last = leader->getLastChild())
                    leader->removeChild(last);
        }
        leader->m_repeatCount = n;
        start.restackChildren(KvLength(leader->m_contentShift));
        return;
    }

    TextArea* text = kvCast<TextArea>(leader->getFirstChildArea());
    leader->m_repeatCount = n;
    if (!text)
        return;
    text->setText(repeatedPattern(leader->m_patternText, n));
    text->finishText();
    const float laid = float(n) * w - extra;
    const DRLengthRange range = leader->storedIPDimRange();
    // With a length of 100 and 20 copies laid over 98, free is 2: centre shifts by 1, end by 2.
    const float free = orZero((range - DRLengthRange(KvLength(leader->m_contentShift))).getLength()) - float(n) * w + extra;
    if (alignment == KN_center)
        leader->m_contentShift = free * 0.5f;
    else if (alignment == KN_end)
        leader->m_contentShift = free;
    const DRLengthRange room = range - DRLengthRange(KvLength(leader->m_contentShift));
    // The optimum is the copies' natural width, 60 for 20 of width 3; the length is the 98 they
    // are laid over, gaps included.
    const DRLengthRange textRange(room.getMinimum(), KvLength(float(n) * leader->m_patternWidth), room.getMaximum(),
                                  KvLength(laid));
    text->setIPDimRange(textRange);
    text->setOffset(normalized(leader->getOffset() + DRLengthRange(KvLength(leader->m_contentShift))));
    text->setFlag2(Area::kFlag2KerningMark, false);
    // The end space takes what the text leaves of the room: 2 when 98 of 100 are laid without a
    // shift.
    text->setInlineSpace(DRSide::END, DRSpace(normalized(room - textRange), 0));
}

} // namespace DroEngine
