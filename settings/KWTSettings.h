// One external command line, stored for the host; the engine never runs it.
#pragma once

#include "common/KvObject.h"

class KvXmlParser;
class KvXmlSerializer;

namespace DroEngine {

class KWTSettings : public KvRCObject {
    KV_DECLARE_TYPE(KWTSettings, KvRCObject, 0xd976dfbcu)

public:
    KWTSettings() = default;
    KWTSettings(const KWTSettings& other) = default;
    KWTSettings& operator=(const KWTSettings&) = delete;

    void init() { m_command.remove(); }

    UnicodeString getCommand() const { return m_command; }
    void setCommand(const UnicodeString& s) { m_command = s; }

    // The kwt-settings section of the option setting file; with no command nothing is written.
    void load(KvXmlParser* parser);
    void save(KvXmlSerializer* serializer) const;

private:
    UnicodeString m_command;
};

} // namespace DroEngine
