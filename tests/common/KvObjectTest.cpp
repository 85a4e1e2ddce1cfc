#include <gtest/gtest.h>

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
        KvPtr<Counted> c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(a->getRefCount(), 2);
        c = nullptr;
        EXPECT_EQ(a->getRefCount(), 1);
        KvPtr<Counted>& self = a;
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
    EXPECT_TRUE(d->isA(0xd18d040au));
    EXPECT_TRUE(d->isA(0xdf537371u));
    EXPECT_FALSE(d->isA(0x11111111u));
    EXPECT_EQ(d->getTypeName(), UnicodeString("Derived"));

    KvRCObject* base = d.get();
    EXPECT_EQ(kvCast<Counted>(base), d.get());
    KvPtr<Counted> plain(new Counted);
    EXPECT_EQ(kvCast<Derived>(plain.get()), nullptr);
}

} // namespace
