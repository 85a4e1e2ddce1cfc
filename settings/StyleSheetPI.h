// The xml-stylesheet processing instructions of a document (W3C "Associating Style Sheets
// with XML documents"): their pseudo-attributes, and the choice of the style sheet a host
// should apply for a requested title. Media and type are not consulted.
#pragma once

#include <istream>
#include <utility>
#include <vector>

#include "common/KvName.h"
#include "common/KvObject.h"
#include "common/KvUri.h"

class KvXmlParser;

namespace DroEngine {

class Formatter;

class StyleSheetPI : public KvRCObject {
    KV_DECLARE_TYPE(StyleSheetPI, KvRCObject, 0xb8be5067u)

public:
    // What a selection asks for; the caller owns it, and it must outlive every less() call
    // on instructions that point to it.
    struct SortParam {
        // Only kNoStyleSheet has a meaning of its own: no instruction applies.
        enum ValidStyleSheetType : int32_t { kAnyStyleSheet = 0, kNoStyleSheet = 1 };
        ValidStyleSheetType validStyleSheetType = kAnyStyleSheet;
        UnicodeString title;
    };
    using ValidStyleSheetType = SortParam::ValidStyleSheetType;
    using List = std::vector<KvPtr<StyleSheetPI>>;

    StyleSheetPI() = default;

    const UnicodeString& getHref() const noexcept { return m_href; }
    const UnicodeString& getTitle() const noexcept { return m_title; }
    const UnicodeString& getMedia() const noexcept { return m_media; }
    const UnicodeString& getCharset() const noexcept { return m_charset; }
    KvName getType() const noexcept { return m_type; }
    bool getAlternate() const noexcept { return m_alternate; }
    const KvUri& getBase() const noexcept { return m_base; }
    int32_t getOrder() const noexcept { return m_order; }
    bool isCSS() const noexcept { return false; }

    void setHref(const UnicodeString& s) { m_href = s; }
    void setTitle(const UnicodeString& s) { m_title = s; }
    void setMedia(const UnicodeString& s) { m_media = s; }
    // Lower-cased.
    void setCharset(const UnicodeString& s);
    void setType(const UnicodeString& s);
    void setType(KvNameEnum type) { m_type = KvName(type); }
    // True exactly for "yes" in any case.
    void setAlternate(const UnicodeString& s);
    void setAlternate(bool b) { m_alternate = b; }
    void setBase(KvUri base) { m_base = std::move(base); }
    void setOrder(int32_t order) { m_order = order; }
    void setSortParam(SortParam* param) { m_sortParam = param; }
    static void setSortParamAll(SortParam* param, List* list);

    // One instruction's data; null when it is empty or names no href.
    static KvPtr<StyleSheetPI> parseStyleSheetPI(const UnicodeString& data);
    // The instructions of the document's prolog in document order, numbered from 0; those
    // without href and alternates without a title are left out (but numbered). The stream
    // is rewound before and after. True when one was kept. The type, base and formatter are
    // not used.
    static bool getAllStyleSheetPI(std::istream& in, KvUri::ContentInfo* info, const UnicodeString& extension,
                                   List& out, ValidStyleSheetType type, const UnicodeString& base,
                                   Formatter* formatter);
    // The instructions that apply, in document order: for a title, the untitled persistent
    // ones and those of that title; without one, the persistent ones and then the preferred
    // set (the title of the first titled non-alternate). With an empty title and a
    // styleSheetHref, the title of the alternate that names that file is wanted.
    static void sortStyleSheetPIs(const List* in, List* out, ValidStyleSheetType type, const UnicodeString& title,
                                  const UnicodeString& styleSheetHref);
    // The style sheet to use (the last that applies), or null; out, when given, receives all
    // that apply.
    static KvPtr<StyleSheetPI> getPriorStyleSheetPIs(std::istream& in, KvUri::ContentInfo* info,
                                                     const UnicodeString& extension, ValidStyleSheetType type,
                                                     const UnicodeString& title, List* out,
                                                     const UnicodeString& base, Formatter* formatter);
    // The same for a document named by URI (local files and data URIs only).
    static KvPtr<StyleSheetPI> getPriorStyleSheetPIs(const UnicodeString& documentUri, const UnicodeString& baseUri,
                                                     ValidStyleSheetType type, const UnicodeString& title,
                                                     List* out, Formatter* formatter);

    // An order for hosts that sort instructions themselves after setSortParamAll: the wanted
    // title first, alternates before the others, titled before untitled, later before earlier.
    bool less(const StyleSheetPI& other) const;

protected:
    // The next xml-stylesheet instruction before the document element; null at the document
    // element, at the end, or on a parser error.
    static KvPtr<StyleSheetPI> getNextStyleSheetPI(KvXmlParser* parser);

private:
    SortParam* m_sortParam = nullptr;
    int32_t m_order = 0;
    UnicodeString m_href;
    KvName m_type;
    UnicodeString m_title;
    UnicodeString m_media;
    UnicodeString m_charset;
    bool m_alternate = false;
    KvUri m_base;
};

} // namespace DroEngine
