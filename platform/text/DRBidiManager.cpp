/*
 * Keeps the embedding state in which text is met and resolves the levels of a DRBidiInfo against
 * it. The state is a stack of levels with override classes, and statusPosition selects the entry
 * in force. Resolution runs as resolveExplicit, resolveWeak, resolveNeutrals and resolveImplicit,
 * in that order; m_phase makes a call that comes early or twice return without effect. The first
 * step sets embedding levels and builds the isolating run sequences, the next two rewrite the
 * working types along those sequences, and the last turns types into final levels. Resolving
 * changes the info but not the manager.
 */
#include "text/DRBidiManager.h"

#include <algorithm>

#include <unicode/uchar.h>

#include "common/KvWritingMode.h"

namespace DroText {

namespace {

// The deepest embedding level of UAX #9 (max_depth) and the size of its bracket stack (BD16).
constexpr int32_t kMaxDepth = 125;
constexpr size_t kMaxBracketStack = 63;

constexpr uint8_t L = U_LEFT_TO_RIGHT;
constexpr uint8_t R = U_RIGHT_TO_LEFT;
constexpr uint8_t EN = U_EUROPEAN_NUMBER;
constexpr uint8_t ES = U_EUROPEAN_NUMBER_SEPARATOR;
constexpr uint8_t ET = U_EUROPEAN_NUMBER_TERMINATOR;
constexpr uint8_t AN = U_ARABIC_NUMBER;
constexpr uint8_t CS = U_COMMON_NUMBER_SEPARATOR;
constexpr uint8_t B = U_BLOCK_SEPARATOR;
constexpr uint8_t S = U_SEGMENT_SEPARATOR;
constexpr uint8_t WS = U_WHITE_SPACE_NEUTRAL;
constexpr uint8_t ON = U_OTHER_NEUTRAL;
constexpr uint8_t LRE = U_LEFT_TO_RIGHT_EMBEDDING;
constexpr uint8_t LRO = U_LEFT_TO_RIGHT_OVERRIDE;
constexpr uint8_t AL = U_RIGHT_TO_LEFT_ARABIC;
constexpr uint8_t RLE = U_RIGHT_TO_LEFT_EMBEDDING;
constexpr uint8_t RLO = U_RIGHT_TO_LEFT_OVERRIDE;
constexpr uint8_t PDF = U_POP_DIRECTIONAL_FORMAT;
constexpr uint8_t NSM = U_DIR_NON_SPACING_MARK;
constexpr uint8_t BN = U_BOUNDARY_NEUTRAL;
constexpr uint8_t FSI = U_FIRST_STRONG_ISOLATE;
constexpr uint8_t LRI = U_LEFT_TO_RIGHT_ISOLATE;
constexpr uint8_t RLI = U_RIGHT_TO_LEFT_ISOLATE;
constexpr uint8_t PDI = U_POP_DIRECTIONAL_ISOLATE;

// L has the value 0, so "no direction" needs a marker outside the range of the classes.
constexpr uint8_t kNone = 0xFF;

bool isIsolateInitiator(uint8_t t) { return t == LRI || t == RLI || t == FSI; }
bool isIsolateControl(uint8_t t) { return isIsolateInitiator(t) || t == PDI; }
bool isNeutralOrIsolate(uint8_t t) { return t == B || t == S || t == WS || t == ON || isIsolateControl(t); }
// Odd levels run right to left: level 1 gives R, level 2 gives L.
uint8_t dirOf(int32_t level) { return (level & 1) ? R : L; }

// The strong direction a resolved type stands for in N0-N2: numbers count as R.
uint8_t strongOf(uint8_t t)
{
    if (t == L)
        return L;
    if (t == R || t == EN || t == AN)
        return R;
    return kNone;
}

int32_t clampLevel(int32_t level) { return std::clamp(level, 0, kMaxDepth); }

// U+2329 and U+232A are canonically equivalent to U+3008 and U+3009 and pair with them.
UChar32 canonicalBracket(UChar32 c)
{
    if (c == 0x2329)
        return 0x3008;
    if (c == 0x232A)
        return 0x3009;
    return c;
}

}  // namespace

DRBidiManager::DRBidiManager(int32_t initialLevel)
{
    // The stack keeps at least this one entry through all later pops and resets. getLastLevel and
    // getLastOverrideClass depend on it, since they clamp their index to the last entry.
    m_stack.push_back({clampLevel(initialLevel), U_OTHER_NEUTRAL});
}

int32_t DRBidiManager::getLastLevel() const
{
    // The entry in force is the one at statusPosition, not the top of the stack: a status added by
    // pushCurrentStatus counts only once pushCurrentStatusPos has run. A position outside the
    // stack reads the nearest end.
    const auto last = static_cast<int32_t>(m_stack.size()) - 1;
    return m_stack[std::clamp(statusPosition, 0, last)].level;
}

int32_t DRBidiManager::getLastOverrideClass() const
{
    const auto last = static_cast<int32_t>(m_stack.size()) - 1;
    return m_stack[std::clamp(statusPosition, 0, last)].overrideClass;
}

void DRBidiManager::pushCurrentStatus(EmbedAndOverride status)
{
    // A level of 130 is stored as 125 and a negative one as 0. An override class other than L or R
    // becomes ON, which resolveExplicit reads as "no override".
    status.level = clampLevel(status.level);
    if (status.overrideClass != U_LEFT_TO_RIGHT && status.overrideClass != U_RIGHT_TO_LEFT)
        status.overrideClass = U_OTHER_NEUTRAL;
    m_stack.push_back(status);
}

void DRBidiManager::pushCurrentStatusPos()
{
    statusPosition = static_cast<int32_t>(m_stack.size()) - 1;
}

void DRBidiManager::popCurrentStatusPos(int32_t position)
{
    if (position < 0 || position >= static_cast<int32_t>(m_stack.size()))
        return;
    // Never below the paragraph reset in force: an unmatched leave must not undo a block.
    if (!m_resets.empty())
        position = std::max(position, static_cast<int32_t>(m_resets.back().stackSize));
    // position is the index of the entry that stays on top, so 2 leaves three entries. The
    // stackSize used as the lower limit was taken before the reset pushed its entry, which makes
    // it the index of that entry.
    m_stack.resize(static_cast<size_t>(position) + 1);
    statusPosition = position;
}

int32_t DRBidiManager::pushResetEmbedLevel(int32_t directionCode)
{
    const bool rtl = KvWritingMode(static_cast<uint32_t>(directionCode)).isRtlOrBtt();
    // The size has to be taken before the push: it is then both the index of the new entry and the
    // size that popResetEmbedLevel cuts back to. The override fields are saved too, as
    // overrideLevel is cleared below.
    m_resets.push_back({m_stack.size(), statusPosition, overrideLevel, overrideDirection});
    m_stack.push_back({rtl ? 1 : 0, U_OTHER_NEUTRAL});
    statusPosition = static_cast<int32_t>(m_stack.size()) - 1;
    overrideLevel = -1;
    return getLastLevel();
}

void DRBidiManager::popResetEmbedLevel()
{
    if (m_resets.empty())
        return;
    const Reset r = m_resets.back();
    m_resets.pop_back();
    // Cutting back to the saved size also drops statuses that were pushed inside the block and not
    // popped there.
    m_stack.resize(std::max<size_t>(r.stackSize, 1));
    statusPosition = r.statusPosition;
    overrideLevel = r.overrideLevel;
    overrideDirection = r.overrideDirection;
}

void DRBidiManager::initEmbedLevel(bool rtl)
{
    m_stack.assign(1, {rtl ? 1 : 0, U_OTHER_NEUTRAL});
    // Pending resets refer to the stack that was just replaced. With them gone, popResetEmbedLevel
    // does nothing until a new reset is pushed.
    m_resets.clear();
    statusPosition = 0;
    overrideLevel = -1;
    overrideDirection = rtl ? 1 : 2;
}

void DRBidiManager::pushEmbedLevel(bool rtl)
{
    pushResetEmbedLevel(rtl ? 1 : 0);
}

// Rules X1-X8 (explicit levels and directions), X9 (removal of embedding controls and BN) and
// X10 (level runs and isolating run sequences with their sos and eos).
void DRBidiManager::resolveExplicit(DRBidiInfo& info) const
{
    if (info.m_phase != 0)
        return;
    info.m_phase = 1;
    const int32_t base = getLastLevel();
    const auto baseOverride = static_cast<uint8_t>(getLastOverrideClass());
    info.m_baseLevel = base;
    auto& chars = info.m_chars;
    const int32_t n = info.getCount();

    // Without level data the levels are filled in directly: base for the text, -1 for context. No
    // sequences are built, and setting the phase to 4 makes the three later steps return at once.
    if (!info.m_hasLevelData) {
        for (auto& c : chars) {
            c.level = static_cast<int8_t>((c.flags & DRBidiInfo::kContext) ? -1 : base);
            // BN and B are left unmarked, as in the full path below, where their cases do not call
            // applyOverride.
            if (baseOverride != ON && c.cls != BN && c.cls != B)
                c.flags |= DRBidiInfo::kOverridden;
        }
        info.m_phase = 4;
        return;
    }

    struct Entry {
        int32_t level;
        uint8_t override;
        bool isolate;
    };
    // Each push raises the level by at least 1 and is refused above 125, so starting from level 0
    // no more than 126 entries are in use.
    Entry stack[kMaxDepth + 2];
    int32_t depth = 0;
    // The two overflow counters record openers that got no stack entry, so that their closers are
    // used up without popping an entry that belongs to another opener. validIsolates counts the
    // isolate entries on the stack and tells a PDI whether there is one to close.
    int32_t overflowIsolates = 0;
    int32_t overflowEmbeddings = 0;
    int32_t validIsolates = 0;
    auto resetStack = [&](int32_t level, uint8_t override) {
        stack[0] = {level, override, false};
        depth = 1;
        overflowIsolates = overflowEmbeddings = validIsolates = 0;
    };
    auto applyOverride = [&](DRBidiInfo::Char& c, const Entry& e) {
        if (e.override != ON) {
            c.type = e.override;
            c.flags |= DRBidiInfo::kOverridden;
        }
    };
    resetStack(base, baseOverride);

    // BD9: for each isolate initiator the position of its matching PDI, or the end of its
    // paragraph (a paragraph separator or the end of the text) when it has none.
    std::vector<int32_t> isolateEnd(static_cast<size_t>(n), -1);
    {
        std::vector<int32_t> open;
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t cls = chars[i].cls;
            if (chars[i].flags & DRBidiInfo::kTrail)
                continue;
            if (isIsolateInitiator(cls)) {
                open.push_back(i);
            } else if (cls == PDI && !open.empty()) {
                // The latest open initiator gets the PDI. In LRI a RLI b PDI c PDI, isolateEnd
                // becomes 4 for the RLI at 2 and 6 for the LRI at 0.
                isolateEnd[open.back()] = i;
                open.pop_back();
            } else if (cls == B) {
                for (const int32_t o : open)
                    isolateEnd[o] = i;
                open.clear();
            }
        }
        for (const int32_t o : open)
            isolateEnd[o] = n;
    }
    // P2 and P3 for the text of an FSI: nested isolates are jumped over, so that every
    // character is looked at by one FSI at most.
    auto isolateIsRtl = [&](int32_t fsi) {
        for (int32_t j = fsi + 1; j < isolateEnd[fsi]; ++j) {
            const uint8_t cls = chars[j].cls;
            if (cls == L)
                return false;
            if (cls == R || cls == AL)
                return true;
            // The loop's own ++j then steps past the matching PDI. A nested isolate without a PDI
            // ends where the outer one does, which finishes the loop.
            if (isIsolateInitiator(cls))
                j = isolateEnd[j];
        }
        return false;
    };

    size_t segment = 1;
    for (int32_t i = 0; i < n; ++i) {
        for (; segment < info.m_segments.size() && info.m_segments[segment].start <= i; ++segment) {
            const auto& s = info.m_segments[segment];
            // Appended text starts on a fresh stack at its own level, so embeddings left open
            // before it do not reach into it. Context, at level -1, keeps the stack and is
            // resolved as a continuation of the text before it.
            if (s.level >= 0)
                resetStack(s.level, s.override ? dirOf(s.level) : ON);
        }
        DRBidiInfo::Char& c = chars[i];
        if (c.flags & DRBidiInfo::kTrail)
            continue;
        // A push writes the slot above, so top stays valid through it. The PDI case reads
        // stack[depth - 1] again instead, because after popping it needs the level outside the
        // isolate.
        const Entry& top = stack[depth - 1];
        switch (c.cls) {
        case RLE:
        case LRE:
        case RLO:
        case LRO: {
            const bool rtl = c.cls == RLE || c.cls == RLO;
            const bool isOverride = c.cls == RLO || c.cls == LRO;
            // This picks the next higher odd level for right-to-left and the next higher even one
            // for left-to-right. From 0, RLE gives 1 and LRE gives 2; from 1, RLE gives 3 and LRE
            // gives 2.
            const int32_t level = rtl ? ((top.level + 1) | 1) : ((top.level + 2) & ~1);
            c.level = static_cast<int8_t>(top.level);
            c.type = BN;
            c.flags |= DRBidiInfo::kRemoved;
            // Inside an overflowed isolate a refused embedding is not counted either, since a PDF
            // met there is ignored as well.
            if (level <= kMaxDepth && overflowIsolates == 0 && overflowEmbeddings == 0)
                stack[depth++] = {level, isOverride ? (rtl ? R : L) : ON, false};
            else if (overflowIsolates == 0)
                ++overflowEmbeddings;
            break;
        }
        case RLI:
        case LRI:
        case FSI: {
            // The initiator belongs to the text around the isolate, so it takes the level and
            // override of top before the new entry is pushed. The new entry carries no override:
            // an outer one does not reach the isolated text.
            c.level = static_cast<int8_t>(top.level);
            applyOverride(c, top);
            const bool rtl = c.cls == RLI || (c.cls == FSI && isolateIsRtl(i));
            const int32_t level = rtl ? ((top.level + 1) | 1) : ((top.level + 2) & ~1);
            if (level <= kMaxDepth && overflowIsolates == 0 && overflowEmbeddings == 0) {
                ++validIsolates;
                stack[depth++] = {level, ON, true};
            } else {
                ++overflowIsolates;
            }
            break;
        }
        case PDI:
            if (overflowIsolates > 0) {
                --overflowIsolates;
            } else if (validIsolates > 0) {
                // Closing an isolate also closes the embeddings left open inside it: refused ones
                // by clearing their count, valid ones by popping down to the isolate's entry.
                // validIsolates being above 0 is what guarantees that the loop finds such an
                // entry.
                overflowEmbeddings = 0;
                while (!stack[depth - 1].isolate)
                    --depth;
                --depth;
                --validIsolates;
            }
            c.level = static_cast<int8_t>(stack[depth - 1].level);
            applyOverride(c, stack[depth - 1]);
            break;
        case PDF:
            c.level = static_cast<int8_t>(top.level);
            c.type = BN;
            c.flags |= DRBidiInfo::kRemoved;
            // A PDF in an overflowed isolate does nothing. Otherwise it undoes a refused embedding
            // first, then a real one, but it never pops an isolate's entry or the bottom one.
            if (overflowIsolates > 0) {
            } else if (overflowEmbeddings > 0) {
                --overflowEmbeddings;
            } else if (!top.isolate && depth >= 2) {
                --depth;
            }
            break;
        case B:
            // A paragraph separator ends every embedding, override and isolate.
            c.level = static_cast<int8_t>(base);
            resetStack(base, baseOverride);
            break;
        case BN:
            c.level = static_cast<int8_t>(top.level);
            c.flags |= DRBidiInfo::kRemoved;
            break;
        default:
            c.level = static_cast<int8_t>(top.level);
            applyOverride(c, top);
            break;
        }
    }

    // The characters the rest of the algorithm sees.
    std::vector<int32_t> kept;
    kept.reserve(static_cast<size_t>(n));
    // Neighbours in kept can lie apart in the text: for a RLE b it holds 0 and 2. Later steps look
    // at neighbours in this order, so removed characters and trail units cannot come between two
    // types.
    for (int32_t i = 0; i < n; ++i) {
        if ((chars[i].flags & (DRBidiInfo::kRemoved | DRBidiInfo::kTrail)) == 0)
            kept.push_back(i);
    }
    const auto keptCount = static_cast<int32_t>(kept.size());

    // The PDIs that match an initiator (they continue its isolating run sequence).
    std::vector<bool> matchedPDI(static_cast<size_t>(n), false);
    for (int32_t i = 0; i < n; ++i) {
        // For an initiator without a PDI the stored end is n or the index of a B, hence the range
        // and class tests.
        const int32_t end = isolateEnd[i];
        if (end >= 0 && end < n && chars[end].cls == PDI)
            matchedPDI[end] = true;
    }

    // Level runs as ranges of kept; a paragraph separator also ends its run.
    struct Run {
        int32_t begin;
        int32_t end;
    };
    std::vector<Run> runs;
    // Maps a character index to the run that begins there, or -1. The chaining below uses it to
    // get from an initiator to the run its PDI opens.
    std::vector<int32_t> runStartingAt(static_cast<size_t>(n), -1);
    for (int32_t k = 0; k < keptCount;) {
        const int32_t begin = k;
        const int8_t level = chars[kept[k]].level;
        ++k;
        while (k < keptCount && chars[kept[k]].level == level && chars[kept[k - 1]].cls != B)
            ++k;
        runStartingAt[kept[begin]] = static_cast<int32_t>(runs.size());
        runs.push_back({begin, k});
    }

    info.m_seqIndex.clear();
    info.m_seqIndex.reserve(kept.size());
    info.m_sequences.clear();
    for (const Run& first : runs) {
        if (matchedPDI[kept[first.begin]])
            continue;  // continues the sequence of its isolate initiator
        DRBidiInfo::Sequence seq;
        seq.begin = static_cast<int32_t>(info.m_seqIndex.size());
        seq.level = chars[kept[first.begin]].level;
        const Run* run = &first;
        int32_t lastKept;
        // In a RLI b PDI c at level 0 the runs are a RLI, then b, then PDI c. The first and third
        // are chained into one sequence and b gets its own, so the isolated text and the text
        // around it do not influence each other.
        for (;;) {
            for (int32_t k = run->begin; k < run->end; ++k)
                info.m_seqIndex.push_back(kept[k]);
            lastKept = run->end - 1;
            const int32_t last = kept[lastKept];
            const int32_t pdi = isIsolateInitiator(chars[last].cls) ? isolateEnd[last] : -1;
            if (pdi < 0 || pdi >= n || !matchedPDI[pdi] || runStartingAt[pdi] < 0)
                break;
            run = &runs[runStartingAt[pdi]];
        }
        seq.end = static_cast<int32_t>(info.m_seqIndex.size());
        // At either end of the text base stands in for the missing neighbour. A run at level 1
        // between runs at level 0 compares 1 with 0 on both sides, so its sos and eos are both R.
        const int32_t prevLevel = first.begin > 0 ? chars[kept[first.begin - 1]].level : base;
        int32_t nextLevel = base;
        // A sequence that ends in an initiator has found no PDI to continue with. Its eos is then
        // taken against base, not against the isolated text that follows.
        if (!isIsolateInitiator(chars[kept[lastKept]].cls) && lastKept + 1 < keptCount)
            nextLevel = chars[kept[lastKept + 1]].level;
        seq.sos = dirOf(std::max(prevLevel, seq.level));
        seq.eos = dirOf(std::max(nextLevel, seq.level));
        info.m_sequences.push_back(seq);
    }
}

// Rules W1-W7 over each isolating run sequence.
void DRBidiManager::resolveWeak(DRBidiInfo& info) const
{
    if (info.m_phase != 1)
        return;
    info.m_phase = 2;
    auto& chars = info.m_chars;
    for (const auto& seq : info.m_sequences) {
        // k counts positions in the sequence and idx turns them into character indices. k - 1 and
        // k + 1 are therefore neighbours for the rules even when an isolate or removed controls
        // lie between them in the text.
        const int32_t* idx = info.m_seqIndex.data() + seq.begin;
        const int32_t m = seq.end - seq.begin;
        auto type = [&](int32_t k) -> uint8_t& { return chars[idx[k]].type; };

        // W1: a non-spacing mark takes the type before it (ON after an isolate control).
        uint8_t prev = seq.sos;
        // prev is set after the rewrite, so in R NSM NSM both marks become R. A mark at the start
        // of the sequence takes sos.
        for (int32_t k = 0; k < m; ++k) {
            uint8_t& t = type(k);
            if (t == NSM)
                t = prev;
            prev = isIsolateControl(t) ? ON : t;
        }
        // W2, W3: European numbers after Arabic letters are Arabic numbers; AL becomes R.
        uint8_t lastStrong = seq.sos;
        for (int32_t k = 0; k < m; ++k) {
            uint8_t& t = type(k);
            if (t == L || t == R || t == AL)
                lastStrong = t;
            else if (t == EN && lastStrong == AL)
                t = AN;
        }
        // This needs a loop of its own after W2, which must still tell the two apart: digits after
        // AL become AN, while digits after R stay EN.
        for (int32_t k = 0; k < m; ++k) {
            if (type(k) == AL)
                type(k) = R;
        }
        // W4: a single separator between two numbers of one kind joins them.
        for (int32_t k = 1; k + 1 < m; ++k) {
            // Both neighbours must be numbers: 1,2 becomes three EN, but in 1,,2 each comma has
            // another comma beside it and neither changes. ES joins only European numbers, CS also
            // Arabic ones.
            uint8_t& t = type(k);
            const uint8_t before = type(k - 1);
            const uint8_t after = type(k + 1);
            if (t == ES && before == EN && after == EN)
                t = EN;
            else if (t == CS && before == after && (before == EN || before == AN))
                t = before;
        }
        // W5: terminators next to a European number become European numbers.
        for (int32_t k = 0; k < m;) {
            if (type(k) != ET) {
                ++k;
                continue;
            }
            // The whole run of terminators is collected before deciding, because the number may
            // come after it: in $$5 both signs become EN. An AN next to the run has no effect.
            const int32_t start = k;
            while (k < m && type(k) == ET)
                ++k;
            if ((start > 0 && type(start - 1) == EN) || (k < m && type(k) == EN)) {
                for (int32_t j = start; j < k; ++j)
                    type(j) = EN;
            }
        }
        // W6: remaining separators and terminators are neutral.
        for (int32_t k = 0; k < m; ++k) {
            uint8_t& t = type(k);
            if (t == ES || t == ET || t == CS)
                t = ON;
        }
        // W7: European numbers in left-to-right context are L.
        lastStrong = seq.sos;
        // At level 0 digits at the start of the text see sos L, become L and stay at level 0.
        // After an R they remain EN, and resolveImplicit lifts them to level 2.
        for (int32_t k = 0; k < m; ++k) {
            uint8_t& t = type(k);
            if (t == L || t == R)
                lastStrong = t;
            else if (t == EN && lastStrong == L)
                t = L;
        }
    }
}

// Rules N0 (paired brackets), N1 and N2 over each isolating run sequence.
void DRBidiManager::resolveNeutrals(DRBidiInfo& info) const
{
    if (info.m_phase != 2)
        return;
    info.m_phase = 3;
    auto& chars = info.m_chars;
    struct Opening {
        UChar32 closer;
        int32_t position;
    };
    struct Pair {
        int32_t open;
        int32_t close;
    };
    std::vector<Opening> openings;
    std::vector<Pair> pairs;
    for (const auto& seq : info.m_sequences) {
        const int32_t* idx = info.m_seqIndex.data() + seq.begin;
        const int32_t m = seq.end - seq.begin;
        auto type = [&](int32_t k) -> uint8_t& { return chars[idx[k]].type; };
        const uint8_t e = dirOf(seq.level);

        // BD16: bracket pairs among the characters that are still ON.
        openings.clear();
        pairs.clear();
        for (int32_t k = 0; k < m; ++k) {
            // An overridden bracket has type L or R by now and so takes no part in pairing.
            if (type(k) != ON)
                continue;
            // Trail units were kept out of the sequences, so idx[k] is the first unit of its
            // character and char32At returns the whole code point.
            const UChar32 c = info.m_text.char32At(idx[k]);
            const auto bpt = u_getIntPropertyValue(c, UCHAR_BIDI_PAIRED_BRACKET_TYPE);
            if (bpt == U_BPT_OPEN) {
                if (openings.size() == kMaxBracketStack)
                    break;
                openings.push_back({canonicalBracket(u_getBidiPairedBracket(c)), k});
            } else if (bpt == U_BPT_CLOSE) {
                const UChar32 closer = canonicalBracket(c);
                // The search runs from the latest opener back, and a match discards the openers
                // above it. In ( [ ) ] the round brackets pair and the [ is dropped, so the ]
                // finds no partner.
                for (size_t j = openings.size(); j-- > 0;) {
                    if (openings[j].closer == closer) {
                        pairs.push_back({openings[j].position, k});
                        openings.resize(j);
                        break;
                    }
                }
            }
        }
        // Pairs were recorded in the order of their closers, inner before outer. N0 must take them
        // by opener, because the direction given to an outer bracket counts as context for the
        // pairs inside it.
        std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.open < b.open; });

        // N0: a pair takes the embedding direction when it holds that direction, else the
        // opposite one when it holds it and the context before agrees.
        for (const Pair& p : pairs) {
            bool hasE = false;
            bool hasOpposite = false;
            // One type in the embedding direction settles the pair, so the scan stops there.
            // hasOpposite matters only when the scan reaches the closer without finding one.
            for (int32_t k = p.open + 1; k < p.close && !hasE; ++k) {
                const uint8_t s = strongOf(type(k));
                if (s == e)
                    hasE = true;
                else if (s != kNone)
                    hasOpposite = true;
            }
            uint8_t set = kNone;
            if (hasE) {
                set = e;
            } else if (hasOpposite) {
                // The nearest strong type before the opener decides, or sos if there is none. At
                // level 0, R ( R ) gives both brackets R, while in L ( R ) they become L.
                uint8_t before = seq.sos;
                for (int32_t k = p.open - 1; k >= 0; --k) {
                    const uint8_t s = strongOf(type(k));
                    if (s != kNone) {
                        before = s;
                        break;
                    }
                }
                set = before != e ? before : e;
            }
            // With nothing strong inside, the brackets stay ON and are resolved as ordinary
            // neutrals by N1 and N2.
            if (set == kNone)
                continue;
            for (const int32_t bracket : {p.open, p.close}) {
                type(bracket) = set;
                // W1 gave these marks the ON of their bracket, so they have to change along with
                // it. The original class is tested because type no longer says NSM.
                for (int32_t k = bracket + 1; k < m && chars[idx[k]].cls == NSM; ++k)
                    type(k) = set;
            }
        }

        // N1, N2: a neutral sequence between two strong types of one direction takes it; any
        // other takes the embedding direction.
        for (int32_t k = 0; k < m;) {
            if (!isNeutralOrIsolate(type(k))) {
                ++k;
                continue;
            }
            const int32_t start = k;
            while (k < m && isNeutralOrIsolate(type(k)))
                ++k;
            // Numbers count as R here, and sos and eos stand in at the ends. At level 0 a space
            // between R and a remaining EN becomes R, while one between L and R takes the
            // embedding direction L.
            const uint8_t before = start > 0 ? strongOf(type(start - 1)) : seq.sos;
            const uint8_t after = k < m ? strongOf(type(k)) : seq.eos;
            const uint8_t set = (before == after && before != kNone) ? before : e;
            for (int32_t j = start; j < k; ++j)
                type(j) = set;
        }
    }
}

// Rules I1 and I2, then L1: separators, and white space before them or at the end of the
// text, return to the level of the paragraph.
void DRBidiManager::resolveImplicit(DRBidiInfo& info) const
{
    if (info.m_phase != 3)
        return;
    info.m_phase = 4;
    auto& chars = info.m_chars;
    for (const int32_t i : info.m_seqIndex) {
        DRBidiInfo::Char& c = chars[i];
        // From level 0, R goes to 1 and numbers go to 2; from level 1, L and numbers go to 2 and R
        // stays. The highest result is 126, reached from 124 or 125, which still fits int8_t.
        if ((c.level & 1) == 0) {
            if (c.type == R)
                c.level = static_cast<int8_t>(c.level + 1);
            else if (c.type == AN || c.type == EN)
                c.level = static_cast<int8_t>(c.level + 2);
        } else if (c.type == L || c.type == EN || c.type == AN) {
            c.level = static_cast<int8_t>(c.level + 1);
        }
    }

    const int32_t n = info.getCount();
    const auto base = static_cast<int8_t>(info.m_baseLevel);
    // Removed characters were in no sequence, so this pass has to follow I1 and I2 to copy final
    // levels. Those with nothing before them take base.
    int8_t prevLevel = base;
    for (int32_t i = 0; i < n; ++i) {
        DRBidiInfo::Char& c = chars[i];
        if ((c.flags & (DRBidiInfo::kRemoved | DRBidiInfo::kTrail)) == DRBidiInfo::kRemoved)
            c.level = prevLevel;
        else if ((c.flags & DRBidiInfo::kTrail) == 0)
            prevLevel = c.level;
    }

    int32_t spaceStart = -1;
    for (int32_t i = 0; i < n; ++i) {
        const DRBidiInfo::Char& c = chars[i];
        if (c.flags & DRBidiInfo::kTrail)
            continue;
        // The original class is tested because the working types have been rewritten to directions
        // by now. Isolate controls and removed characters count as part of the white space, so
        // they do not interrupt a stretch of it.
        if (c.cls == WS || isIsolateControl(c.cls) || (c.flags & DRBidiInfo::kRemoved)) {
            if (spaceStart < 0)
                spaceStart = i;
        } else if (c.cls == S || c.cls == B) {
            // In a, space, space, tab the stretch starts at 1, so entries 1 to 3 go back to base.
            // With no space before the separator only the separator itself changes.
            for (int32_t j = spaceStart < 0 ? i : spaceStart; j <= i; ++j)
                chars[j].level = base;
            spaceStart = -1;
        } else {
            spaceStart = -1;
        }
    }
    // When context was appended, white space at the end keeps the level resolved for it.
    if (spaceStart >= 0 && !info.m_hasContext) {
        for (int32_t j = spaceStart; j < n; ++j)
            chars[j].level = base;
    }

    // Context kept real levels until here so that it could influence the text before it. Its test
    // comes first, so its trail units also read -1. Going upwards means that the lead at i - 1 is
    // final before its trail copies it.
    for (int32_t i = 0; i < n; ++i) {
        DRBidiInfo::Char& c = chars[i];
        if (c.flags & DRBidiInfo::kContext)
            c.level = -1;
        else if ((c.flags & DRBidiInfo::kTrail) && i > 0)
            c.level = chars[i - 1].level;
    }
}

}  // namespace DroText
