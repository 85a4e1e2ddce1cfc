/*
 * Steps through a subtree both ways by following links from the current node; a null m_current
 * means before the root, while m_ended means past the last node, with m_current left where it was.
 */
#include "common/KvNodeIterator.h"

KvNode* KvNodeIterator::nextNode()
{
    if (!m_root || m_ended)
        return nullptr;
    KvNode* n = m_current.get();
    if (!n) {
        m_current = m_root;
        return m_root.get();
    }
    if (KvNode* c = n->getFirstChild()) {
        m_current = c;
        return c;
    }
    // Climbing stops at the root, so the root's own siblings stay outside the walk.
    while (n && n != m_root.get()) {
        if (KvNode* s = n->getNextSibling()) {
            m_current = s;
            return s;
        }
        n = n->getParentNode();
    }
    m_ended = true;
    return nullptr;
}

KvNode* KvNodeIterator::previousNode()
{
    if (!m_root)
        return nullptr;
    if (m_ended) {
        // From the end: the last node in document order.
        m_ended = false;
        KvNode* n = m_root.get();
        while (KvNode* last = n->getLastChild())
            n = last;
        m_current = n;
        return n;
    }
    KvNode* n = m_current.get();
    if (!n)
        return nullptr;
    if (n == m_root.get()) {
        // Back before the root: the following nextNode call returns the root again.
        m_current = nullptr;
        return nullptr;
    }
    if (KvNode* p = n->getPreviousSibling()) {
        while (KvNode* last = p->getLastChild())
            p = last;
        m_current = p;
        return p;
    }
    m_current = n->getParentNode();
    return m_current.get();
}
