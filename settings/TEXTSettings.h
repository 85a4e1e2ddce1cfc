// The options of the plain-text output: the encoding and the line-end marker.
#pragma once

#include "common/KvName.h"
#include "common/KvObject.h"

class KvXmlParser;
class KvXmlSerializer;

namespace DroEngine {

class TEXTSettings : public KvRCObject {
    KV_DECLARE_TYPE(TEXTSettings, KvRCObject, 0x5aecf5ddu)

public:
    TEXTSettings();
    TEXTSettings(const TEXTSettings& other) = default;
    TEXTSettings& operator=(const TEXTSettings&) = delete;

    void init();

    // The text-settings section of the option setting file; values are taken as written.
    void load(KvXmlParser* parser);
    void save(KvXmlSerializer* serializer) const;

    // raw false: "UTF-8" when no encoding is set.
    UnicodeString getEncoding(bool raw = false) const;
    void setEncoding(const UnicodeString& s) { m_encoding = s; }
    // raw false: the marker when it is cr, crlf or lf, crlf for anything else.
    KvName getEolMarker(bool raw = false) const;
    // Takes cr, crlf, lf in any case, or the empty text (no marker); ignores anything else.
    void setEolMarker(UnicodeString marker);

private:
    UnicodeString m_encoding;
    KvName m_eolMarker;
};

} // namespace DroEngine
