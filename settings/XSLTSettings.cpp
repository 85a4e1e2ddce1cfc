/*
 * Holds the transformation options and exchanges them with a settings section: scalar options are
 * attributes, parameters and style sheets are child elements. load adds to the present state
 * without calling init, so entries with the same key are replaced and the others stay. save leaves
 * out options that are at their defaults, except the msxml flag, so reading a section back exactly
 * relies on starting from a newly constructed object.
 */
#include "settings/XSLTSettings.h"

#include "common/KvNameEnum.h"
#include "common/KvXmlParser.h"
#include "common/KvXmlSerializer.h"
#include "settings/OptionSettingFile.h"

namespace DroEngine {

XSLTSettings::XSLTSettings()
{
    init();
}

void XSLTSettings::init()
{
    m_command.remove();
    m_paramOption.remove();
    m_params.clear();
    // The constructor runs init, so a new object starts with true; the false in the member's own
    // initializer does not outlast construction.
    m_useMSXML = true;
    m_msxmlType = KvCommonNS::MSXML_NONE;
    m_xInclude = false;
}

void XSLTSettings::setMSXML(int32_t version)
{
    switch (version) {
    case 3: m_msxmlType = KvCommonNS::MSXML_3; return;
    case 4: m_msxmlType = KvCommonNS::MSXML_4; return;
    case 5: m_msxmlType = KvCommonNS::MSXML_5; return;
    case 6: m_msxmlType = KvCommonNS::MSXML_6; return;
    default: m_msxmlType = KvCommonNS::MSXML_NONE; return;
    }
}

UnicodeString XSLTSettings::getParam(const UnicodeString& name) const
{
    auto it = m_params.find(name);
    return it == m_params.end() ? UnicodeString() : it->second;
}

UnicodeString XSLTSettings::findStylesheet(const UnicodeString& namespaceUri) const
{
    auto it = m_stylesheets.find(namespaceUri);
    return it == m_stylesheets.end() ? UnicodeString() : it->second;
}

void XSLTSettings::load(KvXmlParser* parser)
{
    using File = OptionSettingFile;
    for (int32_t i = 0; i < parser->getAttributeCount(); ++i) {
        if (!parser->getAttributeNamespaceUri(i).isNull())
            continue;
        const UnicodeString& raw = parser->getAttributeValue(i);
        // Attributes apply in document order. Both msxml and command can write m_useMSXML, and the
        // later one wins.
        switch (static_cast<KvNameEnum>(parser->getAttributeLocalName(i))) {
        case KN_msxml: m_useMSXML = File::isTrue(File::parse(raw)); break;
        case KN_command:
            m_command = File::parse(raw).toString();
            if (m_command.isEmpty() || m_command == UnicodeString(u"@MSXML"))
                m_useMSXML = true;
            break;
        // Kept as the raw attribute text, without the parse step that the command, the version and
        // the flags go through.
        case KN_param_option: m_paramOption = raw; break;
        case KN_msxmlver: setMSXML(File::parse(raw).getIntegerValue()); break;
        case KN_xinclude: m_xInclude = File::isTrue(File::parse(raw)); break;
        default: break;
        }
    }
    const KvName none;
    File::readChildren(parser, [&] {
        const KvName element = parser->getLocalName();
        if (element == KN_param) {
            // The null name asks for an attribute without a namespace. A param without a name is
            // dropped, and a repeated name keeps the last value.
            const UnicodeString name = parser->getAttributeValue(none, KvName(KN_name));
            if (!name.isEmpty())
                m_params[name] = parser->getAttributeValue(none, KvName(KN_value));
        } else if (element == KN_stylesheet) {
            const UnicodeString ns = parser->getAttributeValue(none, KvName(KN_ns));
            if (!ns.isEmpty())
                m_stylesheets[ns] = parser->getAttributeValue(none, KvName(KN_href));
        }
    });
}

void XSLTSettings::save(KvXmlSerializer* s) const
{
    using File = OptionSettingFile;
    File::startSection(s, KN_xslt_settings);
    File::writeBool(s, KN_msxml, m_useMSXML);
    if (!m_command.isEmpty())
        File::write(s, KN_command, m_command);
    if (!m_paramOption.isEmpty())
        File::write(s, KN_param_option, m_paramOption);
    // The enum counts 1 to 4 for versions 3 to 6, so adding 2 gives the number setMSXML accepts:
    // MSXML_6 is 4 and is written as 6.
    if (m_msxmlType != KvCommonNS::MSXML_NONE)
        File::writeInt(s, KN_msxmlver, int32_t(m_msxmlType) + 2);
    if (m_xInclude)
        File::writeBool(s, KN_xinclude, true);
    const KvName none;
    for (const auto& [name, value] : m_params) {
        s->text(UnicodeString(u"\n"));
        s->startElement(none, none, KvName(KN_param));
        File::write(s, KN_name, name);
        File::write(s, KN_value, value);
        s->endElement();
    }
    for (const auto& [ns, href] : m_stylesheets) {
        // findStylesheet answers with the empty text for an empty href and for a missing entry
        // alike, so leaving these out changes no lookup.
        if (href.isEmpty())
            continue;
        s->text(UnicodeString(u"\n"));
        s->startElement(none, none, KvName(KN_stylesheet));
        File::write(s, KN_ns, ns);
        File::write(s, KN_href, href);
        s->endElement();
    }
    File::endSection(s);
}

} // namespace DroEngine
