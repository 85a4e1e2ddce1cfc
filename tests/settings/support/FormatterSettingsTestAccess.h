// Reaches what only the option setting file fills, so that tests can set it up.
#pragma once

#include "settings/DRSettings.h"

namespace DroEngine {

// Each setter goes through getFormatterSettings(), so what a test writes stays with the DRSettings
// object it passed and does not reach others.
struct FormatterSettingsTestAccess {
    // Hands out the map itself and not a copy: entries added through the reference change the
    // settings, and the reference must not outlive them.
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
    static void setWindowsFontAPI(DRSettings& settings, const UnicodeString& scripts)
    {
        settings.getFormatterSettings()->setWindowsFontAPI(scripts);
    }
    static void setPrinterMarkWidth(DRSettings& settings, KvLength l)
    {
        settings.getFormatterSettings()->setPrinterMarkWidth(l);
    }
    // The two readers take the formatter settings directly and leave them unchanged.
    static bool hasError(const FormatterSettings& options) { return options.hasError(); }
    static KvLength getDefaultFontSize(const FormatterSettings& options) { return options.getDefaultFontSize(); }
};

} // namespace DroEngine
