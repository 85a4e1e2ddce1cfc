// A text area read from a saved tree: its text, size and flags from its traits, and its glyph
// records from its glyph areas once the last of them is read.
#include <climits>
#include <vector>

#include "areatree/NormalAreas.h"
#include "areatree/UnknownArea.h"
#include "common/KvNameEnum.h"

namespace DroEngine {

namespace {

// An integer attribute as written or as text read back. An absent one reads 0; false when
// it does not read as an integer in range.
bool readInteger(const Area* area, KvNameEnum name, int32_t& out)
{
    out = 0;
    const KvValue value = area->getAttribute(KvName(name));
    if (value.isNull())
        return true;
    if (!value.isText()) {
        out = value.getIntegerValue();
        return true;
    }
    const UnicodeString text = value.getStringValue().trim();
    int32_t i = 0;
    const bool negative = text.length() > 0 && text.charAt(0) == u'-';
    if (negative)
        ++i;
    if (i >= text.length())
        return false;
    int64_t n = 0;
    for (; i < text.length(); ++i) {
        const char16_t c = text.charAt(i);
        if (c < u'0' || c > u'9')
            return false;
        n = n * 10 + (c - u'0');
        if (n > INT32_MAX)
            return false;
    }
    out = static_cast<int32_t>(negative ? -n : n);
    return true;
}

} // namespace

void TextArea::finishTextOnLoad()
{
    if (const KvLength size(getTrait(FPName(KN_font_size)).getLengthValue()); !size.isNaN())
        setFontSize(size);
    const bool preserve = getTrait(FPName(KN_soft_hyphen_treatment)).isName(KvName(KN_preserve));
    setTextFlag(kTextPreserveSoftHyphen, preserve);
    setTextFlag(kTextActualText, !getAttribute(KvName(KN_actual_text)).isNull());
    uint32_t flags = m_text.getFlags();
    flags = preserve ? (flags | DroFont::DRStringWithGlyphInfo::kPreserveSoftHyphen)
                     : (flags & ~uint32_t(DroFont::DRStringWithGlyphInfo::kPreserveSoftHyphen));
    // The source text, when it was saved, is finished once the glyph records are back.
    if (const KvValue source = getAttribute(KvName(KN_replacement_text)); !source.isNull()) {
        m_text.setText(source.getStringValue(), flags);
        // Without glyph ids no glyph records follow (a text of soft hyphens alone): finished
        // now, it shows what it showed when saved.
        if (getAttribute(KvName(KN_glyph_ids)).isNull())
            m_text.finishText();
        return;
    }
    const KvValue* shown = findTraitAttribute(FPName(KN_text));
    m_text.setText(shown ? shown->getStringValue() : UnicodeString(), flags);
    m_text.finishText();
}

void TextArea::rebuildGlyphInfoOnLoad()
{
    if (m_text.length() == 0)
        return;
    std::vector<GlyphIDPosition> records;
    size_t clusterStart = 0;
    int32_t clusterLength = 0;
    // A cluster's records are its glyphs, then empty ones up to the characters it covers.
    auto closeCluster = [&]() {
        while (clusterLength > 0 && records.size() - clusterStart < static_cast<size_t>(clusterLength))
            records.emplace_back();
    };
    for (Area* child = getFirstChildArea(); child; child = child->getNextSiblingArea()) {
        if (!kvCast<GlyphArea>(child))
            continue;
        int32_t length = 0;
        int32_t glyph = 0;
        GlyphIDPosition record;
        const bool read = readInteger(child, KN_length, length) && readInteger(child, KN_glyph, glyph) &&
                          readInteger(child, KN_advance, record.advance) &&
                          readInteger(child, KN_x_offset, record.xOffset) &&
                          readInteger(child, KN_y_offset, record.yOffset) &&
                          readInteger(child, KN_nominal_advance, record.nominalAdvance);
        if (!read || child->getAttribute(KvName(KN_glyph)).isNull() || length < 0 || length > m_text.length() ||
            glyph < 0 || glyph >= GlyphIDPosition::kNoGlyph)
            continue;
        if (child->getAttribute(KvName(KN_nominal_advance)).isNull())
            record.nominalAdvance = record.advance;
        record.length = static_cast<uint16_t>(length);
        record.glyph = static_cast<uint16_t>(glyph);
        if (length > 0) {
            closeCluster();
            clusterStart = records.size();
            clusterLength = length;
        }
        records.push_back(record);
        if (records.size() > static_cast<size_t>(m_text.length()) * 4u + 16u)
            break;
    }
    closeCluster();
    if (records.empty())
        return;
    // Finished before the records go in: the saved records are those of the shown text.
    m_text.finishText();
    m_text.setGlyphIDInfo(std::move(records));
}

} // namespace DroEngine
