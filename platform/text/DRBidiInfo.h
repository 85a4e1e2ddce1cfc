// The per-text data of the Unicode Bidirectional Algorithm (UAX #9): the bidi class of every
// character, the levels as the phases of DRBidiManager resolve them, and the override marks.
#pragma once

#include <cstdint>
#include <vector>

#include <unicode/uchar.h>

#include "common/KvObject.h"

namespace DroText {

class DRBidiManager;

class DRBidiInfo {
public:
    // known: the embedding of the text is already known to matter (an override is open or the
    // level in force is not 0). When it is false and the text holds nothing that could raise a
    // level (no R, AL, AN and no explicit embedding, override or isolate), the info holds no
    // level data: every character stays at the level in force.
    DRBidiInfo(const UnicodeString& text, bool known);

    // Adds text after what the info holds. level -1: the text is context only; it is resolved
    // together with the text before it (its characters close the neutral sequences and number
    // contexts that reach past the end) but is not part of the result, and its levels read -1.
    // level >= 0: the text joins the result at that embedding level; with override set its
    // characters are overridden to the direction of that level. start: first code unit of
    // text taken. Appending after resolution has begun is ignored.
    void appendText(const UnicodeString& text, int32_t level, int32_t start = 0, bool override = false);

    // Number of UTF-16 code units held (the text and everything appended).
    int32_t getCount() const { return static_cast<int32_t>(m_chars.size()); }
    // Whether the levels need resolving at all (see the constructor).
    bool hasLevelData() const { return m_hasLevelData; }

    // The bidi class of the character at code-unit index i (both units of a surrogate pair
    // carry the class of the code point), as ICU's u_charDirection gives it.
    UCharDirection getBidiClass(int32_t i) const { return static_cast<UCharDirection>(m_chars[i].cls); }
    // The level at i: the embedding level after resolveExplicit, the final level after
    // resolveImplicit; -1 for context characters. Rule L1 takes segment and paragraph
    // separators, the white space before them and, when no context follows, the white space
    // at the end back to the base level. Characters that the algorithm removes (embedding
    // controls, BN) take the level of the character before them.
    int32_t getLevel(int32_t i) const { return m_chars[i].level; }
    // True when the character's class was replaced by a directional override.
    bool isOverridden(int32_t i) const { return (m_chars[i].flags & kOverridden) != 0; }
    // True when rule X9 removes the character (embedding and override controls, BN).
    bool isRemoved(int32_t i) const { return (m_chars[i].flags & kRemoved) != 0; }

    // Rules P2 and P3 over the text: 1 when the first strong character outside isolates (up
    // to a paragraph separator) is R or AL, 0 when it is L, -1 when there is none.
    int32_t getFirstStrongLevel() const;

    // The embedding level the text was resolved at (the manager's level in force).
    int32_t getBaseLevel() const { return m_baseLevel; }

private:
    friend class DRBidiManager;

    enum : uint8_t {
        kOverridden = 1,
        kRemoved = 2,
        kTrail = 4,    // second unit of a surrogate pair: follows its lead
        kContext = 8,  // appended with level -1
    };

    struct Char {
        uint8_t cls;    // original class (UCharDirection)
        uint8_t type;   // working class while the phases run
        int8_t level;
        uint8_t flags;
    };

    struct Segment {
        int32_t start;
        int32_t level;  // -1: context; -2: the text given to the constructor
        bool override;
    };

    // One isolating run sequence: the indices of its characters in seqIndex[begin, end).
    struct Sequence {
        int32_t begin;
        int32_t end;
        int32_t level;
        uint8_t sos;
        uint8_t eos;
    };

    void addChars(const UnicodeString& text, int32_t start, uint8_t flags);

    UnicodeString m_text;
    std::vector<Char> m_chars;
    std::vector<Segment> m_segments;
    std::vector<int32_t> m_seqIndex;
    std::vector<Sequence> m_sequences;
    int32_t m_baseLevel = 0;
    int32_t m_phase = 0;  // phases done: 1 explicit, 2 weak, 3 neutrals, 4 implicit
    bool m_hasLevelData = false;
    bool m_hasContext = false;
};

}  // namespace DroText
