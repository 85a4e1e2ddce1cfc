// What the area-tree tests share: a fixture with an area tree and an FO tree to make areas and
// their generating FOs from, and the saved form of a tree read back as a dump.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "AreaTree.h"
#include "common/KvNameEnum.h"
#include "fotree/FOTree.h"
#include "support/TestText.h"

namespace DroEngine::test {

class AreaFixture : public ::testing::Test {
protected:
    KvPtr<Area> make(KvNameEnum kind, FObject* fo = nullptr) { return tree->createArea(KvName(kind), fo); }
    // An FO of the element, not attached; fails the test when no FO class makes it.
    KvPtr<FObject> makeFO(KvNameEnum element);
    // Sets a specified value of the FO, as the property assigner would.
    static void specify(FObject* fo, KvNameEnum property, const KvValue& value);
    // A value the FO answers without having it specified.
    static void compute(FObject* fo, KvNameEnum property, const KvValue& value);
    // Writes the property as attribute text of the document and evaluates it as entering the
    // FO does, so that the FO holds the value a real document gives it.
    static void write(FObject* fo, KvNameEnum property, const char16_t* text);

    KvPtr<AreaTree> tree{new AreaTree()};
    KvPtr<FOTree> foTree{new FOTree()};
};

// The area-tree file the tree saves (the whole tree, or the root around one node), read back
// as plain XML and dumped: the header comment, then one element a line with its attributes
// sorted, every value as the text written. Fails the test when nothing was written.
std::string savedDump(AreaTree* tree, KvNode* node = nullptr);

using droengine_test::utf8;

} // namespace DroEngine::test
