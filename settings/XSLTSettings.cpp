#include "settings/XSLTSettings.h"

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

} // namespace DroEngine
