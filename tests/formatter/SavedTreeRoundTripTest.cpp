// A saved page read back is the page that was saved: for the layout documents, the bundled
// examples and a spread of the corpus, each page as formatted and the same page loaded from
// its saved file answer alike what renderers ask of their areas (sizes, positions, borders,
// paddings, images, texts), and the loaded page saves to the same file again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "AreaTree.h"
#include "DRBackground.h"
#include "DRBorder.h"
#include "Formatter.h"
#include "areatree/NormalAreas.h"
#include "areatree/ReferenceAreas.h"
#include "common/KvNameEnum.h"
#include "common/KvXmlParser.h"
#include "fotree/FOTree.h"
#include "graphic/DRGraphicImage.h"
#include "support/PagePull.h"
#include "support/TestText.h"

using namespace DroEngine;
using droengine_test::utf8;
namespace fs = std::filesystem;

namespace {

// Rounding to three decimals hides differences too small to matter in the comparison. A value such
// as -0.0004 would print as "-0.000", so it is turned into "0.000" to equal a plain zero.
std::string number(float v)
{
    if (std::isnan(v))
        v = 0.0f; // what is not written reads back as nothing
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", double(v));
    return std::string(buf) == "-0.000" ? "0.000" : buf;
}

std::string colorText(const KvColor& c)
{
    return utf8(KvValue(c).toString());
}

// Positions, borders and paddings are all printed in this order, so the unnamed numbers on a line
// can be told apart.
const DRSide kSides[] = {DRSide::TOP, DRSide::BOTTOM, DRSide::LEFT, DRSide::RIGHT};

// What a renderer reads of one area, on one line.
std::string stateLine(Area* area)
{
    std::string line = utf8(area->getAreaName().toString());
    line += area->isFirst() ? " first" : "";
    line += area->isLast() ? " last" : "";
    line += " size " + number(area->getWidth()) + 'x' + number(area->getHeight());
    line += " at";
    for (const DRSide side : kSides)
        line += ' ' + number(area->getPosition(side));
    // Sides are gathered first and the word "border" is added only if one is visible. An area
    // whose border has no visible side thus reads the same as an area without a border.
    if (DRBorder* border = area->getBorder()) {
        std::string sides;
        for (const DRSide side : kSides) {
            // A hidden side draws nothing, as none: a saved cell keeps no record of it.
            const KvName style = border->getBorderStyle(side);
            if (style == KN_none || style == KN_hidden)
                continue;
            sides += ' ' + utf8(style.toString()) + '/' + number(border->getBorderWidth(side)) + '/' +
                     colorText(border->getBorderColor(side));
        }
        if (!sides.empty())
            line += " border" + sides;
    }
    if (area->canHavePadding()) {
        std::string sides;
        for (const DRSide side : kSides)
            sides += ' ' + number(area->getPadding(side));
        // The test is made on the rounded text, so four paddings that print as zero leave the same
        // line as an area that cannot have padding.
        if (sides != " 0.000 0.000 0.000 0.000")
            line += " padding" + sides;
    }
    // A background without an image adds nothing to the line; with one, the page of the image it
    // shows is compared.
    if (const DRBackground* background = area->getBackground()) {
        if (const DroGraphic::DRGraphicImage* image = background->getGraphicImage())
            line += " background page " + std::to_string(image->getCurrentPage());
    }
    // A graphic that lost its image on the way must show up, so its absence is written out too.
    if (const GraphicArea* graphic = kvCast<GraphicArea>(area)) {
        const DroGraphic::DRGraphicImage* image = graphic->getGraphicImage();
        line += image ? " image " + std::to_string(image->getKind()) : " no image";
    }
    if (const GraphicViewportArea* viewport = kvCast<GraphicViewportArea>(area))
        line += " scale " + number(viewport->getScalingX()) + 'x' + number(viewport->getScalingY());
    if (TextArea* text = kvCast<TextArea>(area))
        line += " text \"" + utf8(text->getText()) + "\" " + number(text->getTextFontSize());
    // Level 0 is left out, so just the raised levels appear.
    if (const int32_t level = area->getBidiLevel(); level > 0)
        line += " level " + std::to_string(level);
    return line;
}

void collect(Area* area, int depth, std::vector<std::string>& out)
{
    // A parent comes before its children, indented by two spaces for each level. An area that
    // moved to another depth therefore differs even if its own values are the same.
    out.push_back(std::string(size_t(depth) * 2, ' ') + stateLine(area));
    for (KvNode* c = area->getFirstChild(); c; c = c->getNextSibling()) {
        if (c->isArea())
            collect(static_cast<Area*>(static_cast<KvElement*>(c)), depth + 1, out);
    }
}

// The first line the two differ in, or empty.
std::string firstDifference(const std::vector<std::string>& formatted, const std::vector<std::string>& loaded)
{
    // The common part is compared first, so a changed line is reported before a difference in
    // length. If 5 lines match the first 5 of 7, the result is "5 areas formatted, 7 loaded".
    const size_t n = std::min(formatted.size(), loaded.size());
    for (size_t i = 0; i < n; ++i) {
        if (formatted[i] != loaded[i])
            return "line " + std::to_string(i + 1) + "\n  formatted: " + formatted[i] + "\n  loaded:    " + loaded[i];
    }
    if (formatted.size() != loaded.size())
        return std::to_string(formatted.size()) + " areas formatted, " + std::to_string(loaded.size()) + " loaded";
    return std::string();
}

std::vector<fs::path> documents()
{
    std::vector<fs::path> out;
    // These two directories must exist, because the iterator throws if one cannot be opened. The
    // corpus further down is optional and is checked first.
    for (const char* dir : {"/tests/layout", "/examples"}) {
        for (const auto& e : fs::recursive_directory_iterator(std::string(DROENGINE_SOURCE_DIR) + dir)) {
            if (e.path().extension() == ".fo")
                out.push_back(e.path());
        }
    }
    // Every second corpus document, so that the spread stays wide and the run short.
    std::vector<fs::path> corpus;
    const fs::path corpusDir = fs::path(DROENGINE_CORPUS_DIR) / "fop" / "fo";
    if (fs::is_directory(corpusDir)) {
        for (const auto& e : fs::directory_iterator(corpusDir)) {
            if (e.path().extension() == ".fo")
                corpus.push_back(e.path());
        }
    }
    // Directory order is unspecified, so sorting has to come before the picking, or the chosen
    // half could change between machines. Of 5 files, those at 0, 2 and 4 are taken.
    std::sort(corpus.begin(), corpus.end());
    for (size_t i = 0; i < corpus.size(); i += 2)
        out.push_back(corpus[i]);
    // The final order decides the index that caseName() puts into each test's name.
    std::sort(out.begin(), out.end());
    return out;
}

class SavedTreeRoundTrip : public ::testing::TestWithParam<fs::path> {};

TEST_P(SavedTreeRoundTrip, EachSavedPageReadsBackAsThePageThatWasSaved)
{
    KvPtr<Formatter> formatter(new Formatter());
    FOTree* foTree = formatter->getFOTree();
    // A document that cannot be parsed or fails to start formatting is skipped, not failed. An
    // error thrown later, while pages are pulled, is outside this block.
    try {
        foTree->load(UnicodeString::fromUTF8(GetParam().string()));
        if (foTree->getParser()->hasError())
            GTEST_SKIP() << "not a document";
        formatter->startFormatting();
    } catch (const KvError&) {
        GTEST_SKIP() << "does not format";
    }
    int pageNumber = 0;
    const bool ended = droengine_test::pullPages(formatter.get(), [&](Area* page) {
        ++pageNumber;
        std::vector<std::string> formatted;
        // The state is recorded before the page is saved, so it describes the page as formatted.
        collect(page, 0, formatted);
        std::ostringstream saved;
        formatter->getAreaTree()->save(saved, page);

        KvPtr<AreaTree> back(new AreaTree());
        std::istringstream in(saved.str());
        back->load(in);
        Area* root = back->getAreaRoot();
        // The saved text holds a single page, which is the first child of the root. A missing root
        // gives null here and fails the assertion below.
        Area* loadedPage = root ? root->getFirstChildArea() : nullptr;
        // A failed assertion returns from this callback only, not from the whole test.
        ASSERT_TRUE(loadedPage) << "page " << pageNumber;
        std::vector<std::string> loaded;
        collect(loadedPage, 0, loaded);
        const std::string difference = firstDifference(formatted, loaded);
        EXPECT_TRUE(difference.empty()) << "page " << pageNumber << ": " << difference;

        // Comparing the two saved texts also covers whatever is written to the file but not
        // printed by stateLine().
        std::ostringstream again;
        back->save(again, loadedPage);
        EXPECT_EQ(again.str(), saved.str()) << "page " << pageNumber << " saves differently once read back";
    });
    // This check does not end the test, so the formatter is still finished and its trees are
    // cleared below.
    EXPECT_TRUE(ended);
    formatter->setDoneFormatting(false);
    formatter->clearTrees();
}

std::string caseName(const ::testing::TestParamInfo<fs::path>& info)
{
    std::string name = fs::relative(info.param, DROENGINE_SOURCE_DIR).string();
    // A relative path starting with ".." means that the document lies outside the source
    // directory, so just its file name is used.
    if (name.rfind("..", 0) == 0)
        name = "corpus_" + info.param.filename().string();
    for (char& c : name) {
        // The test framework accepts only letters, digits and underscores in these names. The cast
        // is needed because isalnum() is undefined for negative char values.
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    // The index keeps names unique after the replacement: a-b.fo and a_b.fo both become a_b_fo. As
    // an example, tests/layout/a.fo at index 3 is named tests_layout_a_fo_3.
    return name + '_' + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Documents, SavedTreeRoundTrip, ::testing::ValuesIn(documents()), caseName);

} // namespace
