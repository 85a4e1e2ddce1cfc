// A fixed list of name codes, such as the keywords a property accepts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "common/KvName.h"

class KvNameListInstance {
public:
    // A list of count null names, to be filled with set.
    explicit KvNameListInstance(int32_t count) : m_names(count > 0 ? count : 0) {}
    KvNameListInstance(std::initializer_list<KvNameEnum> codes)
    {
        m_names.reserve(codes.size());
        for (KvNameEnum code : codes)
            m_names.emplace_back(code);
    }
    KvNameListInstance(const KvNameEnum* codes, int32_t count)
    {
        m_names.reserve(count > 0 ? static_cast<size_t>(count) : 0);
        for (int32_t i = 0; i < count; ++i)
            m_names.emplace_back(codes[i]);
    }

    int32_t getCount() const noexcept { return static_cast<int32_t>(m_names.size()); }
    // Null for an index outside the list.
    KvName get(int32_t index) const noexcept
    {
        return index >= 0 && index < getCount() ? m_names[index] : KvName();
    }
    void set(int32_t index, KvName name) noexcept
    {
        if (index >= 0 && index < getCount())
            m_names[index] = name;
    }

    // The position of the name, -1 when absent; the null name is never a member.
    int32_t indexOf(KvName name) const noexcept
    {
        if (name.isNull())
            return -1;
        for (int32_t i = 0; i < getCount(); ++i) {
            if (m_names[i] == name)
                return i;
        }
        return -1;
    }
    bool contains(KvName name) const noexcept { return indexOf(name) >= 0; }

    auto begin() const noexcept { return m_names.begin(); }
    auto end() const noexcept { return m_names.end(); }

private:
    std::vector<KvName> m_names;
};
