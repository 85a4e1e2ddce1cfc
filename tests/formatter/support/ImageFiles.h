// Image files the formatter tests write for themselves.
#pragma once

#include <string>

namespace DroEngine::test {

// A TIFF of that many 8 x 8 px pages in the test's temporary folder; answers its path.
std::string writeTiff(const std::string& name, int pages);

} // namespace DroEngine::test
