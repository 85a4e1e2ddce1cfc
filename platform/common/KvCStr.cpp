/*
 * Converts once, at construction; a bogus string leaves the copy empty.
 */
#include "common/KvCStr.h"

KvCStr::KvCStr(const UnicodeString& text)
{
    if (!text.isBogus())
        text.toUTF8String(m_text);
}
