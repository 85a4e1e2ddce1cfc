/*
 * Reads one command text from its section of the option setting file and writes it back when there
 * is one.
 */
#include "settings/KWTSettings.h"

#include "common/KvNameEnum.h"
#include "common/KvXmlParser.h"
#include "common/KvXmlSerializer.h"
#include "settings/OptionSettingFile.h"

namespace DroEngine {

void KWTSettings::load(KvXmlParser* parser)
{
    for (int32_t i = 0; i < parser->getAttributeCount(); ++i) {
        if (parser->getAttributeNamespaceUri(i).isNull() && parser->getAttributeLocalName(i) == KN_command)
            m_command = OptionSettingFile::parse(parser->getAttributeValue(i)).toString();
    }
    // No child is wanted, but the walk must take place: it moves the parser on to the section's
    // end tag.
    OptionSettingFile::readChildren(parser, [] {});
}

void KWTSettings::save(KvXmlSerializer* s) const
{
    if (m_command.isEmpty())
        return;
    OptionSettingFile::startSection(s, KN_kwt_settings);
    OptionSettingFile::write(s, KN_command, m_command);
    OptionSettingFile::endSection(s);
}

} // namespace DroEngine
