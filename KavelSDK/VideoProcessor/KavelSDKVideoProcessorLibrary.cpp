#include <KavelSDK/VideoProcessor/KavelSDKVideoProcessorLibrary.h>

#include <KavelSDK/VideoProcessor/ContentArea.h>
#include <KavelSDK/VideoProcessor/ContentAreaTargetFragmentModifier.h>
#include <KavelSDK/VideoProcessor/ContentMap.h>
#include <KavelSDK/VideoProcessor/PixelizedTexture.h>
#include <KavelSDK/VideoProcessor/ProcessorCompo.h>
#include <KavelSDK/VideoProcessor/VideoPostProcessor.h>
#include <KavelSDK/VideoProcessor/VideoRasterizer.h>
#include <KavelSDK/VideoProcessor/VideoRasterizerInfoMap.h>
#include <KavelSDK/VideoProcessor/VirtualScreen.h>

namespace kavel
{
// The module's classes in registration order; torn down in reverse.
KavelSDKVideoProcessorLibrary::KavelSDKVideoProcessorLibrary()
{
    declare<VideoRasterizerInfo>();
    declare<VideoRasterizer>();
    declare<VideoPostProcessor>();
    declare<RenderedVideoPostProcessor>();
    declare<MouseCrossVideoPostProcessor>();
    declare<VirtualScreen>();
    declare<ContentAreaTargetFragmentModifier>();
    declare<ContentArea>();
    declare<ContentMapVideoRasterizer>();
    declare<ContentMap>();
    declareClass(ProcessorCompo::getClassExpression(), ProcessorCompo::createProcessorCompoClass());
    declare<PixelizedTexture>();
}

qix::Library* createVideoProcessorLibrary()
{
    return new KavelSDKVideoProcessorLibrary();
}
} // namespace kavel
