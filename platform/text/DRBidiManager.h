// The bidi state of a formatting walk: the embedding and override status stack that the
// bidi-override elements of the document push, the paragraph-level resets of blocks, and the
// phases of the Unicode Bidirectional Algorithm (UAX #9) run over a DRBidiInfo.
#pragma once

#include <cstdint>
#include <vector>

#include <unicode/uchar.h>

#include "common/KvObject.h"
#include "text/DRBidiInfo.h"

namespace DroText {

// One status entry: the embedding level and the override class of the characters under it
// (U_LEFT_TO_RIGHT or U_RIGHT_TO_LEFT for an override, U_OTHER_NEUTRAL for none).
struct EmbedAndOverride {
    int32_t level = 0;
    int32_t overrideClass = U_OTHER_NEUTRAL;
};

class DRBidiManager : public KvRCObject {
    KV_DECLARE_TYPE(DRBidiManager, KvRCObject, 0x6b1d3e52u)

public:
    explicit DRBidiManager(int32_t initialLevel = 0);

    // The embedding level in force: the level of the entry at the status position.
    int32_t getLastLevel() const;
    // The override class in force (U_OTHER_NEUTRAL when no override applies).
    int32_t getLastOverrideClass() const;

    // Pushes an entry above the one in force; it takes effect with pushCurrentStatusPos.
    void pushCurrentStatus(EmbedAndOverride status);
    // Makes the topmost entry the one in force (the status position follows it).
    void pushCurrentStatusPos();
    // Drops every entry above position and makes position the status position again; a
    // position outside the stack keeps the stack as it is.
    void popCurrentStatusPos(int32_t position);

    // A block starts a new paragraph: the level becomes 1 when the two-bit writing-mode code
    // is right-to-left or bottom-to-top, else 0, without the overrides around it. Returns the
    // level in force afterwards.
    int32_t pushResetEmbedLevel(int32_t directionCode);
    // Returns to the state before the matching pushResetEmbedLevel (nothing when none is open).
    void popResetEmbedLevel();

    // A fresh manager for content formatted away from its place: the base level becomes 1 or
    // 0 (everything pushed before is dropped) ...
    void initEmbedLevel(bool rtl);
    // ... and a paragraph reset of that direction is pushed above it.
    void pushEmbedLevel(bool rtl);

    // The phases of UAX #9 over a text, run in this order. resolveExplicit reads the level
    // and override in force as the text's starting state (rules X1-X10, isolating run
    // sequences); resolveWeak applies W1-W7, resolveNeutrals N0-N2, resolveImplicit I1-I2
    // and L1. A phase called out of order does nothing.
    void resolveExplicit(DRBidiInfo& info) const;
    void resolveWeak(DRBidiInfo& info) const;
    void resolveNeutrals(DRBidiInfo& info) const;
    void resolveImplicit(DRBidiInfo& info) const;

    // The strong class of a level: U_RIGHT_TO_LEFT for odd levels, U_LEFT_TO_RIGHT for even.
    static UCharDirection embeddingDir(int32_t level)
    {
        return (level & 1) ? U_RIGHT_TO_LEFT : U_LEFT_TO_RIGHT;
    }

    // Read and written directly by the engine: the level of the innermost entered
    // bidi-override (negative when none is open), its direction (1 right-to-left, 2
    // left-to-right) and the position of the status entry in force.
    int32_t overrideLevel = -1;
    int32_t overrideDirection = 2;
    int32_t statusPosition = 0;

private:
    struct Reset {
        size_t stackSize;
        int32_t statusPosition;
        int32_t overrideLevel;
        int32_t overrideDirection;
    };

    std::vector<EmbedAndOverride> m_stack;
    std::vector<Reset> m_resets;
};

}  // namespace DroText
