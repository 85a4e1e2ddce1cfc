// Reaches what only the option setting file fills, so that tests can set it up.
#pragma once

#include "settings/DRSettings.h"

namespace DroEngine {

struct FormatterSettingsTestAccess {
    static std::map<DRLang, DR_EUPunctuationSpaces>& punctuationSpaces(DRSettings& settings)
    {
        return settings.getFormatterSettings()->m_punctuationSpaces;
    }
    static void setTextAutospaceMode(DRSettings& settings, int32_t mode)
    {
        settings.getFormatterSettings()->m_textAutospaceMode = mode;
    }
    static void pushError(DRSettings& settings, const KvError& error)
    {
        settings.getFormatterSettings()->pushError(error);
    }
};

} // namespace DroEngine
