// The hyphenator the settings hand out to line breaking. This engine has no hyphenation
// dictionaries: every language answers that it has none, and callers then break lines
// without dictionary hyphenation points.
#pragma once

#include "common/KvObject.h"
#include "types/DRLang.h"

namespace DroEngine {

class DRHyphenation : public KvRCObject {
    KV_DECLARE_TYPE(DRHyphenation, KvRCObject, 0x325422c6u)

public:
    DRHyphenation() = default;

    bool hasDictionary(const DroCommon::DRLang&) const noexcept { return false; }
};

} // namespace DroEngine
