#pragma once

#include <Plugins/Layer/RayTraced/SkyboxTexture.kglsl.h>

#include <KavelSDK/Graphics/Texture/TextureMaps.h>
#include <KavelSDK/Node/DirectionalMapGenerator.h>
#include <KavelSDK/Renderable/RayTracedRenderable.h>
#include <KavelSDK/Renderable/RayTracedTexture.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>

namespace kavel
{
// The sky along each ray: the directional map's turned lookup of the ray's
// direction, wherever the camera stands.
class SkyboxTexture : public RayTracedTexture
{
public:
    qix::WeakPointer<DirectionalMap> map;

    QIX_CLASS(SkyboxTexture, RayTracedTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerRayTraced_SkyboxTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/RayTraced/SkyboxTexture.kglsl\""}},
              .members = {{QIX_MEMBER(map)}})
};

// An environment behind the scene: every fragment shows the map of its
// generator along the camera ray through it. It tests depth and writes
// none, and has no picture under a projection without perspective.
class SkyboxRenderable : public RayTracedRenderable
{
public:
    qix::OwnedPointer<DirectionalMapGenerator> map;
    // Not part of the state: pointed at the generator's map at each draw.
    SkyboxTexture texture;

    SkyboxRenderable();

    RayTracedTexture* getRayTracedTexture(GraphicsRenderer& renderer) override;
    void getDepthState(bool& test, bool& write) const override;
    bool rendersWithoutPerspective() const override { return false; }

    // "Skybox " and the generator's name; the renderable's own without one.
    juce::String getDefaultFriendlyName() const override;
    void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const override;

    QIX_CLASS(SkyboxRenderable, RayTracedRenderable,
              .members = {{QIX_MEMBER(map), .attributes = {{"default", "=> 'SkyDirectionalMapGenerator void"},
                                                           {"displayInElementTree", "True"}}}})
};
} // namespace kavel
