// Style-sheet processing instructions: pseudo-attributes, collecting from the prolog, and
// choosing the style sheet for a requested title.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/KvNameEnum.h"
#include "settings/StyleSheetPI.h"

using namespace DroEngine;

namespace {

std::string utf8(const UnicodeString& s)
{
    std::string out;
    return s.toUTF8String(out);
}

// Joins the hrefs with commas in list order, so that one comparison checks both which sheets are
// in the list and their order.
std::string hrefs(const StyleSheetPI::List& list)
{
    std::string out;
    for (const auto& pi : list)
        out += (out.empty() ? "" : ",") + utf8(pi->getHref());
    return out;
}

// p1 without a title, then x and z of title A and y of title B; none alternate.
const char* const kFourSheets =
    "<?xml version=\"1.0\"?>\n"
    "<?xml-stylesheet href=\"p1\" type=\"text/xsl\"?>\n"
    "<?xml-stylesheet href=\"x\" title=\"A\"?>\n"
    "<?other href=\"not-this\"?>\n"
    "<?xml-stylesheet href=\"y\" title=\"B\"?>\n"
    "<?xml-stylesheet href=\"z\" title=\"A\"?>\n"
    "<doc><?xml-stylesheet href=\"inside\"?></doc>\n"
    "<?xml-stylesheet href=\"after\"?>\n";

} // namespace

TEST(StyleSheetPITest, ParsingOneInstruction)
{
    // Single and double quotes are both accepted. The mixed-case type and charset come back in
    // lower case, and alternate is recognised whatever its case.
    KvPtr<StyleSheetPI> pi = StyleSheetPI::parseStyleSheetPI(
        UnicodeString(u"href=\"a.xsl\" type='TEXT/XSL' title=\"T\" media=\"print\" charset=\"UTF-8\" alternate=\"YES\""));
    ASSERT_TRUE(pi);
    EXPECT_EQ(utf8(pi->getHref()), "a.xsl");
    EXPECT_EQ(utf8(pi->getType().toString()), "text/xsl");
    EXPECT_EQ(utf8(pi->getTitle()), "T");
    EXPECT_EQ(utf8(pi->getMedia()), "print");
    EXPECT_EQ(utf8(pi->getCharset()), "utf-8");
    EXPECT_TRUE(pi->getAlternate());
    EXPECT_FALSE(pi->isCSS());
    EXPECT_EQ(pi->getTypeID(), 0xb8be5067u);
    EXPECT_EQ(utf8(pi->getTypeName()), "StyleSheetPI");

    // No href, no data at all, or a quote that never closes gives a null result and not a
    // half-filled object.
    EXPECT_FALSE(StyleSheetPI::parseStyleSheetPI(UnicodeString(u"type=\"text/css\"")));
    EXPECT_FALSE(StyleSheetPI::parseStyleSheetPI(UnicodeString()));
    EXPECT_FALSE(StyleSheetPI::parseStyleSheetPI(UnicodeString(u"href=\"unterminated")));
    // An unknown name such as foo is passed over, and a repeated one takes its last value, so href
    // ends as c and not b.
    pi = StyleSheetPI::parseStyleSheetPI(UnicodeString(u"foo=\"1\" href=\"b\" alternate=\"no\" href=\"c\""));
    ASSERT_TRUE(pi);
    EXPECT_EQ(utf8(pi->getHref()), "c");
    EXPECT_FALSE(pi->getAlternate());
}

TEST(StyleSheetPITest, ChoosingByTitle)
{
    // For a requested title, applying lists the hrefs expected in the output list and chosen is
    // the href of the sheet returned.
    struct Case {
        const char* title;
        const char* applying;
        const char* chosen;
    };
    // The untitled p1 applies in each case. An empty title settles on A, the first title in the
    // prolog, which adds x and z; B adds y alone; C matches nothing and leaves p1. The sheet
    // returned is the last of those applying, hence z, y and p1.
    const Case cases[] = {
        {"", "p1,x,z", "z"},
        {"B", "p1,y", "y"},
        {"C", "p1", "p1"},
    };
    for (const Case& c : cases) {
        std::istringstream in(kFourSheets);
        StyleSheetPI::List out;
        KvPtr<StyleSheetPI> chosen = StyleSheetPI::getPriorStyleSheetPIs(
            in, nullptr, UnicodeString(), StyleSheetPI::SortParam::kAnyStyleSheet, UnicodeString::fromUTF8(c.title),
            &out, UnicodeString(), nullptr);
        EXPECT_EQ(hrefs(out), c.applying) << c.title;
        // The next line dereferences the pointer, so a null result has to end the test here.
        ASSERT_TRUE(chosen) << c.title;
        EXPECT_EQ(utf8(chosen->getHref()), c.chosen) << c.title;
        // The stream is rewound for the caller's own parse.
        EXPECT_EQ(in.tellg(), 0);
    }

    std::istringstream in(kFourSheets);
    StyleSheetPI::List out;
    // With kNoStyleSheet the same input gives neither a sheet nor list entries.
    EXPECT_FALSE(StyleSheetPI::getPriorStyleSheetPIs(in, nullptr, UnicodeString(), StyleSheetPI::SortParam::kNoStyleSheet,
                                                     UnicodeString(), &out, UnicodeString(), nullptr));
    EXPECT_TRUE(out.empty());
}

TEST(StyleSheetPITest, CollectingThePrologOnly)
{
    // An alternate without a title is dropped but keeps its number; instructions after the
    // document element's start are never read.
    std::istringstream in("<?xml-stylesheet href=\"a\" alternate=\"yes\"?><?xml-stylesheet href=\"b\"?>"
                          "<?xml-stylesheet type=\"text/xsl\"?><?xml-stylesheet href=\"c\" alternate=\"yes\" title=\"T\"?>"
                          "<r/><?xml-stylesheet href=\"d\"?>");
    StyleSheetPI::List all;
    ASSERT_TRUE(StyleSheetPI::getAllStyleSheetPI(in, nullptr, UnicodeString(), all,
                                                 StyleSheetPI::SortParam::kAnyStyleSheet, UnicodeString(), nullptr));
    // Of the five instructions, a is an alternate without a title, the third has no href and d
    // follows the root element, which leaves b and c.
    EXPECT_EQ(hrefs(all), "b,c");
    // Numbers count from 0: a takes 0 although it is dropped, b takes 1, and the instruction
    // without an href takes none, so c gets 2.
    EXPECT_EQ(all[0]->getOrder(), 1);
    EXPECT_EQ(all[1]->getOrder(), 2);

    StyleSheetPI::List none;
    std::istringstream late("<doc/><?xml-stylesheet href=\"after\"?>");
    // The only instruction follows the document element, so nothing is collected and the call
    // answers false.
    EXPECT_FALSE(StyleSheetPI::getAllStyleSheetPI(late, nullptr, UnicodeString(), none,
                                                  StyleSheetPI::SortParam::kAnyStyleSheet, UnicodeString(), nullptr));
    // Text before the root element is not well-formed XML, and the result is null even though an
    // instruction with an href follows it.
    std::istringstream broken("garbage <?xml-stylesheet href=\"a\"?><doc/>");
    EXPECT_FALSE(StyleSheetPI::getPriorStyleSheetPIs(broken, nullptr, UnicodeString(),
                                                     StyleSheetPI::SortParam::kAnyStyleSheet, UnicodeString(), nullptr,
                                                     UnicodeString(), nullptr));

    // An alternate's title is wanted when its file is the one the host names.
    StyleSheetPI::List out;
    // Sorts the list collected above again, this time with c as the host's file name. That makes T
    // the wanted title, so the alternate c joins the untitled b.
    StyleSheetPI::sortStyleSheetPIs(&all, &out, StyleSheetPI::SortParam::kAnyStyleSheet, UnicodeString(),
                                    UnicodeString(u"c"));
    EXPECT_EQ(hrefs(out), "b,c");
    // The same output list is passed again and must hold b alone, so each call replaces the
    // earlier content and does not append to it.
    StyleSheetPI::sortStyleSheetPIs(&all, &out, StyleSheetPI::SortParam::kAnyStyleSheet, UnicodeString(),
                                    UnicodeString(u"elsewhere"));
    EXPECT_EQ(hrefs(out), "b");
}

TEST(StyleSheetPITest, ByUriAndOrdering)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("dro-stylesheets-" + std::to_string(getpid()) + ".xml");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read back.
    std::ofstream(path) << kFourSheets;
    // The file name and its folder are passed separately, so the sheet is found only if the name
    // is resolved against the base.
    KvPtr<StyleSheetPI> chosen = StyleSheetPI::getPriorStyleSheetPIs(
        UnicodeString::fromUTF8(path.filename().string()), UnicodeString::fromUTF8(path.parent_path().string() + "/"),
        StyleSheetPI::SortParam::kAnyStyleSheet, UnicodeString(u"B"), nullptr, nullptr);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(utf8(chosen->getHref()), "y");
    std::filesystem::remove(path);
    // The file is gone by now, and a source that cannot be opened gives null.
    EXPECT_FALSE(StyleSheetPI::getPriorStyleSheetPIs(UnicodeString::fromUTF8(path.string()), UnicodeString(),
                                                     StyleSheetPI::SortParam::kAnyStyleSheet, UnicodeString(), nullptr,
                                                     nullptr));

    // The host's own sort: the wanted title first, then alternates, titled, later ones.
    std::istringstream in("<?xml-stylesheet href=\"p\"?><?xml-stylesheet href=\"a\" title=\"A\"?>"
                          "<?xml-stylesheet href=\"alt\" title=\"B\" alternate=\"yes\"?><?xml-stylesheet href=\"q\"?><r/>");
    StyleSheetPI::List all;
    ASSERT_TRUE(StyleSheetPI::getAllStyleSheetPI(in, nullptr, UnicodeString(), all,
                                                 StyleSheetPI::SortParam::kAnyStyleSheet, UnicodeString(), nullptr));
    StyleSheetPI::SortParam param;
    // less compares two items without taking a parameter, so the sort parameter is handed to the
    // whole list before sorting.
    StyleSheetPI::setSortParamAll(&param, &all);
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a->less(*b); });
    // In document order the sheets are p, a, alt and q, numbered 0 to 3. The alternate alt leads,
    // the titled a follows, and of the two untitled ones the later q comes before p.
    EXPECT_EQ(hrefs(all), "alt,a,q,p");
}
