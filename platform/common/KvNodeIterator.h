// Walks a subtree in document order: the root first, then every descendant. The iterator
// holds its root and current node, so removing nodes elsewhere does not leave it dangling.
#pragma once

#include "common/KvNode.h"

class KvNodeIterator {
public:
    KvNodeIterator() = default;
    explicit KvNodeIterator(KvNode* root) : m_root(root) {}

    // The next node in document order (the root on the first call), or null at the end.
    KvNode* nextNode();
    // The node before the current one, or null before the root.
    KvNode* previousNode();
    KvNode* getRoot() const noexcept { return m_root.get(); }
    KvNode* getCurrentNode() const noexcept { return m_current.get(); }
    void reset() { m_current = nullptr; m_ended = false; }

private:
    KvPtr<KvNode> m_root;
    KvPtr<KvNode> m_current;
    bool m_ended = false;
};
