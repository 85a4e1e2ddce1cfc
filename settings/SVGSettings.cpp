#include "settings/SVGSettings.h"

#include "common/KvBogusString.h"

namespace DroEngine {

SVGSettings::SVGSettings(const DRSettings*)
{
    init();
}

void SVGSettings::init()
{
    m_svgVersion = SVG11;
    m_gzipCompression = false;
    m_imageProcessingType = IMAGEPROC_EMBED_ALL;
    m_imageCopyPath.remove();
    m_singleFile = false;
    m_embedAllFonts = false;
    m_embedFonts.remove();
    m_errorOnEmbedFault = true;
    m_imageConversion = IMAGECONVERSION_AUTO;
    m_jpegQuality = 80;
    m_rasterizeResolution = 108;
    m_format = UnicodeString(u"1");
    m_imageRename = false;
    m_imagePrefix.remove();
    m_singlePageNumber = false;
    m_singleFileMaxHeight = KvValue();
    m_singleFileMaxPages = 0;
    m_encoding.remove();
    m_dmX = false;
    m_dmxParams = KvBogusString();
    m_imageDownsamplingDPI = 0;
    m_imageDownsamplingMaxPixel = 0;
    m_imageDownsamplingMethod = DOWNSAMPLING_METHOD_1;
}

} // namespace DroEngine
