// Content carried over to a new page: a block that asks to be suppressed at the top of a region
// loses its edges there, and the flow around it is stacked again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "pagination/support/PaginationTestSupport.h"

using namespace DroEngine;
using namespace DroEngine::test;

namespace {

Area* ancestorNamed(Area* area, KvNameEnum kind)
{
    for (Area* a = area; a; a = a->getParentArea()) {
        if (a->getAreaName() == kind)
            return a;
    }
    return nullptr;
}

TEST(CarriedOverContent, BlockAtTheTopOfTheNewPageLosesItsEdgesWhereItAsks)
{
    struct Case {
        const char* name;
        const char* suppress;
        const char* edges;
        bool suppressed;
    };
    const Case cases[] = {
        {"asks", "true", "padding-before='10pt' border-before-style='solid' border-before-width='2pt'", true},
        {"does not ask", "false", "padding-before='10pt' border-before-style='solid' border-before-width='2pt'", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = "<fo:flow flow-name='xsl-region-body'><fo:block id='a'>A</fo:block><fo:block id='b' qvr:suppress-if-first-on-page='" +
                                    std::string(c.suppress) + "' " + c.edges + ">B</fo:block><fo:block id='c'>C</fo:block></fo:flow>";
        Job job = startJob(document(simpleMaster("p"), sequenceOf("p", "", content)), /*pull=*/false);
        // Walk on until the last block stands on the first page, before the sequence ends.
        for (int i = 0; i < 40 && !job.context()->findAreaById(KvName("c")); ++i)
            job.context()->formatNext(nullptr);
        Area* b = job.context()->findAreaById(KvName("b"));
        Area* column = ancestorNamed(b, KN_ColumnReferenceArea);
        ASSERT_TRUE(b && column);
        ASSERT_TRUE(b->isFinished());
        // b started below a: it kept its edges where it began.
        ASSERT_GT(float(b->getBPDim()), 0.0f);

        // The column is cut before b and carried to a new page, as overflow splitting does.
        KvPtr<Area> rest = column->splitArea(b);
        ASSERT_TRUE(rest);
        job.sequence()->createPage(rest.get(), /*isBlank=*/false, /*isLast=*/false);
        ASSERT_EQ(job.pages().size(), 2u);
        EXPECT_TRUE(b->isDescendantOf(job.pages()[1]));
        Area* flow = b->getParentArea();
        ASSERT_TRUE(flow && flow->isFlowReferenceArea());
        const float amount = float(static_cast<FlowReferenceArea*>(flow)->getRunningContentAmount().getLength());
        if (c.suppressed) {
            EXPECT_FLOAT_EQ(float(b->getBPDim()), 0.0f);
            EXPECT_TRUE(b->hasNodeFlag(Area::kHidden));
            // c now stands at the top of the flow area.
            Area* after = job.context()->findAreaById(KvName("c"));
            ASSERT_TRUE(after);
            EXPECT_FLOAT_EQ(float(after->getPosition(DRSide::BEFORE)), 0.0f);
        } else {
            EXPECT_GE(float(b->getBPDim()), 12.0f);
            EXPECT_FALSE(b->hasNodeFlag(Area::kHidden));
            EXPECT_GE(amount, 12.0f);
        }
    }
}

// Eight preserved lines of 12pt in a 36pt body: three lines a page.
const char* kEightLines = "<fo:block linefeed-treatment='preserve' font-family='DejaVu Sans Mono' font-size='10pt' "
                          "line-height='12pt'>w1\nw2\nw3\nw4\nw5\nw6\nw7\nw8</fo:block>";

struct TextOfPage {
    std::string text;
    TextArea* first = nullptr;
    float widestLine = 0.0f;
};

void collectText(Area* area, TextOfPage& out)
{
    for (Area* a = area->getFirstChildArea(); a; a = a->getNextSiblingArea()) {
        if (a->isLineArea())
            out.widestLine = std::max(out.widestLine, float(a->getIPDim()));
        if (auto* text = kvCast<TextArea>(a); text && !text->getText().isEmpty() && text->getText()[0] == u'w') {
            if (!out.first)
                out.first = text;
            out.text += utf8(text->getText());
        }
        collectText(a, out);
    }
}

TEST(CarriedOverContent, LaidOutAgainOnlyWhereItsColumnChangedSize)
{
    struct Case {
        const char* name;
        const char* restWidth;
        float bodyWidth;
        bool relaid;
    };
    const Case cases[] = {
        {"same width", "200pt", 180.0f, false},
        {"narrower", "150pt", 130.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string masters =
            simpleMaster("first", "page-width='200pt' page-height='56pt' margin='10pt'") +
            simpleMaster("rest", std::string("page-width='") + c.restWidth + "' page-height='56pt' margin='10pt'") +
            "<fo:page-sequence-master master-name='m'><fo:repeatable-page-master-alternatives>"
            "<fo:conditional-page-master-reference master-reference='first' page-position='first'/>"
            "<fo:conditional-page-master-reference master-reference='rest' page-position='rest'/>"
            "</fo:repeatable-page-master-alternatives></fo:page-sequence-master>";
        Job job = startJob(document(masters, std::string("<fo:page-sequence master-reference='m'>"
                                                         "<fo:flow flow-name='xsl-region-body'>") +
                                                 kEightLines + "</fo:flow></fo:page-sequence>"));
        EXPECT_TRUE(job.messages.empty());
        const std::vector<Area*> pages = job.pages();
        ASSERT_EQ(pages.size(), 3u);
        std::string all;
        for (size_t i = 0; i < pages.size(); ++i) {
            TextOfPage page;
            collectText(pages[i], page);
            all += page.text;
            if (i == 0)
                continue;
            ASSERT_TRUE(page.first);
            EXPECT_LE(page.widestLine, c.bodyWidth + 0.01f) << i;
            // Laid out again, the text goes on from a text of its own; carried as it was, the
            // text on the new page continues the one before.
            if (i == 1) {
                EXPECT_EQ(page.first->isFirst(), c.relaid);
            }
        }
        // Nothing is lost or made twice.
        EXPECT_EQ(all, "w1w2w3w4w5w6w7w8");
    }
}

// A flow mapped to two regions of one page goes on in the second, narrower one: the lines that
// widows move there stand at that region's width and no page is made for them.
TEST(CarriedOverContent, FlowGoingOnInTheNextRegionOfThePageIsLaidOutAtItsWidth)
{
    const std::string masters =
        simpleMaster("two", "page-width='300pt' page-height='56pt' margin='10pt'",
                     "<fo:region-body region-name='wide' margin-right='100pt'/>"
                     "<fo:region-body region-name='narrow' margin-left='200pt'/>") +
        "<fo:flow-map flow-map-name='fm'><fo:flow-assignment><fo:flow-source-list>"
        "<fo:flow-name-specifier flow-name-reference='A'/></fo:flow-source-list><fo:flow-target-list>"
        "<fo:region-name-specifier region-name-reference='wide'/>"
        "<fo:region-name-specifier region-name-reference='narrow'/></fo:flow-target-list>"
        "</fo:flow-assignment></fo:flow-map>";
    const std::string six = "<fo:block linefeed-treatment='preserve' font-family='DejaVu Sans Mono' font-size='10pt' "
                            "line-height='12pt' widows='3'>w1\nw2\nw3\nw4\nw5</fo:block>";
    Job job = startJob(document(masters, "<fo:page-sequence master-reference='two' flow-map-reference='fm'>"
                                         "<fo:flow flow-name='A'>" + six + "</fo:flow></fo:page-sequence>"));
    EXPECT_TRUE(job.messages.empty());
    const std::vector<Area*> pages = job.pages();
    ASSERT_EQ(pages.size(), 1u);
    TextOfPage wide;
    TextOfPage narrow;
    collectText(regionReference(pages[0], KvName("wide")), wide);
    collectText(regionReference(pages[0], KvName("narrow")), narrow);
    EXPECT_EQ(wide.text, "w1w2");
    EXPECT_EQ(narrow.text, "w3w4w5");
    EXPECT_LE(narrow.widestLine, 80.01f);
}

} // namespace
