// Column rules: which columns get a rule area, where it stands, and when none is drawn.
#include <gtest/gtest.h>

#include "areatree/ReferenceAreas.h"
#include "pagination/support/PaginationTestSupport.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

// Lays out a three-column body and compares the column rule areas found in it with positions
// worked out by hand. rulesOf builds the document, formats it and turns each rule area under a
// column into a plain record, checking the line style and width on the way. The tests vary the
// rule attributes and the number of blocks, and the blocks decide which columns hold content. One
// test expects exact places, the other an empty list.
struct Rule {
    int column;
    float start;
    // Negative where the rule area reaches past the column's end edge: -6 is half of the 12pt gap.
    float end;
    float before;
    float after;
};

// A 300 x 200pt body of three columns with a 12pt gap and the rule attributes; count 80pt blocks.
std::vector<Rule> rulesOf(const std::string& ruleAttributes, int count)
{
    std::string content;
    // A 200pt column holds two 80pt blocks, so three blocks fill column 1 and start column 2, and
    // nothing is left for column 3.
    for (int i = 0; i < count; ++i)
        content += "<fo:block padding-top='40pt' padding-bottom='40pt'/>";
    Job job = startJob(document(simpleMaster("A", "page-width='300pt' page-height='200pt'",
                                             "<fo:region-body column-count='3' column-gap='12pt' " + ruleAttributes +
                                                 "/>"),
                                "<fo:page-sequence master-reference='A'><fo:flow flow-name='xsl-region-body'>" +
                                    content + "</fo:flow></fo:page-sequence>"));
    EXPECT_TRUE(job.messages.empty());
    std::vector<Rule> out;
    Area* page = job.pages().at(0);
    Area* main = nullptr;
    for (Area* a = page; a && !main; a = a->getFirstChildArea()) {
        if (a->getAreaName() == KN_MainReferenceArea)
            main = a;
    }
    EXPECT_TRUE(main);
    // EXPECT_TRUE does not leave the function, so this return keeps the loop below from using a
    // null pointer.
    if (!main)
        return out;
    int n = 0;
    for (Area* c = main->getFirstChildArea(); c; c = c->getNextSiblingArea()) {
        ++n;
        for (Area* r = c->getFirstChildArea(); r; r = r->getNextSiblingArea()) {
            if (r->getAreaName() != KN_ColumnruleArea)
                continue;
            out.push_back({n, float(r->getPosition(DRSide::START)), float(r->getPosition(DRSide::END)),
                           float(r->getPosition(DRSide::BEFORE)), float(r->getPosition(DRSide::AFTER))});
            // The visible line is the end border of the rule area. These checks are tied to the
            // style and width in kRule, so a caller expecting rules with other values would fail
            // here.
            EXPECT_EQ(r->getTrait(FPName(KN_border_end_style)).getNameValue(), KvName(KN_solid));
            EXPECT_FLOAT_EQ(r->getTrait(FPName(KN_border_end_width)).getLengthValue(), 2.0f);
        }
    }
    return out;
}

// The trailing space separates these attributes from the ones a case appends; without it the XML
// would not be well-formed.
const std::string kRule = "qvr:column-rule-style='solid' qvr:column-rule-width='2pt' qvr:column-rule-color='black' ";

TEST(ColumnRules, RulesStandInTheGapsTheDisplayAsksFor)
{
    struct Case {
        const char* name;
        std::string attributes;
        int blocks;
        std::vector<Rule> rules;
    };
    // Distance between the starts of neighbouring columns. Each of the two gaps takes 12pt plus
    // the 2pt rule, so the columns share 300 - 28 = 272pt and the pitch is about 104.67pt.
    const float pitch = 12.0f + 2.0f + 272.0f / 3.0f;
    // With "all" and one block, both rules hang from column 1, the second shifted by one pitch. Of
    // the 200pt height, 50% leaves 100pt with 50pt on either side; -20pt leaves 180pt, with 10pt
    // on either side or all 20pt before it when aligned after.
    const Case cases[] = {
        {"gap", "", 3, {{1, 0, -6, 0, 0}}},
        {"end", "qvr:column-rule-display='end'", 3, {{1, 0, -6, 0, 0}, {2, 0, -6, 0, 0}}},
        {"all", "qvr:column-rule-display='all'", 1, {{1, 0, -6, 0, 0}, {1, pitch, -pitch - 6, 0, 0}}},
        {"50%", "qvr:column-rule-length='50%'", 3, {{1, 0, -6, 50, 50}}},
        {"-20pt", "qvr:column-rule-length='-20pt'", 3, {{1, 0, -6, 10, 10}}},
        {"-20pt after", "qvr:column-rule-length='-20pt' qvr:column-rule-align='after'", 3, {{1, 0, -6, 20, 0}}},
    };
    for (const Case& c : cases) {
        const std::vector<Rule> rules = rulesOf(kRule + c.attributes, c.blocks);
        // Stops the test before the loop can index past the end of the shorter list.
        ASSERT_EQ(rules.size(), c.rules.size()) << c.name;
        for (size_t i = 0; i < rules.size(); ++i) {
            EXPECT_EQ(rules[i].column, c.rules[i].column) << c.name << " " << i;
            EXPECT_NEAR(rules[i].start, c.rules[i].start, 0.01f) << c.name << " " << i;
            EXPECT_NEAR(rules[i].end, c.rules[i].end, 0.01f) << c.name << " " << i;
            EXPECT_NEAR(rules[i].before, c.rules[i].before, 0.01f) << c.name << " " << i;
            EXPECT_NEAR(rules[i].after, c.rules[i].after, 0.01f) << c.name << " " << i;
        }
    }
}

TEST(ColumnRules, NoRuleWithoutStyleWidthOrColour)
{
    // Three blocks give one rule under the full attributes, so an empty result is due to what the
    // case changes or leaves out.
    const char* cases[] = {
        "qvr:column-rule-style='none' qvr:column-rule-width='2pt' qvr:column-rule-color='black'",
        "qvr:column-rule-style='solid' qvr:column-rule-width='0pt' qvr:column-rule-color='black'",
        "qvr:column-rule-style='solid' qvr:column-rule-width='2pt' qvr:column-rule-color='transparent'",
        "",
    };
    for (const char* c : cases)
        EXPECT_TRUE(rulesOf(c, 3).empty()) << c;
}

} // namespace
