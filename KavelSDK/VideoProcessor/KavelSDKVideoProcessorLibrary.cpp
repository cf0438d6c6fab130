#include <KavelSDK/VideoProcessor/KavelSDKVideoProcessorLibrary.h>

#include <KavelSDK/VideoProcessor/PixelizedTexture.h>
#include <KavelSDK/VideoProcessor/VideoRasterizer.h>
#include <KavelSDK/VideoProcessor/VideoRasterizerInfoMap.h>

namespace kavel
{
// The module's classes in registration order; torn down in reverse.
KavelSDKVideoProcessorLibrary::KavelSDKVideoProcessorLibrary()
{
    declare<VideoRasterizerInfo>();
    declare<VideoRasterizer>();
    declare<PixelizedTexture>();
}

qix::Library* createVideoProcessorLibrary()
{
    return new KavelSDKVideoProcessorLibrary();
}
} // namespace kavel
