#include "areatree/AreaImages.h"

#include "Area.h"
#include "common/KvNameEnum.h"
#include "common/KvUri.h"
#include "Formatter.h"
#include "graphic/DRGraphicImage.h"
#include "graphic/DRGraphicLoader.h"
#include "graphic/DROParameters.h"
#include "settings/DRSettings.h"

namespace DroEngine {

KvPtr<DroGraphic::DRGraphicImage> loadAreaImage(const Area* area, const KvValue& uri)
{
    if (!area || uri.isNull() || uri.isName(KvName(KN_none)))
        return KvPtr<DroGraphic::DRGraphicImage>();
    UnicodeString text = uri.getUriValue();
    if (text.isEmpty())
        return KvPtr<DroGraphic::DRGraphicImage>();
    const UnicodeString base = area->getTrait(FPName(KN_base_uri)).getUriValue();
    if (!base.isEmpty())
        text = KvUri(KvUri(base), text).toString();
    // A saved tree is outside input: its images come only from local files and data URIs,
    // never from the network or other schemes.
    if (area->isLoaded()) {
        const UnicodeString scheme = KvUri(text).getScheme();
        if (!scheme.isEmpty() && scheme.caseCompare(UnicodeString(u"file"), 0) != 0 &&
            scheme.caseCompare(UnicodeString(u"data"), 0) != 0)
            return KvPtr<DroGraphic::DRGraphicImage>();
    }

    KvPtr<DroGraphic::DRGraphicLoader> loader;
    if (const DRSettings* settings = area->getSettings())
        loader = settings->getGraphicLoader();
    // A loaded tree has no job: its images are read once and not kept for reuse.
    if (!loader)
        loader = new DroGraphic::DRGraphicLoader(nullptr, 0);
    DroGraphic::DROParameters parameters;
    KvPtr<DroGraphic::DRGraphicImage> image = loader->loadFromFile(text, parameters);
    // What went wrong (a missing or broken file shows as the broken image) reaches the job's
    // error queue.
    if (Formatter* formatter = area->getFormatter(); formatter && image) {
        for (const KvError& error : image->getErrors())
            formatter->issueError(error, false);
    }
    return image;
}

} // namespace DroEngine
