// Fuzzes reading a saved area tree: loading, the document-wide traits a renderer reads, and
// saving what was read (which must load again).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "AreaTree.h"
#include "common/KvError.h"
#include "common/KvNameEnum.h"

using namespace DroEngine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    KvPtr<AreaTree> tree(new AreaTree());
    try {
        std::istringstream in(input);
        tree->load(in);
    } catch (const KvError&) {
        return 0;
    }
    if (Area* root = tree->getAreaRoot()) {
        (void)root->getDocumentInfo(KvName(KN_title));
        (void)root->getOutputVolumeInfo(KvName());
        KvPtr<AreaTree> other(new AreaTree());
        KvPtr<Area> otherRoot = other->createArea(KvName(KN_AreaRoot));
        other->appendChild(otherRoot.get());
        otherRoot->setBookmarkTree(1, root->getBookmarkTree());
    }
    std::ostringstream out;
    if (!tree->save(out))
        __builtin_trap();
    KvPtr<AreaTree> again(new AreaTree());
    try {
        std::istringstream in(out.str());
        again->load(in);
    } catch (const KvError&) {
        __builtin_trap(); // what was written must read again
    }
    return 0;
}
