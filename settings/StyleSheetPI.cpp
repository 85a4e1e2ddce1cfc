/*
 * Finds the xml-stylesheet instructions ahead of a document's root element and chooses those that
 * apply for a requested title. A URI is opened and buffered, then handled like any stream:
 * getAllStyleSheetPI collects and numbers the instructions, sortStyleSheetPIs filters them, and
 * the last one left is the result. The input has to be seekable, because it is rewound before and
 * after the scan so that the caller can then read the document itself. During the filtering the
 * instructions point to a sort parameter they do not own.
 */
#include "settings/StyleSheetPI.h"

#include <unicode/locid.h>

#include "common/KvError.h"
#include "common/KvMemStream.h"
#include "common/KvNameEnum.h"
#include "common/KvTokenizer.h"
#include "common/KvXmlParser.h"
#include "common/KvXmlUtil.h"
#include "settings/DRSettings.h"

namespace DroEngine {

namespace {

constexpr size_t kUriStreamChunk = 8192;

// Works on a copy, since toLower changes its string in place. The fixed English locale keeps the
// result the same on every host; Turkish rules would turn "I" into a dotless i.
UnicodeString lowerCase(const UnicodeString& s)
{
    return UnicodeString(s).toLower(icu::Locale::getEnglish());
}

void rewind(std::istream& in)
{
    // The state flags must be cleared first: after a read that failed at the end of the stream,
    // seekg would do nothing.
    in.clear();
    in.seekg(0);
}

} // namespace

void StyleSheetPI::setCharset(const UnicodeString& s)
{
    m_charset = lowerCase(s);
}

void StyleSheetPI::setType(const UnicodeString& s)
{
    // Lower-casing before the name is made lets "TEXT/XSL" and "text/xsl" give the same KvName.
    m_type = KvName(lowerCase(s));
}

void StyleSheetPI::setAlternate(const UnicodeString& s)
{
    m_alternate = lowerCase(s) == UnicodeString(u"yes");
}

// Stores only the pointer in each instruction, so param must stay alive until it is replaced. A
// null param detaches the instructions; a null list is ignored.
void StyleSheetPI::setSortParamAll(SortParam* param, List* list)
{
    if (!list)
        return;
    for (const KvPtr<StyleSheetPI>& pi : *list)
        pi->setSortParam(param);
}

// Reads the data as a run of name, '=' and value tokens. For href="a.xsl" type="text/xsl" the
// first pass takes three tokens and sets the href, and the second does the same for the type. If a
// name is repeated, its last value counts.
KvPtr<StyleSheetPI> StyleSheetPI::parseStyleSheetPI(const UnicodeString& data)
{
    if (data.isEmpty())
        return KvPtr<StyleSheetPI>();
    KvPtr<StyleSheetPI> pi(new StyleSheetPI());
    KvTokenizer tokens(data);
    for (;;) {
        const KvValue token = tokens.nextTokenValue();
        const int32_t kind = tokens.getTokenType();
        // A token error ends the scan just as the end does, and the values gathered so far are
        // kept.
        if (kind == KvTokenizer::TT_END || kind == KvTokenizer::TT_ERROR)
            break;
        if (!token.isName())
            continue;
        const KvName name = token.getNameValue();
        // The name is compared before more tokens are taken, so for other names the loop simply
        // goes on with the next token.
        if (name != KN_href && name != KN_type && name != KN_title && name != KN_media && name != KN_charset &&
            name != KN_alternate)
            continue;
        tokens.nextTokenValue(); // the '='
        const UnicodeString value = tokens.nextTokenValue().toString();
        if (name == KN_href)
            pi->setHref(value);
        else if (name == KN_type)
            pi->setType(value);
        else if (name == KN_title)
            pi->setTitle(value);
        else if (name == KN_media)
            pi->setMedia(value);
        else if (name == KN_charset)
            pi->setCharset(value);
        else
            pi->setAlternate(value);
    }
    // Without an href there is nothing to apply, so a missing one and an empty one both give null.
    if (pi->getHref().isEmpty())
        return KvPtr<StyleSheetPI>();
    return pi;
}

KvPtr<StyleSheetPI> StyleSheetPI::getNextStyleSheetPI(KvXmlParser* parser)
{
    try {
        for (;;) {
            const int32_t event = parser->next();
            // The root element ends the search, so instructions inside or after it are not seen.
            if (event == KvXmlParser::kEndDocument || event == KvXmlParser::kStartElement)
                return KvPtr<StyleSheetPI>();
            if (event != KvXmlParser::kProcessingInstruction || parser->getPITarget() != UnicodeString(u"xml-stylesheet"))
                continue;
            KvPtr<StyleSheetPI> pi = parseStyleSheetPI(parser->getPIData());
            // Null here means an instruction without usable data; the search goes on instead of
            // reporting the end.
            if (pi)
                return pi;
        }
    } catch (const KvError&) {
        // A parser error looks like the end of the instructions, so the caller keeps those already
        // found.
        return KvPtr<StyleSheetPI>();
    }
}

bool StyleSheetPI::getAllStyleSheetPI(std::istream& in, KvUri::ContentInfo* info, const UnicodeString& extension,
                                      List& out, ValidStyleSheetType, const UnicodeString&, Formatter*)
{
    KvPtr<KvXmlParser> parser = KvXmlUtil::createXmlParser(info, extension);
    // Returns before out is cleared and before the stream is moved.
    if (!parser)
        return false;
    rewind(in);
    DRSettings::setXmlFeatures(parser.get());
    parser->setInput(&in, UnicodeString(), UnicodeString());
    out.clear();
    int32_t order = 0;
    while (KvPtr<StyleSheetPI> pi = getNextStyleSheetPI(parser.get())) {
        // The number is taken before the filter, so dropped alternates leave gaps: if the second
        // of three is an alternate without a title, the kept ones are 0 and 2. An instruction
        // without href never gets here and takes no number.
        pi->setOrder(order++);
        if (pi->getHref().isEmpty() || (pi->getAlternate() && pi->getTitle().isEmpty()))
            continue;
        out.push_back(pi);
    }
    // The parser was given the stream as its input, so it is released before the stream is set
    // back for the caller.
    parser = nullptr;
    rewind(in);
    return !out.empty();
}

void StyleSheetPI::sortStyleSheetPIs(const List* in, List* out, ValidStyleSheetType type, const UnicodeString& title,
                                     const UnicodeString& styleSheetHref)
{
    if (!in || !out)
        return;
    UnicodeString wanted = title;
    // An explicit title wins; the href is looked up only when no title was given. Each href is
    // resolved against its instruction's own base before the files are compared, and the first
    // matching alternate decides.
    if (wanted.isEmpty() && !styleSheetHref.isEmpty()) {
        const KvUri target(styleSheetHref);
        for (const KvPtr<StyleSheetPI>& pi : *in) {
            if (pi->getAlternate() && !pi->getTitle().isEmpty() &&
                KvUri(pi->getBase(), pi->getHref()).isSameFile(target)) {
                wanted = pi->getTitle();
                break;
            }
        }
    }
    SortParam param;
    param.validStyleSheetType = type;
    param.title = title;
    // The cast is needed only to set the sort pointer; the list's contents and order stay as they
    // are. A pointer that an instruction held before this call is lost.
    List& all = const_cast<List&>(*in);
    setSortParamAll(&param, &all);

    // in and out must be different lists, or this would empty the input before it is read.
    out->clear();
    List preferred;
    bool haveFirstTitle = false;
    UnicodeString firstTitle;
    for (const KvPtr<StyleSheetPI>& pi : *in) {
        if (type == SortParam::kNoStyleSheet)
            continue;
        const bool titled = !pi->getTitle().isEmpty();
        if (!wanted.isEmpty()) {
            // A titled instruction needs the wanted title and may be an alternate; an untitled one
            // must not be an alternate. With an untitled A, B titled "Day" and an alternate C
            // titled "Night", wanting "Night" gives A and C.
            if (titled ? pi->getTitle() == wanted : !pi->getAlternate())
                preferred.push_back(pi);
            continue;
        }
        if (pi->getAlternate())
            continue;
        if (!titled) {
            // Untitled instructions go straight to out, while the preferred set waits until after
            // the loop. A "Day" sheet followed by an untitled one therefore comes out as untitled,
            // then "Day", which makes "Day" the last.
            out->push_back(pi);
            continue;
        }
        if (!haveFirstTitle) {
            firstTitle = pi->getTitle();
            haveFirstTitle = true;
        }
        if (pi->getTitle() == firstTitle)
            preferred.push_back(pi);
    }
    out->insert(out->end(), preferred.begin(), preferred.end());
    // The parameter dies with this call: no instruction may keep pointing to it.
    setSortParamAll(nullptr, &all);
}

KvPtr<StyleSheetPI> StyleSheetPI::getPriorStyleSheetPIs(std::istream& in, KvUri::ContentInfo* info,
                                                        const UnicodeString& extension, ValidStyleSheetType type,
                                                        const UnicodeString& title, List* out,
                                                        const UnicodeString& base, Formatter* formatter)
{
    List all;
    // out is not touched when no instruction is found, so a caller that reuses a list should clear
    // it first.
    if (!getAllStyleSheetPI(in, info, extension, all, type, base, formatter))
        return KvPtr<StyleSheetPI>();
    List local;
    List* applying = out ? out : &local;
    // The empty href turns off the lookup by file, so only the title counts here.
    sortStyleSheetPIs(&all, applying, type, title, UnicodeString());
    return applying->empty() ? KvPtr<StyleSheetPI>() : applying->back();
}

KvPtr<StyleSheetPI> StyleSheetPI::getPriorStyleSheetPIs(const UnicodeString& documentUri, const UnicodeString& baseUri,
                                                        ValidStyleSheetType type, const UnicodeString& title,
                                                        List* out, Formatter* formatter)
{
    const KvUri base(baseUri, KvUri::kAuto);
    const KvUri document(base, documentUri, KvUri::kAuto);
    KvUri::ContentInfo info;
    // Opening the document also fills info, which is later used to create the parser.
    std::unique_ptr<std::istream> stream = document.getIStream(&info);
    if (!stream)
        return KvPtr<StyleSheetPI>();
    // The scan seeks back to the start, which a stream opened from a URI need not support, so it
    // runs on this buffer. It is declared after stream and so destroyed before it.
    KvMemStream buffered(stream.get(), kUriStreamChunk);
    return getPriorStyleSheetPIs(buffered, &info, document.getExtension(), type, title, out, baseUri, formatter);
}

bool StyleSheetPI::less(const StyleSheetPI& other) const
{
    const UnicodeString* wanted = m_sortParam ? &m_sortParam->title : nullptr;
    if (wanted && !wanted->isEmpty() && m_title == *wanted && other.m_title != *wanted)
        return false;
    // When only one of the two is an alternate, that one is the lesser.
    if (m_alternate != other.m_alternate)
        return m_alternate;
    // With both titled or both untitled, the higher number is the lesser: 2 comes before 0. Equal
    // numbers give false both ways.
    if (m_title.isEmpty() == other.m_title.isEmpty())
        return m_order > other.m_order;
    return !m_title.isEmpty();
}

} // namespace DroEngine
