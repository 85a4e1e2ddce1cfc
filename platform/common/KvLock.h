// Engine locks. Every lock may be taken again by the thread that holds it, since engine code
// calls back into objects whose lock it already holds.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/KvAssert.h"
#include "common/KvSingleThread.h"

// Every FO holds three of these, so the lock is two words: one futex-style word holding the
// holder's thread number (zero when free) and a bit telling that some thread sleeps on it,
// and the depth of the holder's nested holds. The release is one atomic exchange.
class KvLock {
public:
    KvLock() = default;
    // A copy of an object that holds a lock gets a lock of its own, unlocked.
    KvLock(const KvLock&) {}
    KvLock& operator=(const KvLock&) { return *this; }

    void lock() const
    {
        const uint32_t self = threadNumber();
        uint32_t state = m_state.load(std::memory_order_relaxed);
        if ((state & kHolderMask) == self) {
            ++m_depth;
            return;
        }
        // The only thread takes a free lock with a plain write: a thread it creates later
        // finds the lock held and waits as for any holder.
        if (state == kFree && kvSingleThreaded()) {
            m_state.store(self, std::memory_order_relaxed);
            m_depth = 1;
            return;
        }
        state = kFree;
        if (!m_state.compare_exchange_strong(state, self, std::memory_order_acquire, std::memory_order_relaxed))
            wait(self, state);
        m_depth = 1;
    }

    void unlock() const
    {
        DR_ASSERT((m_state.load(std::memory_order_relaxed) & kHolderMask) == threadNumber(),
                  "a lock is released by the thread that holds it");
        if (--m_depth != 0)
            return;
        // Sleepers are other threads: with none, nothing is to be woken.
        if (kvSingleThreaded()) {
            m_state.store(kFree, std::memory_order_release);
            return;
        }
        if (m_state.exchange(kFree, std::memory_order_release) & kSleepers)
            m_state.notify_one();
    }

    bool tryLock() const
    {
        const uint32_t self = threadNumber();
        uint32_t state = m_state.load(std::memory_order_relaxed);
        if ((state & kHolderMask) == self) {
            ++m_depth;
            return true;
        }
        state = kFree;
        if (!m_state.compare_exchange_strong(state, self, std::memory_order_acquire, std::memory_order_relaxed))
            return false;
        m_depth = 1;
        return true;
    }

    // The calling thread's number, never zero; numbers of threads that have ended are given
    // to later threads, so that no two living threads share one.
    static uint32_t threadNumber() noexcept
    {
        const uint32_t n = t_threadNumber;
        return n != 0 ? n : numberThisThread();
    }

private:
    static constexpr uint32_t kFree = 0;
    static constexpr uint32_t kSleepers = 0x80000000u;
    static constexpr uint32_t kHolderMask = ~kSleepers;

    struct NumberReturn;
    static uint32_t numberThisThread() noexcept;
    static constinit thread_local uint32_t t_threadNumber;

    // Another thread holds the lock: mark it as slept on, so that its release wakes a
    // sleeper, and sleep until it is free. A sleeper takes it with the mark set, since others
    // may still sleep on it.
    void wait(uint32_t self, uint32_t state) const
    {
        for (;;) {
            if (state == kFree) {
                if (m_state.compare_exchange_weak(state, self | kSleepers, std::memory_order_acquire,
                                                  std::memory_order_relaxed))
                    return;
                continue;
            }
            if (!(state & kSleepers)) {
                if (!m_state.compare_exchange_weak(state, state | kSleepers, std::memory_order_relaxed,
                                                   std::memory_order_relaxed))
                    continue;
                state |= kSleepers;
            }
            m_state.wait(state, std::memory_order_relaxed);
            state = m_state.load(std::memory_order_relaxed);
        }
    }

    // Only the holder writes its own number here, so only the holder can find it.
    mutable std::atomic<uint32_t> m_state{kFree};
    // Written and read only by the holder.
    mutable uint32_t m_depth = 0;
};
static_assert(sizeof(KvLock) <= 8, "three locks in every FO");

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
