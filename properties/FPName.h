// Property names bound to their row of the property table: what values a property takes,
// whether it is inherited, its initial value, keywords, namespace, group and shorthand.
#pragma once

#include <cstdint>

#include "common/KvName.h"
#include "properties/PropertyDefinition.h"

class KvValue;

namespace DroEngine {

// Namespace URIs of the prefixed rows. The extension and trait URIs are settings of this
// engine (kept here and nowhere else); the XML one is the standard's.
inline constexpr const char* kExtensionNamespaceUri = "urn:x-droengine:fo-extensions";
inline constexpr const char* kTraitNamespaceUri = "urn:x-droengine:area-traits";
inline constexpr const char* kXmlNamespaceUri = "http://www.w3.org/XML/1998/namespace";

// One pointer to a row of the static table; cheap to build and copy, never owns anything.
// An unknown name binds row 0, the undefined property, which answers false to every test.
// The table is read-only after load, so FPName values may be shared between threads.
class FPName {
public:
    FPName() noexcept;
    FPName(KvNameEnum name) noexcept : FPName(KvName(name)) {}
    // Most names are bound by their code alone: one look-up, inline.
    FPName(KvName name) noexcept : m_row(findPropertyRowOf(name.getCode()))
    {
        if (!m_row)
            bindOther(name);
    }
    // The name the value holds (KvValue::toDRName).
    explicit FPName(const KvValue& value);
    // An attribute: a standard row binds only in no namespace, an extension row only in the
    // extension namespace; anything else is undefined.
    FPName(KvName namespaceUri, KvName localName);

    operator KvName() const noexcept { return KvName(m_row->localName); }
    operator KvNameEnum() const noexcept { return m_row->localName; }
    KvName getName() const noexcept { return KvName(m_row->localName); }
    KvName getLocalName() const noexcept { return KvName(m_row->localName); }
    KvName getPrefix() const noexcept { return KvName(m_row->prefix); }
    KvName getNamespaceUri() const { return m_row->prefix == KvNameEnum{} ? KvName() : prefixedNamespaceUri(); }
    // prefix:local, or the local name for an unprefixed row.
    KvName getQName() const;
    KvName getGroup() const noexcept { return KvName(m_row->group); }
    KvName getTraitMapping() const noexcept { return KvName(m_row->traitMapping); }
    // A copy of the parsed initial value; null when the row has none.
    KvValue getInitialValue() const;
    // The shorthand the property is a component of; null when none.
    KvName getShorthandName() const;
    const PropertyDefinition& getDefinition() const noexcept { return *m_row; }

    bool isUndefined() const noexcept { return m_row->localName == KvNameEnum{}; }
    bool isProperty() const noexcept { return !isUndefined() && !has(PF_TRAIT); }
    bool isStdProperty() const noexcept { return isProperty() && !has(PF_EXTENSION); }
    bool isExtProperty() const noexcept { return has(PF_EXTENSION); }
    bool isNonPropertyBasedTrait() const noexcept { return has(PF_TRAIT); }
    bool isShorthand() const noexcept { return has(PF_SHORTHAND); }
    bool isTrait() const noexcept { return !isUndefined() && !has(PF_SHORTHAND); }
    bool isInheritable() const noexcept { return has(PF_INHERITED); }
    bool isNonNegative() const noexcept { return any(PF_NON_NEGATIVE | PF_POSITIVE); }
    bool isPositive() const noexcept { return has(PF_POSITIVE); }

    bool takesEnumTokens() const noexcept { return has(PF_ENUM); }
    bool takesListSyntax() const noexcept { return has(PF_LIST); }
    bool takesCsvSyntax() const noexcept { return has(PF_CSV); }
    bool takesCommaSyntax() const noexcept { return any(PF_CSV | PF_CSV2); }
    bool takesSpecialSyntax() const noexcept { return any(PF_SPECIAL_SYNTAX); }
    bool takesInteger() const noexcept { return has(PF_INTEGER); }
    bool takesReal() const noexcept { return has(PF_NUMBER); }
    bool takesNumber() const noexcept { return any(PF_INTEGER | PF_NUMBER); }
    bool takesNumeric() const noexcept { return any(PF_NUMERIC_MASK); }
    bool takesLength() const noexcept { return any(PF_ANY_LENGTH); }
    bool takesLengthRange() const noexcept { return has(PF_LENGTH_RANGE); }
    bool takesLengthConditional() const noexcept { return has(PF_LENGTH_CONDITIONAL); }
    bool takesLengthBpIpDirection() const noexcept { return has(PF_LENGTH_BP_IP); }
    bool takesSpace() const noexcept { return has(PF_SPACE); }
    bool takesKeep() const noexcept { return has(PF_KEEP); }
    bool takesCompoundValue() const noexcept { return any(PF_COMPOUND_MASK); }
    bool takesAngle() const noexcept { return has(PF_ANGLE); }
    bool takesTime() const noexcept { return has(PF_TIME); }
    bool takesFrequency() const noexcept { return has(PF_FREQUENCY); }
    bool takesColor() const noexcept { return has(PF_COLOR); }
    bool takesCharacter() const noexcept { return has(PF_CHARACTER); }
    bool takesString() const noexcept { return has(PF_STRING); }
    bool takesStringOrCharacter() const noexcept { return any(PF_CHARACTER | PF_STRING); }
    bool takesName() const noexcept { return has(PF_NAME); }
    bool takesSpecifiedName() const noexcept { return (m_row->flags & (PF_ENUM | PF_NAME)) == PF_ENUM; }
    bool takesIdIdref() const noexcept { return has(PF_ID); }
    bool takesLangScript() const noexcept { return has(PF_LANG); }
    bool takesUriSpecification() const noexcept { return has(PF_URI); }
    bool takesStringEtc() const noexcept { return any(PF_STRING_ETC); }
    bool takesStringNameEtc() const noexcept { return any(PF_STRING_NAME_ETC); }
    bool takesDpi() const noexcept { return has(PF_DPI); }
    bool takesPercentage() const noexcept { return has(PF_PERCENTAGE); }
    bool takesMeta() const noexcept { return has(PF_META); }

    // The name is one of the row's keywords.
    bool takesEnumToken(KvName keyword) const noexcept;
    // The name is a component of the property's compound datatype.
    bool takesComponent(KvName component) const noexcept;
    // Validates an evaluated value and normalises it in place (integer floors, plain 0 to
    // 0pt, integers to colours). On a failing compound item its component name is stored
    // through failedComponent when given. The last argument is unused.
    bool checkPropertyValue(KvValue& value, KvName* failedComponent = nullptr, int32_t unused = 0) const;

    // Text before the first '.' when it is at position 1 or later; else the name itself.
    static KvName getMainPartFromCompoundName(KvName name);
    // Text after that '.'; else the null name.
    static KvName getSubPartFromCompoundName(KvName name);
    // main.sub; main alone when sub is null.
    static KvName makeCompoundName(KvName main, KvName sub);
    static bool isInheritEtcKeyword(KvName name) noexcept;
    // Drops every initial value and keyword list (names still bind). Not synchronised: only
    // when no other thread uses properties.
    static void cleanup();

private:
    KvName prefixedNamespaceUri() const;
    bool has(uint32_t bit) const noexcept { return (m_row->flags & bit) != 0; }
    bool any(uint32_t mask) const noexcept { return (m_row->flags & mask) != 0; }
    bool init(KvName name) noexcept;
    void bindOther(KvName name) noexcept;
    void construct(KvName namespaceUri, KvName localName);
    bool checkCompound(KvValue& value, KvName* failedComponent) const;
    int32_t rowNumber() const noexcept;

    const PropertyDefinition* m_row;
};

} // namespace DroEngine
