// How the host turns an XML document into an FO document before formatting: the XSLT
// processor, its parameters, XInclude and default style sheets by namespace. The engine
// only stores these options.
#pragma once

#include <cstdint>
#include <map>

#include "common/KvObject.h"

class KvXmlParser;
class KvXmlSerializer;

namespace DroEngine {

namespace KvCommonNS {
// MSXML versions: unspecified, 3, 4, 5, 6.
enum MSXMLTYPE : int32_t { MSXML_NONE = 0, MSXML_3 = 1, MSXML_4 = 2, MSXML_5 = 3, MSXML_6 = 4 };
} // namespace KvCommonNS

class XSLTSettings : public KvRCObject {
    KV_DECLARE_TYPE(XSLTSettings, KvRCObject, 0x3285026bu)

public:
    // Keyed by code-unit order of the names.
    using ParamMap = std::map<UnicodeString, UnicodeString>;

    // Walks the parameters in key order; sees later changes of the settings' map.
    class XSLTParamPairIterator {
    public:
        explicit XSLTParamPairIterator(const XSLTSettings& settings)
            : m_params(settings.m_params), m_it(m_params.begin()) {}
        // Only valid when not at the end.
        UnicodeString getName() const { return m_it->first; }
        UnicodeString getValue() const { return m_it->second; }
        void operator++() { ++m_it; }
        void operator++(int) { ++m_it; }
        bool isBegin() const { return m_it == m_params.begin(); }
        bool isEnd() const { return m_it == m_params.end(); }

    private:
        const ParamMap& m_params;
        ParamMap::const_iterator m_it;
    };

    XSLTSettings();
    XSLTSettings(const XSLTSettings& other) = default;
    XSLTSettings& operator=(const XSLTSettings&) = delete;

    // The style sheets by namespace survive.
    void init();

    UnicodeString getCommand() const { return m_command; }
    void setCommand(const UnicodeString& s) { m_command = s; }
    UnicodeString getParamOption() const { return m_paramOption; }
    void setParamOption(const UnicodeString& s) { m_paramOption = s; }
    bool isUseMSXML() const { return m_useMSXML; }
    void setUseMSXML(bool b) { m_useMSXML = b; }
    bool isXInclude() const { return m_xInclude; }
    void setXInclude(bool b) { m_xInclude = b; }
    KvCommonNS::MSXMLTYPE getMSXML() const { return m_msxmlType; }
    // A version number 3 to 6; anything else is unspecified.
    void setMSXML(int32_t version);

    // The empty text when there is no parameter of that name.
    UnicodeString getParam(const UnicodeString& name) const;
    void setParam(const UnicodeString& name, const UnicodeString& value) { m_params[name] = value; }
    void clearParam() { m_params.clear(); }
    // The style sheet for a namespace URI, or the empty text.
    UnicodeString findStylesheet(const UnicodeString& namespaceUri) const;

    // The xslt-settings section of the option setting file, with its param and stylesheet
    // children: load with the parser on the section's start tag, save writes the section.
    void load(KvXmlParser* parser);
    void save(KvXmlSerializer* serializer) const;

private:
    bool m_useMSXML = false;
    KvCommonNS::MSXMLTYPE m_msxmlType = KvCommonNS::MSXML_NONE;
    UnicodeString m_command;
    ParamMap m_params;
    UnicodeString m_paramOption;
    std::map<UnicodeString, UnicodeString> m_stylesheets;
    bool m_xInclude = false;
};

} // namespace DroEngine
