// Text areas: selection, colour ranges for renderers, truncation and the joiner flags of
// split parts.
#include "areatree/NormalAreas.h"

#include "common/KvNameEnum.h"
#include "fotree/FObject.h"
#include "text/DRTextSplitter.h"

namespace DroEngine {

// Selecting and deselecting both reset the text range to -1 and drop the colour ranges.
void TextArea::selectArea(bool selected)
{
    InlineArea::selectArea(selected);
    m_selectStart = -1;
    m_colorInfos.clear();
}

// selectArea must run first: it resets m_selectStart, so a start stored before it would be lost.
void TextArea::selectText(int32_t start, int32_t length)
{
    selectArea(true);
    m_selectStart = start;
    m_selectLength = length;
}

// Ranges pile up in call order, unchecked against the text. The next selectArea or selectText
// clears them, so colours are added after selecting.
void TextArea::setTextColorInfo(int32_t start, int32_t length, KvColor color, KvColor backgroundColor)
{
    m_colorInfos.push_back(TextColorInfo{start, length, color, backgroundColor});
}

Area::TextColorInfo TextArea::getTextColorInfo(uint32_t index) const
{
    // An index past the ranges gives the transparent default.
    return index < m_colorInfos.size() ? m_colorInfos[index] : TextColorInfo();
}

bool TextArea::truncateText(int32_t start, int32_t length)
{
    return truncateTextFrom(*this, start, length);
}

// Returns false and keeps the old text when start is out of range; start equal to the length gives
// an empty text. No width is measured here, so callers do that.
bool TextArea::truncateTextFrom(const TextArea& other, int32_t start, int32_t length)
{
    const DroFont::DRStringWithGlyphInfo& from = other.m_text;
    if (start < 0 || start > from.length())
        return false;
    // A negative or too large length means the rest: with 10 units and start 4, both -1 and 20
    // become 6.
    if (length < 0 || length > from.length() - start)
        length = from.length() - start;
    // Built apart from m_text because other may be this very area, as in truncateText.
    DroFont::DRStringWithGlyphInfo kept = from.substring(start, length);
    m_text = std::move(kept);
    return true;
}

void TextArea::setTextSplitterFlags(const DroText::DRTextSplitter& splitter)
{
    setTextFlag(kTextJoinerBefore, splitter.isPrevZeroWidthJoiner());
    setTextFlag(kTextJoinerAfter, splitter.isNextZeroWidthJoiner());
    setTextFlag(kTextNonJoinerBefore, splitter.isPrevZeroWidthNonJoiner());
    setTextFlag(kTextNonJoinerAfter, splitter.isNextZeroWidthNonJoiner());
}

// Clears the flags on both sides of the seam between this part and the next; this part's own are
// cleared even when none follows.
void TextArea::setSplitedTextAreaFlags()
{
    if (TextArea* next = kvCast<TextArea>(getNextContinued())) {
        next->setTextFlag(kTextJoinerBefore, false);
        next->setTextFlag(kTextNonJoinerBefore, false);
    }
    setTextFlag(kTextJoinerAfter, false);
    setTextFlag(kTextNonJoinerAfter, false);
}

void TextArea::unsplitArea()
{
    // The whole text ends where the chain's last part ends.
    if (const TextArea* last = kvCast<TextArea>(getLastContinued())) {
        if (last != this) {
            setTextFlag(kTextJoinerAfter, last->hasTextFlag(kTextJoinerAfter));
            setTextFlag(kTextNonJoinerAfter, last->hasTextFlag(kTextNonJoinerAfter));
        }
    }
    InlineArea::unsplitArea();
}

bool TextArea::hasLetterSpacing() const
{
    return m_spaceBefore.getSpaceType() == 3 || m_spaceAfter.getSpaceType() == 3;
}

} // namespace DroEngine
