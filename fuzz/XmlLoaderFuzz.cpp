// Fuzzes the XML loader: incremental loading into a document with a walk over the growing
// tree, the pull interface, and saving what was loaded (which must load again).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "common/KvDocument.h"
#include "common/KvError.h"
#include "common/KvTreeIterator.h"
#include "common/KvXmlParser.h"
#include "common/KvXmlUtil.h"

// Loads the input as a document, saves it if it loaded without error, and requires the saved text
// to load cleanly. The original input then goes through the pull parser on its own, whatever the
// first part found. Malformed input is an expected outcome, while a failed save or reload traps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);

    // Stays empty when loading failed, which skips the reload below.
    std::string saved;
    {
        std::istringstream in(input);
        KvPtr<KvDocument> doc(new KvDocument);
        bool ok = true;
        try {
            doc->load(in);
            KvTreeIterator walk(doc);
            // The empty body is deliberate: stepping the iterator is what makes the document load
            // further.
            while (walk.nextNode()) {
            }
            // The parser can record an error without throwing, so both signs of failure are
            // checked.
            ok = !doc->getParser()->hasError();
        } catch (const KvError&) {
            ok = false;
        }
        if (ok) {
            std::ostringstream out;
            if (!doc->save(out))
                __builtin_trap();
            saved = out.str();
        }
    }
    if (!saved.empty()) {
        std::istringstream in(saved);
        KvPtr<KvDocument> again(new KvDocument);
        try {
            again->load(in);
            again->loadAll();
        } catch (const KvError&) {
            __builtin_trap(); // what the serializer wrote must be well-formed
        }
        if (again->getParser()->hasError())
            __builtin_trap();
    }

    std::istringstream in(input);
    KvPtr<KvXmlParser> p = KvXmlUtil::createXmlParser();
    p->setFeature(KvXmlParser::kFeatureSkipWhitespace, true);
    p->setInput(&in);
    try {
        // The cap bounds the time spent on one input, even if the end event does not come.
        for (int i = 0; i < 100000 && p->next() != KvXmlParser::kEndDocument; ++i) {
            for (int32_t a = 0; a < p->getAttributeCount(); ++a)
                (void)p->getAttributeValue(p->getAttributeNamespaceUri(a), p->getAttributeLocalName(a));
        }
    } catch (const KvError&) {
    }
    return 0;
}
