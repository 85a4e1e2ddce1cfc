// Formats an FO document through the library as droformat does and returns the dump of what
// it writes: the area root as it stands when output starts, then each page as the pull hands
// it over (dumped before the page is handed back and freed), then one line for each error
// the job reported, in the order reported:
//
//   error 10756 at 12:5: <message>
//
// The folder of the document is written as "<dir>" wherever it appears, so that the dump
// does not depend on where the checkout lies.
#pragma once

#include <filesystem>
#include <string>

namespace droengine_test {

std::string formatToDump(const std::filesystem::path& foFile);

} // namespace droengine_test
