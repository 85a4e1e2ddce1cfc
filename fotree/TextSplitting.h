// Where a very long text node is cut in two when the walk enters it, so that no single text
// node carries a whole chapter into bidi resolution and line composition.
#pragma once

#include <cstdint>
#include <vector>

#include "common/KvObject.h"

namespace DroEngine {

// Texts up to this many UTF-16 units stay whole.
inline constexpr int32_t kLongTextLength = 2000;
// A cut is looked for in windows of this many units, the first starting this far into the
// text: the first line feed of a window wins, else its first space.
inline constexpr int32_t kLongTextSplitWindow = 1000;

// The offset at which a long text is cut: after the first line feed (else space) of the first
// window that has one, and after the white space (U+0009, U+000A, U+000D, U+0020) that
// follows it, so that the white space stays at the end of the first part. -1 when the text
// stays whole: it is not longer than kLongTextLength, no window has a line feed or a space,
// or only white space follows the cut.
int32_t findLongTextSplit(const UnicodeString& text) noexcept;
// Every cut findLongTextSplit makes in the text and then in each remainder, as offsets into
// the text, ascending; found in one pass over the text. Empty when the text stays whole.
std::vector<int32_t> findLongTextSplits(const UnicodeString& text);

} // namespace DroEngine
