/*
 * Checks how message patterns are filled with their arguments and how an error carries its code,
 * source, position, URI and text. The first three tests compare finished strings, so the rules for
 * apostrophes, braces and cutting can be read from the expected texts. The last two start from the
 * error code alone: it gives the category, and it decides whether throwFatalError() throws or
 * returns.
 */
#include <gtest/gtest.h>

#include "common/KvError.h"
#include "common/KvLimits.h"
#include "common/KvMessage.h"

namespace {

TEST(KvMessage, PlaceholdersAndApostrophes)
{
    const struct {
        const char16_t* pattern;
        const char16_t* expected;
    } cases[] = {
        {u"Unknown property: ''{0}''.", u"Unknown property: 'A'."},
        {u"Duplicate id value: {0}=\"{1}\".", u"Duplicate id value: A=\"B\"."},
        {u"{4}{3}{2}{1}{0}", u"EDCBA"},
        {u"{1} and {1}", u"B and B"},
        {u"It''s ''''", u"It's ''"},
        {u"lone ' stays", u"lone ' stays"},
        {u"{5} {x} {0 {", u"{5} {x} {0 {"}, // not placeholders
        {u"{0}", u"A"},
        {u"", u""},
        {u"Invalid Option Setting file.\n{0}", u"Invalid Option Setting file.\nA"},
    };
    // All five arguments are passed for every pattern, so surplus ones are ignored. {5} lies
    // beyond the last argument and stays as text.
    for (const auto& c : cases)
        EXPECT_EQ(KvMessage(c.pattern, u"A", u"B", u"C", u"D", u"E").toString(), UnicodeString(c.expected));
}

// The pattern's own {1} has no argument and becomes nothing, which leaves the trailing blank. The
// {1} inside the argument stays as it is.
TEST(KvMessage, ArgumentsAreInsertedAsGiven)
{
    // Apostrophes and braces inside an argument are not processed again.
    EXPECT_EQ(KvMessage(u"''{0}'' {1}", u"it''s {1}").toString(), UnicodeString(u"'it''s {1}' "));
}

// A long argument is cut with "..." at the named limit, never inside a surrogate pair.
TEST(KvMessage, LongArgumentsAreCut)
{
    const UnicodeString limit(kMaxMessageQuoteLength, u'x', kMaxMessageQuoteLength);
    EXPECT_EQ(KvMessage(u"[{0}]", limit).toString(), UnicodeString(u"[") + limit + u"]");
    // The three dots count towards the limit, so a cut text is exactly as long as the limit.
    const int32_t kept = kMaxMessageQuoteLength - 3;
    const UnicodeString huge(1 << 20, u'x', 1 << 20);
    EXPECT_EQ(KvMessage(u"[{0}]", huge).toString(), UnicodeString(u"[") + UnicodeString(kept, u'x', kept) + u"...]");
    // The first half of the pair sits at index kept - 1, the last unit that would be kept. The cut
    // therefore moves back by one and the result is one unit shorter than the limit.
    UnicodeString pairAtCut(kept - 1, u'x', kept - 1);
    pairAtCut.append(UChar32(0x1F600)).append(u"tail");
    const UnicodeString cut = KvMessage::excerpt(pairAtCut);
    EXPECT_EQ(cut, UnicodeString(kept - 1, u'x', kept - 1) + u"...");
    EXPECT_EQ(KvMessage::excerpt(cut), cut) << "cutting twice changes nothing";
}

TEST(KvError, FieldsAndDefaults)
{
    // A code of 0 means no error, and -1 stands for a line or column that is not known.
    const KvError none;
    EXPECT_EQ(none.getCode(), 0);
    EXPECT_FALSE(none.isError());
    EXPECT_EQ(none.getLineNumber(), -1);
    EXPECT_EQ(none.getColumnNumber(), -1);

    KvError e(10761, u"Invalid property value: a=\"b\".", u"DroEngine::FOBlock", 12, 7, u"file:///x.fo");
    EXPECT_EQ(e.getCode(), 10761);
    EXPECT_EQ(e.getSource(), UnicodeString(u"DroEngine::FOBlock"));
    EXPECT_EQ(e.getLineNumber(), 12);
    EXPECT_EQ(e.getColumnNumber(), 7);
    EXPECT_EQ(e.getUri(), UnicodeString(u"file:///x.fo"));
    EXPECT_STREQ(e.what(), "Invalid property value: a=\"b\".");
    // what() gives UTF-8 and must follow the new message: U+00FC becomes the bytes C3 BC.
    e.setMessage(u"gr\u00fcn");
    EXPECT_STREQ(e.what(), "gr\xc3\xbcn");
}

TEST(KvError, CategoryAndFatalCodes)
{
    // Every FO-tree error shares the category dropped while content is formatted again.
    for (int code : {10241, 10254, 10753, 10761, 10768, 10786, 11009, 11145, 11157})
        EXPECT_EQ(KvError::getErrorCategory(code), 0x2800) << code;
    // 14337 is 0x3801 and 14850 is 0x3A02: the low bits number the error and do not change its
    // category.
    EXPECT_EQ(KvError::getErrorCategory(14337), 0x3800);
    EXPECT_EQ(KvError::getErrorCategory(14850), 0x3800);

    for (int code : {14337, 14341, 10242, 10251})
        EXPECT_TRUE(KvError::isFatalCode(code)) << code;
    // Being fatal goes by the single code, not by category: 14850 shares its category with 14337,
    // and 10243 follows directly on 10242.
    for (int code : {0, 10761, 10768, 14850, 10243, 10244})
        EXPECT_FALSE(KvError::isFatalCode(code)) << code;

    const KvError settings(14337, u"Invalid Option Setting file.\nx.xml");
    try {
        settings.throwFatalError();
        FAIL() << "14337 must be thrown";
    }
    catch (const KvError& thrown) {
        EXPECT_EQ(thrown.getCode(), 14337);
        EXPECT_EQ(thrown.getMessage(), settings.getMessage());
    }
    EXPECT_NO_THROW(KvError(10761, u"queued").throwFatalError());
}

} // namespace
