// Loading XML into documents through their factories, incremental reading, positions, errors,
// the limits against hostile input, and the parser's pull interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/KvDocument.h"
#include "common/KvElement.h"
#include "common/KvError.h"
#include "common/KvTreeIterator.h"
#include "common/KvXmlParser.h"
#include "common/KvXmlUtil.h"

namespace {

std::string str(const UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

KvName N(const char* s) { return KvName(s); }

class RecordingDocument;

// An element that reports each attribute set on it to the document's log and turns away children
// of one particular name. Its constructor and setAttributeEx are defined after RecordingDocument,
// because setAttributeEx needs that class complete.
class RecordingElement : public KvElement {
public:
    RecordingElement(RecordingDocument* doc, KvName ns, KvName prefix, KvName local);
    void setAttributeEx(KvName ns, KvName prefix, KvName local, const UnicodeString& text) override;
    KvNode* appendChildEx(KvNode* child) override
    {
        // Children named "refused" are turned away, with their subtree.
        if (child->getLocalName() == KvName("refused"))
            return nullptr;
        return KvElement::appendChildEx(child);
    }

private:
    RecordingDocument* m_doc;
};

// The document as factory: the loader asks it for elements and text nodes, and it writes down each
// call before it answers. The order of the lists is therefore the order in which the loader made
// its requests.
class RecordingDocument : public KvDocument {
public:
    std::vector<std::string> elements;   // "{ns}prefix:local" in creation order
    std::vector<std::string> attributes; // "element/{ns}prefix:local=value"
    std::vector<std::string> textParents;
    std::vector<std::string> seenAtCreation; // what the document held when each element was made
    // Line and column the parser reports during the factory call, which is the start of the tag
    // being opened.
    std::vector<std::pair<int, int>> positions;

    KvPtr<KvElement> createElementNS(KvName ns, KvName prefix, KvName local) override
    {
        // Logged before the check for "dropped", so an element that is asked for but not made is
        // counted as well.
        elements.push_back("{" + str(ns.toString()) + "}" + str(prefix.toString()) + ":" + str(local.toString()));
        KvElement* root = getDocumentElement();
        seenAtCreation.push_back(root ? std::to_string(root->getChildCount()) + "/" + str(root->getLocalName().toString()) : "-");
        positions.emplace_back(getParser()->getLineNumber(), getParser()->getColumnNumber());
        if (local == KvName("dropped"))
            return nullptr;
        return KvPtr<KvElement>(new RecordingElement(this, ns, prefix, local));
    }
    KvPtr<KvNode> createTextNodeElement(const UnicodeString& text, KvNode* parent) override
    {
        textParents.push_back(parent ? str(parent->getLocalName().toString()) : "(null)");
        return KvDocument::createTextNodeElement(text, parent);
    }
};

RecordingElement::RecordingElement(RecordingDocument* doc, KvName ns, KvName prefix, KvName local)
    : KvElement(doc, ns, prefix, local), m_doc(doc)
{
}

void RecordingElement::setAttributeEx(KvName ns, KvName prefix, KvName local, const UnicodeString& text)
{
    // One entry looks like block/{urn:q}q:x=2. The log alone does not store the value; the call to
    // the base class below has to follow.
    m_doc->attributes.push_back(str(getLocalName().toString()) + "/{" + str(ns.toString()) + "}" + str(prefix.toString()) + ":"
                                + str(local.toString()) + "=" + str(text));
    KvElement::setAttributeEx(ns, prefix, local, text);
}

// Writes a subtree on one line, an element as its name with brackets round its children and a text
// in quotes: an r holding an a with the text x gives r(a('x')).
std::string dump(KvNode* n)
{
    std::string out;
    KvTreeIterator it(n);
    while (KvNode* v = it.nextNode()) {
        if (v->isTextNode()) {
            // The iterator stops at a node on the way in and again on the way out, and texts are
            // no exception; without this check each would be written twice.
            if (!it.isLeaving())
                out += "'" + str(v->getText()) + "'";
            continue;
        }
        if (it.isLeaving()) {
            out += ")";
            continue;
        }
        out += str(v->getNodeName()) + "(";
    }
    return out;
}

TEST(XmlLoadTest, BuildsThroughFactoriesInDocumentOrder)
{
    const char* xml =
        "<?xml version='1.0'?>\n"
        "<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format' xmlns:q='urn:q' a='1'>\n"
        "  <fo:block q:x='2' y='&amp;3'>Hi <q:b/>there</fo:block>\n"
        "    <plain xmlns='urn:d'><inner/></plain>\n"
        "</fo:root>";
    std::istringstream in(xml);
    KvPtr<RecordingDocument> doc(new RecordingDocument);
    // load() may read only a first part of the stream and loadAll() reads what is left, so the
    // stream must stay alive until then.
    doc->load(in);
    doc->loadAll();

    std::vector<std::string> expected = {
        "{http://www.w3.org/1999/XSL/Format}fo:root", "{http://www.w3.org/1999/XSL/Format}fo:block",
        "{urn:q}q:b", "{urn:d}:plain", "{urn:d}:inner"};
    EXPECT_EQ(doc->elements, expected);
    // The two namespace declarations on the root do not arrive through setAttributeEx, so only a=1
    // is logged for it. An attribute without a prefix has no namespace even inside fo:block, and
    // its value arrives with the reference resolved.
    std::vector<std::string> attrs = {"root/{}:a=1", "block/{urn:q}q:x=2", "block/{}:y=&3"};
    EXPECT_EQ(doc->attributes, attrs);
    // The second element is made once the first one is in the tree.
    EXPECT_EQ(doc->seenAtCreation[0], "-");
    EXPECT_EQ(doc->seenAtCreation[1], "1/root"); // the white space before it is there too
    // Entry 3 belongs to plain: white space, the block and white space again stand in the root
    // before it.
    EXPECT_EQ(doc->seenAtCreation[3], "3/root");
    std::vector<std::string> parents = {"root", "block", "block", "root", "root"};
    EXPECT_EQ(doc->textParents, parents);

    KvElement* root = doc->getDocumentElement();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->isLoaded());
    EXPECT_FALSE(root->isLoading());
    EXPECT_FALSE(doc->isLoading());
    // Namespace declarations are kept as attributes for lookups and saving.
    EXPECT_EQ(root->lookupPrefix(N("urn:q")), N("q"));
    KvNode* plain = root->getChildNodeByName(N("plain"));
    ASSERT_NE(plain, nullptr);
    // inner declares nothing itself, so the answer must come from the declaration on its parent.
    // An empty prefix asks for the default namespace.
    EXPECT_EQ(plain->getFirstChild()->lookupNamespaceUri(KvName()), N("urn:d"));
}

TEST(XmlLoadTest, ReportsSourcePositions)
{
    const char* xml = "<r>\n  <a/>\n    <b>\n  text</b></r>";
    std::istringstream in(xml);
    KvPtr<RecordingDocument> doc(new RecordingDocument);
    doc->load(in);
    doc->loadAll();
    // Read from the factory while loading: the start of each tag.
    ASSERT_EQ(doc->positions.size(), 3u);
    EXPECT_EQ(doc->positions[1], std::make_pair(2, 3));
    EXPECT_EQ(doc->positions[2], std::make_pair(3, 5));
    KvNode* b = doc->getDocumentElement()->getChildNodeByName(N("b"));
    EXPECT_EQ(b->getSourceLineNumber(), 3);
    EXPECT_EQ(b->getSourceColumnNumber(), 5);
    KvNode* text = b->getFirstChild();
    EXPECT_EQ(text->getSourceLineNumber(), 3);
    EXPECT_EQ(text->getSourceColumnNumber(), 8);
}

TEST(XmlLoadTest, RefusedAndDroppedElementsLoseTheirSubtree)
{
    std::istringstream in("<r><refused><x/>t</refused><dropped><y/></dropped><kept/></r>");
    KvPtr<RecordingDocument> doc(new RecordingDocument);
    doc->load(in);
    doc->loadAll();
    EXPECT_EQ(dump(doc->getDocumentElement()), "r(kept())");
    // Nothing inside a refused element is made.
    EXPECT_EQ(doc->elements.size(), 4u);
}

std::string bigDocument(int blocks)
{
    std::string s = "<root>";
    for (int i = 0; i < blocks; ++i)
        s += "<block n='" + std::to_string(i) + "'>Some text of the block, long enough to fill chunks.</block>\n";
    return s + "</root>";
}

TEST(XmlLoadTest, LoadsIncrementallyAsTheTreeIsWalked)
{
    const int kBlocks = 20000;
    std::istringstream in(bigDocument(kBlocks));
    KvPtr<RecordingDocument> doc(new RecordingDocument);
    doc->load(in);
    EXPECT_TRUE(doc->isLoading());
    EXPECT_LT(doc->elements.size(), size_t(kBlocks)); // only the first chunk so far

    KvElement* root = doc->getDocumentElement();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->isLoading());
    int seen = 0;
    // Nothing calls loadAll here: stepping the iterator is what pulls more input through the
    // parser.
    KvTreeIterator it(root, KvTreeIterator::kReportEntering | KvTreeIterator::kElementsOnly);
    size_t createdWhenHalfway = 0;
    while (KvNode* n = it.nextNode()) {
        // The name is tested first, so seen grows on blocks and the root passes uncounted. The
        // figure taken at block 10000 proves that reading keeps step with the walk: had everything
        // been loaded by then, it would be 20001, root included.
        if (n->getLocalName() == N("block") && ++seen == kBlocks / 2)
            createdWhenHalfway = doc->elements.size();
    }
    EXPECT_EQ(seen, kBlocks);
    EXPECT_LT(createdWhenHalfway, size_t(kBlocks));
    EXPECT_FALSE(root->isLoading());
    EXPECT_FALSE(doc->getParser()->hasError());
}

// Counts the children loaded so far, without reading on.
int loadedChildren(const KvNode* n)
{
    int count = 0;
    // Goes backwards from the last child, away from the open end of the list, where asking for a
    // further node could set the parser going.
    for (KvNode* c = n->getLastChild(); c; c = c->getPreviousSibling())
        ++count;
    return count;
}

TEST(XmlLoadTest, StopsAndLoadsTheSameDocumentAgain)
{
    std::istringstream in(bigDocument(20000));
    KvPtr<KvDocument> doc(new KvDocument);
    doc->load(in);
    KvElement* root = doc->getDocumentElement();
    int before = loadedChildren(root);
    // stop() gives up on the rest of the input but leaves the nodes that are there, so the count
    // taken before it has to hold afterwards.
    doc->getParser()->stop();
    EXPECT_FALSE(root->isLoading());
    EXPECT_EQ(root->getChildCount(), before); // nothing more is read
    EXPECT_LT(before, 40000);

    // To load again, the old tree is taken out, the parser is put back to its start, and
    // incremental reading is switched off so that the single load() runs to the end without
    // loadAll(). With no argument load() uses the stream from before, which must still be alive.
    doc->removeAllChildNodes();
    doc->getParser()->reset();
    doc->getParser()->setIncremental(false);
    doc->load();
    EXPECT_FALSE(doc->isLoading());
    EXPECT_EQ(doc->getDocumentElement()->getChildCount(), 40000); // blocks and line breaks
}

TEST(XmlLoadTest, LoadsFromAFileWithItsUri)
{
    std::string path = ::testing::TempDir() + "dom_load.xml";
    std::ofstream(path) << "<r><a>x</a></r>";
    KvPtr<KvDocument> doc(new KvDocument);
    doc->load(UnicodeString::fromUTF8(path));
    doc->loadAll();
    EXPECT_EQ(dump(doc->getDocumentElement()), "r(a('x'))");
    // The plain path comes back as a file URI. The comparison relies on a temporary folder whose
    // path has no characters that need escaping.
    EXPECT_EQ(str(doc->getDocumentUri()), "file://" + path);
    EXPECT_EQ(str(doc->getDocumentElement()->getBaseUri()), "file://" + path);
    std::remove(path.c_str());
}

TEST(XmlLoadTest, MalformedInputIsAnErrorWithItsPosition)
{
    struct Case {
        const char* xml;
        int code;
        int line;
        int column;
    } cases[] = {
        {"<r>\n<a></b></r>", KV_XML_ERROR_SYNTAX, 2, 6},
        {"<r>\n  <a x='1' x='2'/></r>", KV_XML_ERROR_SYNTAX, 2, 12},
        {"", KV_XML_ERROR_SYNTAX, 1, 1},
        {"<r>&undefined;</r>", KV_XML_ERROR_SYNTAX, 1, 4},
        {"<r><a></r", KV_XML_ERROR_SYNTAX, 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        std::istringstream in(c.xml);
        KvPtr<KvDocument> doc(new KvDocument);
        doc->getParser();
        try {
            doc->load(in);
            doc->loadAll();
            ASSERT_TRUE(doc->getParser()->hasError());
            // An error can arrive as an exception from the load or be kept in the parser. Throwing
            // the kept one sends both ways through the same checks.
            throw doc->getParser()->getError();
        } catch (const KvError& e) {
            EXPECT_EQ(e.getCode(), c.code);
            EXPECT_EQ(e.getLineNumber(), c.line);
            EXPECT_EQ(e.getColumnNumber(), c.column);
            EXPECT_FALSE(e.getMessage().isEmpty());
        }
    }
    KvPtr<KvDocument> doc(new KvDocument);
    EXPECT_THROW(doc->load(UNICODE_STRING_SIMPLE("/no/such/file.xml")), KvError);
}

TEST(XmlLoadTest, ErrorAfterIncrementalStartEndsTheTree)
{
    std::string xml = bigDocument(5000);
    // The closing root tag is 7 characters long, so the extra start tag lands just before it, and
    // the mismatch shows up only at the end of more than 365000 bytes.
    xml.insert(xml.size() - 7, "<broken>");
    std::istringstream in(xml);
    KvPtr<KvDocument> doc(new KvDocument);
    doc->load(in); // the start is fine
    int blocks = 0;
    KvTreeIterator it(doc->getDocumentElement(), KvTreeIterator::kReportEntering);
    // The walk ends normally on the error: nextNode() returns null instead of throwing, and the
    // error has to be fetched from the parser afterwards.
    while (it.nextNode())
        ++blocks;
    EXPECT_GT(blocks, 5000);
    ASSERT_TRUE(doc->getParser()->hasError());
    EXPECT_EQ(doc->getParser()->getError().getCode(), KV_XML_ERROR_SYNTAX);
    EXPECT_FALSE(doc->getDocumentElement()->isLoading());
}

TEST(XmlLoadTest, ReadsEncodingsBeyondExpatsOwn)
{
    // Expat itself reads UTF-8, UTF-16, ISO-8859-1 and US-ASCII, so these need a converter. The
    // first has one byte for each character, while the two Japanese ones use pairs here: 93 FA and
    // C6 FC are both the first character of the expected text.
    struct Case {
        std::string xml;
        const char* text;
    } cases[] = {
        {"<?xml version='1.0' encoding='windows-1252'?><r a='\x80'>caf\xE9</r>", "caf\xC3\xA9"},
        {"<?xml version='1.0' encoding='Shift_JIS'?><r a='x'>\x93\xFA\x96\x7B</r>", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"<?xml version='1.0' encoding='EUC-JP'?><r a='x'>\xC6\xFC\xCB\xDC</r>", "\xE6\x97\xA5\xE6\x9C\xAC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        std::istringstream in(c.xml);
        KvPtr<KvDocument> doc(new KvDocument);
        doc->load(in);
        doc->loadAll();
        EXPECT_EQ(str(doc->getDocumentElement()->getInnerText()), c.text);
    }
    std::istringstream in("<?xml version='1.0' encoding='windows-1252'?><r a='\x80'/>");
    KvPtr<KvDocument> doc(new KvDocument);
    doc->load(in);
    // Byte 80 is the euro sign in windows-1252 but a control character in ISO-8859-1, so this
    // tells the two apart.
    EXPECT_EQ(str(doc->getDocumentElement()->getAttribute(N("a")).getStringValue()), "\xE2\x82\xAC");
    // Bytes the converter cannot read are an error at their place, never other text.
    for (const char* bad : {"<?xml version='1.0' encoding='Shift_JIS'?><r>a\x93\x20" "b</r>",
                            "<?xml version='1.0' encoding='EUC-JP'?><r>a\xC6\x41" "b</r>",
                            "<?xml version='1.0' encoding='Shift_JIS'?><r>a\xA0" "b</r>"}) {
        SCOPED_TRACE(bad);
        std::istringstream in(bad);
        KvPtr<KvDocument> doc(new KvDocument);
        // The exception is swallowed because the checks read the error from the parser, which
        // keeps it even when the load threw.
        try {
            doc->load(in);
            doc->loadAll();
        } catch (const KvError&) {
        }
        ASSERT_TRUE(doc->getParser()->hasError());
        EXPECT_EQ(doc->getParser()->getError().getCode(), KV_XML_ERROR_SYNTAX);
        // find() counts from 0 and the four characters searched for come before the bad byte,
        // hence 5. In the EUC-JP case they start at 39, so the error is expected in column 44.
        EXPECT_EQ(doc->getParser()->getError().getColumnNumber(), static_cast<int>(std::string(bad).find("<r>a")) + 5);
    }
    std::istringstream unknown("<?xml version='1.0' encoding='no-such-charset'?><r/>");
    KvPtr<KvDocument> doc2(new KvDocument);
    EXPECT_THROW(doc2->load(unknown), KvError);
}

// Text and attribute values come out as ICU's own conversion gives them, whether all ASCII
// (widened as it stands) or with another character at any place, for lengths on either side of
// the steps of eight and sixteen bytes, the short texts kept inside the string among them.
TEST(XmlLoadTest, TextsKeepEveryCharacterWhereverItFalls)
{
    const std::string digits = "0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ";
    for (size_t length : {0, 1, 7, 8, 9, 15, 16, 17, 20, 23, 24, 25, 31, 32, 33, 44, 47, 48, 49}) {
        const std::string ascii = digits.substr(0, length);
        for (size_t at = 0; at <= ascii.size(); ++at) {
            // Nothing at all, then characters of two, three and four bytes in UTF-8, and last 7F,
            // the highest value that is still a single byte.
            for (const char* other : {"", "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80", "\x7F"}) {
                std::string text = ascii.substr(0, at) + other + ascii.substr(at);
                SCOPED_TRACE(text);
                std::istringstream in("<r a='" + text + "'>" + text + "</r>");
                KvPtr<KvDocument> doc(new KvDocument);
                doc->load(in);
                doc->loadAll();
                const UnicodeString expected = UnicodeString::fromUTF8(text);
                EXPECT_EQ(doc->getDocumentElement()->getInnerText(), expected);
                EXPECT_EQ(doc->getDocumentElement()->getAttribute(N("a")).getStringValue(), expected);
            }
        }
    }
}

// Bytes that are not UTF-8 (a lone continuation byte, a cut sequence, an overlong form, a
// surrogate, a byte past the last plane) are an error at their own column in a text or an
// attribute value, after an ASCII run of any length.
TEST(XmlLoadTest, BytesThatAreNotUtf8AreAnErrorWhereTheyStand)
{
    const std::string digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (const char* bad : {"\x80", "\xC3", "\xE6\x97", "\xC0\x80", "\xED\xA0\x80", "\xF5\x80\x80\x80", "\xFF"}) {
        for (size_t at : {0, 7, 8, 9, 15, 16, 17, 24, 25, 33}) {
            const std::string before = digits.substr(0, at);
            // The bad bytes start after 3 characters in the text and after 6 in the attribute, so
            // with 8 more before them the columns are 12 and 15. The z cuts short the incomplete
            // sequences: E6 97 needs one more byte from 80 to BF.
            for (const auto& [xml, column] :
                 {std::pair{"<r>" + before + bad + "z</r>", 4 + at}, std::pair{"<r a='" + before + bad + "z'/>", 7 + at}}) {
                SCOPED_TRACE(xml);
                std::istringstream in(xml);
                KvPtr<KvDocument> doc(new KvDocument);
                try {
                    doc->load(in);
                    doc->loadAll();
                    ASSERT_TRUE(doc->getParser()->hasError());
                    throw doc->getParser()->getError();
                } catch (const KvError& e) {
                    EXPECT_EQ(e.getCode(), KV_XML_ERROR_SYNTAX);
                    EXPECT_EQ(e.getLineNumber(), 1);
                    EXPECT_EQ(e.getColumnNumber(), static_cast<int>(column));
                    EXPECT_EQ(str(e.getMessage()), "not well-formed (invalid token)");
                }
            }
        }
    }
}

// Texts of a few MiB come out whole, with a reference, a CDATA section or other characters at
// the first MiB or at the end, and keep the position where they start; so do a comment and an
// attribute as long, which expat hands on only when complete.
TEST(XmlLoadTest, LongTextsComeOutWholeAndKeepWhereTheyStart)
{
    std::string words;
    // The limit is 2.5 MiB. The number in each word depends on the length so far, so the text
    // varies along its way and a lost or moved piece changes it.
    while (words.size() < (5u << 19))
        words += "word" + std::to_string(words.size() % 97) + (words.size() % 7 ? " " : "\n");
    struct Other {
        const char* written;
        const char* read;
    };
    for (const Other other : {Other{"", ""}, Other{"\xC3\xA9", "\xC3\xA9"}, Other{"&#x65E5;", "\xE6\x97\xA5"},
                              Other{"<![CDATA[<x>]]>", "<x>"}, Other{"&amp;", "&"}}) {
        // Exactly at 1 MiB, three bytes short of it so that the longer forms lie across the mark,
        // and after the last word.
        for (const size_t at : {size_t(1) << 20, (size_t(1) << 20) - 3, words.size()}) {
            SCOPED_TRACE(std::string(other.written) + " at " + std::to_string(at));
            const std::string written = words.substr(0, at) + other.written + words.substr(at);
            const std::string read = words.substr(0, at) + other.read + words.substr(at);
            std::istringstream in("<r>\n  <e>" + written + "</e></r>");
            KvPtr<KvDocument> doc(new KvDocument);
            doc->load(in);
            doc->loadAll();
            KvNode* e = doc->getDocumentElement()->getFirstChild()->getNextSibling();
            ASSERT_TRUE(e && e->getFirstChild());
            // Only the first child of e is read, so this also requires that a reference or a CDATA
            // section does not split the text into several nodes.
            const std::string got = str(e->getFirstChild()->getText());
            // Compared with == inside EXPECT_TRUE because EXPECT_EQ would print both texts on
            // failure, megabytes of them; the message gives the sizes and the offset of the first
            // difference instead.
            EXPECT_TRUE(got == read) << got.size() << " bytes, not " << read.size() << "; first difference at "
                                     << std::mismatch(got.begin(), got.end(), read.begin(), read.end()).first - got.begin();
            EXPECT_EQ(e->getFirstChild()->getSourceLineNumber(), 2);
            EXPECT_EQ(e->getFirstChild()->getSourceColumnNumber(), 6);
        }
    }
    std::istringstream in("<r><!--" + words + "--><f a='" + words + "'/></r>");
    KvPtr<KvDocument> doc(new KvDocument);
    doc->load(in);
    doc->loadAll();
    KvNode* comment = doc->getDocumentElement()->getFirstChild();
    ASSERT_TRUE(comment && comment->getNextSibling());
    EXPECT_TRUE(str(comment->getText()) == words);
    auto* f = static_cast<KvElement*>(comment->getNextSibling());
    // Only the length is compared: XML turns line breaks in an attribute value into spaces, so the
    // characters differ from words while their count stays the same.
    EXPECT_EQ(f->getAttribute(N("a")).getStringValue().length(), int32_t(words.size()));
}

// Names that differ only before their last eight bytes meet in the parser's table of recent
// names: each element and attribute still gets its own namespace and local name.
TEST(XmlLoadTest, NamesAlikeAtTheirEndKeepTheirOwnParts)
{
    std::string xml = "<r>";
    for (int i = 0; i < 6; ++i) {
        // a and b take turns over six elements, so each name comes back after the other has been
        // seen. The namespace and the attribute name differ in their first letter only, and the
        // value i shows which element was reached.
        const char which = static_cast<char>('a' + i % 2);
        xml += std::string("<e xmlns='") + which + "urn:same-uri-tail' " + which + "-same-tail='" +
               std::to_string(i) + "'/>";
    }
    xml += "</r>";
    std::istringstream in(xml);
    KvPtr<KvDocument> doc(new KvDocument);
    doc->load(in);
    doc->loadAll();
    int i = 0;
    for (KvNode* n = doc->getDocumentElement()->getFirstChild(); n; n = n->getNextSibling(), ++i) {
        const std::string which(1, static_cast<char>('a' + i % 2));
        auto* e = static_cast<KvElement*>(n);
        EXPECT_EQ(str(e->getNamespaceUri().toString()), which + "urn:same-uri-tail") << i;
        EXPECT_EQ(str(e->getLocalName().toString()), "e");
        EXPECT_EQ(str(e->getAttribute(N((which + "-same-tail").c_str())).getStringValue()), std::to_string(i));
    }
    EXPECT_EQ(i, 6);
}

// UTF-16 of the given byte order from ASCII text; "#H", "#L" and "#P" stand for a lone high
// surrogate, a lone low surrogate and a pair (U+1F600).
std::string utf16(const std::string& text, bool big, bool bom)
{
    std::string out;
    auto unit = [&](unsigned u) {
        const char hi = static_cast<char>(u >> 8);
        const char lo = static_cast<char>(u & 0xFF);
        out += big ? std::string{hi, lo} : std::string{lo, hi};
    };
    if (bom)
        unit(0xFEFF);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '#' && i + 1 < text.size()) {
            // A letter other than H and L gives the pair, and a '#' at the very end is kept as
            // text. U+1F600 less 10000 hex is F600: its upper ten bits, 3D, added to D800 give
            // D83D, and its lower ten, 200, added to DC00 give DE00.
            const char k = text[++i];
            if (k == 'H')
                unit(0xD800);
            else if (k == 'L')
                unit(0xDC00);
            else {
                unit(0xD83D);
                unit(0xDE00);
            }
            continue;
        }
        unit(static_cast<unsigned char>(text[i]));
    }
    return out;
}

TEST(XmlLoadTest, IllFormedUtf16IsAnErrorAtItsPosition)
{
    // In the second row X is at column 4 and the lone surrogate at 5, since a column is one
    // character whatever its bytes. CR LF counts as a single line break and reaches the text as
    // one.
    struct Case {
        const char* text;
        int line; // 0: well-formed
        int column;
        const char* content; // the text kept (before the error)
    } cases[] = {
        {"<r>X#PY</r>", 0, 0, "X\xF0\x9F\x98\x80Y"},
        {"<r>X#HY</r>", 1, 5, "X"},
        {"<r>\nX#LY</r>", 2, 2, "\nX"},
        {"<r>\r\nab#H</r>", 2, 3, "\nab"},
        {"<r>X#H", 1, 5, "X"},
        {"<r>#H#H</r>", 1, 4, ""},
    };
    for (const Case& c : cases) {
        for (const bool big : {false, true}) {
            for (const bool bom : {false, true}) {
                SCOPED_TRACE(std::string(c.text) + (big ? " BE" : " LE") + (bom ? " BOM" : ""));
                // Without a byte order mark the parser has to tell the order from the first
                // character: 3C 00 is little-endian, 00 3C is big-endian.
                std::istringstream in(utf16(c.text, big, bom));
                KvPtr<KvDocument> doc(new KvDocument);
                try {
                    doc->load(in);
                    doc->loadAll();
                } catch (const KvError&) {
                }
                const KvXmlParser* parser = doc->getParser();
                ASSERT_EQ(parser->hasError(), c.line != 0) << str(parser->getError().getMessage());
                if (c.line != 0) {
                    EXPECT_EQ(parser->getError().getCode(), KV_XML_ERROR_SYNTAX);
                    EXPECT_EQ(parser->getError().getLineNumber(), c.line);
                    EXPECT_EQ(parser->getError().getColumnNumber(), c.column);
                }
                // The text read before the error stays in the tree, so the content is checked for
                // the ill-formed rows too.
                if (KvElement* root = doc->getDocumentElement()) {
                    EXPECT_EQ(str(root->getInnerText()), c.content);
                }
            }
        }
    }
}

TEST(XmlLoadTest, Utf16PairsAcrossReadChunksAndLoneSurrogatesThere)
{
    // The first read is 64 KiB: its last unit is the pair's (or the lone) high surrogate.
    const size_t chunkUnits = 64 * 1024 / 2;
    const std::string lead = "<r>" + std::string(chunkUnits - 4, 'a');
    for (const char* tail : {"#P</r>", "#HZ</r>"}) {
        SCOPED_TRACE(tail);
        std::istringstream in(utf16(lead + tail, false, true));
        KvPtr<KvDocument> doc(new KvDocument);
        doc->load(in);
        doc->loadAll();
        const bool lone = std::string(tail) == "#HZ</r>";
        ASSERT_EQ(doc->getParser()->hasError(), lone);
        const std::string text = str(doc->getDocumentElement()->getInnerText());
        if (lone) {
            // The tag takes 3 columns and the letters 32764, so the lone surrogate stands in
            // column 32768; the byte order mark in front takes no column.
            EXPECT_EQ(doc->getParser()->getError().getColumnNumber(), static_cast<int>(chunkUnits));
            EXPECT_EQ(text, std::string(chunkUnits - 4, 'a'));
        } else {
            EXPECT_EQ(text, std::string(chunkUnits - 4, 'a') + "\xF0\x9F\x98\x80");
        }
    }
}

TEST(XmlLoadTest, ExternalEntitiesAreNotRead)
{
    // The file is really there with text in it, so nothing between a and b means that it was not
    // read, rather than not found.
    std::string secret = ::testing::TempDir() + "dom_secret.txt";
    std::ofstream(secret) << "SECRET";
    std::string xml = "<!DOCTYPE r [<!ENTITY e SYSTEM 'file://" + secret + "'>]><r>a&e;b</r>";
    std::istringstream in(xml);
    KvPtr<KvDocument> doc(new KvDocument);
    doc->load(in);
    doc->loadAll();
    EXPECT_FALSE(doc->getParser()->hasError());
    EXPECT_EQ(str(doc->getDocumentElement()->getInnerText()), "ab");
    // The reference that was left out is a warning at its position.
    ASSERT_EQ(doc->getParser()->getWarnings().size(), 1u);
    const KvError& warning = doc->getParser()->getWarnings()[0];
    EXPECT_EQ(warning.getCode(), KV_XML_WARNING_ENTITY);
    EXPECT_EQ(warning.getColumnNumber(), static_cast<int>(xml.find("&e;")) + 1);
    EXPECT_NE(str(warning.getMessage()).find("dom_secret.txt"), std::string::npos);

    // An external DTD subset is not loaded either.
    std::string dtd = ::testing::TempDir() + "dom_secret.dtd";
    std::ofstream(dtd) << "<!ENTITY s 'SECRET'>";
    std::istringstream in2("<!DOCTYPE r SYSTEM 'file://" + dtd + "'><r>x</r>");
    KvPtr<KvDocument> doc2(new KvDocument);
    doc2->load(in2);
    doc2->loadAll();
    EXPECT_EQ(str(doc2->getDocumentElement()->getInnerText()), "x");

    // A reference to an entity the unread subset would declare is left out with a warning.
    std::istringstream in3("<!DOCTYPE r SYSTEM 'file://" + dtd + "'>\n<r>x&s;y</r>");
    KvPtr<KvDocument> doc3(new KvDocument);
    // Expat does not call s undefined here, because the unread external subset might declare it.
    // In a document without a DTD, as in the row with the undefined entity among the malformed
    // inputs, the same kind of reference is a syntax error.
    doc3->load(in3);
    doc3->loadAll();
    EXPECT_EQ(str(doc3->getDocumentElement()->getInnerText()), "xy");
    ASSERT_EQ(doc3->getParser()->getWarnings().size(), 1u);
    EXPECT_EQ(doc3->getParser()->getWarnings()[0].getLineNumber(), 2);
    EXPECT_EQ(doc3->getParser()->getWarnings()[0].getColumnNumber(), 5);
    EXPECT_NE(str(doc3->getParser()->getWarnings()[0].getMessage()).find("&s;"), std::string::npos);
    std::remove(secret.c_str());
    std::remove(dtd.c_str());
}

TEST(XmlLoadTest, HostileDocumentsAreRefusedQuickly)
{
    std::string laughs = "<?xml version='1.0'?><!DOCTYPE r [<!ENTITY l0 'lol'>";
    // Each entity holds ten references to the one before, so l9 stands for a thousand million
    // copies of lol, some 3 GB, out of a document of less than 1 KB.
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " '" + [&] {
            std::string r;
            for (int k = 0; k < 10; ++k)
                r += "&l" + std::to_string(i - 1) + ";";
            return r;
        }() + "'>";
    laughs += "]><r>&l9;</r>";
    std::string deep;
    // Each tag is closed again, so the document is well-formed and only its nesting, 100000
    // levels, gives cause to refuse it.
    for (int i = 0; i < 100000; ++i)
        deep += "<d>";
    for (int i = 0; i < 100000; ++i)
        deep += "</d>";

    struct Case {
        const std::string* xml;
        int code;
    } cases[] = {{&laughs, KV_XML_ERROR_ENTITY}, {&deep, KV_XML_ERROR_DEPTH}};
    for (const Case& c : cases) {
        // The time covers the whole load, so the refusal has to come before the expansion is
        // carried out in full.
        auto start = std::chrono::steady_clock::now();
        std::istringstream in(*c.xml);
        KvPtr<KvDocument> doc(new KvDocument);
        doc->getParser();
        int code = 0;
        try {
            doc->load(in);
            doc->loadAll();
            code = doc->getParser()->getError().getCode();
        } catch (const KvError& e) {
            code = e.getCode();
        }
        EXPECT_EQ(code, c.code);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

TEST(XmlLoadTest, PullEventsWithDepthAttributesAndInstructions)
{
    std::istringstream in(
        "<?xml-stylesheet href='a.css' type='text/css'?>\n"
        "<!-- c -->\n"
        "<s:settings xmlns:s='urn:s' v='1' s:w='2'>\n"
        "  <section k='x'/>\n"
        "  text\n"
        "</s:settings>");
    // The parser is used on its own here, with no document: each next() moves on by one event, and
    // the getters answer for the event it stopped at.
    KvPtr<KvXmlParser> p = KvXmlUtil::createXmlParser();
    for (int f : {0, 1, 2, 4})
        EXPECT_TRUE(p->setFeature(f, true));
    EXPECT_FALSE(p->setFeature(17, true));
    // The stream is passed as a pointer and read again after reset(), so it has to outlive both
    // passes.
    p->setInput(&in, UnicodeString(), UnicodeString());

    ASSERT_EQ(p->next(), KvXmlParser::kProcessingInstruction);
    EXPECT_EQ(str(p->getPITarget()), "xml-stylesheet");
    EXPECT_EQ(str(p->getPIData()), "href='a.css' type='text/css'");
    ASSERT_EQ(p->next(), KvXmlParser::kStartElement); // the comment and white space are skipped
    EXPECT_EQ(p->getDepth(), 1);
    EXPECT_EQ(p->getNamespaceUri(), N("urn:s"));
    EXPECT_EQ(p->getLocalName(), N("settings"));
    EXPECT_EQ(p->getLineNumber(), 3);
    ASSERT_EQ(p->getAttributeCount(), 2);
    EXPECT_EQ(p->getAttributeLocalName(1), N("w"));
    EXPECT_EQ(p->getAttributeNamespaceUri(1), N("urn:s"));
    EXPECT_EQ(str(p->getAttributeValue(KvName(), N("v"))), "1");
    // w is in urn:s, so asking for it without a namespace finds nothing and gives an empty value,
    // not an error.
    EXPECT_EQ(str(p->getAttributeValue(KvName(), N("w"))), "");
    ASSERT_EQ(p->next(), KvXmlParser::kStartElement);
    EXPECT_EQ(p->getDepth(), 2);
    EXPECT_EQ(str(p->getAttributeValue(0)), "x");
    // An empty-element tag yields a start and an end, and the end reports the same depth as its
    // start.
    ASSERT_EQ(p->next(), KvXmlParser::kEndElement);
    EXPECT_EQ(p->getDepth(), 2);
    ASSERT_EQ(p->next(), KvXmlParser::kText);
    // White space around other characters is kept, whereas the white space alone between the two
    // start tags gave no event.
    EXPECT_EQ(str(p->getText()), "\n  text\n");
    ASSERT_EQ(p->next(), KvXmlParser::kEndElement);
    EXPECT_EQ(p->getDepth(), 1);
    EXPECT_EQ(p->next(), KvXmlParser::kEndDocument);
    EXPECT_EQ(p->next(), KvXmlParser::kEndDocument);

    // A second pass over the same stream after reset.
    p->reset();
    EXPECT_EQ(p->next(), KvXmlParser::kProcessingInstruction);

    std::istringstream bad("<a><b></a>");
    p->setInput(&bad);
    EXPECT_EQ(p->next(), KvXmlParser::kStartElement);
    // The start of a is handed out before the mismatched end tag is met, so the error comes from a
    // later next(), which throws.
    EXPECT_THROW(while (p->next() != KvXmlParser::kEndDocument) {}, KvError);
}

} // namespace
