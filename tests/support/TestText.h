// Text conversions the tests print and compare with.
#pragma once

#include <string>

#include <unicode/unistr.h>

namespace droengine_test {

inline std::string utf8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace droengine_test
