#include <KavelSDK/Graphics/KavelSDKGraphicsLibrary.h>

#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/BlendingMode/KavelSDKGraphicsBlendingModeLibrary.h>
#include <KavelSDK/Graphics/BlendingModeTechnique.h>
#include <KavelSDK/Graphics/CustomShaderVariables.h>
#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/FragmentAttributes.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Geometry/KavelSDKGraphicsGeometryLibrary.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/PipeGraphicsOutput.h>
#include <KavelSDK/Graphics/PixelDecoder/KavelSDKGraphicsPixelDecoderLibrary.h>
#include <KavelSDK/Graphics/PixelEncoder/KavelSDKGraphicsPixelEncoderLibrary.h>
#include <KavelSDK/Graphics/Renderer/KavelSDKGraphicsRendererLibrary.h>
#include <KavelSDK/Graphics/Texture/KavelSDKGraphicsTextureLibrary.h>
#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Graphics/Widget/KavelSDKGraphicsWidgetLibrary.h>
#include <KavelSDK/Graphics/WrapModes.h>

namespace kavel
{
// The module's classes in registration order, then its sub-registries;
// torn down in reverse.
KavelSDKGraphicsLibrary::KavelSDKGraphicsLibrary()
{
    declare<BlendingMode>();
    declare<GraphicsRenderer>();
    declare<DummyGraphicsRenderer>();
    declare<UpdateShaderSourceCodeMessage>();
    declare<CustomShaderDynamicVariableVector>();
    declare<Transform2d>();
    declare<Homogeneous2dTransform>();
    declare<Bilerp2dTransform>();
    declare<FrameWrapMode>();
    declare<FrameWrapModes>();
    declare<CoordinateWrapModes>();
    declare<FragmentAttributes>();
    declare<ColorFragmentOutputAttributes>();
    declare<FragmentColorShader>();
    declare<UniformFragmentColorShader>();
    declare<ColorAttributesFragmentColorShader>();
    declare<TextureFragmentColorShader>();
    declare<PipeGraphicsOutput>();
    declare<GraphicsStandardResources>();
    declare<BlendingModeTechnique>();
    addSubLibrary(createKavelSDKGraphicsPixelDecoderLibrary());
    addSubLibrary(createKavelSDKGraphicsPixelEncoderLibrary());
    addSubLibrary(createKavelSDKGraphicsBlendingModeLibrary());
    addSubLibrary(createKavelSDKGraphicsTextureLibrary());
    addSubLibrary(createKavelSDKGraphicsGeometryLibrary());
    addSubLibrary(createKavelSDKGraphicsWidgetLibrary());
    addSubLibrary(createKavelSDKGraphicsRendererLibrary());
}

KavelSDKGraphicsLibrary::~KavelSDKGraphicsLibrary()
{
    // The dummies' shared resources go while their class still exists.
    DummyGraphicsRenderer::releaseSharedStandardResources();
    removeEverything();
}

qix::Library* createKavelSDKGraphicsLibrary()
{
    return new KavelSDKGraphicsLibrary();
}
} // namespace kavel
