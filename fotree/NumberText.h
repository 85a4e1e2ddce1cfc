// What page numbers, citations, footnote numbers and index citations share: the unbreakable
// inline area of a number, its text areas with folio prefix and suffix, and the nested walk
// that formats content away from its place.
#pragma once

#include <cstdint>

#include "common/KvName.h"

namespace DroEngine {

class Area;
class FContext;
class FObject;
class TextArea;

struct NumberTextResult {
    TextArea* lastTextArea = nullptr;
    int32_t textAreaCount = 0;
};

// Lays out prefix and numberText as text areas of fo at the context's current area: the folio
// prefix and suffix of the page sequence of pageArea's page around them (page-number FOs
// only; with a folio prefix the prefix text is not made), the digits kept in their order in
// right-to-left text, and fo's letter spacing added to the last text area's extent. With
// markRefreshable the text areas made are marked as written again by pending resolution.
NumberTextResult appendNumberText(FObject* fo, const UnicodeString& prefix, const UnicodeString& numberText,
                                  Area* pageArea, bool markRefreshable);

// The extent of a number's last text area grows by fo's letter spacing between its characters.
void applyNumberLetterSpacing(FObject* fo, TextArea* last, const UnicodeString& numberText);

// An inline area of fo under the context's current area, unbreakable and with the second-word
// flags given, made current and begun; null without a current area.
Area* beginNumberArea(FObject* fo, uint32_t flag2);
// Ends the context's current areas up to and including area.
void endNumberArea(FContext* ctx, Area* area);

// Formats the children of content at the context's current position in a nested walk that
// stops at content's leaving visit, then sets the walk to resume with owner's leaving visit.
void formatContentAway(FContext* ctx, FObject* content, FObject* owner);

// The text of the text areas inside area, in document order.
UnicodeString textInside(const Area* area);

// The text with fo's text-transform applied.
UnicodeString transformedText(FObject* fo, UnicodeString text);

} // namespace DroEngine
