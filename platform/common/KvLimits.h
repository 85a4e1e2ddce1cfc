// Named limits against runaway input: each bounds what a hostile or broken document could
// otherwise grow without end.
#pragma once

#include <cstdint>

// Distinct names interned at run time (element, attribute and keyword names of documents);
// names are never freed, so a document inventing names without end must not exhaust memory.
inline constexpr int32_t kMaxInternedNames = 1 << 22;
