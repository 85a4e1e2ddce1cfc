/*
 * Turns attribute texts into typed option values and back, for all sections of the option setting
 * file. Readers call parse once and then ask the value for a boolean, number or ratio; writers
 * pass through write, which makes one attribute. Since attributes belong to a start tag, a section
 * is written as startSection, its attributes, its children and then endSection.
 */
#include "settings/OptionSettingFile.h"

#include <charconv>
#include <cmath>

#include <unicode/uchar.h>

#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "common/KvParser.h"
#include "common/KvTokenizer.h"
#include "common/KvXmlSerializer.h"

namespace DroEngine {

namespace {

// The value's own truth test may accept these words, so isTrue and isFalse exclude them by this
// check, in any case: YES counts like yes.
bool isYesOrNo(const KvValue& v)
{
    if (!v.isName() && !v.isText())
        return false;
    const UnicodeString t = v.getStringValue();
    return t.caseCompare(UnicodeString(u"yes"), U_FOLD_CASE_DEFAULT) == 0 ||
           t.caseCompare(UnicodeString(u"no"), U_FOLD_CASE_DEFAULT) == 0;
}

// The double of a float's shortest decimal text, so that 1.2f is written as 1.2.
double shortestDouble(float f)
{
    // NaN and infinity have no shortest decimal form to go through and are passed on unchanged.
    if (!std::isfinite(f))
        return double(f);
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, f);
    double d = double(f);
    std::from_chars(buf, res.ptr, d);
    return d;
}

} // namespace

KvValue OptionSettingFile::parse(const UnicodeString& text)
{
    return KvParser::parse(text, KvParser::MODE_COLOR);
}

bool OptionSettingFile::isTrue(const KvValue& v)
{
    return v.isTrue() && !isYesOrNo(v);
}

bool OptionSettingFile::isFalse(const KvValue& v)
{
    return v.isFalse() && !isYesOrNo(v);
}

bool OptionSettingFile::getNumber(const KvValue& v, float& out)
{
    // A value without a number shows up as NaN. out is then left untouched, so a caller may put
    // its fallback there first.
    const double d = v.getRealValue(KU_NONE);
    if (std::isnan(d))
        return false;
    out = float(d);
    return true;
}

bool OptionSettingFile::getRatio(const KvValue& v, float& out)
{
    if (!getNumber(v, out))
        return false;
    // The number comes back as written, so 50% arrives as 50 and leaves as 0.5, while a plain 0.5
    // stays 0.5.
    if (v.isPercentage())
        out /= 100.0f;
    return true;
}

void OptionSettingFile::checkAttributes(const KvXmlParser* parser)
{
    for (int32_t i = 0; i < parser->getAttributeCount(); ++i) {
        // A value of exactly the limit still passes. The position reported is the parser's, not
        // that of the attribute.
        if (parser->getAttributeValue(i).length() > kMaxOptionValueLength)
            throw OverlongValue{parser->getLineNumber(), parser->getColumnNumber()};
    }
}

void OptionSettingFile::readEmbedFonts(KvXmlParser* parser, UnicodeString& fonts)
{
    UnicodeString joined;
    readChildren(parser, [&] {
        if (parser->getLocalName() != KvName(KN_embed_font))
            return;
        // Empty names are left out because writeEmbedFonts stops at the first empty item.
        const UnicodeString font = parser->getAttributeValue(KvName(), KvName(KN_font));
        if (font.isEmpty())
            return;
        if (!joined.isEmpty())
            joined.append(u',');
        joined.append(font);
    });
    if (!joined.isEmpty())
        fonts = joined;
}

void OptionSettingFile::writeEmbedFonts(KvXmlSerializer* s, const UnicodeString& fonts)
{
    KvTokenizer items(fonts);
    for (;;) {
        const UnicodeString font = items.nextSeparatedValue(u',');
        if (font.isEmpty())
            return;
        s->text(UnicodeString(u"\n"));
        s->startElement(KvName(), KvName(), KvName(KN_embed_font));
        write(s, KN_font, font);
        s->endElement();
    }
}

void OptionSettingFile::write(KvXmlSerializer* s, KvNameEnum name, const UnicodeString& text)
{
    s->attribute(KvName(), KvName(name), text);
}

void OptionSettingFile::writeBool(KvXmlSerializer* s, KvNameEnum name, bool b)
{
    write(s, name, KvValue(b).toString());
}

void OptionSettingFile::writeInt(KvXmlSerializer* s, KvNameEnum name, int32_t n)
{
    write(s, name, KvValue(n).toString());
}

void OptionSettingFile::writeNumber(KvXmlSerializer* s, KvNameEnum name, float f)
{
    // Widening 1.2f directly would give about 1.2000000477.
    write(s, name, KvValue(shortestDouble(f)).toString());
}

void OptionSettingFile::writeLength(KvXmlSerializer* s, KvNameEnum name, KvLength l)
{
    write(s, name, KvValue(l).toString());
}

void OptionSettingFile::startSection(KvXmlSerializer* s, KvNameEnum name)
{
    s->startElement(KvName(), KvName(), KvName(name));
}

void OptionSettingFile::endSection(KvXmlSerializer* s)
{
    s->endElement();
    s->text(UnicodeString(u"\n"));
}

} // namespace DroEngine
