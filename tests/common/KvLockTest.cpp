#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "common/KvLock.h"
#include "common/KvUUID.h"

namespace {

TEST(KvLock, TakenTwiceByOneThread)
{
    KvLock lock;
    KvMutex outer(lock);
    {
        KvMutex inner(lock); // would deadlock on a plain mutex
        EXPECT_TRUE(lock.tryLock());
        lock.unlock();
    }
    // Still held by this thread: another thread cannot take it.
    bool taken = true;
    std::thread([&] { taken = lock.tryLock(); }).join();
    EXPECT_FALSE(taken);
}

TEST(KvLock, ReleasedAtScopeEndAndSerialises)
{
    KvLock lock;
    { KvMutex hold(lock); }
    bool taken = false;
    std::thread([&] {
        taken = lock.tryLock();
        if (taken)
            lock.unlock();
    }).join();
    EXPECT_TRUE(taken);

    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                KvMutex hold(&lock);
                ++counter;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(counter, 40000);

    KvMutex none(static_cast<const KvLock*>(nullptr)); // holds nothing
    KvMutex early(lock);
    early.unlock();
    early.unlock(); // once only
}

// Holders that yield inside their hold make the others sleep on the lock; every release of
// the outermost hold must wake one of them, and no two may be inside at once.
TEST(KvLock, ContendedNestedHoldsExcludeAndWake)
{
    KvLock lock;
    long counter = 0;
    int tryLockFailures = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                if (t == 0 && !lock.tryLock()) {
                    KvMutex hold(lock);
                    ++tryLockFailures;
                    continue;
                }
                if (t == 0)
                    lock.unlock();
                KvMutex outer(lock);
                KvMutex inner(lock);
                const long seen = counter;
                std::this_thread::yield();
                counter = seen + 1;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(counter + tryLockFailures, 8000);
    EXPECT_TRUE(lock.tryLock());
    lock.unlock();
}

// A lock tells its holder by the thread's number: threads alive at once must never share one,
// and the numbers of ended threads come back, so that they stay few however many threads run.
TEST(KvLock, LivingThreadsNeverShareANumberAndEndedOnesComeBack)
{
    constexpr int kAlive = 8;
    const uint32_t self = KvLock::threadNumber();
    std::vector<uint32_t> alive(kAlive);
    std::barrier allStarted(kAlive);
    std::vector<std::thread> threads;
    for (int t = 0; t < kAlive; ++t)
        threads.emplace_back([&, t] {
            alive[t] = KvLock::threadNumber();
            allStarted.arrive_and_wait();
        });
    for (auto& th : threads)
        th.join();
    const std::set<uint32_t> distinct(alive.begin(), alive.end());
    EXPECT_EQ(distinct.size(), size_t(kAlive));
    EXPECT_EQ(distinct.count(0), 0u);
    EXPECT_EQ(distinct.count(self), 0u);
    EXPECT_EQ(KvLock::threadNumber(), self);

    std::set<uint32_t> oneAtATime;
    for (int i = 0; i < 200; ++i) {
        uint32_t number = 0;
        std::thread([&] {
            KvLock lock;
            KvMutex hold(lock);
            number = KvLock::threadNumber();
        }).join();
        oneAtATime.insert(number);
    }
    EXPECT_EQ(oneAtATime.size(), 1u);
    EXPECT_LE(*oneAtATime.begin(), uint32_t(kAlive) + 1);
}

// A lock taken while the process had one thread (a plain write) holds against a thread
// started during the hold, and its release, nested or not, wakes that thread.
TEST(KvLock, AHoldTakenAloneExcludesThreadsStartedDuringIt)
{
    KvLock lock;
    lock.lock();
    lock.lock();
    std::atomic<bool> inside{false};
    std::thread other([&] {
        KvMutex hold(lock);
        inside = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(inside.load());
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(inside.load());
    lock.unlock();
    other.join();
    EXPECT_TRUE(inside.load());
    EXPECT_TRUE(lock.tryLock());
    lock.unlock();
}

TEST(KvUUID, GeneratedTextForm)
{
    const KvUUID a = KvUUID::generate();
    const KvUUID b = KvUUID::generate();
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.isNull());
    EXPECT_TRUE(KvUUID().isNull());

    const UnicodeString text = a.toString();
    ASSERT_EQ(text.length(), 36);
    EXPECT_EQ(text.charAt(14), u'4'); // version 4
    KvUUID back;
    ASSERT_TRUE(KvUUID::fromString(text, back));
    EXPECT_EQ(back, a);

    KvUUID fixed;
    ASSERT_TRUE(KvUUID::fromString(u"123E4567-E89B-12D3-A456-426614174000", fixed));
    EXPECT_EQ(fixed.toString(), UnicodeString(u"123e4567-e89b-12d3-a456-426614174000"));
    for (const char16_t* bad : {u"", u"123e4567e89b12d3a456426614174000", u"123e4567-e89b-12d3-a456-42661417400g",
                                u"123e4567-e89b-12d3-a456_426614174000"})
        EXPECT_FALSE(KvUUID::fromString(bad, fixed));
}

} // namespace
