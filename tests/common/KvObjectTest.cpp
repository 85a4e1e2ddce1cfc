/*
 * Checks reference counting through KvPtr and the type identification that kvCast relies on.
 * Destructor calls are counted in a global, which the tests that use it first set to 0. The last
 * test repeats the counting with several threads on one object.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "common/KvObject.h"

namespace {

int g_destroyed = 0;

class Counted : public KvRCObject {
    KV_DECLARE_TYPE(Counted, KvRCObject, 0x12345678u)
public:
    ~Counted() override { ++g_destroyed; }
};

class Derived : public Counted {
    KV_DECLARE_TYPE(Derived, Counted, 0x23456789u)
};

TEST(KvObject, PointerOwnsOneReference)
{
    g_destroyed = 0;
    {
        KvPtr<Counted> a(new Counted);
        EXPECT_EQ(a->getRefCount(), 1);
        KvPtr<Counted> b = a;
        EXPECT_EQ(a->getRefCount(), 2);
        // The move hands over b's reference, so the count stays at 2 and b is empty.
        KvPtr<Counted> c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(a->getRefCount(), 2);
        c = nullptr;
        EXPECT_EQ(a->getRefCount(), 1);
        KvPtr<Counted>& self = a;
        // Dropping the old reference before taking the new one would destroy the object here, as
        // the count is 1.
        a = self; // self-assignment keeps the object
        EXPECT_EQ(a->getRefCount(), 1);
    }
    EXPECT_EQ(g_destroyed, 1);
}

TEST(KvObject, TypeIdentificationWalksTheBases)
{
    KvPtr<Derived> d(new Derived);
    EXPECT_EQ(d->getTypeID(), 0x23456789u);
    EXPECT_EQ(Derived::getStaticTypeID(), 0x23456789u);
    EXPECT_TRUE(d->isA(0x12345678u));
    // Neither class above declares this id or the next one, so the walk must go on beyond Counted.
    EXPECT_TRUE(d->isA(0xd18d040au));
    EXPECT_TRUE(d->isA(0xdf537371u));
    EXPECT_FALSE(d->isA(0x11111111u));
    EXPECT_EQ(d->getTypeName(), UnicodeString("Derived"));

    KvRCObject* base = d.get();
    EXPECT_EQ(kvCast<Counted>(base), d.get());
    KvPtr<Counted> plain(new Counted);
    EXPECT_EQ(kvCast<Derived>(plain.get()), nullptr);
}

// Counts are written plainly while the process has one thread: references taken then must
// survive a thread started later, and from then on no update may be lost.
TEST(KvObject, CountsStayExactOnceThreadsShareTheObject)
{
    g_destroyed = 0;
    KvPtr<Counted> held(new Counted);
    // Two references are taken before the first thread starts. They must still be counted at the
    // end.
    KvPtr<Counted> second = held;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100000; ++i) {
                KvPtr<Counted> mine = held;
            }
        });
    // This thread copies from second while the others copy from held: separate pointers, but one
    // shared count.
    for (int i = 0; i < 100000; ++i) {
        KvPtr<Counted> mine = second;
    }
    for (auto& th : threads)
        th.join();
    // Five loops of 100000 copies each add and release a reference, so one lost update would show
    // here or destroy the object early.
    EXPECT_EQ(held->getRefCount(), 2);
    second = nullptr;
    EXPECT_EQ(held->getRefCount(), 1);
    held = nullptr;
    EXPECT_EQ(g_destroyed, 1);
}

} // namespace
