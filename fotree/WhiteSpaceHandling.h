// The white-space properties of an FO as one value, and the rewriting of character data that
// they ask for (XSL 1.1 sections 7.16.7, 7.16.8 and 7.16.12): what happens to line feeds, to
// spaces and tabs around them, and whether runs of spaces collapse.
#pragma once

#include <cstdint>

#include "common/KvName.h"
#include "common/KvNameEnum.h"
#include "common/KvObject.h"

namespace DroEngine {

class WhiteSpaceHandling {
public:
    // The initial values of the properties: treat-as-space, ignore-if-surrounding-linefeed,
    // collapse, wrap, line-start white space "auto", an FO source.
    WhiteSpaceHandling() = default;
    // linefeed-treatment, white-space-treatment, white-space-collapse, wrap-option and the
    // line-start white-space keyword, as the FO holds them; collapse is on for "true" alone,
    // wrap for "wrap" alone.
    WhiteSpaceHandling(KvName linefeedTreatment, KvName whiteSpaceTreatment, KvName whiteSpaceCollapse,
        KvName wrapOption, KvName lineStartWhiteSpace, int32_t sourceKind = kSourceFO) noexcept;

    // sourceKind of values that came from an FO, and of values that came from a CSS document.
    static constexpr int32_t kSourceFO = 4;
    static constexpr int32_t kSourceCSS = -1;

    // Rewrites the text in place. White space here is U+0020 and U+0009; U+000D is left alone.
    // Only the line feeds, spaces and tabs change, so surrogate pairs are never split.
    void apply(UnicodeString& text) const;

    // Whether spaces at the start of a line go: the line-start keyword is not "ignore" and
    // white-space-treatment drops white space after a line feed.
    bool dropsLineStartSpace() const noexcept;
    // Whether spaces at the end of a text go when a block follows: the line-start keyword is
    // not "ignore" and white-space-treatment drops white space before a line feed.
    bool dropsSpaceBeforeBlock() const noexcept;

    friend bool operator==(const WhiteSpaceHandling&, const WhiteSpaceHandling&) = default;

    KvNameEnum linefeedTreatment = KN_treat_as_space;
    KvNameEnum whiteSpaceTreatment = KN_ignore_if_surrounding_linefeed;
    bool collapse = true;
    bool wrap = true;
    // Not read by apply: the trimming at line starts and before blocks reads it.
    KvNameEnum lineStartWhiteSpace = KN_auto;
    // Not read by apply.
    int32_t sourceKind = kSourceFO;
};

// What a text node's white-space trimming needs to know of the line it goes into; the FO
// tree fills it from the formatting context.
struct LineStartState {
    // The current line already holds content, so the text does not start a line.
    bool lineHasContent = false;
    // The current line continues one from before a break and is being measured again: its
    // leading spaces were decided on the first pass and stay.
    bool keepLeadingSpace = false;
    // The last text in the line ends with a space: under white-space-collapse the spaces
    // that start the text collapse into it.
    bool followsSpace = false;
};

// The white-space handling of a text node's text, then the removal of the run of U+0020 that
// starts it when the text starts a line and the handling drops line-start spaces. A leading
// tab, line feed or carriage return stops the removal.
void trimLeadingLineSpace(const WhiteSpaceHandling& handling, UnicodeString& text, LineStartState line);

// Removes every trailing U+0020 of a text that a block-level FO follows, when the handling
// drops such spaces. Returns whether the text changed.
bool trimTrailingSpaceBeforeBlock(const WhiteSpaceHandling& handling, UnicodeString& text);

} // namespace DroEngine
