// What the section readers and writers of the option setting file share: reading attribute
// values as property text, the file's boolean words, walking a section's children, and the
// bound on value lengths.
#pragma once

#include <cstdint>

#include "common/KvName.h"
#include "common/KvValue.h"
#include "common/KvXmlParser.h"

class KvXmlSerializer;

namespace DroEngine {

class OptionSettingFile {
public:
    // Thrown by a section reader when an attribute value is longer than any option can be;
    // the file reader turns it into its own error with the file name.
    struct OverlongValue {
        int32_t line;
        int32_t column;
    };

    // The value text as property text (the colour mode of the property parser).
    static KvValue parse(const UnicodeString& text);
    // The option file's words for booleans are true and false: yes and no are neither.
    static bool isTrue(const KvValue& v);
    static bool isFalse(const KvValue& v);
    // The number as written (50% gives 50); false for a value that is no number.
    static bool getNumber(const KvValue& v, float& out);
    // A percentage as its fraction, any other number as written.
    static bool getRatio(const KvValue& v, float& out);
    // Throws OverlongValue when an attribute of the current start tag is too long.
    static void checkAttributes(const KvXmlParser* parser);

    // Reads the events inside the element the parser stands on, up to its end tag (or the end
    // of the document); calls onChild for each start tag one level below it in no namespace.
    // Every start tag inside is checked with checkAttributes.
    template <class F>
    static void readChildren(KvXmlParser* parser, F&& onChild);

    // The embed-font children of a section: their font names joined with ",", which replace
    // fonts when there is at least one.
    static void readEmbedFonts(KvXmlParser* parser, UnicodeString& fonts);
    // One embed-font child per name of the comma-separated list.
    static void writeEmbedFonts(KvXmlSerializer* s, const UnicodeString& fonts);

    // Writing values as the common library's text forms.
    static void write(KvXmlSerializer* s, KvNameEnum name, const UnicodeString& text);
    static void writeBool(KvXmlSerializer* s, KvNameEnum name, bool b);
    static void writeInt(KvXmlSerializer* s, KvNameEnum name, int32_t n);
    static void writeNumber(KvXmlSerializer* s, KvNameEnum name, float f);
    static void writeLength(KvXmlSerializer* s, KvNameEnum name, KvLength l);
    static void startSection(KvXmlSerializer* s, KvNameEnum name);
    // Ends the element and writes the line break that follows a section.
    static void endSection(KvXmlSerializer* s);
};

template <class F>
void OptionSettingFile::readChildren(KvXmlParser* parser, F&& onChild)
{
    const int32_t depth = parser->getDepth();
    for (;;) {
        const int32_t event = parser->next();
        if (event == KvXmlParser::kEndDocument)
            return;
        if (event == KvXmlParser::kEndElement && parser->getDepth() <= depth)
            return;
        if (event != KvXmlParser::kStartElement)
            continue;
        checkAttributes(parser);
        if (parser->getDepth() == depth + 1 && parser->getNamespaceUri().isNull())
            onChild();
    }
}

} // namespace DroEngine
