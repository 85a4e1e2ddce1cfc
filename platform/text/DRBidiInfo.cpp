/*
 * Stores the text to be resolved and its bidi classes, one entry for each UTF-16 unit. The
 * constructor and appendText both record a segment and pass the text to addChars, which looks up
 * the classes. Along the way m_hasLevelData notes whether levels could move. Text is accepted only
 * while m_phase is 0.
 */
#include "text/DRBidiInfo.h"

#include <unicode/utf16.h>

namespace DroText {

namespace {

// Classes that can put a character above the level in force.
bool raisesLevel(uint8_t cls)
{
    // EN is left out because at level 0 it rises only after R or AL, and both of those are listed.
    switch (cls) {
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC:
    case U_ARABIC_NUMBER:
    case U_LEFT_TO_RIGHT_EMBEDDING:
    case U_LEFT_TO_RIGHT_OVERRIDE:
    case U_RIGHT_TO_LEFT_EMBEDDING:
    case U_RIGHT_TO_LEFT_OVERRIDE:
    case U_FIRST_STRONG_ISOLATE:
    case U_LEFT_TO_RIGHT_ISOLATE:
    case U_RIGHT_TO_LEFT_ISOLATE:
        return true;
    default:
        return false;
    }
}

}  // namespace

DRBidiInfo::DRBidiInfo(const UnicodeString& text, bool known)
{
    // Segment 0 stands for the constructor's text. resolveExplicit starts its segment walk at 1,
    // so this text gets the manager's level.
    m_segments.push_back({0, -2, false});
    addChars(text, 0, 0);
    if (known && !m_chars.empty())
        m_hasLevelData = true;
}

void DRBidiInfo::addChars(const UnicodeString& text, int32_t start, uint8_t flags)
{
    const int32_t length = text.length();
    if (start < 0)
        start = 0;
    if (start >= length)
        return;
    m_text.append(text, start, length - start);
    m_chars.reserve(m_chars.size() + static_cast<size_t>(length - start));
    const char16_t* units = text.getBuffer();
    int32_t i = start;
    while (i < length) {
        UChar32 c;
        const int32_t from = i;
        U16_NEXT(units, i, length, c);
        const auto cls = static_cast<uint8_t>(u_charDirection(c));
        if ((flags & kContext) == 0 && raisesLevel(cls))
            m_hasLevelData = true;
        m_chars.push_back({cls, cls, 0, flags});
        // The second entry keeps m_chars and m_text on the same indices. An unpaired surrogate
        // advances i by 1 and gets one entry.
        if (i - from == 2)
            m_chars.push_back({cls, cls, 0, static_cast<uint8_t>(flags | kTrail)});
    }
}

void DRBidiInfo::appendText(const UnicodeString& text, int32_t level, int32_t start, bool override)
{
    if (m_phase != 0 || start >= text.length())
        return;
    if (level < -1)
        level = -1;
    if (level > 125)
        level = 125;
    const int32_t at = getCount();
    if (level < 0) {
        m_segments.push_back({at, -1, false});
        m_hasContext = true;
        addChars(text, start, kContext);
        return;
    }
    m_segments.push_back({at, level, override});
    // Without level data resolveExplicit would give this text the manager's level instead of its
    // own.
    if (level > 0)
        m_hasLevelData = true;
    addChars(text, start, 0);
}

int32_t DRBidiInfo::getFirstStrongLevel() const
{
    int32_t depth = 0;
    for (const Char& c : m_chars) {
        switch (c.cls) {
        case U_BLOCK_SEPARATOR:
            return -1;
        case U_FIRST_STRONG_ISOLATE:
        case U_LEFT_TO_RIGHT_ISOLATE:
        case U_RIGHT_TO_LEFT_ISOLATE:
            ++depth;
            break;
        case U_POP_DIRECTIONAL_ISOLATE:
            // An unmatched PDI must not take depth below 0, or later strong characters would be
            // missed.
            if (depth > 0)
                --depth;
            break;
        case U_LEFT_TO_RIGHT:
            if (depth == 0)
                return 0;
            break;
        case U_RIGHT_TO_LEFT:
        case U_RIGHT_TO_LEFT_ARABIC:
            if (depth == 0)
                return 1;
            break;
        default:
            break;
        }
    }
    return -1;
}

}  // namespace DroText
