// The project's assertion: a condition the code itself guarantees (never one that input can
// break; input errors are reported and given a fallback). Active in debug, test and sanitizer
// builds, where a broken guarantee stops the program with its message; compiled out of
// release builds, where the condition is not even evaluated.
#pragma once

#if defined(DROENGINE_ASSERTIONS) && DROENGINE_ASSERTIONS

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void kvAssertionFailed(const char* condition, const char* message, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", file, line, message, condition);
    std::fflush(stderr);
    std::abort();
}

#define DR_ASSERT(condition, message)                                                              \
    ((condition) ? static_cast<void>(0)                                                            \
                 : ::kvAssertionFailed(#condition, message, __FILE__, __LINE__))

#else

// Still type-checked, never evaluated.
#define DR_ASSERT(condition, message) static_cast<void>(sizeof(!(condition)) + sizeof(message))

#endif
