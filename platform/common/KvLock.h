// Engine locks. Every lock may be taken again by the thread that holds it, since engine code
// calls back into objects whose lock it already holds.
#pragma once

#include <mutex>

class KvLock {
public:
    KvLock() = default;
    // A copy of an object that holds a lock gets a lock of its own, unlocked.
    KvLock(const KvLock&) {}
    KvLock& operator=(const KvLock&) { return *this; }

    void lock() const { m_mutex.lock(); }
    void unlock() const { m_mutex.unlock(); }
    bool tryLock() const { return m_mutex.try_lock(); }

private:
    mutable std::recursive_mutex m_mutex;
};

// Holds a lock for its scope; a null lock holds nothing.
class KvMutex {
public:
    explicit KvMutex(const KvLock& lock) : m_lock(&lock) { m_lock->lock(); }
    explicit KvMutex(const KvLock* lock) : m_lock(lock)
    {
        if (m_lock)
            m_lock->lock();
    }
    ~KvMutex() { unlock(); }
    KvMutex(const KvMutex&) = delete;
    KvMutex& operator=(const KvMutex&) = delete;

    // Releases the lock before the end of the scope.
    void unlock()
    {
        if (m_lock)
            m_lock->unlock();
        m_lock = nullptr;
    }

private:
    const KvLock* m_lock;
};
