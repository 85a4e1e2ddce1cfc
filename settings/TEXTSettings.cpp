#include "settings/TEXTSettings.h"

#include <unicode/locid.h>

#include "common/KvNameEnum.h"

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
    marker.toLower(icu::Locale::getEnglish());
    if (marker.isEmpty()) {
        m_eolMarker = KvName();
        return;
    }
    // Looked up, not interned: a rejected word need not enter the name table.
    KvName name = KvName::find(marker);
    if (isEolMarker(name))
        m_eolMarker = name;
}

} // namespace DroEngine
