// Property text of any shape through the evaluator, for every property of the table: parse,
// evaluate and check as a property store does, over a context with a parent chain.
#include <cstddef>
#include <cstdint>

#include "common/KvNameEnum.h"
#include "properties/FPEvaluator.h"
#include "properties/PropertyDefinition.h"
#include "settings/DRSettings.h"

using namespace DroEngine;

namespace {

// Turns arbitrary bytes into property text and runs it through parsing, evaluation and single-item
// reading, trapping if the evaluator's depth is unbalanced afterwards. Two linked contexts stand
// in for an FO and its parent: the block passes its lookups to the root, and the root ends the
// chain with a property's initial value. Lengths that would need layout, such as percentage bases,
// are fixed numbers, so the same input takes the same path on each run.
class FuzzContext : public FPEvaluationContext {
public:
    FuzzContext(DRSettings* settings, FuzzContext* parent) : m_settings(settings), m_parent(parent) {}

    void reportError(DREngineErrorCode, const UnicodeString&, const UnicodeString&, const UnicodeString&) override {}
    DRSettings* getSettings() const override { return m_settings; }
    FObject* getParentFO() const override { return nullptr; }
    KvValue getPropertyValue(FPName name, Area*, FObject*) override
    {
        // Font size differs by level, so inheritance shows in the result: the block answers 12,
        // but its fromParent reaches the root and gets 10.
        if (name.getName() == KN_font_size)
            return KvValue(KvLength(m_parent ? 12.0f : 10.0f));
        return getComputedValue(name, nullptr, nullptr);
    }
    KvValue getComputedValue(FPName name, Area*, FObject*) override
    {
        if (m_parent)
            return m_parent->getPropertyValue(name, nullptr, nullptr);
        // The recursion ends here. An initial value that is a keyword is resolved against this
        // root context, whereas fromParent at the root hands back the initial value unresolved.
        const KvValue v = name.getInitialValue();
        return v.isName() ? FPEvaluator(this).resolveKeywordValue(v.getNameValue(), name) : v;
    }
    KvValue getPercentageBase(FPName, Area*) override { return KvValue(KvLength(300.0f)); }
    KvLength getFontSize() override { return KvLength(12.0f); }
    KvValue inheritValue(FPName name, FObject*) override { return fromParent(name); }
    KvValue fromParent(FPName name) override
    {
        return m_parent ? m_parent->getPropertyValue(name, nullptr, nullptr) : name.getInitialValue();
    }
    KvValue fromNearestSpecifiedValue(FPName name) override { return fromParent(name); }
    KvValue fromPageMasterRegion(FPName name) override { return getComputedValue(name, nullptr, nullptr); }
    KvValue fromTableColumn(FPName name) override { return name.getInitialValue(); }
    KvValue mergePropertyValues(FPName name) override { return fromParent(name); }
    KvValue bodyStart() override { return KvValue(KvLength(24.0f)); }
    KvValue labelEnd() override { return KvValue(KvLength(100.0f)); }
    KvValue proportionalColumnWidth(const KvValue& v) override
    {
        // Anything but a plain number gives the null value; a plain 2 becomes a length of 2.
        return v.isPlainNumber() ? KvValue(KvLength(static_cast<float>(v.getRealValue(KU_NONE)))) : KvValue();
    }

private:
    DRSettings* m_settings;
    // Not owned; null marks the root. The parent must outlive this context.
    FuzzContext* m_parent;
};

DRSettings* fuzzSettings()
{
    // Built on the first input and shared by later ones; the reference taken here is not given
    // back, so the settings outlive every context.
    static DRSettings* settings = [] {
        auto* s = new DRSettings();
        s->addRef();
        return s;
    }();
    return settings;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose the property.
    const int32_t row = static_cast<int32_t>((data[0] | (data[1] << 8)) % kPropertyTableSize);
    // The modulo keeps the row inside the table for any two bytes; 05 01 reads as 5 + 256 = 261
    // before it.
    const FPName property(getPropertyRows()[row].localName);
    const UnicodeString text = UnicodeString::fromUTF8(
        icu::StringPiece(reinterpret_cast<const char*>(data + 2), static_cast<int32_t>(size - 2)));

    FuzzContext root(fuzzSettings(), nullptr);
    // Declared after root, so it is destroyed first and its parent pointer stays valid.
    FuzzContext block(fuzzSettings(), &root);
    FPEvaluator evaluator(&block);
    const KvValue parsed = FPEvaluator::parsePropertyText(text, property);
    KvValue v = evaluator.evaluateCheckedValue(parsed, property);
    (void)v.toString(true);
    if (evaluator.getDepth() != 0)
        __builtin_trap(); // depth must come back to 0

    // The same text as one item, as shorthand splitting reads it, and without a context.
    KvTokenizer tok(text);
    (void)evaluator.evalItem(tok, property);
    FPEvaluator bare;
    // The value parsed above is used again, so only the lack of a context differs from the first
    // evaluation.
    KvValue w = bare.evaluatePropertyValue(parsed, property);
    (void)property.checkPropertyValue(w);
    return 0;
}
