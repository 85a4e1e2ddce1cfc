// The formatting context: the walk over the FO tree and the place in the area tree it fills.
#pragma once

#include "common/KvObject.h"

namespace DroEngine {

class FContext : public KvRCObject {
    KV_DECLARE_TYPE(FContext, KvRCObject, 0x7832411du)

public:
    FContext() = default;

    // Set while content formatted once is measured or laid out again; the formatter then
    // drops most errors, which the first layout has already reported.
    bool isReformatting() const noexcept { return m_reformatting; }
    void setReformatting(bool reformatting) noexcept { m_reformatting = reformatting; }

private:
    bool m_reformatting = false;
};

} // namespace DroEngine
