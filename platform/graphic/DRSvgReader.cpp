// SVG: the width, height and viewBox of the root element, read with the engine's XML parser
// (no DTD, no external entities) up to the root's start tag.

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

#include "common/KvElement.h"
#include "common/KvLimits.h"
#include "common/KvNameEnum.h"
#include "common/KvXmlParser.h"
#include "graphic/DRImageReaders.h"

namespace DroGraphic {

namespace {

const KvName kSvgNamespace = KN_http___www_w3_org_2000_svg;
const KvName kMathMLNamespace = KN_http___www_w3_org_1998_Math_MathML;

// Both root readers share this. Other attributes are ignored, and the flags tell an attribute that
// is present but empty from one that is absent.
void take(DRXmlImageRoot& root, KvName localName, const UnicodeString& value)
{
    if (localName == KN_width) {
        root.width = value;
        root.hasWidth = true;
    } else if (localName == KN_height) {
        root.height = value;
        root.hasHeight = true;
    } else if (localName == KN_viewBox) {
        root.viewBox = value;
        root.hasViewBox = true;
    }
}

std::string errorText(const KvError& error)
{
    std::string text;
    error.getMessage().toUTF8String(text);
    return text.empty() ? std::string("not well-formed XML") : text;
}

} // namespace

DRGraphicType DRXmlImageRoot::getKind() const noexcept
{
    // An svg root may lack a namespace; a math root may not.
    if (localName == KN_svg && (namespaceUri == kSvgNamespace || namespaceUri.isNull()))
        return DRGRAPHIC_SVG;
    if (localName == KN_math && namespaceUri == kMathMLNamespace)
        return DRGRAPHIC_MATHML;
    return DRGRAPHIC_NONE;
}

DRReadResult readXmlImageRoot(DRImageInput& input, DRXmlImageRoot& root)
{
    input.seek(0);
    // Caps how much the parser can read while looking for the root. Declared before the parser, it
    // is destroyed after it.
    DRImageInputStream stream(input, static_cast<uint64_t>(kMaxSvgPrologBytes));
    KvPtr<KvXmlParser> parser(new KvXmlParser());
    parser->setInput(&stream);
    try {
        for (;;) {
            int32_t event = parser->next();
            // Reaching the end here means no start tag was seen, since the first one returns from
            // the loop.
            if (event == KvXmlParser::kEndDocument)
                return DRReadResult::broken(parser->hasError() ? errorText(parser->getError())
                                                               : std::string("no document element"));
            // Tested before the event is used, so a start tag is refused too once the cap is
            // reached.
            if (stream.reachedLimit())
                return DRReadResult::tooLarge("no document element in the first " +
                                              std::to_string(kMaxSvgPrologBytes) + " bytes");
            if (event != KvXmlParser::kStartElement)
                continue;
            root.namespaceUri = parser->getNamespaceUri();
            root.localName = parser->getLocalName();
            for (int32_t i = 0; i < parser->getAttributeCount(); ++i) {
                // A prefixed attribute such as x:width must not pass for the image's own width.
                if (parser->getAttributeNamespaceUri(i).isNull())
                    take(root, parser->getAttributeLocalName(i), parser->getAttributeValue(i));
            }
            parser->stop();
            return {};
        }
    } catch (const KvError& error) {
        // Input cut off at the cap can look like malformed XML, so the cap is reported in
        // preference to the parser's error.
        if (stream.reachedLimit())
            return DRReadResult::tooLarge("no document element in the first " +
                                          std::to_string(kMaxSvgPrologBytes) + " bytes");
        return DRReadResult::broken(errorText(error));
    }
}

void readXmlImageRoot(const KvElement& element, DRXmlImageRoot& root)
{
    root.namespaceUri = element.getNamespaceUri();
    root.localName = element.getLocalName();
    for (int32_t i = 0; i < element.getStoredAttributeCount(); ++i) {
        const KvAttribute& attribute = element.getAttributeAt(i);
        if (attribute.namespaceUri.isNull())
            take(root, attribute.localName, attribute.value.getStringValue());
    }
}

// Leaves width and height untouched when it returns false. "0 0 640 480" gives 640 and 480; the
// first two numbers are checked but not returned.
bool parseViewBox(const UnicodeString& text, double& width, double& height)
{
    std::string s;
    text.toUTF8String(s);
    double numbers[4];
    int count = 0;
    const char* p = s.data();
    const char* end = s.data() + s.size();
    auto skipSeparators = [&](bool allowComma) {
        while (p < end && (std::isspace(static_cast<unsigned char>(*p)) || (allowComma && *p == ',')))
            ++p;
    };
    // No comma may come before the first number: ",0 0 9 9" fails in from_chars.
    skipSeparators(false);
    while (p < end) {
        // Refuses a fifth number before it could be written past the array.
        if (count == 4)
            return false;
        // from_chars does not accept a leading plus sign.
        if (*p == '+')
            ++p;
        auto parsed = std::from_chars(p, end, numbers[count]);
        // from_chars also reads "inf" and "nan", hence the finite test.
        if (parsed.ec != std::errc() || !std::isfinite(numbers[count]))
            return false;
        p = parsed.ptr;
        ++count;
        // Separators are optional where a sign divides the numbers: "0-5" reads as 0 and -5.
        skipSeparators(true);
    }
    if (count != 4 || !(numbers[2] > 0.0) || !(numbers[3] > 0.0) || numbers[2] > kMaxImageExtent ||
        numbers[3] > kMaxImageExtent)
        return false;
    width = numbers[2];
    height = numbers[3];
    return true;
}

} // namespace DroGraphic
