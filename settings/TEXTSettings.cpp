/*
 * Keeps the encoding and the line-end marker of text output and exchanges them with a settings
 * section as attributes. Loading and outside callers both go through setEolMarker, which stores
 * one of three known names or a null name; the encoding is stored unchecked. load does not reset
 * the object, so an absent attribute leaves the earlier value, and init must run first where
 * defaults are wanted.
 */
#include "settings/TEXTSettings.h"

#include <unicode/locid.h>

#include "common/KvNameEnum.h"
#include "common/KvValue.h"
#include "common/KvXmlParser.h"
#include "common/KvXmlSerializer.h"
#include "settings/OptionSettingFile.h"

namespace DroEngine {

namespace {

bool isEolMarker(KvName n)
{
    return n == KvName(KN_cr) || n == KvName(KN_crlf) || n == KvName(KN_lf);
}

} // namespace

TEXTSettings::TEXTSettings()
{
    init();
}

void TEXTSettings::init()
{
    m_encoding.remove();
    setEolMarker(UnicodeString());
}

UnicodeString TEXTSettings::getEncoding(bool raw) const
{
    if (!raw && m_encoding.isEmpty())
        return UnicodeString(u"UTF-8");
    return m_encoding;
}

KvName TEXTSettings::getEolMarker(bool raw) const
{
    if (raw || isEolMarker(m_eolMarker))
        return m_eolMarker;
    return KvName(KN_crlf);
}

void TEXTSettings::setEolMarker(UnicodeString marker)
{
    // The fixed locale makes CRLF fold to crlf whatever the default locale of the process is.
    marker.toLower(icu::Locale::getEnglish());
    if (marker.isEmpty()) {
        m_eolMarker = KvName();
        return;
    }
    // Looked up, not interned: a rejected word need not enter the name table.
    KvName name = KvName::find(marker);
    // After lf, a call with an unknown word still leaves lf.
    if (isEolMarker(name))
        m_eolMarker = name;
}

void TEXTSettings::load(KvXmlParser* parser)
{
    for (int32_t i = 0; i < parser->getAttributeCount(); ++i) {
        // A namespaced attribute with the same local name must not change a setting.
        if (!parser->getAttributeNamespaceUri(i).isNull())
            continue;
        const KvName name = parser->getAttributeLocalName(i);
        if (name == KN_encoding)
            m_encoding = parser->getAttributeValue(i);
        else if (name == KN_eol_marker)
            setEolMarker(parser->getAttributeValue(i));
    }
    OptionSettingFile::readChildren(parser, [] {});
}

void TEXTSettings::save(KvXmlSerializer* s) const
{
    OptionSettingFile::startSection(s, KN_text_settings);
    if (!m_encoding.isEmpty())
        OptionSettingFile::write(s, KN_encoding, KvValue(m_encoding).toString());
    // An unset marker is left out, not written as its crlf fallback, so a fresh object that loads
    // the section stays unset.
    if (!m_eolMarker.isNull())
        OptionSettingFile::write(s, KN_eol_marker, getEolMarker(false).toString());
    OptionSettingFile::endSection(s);
}

} // namespace DroEngine
