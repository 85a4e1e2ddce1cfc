// A document-order walk that visits each node twice, on entering it (before its children) and
// on leaving it (after them). The mode chooses which visits are reported; a walk can pass over
// a subtree and can be set back so that the next step makes a chosen visit again. Nodes are
// taken as they come: a walk over a tree that is still loading reads the input on as it goes.
#pragma once

#include <cstdint>

#include "common/KvNode.h"

class KvTreeIterator {
public:
    // Mode bits.
    static constexpr uint32_t kReportEntering = 0x1;
    static constexpr uint32_t kReportLeaving = 0x2;
    static constexpr uint32_t kElementsOnly = 0x4;   // pass over text, comments and PIs
    static constexpr uint32_t kEnteringAndLeaving = kReportEntering | kReportLeaving;

    KvTreeIterator() = default;
    explicit KvTreeIterator(KvNode* root, uint32_t mode = kEnteringAndLeaving) : m_root(root), m_mode(mode) {}

    void setRoot(KvNode* root, uint32_t mode = kEnteringAndLeaving);
    KvNode* getRoot() const noexcept { return m_root.get(); }
    uint32_t getMode() const noexcept { return m_mode; }

    // Steps to the next reported visit and returns its node; null at the end of the walk.
    KvNode* nextNode();
    // Steps back to the previous reported visit; null before the start.
    KvNode* previousNode();

    KvNode* getCurrentNode() const noexcept { return m_current.get(); }
    // True when the current visit is the leaving one.
    bool isLeaving() const noexcept { return m_leaving; }
    // Stands on the given visit without moving; the next step continues after it. A null node
    // with leaving means the walk is over; with entering, that it has not started.
    void setCurrent(KvNode* node, bool leaving);
    // Makes the next step make exactly the given visit: with (node, leaving) the node's
    // subtree is passed over, with (node, entering) the visit is repeated or resumed.
    void setNext(KvNode* node, bool leaving);
    // From an entering visit: the next step leaves the current node without its subtree.
    void skipSubtree();

private:
    // One step of the full walk (every node, both visits), forwards or backwards.
    void stepForward();
    void stepBackward();
    bool isReported() const;

    KvPtr<KvNode> m_root;
    KvPtr<KvNode> m_current;
    bool m_leaving = false;
    uint32_t m_mode = kEnteringAndLeaving;
};
