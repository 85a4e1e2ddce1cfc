// The option set of the MathML output. It has no options yet; the host may create it, the
// settings object does not.
#pragma once

#include "common/KvObject.h"

namespace DroEngine {

class MathMLSettings : public KvRCObject {
    KV_DECLARE_TYPE(MathMLSettings, KvRCObject, 0xdc262c22u)

public:
    MathMLSettings() = default;
    MathMLSettings(const MathMLSettings&) = delete;
    MathMLSettings& operator=(const MathMLSettings&) = delete;
};

} // namespace DroEngine
