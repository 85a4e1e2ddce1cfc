// Text nodes on entering the walk: the split of long texts into sibling nodes, the text-node
// preparation (white space, text-transform, the saved unprocessed text for later visits, bidi)
// and fo:character's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Area.h"
#include "AreaTree.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"
#include "fotree/FObject.h"
#include "fotree/TextFO.h"
#include "settings/DRSettings.h"
#include "fotree/support/FOTestSupport.h"
#include "properties/FPName.h"
#include "text/DRBidiManager.h"

namespace DroEngine::test {
namespace {

std::vector<std::string> childTexts(FObject* parent)
{
    std::vector<std::string> out;
    for (KvNode* c = parent->getFirstChild(); c; c = c->getNextSibling())
        out.push_back(utf8(c->isTextNode() ? c->getText() : c->getInnerText()));
    return out;
}

const FPName kSourceText{KvName(kTraitNamespaceUri), KvName(KN_text)};

// A text of the length with a space at each listed position and letters elsewhere.
std::string letters(int32_t length, std::vector<int32_t> spaces)
{
    std::string s(static_cast<size_t>(length), 'x');
    for (int32_t p : spaces)
        s[static_cast<size_t>(p)] = ' ';
    return s;
}

TEST(TextFO, LongTextsSplitIntoSiblingsAsTheWalkEntersThem)
{
    std::vector<int32_t> spaces;
    for (int32_t p = 99; p < 5000; p += 100)
        spaces.push_back(p);
    LoadedFO doc = loadFO(inFlow("<fo:block>" + letters(5000, spaces) + "</fo:block>"));
    FObject* block = firstNamed(doc.tree.get(), KN_block);
    ASSERT_NE(block, nullptr);

    // The walk enters each copy next; each one longer than 2000 units is split again.
    for (KvNode* c = block->getFirstChild(); c; c = c->getNextSibling()) {
        static_cast<TextFO*>(c)->beforeFormatting();
        static_cast<TextFO*>(c)->afterFormatting();
    }
    std::vector<int32_t> lengths;
    for (KvNode* c = block->getFirstChild(); c; c = c->getNextSibling()) {
        lengths.push_back(c->getText().length());
        EXPECT_TRUE(c->isA(TextFO::getStaticTypeID()));
    }
    // The last copy ends in a space right before the end of its block, which is dropped.
    EXPECT_EQ(lengths, (std::vector<int32_t>{1100, 1100, 1100, 1699}));
}

TEST(TextFO, LongTextSplitStartsFromTheSavedTextAndKeepsOnlyTheHeadOfIt)
{
    LoadedFO doc = loadFO(inFlow("<fo:block>processed</fo:block>"));
    TextFO* text = firstText(firstNamed(doc.tree.get(), KN_block));
    ASSERT_NE(text, nullptr);
    const std::string source = letters(2001, {1500});
    text->setPropertyValue(kSourceText, KvValue(UnicodeString::fromUTF8(source)));

    text->beforeFormatting();
    text->afterFormatting();
    TextFO* tail = kvCast<TextFO>(text->getNextSibling());
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(text->getText().length(), 1501);
    EXPECT_EQ(tail->getText().length(), 500);
    // A later visit must not bring the tail back into the head.
    EXPECT_EQ(text->getSourceText(), text->getText());
    EXPECT_FALSE(tail->hasPropertyValue(kSourceText));
    EXPECT_EQ(tail->getBidiLevel(), -1);
}

struct TransformCase {
    const char* transform;
    const char* text;
    const char* expected;
};

TEST(TextFO, TextTransformOfTheFOAppliesToItsTextNodes)
{
    const TransformCase cases[] = {
        {"uppercase lowercase", "Hello World", "hello world"},
        {"lowercase capitalize", "hello wORLD", "Hello World"},
        {"uppercase", "stra\xC3\x9F" "e", "STRASSE"},
        {"fullwidth-if-vertical", "abc", "abc"},
        {"none", "MiXeD", "MiXeD"},
    };
    for (const TransformCase& c : cases) {
        SCOPED_TRACE(c.transform);
        LoadedFO doc = loadFO(inFlow(std::string("<fo:block text-transform='") + c.transform + "'>" + c.text +
                                     "</fo:block>"));
        EXPECT_TRUE(doc.errors.empty()) << (doc.errors.empty() ? "" : doc.messages().front());
        TextFO* text = firstText(firstNamed(doc.tree.get(), KN_block));
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->prepareText());
        EXPECT_EQ(utf8(text->getText()), c.expected);
    }
}

// A text takes the value of the nearest FO that gives one, however deep it lies, inside the
// walk as outside it.
TEST(TextFO, TextTransformComesFromTheNearestFOThatGivesIt)
{
    const struct {
        const char* content;
        const char* expected;
    } cases[] = {
        {"<fo:block text-transform='uppercase'><fo:inline>ab</fo:inline></fo:block>", "AB"},
        {"<fo:block text-transform='uppercase'><fo:inline text-transform='lowercase'>Ab</fo:inline></fo:block>", "ab"},
        {"<fo:block text-transform='uppercase'><fo:block text-transform='none'><fo:inline>aB</fo:inline></fo:block>"
         "</fo:block>",
         "aB"},
        {"<fo:block><fo:wrapper text-transform='uppercase'><fo:inline>ab</fo:inline></fo:wrapper></fo:block>", "AB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        for (bool walked : {false, true}) {
            LoadedFO doc = loadFO(inFlow(c.content));
            EXPECT_TRUE(doc.errors.empty()) << (doc.errors.empty() ? "" : doc.messages().front());
            TextFO* text = firstText(fosNamed(doc.tree.get(), KN_inline).back());
            ASSERT_NE(text, nullptr);
            if (walked) {
                // Entered from the root down, as the walk does: each FO keeps a computed cache.
                std::vector<FObject*> chain;
                for (FObject* a = text; a; a = a->getParentFO())
                    chain.insert(chain.begin(), a);
                for (FObject* a : chain)
                    a->beforeFormatting();
            } else {
                text->prepareText();
            }
            EXPECT_EQ(utf8(text->getText()), c.expected);
        }
    }
}

// Until some FO is given text-transform, texts take the initial value without looking for
// it; the first value given after loading, whichever way it is written, is then found. Each
// way is a test of its own: ctest runs each in a process of its own, where nothing has given
// the property before.
void expectGivenAfterLoading(void (*give)(FObject* block))
{
    LoadedFO doc = loadFO(inFlow("<fo:block><fo:inline>ab</fo:inline></fo:block>"));
    FObject* block = firstNamed(doc.tree.get(), KN_block);
    TextFO* text = firstText(firstNamed(doc.tree.get(), KN_inline));
    ASSERT_TRUE(block && text);
    give(block);
    text->prepareText();
    EXPECT_EQ(utf8(text->getText()), "AB");
}

TEST(TextFO, TextTransformGivenAsASpecifiedValueAfterLoading)
{
    expectGivenAfterLoading([](FObject* block) {
        block->setPropertyValue(FPName(KN_text_transform), KvValue(KvName(KN_uppercase)));
    });
}

TEST(TextFO, TextTransformGivenAsAnOverrideAfterLoading)
{
    expectGivenAfterLoading([](FObject* block) {
        block->setOverrideValue(FPName(KN_text_transform), KvValue(KvName(KN_uppercase)));
    });
}

TEST(TextFO, TextTransformGivenAsAnAttributeAfterLoading)
{
    expectGivenAfterLoading([](FObject* block) {
        block->setAttributeEx(KvName(), KvName(), KvName(KN_text_transform), UnicodeString(u"uppercase"));
    });
}

// With no case or width transformation the option still turns the double prime quotation
// marks of horizontal Japanese back into quotation marks; without it nothing changes.
TEST(TextFO, DoublePrimeQuotationWithoutATransformation)
{
    DRSettings* settings = sharedFormatter()->getSettings();
    const bool saved = settings->getConvertDoublePrimeQuotation();
    for (bool option : {true, false}) {
        SCOPED_TRACE(option);
        settings->setConvertDoublePrimeQuotation(option);
        LoadedFO doc = loadFO(inFlow("<fo:block language='ja'>\xE3\x80\x9D\xE6\x97\xA5\xE3\x80\x9F</fo:block>"));
        TextFO* text = firstText(firstNamed(doc.tree.get(), KN_block));
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->prepareText());
        EXPECT_EQ(text->getText(), UnicodeString(option ? u"\u201C\u65E5\u201D" : u"\u301D\u65E5\u301F"));
    }
    settings->setConvertDoublePrimeQuotation(saved);
}

TEST(TextFO, CapitalizeIsNotAppliedAgainToAWordContinuedFromTheLine)
{
    struct Case {
        const char* before; // text of the line's last text area
        const char* expected;
    };
    const Case cases[] = {{"a", "bc"}, {"a ", "Bc"}, {nullptr, "Bc"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before ? c.before : "no text area");
        LoadedFO doc = loadFO(inFlow("<fo:block text-transform='capitalize'>bc</fo:block>"));
        KvPtr<FContext> context(new FContext());
        doc.formatter->setContext(context.get());
        AreaTree* areas = doc.formatter->getAreaTree();
        ASSERT_NE(areas, nullptr);
        KvPtr<Area> line = areas->createArea(KvName(KN_LineArea));
        context->setCurrentLineArea(line.get());
        if (c.before) {
            KvPtr<Area> inlineArea = areas->createArea(KvName(KN_InlineArea));
            KvPtr<Area> textArea = areas->createArea(KvName(KN_TextArea));
            textArea->appendChild(areas->createTextNode(UnicodeString::fromUTF8(c.before)).get());
            inlineArea->appendChild(textArea.get());
            line->appendChild(inlineArea.get());
            context->setLastTextArea(textArea.get());
        }
        TextFO* text = firstText(firstNamed(doc.tree.get(), KN_block));
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->prepareText());
        EXPECT_EQ(utf8(text->getText()), c.expected);
    }
}

TEST(TextFO, SecondVisitStartsAgainFromTheSavedSourceText)
{
    LoadedFO doc = loadFO(inFlow("<fo:block text-transform='capitalize'>hello   wORLD</fo:block>"));
    FObject* block = firstNamed(doc.tree.get(), KN_block);
    TextFO* text = firstText(block);
    ASSERT_NE(text, nullptr);

    EXPECT_TRUE(text->prepareText());
    EXPECT_EQ(utf8(text->getText()), "Hello World");
    // The text before transformation (white space already handled) is kept.
    EXPECT_EQ(utf8(text->getSourceText()), "hello wORLD");

    // Title-casing loses the upper case of WORLD: a visit that started from the transformed
    // text could not give it back.
    block->setOverrideValue(FPName(KN_text_transform), KvValue(KvName(KN_none)));
    EXPECT_TRUE(text->prepareText());
    EXPECT_EQ(utf8(text->getText()), "hello wORLD");
}

TEST(TextFO, WhiteSpaceOnlyTextBecomesEmptyAndNeedsNoLine)
{
    LoadedFO doc = loadFO(inFlow("<fo:block>a<fo:block/>   \n  </fo:block>"));
    FObject* block = firstNamed(doc.tree.get(), KN_block);
    TextFO* trailing = kvCast<TextFO>(block->getLastChild());
    ASSERT_NE(trailing, nullptr);
    EXPECT_FALSE(trailing->prepareText());
    EXPECT_TRUE(trailing->getText().isEmpty());
    // Spaces before a nested block go with the default white-space treatment.
    TextFO* first = firstText(block);
    first->setText(UnicodeString(u"a  "));
    EXPECT_TRUE(first->prepareText());
    EXPECT_EQ(utf8(first->getText()), "a");
}

TEST(TextFO, TextSplitByBidiKeepsOnlyItsHeadForLaterVisits)
{
    LoadedFO doc = loadFO(inFlow("<fo:block text-transform='uppercase'>abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D def</fo:block>"));
    FObject* block = firstNamed(doc.tree.get(), KN_block);
    TextFO* text = firstText(block);
    ASSERT_NE(text, nullptr);
    KvPtr<DroText::DRBidiManager> manager(new DroText::DRBidiManager(0));

    EXPECT_TRUE(text->prepareText(manager.get()));
    EXPECT_EQ(childTexts(block), (std::vector<std::string>{"ABC ", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", " DEF"}));

    // A later visit of the head (bidi done, not split again) must not repeat the tail.
    EXPECT_TRUE(text->prepareText(manager.get()));
    EXPECT_EQ(childTexts(block), (std::vector<std::string>{"ABC ", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", " DEF"}));
}

TEST(TextFO, CharacterTextIsTheAttributeUntilPropertiesAreResolved)
{
    LoadedFO doc = loadFO(inFlow("<fo:block><fo:character character='Q'/></fo:block>"));
    FObject* fo = firstNamed(doc.tree.get(), KN_character);
    ASSERT_NE(fo, nullptr);
    FOCharacter* character = kvCast<FOCharacter>(fo);
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(utf8(character->getText()), "Q");
    character->setText(UnicodeString(u"R"));
    EXPECT_EQ(utf8(character->getText()), "Q");
    character->setNodeFlag(FOFlag::propertiesResolved, true);
    EXPECT_EQ(utf8(character->getText()), "R");
}

} // namespace
} // namespace DroEngine::test
