#include <KavelSDK/VideoProcessor/KavelSDKVideoProcessorLibrary.h>

#include <KavelSDK/VideoProcessor/VideoRasterizer.h>

namespace kavel
{
// The module's classes in registration order; torn down in reverse.
KavelSDKVideoProcessorLibrary::KavelSDKVideoProcessorLibrary()
{
    declare<VideoRasterizer>();
}

qix::Library* createVideoProcessorLibrary()
{
    return new KavelSDKVideoProcessorLibrary();
}
} // namespace kavel
