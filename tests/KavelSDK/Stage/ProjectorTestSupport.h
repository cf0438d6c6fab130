#pragma once

// Stand-ins for the projector tests: the projector light of the light
// plug-ins under the name projectors ask for, with the members they write,
// its shadow parameters, and a renderable that marks one point in red.

#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Graphics/Texture/TextureMaps.h>
#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Node/Light.h>
#include <KavelSDK/Renderable/Renderable.h>
#include <KavelSDK/Tool/Function/Function.h>

#include <graphics/Matrix.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/Library.h>
#include <qix/values/Real.h>

namespace projectortest
{
class ProjectorTestShadow : public qix::Object
{
public:
    qix::Real intensity{0.0};
    qix::Real bias{0.0};

    QIX_CLASS(ProjectorTestShadow, Object, .members = {{QIX_MEMBER(intensity)}, {QIX_MEMBER(bias)}})
};

// The light plug-ins' projector light, as far as projectors fill it in.
class ProjectorTestLight : public kavel::StandardLightShader
{
public:
    ProjectorTestShadow shadowParameters;
    qix::WeakPointer<kavel::Texture> colorTexture;
    qix::WeakPointer<kavel::DepthMap> depthMap;
    graphics::Matrix4d frustumMatrix;
    qix::Real nearPlane{0.0};
    qix::WeakPointer<kavel::Function> attenuation;
    qix::Real influenceRadius{0.0};
    qix::Real gamma{1.0};
    qix::Real contrast{1.0};

    QIX_CLASS(ProjectorTestLight, StandardLightShader, .name = "VideoProjectorLightShader",
              .members = {{QIX_MEMBER(shadowParameters)},
                          {QIX_MEMBER(colorTexture)},
                          {QIX_MEMBER(depthMap)},
                          {QIX_MEMBER(frustumMatrix)},
                          {QIX_MEMBER(nearPlane)},
                          {QIX_MEMBER(attenuation)},
                          {QIX_MEMBER(influenceRadius)},
                          {QIX_MEMBER(gamma)},
                          {QIX_MEMBER(contrast)}})
};

// A red point of a few pixels at `position`, seen through the pass's camera.
class ProjectorTestMarker : public kavel::Renderable
{
public:
    glm::vec3 position{0.0f};

    void render3d(kavel::GraphicsRenderer& renderer, kavel::LayerInterpreter& /*interpreter*/) override
    {
        renderer.enterCamera();
        if (renderer.beginUniformColorDraw(glm::vec4(1.0f, 0.0f, 0.0f, 1.0f)))
        {
            renderer.drawPoint(position, 3.0f);
            renderer.endColorDraw();
        }
        renderer.leaveCamera();
    }

    QIX_CLASS(ProjectorTestMarker, Renderable)
};

class ProjectorTestClasses : public qix::Library
{
public:
    ProjectorTestClasses()
    {
        declare<ProjectorTestShadow>();
        declare<ProjectorTestLight>();
        declare<ProjectorTestMarker>();
    }
    juce::String getName() const override { return "ProjectorTest"; }
};
} // namespace projectortest
