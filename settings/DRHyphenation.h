// The hyphenator the settings hand out to line breaking. This engine has no hyphenation
// dictionaries: every language answers that it has none, and callers then break lines
// without dictionary hyphenation points.
#pragma once

#include <unicode/unistr.h>

#include "common/KvObject.h"
#include "types/DRLang.h"

namespace DroEngine {

class Formatter;

// What answers the word questions in place of dictionaries. The engine ships none; a
// hyphenator without one answers that no language has a dictionary.
class DRHyphenationSource {
public:
    virtual ~DRHyphenationSource() = default;
    virtual bool hasDictionary(const DroCommon::DRLang& language) const = 0;
    virtual void* openDictionary(const DroCommon::DRLang& language) const = 0;
    // The last break point at or before limit that leaves remain characters before it and
    // push characters after it: the parts before and after it.
    virtual bool hyphenate(void* dictionary, const icu::UnicodeString& word, int32_t limit, int32_t push,
                           int32_t remain, icu::UnicodeString* before, icu::UnicodeString* after) const = 0;
    virtual bool isWordCharacter(void* dictionary, UChar32 c) const = 0;
};

class DRHyphenation : public KvRCObject {
    KV_DECLARE_TYPE(DRHyphenation, KvRCObject, 0x325422c6u)

public:
    DRHyphenation() = default;
    // A hyphenator asking source; the source must outlive it.
    explicit DRHyphenation(const DRHyphenationSource* source) : m_source(source) {}

    // A dictionary handle is opaque and belongs to the hyphenator; null means none. Without
    // a source every answer is "no hyphenation point", which callers treat as a missing
    // hyphenator.
    using Dictionary = void*;

    bool hasDictionary(const DroCommon::DRLang& language) const { return m_source && m_source->hasDictionary(language); }
    Dictionary openDictionary(const DroCommon::DRLang& language, Formatter*) const
    {
        return m_source ? m_source->openDictionary(language) : nullptr;
    }
    // word, language, the word length less the remain count, the push and remain counts, the
    // parts before and after the break; the last two are unused.
    bool hyphenateWord(const icu::UnicodeString& word, const DroCommon::DRLang& language, int32_t limit, int32_t push,
                       int32_t remain, icu::UnicodeString* before, icu::UnicodeString* after, void*, void*) const
    {
        if (!m_source)
            return false;
        Dictionary dictionary = m_source->openDictionary(language);
        return dictionary && m_source->hyphenate(dictionary, word, limit, push, remain, before, after);
    }
    // dictionary, word, the last index a break may fall at, two counts, the parts before and
    // after the break; the last one is unused.
    bool hyphenateWordEx(Dictionary dictionary, const icu::UnicodeString& word, int32_t limit, int32_t push,
                         int32_t remain, icu::UnicodeString* before, icu::UnicodeString* after, void*) const
    {
        return m_source && dictionary && m_source->hyphenate(dictionary, word, limit, push, remain, before, after);
    }
    bool getLanguageString(const icu::UnicodeString& text, const DroCommon::DRLang& language, Formatter*) const
    {
        if (!m_source || !m_source->hasDictionary(language))
            return false;
        if (text.isEmpty())
            return true;
        UnicodeString before;
        UnicodeString after;
        return hyphenateWord(text, language, text.length(), 1, 1, &before, &after, nullptr, nullptr);
    }
    bool isWordCharacter(Dictionary dictionary, UChar32 c) const
    {
        return m_source && dictionary && m_source->isWordCharacter(dictionary, c);
    }

private:
    const DRHyphenationSource* m_source = nullptr;
};

} // namespace DroEngine
