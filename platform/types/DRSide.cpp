/*
 * Converts box sides between relative and absolute through one table row per writing mode, and
 * does the same for side-specific property names. A name is first searched for in a table of known
 * names, which yields its family and side; the side is then converted and the same table is read
 * at the new position. That table is built on first use and only read afterwards. Joining a family
 * and a side into a name uses it too, and builds the text only when it has no entry.
 */
#include "types/DRSide.h"

#include <array>
#include <string_view>

#include "common/KvNameEnum.h"

namespace DroCommon {

namespace {

// Equal to DRSide::NONE, so a test against this count also rejects NONE.
constexpr int kSideCount = 10;

// Must stay in the order of DRSide::Value: an index here is cast to a side and a side is used as
// an index.
constexpr KvNameEnum kSideNames[kSideCount] = {
    KN_before, KN_after, KN_start, KN_end, KN_top, KN_bottom, KN_left, KN_right, KN_inside, KN_outside,
};

// The absolute side of each relative side (before, after, start, end) for each writing-mode
// code; see KvWritingMode for the meaning of the code bits.
constexpr DRSide::Value kAbsolute[8][4] = {
    {DRSide::TOP, DRSide::BOTTOM, DRSide::LEFT, DRSide::RIGHT},    // lr-tb
    {DRSide::TOP, DRSide::BOTTOM, DRSide::RIGHT, DRSide::LEFT},    // rl-tb
    {DRSide::RIGHT, DRSide::LEFT, DRSide::TOP, DRSide::BOTTOM},    // tb-rl
    {DRSide::RIGHT, DRSide::LEFT, DRSide::BOTTOM, DRSide::TOP},    // bt-rl
    {DRSide::BOTTOM, DRSide::TOP, DRSide::LEFT, DRSide::RIGHT},    // lr-bt
    {DRSide::BOTTOM, DRSide::TOP, DRSide::RIGHT, DRSide::LEFT},    // rl-bt
    {DRSide::LEFT, DRSide::RIGHT, DRSide::TOP, DRSide::BOTTOM},    // tb-lr
    {DRSide::LEFT, DRSide::RIGHT, DRSide::BOTTOM, DRSide::TOP},    // bt-lr
};

// Where the side goes in a joined name: Middle right after "border-", Front before the family,
// Back after it.
enum class Placement { Middle, Front, Back };

struct Family {
    KvNameEnum name;
    Placement placement;
};

// The families whose side-specific names are looked up once; any other family is joined on
// each call.
constexpr Family kFamilies[] = {
    {KN_border, Placement::Back},
    {KN_border_color, Placement::Middle},
    {KN_border_style, Placement::Middle},
    {KN_border_width, Placement::Middle},
    {KN_border_precedence, Placement::Middle},
    {KN_padding, Placement::Back},
    {KN_margin, Placement::Back},
    {KN_space, Placement::Back},
    {KN_position, Placement::Front},
    {KN_offset, Placement::Front},
    {KN_indent, Placement::Front},
    {KN_intrusion_adjustment, Placement::Front},
};
constexpr int kFamilyCount = static_cast<int>(std::size(kFamilies));
// Indices into kFamilies.
constexpr int kBorder = 0;
// These have to follow any change in the order of kFamilies. Index 4, border-precedence, has no
// constant because no correspondence uses it.
constexpr int kBorderColor = 1;
constexpr int kBorderStyle = 2;
constexpr int kBorderWidth = 3;
constexpr int kPadding = 5;
constexpr int kMargin = 6;
constexpr int kSpace = 7;

Placement placementOf(const UnicodeString& family)
{
    // "border-" has 7 characters. Plain "border" does not match and gets the side at its end, as
    // in border-start.
    if (family.startsWith(UnicodeString(u"border-")) && family.length() > 7)
        return Placement::Middle;
    for (const Family& f : kFamilies) {
        if (f.placement == Placement::Front && family == KvName(f.name).toString())
            return Placement::Front;
    }
    return Placement::Back;
}

UnicodeString joinName(const UnicodeString& family, const UnicodeString& side, Placement placement)
{
    switch (placement) {
    case Placement::Middle: {
        // For border-width and start this joins "border-", "start", "-" and "width". ICU cuts the
        // INT32_MAX length down to what is left of the text.
        UnicodeString s(family, 0, 7);
        return s.append(side).append(u'-').append(family, 7, INT32_MAX);
    }
    case Placement::Front:
        return UnicodeString(side).append(u'-').append(family);
    case Placement::Back:
        break;
    }
    return UnicodeString(family).append(u'-').append(side);
}

// Side-specific names of the known families, found once without interning: a slot stays null
// when the name is not one the engine knows statically (margin-before, space-top ...).
struct FamilyTable {
    KvName names[kFamilyCount][kSideCount];

    FamilyTable()
    {
        for (int f = 0; f < kFamilyCount; ++f) {
            const UnicodeString& family = KvName(kFamilies[f].name).toString();
            for (int s = 0; s < kSideCount; ++s)
                names[f][s] = KvName::find(joinName(family, KvName(kSideNames[s]).toString(), kFamilies[f].placement));
        }
    }
};

const FamilyTable& familyTable()
{
    // A function-local static is built on the first call, and C++ makes concurrent first calls
    // wait for it.
    static const FamilyTable table;
    return table;
}

int familyIndex(KvName family) noexcept
{
    for (int f = 0; f < kFamilyCount; ++f) {
        if (family == kFamilies[f].name)
            return f;
    }
    return -1;
}

// The families that have absolute and relative forms, with the family of the relative form.
struct Correspondence {
    // Both are indices into kFamilies. They differ only for margin and space; the other families
    // keep their name in both forms.
    int absoluteFamily;
    int relativeFamily;
};
constexpr Correspondence kCorrespondences[] = {
    {kMargin, kSpace}, {kPadding, kPadding}, {kBorder, kBorder},
    {kBorderColor, kBorderColor}, {kBorderStyle, kBorderStyle}, {kBorderWidth, kBorderWidth},
};

// Finds the family and side of a side-specific name among the corresponding families.
bool findSideName(KvName name, bool relative, int& family, int& side) noexcept
{
    // Slots of unknown names are null, so a null name would otherwise match the first of them.
    if (name.isNull())
        return false;
    const FamilyTable& table = familyTable();
    for (const Correspondence& c : kCorrespondences) {
        const int f = relative ? c.relativeFamily : c.absoluteFamily;
        // The four relative sides start at BEFORE and the four absolute ones at TOP, so inside and
        // outside are never searched.
        const int first = relative ? DRSide::BEFORE : DRSide::TOP;
        for (int s = first; s < first + 4; ++s) {
            if (table.names[f][s] == name) {
                // The family handed back is the one to translate into, not the one that matched:
                // margin-left matches in the margin row and returns space, with the side still
                // LEFT.
                family = relative ? c.absoluteFamily : c.relativeFamily;
                side = s;
                return true;
            }
        }
    }
    return false;
}

} // namespace

// A name that matches no keyword leaves the member's initial NONE in place.
DRSide::DRSide(KvName name) noexcept
{
    for (int s = 0; s < kSideCount; ++s) {
        if (name == kSideNames[s]) {
            m_value = static_cast<Value>(s);
            return;
        }
    }
}

KvName DRSide::getName() const noexcept
{
    return m_value < kSideCount ? KvName(kSideNames[m_value]) : KvName();
}

DRSide DRSide::toAbsolute(KvWritingMode wm) const noexcept
{
    if (!isRelative())
        return *this;
    // Only 0 to 3 get here, which are the columns of the table; the writing-mode code must be
    // below 8 to select a row.
    return kAbsolute[wm.getCode()][m_value];
}

DRSide DRSide::toRelative(KvWritingMode wm) const noexcept
{
    if (!isAbsolute())
        return *this;
    const DRSide::Value* row = kAbsolute[wm.getCode()];
    // Each row holds the four absolute sides once, so the column that matches is the relative
    // side. In rl-tb, RIGHT is in column 2, which is START.
    for (int r = 0; r < 4; ++r) {
        if (row[r] == m_value)
            return static_cast<Value>(r);
    }
    return *this;
}

KvName DRSide::toRelativeName(KvName absoluteName, KvWritingMode wm) noexcept
{
    // Width and height carry no side and are not in the name table, so they are handled before the
    // search. In vertical text the lines stack horizontally, which makes the width the block
    // dimension.
    if (absoluteName == KN_width)
        return wm.isVerticalText() ? KN_block_progression_dimension : KN_inline_progression_dimension;
    if (absoluteName == KN_height)
        return wm.isVerticalText() ? KN_inline_progression_dimension : KN_block_progression_dimension;
    int family = 0;
    int side = 0;
    if (!findSideName(absoluteName, false, family, side))
        return KvName();
    // In lr-tb, margin-left arrives here as space and LEFT; LEFT becomes START and the slot read
    // is space-start. The result is null if that slot is.
    return familyTable().names[family][DRSide(static_cast<Value>(side)).toRelative(wm).m_value];
}

KvName DRSide::toAbsoluteName(KvName relativeName, KvWritingMode wm) noexcept
{
    if (relativeName == KN_inline_progression_dimension)
        return wm.isVerticalText() ? KN_height : KN_width;
    if (relativeName == KN_block_progression_dimension)
        return wm.isVerticalText() ? KN_width : KN_height;
    int family = 0;
    int side = 0;
    if (!findSideName(relativeName, true, family, side))
        return KvName();
    // In tb-rl, space-before arrives as margin and BEFORE; BEFORE lies on the RIGHT, so the slot
    // read is margin-right.
    return familyTable().names[family][DRSide(static_cast<Value>(side)).toAbsolute(wm).m_value];
}

KvName DRSide::concatName(DRSide side, KvName family)
{
    if (side.m_value >= kSideCount || family.isNull())
        return KvName();
    const int f = familyIndex(family);
    // A known family can still have a null slot for this side, in which case the name is joined
    // below like that of an unknown family, but with the placement from kFamilies.
    if (f >= 0) {
        const KvName known = familyTable().names[f][side.m_value];
        if (!known.isNull())
            return known;
    }
    const UnicodeString& text = family.toString();
    const UnicodeString& sideText = side.getName().toString();
    const Placement placement = f >= 0 ? kFamilies[f].placement : placementOf(text);
    return KvName(joinName(text, sideText, placement));
}

} // namespace DroCommon
