// A line diff for test failures: the hunks where two texts differ, with three lines of
// context, expected lines marked "-" and actual lines "+".
#pragma once

#include <string>

namespace droengine_test {

// Empty when the texts are equal.
std::string lineDiff(const std::string& expected, const std::string& actual);

} // namespace droengine_test
