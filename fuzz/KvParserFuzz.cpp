// Property text of any shape through the parser, the colour reader and the tokenizer, and
// the values that come out through their own operations.
#include <cstddef>
#include <cstdint>

#include "common/KvParser.h"
#include "common/KvTokenizer.h"

namespace {

void exercise(const KvValue& v)
{
    const KvValue base(100.0, KU_PT);
    (void)v.sumItem(base);
    (void)v.normalizeUnit();
    (void)(v + base);
    (void)(v - v);
    (void)(v * KvValue(3));
    (void)(v / KvValue(0));
    (void)(v % base);
    (void)(v < base);
    (void)v.round();
    (void)v.getRealValue(KU_NUMBER);
    (void)v.getIntegerValue();
    (void)v.getColorValue();
    (void)v.getLengthValue();
    (void)v.isTrue();
    (void)v.getUriValue();
    // Written text must read again without harm.
    const KvValue back = KvParser::parse(v.toString(true), KvParser::MODE_COLOR);
    (void)back.toString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t control = data[0];
    ++data;
    --size;
    // Half of the inputs as UTF-16 code units, so that lone surrogates come through.
    UnicodeString text;
    if (control & 0x80) {
        for (size_t i = 0; i + 1 < size; i += 2)
            text.append(static_cast<UChar>(data[i] | (data[i + 1] << 8)));
    } else {
        text = UnicodeString::fromUTF8(icu::StringPiece(reinterpret_cast<const char*>(data), static_cast<int32_t>(size)));
    }

    static const int32_t kModes[] = {KvParser::MODE_COLOR, KvParser::MODE_NUMERIC, KvParser::MODE_GENERAL};
    KvTokenizer tok;
    const KvValue v = KvParser::parse(text, kModes[control % 3], &tok);
    exercise(v);
    exercise(KvParser::parseColor(text, control & 1));
    exercise(KvParser::parsePDFOpenParameters(text));
    exercise(KvParser::parseInternalDestination(text, 1));
    exercise(KvParser::parseUriFragmentParameters(text, 1));

    // The evaluator's way of reading: typed tokens with push-back and separated values.
    KvTokenizer reader(text);
    for (int n = 0; n < 4096; ++n) {
        const KvValue t = reader.nextTokenValue((control & 2) != 0);
        if (reader.getTokenType() == KvTokenizer::TT_END || reader.getTokenType() == KvTokenizer::TT_ERROR)
            break;
        if (n % 7 == 3) {
            reader.pushBack();
            (void)reader.nextToken();
        }
        if (reader.getTokenType() == '(') {
            UnicodeString raw;
            (void)reader.readRawText(u')', raw);
        }
        if (reader.getTokenType() == ',')
            (void)reader.nextSeparatedValue(u',');
        (void)reader.charAt(reader.getPosition() - 2);
        (void)t.toString();
    }
    return 0;
}
