// The message table of the engine's error codes.

#include "Formatter.h"

#include "common/KvMessage.h"
#include "common/KvUtil.h"

namespace DroEngine {

namespace {

// An argument shown between double quotes: its own double quotes become apostrophes, unless
// it already holds an apostrophe, in which case it is shown as it is.
UnicodeString quoted(const UnicodeString& text)
{
    // Replacing here would mix the new apostrophes with those already in the text, and the reader
    // could not tell them apart.
    if (text.indexOf(u'\'') >= 0)
        return text;
    // Works on a copy, as the argument is const: say "hi" becomes say 'hi', which cannot be taken
    // for the end of the quoted value in the pattern.
    UnicodeString result(text);
    result.findAndReplace(UnicodeString(u'"'), UnicodeString(u'\''));
    return result;
}

// Patterns passed here write an apostrophe twice, as in ''{0}'', the message format convention.
// The helpers below append plain text and write it once, so wording moved from one way to the
// other needs its apostrophes changed. Arguments that a pattern does not use stay empty.
UnicodeString expand(const char16_t* pattern, const UnicodeString& a0 = UnicodeString(),
                     const UnicodeString& a1 = UnicodeString(), const UnicodeString& a2 = UnicodeString())
{
    return KvMessage(UnicodeString(pattern), a0, a1, a2).toString();
}

// Unexpected or expected element in a parent: "... after 'b' in 'c'" or "... as first child of 'c'".
UnicodeString elementInParent(const char16_t* lead, const UnicodeString& a, const UnicodeString& b,
                              const UnicodeString& c)
{
    // The lead must end with the opening apostrophe, which is closed after a. With p, q and r the
    // text ends in 'p' after 'q' in 'r'; with an empty b it ends in 'p' as first child of 'r'.
    UnicodeString text(lead);
    text.append(a);
    if (!b.isEmpty())
        text.append(u"' after '").append(b).append(u"' in '");
    else
        text.append(u"' as first child of '");
    // Both forms end with c, so the caller has to give the parent in either case.
    return text.append(c).append(u"'.");
}

// The second argument is an ancestor here, not the preceding sibling as in elementInParent, and
// the third is an optional detail.
UnicodeString elementAsDescendant(const char16_t* lead, const UnicodeString& a, const UnicodeString& b,
                                  const UnicodeString& c)
{
    UnicodeString text(lead);
    text.append(a).append(u"' as descendant of '").append(b);
    if (!c.isEmpty())
        text.append(u" with ").append(c);
    return text.append(u"'.");
}

// An element that should have been there; without a parent the message ends at the name.
UnicodeString expectedElement(const char16_t* lead, const UnicodeString& a, const UnicodeString& b,
                              const UnicodeString& c)
{
    // The sibling is tested first, so a caller that gives b must give c as well. With b empty, c
    // alone selects the first child form; with both empty the result is just the lead and name, as
    // in Expected element: 'p'.
    UnicodeString text(lead);
    text.append(a);
    if (!b.isEmpty())
        text.append(u"' after '").append(b).append(u"' in '").append(c);
    else if (!c.isEmpty())
        text.append(u"' as first child of '").append(c);
    return text.append(u"'.");
}

// For messages that stop right after the name. The lead brings the opening apostrophe and this
// adds the closing one with the full stop.
UnicodeString enclosed(const char16_t* lead, const UnicodeString& a)
{
    return UnicodeString(lead).append(a).append(u"'.");
}

} // namespace

// The code decides what the three strings mean, so a caller must pass them in the order its case
// expects; strings a case does not use are ignored without notice. A new code needs a case here,
// or it is reported by number alone.
UnicodeString Formatter::generateErrorMessage(DREngineErrorCode code, const UnicodeString& fullA,
                                              const UnicodeString& fullB, const UnicodeString& fullC)
{
    // Values, names and excerpts from the document are cut: the position locates them.
    const UnicodeString a = KvMessage::excerpt(fullA);
    // The quoting and the tests for empty strings below work on these cut copies; the caller's
    // strings are not changed.
    const UnicodeString b = KvMessage::excerpt(fullB);
    const UnicodeString c = KvMessage::excerpt(fullC);
    switch (code) {
    // Codes that share a case give identical text, so the message alone does not tell which of
    // them was raised.
    case DRERR_NOT_GIVEN:
    case DRERR_NOT_GIVEN2:
        return expand(u"{0} is not given.", a);
    case DRERR_NEXT_PAGE_MASTER_NOT_FOUND:
        return expand(u"Next page-master with master-name=\"{0}\" is not found.", quoted(a));
    case DRERR_PAGE_MASTER_NOT_FOUND:
        return expand(u"Page-master with master-name=\"{0}\" is not found.", quoted(a));
    case DRERR_FLOW_NOT_ASSIGNED_ON_PAGE:
        return expand(u"fo:flow is not assigned on page: master-name=\"{0}\".", quoted(a));
    case DRERR_UNASSIGNED_FLOW:
    case DRERR_UNASSIGNED_FLOW2:
        return expand(u"Unassigned flow: flow-name=\"{0}\".", quoted(a));
    case DRERR_FLOW_MAP_NOT_FOUND:
        return expand(u"fo:flow-map with flow-map-name=\"{0}\" is not found.", quoted(a));
    case DRERR_FLOW_MAP_MIXED_FLOWS:
        return expand(u"Incorrect flow-map (mixture of fo:static-content and fo:flow): flow-map-name=\"{0}\".",
                      quoted(a));
    case DRERR_FLOW_MAP_SAME_FLOW_NAME:
        // The flow-map comes first and the repeated name second; swapping them would still give a
        // plausible but misleading message.
        return expand(u"Incorrect flow-map (same flow-name): flow-map-name=\"{0}\", flow-name=\"{1}\".", a,
                      quoted(b));
    case DRERR_FLOW_MAP_SAME_REGION_NAME:
        return expand(u"Incorrect flow-map (same region-name): flow-map-name=\"{0}\", region-name=\"{1}\".", a,
                      quoted(b));
    case DRERR_DUPLICATED_CHANGE_BAR_CLASS:
        return expand(u"Duplicated change-bar-class: ''{0}''.", a);
    case DRERR_MISSING_REGION_BODY_FLOW:
        return expand(u"Missing region-body flow: master-name=\"{0}\".", quoted(a));
    case DRERR_FLOW_MAP_FLOW_NAME_NOT_FOUND:
        return expand(u"Incorrect flow-map (not found flow-name): flow-map-name=\"{0}\", flow-name=\"{1}\".", a,
                      quoted(b));
    case DRERR_UNRESOLVED_INTERNAL_DESTINATION:
    case DRERR_UNRESOLVED_INTERNAL_DESTINATION2:
    case DRERR_UNRESOLVED_INTERNAL_DESTINATION3:
    case DRERR_UNRESOLVED_PENDING_DESTINATION:
        return expand(u"Unresolved internal-destination: \"{0}\".", a);
    case DRERR_UNKNOWN_FO_ELEMENT:
        return enclosed(u"Unknown FO element: '", a);
    case DRERR_UNKNOWN_PROPERTY:
        return expand(u"Unknown property: ''{0}''.", a);
    case DRERR_UNEXPECTED_FO_ELEMENT:
        // Order for this and the next case: the element itself, the sibling before it (empty if it
        // would be the first child), then the parent.
        return elementInParent(u"Unexpected FO element: '", a, b, c);
    case DRERR_UNEXPECTED_ELEMENT:
    case DRERR_UNEXPECTED_ELEMENT2:
        return elementInParent(u"Unexpected element: '", a, b, c);
    case DRERR_UNEXPECTED_FO_DESCENDANT:
        // FContext::formatNext reports this code with two names, the marker content and the node
        // that does not admit it, and gives no detail of its own.
        return elementAsDescendant(u"Unexpected FO element: '", a, b, c);
    case DRERR_UNEXPECTED_DESCENDANT:
        return elementAsDescendant(u"Unexpected element: '", a, b, c);
    case DRERR_UNEXPECTED_TEXT: {
        UnicodeString text(u"Unexpected text: '");
        text.append(a);
        // Text has no first child form: without a sibling it reads 'abc' in 'p', with one 'abc'
        // after 'q' in 'p'. That is why elementInParent is not used.
        if (!b.isEmpty())
            text.append(u"' after '").append(b);
        return text.append(u"' in '").append(c).append(u"'.");
    }
    case DRERR_INVALID_PROPERTY_VALUE:
        // An explanation replaces the value when there is no value to show: a property x with the
        // explanation y gives x: y. If a value is given, the form below is used and c is dropped;
        // if both are empty, that form shows an empty value.
        if (b.isEmpty() && !c.isEmpty())
            return expand(u"Invalid property value: {0}: {1}.", a, c);
        return expand(u"Invalid property value: {0}=\"{1}\".", a, quoted(b));
    case DRERR_INVALID_COMPOUND_PROPERTY:
        return expand(u"Invalid compound property: ''{0}''.", a);
    case DRERR_UNKNOWN_EXTENSION_PROPERTY:
        return expand(u"Unknown extension property: ''{0}''.", a);
    case DRERR_MISSING_REQUIRED_PROPERTY:
        // The property comes first and the place it is missing from second; the latter is shown
        // without quotes.
        return expand(u"Missing required property value: ''{0}'' on {1}.", a, b);
    case DRERR_CONDITIONAL_PAGE_MASTER_NOT_FOUND:
        // The adjacent literals are joined into one pattern, so the space at the end of the first
        // one has to stay.
        return expand(u"Satisfied conditional-page-master-reference is not found in fo:page-sequence-master "
                      u"master-name=\"{0}\".",
                      quoted(a));
    case DRERR_SUB_SEQUENCE_SPECIFIERS_EXHAUSTED:
        return expand(u"Sub-sequence-specifiers in fo:page-sequence-master master-name=\"{0}\" are exhausted.",
                      quoted(a));
    case DRERR_DUPLICATE_ID:
        return expand(u"Duplicate id value: {0}=\"{1}\".", a, quoted(b));
    case DRERR_UNRESOLVED_ID:
        return expand(u"Unresolved id value: \"{0}\".", a);
    case DRERR_NOT_YET_SUPPORTED:
        // Without a value the equals sign is left out too, so a feature can be named that is not a
        // property setting.
        if (b.isEmpty())
            return expand(u"Not yet supported: {0}.", a);
        return expand(u"Not yet supported: {0}={1}.", a, b);
    case DRERR_DUPLICATE_COLOR_PROFILE_NAME:
        return enclosed(u"Duplicate color-profile-name: '", a);
    case DRERR_EXPECTED_FO_ELEMENT:
        return expectedElement(u"Expected FO element: '", a, b, c);
    case DRERR_EXPECTED_ELEMENT:
        return expectedElement(u"Expected element: '", a, b, c);
    case DRERR_AMBIGUOUS_CONDITIONAL_PAGE_MASTERS:
        // The page-sequence-master comes first, then the two references that compete.
        return expand(u"Ambiguous conditional-page-master-references are found in fo:page-sequence-master "
                      u"master-name=\"{0}\", master-reference=\"{1}\" and \"{2}\".",
                      a, quoted(b), quoted(c));
    case DRERR_DUPLICATE_NAME:
        // The first argument is part of the sentence and says what kind of name is repeated; the
        // second is the name itself.
        return expand(u"Duplicate {0}: \"{1}\".", a, b);
    case DRERR_UNRESOLVED_INDEX_KEY:
        return expand(u"Unresolved index-key value: \"{0}\".", a);
    case DRERR_EMPTY_CONTENTS:
        return expand(u"Empty contents: ''{0}''.", a);
    case DRERR_INSUFFICIENT_PROPERTY_VALUE:
        // This code shows the property with its value, the next one the property alone, though
        // both open with the same words.
        return expand(u"Insufficient property value: {0}=\"{1}\".", a, quoted(b));
    case DRERR_INSUFFICIENT_PROPERTY:
        return expand(u"Insufficient property value: ''{0}''.", a);
    case DRERR_CHANGE_BAR_BEGIN_NOT_FOUND:
        return expand(u"fo:change-bar-begin with change-bar-class=\"{0}\" is not found.", quoted(a));
    case DRERR_CHANGE_BAR_END_NOT_FOUND:
        return expand(u"fo:change-bar-end with change-bar-class=\"{0}\" is not found.", quoted(a));
    case DRERR_NEED_BLOCK_LEVEL_FO:
        return enclosed(u"Need block level FO element: '", a);
    case DRERR_NO_SEPARATION_COLOR_VALUE:
        return expand(u"No color value is given in rgb-icc separation: ''{0}''.", a);
    case DRERR_UNKNOWN_PANTONE_COLOR:
        return expand(u"Unknown PANTONE color name: ''{0}''.", a);
    case DRERR_INVALID_REF_ID:
        return expand(u"Invalid {0} with ref-id=\"{1}\".", a, quoted(b));
    case DRERR_UNKNOWN_EXTENSION_ELEMENT:
        return enclosed(u"Unknown extension element: '", a);
    case DRERR_AMBIGUOUS_PROPERTY:
        // Joined by hand, since the name stands without quotes and only the full stop follows.
        return UnicodeString(u"Unspecified or ambiguous property: ").append(a).append(u'.');
    case DRERR_OVERLAPPED_TABLE_CELL:
        // Row and column arrive as text already, so no number formatting takes place here.
        return expand(u"Overlapped table cell: row={0} col={1}.", a, b);
    case DRERR_DEPRECATED_FO_ELEMENT:
        return expand(u"Deprecated FO element: ''{0}''.", a);
    case DRERR_DEPRECATED_PROPERTY: {
        UnicodeString text = expand(u"Deprecated property: ''{0}''.", a);
        // The replacement is optional and becomes a second sentence after the finished first one:
        // Deprecated property: 'x'. Please use y instead.
        if (!b.isEmpty())
            text.append(u" Please use ").append(b).append(u" instead.");
        return text;
    }
    case DRERR_DEPRECATED_PROPERTY_VALUE:
        return expand(u"Deprecated property value: {0}=\"{1}\".", a, quoted(b));
    case DRERR_UNKNOWN_LANGUAGE:
        return expand(u"Unknown language: ''{0}''.", a);
    case DRERR_UNKNOWN_SCRIPT:
        return expand(u"Unknown script: ''{0}''.", a);
    case DRERR_INVALID_OPTION_SETTING_FILE:
        // The detail goes on a line of its own, so this message spans two lines.
        return expand(u"Invalid Option Setting file.\n{0}", a);
    case DRERR_AREA_OVERFLOW:
        // The pattern supplies the word Page and the parentheses, so the arguments must come
        // without them.
        return expand(u"Area overflow: {0} Page {1} ({2}).", a, b, c);
    default:
        break;
    }
    // Reached by codes that have no case above. The three strings are dropped and the number is
    // the only clue, so code 1234 reads Formatting error 1234.
    return expand(u"Formatting error {0}.", KvUtil::formatNumber(static_cast<int64_t>(code), UnicodeString(u"1")));
}

} // namespace DroEngine
