// Interned names: every element, attribute, property, keyword, group, trait and area name
// travels as an integer code and is compared as one.
#pragma once

#include <cstdint>
#include <functional>

#include "common/KvObject.h"

// The codes of the static name table, generated at build time from the engine's name lists
// (common/KvNameEnum.h defines the enumerators: KN_NULL = 0, then one KN_<name> per name in
// alphabetical order, every character outside [A-Za-z0-9_] written as '_').
enum KvNameEnum : int32_t;

class KvName {
public:
    constexpr KvName() noexcept = default;
    constexpr KvName(KvNameEnum code) noexcept : m_code(static_cast<int32_t>(code)) {}
    // Interns the text: the same text always gives the same code, from any thread.
    explicit KvName(const UnicodeString& text);
    explicit KvName(const char* utf8);

    static constexpr KvName fromCode(int32_t code) noexcept { KvName n; n.m_code = code; return n; }
    // The code of a text that is already a name, or the null name; never interns.
    static KvName find(const UnicodeString& text);

    constexpr int32_t getCode() const noexcept { return m_code; }
    constexpr bool isNull() const noexcept { return m_code == 0; }
    constexpr explicit operator bool() const noexcept { return m_code != 0; }
    constexpr operator KvNameEnum() const noexcept { return static_cast<KvNameEnum>(m_code); }
    // True when the name belongs to the static, alphabetically ordered table.
    bool isStatic() const noexcept;

    const UnicodeString& toString() const;

    // A fresh, unique name text with the given prefix (generated ids).
    static UnicodeString generateID(const UnicodeString& prefix = UnicodeString());

    friend constexpr bool operator==(KvName a, KvName b) noexcept { return a.m_code == b.m_code; }
    friend constexpr bool operator==(KvName a, KvNameEnum b) noexcept { return a.m_code == static_cast<int32_t>(b); }
    friend constexpr auto operator<=>(KvName a, KvName b) noexcept { return a.m_code <=> b.m_code; }

private:
    int32_t m_code = 0;
};

template <>
struct std::hash<KvName> {
    size_t operator()(KvName n) const noexcept { return std::hash<int32_t>()(n.getCode()); }
};
