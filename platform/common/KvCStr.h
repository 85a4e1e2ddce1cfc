// A narrow (char) copy of a UnicodeString, for keys and calls into C libraries. Narrow text is
// UTF-8 on this platform, whatever the process locale.
#pragma once

#include <string>

#include "common/KvObject.h"

class KvCStr {
public:
    explicit KvCStr(const UnicodeString& text);

    const char* c_str() const noexcept { return m_text.c_str(); }
    operator const char*() const noexcept { return m_text.c_str(); }
    const std::string& str() const noexcept { return m_text; }
    size_t length() const noexcept { return m_text.size(); }

private:
    std::string m_text;
};
