// What a punctuation-spacing value is resolved against: the font size of the text it stands
// beside and the width of a string set as that text is set. Text areas provide it; the
// settings resolve spacing values through it without knowing the area tree.
#pragma once

#include "common/KvLength.h"
#include "common/KvObject.h"

namespace DroEngine {

class DRSpacingMetrics {
public:
    virtual KvLength getFontSize() const = 0;
    // The width of text in the text's font, with its glyph substitution and kerning.
    virtual KvLength getStringWidth(const UnicodeString& text) const = 0;

protected:
    ~DRSpacingMetrics() = default;
};

} // namespace DroEngine
