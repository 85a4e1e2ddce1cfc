// Tokens of the XSL property-expression syntax (XSL 1.1 section 5.9): numbers with units,
// names, quoted strings, #RRGGBB colours and single characters, with their text positions.
#pragma once

#include <cstdint>

#include "common/KvObject.h"
#include "common/KvValue.h"

class KvTokenizer {
public:
    // Token types. A single-character token (an operator, a parenthesis, a comma, any other
    // character that starts no token) is its own code point.
    enum : int32_t {
        TT_END = -1,
        TT_ERROR = -2,      // an unterminated string, a token over the length limit, a lone surrogate
        TT_NAME = 0x110000, // an NCName (also the operator names div and mod)
        TT_NUMBER,          // a number, with its unit if any
        TT_STRING,          // a quoted literal
        TT_COLOR,           // '#' and three or six hex digits
    };
    // Tokenizer types. There is one syntax: the default type is the plain property syntax.
    enum : int32_t { TYPE_DEFAULT = 0, TYPE_PLAIN = 0 };

    explicit KvTokenizer(const UnicodeString& text = UnicodeString(), int32_t type = TYPE_DEFAULT);

    // Starts again on another text.
    void reset(const UnicodeString& text);
    int32_t getType() const noexcept { return m_tokenizerType; }

    // Reads the next token and returns its type. With signedValue, a '+' or '-' at the start
    // of the text or after white space, '(' or ',' that is directly followed by a number is
    // read as that number's sign ("1pt -2pt" gives two numbers; "1pt-2pt" and "1pt - 2pt"
    // an operator between them).
    int32_t nextToken(bool signedValue = false);
    // Reads the next token and returns it as a typed value: names, numbers (an integer
    // literal is an integer; a number with a unit nobody knows keeps its text and has the
    // unit KU_UNKNOWN), literal strings, colours; a single-character token is unparsed text
    // of its character; the null value at the end or on an error.
    KvValue nextTokenValue(bool signedValue = false);
    // The next read returns the current token again.
    void pushBack() noexcept { m_pushedBack = m_hasToken; }

    // The current token.
    int32_t getTokenType() const noexcept { return m_tokenType; }
    const KvValue& getTokenValue();
    UnicodeString getTokenText() const;
    int32_t getTokenStart() const noexcept { return m_tokenStart; }
    int32_t getTokenEnd() const noexcept { return m_tokenEnd; }

    // Text positions. The position is where reading goes on: the end of the current token
    // (also while it is pushed back).
    const UnicodeString& getText() const noexcept { return m_text; }
    int32_t getPosition() const noexcept { return m_pos; }
    // Moves the reading position (clamped to the text); drops the current token.
    void setPosition(int32_t pos);
    // The code unit at an index, or -1 outside the text.
    int32_t charAt(int32_t index) const noexcept
    {
        return (index >= 0 && index < m_text.length()) ? m_text.charAt(index) : -1;
    }
    static bool isWhiteSpace(int32_t c) noexcept { return c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D; }
    // True when only white space is left (a pushed-back token counts as left).
    bool isAtEnd() const noexcept;
    bool hasMoreTokens() const noexcept { return !isAtEnd(); }

    // The text from the reading position up to the next separator outside quotes, trimmed of
    // white space; the separator is consumed. The empty text at the end.
    UnicodeString nextSeparatedValue(UChar separator = u',');
    // The raw text from the reading position up to the terminator outside quotes (url(...)
    // arguments); the terminator is consumed. False, with the rest of the text, when there
    // is no terminator.
    bool readRawText(UChar terminator, UnicodeString& out);

private:
    void scan(bool signedValue);
    void scanNumber(int32_t start, bool negative);
    void makeValue();

    UnicodeString m_text;
    int32_t m_tokenizerType;
    int32_t m_pos = 0;
    int32_t m_tokenStart = 0;
    int32_t m_tokenEnd = 0;
    int32_t m_tokenType = TT_END;
    bool m_pushedBack = false;
    bool m_hasToken = false;
    bool m_valueReady = false;
    // Scan results for numbers.
    double m_number = 0.0;
    bool m_isInteger = false;
    KvUnitType m_unit = KU_NONE;
    int32_t m_unitStart = 0;
    KvValue m_value;
};
