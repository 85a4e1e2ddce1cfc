// Punctuation spacing resolved for a text area: the settings' lookups measured against the
// area's text.
#include <limits>

#include "areatree/NormalAreas.h"
#include "common/KvNameEnum.h"
#include "settings/DRSettings.h"
#include "settings/DRSpacingMetrics.h"

namespace DroEngine {

namespace {

// The font size is the area's font-size trait. Text areas are not measured yet, so values
// given as the width of a character resolve to no spacing.
class TextAreaMetrics final : public DRSpacingMetrics {
public:
    explicit TextAreaMetrics(const TextArea* area) : m_area(area) {}
    KvLength getFontSize() const override
    {
        return m_area ? KvLength(m_area->getTrait(FPName(KN_font_size))) : KvLength::autoLength();
    }
    KvLength getStringWidth(const UnicodeString&) const override { return KvLength::autoLength(); }

private:
    const TextArea* m_area;
};

} // namespace

KvLength DRSettings::getSpaceStartPunctuation(const DRLang& lang, char16_t ch, const TextArea* area) const
{
    return getSpaceStartPunctuation(lang, ch, TextAreaMetrics(area));
}

KvLength DRSettings::getSpaceEndPunctuation(const DRLang& lang, char16_t ch, const TextArea* area) const
{
    return getSpaceEndPunctuation(lang, ch, TextAreaMetrics(area));
}

KvLength DRSettings::getSpaceBetweenPunctuationAndDigit(const DRLang& lang, char16_t ch, const TextArea* area) const
{
    return getSpaceBetweenPunctuationAndDigit(lang, ch, TextAreaMetrics(area));
}

KvLength DRSettings::getSpaceBetweenDigitAndPunctuation(const DRLang& lang, char16_t ch, const TextArea* area) const
{
    return getSpaceBetweenDigitAndPunctuation(lang, ch, TextAreaMetrics(area));
}

KvLength DRSettings::getEUSpace(const KvValue& value, const TextArea* area) const
{
    return getEUSpace(value, TextAreaMetrics(area));
}

} // namespace DroEngine
