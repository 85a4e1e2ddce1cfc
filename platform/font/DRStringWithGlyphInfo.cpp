#include "font/DRStringWithGlyphInfo.h"

#include <algorithm>

#include <unicode/uchar.h>

#include "font/DRFont.h"

namespace DroFont {

namespace {

constexpr UChar kSoftHyphen = 0x00AD;
constexpr UChar kZWNJ = 0x200C;
constexpr UChar kZWJ = 0x200D;

// Where the cluster holding character q starts in the records: the index of its first glyph
// record, the index after its last record, and its first character.
struct ClusterSpan {
    size_t first = 0;
    size_t last = 0;
    int32_t start = 0;
    int32_t length = 0;
};

// Calls f(span) for every cluster in order until f answers false.
template <class F>
void forEachCluster(const std::vector<GlyphIDPosition>& records, F f)
{
    int32_t p = 0;
    for (size_t i = 0; i < records.size();) {
        if (records[i].isEmpty() || records[i].length == 0) {
            ++i;
            continue;
        }
        const int32_t len = records[i].length;
        size_t j = i + 1;
        while (j < records.size() && !records[j].isEmpty() && records[j].length == 0)
            ++j;
        int32_t empties = 0;
        while (j < records.size() && records[j].isEmpty() && empties < len - 1) {
            ++j;
            ++empties;
        }
        if (!f(ClusterSpan{i, j, p, len}))
            return;
        p += len;
        i = j;
    }
}

bool findCluster(const std::vector<GlyphIDPosition>& records, int32_t q, ClusterSpan& span)
{
    bool found = false;
    forEachCluster(records, [&](const ClusterSpan& c) {
        if (q >= c.start && q < c.start + c.length) {
            span = c;
            found = true;
            return false;
        }
        return c.start <= q;
    });
    return found;
}

} // namespace

DRStringWithGlyphInfo::DRStringWithGlyphInfo(const UnicodeString& text, int32_t mode, const DRFont* font)
    : m_text(text), m_font(font)
{
    if (mode == kModePreserveSoftHyphen)
        m_flags |= kPreserveSoftHyphen;
    if (mode != kModePlain)
        return;
    UnicodeString plain;
    for (int32_t i = 0; i < text.length(); ++i) {
        const UChar c = text.charAt(i);
        if (c == kSoftHyphen || c == kZWJ || c == kZWNJ)
            continue;
        plain.append(u_charType(c) == U_CONTROL_CHAR ? UChar(' ') : c);
    }
    m_text = plain;
    m_finishedText = plain;
    m_finished = true;
}

void DRStringWithGlyphInfo::setText(const UnicodeString& text, uint32_t flags)
{
    m_text = text;
    m_flags = flags;
    m_finishedText.remove();
    m_glyphs.clear();
    m_kerning.clear();
    m_font = nullptr;
    m_substitutions = 0;
    m_treated = false;
    m_kerningApplied = false;
    m_finished = false;
    m_memo.reset();
    m_memoFont = nullptr;
}

UnicodeString DRStringWithGlyphInfo::getReplacedText() const
{
    const UnicodeString& text = getText();
    const bool keepSoftHyphen = (m_flags & kPreserveSoftHyphen) != 0;
    const bool keepJoiners = (m_flags & kKeepJoinersInReplacedText) != 0;
    UnicodeString out;
    for (int32_t i = 0; i < text.length(); ++i) {
        const UChar c = text.charAt(i);
        if ((c == kSoftHyphen && !keepSoftHyphen) || ((c == kZWJ || c == kZWNJ) && !keepJoiners))
            continue;
        out.append(c);
    }
    return out;
}

void DRStringWithGlyphInfo::setGlyphIDInfo(std::vector<GlyphIDPosition> records)
{
    int32_t count = 0;
    for (const GlyphIDPosition& r : records)
        count += r.isEmpty() ? 0 : 1;
    setGlyphIDInfo(std::move(records), {}, nullptr, count);
}

void DRStringWithGlyphInfo::setGlyphIDInfo(std::vector<GlyphIDPosition> records, std::vector<int32_t> kerning,
                                           const DRFont* font, int32_t substitutions)
{
    m_glyphs = std::move(records);
    m_kerning = std::move(kerning);
    if (!m_kerning.empty())
        m_kerning.resize(m_glyphs.size(), 0);
    m_font = font;
    m_substitutions = substitutions;
    m_treated = true;
    m_kerningApplied = false;
}

void DRStringWithGlyphInfo::clearGlyphIDInfo()
{
    m_glyphs.clear();
    m_kerning.clear();
    m_substitutions = 0;
    m_kerningApplied = false;
}

void DRStringWithGlyphInfo::setPairKerningIntoGlyphInfo(const DRFont* font, bool force)
{
    if ((m_kerningApplied && !force) || m_kerning.empty())
        return;
    if (font && m_font && font != m_font)
        return;
    for (size_t i = 0; i < m_glyphs.size(); ++i)
        m_glyphs[i].advance = m_glyphs[i].nominalAdvance + m_kerning[i];
    m_kerningApplied = true;
}

void DRStringWithGlyphInfo::finishText()
{
    if (m_finished)
        return;
    m_finishedText = m_text;
    // Most texts hold no soft hyphen: one search answers for them.
    if (!(m_flags & kPreserveSoftHyphen) && m_finishedText.indexOf(kSoftHyphen) >= 0) {
        // Walk backwards so that the indices still to visit stay valid.
        for (int32_t q = m_finishedText.length() - 1; q >= 0; --q) {
            if (m_finishedText.charAt(q) != kSoftHyphen)
                continue;
            m_finishedText.remove(q, 1);
            ClusterSpan span;
            if (m_glyphs.empty() || !findCluster(m_glyphs, q, span))
                continue;
            if (span.length > 1) {
                m_glyphs[span.first].length = static_cast<uint16_t>(span.length - 1);
                // One of the cluster's empty records goes with the character.
                if (span.last > span.first && m_glyphs[span.last - 1].isEmpty()) {
                    m_glyphs.erase(m_glyphs.begin() + static_cast<ptrdiff_t>(span.last - 1));
                    if (!m_kerning.empty())
                        m_kerning.erase(m_kerning.begin() + static_cast<ptrdiff_t>(span.last - 1));
                }
            } else {
                m_glyphs.erase(m_glyphs.begin() + static_cast<ptrdiff_t>(span.first),
                               m_glyphs.begin() + static_cast<ptrdiff_t>(span.last));
                if (!m_kerning.empty())
                    m_kerning.erase(m_kerning.begin() + static_cast<ptrdiff_t>(span.first),
                                    m_kerning.begin() + static_cast<ptrdiff_t>(span.last));
            }
        }
    }
    m_finished = true;
    if (m_finishedText != m_text)
        m_memo.reset();
}

int32_t DRStringWithGlyphInfo::countChar32(int32_t start, int32_t length) const
{
    const UnicodeString& text = getText();
    start = std::clamp(start, 0, text.length());
    if (length < 0 || length > text.length() - start)
        length = text.length() - start;
    return text.countChar32(start, length);
}

void DRStringWithGlyphInfo::copyOptionsFrom(const DRStringWithGlyphInfo& other)
{
    m_flags = other.m_flags;
    m_nbspAsSpace = other.m_nbspAsSpace;
}

bool DRStringWithGlyphInfo::includeZWNJZWJinReplacedText(KvScript script, int32_t mode)
{
    (void)mode;
    switch (script.getCode()) {
    case USCRIPT_ARABIC: case USCRIPT_SYRIAC: case USCRIPT_NKO: case USCRIPT_MONGOLIAN:
    case USCRIPT_MANDAIC: case USCRIPT_MANICHAEAN: case USCRIPT_PHAGS_PA: case USCRIPT_ADLAM:
    case USCRIPT_PSALTER_PAHLAVI: case USCRIPT_HANIFI_ROHINGYA: case USCRIPT_SOGDIAN:
    case USCRIPT_DEVANAGARI: case USCRIPT_BENGALI: case USCRIPT_GURMUKHI: case USCRIPT_GUJARATI:
    case USCRIPT_ORIYA: case USCRIPT_TAMIL: case USCRIPT_TELUGU: case USCRIPT_KANNADA:
    case USCRIPT_MALAYALAM: case USCRIPT_SINHALA: case USCRIPT_KHMER: case USCRIPT_MYANMAR:
    case USCRIPT_TIBETAN:
        return true;
    default:
        return false;
    }
}

DRStringWithGlyphInfo DRStringWithGlyphInfo::substring(int32_t start, int32_t length) const
{
    const UnicodeString& text = getText();
    start = std::clamp(start, 0, text.length());
    if (length < 0 || length > text.length() - start)
        length = text.length() - start;
    DRStringWithGlyphInfo out;
    out.m_text = UnicodeString(text, start, length);
    out.m_flags = m_flags;
    out.m_nbspAsSpace = m_nbspAsSpace;
    out.m_treated = m_treated;
    // A part shaped alone is read off the whole text's run where the shaper allows it.
    if (m_memo && m_memoFont)
        if (std::shared_ptr<const DRShapedRun> run = m_memoFont->sliceRun(m_memo, text, start, length))
            out.setShapeMemo(m_memoFont, m_memoOptions, std::move(run));
    if (m_glyphs.empty())
        return out;
    const int32_t end = start + length;
    size_t firstRecord = m_glyphs.size();
    size_t lastRecord = m_glyphs.size();
    bool clean = true;
    forEachCluster(m_glyphs, [&](const ClusterSpan& c) {
        const int32_t cEnd = c.start + c.length;
        if ((c.start < start && cEnd > start) || (c.start < end && cEnd > end))
            clean = false;
        if (c.start >= start && cEnd <= end) {
            if (firstRecord == m_glyphs.size())
                firstRecord = c.first;
            lastRecord = c.last;
        }
        return cEnd < end && clean;
    });
    if (!clean || length == 0) {
        out.m_treated = false;
        return out;
    }
    if (firstRecord < lastRecord) {
        out.m_glyphs.assign(m_glyphs.begin() + static_cast<ptrdiff_t>(firstRecord),
                            m_glyphs.begin() + static_cast<ptrdiff_t>(lastRecord));
        if (!m_kerning.empty())
            out.m_kerning.assign(m_kerning.begin() + static_cast<ptrdiff_t>(firstRecord),
                                 m_kerning.begin() + static_cast<ptrdiff_t>(lastRecord));
    }
    out.m_font = m_font;
    out.m_substitutions = out.m_glyphs.empty() ? 0 : m_substitutions;
    out.m_kerningApplied = m_kerningApplied;
    return out;
}

} // namespace DroFont
