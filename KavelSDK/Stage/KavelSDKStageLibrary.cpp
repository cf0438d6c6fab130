#include <KavelSDK/Stage/KavelSDKStageLibrary.h>

#include <KavelSDK/Stage/LedScreen.h>
#include <KavelSDK/Stage/MappingStageElement.h>
#include <KavelSDK/Stage/PixelLocator.h>
#include <KavelSDK/Stage/StageCamera.h>
#include <KavelSDK/Stage/StageElement.h>
#include <KavelSDK/Stage/StageNode.h>
#include <KavelSDK/Stage/StageRenderingOptions.h>
#include <KavelSDK/Stage/Surface.h>
#include <KavelSDK/Stage/SurfaceShaders.h>
#include <KavelSDK/Stage/VideoProjector.h>

namespace kavel
{
// The module's classes in registration order; torn down in reverse. The
// stage elements, nodes, root and projectors each give the inherited
// placement a default of their own, the projector's optics their clipping
// distances.
KavelSDKStageLibrary::KavelSDKStageLibrary()
{
    declare<StageRenderingMode>();
    declare<StageSimulationMode>();
    declare<StageRenderingOptions>();
    declare<StageElement>(StageElement::createStageElementClass());
    declare<StageElementWithSource>();
    declare<SurfaceLightShader>();
    declare<StageNode>(StageNode::createStageNodeClass());
    declare<RootStageNode>(RootStageNode::createRootStageNodeClass());
    declare<PixelLocator>();
    declare<LedScreen>();
    declare<StageCamera>();
    declare<SurfaceCutoffParameters>();
    declare<Surface>();
    declare<Surface3dMappingFragmentColorShader>();
    declare<MappingStageElement>();
    declare<VideoProjectorFrustum>(VideoProjectorFrustum::createVideoProjectorFrustumClass());
    declare<VideoProjectorLuminance>();
    declare<VideoProjector>(VideoProjector::createVideoProjectorClass());
}

qix::Library* createKavelSDKStageLibrary()
{
    return new KavelSDKStageLibrary();
}
} // namespace kavel
