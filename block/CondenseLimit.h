// The limit of condensing a container's content: the smallest font size or stretch ratio
// condensing may produce, and the overflow that takes over once the limit is reached.
#pragma once

#include "common/KvName.h"
#include "common/KvValue.h"
#include "properties/FPName.h"

namespace DroEngine {

class FObject;

struct CondenseLimit {
    // 0 when there is no limit.
    float limit = 0.0f;
    // visible, hidden, scroll, error-if-overflow or repeat; null when the value names none.
    KvName keyword;
};

enum class CondenseLimitKind : uint8_t {
    FontSize,    // an absolute length (a plain 0 accepted)
    FontStretch, // a number or a percentage
};

enum class CondenseLimitError : uint8_t { None, FirstToken, SecondToken };

// Reads the value of a limit property into limit; a malformed value leaves the part it
// could not read at its default and answers which token was wrong.
CondenseLimitError readCondenseLimit(const KvValue& value, CondenseLimitKind kind, CondenseLimit& limit);

// The value as the document wrote it, for messages.
UnicodeString condenseLimitText(const KvValue& value);

} // namespace DroEngine
