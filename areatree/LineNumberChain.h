// The chain of numbered lines of one numbering flow reference area. Its flow area owns it and
// makes it on demand; line numbering fills it.
#pragma once

namespace DroEngine {

class LineNumberChain {
public:
    LineNumberChain() = default;
    LineNumberChain(const LineNumberChain&) = delete;
    LineNumberChain& operator=(const LineNumberChain&) = delete;
};

} // namespace DroEngine
