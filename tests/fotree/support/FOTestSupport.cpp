/*
 * Turns XML text or a file into an FO tree that tests can search, and gathers what went wrong on
 * the way into one list. A load gets a fresh formatter that takes its settings from one shared
 * formatter, starts on the tree, and goes on to the end of the document unless the start throws.
 * Either way the formatter's error queue is emptied into the result. Searches then walk the tree
 * in document order through the node links, and the tree can be written back to a string.
 */
#include "fotree/support/FOTestSupport.h"

#include <algorithm>
#include <sstream>

#include <gtest/gtest.h>

#include "common/KvXmlParser.h"

namespace DroEngine::test {

const std::string kRoot = std::string("<fo:root xmlns:fo='") + kFONamespace +
                          "' xmlns:qvr='urn:x-droengine:fo-extensions' xmlns:x='urn:example:other'>";
const std::string kMasters = "<fo:layout-master-set><fo:simple-page-master master-name='m'>"
                             "<fo:region-body/></fo:simple-page-master></fo:layout-master-set>";

// flowAttributes is pasted straight after the element name, so it has to begin with a space.
// content goes in as markup and is not escaped.
std::string inFlow(const std::string& content, const std::string& flowAttributes)
{
    return kRoot + kMasters + "<fo:page-sequence master-reference='m'><fo:flow" + flowAttributes + ">" + content +
           "</fo:flow></fo:page-sequence></fo:root>";
}

namespace {

// The next node in document order within the subtree of top.
KvNode* nextInSubtree(KvNode* node, KvNode* top)
{
    if (KvNode* child = node->getFirstChild())
        return child;
    // Climbs until an ancestor has a next sibling. The test against top comes before the sibling
    // is read, so the walk never leaves the subtree: a childless top gives null at once.
    for (; node && node != top; node = node->getParentNode())
        if (KvNode* sibling = node->getNextSibling())
            return sibling;
    return nullptr;
}

} // namespace

std::vector<FObject*> fosNamed(KvNode* from, KvNameEnum name)
{
    std::vector<FObject*> found;
    for (KvNode* node = from; node; node = nextInSubtree(node, from)) {
        if (node->isFO() && node->getFOName() == name)
            found.push_back(static_cast<FObject*>(node));
    }
    return found;
}

FObject* findFO(KvNode* from, KvNameEnum name, int32_t nth)
{
    for (KvNode* node = from; node; node = nextInSubtree(node, from)) {
        // nth is counted down only on a match, because && stops early. With nth = 1 the first
        // match lowers it to 0 and the second is returned.
        if (node->isFO() && node->getFOName() == name && nth-- == 0)
            return static_cast<FObject*>(node);
    }
    return nullptr;
}

TextFO* firstText(FObject* parent)
{
    // A null parent gives null, so the result of findFO can be passed on unchecked. Only direct
    // children are looked at.
    for (KvNode* c = parent ? parent->getFirstChild() : nullptr; c; c = c->getNextSibling())
        if (TextFO* t = kvCast<TextFO>(c))
            return t;
    return nullptr;
}

std::vector<std::string> LoadedFO::messages() const
{
    std::vector<std::string> out;
    for (const KvError& e : errors)
        out.push_back(utf8(e.getMessage()));
    return out;
}

Formatter* sharedFormatter()
{
    // Made on the first call and kept until the program ends; callers get a plain pointer they do
    // not own.
    static KvPtr<Formatter> formatter(new Formatter());
    return formatter.get();
}

KvPtr<Formatter> newFormatter()
{
    return KvPtr<Formatter>(new Formatter(sharedFormatter()->getSettings(), true));
}

namespace {

void finishLoad(LoadedFO& result)
{
    try {
        result.tree->loadAll();
        // An XML error can also be left in the parser without an exception, so it is fetched after
        // loadAll returns.
        if (KvXmlParser* parser = result.tree->getParser(); parser && parser->hasError())
            result.errors.push_back(parser->getError());
    } catch (const KvError& e) {
        result.errors.push_back(e);
    }
}

// into is the errors list of result itself, already holding the errors that ended the loading.
// Swapping them out first lets the formatter's queue go in front: [P] with F1 and F2 queued
// becomes [F1, F2, P].
void takeErrors(LoadedFO& result, std::vector<KvError>& into)
{
    std::vector<KvError> parserErrors;
    parserErrors.swap(into);
    while (result.formatter->hasError())
        into.push_back(result.formatter->popError());
    into.insert(into.end(), parserErrors.begin(), parserErrors.end());
}

} // namespace

LoadedFO loadFO(const std::string& xml)
{
    LoadedFO result;
    result.formatter = newFormatter();
    result.tree = result.formatter->getFOTree();
    std::istringstream in(xml);
    try {
        result.tree->load(in);
    } catch (const KvError& e) {
        result.errors.push_back(e);
        takeErrors(result, result.errors);
        return result;
    }
    finishLoad(result);
    takeErrors(result, result.errors);
    return result;
}

LoadedFO loadFOFile(const std::string& path)
{
    LoadedFO result;
    result.formatter = newFormatter();
    result.tree = result.formatter->getFOTree();
    try {
        result.tree->load(UnicodeString::fromUTF8(path));
    } catch (const KvError& e) {
        result.errors.push_back(e);
        takeErrors(result, result.errors);
        return result;
    }
    finishLoad(result);
    takeErrors(result, result.errors);
    return result;
}

std::string utf8(const UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string saveToString(FOTree* tree)
{
    std::ostringstream out;
    tree->save(out);
    return out.str();
}

std::vector<std::filesystem::path> documentsIn(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With an error code a folder that cannot be opened gives an empty list instead of an
    // exception. Directory order is unspecified, which is why the result is sorted.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".fo")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void loadToTheEnd(const std::filesystem::path& file)
{
    SCOPED_TRACE(file.filename().string());
    LoadedFO fo = loadFOFile(file.string());
    KvXmlParser* parser = fo.tree->getParser();
    ASSERT_TRUE(parser);
    EXPECT_TRUE(parser->isDone());
    for (const KvError& e : fo.errors) {
        EXPECT_NE(e.getCode(), 0) << utf8(e.getMessage());
        EXPECT_GT(e.getLineNumber(), 0) << utf8(e.getMessage());
        EXPECT_FALSE(e.getMessage().isEmpty());
    }
    // A document that failed before its first element has no tree to write.
    if (fo.tree->getDocumentElement()) {
        EXPECT_FALSE(saveToString(fo.tree.get()).empty());
    }
}

} // namespace DroEngine::test
