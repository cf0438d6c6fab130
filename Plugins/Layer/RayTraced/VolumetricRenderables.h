#pragma once

#include <Plugins/Layer/RayTraced/VolumetricLightTexture.kglsl.h>
#include <Plugins/Layer/RayTraced/VolumetricNoiseTexture.kglsl.h>

#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/Graphics/Geometry/Geometry.h>
#include <KavelSDK/Graphics/Texture/TextureMaps.h>
#include <KavelSDK/Node/Light.h>
#include <KavelSDK/Node/VertexMask.h>
#include <KavelSDK/Renderable/RayTracedRenderable.h>
#include <KavelSDK/Renderable/RayTracedTexture.h>
#include <KavelSDK/Tool/NoiseFunction.h>
#include <KavelSDK/Type/Interval.h>

#include <graphics/Vector.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Color.h>
#include <qix/values/Integer.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

namespace graphics
{
class FrameBuffer;
class GraphicsContext;
} // namespace graphics

namespace kavel
{
class FrameBufferRenderer;

// The light the scene's lights scatter towards the eye along each ray, from
// the near plane to the scene's surface read from a depth map, brought to
// full strength with its largest component as its alpha.
class VolumetricLightTexture : public RayTracedTexture
{
public:
    LightShaderSelection lights;
    qix::PositiveReal brightness;
    qix::PositiveInteger maxSamplesPerLight;
    qix::WeakPointer<DepthMap> depthMap;

    QIX_CLASS(VolumetricLightTexture, RayTracedTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerRayTraced_VolumetricLightTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/RayTraced/VolumetricLightTexture.kglsl\""},
                             {"baseLookupCost", "10.0"}},
              .members = {{QIX_MEMBER(lights)},
                          {QIX_MEMBER(brightness)},
                          {QIX_MEMBER(maxSamplesPerLight)},
                          {QIX_MEMBER(depthMap)}})
};

// Light shafts over the whole view: the rays run in view space, where the
// light shaders expect them, up to the depth of what the scene drew before,
// read from a private copy of the target's depth (the shafts are drawn into
// that very target). Neither tests nor writes depth.
class VolumetricLightRenderable : public RayTracedRenderable
{
public:
    qix::PositiveReal brightness{1.0};
    qix::PositiveInteger quality{10};
    qix::Boolean enableDepthTest{true};

    VolumetricLightRenderable();

    RayTracedTexture* getRayTracedTexture(GraphicsRenderer& renderer) override;
    void getDepthState(bool& test, bool& write) const override { test = write = false; }
    glm::mat4 getModelViewMatrix(GraphicsRenderer& /*renderer*/) const override { return glm::mat4(1.0f); }
    // Gives the private depth copy back to the graphics context.
    void onDeactivate() override;

    // The private copy of the target's depth, none until a draw had a depth
    // target to copy.
    graphics::FrameBuffer* getDepthCopy() const noexcept { return depthCopy; }
    VolumetricLightTexture& getTexture() noexcept { return texture; }

    QIX_CLASS(VolumetricLightRenderable, RayTracedRenderable,
              .members = {{QIX_MEMBER(brightness), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(quality), .attributes = {{"default", "10"}}},
                          {QIX_MEMBER(enableDepthTest), .attributes = {{"default", "True"}}}})

private:
    // The depth map over the copy of the current target's depth, none when
    // there is no depth to copy.
    DepthMap* copyDepth(GraphicsRenderer& renderer);
    void releaseDepthCopy();

    VolumetricLightTexture texture;
    Sampler2dDepthMap sceneDepth;
    graphics::FrameBuffer* depthCopy = nullptr;
    graphics::GraphicsContext* depthCopyContext = nullptr;
};

// A cloud: along each ray, samples at geometrically spaced distances of the
// noise's density limited by a vertex mask, composited front to back over
// the background colour, far samples fading to it.
class VolumetricNoiseTexture : public RayTracedTexture
{
public:
    VolumetricNoiseTexture();

    qix::WeakPointer<VertexMask> mask;
    graphics::Vector2d logDistanceRange;
    qix::StrictlyPositiveInteger steps{30};
    qix::ColorWithAlpha backgroundColor{0.0, 0.0, 0.0, 0.0};
    qix::ColorWithAlpha lowDensityColor{1.0, 1.0, 1.0, 0.0};
    qix::ColorWithAlpha highDensityColor{1.0, 1.0, 1.0, 1.0};
    StandalonePlayableCueTransport transport;
    qix::OwnedPointer<NoiseFunction> noise;

    QIX_CLASS(VolumetricNoiseTexture, RayTracedTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerRayTraced_VolumetricNoiseTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/RayTraced/VolumetricNoiseTexture.kglsl\""},
                             {"baseLookupCost", "10.0"}},
              .members = {
                  {QIX_MEMBER(mask)},
                  {QIX_MEMBER(logDistanceRange)},
                  {QIX_MEMBER(steps), .attributes = {{"default", "30"}}},
                  {QIX_MEMBER(backgroundColor), .attributes = {{"default", "{red=0.0,green=0.0,blue=0.0,alpha=0.0}"}}},
                  {QIX_MEMBER(lowDensityColor), .attributes = {{"default", "{red=1.0,green=1.0,blue=1.0,alpha=0.0}"}}},
                  {QIX_MEMBER(highDensityColor), .attributes = {{"default", "{red=1.0,green=1.0,blue=1.0,alpha=1.0}"}}},
                  {QIX_MEMBER(transport), .attributes = {{"default", "{length=+oo}"}, {"excludeFromPresets", "True"}}},
                  {QIX_MEMBER(noise), .attributes = {{"default", "=> 'ProcessedNoiseFunction void"}}}})
};

// A cloud of noise over the whole view, in the renderable's space, limited
// by its distance range and by the masks that can work without vertex data.
// Its steps, colours, transport and noise are its texture's own members.
class VolumetricNoiseRenderable : public RayTracedRenderable
{
public:
    Interval distanceRange;
    qix::OwnedVector<VertexMask> masks;

    VolumetricNoiseRenderable();
    ~VolumetricNoiseRenderable() override;

    RayTracedTexture* getRayTracedTexture(GraphicsRenderer& renderer) override;
    void getDepthState(bool& test, bool& write) const override { test = write = false; }
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    // None once destruction has begun.
    VolumetricNoiseTexture* getMemberTexture() noexcept { return destroying ? nullptr : &texture; }
    CompositeVertexMask& getCompositeMask() noexcept { return compositeMask; }
    FullVertexMask& getFullMask() noexcept { return fullMask; }

    // The texture's members from its steps on follow the renderable's own.
    class VolumetricNoiseRenderableClass;
    static qix::Class* createVolumetricNoiseRenderableClass();

    QIX_CLASS(VolumetricNoiseRenderable, RayTracedRenderable,
              .members = {{QIX_MEMBER(distanceRange), .type = "Interval(PositiveMeters)",
                           .attributes = {{"default", "{begin=0.0, end=30.0, center=15.0, size=15.0}"}}},
                          {QIX_MEMBER(masks)}})

private:
    bool destroying = false;
    VolumetricNoiseTexture texture;
    DummyGeometry emptyGeometry;
    FullVertexMask fullMask;
    CompositeVertexMask compositeMask;
};
} // namespace kavel
