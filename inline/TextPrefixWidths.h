// The widths of many prefixes of one text, for a line-break search that measures the line up
// to each candidate break: one sweep over the text's glyphs instead of one per candidate.
#pragma once

#include <cstdint>
#include <vector>

#include "DRLengthRange.h"
#include "font/DRFont.h"

namespace DroEngine {

class TextArea;

// Code points, word spaces and zero-width spaces of a measured part.
struct TextCounts {
    int32_t characters = 0;
    int32_t spaces = 0;
    int32_t zeroWidth = 0;
};

// upTo(end) answers what text->calcTextWidthRange(0, end, nullptr) answers (end < 0 or past
// the text: the whole text). The text must not change while this is in use.
class TextPrefixWidths {
public:
    explicit TextPrefixWidths(const TextArea* text);
    DRLengthRange upTo(int32_t end);

private:
    enum class State { Unprepared, Measured, Swept };
    bool prepare();

    const TextArea* m_text;
    State m_state = State::Unprepared;
    int32_t m_length = 0;
    bool m_wholeMeasured = false;
    DRLengthRange m_whole;
    DroFont::DRPrefixUnits m_units;
    uint16_t m_mask = 0;
    int32_t m_counted = 0;   // m_counts covers [0, m_counted)
    bool m_ascii = false;    // no surrogate, no-break or zero-width space: only spaces to count
    TextCounts m_counts;
};

} // namespace DroEngine
