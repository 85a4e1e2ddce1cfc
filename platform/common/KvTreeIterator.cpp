/*
 * Walks a tree one visit at a time. The position is a pair: the current node and a flag telling
 * whether it is being left. nextNode() and previousNode() repeat single steps until a visit passes
 * the mode filter. A null node stands for either end: with the flag clear the walk has not begun,
 * with it set the walk is over. setNext() and skipSubtree() rely on one step back undoing one step
 * forward.
 */
#include "common/KvTreeIterator.h"

void KvTreeIterator::setRoot(KvNode* root, uint32_t mode)
{
    m_root = root;
    m_mode = mode;
    m_current = nullptr;
    m_leaving = false;
}

void KvTreeIterator::setCurrent(KvNode* node, bool leaving)
{
    m_current = node;
    m_leaving = leaving;
}

void KvTreeIterator::setNext(KvNode* node, bool leaving)
{
    setCurrent(node, leaving);
    // For a node P with children A and B, setNext(P, true) stands on leaving B, and the next
    // forward step leaves P. A null node is already an end state and needs no step.
    if (node)
        stepBackward();
}

void KvTreeIterator::skipSubtree()
{
    if (m_current && !m_leaving)
        setNext(m_current.get(), true);
}

void KvTreeIterator::stepForward()
{
    KvNode* n = m_current.get();
    if (!n) {
        if (!m_leaving && m_root)
            m_current = m_root; // start: enter the root
        return;
    }
    if (!m_leaving) {
        if (KvNode* c = n->getFirstChild()) {
            m_current = c;
            return;
        }
        m_leaving = true;
        return;
    }
    if (n == m_root.get()) {
        m_current = nullptr; // end
        return;
    }
    if (KvNode* s = n->getNextSibling()) {
        m_current = s;
        m_leaving = false;
        return;
    }
    // The flag stays set, so this is the parent's leaving visit.
    m_current = n->getParentNode();
    if (!m_current)
        m_leaving = true;
}

void KvTreeIterator::stepBackward()
{
    KvNode* n = m_current.get();
    if (!n) {
        if (m_leaving && m_root)
            m_current = m_root; // from the end: leave the root
        return;
    }
    if (m_leaving) {
        if (KvNode* c = n->getLastChild()) {
            m_current = c;
            return;
        }
        m_leaving = false;
        return;
    }
    if (n == m_root.get()) {
        m_current = nullptr; // before the start
        m_leaving = false;
        return;
    }
    if (KvNode* p = n->getPreviousSibling()) {
        m_current = p;
        m_leaving = true;
        return;
    }
    m_current = n->getParentNode();
    m_leaving = false;
}

bool KvTreeIterator::isReported() const
{
    KvNode* n = m_current.get();
    // Both ends count as reported; this is what stops the loops in nextNode() and previousNode().
    if (!n)
        return true;
    if ((m_mode & kElementsOnly) && !n->isElement())
        return false;
    return (m_mode & (m_leaving ? kReportLeaving : kReportEntering)) != 0;
}

KvNode* KvTreeIterator::nextNode()
{
    if (!m_root || (!m_current && m_leaving))
        return nullptr;
    if (!(m_mode & kEnteringAndLeaving))
        return nullptr;
    do
        stepForward();
    while (!isReported());
    return m_current.get();
}

KvNode* KvTreeIterator::previousNode()
{
    if (!m_root || (!m_current && !m_leaving))
        return nullptr;
    if (!(m_mode & kEnteringAndLeaving))
        return nullptr;
    do
        stepBackward();
    while (!isReported());
    return m_current.get();
}
