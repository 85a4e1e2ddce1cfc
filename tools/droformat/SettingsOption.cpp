#include "SettingsOption.h"

#include <cstdio>
#include <vector>

#include "common/KvError.h"
#include "font/DRFontManager.h"
#include "settings/DRSettings.h"

namespace {

void printSettingsError(const std::string& file, const KvError& e)
{
    // One line per problem: the file-name line of a message joins the first.
    UnicodeString text(e.getMessage());
    text.findAndReplace(UnicodeString(u"\n"), UnicodeString(u" "));
    std::string message;
    text.toUTF8String(message);
    if (e.getLineNumber() > 0)
        std::fprintf(stderr, "%s:%d:%d: %u %s\n", file.c_str(), e.getLineNumber(),
                     e.getColumnNumber() > 0 ? e.getColumnNumber() : 1, unsigned(e.getCode()), message.c_str());
    else
        std::fprintf(stderr, "%s: %u %s\n", file.c_str(), unsigned(e.getCode()), message.c_str());
}

} // namespace

bool loadSettingsOption(const std::string& path, DroEngine::DRSettings& settings, int& errorCount)
{
    // The font manager's queue may already hold problems of the font services; only those
    // the file causes are printed here, the others stay queued for the job.
    DroFont::DRFontManager* fonts = settings.getFontManager();
    std::vector<KvError> earlier;
    while (fonts->hasError())
        earlier.push_back(fonts->popError());
    bool ok = true;
    try {
        settings.loadSettings(UnicodeString::fromUTF8(path), false);
    } catch (const KvError& e) {
        printSettingsError(path, e);
        ++errorCount;
        ok = false;
    }
    while (fonts->hasError()) {
        printSettingsError(path, fonts->popError());
        ++errorCount;
    }
    while (settings.hasError()) {
        printSettingsError(path, settings.popError());
        ++errorCount;
    }
    for (const KvError& e : earlier)
        fonts->addError(e);
    return ok;
}
