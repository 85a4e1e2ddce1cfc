// The chain of numbered lines of one numbering flow reference area, and the record by which a
// line-number text area takes part in it. Entries are line-number text areas and nested flow
// reference areas. Links hold their entry: an area dropped from the tree by a path that does not
// unlink it must not leave a dangling link; walks step over entries no longer in a flow.
#pragma once

#include <cstdint>

#include "common/KvName.h"
#include "common/KvObject.h"

namespace DroEngine {

class Area;
class LineArea;
class TextArea;
struct LineNumberParams;

struct LineNumberRecord {
    KvName position;          // the number's side as given when the area was made
    KvPtr<Area> next;         // the next entry of the chain
    int32_t number = 0;       // > 0 shown, 0 none, < 0 counted but hidden
    int32_t count = 0;        // the counter value the line took, for giving it back on removal
    bool needsRemake = false; // the number was moved here by an insertion
};

class LineNumberChain {
public:
    LineNumberChain() = default;
    LineNumberChain(const LineNumberChain&) = delete;
    LineNumberChain& operator=(const LineNumberChain&) = delete;

    // Links the entry at the end; a repeated header line goes before the body row it repeats.
    void append(Area* entry);

    KvPtr<Area> next; // the entry after this chain's flow area in an enclosing chain
    KvPtr<Area> first;
    KvPtr<Area> last;
};

// n when it is a shown number (at least start, on the interval), else 0.
int32_t isNumberedLine(const LineNumberParams& params, int32_t n);
// Fills a line-number text area of the line with the number n (see the record's number).
void makeLineNumberArea(TextArea* text, LineArea* line, int32_t n);
// Enters a filled line-number area into the chain of its numbering flow area.
void linkLineNumberArea(TextArea* text);
// Makes the flow area an entry of each enclosing numbering flow area's chain.
void propagateLineNumberChain(Area* flowArea);
// Cuts the numbered lines inside container out of their chain (the one of its numbering flow
// area, else of that area's previous continued one); newLast, when given, receives the entry
// that ends the chain now. True when something was cut.
bool unlinkNumberedLines(Area* container, bool keepCounter, Area** newLast);

} // namespace DroEngine
