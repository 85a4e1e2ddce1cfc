// Message templates: {0}..{4} stand for the arguments, and a doubled apostrophe for one
// apostrophe. Nothing else in the template is special; the arguments are inserted as given,
// each cut as excerpt() cuts it.
#pragma once

#include "common/KvObject.h"

class KvMessage {
public:
    explicit KvMessage(const UnicodeString& pattern, const UnicodeString& a0 = UnicodeString(),
                       const UnicodeString& a1 = UnicodeString(), const UnicodeString& a2 = UnicodeString(),
                       const UnicodeString& a3 = UnicodeString(), const UnicodeString& a4 = UnicodeString());

    const UnicodeString& toString() const noexcept { return m_text; }

    // Text quoted in a message (a property value, a file name, an excerpt), cut to
    // kMaxMessageQuoteLength characters ending in "..." so that a huge value gives a readable line;
    // the error's line and column locate it. A surrogate pair is never cut in two.
    static UnicodeString excerpt(const UnicodeString& text);
    operator const UnicodeString&() const noexcept { return m_text; }

private:
    UnicodeString m_text;
};
