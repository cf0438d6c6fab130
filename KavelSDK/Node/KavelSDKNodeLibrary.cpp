#include <KavelSDK/Node/KavelSDKNodeLibrary.h>

#include <KavelSDK/Node/Camera.h>
#include <KavelSDK/Node/DirectionalMapGenerator.h>
#include <KavelSDK/Node/Field.h>
#include <KavelSDK/Node/Frustum.h>
#include <KavelSDK/Node/Light.h>
#include <KavelSDK/Node/Mapping3d.h>
#include <KavelSDK/Node/Node.h>
#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Node/NodeModifier.h>
#include <KavelSDK/Node/NodeUser.h>
#include <KavelSDK/Node/Placed3dElement.h>
#include <KavelSDK/Node/Placement3d.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>
#include <KavelSDK/Node/PositionOrientationSize3dPlacement.h>
#include <KavelSDK/Node/PositionTargetRoll3dPlacement.h>
#include <KavelSDK/Node/SurfaceComponent.h>
#include <KavelSDK/Node/TargetOrientationDistance3dPlacement.h>
#include <KavelSDK/Node/VertexMask.h>

namespace kavel
{
// The module's catalogue in declaration order, each family's generator right
// after its class; torn down in reverse. Bases are resolved when the classes
// initialise, so a class may name one declared later or elsewhere.
KavelSDKNodeLibrary::KavelSDKNodeLibrary()
{
    declare<Placement3d>();
    declare<PositionOrientationSize3dPlacement>();
    declare<Placed3dElement>();
    declare<PositionTargetRoll3dPlacement>();
    declare<TargetOrientationDistance3dPlacement>();
    declare<PositionOrientation3dPlacement>();
    declare<LightShader>();
    declare<StandardLightShader>();
    declare<DefaultLightShader>();
    declare<LightShaderSelection>();
    declare<LightFragmentColorShader>();
    declare<Light>();
    declare<LightComponentParameters>();
    declare<LightSpecularParameters>();
    declare<StandardLight>();
    declare<GroupLightShader>();
    declare<ParticleAttributes>();
    declare<Field>();
    declare<PositionSampler>();
    declare<Mapping3d>();
    declare<UVMapping>();
    declareClass("ClippingDistanceInterval", ClippingDistanceInterval::createClippingDistanceIntervalClass());
    declare<Frustum>();
    declareClass("OrthographicFrustum", OrthographicFrustum::createOrthographicFrustumClass());
    declareClass("PerspectiveFrustum", PerspectiveFrustum::createPerspectiveFrustumClass());
    declare<FieldOfViewPerspectiveFrustum>();
    declare<Homogeneous2dVertexModifier>();
    declare<NodeUser>();
    declare<RendererDepthSettings>();
    declare<NodeRenderer>();
    declare<SurfaceState>();
    declare<SurfaceComponentShader>();
    declare<SurfaceComponent>();
    declare<LayerBasedSurfaceComponentShader>();
    declare<LayerBasedSurfaceComponent>(LayerBasedSurfaceComponent::createLayerBasedSurfaceComponentClass());
    declare<DirectionalMapGenerator>();
    declare<ShaderDirectionalMapGenerator>();
    declare<DirectionalMapBasedSurfaceComponentShader>();
    declare<DirectionalMapBasedSurfaceComponent>();
    declareClass("Camera", Camera::createCameraClass());
    declareClass("AffineCamera", AffineCamera::createAffineCameraClass());
    declare<VertexMask>();
    declare<FullVertexMask>();
    declare<MultiplyVertexMask>();
    declareClass("CompositeVertexMask", CompositeVertexMask::createCompositeVertexMaskClass());
    declare<NodeGenerator>();
    declare<ParametricNodeGenerator>();
    declare<OwnedNodeGenerator>();
    declareClass("PlaneNodeGenerator", PlaneNodeGenerator::createPlaneNodeGeneratorClass());
    declare<NodeModifier>();
    declare<ApplyMaskVertexModifier>();
    declare<VertexNodeModifier>();
    declare<ShaderVertexNodeModifier>();
    declare<TextureBasedVertexModifier>();
    declare<LayerBasedVertexNodeModifier>();
    declare<Node>();
}

qix::Library* createKavelSDKNodeLibrary()
{
    return new KavelSDKNodeLibrary();
}
} // namespace kavel
