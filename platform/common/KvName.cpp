#include "common/KvName.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "common/KvNameTable.h"

namespace {

struct KvStaticNameEntry {
    const char16_t* text;
    int32_t length;
};

#include "common/KvNameTable.inc"

static_assert(kStaticNameCount == KN__COUNT, "name table and enumeration disagree");

// Read-only aliases of the generated literals, built on first use so that static
// initialisers of other units may already use names.
const UnicodeString* staticStrings()
{
    static const UnicodeString* strings = [] {
        auto* s = new UnicodeString[kStaticNameCount];
        for (int32_t i = 1; i < kStaticNameCount; ++i)
            s[i].setTo(true, kStaticNames[i].text, kStaticNames[i].length);
        return s;
    }();
    return strings;
}

const UnicodeString& emptyString()
{
    static const UnicodeString* empty = new UnicodeString();
    return *empty;
}

// Four code units a step: names are short, and hashing is most of the cost of a lookup.
// Also run by the compiler, for the index of the static names: there the four units make
// the word a little-endian load would.
constexpr uint32_t hashText(const char16_t* text, int32_t length)
{
    uint64_t h = 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(length);
    int32_t i = 0;
    for (; i + 4 <= length; i += 4) {
        uint64_t word = 0;
        if (std::is_constant_evaluated()) {
            for (int32_t k = 3; k >= 0; --k)
                word = (word << 16) | static_cast<uint16_t>(text[i + k]);
        } else {
            std::memcpy(&word, text + i, sizeof word);
        }
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    for (; i < length; ++i)
        h = (h ^ text[i]) * 0x100000001B3ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<uint32_t>(h);
}

bool sameText(const char16_t* a, const char16_t* b, int32_t length)
{
    return std::memcmp(a, b, sizeof(char16_t) * static_cast<size_t>(length)) == 0;
}

// Hash index over the static table, made by the compiler. Measured against a binary search
// of the ordered table (about ten comparisons of names that share long prefixes), one hash and
// a probe or two take a third of the time, and interning is hot while documents are parsed.
constexpr uint32_t staticIndexSize()
{
    uint32_t size = 16;
    while (size < static_cast<uint32_t>(kStaticNameCount) * 2)
        size *= 2;
    return size;
}

struct StaticIndexTable {
    int16_t slots[staticIndexSize()] = {};      // code, 0 for a free slot
    uint32_t hashes[kStaticNameCount] = {};
};
static_assert(kStaticNameCount <= INT16_MAX, "static name codes fit the index's slots");

consteval StaticIndexTable makeStaticIndex()
{
    StaticIndexTable t;
    constexpr uint32_t mask = staticIndexSize() - 1;
    for (int32_t code = 1; code < kStaticNameCount; ++code) {
        const uint32_t hash = hashText(kStaticNames[code].text, kStaticNames[code].length);
        t.hashes[code] = hash;
        uint32_t i = hash & mask;
        while (t.slots[i] != 0)
            i = (i + 1) & mask;
        t.slots[i] = static_cast<int16_t>(code);
    }
    return t;
}

constexpr StaticIndexTable kStaticIndex = makeStaticIndex();

class StaticIndex {
public:
    static const StaticIndex& instance()
    {
        static constexpr StaticIndex index;
        return index;
    }

    int32_t find(const char16_t* text, int32_t length, uint32_t hash) const
    {
        constexpr uint32_t mask = staticIndexSize() - 1;
        for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
            const int32_t code = kStaticIndex.slots[i];
            if (code == 0)
                return 0;
            const KvStaticNameEntry& e = kStaticNames[code];
            if (kStaticIndex.hashes[code] == hash && e.length == length && sameText(e.text, text, length))
                return code;
        }
    }
};

// Names met at run time. Readers never lock: entries live in chunks that are never moved or
// freed, an entry is complete before its index slot is published, slots are only ever filled,
// and a full index is replaced by a bigger one while the old one stays alive (a reader still
// walking it misses the newest names and takes the locked path). Writers share one mutex.
class DynamicNames {
public:
    static DynamicNames& instance()
    {
        static DynamicNames* names = new DynamicNames();
        return *names;
    }

    int32_t find(const char16_t* text, int32_t length, uint32_t hash) const
    {
        return findIn(m_index.load(std::memory_order_acquire), text, length, hash);
    }

    int32_t intern(const char16_t* text, int32_t length, uint32_t hash)
    {
        std::lock_guard<std::mutex> hold(m_writeLock);
        Index* index = m_index.load(std::memory_order_relaxed);
        if (int32_t code = findIn(index, text, length, hash))
            return code;
        const int32_t n = m_count.load(std::memory_order_relaxed);
        if (n >= kMaxInternedNames)
            return 0; // past the limit a new text interns as the null name
        Entry* chunk = m_chunks[n >> kChunkBits].load(std::memory_order_relaxed);
        if (!chunk) {
            // Raw storage, each entry made as its name is interned: a chunk touches only the
            // pages of the names it holds (a page touched first costs the program a fault).
            chunk = static_cast<Entry*>(::operator new(sizeof(Entry) * kChunkSize));
            m_chunks[n >> kChunkBits].store(chunk, std::memory_order_release);
        }
        Entry& e = *new (&chunk[n & (kChunkSize - 1)]) Entry();
        e.text.setTo(text, length);
        e.hash = hash;
        m_count.store(n + 1, std::memory_order_release);
        if (static_cast<uint32_t>(n + 1) * 2 > index->mask + 1) {
            index = grow(index, n + 1);
        }
        else {
            place(index, n, hash);
        }
        return kStaticNameCount + n;
    }

    const UnicodeString* text(int32_t index) const
    {
        if (index < 0 || index >= m_count.load(std::memory_order_acquire))
            return nullptr;
        return &entry(index).text;
    }

    int32_t count() const noexcept { return m_count.load(std::memory_order_acquire); }

private:
    static constexpr int32_t kChunkBits = 10;
    static constexpr int32_t kChunkSize = 1 << kChunkBits;
    static constexpr int32_t kChunkCount = (kMaxInternedNames + kChunkSize - 1) / kChunkSize;

    struct Entry {
        UnicodeString text;
        uint32_t hash = 0;
    };
    struct Index {
        explicit Index(uint32_t size) : mask(size - 1), slots(new std::atomic<int32_t>[size]())
        {
        }
        uint32_t mask;
        std::unique_ptr<std::atomic<int32_t>[]> slots; // entry number + 1, 0 when free
    };

    DynamicNames()
    {
        m_indexes.push_back(std::make_unique<Index>(1024));
        m_index.store(m_indexes.back().get(), std::memory_order_release);
    }

    const Entry& entry(int32_t index) const
    {
        return m_chunks[index >> kChunkBits].load(std::memory_order_acquire)[index & (kChunkSize - 1)];
    }

    int32_t findIn(const Index* index, const char16_t* text, int32_t length, uint32_t hash) const
    {
        for (uint32_t i = hash & index->mask;; i = (i + 1) & index->mask) {
            const int32_t slot = index->slots[i].load(std::memory_order_acquire);
            if (slot == 0)
                return 0;
            const Entry& e = entry(slot - 1);
            if (e.hash == hash && e.text.length() == length && sameText(e.text.getBuffer(), text, length))
                return kStaticNameCount + slot - 1;
        }
    }

    static void place(Index* index, int32_t number, uint32_t hash)
    {
        uint32_t i = hash & index->mask;
        while (index->slots[i].load(std::memory_order_relaxed) != 0)
            i = (i + 1) & index->mask;
        index->slots[i].store(number + 1, std::memory_order_release);
    }

    Index* grow(const Index* old, int32_t count)
    {
        auto bigger = std::make_unique<Index>((old->mask + 1) * 2);
        for (int32_t n = 0; n < count; ++n)
            place(bigger.get(), n, entry(n).hash);
        Index* result = bigger.get();
        m_indexes.push_back(std::move(bigger));
        m_index.store(result, std::memory_order_release);
        return result;
    }

    std::mutex m_writeLock;
    std::atomic<Index*> m_index{nullptr};
    std::vector<std::unique_ptr<Index>> m_indexes; // every index ever published, kept alive
    // Chunks are never freed (the names live as long as the program) and only ever read
    // below m_count, so no entry is read before it is made. The chunk table is static:
    // zero from the start without a write to its pages.
    static inline std::atomic<Entry*> m_chunks[kChunkCount] = {};
    std::atomic<int32_t> m_count{0};
};

int32_t lookup(const UnicodeString& text, bool intern)
{
    if (text.isBogus() || text.isEmpty())
        return 0;
    const char16_t* buffer = text.getBuffer();
    const int32_t length = text.length();
    const uint32_t hash = hashText(buffer, length);
    if (int32_t code = StaticIndex::instance().find(buffer, length, hash))
        return code;
    DynamicNames& names = DynamicNames::instance();
    if (int32_t code = names.find(buffer, length, hash))
        return code;
    return intern ? names.intern(buffer, length, hash) : 0;
}

} // namespace

KvName::KvName(const UnicodeString& text) : m_code(lookup(text, true)) {}

KvName::KvName(const char* utf8) : m_code(utf8 ? lookup(UnicodeString::fromUTF8(utf8), true) : 0) {}

KvName KvName::find(const UnicodeString& text)
{
    return fromCode(lookup(text, false));
}

bool KvName::isStatic() const noexcept
{
    return m_code > 0 && m_code < kStaticNameCount;
}

const UnicodeString& KvName::toString() const
{
    return KvNameTable::getSharedNameString(m_code);
}

UnicodeString KvName::generateID(const UnicodeString& prefix)
{
    static std::atomic<uint64_t> serial{0};
    // '@' never occurs in an XML name, so a generated id cannot clash with one a document gives.
    UnicodeString id(prefix);
    id.append(u'@');
    const uint64_t n = serial.fetch_add(1, std::memory_order_relaxed) + 1;
    char digits[24];
    const int len = std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(n));
    id.append(UnicodeString(digits, len, US_INV));
    return id;
}

const UnicodeString& KvNameTable::getSharedNameString(int32_t code)
{
    if (code > 0 && code < kStaticNameCount)
        return staticStrings()[code];
    if (code >= kStaticNameCount) {
        if (const UnicodeString* s = DynamicNames::instance().text(code - kStaticNameCount))
            return *s;
    }
    return emptyString();
}

int32_t KvNameTable::getStaticCount() noexcept
{
    return kStaticNameCount;
}

int32_t KvNameTable::getCount() noexcept
{
    return kStaticNameCount + DynamicNames::instance().count();
}
