// A formatter started on one page sequence whose flow holds the given content; pages, flow
// reference areas, blocks and lines are opened by hand, as pagination and block layout would.
#pragma once

#include <string>
#include <vector>

#include "Formatter.h"
#include "common/KvNameEnum.h"
#include "formatter/FContext.h"

namespace DroEngine::test {

std::string utf8(const UnicodeString& s);

struct LayoutFixture {
    KvPtr<Formatter> formatter{new Formatter()};
    FObject* sequence = nullptr;
    FObject* flow = nullptr;

    // flowContent goes inside fo:flow; sequenceAttributes onto fo:page-sequence.
    explicit LayoutFixture(const std::string& flowContent, const std::string& sequenceAttributes = "");
    FContext* ctx() const { return formatter->getFContext(); }
    // The n-th FO child of the flow (from 0).
    FObject* flowChild(int32_t n) const;
    // A new area of fo in the current area, begun.
    Area* open(FObject* fo, KvNameEnum kind);
    // A page numbered n with a flow reference area open in it (none with inFlow false).
    Area* openPage(int32_t n, bool inFlow = true);
    // Ends every open area up to and including the page.
    void closePage();
    // Every error queued so far, oldest first; the queue is emptied.
    std::vector<KvError> errors();
};

} // namespace DroEngine::test
