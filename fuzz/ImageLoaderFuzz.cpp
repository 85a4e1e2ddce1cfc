// Image loaders on arbitrary bytes: every input gives an image or the broken image with an
// error, with finite sizes, never a crash, a hang or unbounded memory.
//
// The first byte picks the way in: raw bytes (the page to show in its low bits), base64 text
// or an SVG instream element parsed from the rest.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "common/KvDocument.h"
#include "common/KvElement.h"
#include "graphic/DRGraphicLoader.h"

using namespace DroGraphic;

namespace {

void check(const DRGraphicLoader& loader, const KvPtr<DRGraphicImage>& image)
{
    if (!image)
        std::abort();
    float width = image->getIntrinsicWidth(0, 12.0f, 6.0f, 400.0f).toPoints();
    float height = image->getIntrinsicHeight(0, 12.0f, 6.0f, 400.0f).toPoints();
    if (!std::isfinite(width) || !std::isfinite(height) || width < 0.0f || height < 0.0f)
        std::abort();
    if (loader.isBrokenImage(image) && image->getErrors().empty())
        std::abort();
    if (image->getCurrentPage() < 1 || image->getCurrentPage() > image->getPageCount())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    DRGraphicLoader loader(nullptr, 0);
    DROParameters parameters;
    uint8_t mode = data[0];
    const uint8_t* body = data + 1;
    size_t length = size - 1;

    switch (mode >> 6) {
    case 0:
    case 1:
        check(loader, loader.loadFromMemory(body, length, UNICODE_STRING_SIMPLE("fuzz"), parameters, mode & 7));
        break;
    case 2: {
        UnicodeString text;
        for (size_t i = 0; i < length; ++i)
            text.append(static_cast<char16_t>(body[i]));
        check(loader, loader.loadFromBase64(text.getBuffer(), text.length(), UnicodeString(), parameters,
                                            KvUri(), {mode & 7, 0}));
        break;
    }
    default: {
        std::istringstream in(std::string(reinterpret_cast<const char*>(body), length));
        KvPtr<KvDocument> document(new KvDocument);
        try {
            document->load(in);
            document->loadAll();
        } catch (const KvError&) {
            return 0;
        }
        if (KvElement* root = document->getDocumentElement())
            check(loader, loader.loadFromNode(root, KvUri(), parameters));
        break;
    }
    }
    return 0;
}
