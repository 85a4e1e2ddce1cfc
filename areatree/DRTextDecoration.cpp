// The text-decoration part of text areas: resolving underline, overline, line-through and
// blink from the FOs around the text, and the score traits renderers read.
#include "DRTextDecoration.h"

#include "areatree/NormalAreas.h"
#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "common/KvTokenizer.h"
#include "fotree/FObject.h"

namespace DroEngine {

namespace {

// Works out text decorations once and stores them as traits on the text area, from which the
// getters later read them. initTextDecoration walks outwards from the FO behind the text, and for
// each decoration the nearest FO that mentions it decides. The getters do no resolving themselves,
// so they report only what that walk, or another writer of these traits, has left on the area.
const TextArea* areaOf(const DRTextDecoration* part) { return static_cast<const TextArea*>(part); }

// The four decorations, each with the traits it writes (blink writes only its flag).
struct Decoration {
    KvNameEnum set;
    // This keyword settles the decoration as absent, so an outer FO can no longer set it.
    KvNameEnum cancel;
    // The trait set to true when the decoration applies; for blink it is the same name as the
    // keyword.
    KvNameEnum score;
    // An empty name here or in the next two fields means there is no such trait, and setIfPresent
    // then writes nothing.
    KvNameEnum color;
    KvNameEnum style;
    KvNameEnum width;
};
// The position in this table is the decoration's bit in the decided mask, from underline at bit 0
// to blink at bit 3; a fifth entry would also need the loop bound and the 0xF test changed.
constexpr Decoration kDecorations[] = {
    {KN_underline, KN_no_underline, KN_underline_score, KN_underline_score_color, KN_underline_score_style,
     KN_underline_score_width},
    {KN_overline, KN_no_overline, KN_overline_score, KN_overline_score_color, KN_overline_score_style,
     KN_overline_score_width},
    {KN_line_through, KN_no_line_through, KN_through_score, KN_through_score_color, KN_through_score_style,
     KN_through_score_width},
    {KN_blink, KN_no_blink, KN_blink, KvNameEnum{}, KvNameEnum{}, KvNameEnum{}},
};

// What one FO gives to the decorations it sets.
struct LineTraits {
    KvValue position;
    KvValue color;
    KvValue style;
    KvValue width;
};

// The values come from the FO that sets the decoration, so a line keeps that FO's colour even
// where text inside it has another. A colour passed in beats both properties; otherwise an absent
// or auto line colour falls back to the FO's own colour.
LineTraits readLineTraits(FObject* fo, const KvColor* color)
{
    LineTraits t;
    t.position = fo->getPropertyValue(FPName(KN_text_underline_position));
    if (color) {
        t.color = KvValue(*color);
    } else {
        t.color = fo->getPropertyValue(FPName(KN_text_line_color));
        if (t.color.isNull() || t.color.isName(KvName(KN_auto)))
            t.color = fo->getPropertyValue(FPName(KN_color));
    }
    t.style = fo->getPropertyValue(FPName(KN_text_line_style));
    t.width = fo->getPropertyValue(FPName(KN_text_line_width));
    return t;
}

// The keywords of a decoration value: one name, a space-separated text or a list.
template <class F>
void forEachKeyword(const KvValue& value, F f)
{
    if (value.isName()) {
        f(value.getNameValue());
    } else if (value.isArray()) {
        for (int32_t i = 0; i < value.getArraySize(); ++i)
            if (value.getArrayItem(i).isName())
                f(value.getArrayItem(i).getNameValue());
    } else if (value.isText()) {
        // The scan ends at the first error, but keywords before it have already been handed on.
        KvTokenizer tokenizer(value.getStringValue());
        while (tokenizer.nextToken() != KvTokenizer::TT_END && tokenizer.getTokenType() != KvTokenizer::TT_ERROR)
            if (tokenizer.getTokenType() == KvTokenizer::TT_NAME)
                f(tokenizer.getTokenValue().getNameValue());
    }
}

void setIfPresent(TextArea* area, KvNameEnum name, const KvValue& value)
{
    if (name != KvNameEnum{} && !value.isNull())
        area->setTrait(FPName(name), value);
}

// A line without a stated style is drawn solid, so callers never get a null name.
KvName styleOf(const TextArea* area, KvNameEnum trait)
{
    const KvName style = area->getTrait(FPName(trait)).getNameValue();
    return style.isNull() ? KvName(KN_solid) : style;
}

} // namespace

// The walk begins at start when given, else at the FO that generated the area. If an inner FO says
// no-underline and an outer one underline overline, the inner sets bit 0, the outer underline is
// then skipped, and only the overline is written, leaving decided at 3.
void DRTextDecoration::initTextDecoration(FPName decorationProperty, const KvColor* color, FObject* start)
{
    TextArea* area = static_cast<TextArea*>(this);
    FObject* fo = start ? start : area->getGeneratedBy();
    uint32_t decided = 0; // one bit per decoration, in the order of kDecorations
    bool anySet = false;
    // Marker content continues where it is retrieved; markers never nest, so few jumps are
    // ever taken, and the bound keeps a malformed tree from looping.
    int32_t jumps = 0;
    while (fo) {
        const KvValue value = fo->getPropertyValue(decorationProperty);
        // The value none decides nothing: an outer decoration still reaches the text, and only the
        // no- keywords stop it.
        if (!value.isNull() && !value.isName(KvName(KN_none))) {
            LineTraits traits;
            bool traitsRead = false;
            forEachKeyword(value, [&](KvName keyword) {
                for (uint32_t i = 0; i < 4; ++i) {
                    const Decoration& d = kDecorations[i];
                    // The first mention wins, also between two keywords of one value.
                    if ((decided & (1u << i)) || (keyword != d.set && keyword != d.cancel))
                        continue;
                    decided |= 1u << i;
                    if (keyword == d.cancel)
                        return;
                    // One FO may set several decorations, so its line traits are read once, and
                    // not at all if it only cancels.
                    if (!traitsRead) {
                        traits = readLineTraits(fo, color);
                        traitsRead = true;
                    }
                    area->setTrait(FPName(d.score), KvValue(true));
                    anySet = true;
                    setIfPresent(area, d.color, traits.color);
                    setIfPresent(area, d.style, traits.style);
                    setIfPresent(area, d.width, traits.width);
                    if (d.score == KN_underline_score)
                        setIfPresent(area, KN_underline_score_position, traits.position);
                    return;
                }
            });
        }
        // Nothing further out can change four decided decorations.
        if (fo->isOutOfLine() || decided == 0xFu)
            break;
        if (fo->isMarker()) {
            if (++jumps > kMaxXmlNestingDepth)
                break;
            // The walk goes on from the retrieve point and not from the marker's parent; if none
            // is found the loop ends.
            fo = FObject::findRetrievePoint(fo, nullptr, area);
            continue;
        }
        fo = fo->getParentFO();
    }
    // A walk that only cancels decorations leaves the flag as it was.
    if (anySet)
        area->setNodeFlag(Area::kTextDecoration, true);
}

bool DRTextDecoration::getUnderlineScore() const { return areaOf(this)->getTrait(FPName(KN_underline_score)).isTrue(); }
bool DRTextDecoration::getOverlineScore() const { return areaOf(this)->getTrait(FPName(KN_overline_score)).isTrue(); }
bool DRTextDecoration::getThroughScore() const { return areaOf(this)->getTrait(FPName(KN_through_score)).isTrue(); }
bool DRTextDecoration::getBlink() const { return areaOf(this)->getTrait(FPName(KN_blink)).isTrue(); }

KvColor DRTextDecoration::getUnderlineScoreColor() const
{
    return areaOf(this)->getTrait(FPName(KN_underline_score_color)).getColorValue();
}
KvColor DRTextDecoration::getOverlineScoreColor() const
{
    return areaOf(this)->getTrait(FPName(KN_overline_score_color)).getColorValue();
}
KvColor DRTextDecoration::getThroughScoreColor() const
{
    return areaOf(this)->getTrait(FPName(KN_through_score_color)).getColorValue();
}

KvName DRTextDecoration::getUnderlineScoreStyle() const { return styleOf(areaOf(this), KN_underline_score_style); }
KvName DRTextDecoration::getOverlineScoreStyle() const { return styleOf(areaOf(this), KN_overline_score_style); }
KvName DRTextDecoration::getThroughScoreStyle() const { return styleOf(areaOf(this), KN_through_score_style); }

// Width and position are handed out as raw values, null when nothing was written, unlike the
// styles, which have a default.
KvValue DRTextDecoration::getUnderlineScoreWidth() const
{
    return areaOf(this)->getTrait(FPName(KN_underline_score_width));
}
KvValue DRTextDecoration::getOverlineScoreWidth() const
{
    return areaOf(this)->getTrait(FPName(KN_overline_score_width));
}
KvValue DRTextDecoration::getThroughScoreWidth() const
{
    return areaOf(this)->getTrait(FPName(KN_through_score_width));
}
KvValue DRTextDecoration::getUnderlineScorePosition() const
{
    return areaOf(this)->getTrait(FPName(KN_underline_score_position));
}

} // namespace DroEngine
