// A stable text dump of area trees for tests: one node a line in document order, indented two
// spaces a level, the element name and then its attributes sorted by name. Lengths are written
// in points with three decimals and every other number with three decimals too, so that a dump
// does not change with float noise below 0.001pt or with the order traits were set in.
//
//   AreaRoot is-first=true is-last=true version="301.4"
//     PageViewportArea abs-page-number=1 height=841.890pt ...
//
// Names and booleans are written bare, strings quoted with \" \\ \n \t and \uXXXX escapes,
// colours as their property text, compounds as {item:value;...} sorted by item name, arrays
// as [a b]. Attributes are what the area-tree writer saves: the element's finishAttributes
// runs first.
#pragma once

#include <string>

class KvNode;
class KvValue;

namespace DroEngine {
class AreaTree;
}

namespace droengine_test {

// The node and its subtree, the node at the given depth.
std::string dumpAreaSubtree(KvNode* node, int depth = 0);
// The whole tree: its document element and everything under it; empty without one.
std::string dumpAreaTree(DroEngine::AreaTree* tree);
// One attribute line of the node alone (no children, no indent, no newline).
std::string dumpAreaLine(KvNode* node);
// One value as the dump writes it.
std::string dumpValue(const KvValue& value);

} // namespace droengine_test
