// The chain of numbered lines of one numbering flow reference area. Its flow area owns it and
// makes it on demand; line numbering fills it.
#pragma once

namespace DroEngine {

class Area;

// Cuts the numbered lines inside the area out of their chain before the area is removed.
void unlinkNumberedLines(Area* area, bool recursive, bool keepNumbers);

class LineNumberChain {
public:
    LineNumberChain() = default;
    LineNumberChain(const LineNumberChain&) = delete;
    LineNumberChain& operator=(const LineNumberChain&) = delete;
};

} // namespace DroEngine
