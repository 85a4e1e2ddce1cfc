// The static name lists of the FO classes: which property groups and which properties apply to
// each class, as XSL 1.1 lists them per formatting object.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/KvName.h"

namespace DroEngine {

// One bit per generated name code, for lists known when the engine is compiled.
using FONameBits = std::array<uint64_t, (static_cast<size_t>(KN__COUNT) + 63) / 64>;

template <size_t N>
consteval FONameBits makeNameBits(const KvNameEnum (&names)[N])
{
    FONameBits bits{};
    for (const KvNameEnum n : names)
        bits[static_cast<size_t>(n) / 64] |= uint64_t{1} << (static_cast<size_t>(n) % 64);
    return bits;
}

// A view of a constant array of name codes; the arrays are static members of the classes.
struct FONameList {
    const KvNameEnum* names = nullptr;
    int32_t count = 0;
    // The same names as bits where the list is a constant (the property lists, some fifty names
    // long and asked for each FO), so that a lookup is one test instead of a scan.
    const FONameBits* bits = nullptr;

    constexpr FONameList() noexcept = default;
    template <size_t N>
    constexpr FONameList(const KvNameEnum (&array)[N]) noexcept : names(array), count(static_cast<int32_t>(N)) {}
    template <size_t N>
    constexpr FONameList(const KvNameEnum (&array)[N], const FONameBits& nameBits) noexcept
        : names(array), count(static_cast<int32_t>(N)), bits(&nameBits)
    {
    }

    bool contains(KvName name) const noexcept
    {
        if (name.isNull())
            return false;
        if (bits) {
            // Names interned at run time lie past the generated codes and are in no such list.
            const auto code = static_cast<uint32_t>(name.getCode());
            return code < static_cast<uint32_t>(KN__COUNT) && (((*bits)[code / 64] >> (code % 64)) & 1) != 0;
        }
        for (int32_t i = 0; i < count; ++i) {
            if (KvName(names[i]) == name)
                return true;
        }
        return false;
    }
};

// The property groups the lists name. The property table keeps the XSL group titles, which
// hold spaces and so are interned when first used rather than generated as constants.
enum class FOPropertyGroup : uint8_t {
    A,   // Common Accessibility Properties
    AP,  // Common Absolute Position Properties
    Au,  // Common Aural Properties
    BPB, // Common Border, Padding, and Background Properties
    F,   // Common Font Properties
    H,   // Common Hyphenation Properties
    MB,  // Common Margin Properties-Block
    MI,  // Common Margin Properties-Inline
    RP,  // Common Relative Position Properties
};

// The name code of a group's title, the code FPName::getGroup answers for its properties.
KvNameEnum getPropertyGroupName(FOPropertyGroup group);

} // namespace DroEngine

// Defines a class's applicable property groups: FO_PROPERTY_GROUPS(FOBlock, A, Au, BPB).
#define FO_PROPERTY_GROUPS(Class, ...)                                                         \
    ::DroEngine::FONameList Class::getApplicablePropertyGroups() const                          \
    {                                                                                          \
        using enum ::DroEngine::FOPropertyGroup;                                               \
        static const KvNameEnum kGroups[] = {FO_GROUP_NAMES_(__VA_ARGS__)};                    \
        return ::DroEngine::FONameList(kGroups);                                               \
    }

// Defines a class's applicable properties: FO_PROPERTIES(FOWrapper, KN_id).
#define FO_PROPERTIES(Class, ...)                                                              \
    ::DroEngine::FONameList Class::getApplicableProperties() const                              \
    {                                                                                          \
        static constexpr KvNameEnum kProperties[] = {__VA_ARGS__};                             \
        static constexpr ::DroEngine::FONameBits kBits = ::DroEngine::makeNameBits(kProperties); \
        return ::DroEngine::FONameList(kProperties, kBits);                                    \
    }

// Declares both list operations in a class body.
#define FO_DECLARE_PROPERTY_LISTS()                                                            \
    ::DroEngine::FONameList getApplicablePropertyGroups() const override;                      \
    ::DroEngine::FONameList getApplicableProperties() const override;
#define FO_DECLARE_PROPERTY_GROUPS()                                                           \
    ::DroEngine::FONameList getApplicablePropertyGroups() const override;
#define FO_DECLARE_PROPERTIES()                                                                \
    ::DroEngine::FONameList getApplicableProperties() const override;

// Up to nine groups, each turned into its interned name code.
#define FO_GROUP_NAME_(g) ::DroEngine::getPropertyGroupName(g)
#define FO_GROUP_NAMES_(...) FO_GROUP_PICK_(__VA_ARGS__, FO_G9_, FO_G8_, FO_G7_, FO_G6_, FO_G5_, FO_G4_, FO_G3_, FO_G2_, FO_G1_)(__VA_ARGS__)
#define FO_GROUP_PICK_(a1, a2, a3, a4, a5, a6, a7, a8, a9, N, ...) N
#define FO_G1_(a) FO_GROUP_NAME_(a)
#define FO_G2_(a, ...) FO_GROUP_NAME_(a), FO_G1_(__VA_ARGS__)
#define FO_G3_(a, ...) FO_GROUP_NAME_(a), FO_G2_(__VA_ARGS__)
#define FO_G4_(a, ...) FO_GROUP_NAME_(a), FO_G3_(__VA_ARGS__)
#define FO_G5_(a, ...) FO_GROUP_NAME_(a), FO_G4_(__VA_ARGS__)
#define FO_G6_(a, ...) FO_GROUP_NAME_(a), FO_G5_(__VA_ARGS__)
#define FO_G7_(a, ...) FO_GROUP_NAME_(a), FO_G6_(__VA_ARGS__)
#define FO_G8_(a, ...) FO_GROUP_NAME_(a), FO_G7_(__VA_ARGS__)
#define FO_G9_(a, ...) FO_GROUP_NAME_(a), FO_G8_(__VA_ARGS__)
