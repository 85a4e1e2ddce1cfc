// The -s option of droformat: loading an option setting file into the job's settings.
#pragma once

#include <string>

namespace DroEngine {
class DRSettings;
}

// Loads the option setting file at path into settings (over their current values) and prints
// every problem to standard error as "file:line:column: CODE message" (the position left out
// when unknown). Returns false when the file cannot be used at all: unreadable, not
// well-formed, or not an option setting file. errorCount grows by the problems printed.
bool loadSettingsOption(const std::string& path, DroEngine::DRSettings& settings, int& errorCount);
