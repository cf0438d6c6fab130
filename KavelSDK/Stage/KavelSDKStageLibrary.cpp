#include <KavelSDK/Stage/KavelSDKStageLibrary.h>

#include <KavelSDK/Stage/LedScreen.h>
#include <KavelSDK/Stage/PixelLocator.h>
#include <KavelSDK/Stage/StageElement.h>
#include <KavelSDK/Stage/StageNode.h>
#include <KavelSDK/Stage/StageRenderingOptions.h>
#include <KavelSDK/Stage/Surface.h>
#include <KavelSDK/Stage/SurfaceShaders.h>

namespace kavel
{
// The module's classes in registration order; torn down in reverse. The
// stage elements, nodes and root each give the inherited placement a default
// of their own.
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
    declare<SurfaceCutoffParameters>();
    declare<Surface>();
    declare<Surface3dMappingFragmentColorShader>();
}

qix::Library* createKavelSDKStageLibrary()
{
    return new KavelSDKStageLibrary();
}
} // namespace kavel
