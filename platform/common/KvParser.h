// Property text to values. A text that is one token becomes a typed value; a text with
// operators, several tokens or a function call stays unparsed text for the expression
// evaluator. Malformed text (unbalanced parentheses, stray operators, unterminated strings,
// over-long tokens, invalid UTF-16) also stays unparsed text, kept whole so that the error
// the evaluator's failure leads to can quote it; isWellFormed tells it apart.
#pragma once

#include <cstdint>

#include "common/KvTokenizer.h"
#include "common/KvValue.h"

class KvParser {
public:
    enum : int32_t {
        MODE_COLOR = 0,   // numeric syntax, and #RRGGBB reads as a colour
        MODE_NUMERIC = 2, // numeric syntax: numbers with units, names, strings
        MODE_GENERAL = 3, // never a number: a lone number or colour token stays its text
    };

    // Parses property text. A text starting with '{' is a compound written by
    // KvValue::toString ("{name:item;...}", the plain item under "."). In the general mode a
    // text that does not start with a name or a quoted string (white space included) is a
    // string as written, trimmed unless it is all white space; in the other modes a
    // white-space-only text is unparsed text. When a tokenizer is passed it is used (reset
    // to the text) and left where the parse ended.
    static KvValue parse(const UnicodeString& text, int32_t mode = MODE_GENERAL, KvTokenizer* tokenizer = nullptr);
    // Whether every token of the text reads, its parentheses balance (at most
    // kMaxPropertyNestingDepth deep) and, outside the general mode, no operator lacks an
    // operand; for a compound text, whether it reads as one.
    static bool isWellFormed(const UnicodeString& text, int32_t mode = MODE_NUMERIC);

    // One colour from the tokenizer's position: #RGB, #RRGGBB, a colour keyword, rgb(),
    // cmyk(), device-cmyk(), system-color() or rgb-icc() with the pseudo-profiles #CMYK,
    // #Grayscale, #Registration, #RGB, #Separation, #SpotColor, or an ICC profile name.
    // With integerAsRgb an integer reads as a 24-bit RGB value. Gives a colour value, or the
    // null value when no colour starts there (PANTONE names are not looked up here).
    static KvValue parseColor(KvTokenizer& tokenizer, bool integerAsRgb = false);
    // A whole text as one colour (null when anything else follows). flags bit 0: integerAsRgb.
    static KvValue parseColor(const UnicodeString& text, int32_t flags = 0, KvTokenizer* tokenizer = nullptr);

    // An internal destination "id" or "#id", optionally followed by "#" and fragment
    // parameters: a compound with the item "name" (the id as a name) and one item per
    // parameter. flags bit 0: trim white space around the id.
    static KvValue parseInternalDestination(const UnicodeString& text, int32_t flags = 0);
    // A URI's fragment parameters "name=value" separated by '&' or ';' (values parsed as
    // property text, a parameter without '=' as true): a compound. flags bit 0: the URI
    // without its fragment is the plain item (a string).
    static KvValue parseUriFragmentParameters(const UnicodeString& uri, int32_t flags = 0);
    // PDF open parameters of a URI's fragment ("page=3", "page=2-4", "zoom=..."): a compound
    // with an integer item "page", for a range also "last-page", and the other parameters.
    static KvValue parsePDFOpenParameters(const UnicodeString& uri);
};
