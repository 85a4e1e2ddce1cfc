// Counted objects, counted pointers and the engine's own type identification.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include <unicode/unistr.h>

#include "common/KvSingleThread.h"

using icu::UnicodeString;

// Declares the type identification of a class derived from Base: its 32-bit identifier,
// isA answering for it and for every base, and its class name.
#define KV_DECLARE_TYPE(Class, Base, id)                                                   \
public:                                                                                    \
    static uint32_t getStaticTypeID() { return (id); }                                     \
    uint32_t getTypeID() const override { return (id); }                                   \
    bool isA(uint32_t typeID) const override { return typeID == (id) || Base::isA(typeID); } \
    UnicodeString getTypeName() const override { return UnicodeString(#Class); }

// The root of every engine object that answers type questions.
class KvObjectBase {
public:
    static constexpr uint32_t kTypeID = 0xdf537371u;
    static uint32_t getStaticTypeID() { return kTypeID; }

    virtual ~KvObjectBase() = default;
    virtual uint32_t getTypeID() const { return kTypeID; }
    virtual bool isA(uint32_t typeID) const { return typeID == kTypeID; }
    virtual UnicodeString getTypeName() const { return UnicodeString("KvObjectBase"); }
};

// Reference-counted base. A new object has count 0; the first KvPtr that takes it owns it.
class KvRCObject : public KvObjectBase {
    KV_DECLARE_TYPE(KvRCObject, KvObjectBase, 0xd18d040au)

public:
    KvRCObject() = default;
    // A copy is a new object: it starts with no references of its own.
    KvRCObject(const KvRCObject&) : KvObjectBase() {}
    KvRCObject& operator=(const KvRCObject&) { return *this; }

    // With no other thread in the process the count is read and written plainly (no other
    // thread can see it until one is created, and creation orders the writes before it).
    void addRef() const noexcept
    {
        if (kvSingleThreaded())
            m_refCount.store(m_refCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        else
            m_refCount.fetch_add(1, std::memory_order_relaxed);
    }
    void release() const noexcept
    {
        int32_t before;
        if (kvSingleThreaded()) {
            before = m_refCount.load(std::memory_order_relaxed);
            m_refCount.store(before - 1, std::memory_order_relaxed);
        } else {
            before = m_refCount.fetch_sub(1, std::memory_order_acq_rel);
        }
        if (before == 1)
            delete this;
    }
    int32_t getRefCount() const noexcept { return m_refCount.load(std::memory_order_relaxed); }

private:
    mutable std::atomic<int32_t> m_refCount{0};
};

// Holds one reference to a counted object.
template <class T>
class KvPtr {
public:
    KvPtr() noexcept = default;
    KvPtr(std::nullptr_t) noexcept {}
    KvPtr(T* p) noexcept : m_p(p) { if (m_p) m_p->addRef(); }
    KvPtr(const KvPtr& o) noexcept : m_p(o.m_p) { if (m_p) m_p->addRef(); }
    KvPtr(KvPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    template <class U>
    KvPtr(const KvPtr<U>& o) noexcept : m_p(o.get()) { if (m_p) m_p->addRef(); }
    ~KvPtr() { if (m_p) m_p->release(); }

    KvPtr& operator=(const KvPtr& o) noexcept { reset(o.m_p); return *this; }
    KvPtr& operator=(KvPtr&& o) noexcept
    {
        if (this != &o) {
            T* old = std::exchange(m_p, std::exchange(o.m_p, nullptr));
            if (old) old->release();
        }
        return *this;
    }
    KvPtr& operator=(T* p) noexcept { reset(p); return *this; }
    KvPtr& operator=(std::nullptr_t) noexcept { reset(nullptr); return *this; }

    void reset(T* p = nullptr) noexcept
    {
        if (p) p->addRef();
        T* old = std::exchange(m_p, p);
        if (old) old->release();
    }
    // Gives up the reference without releasing it.
    T* detach() noexcept { return std::exchange(m_p, nullptr); }

    T* get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    T& operator*() const noexcept { return *m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }
    operator T*() const noexcept { return m_p; }

private:
    T* m_p = nullptr;
};

// Engine casts go through the type identifiers, never through the language's RTTI.
template <class T, class U>
inline T* kvCast(U* p) noexcept
{
    return (p && p->isA(T::getStaticTypeID())) ? static_cast<T*>(p) : nullptr;
}
template <class T, class U>
inline const T* kvCast(const U* p) noexcept
{
    return (p && p->isA(T::getStaticTypeID())) ? static_cast<const T*>(p) : nullptr;
}
template <class T, class U>
inline T* kvCast(const KvPtr<U>& p) noexcept { return kvCast<T>(p.get()); }
