// Engine locks. Every lock may be taken again by the thread that holds it, since engine code
// calls back into objects whose lock it already holds.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "common/KvAssert.h"

// Every FO holds three of these, so the lock is a futex-style word with its owner and depth
// (16 bytes) instead of a system recursive mutex (40 bytes, and a library call each way).
class KvLock {
public:
    KvLock() = default;
    // A copy of an object that holds a lock gets a lock of its own, unlocked.
    KvLock(const KvLock&) {}
    KvLock& operator=(const KvLock&) { return *this; }

    void lock() const
    {
        const std::thread::id self = std::this_thread::get_id();
        if (m_owner.load(std::memory_order_relaxed) == self) {
            ++m_depth;
            return;
        }
        uint32_t state = kFree;
        if (!m_state.compare_exchange_strong(state, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
            wait(state);
        m_owner.store(self, std::memory_order_relaxed);
        m_depth = 1;
    }

    void unlock() const
    {
        DR_ASSERT(m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id(),
                  "a lock is released by the thread that holds it");
        if (--m_depth != 0)
            return;
        m_owner.store(std::thread::id(), std::memory_order_relaxed);
        if (m_state.exchange(kFree, std::memory_order_release) == kContended)
            m_state.notify_one();
    }

    bool tryLock() const
    {
        const std::thread::id self = std::this_thread::get_id();
        if (m_owner.load(std::memory_order_relaxed) == self) {
            ++m_depth;
            return true;
        }
        uint32_t state = kFree;
        if (!m_state.compare_exchange_strong(state, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
            return false;
        m_owner.store(self, std::memory_order_relaxed);
        m_depth = 1;
        return true;
    }

private:
    enum : uint32_t { kFree = 0, kHeld = 1, kContended = 2 };

    // Another thread holds the lock: mark it contended, so that its release wakes a waiter,
    // and sleep until it is free.
    void wait(uint32_t state) const
    {
        if (state != kContended)
            state = m_state.exchange(kContended, std::memory_order_acquire);
        while (state != kFree) {
            m_state.wait(kContended, std::memory_order_relaxed);
            state = m_state.exchange(kContended, std::memory_order_acquire);
        }
    }

    mutable std::atomic<uint32_t> m_state{kFree};
    // Written only by the holder; only the holder can find its own id here.
    mutable uint32_t m_depth = 0;
    mutable std::atomic<std::thread::id> m_owner{};
    static_assert(std::atomic<std::thread::id>::is_always_lock_free);
};
static_assert(sizeof(KvLock) <= 16, "three locks in every FO");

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
