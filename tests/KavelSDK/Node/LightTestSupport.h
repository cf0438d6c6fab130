#pragma once

// Test lights: a standard light whose shader is a point light at the light's
// world position, lit by the standard Blinn-Phong term, and a directional
// one whose depth map is an orthographic projection.

#include <KavelSDK/Node/Frustum.h>
#include <KavelSDK/Node/Light.h>

#include <qix/core/Library.h>

#include <glm/gtc/matrix_transform.hpp>

namespace lighttest
{
// Lights a surface from the origin of its light's world matrix.
class PointTestLightShader : public kavel::StandardLightShader
{
    QIX_CLASS(PointTestLightShader, StandardLightShader, .abstract = false,
              .attributes = {{"shaderSourceCode", "\"#include \\\"StandardLightShader.kglsl\\\"\n"
                                                  "struct PointTestLightShader : StandardLightShader {\n"
                                                  "  vec3 computeSurfaceColor(const in SurfaceState surface) {\n"
                                                  "    return computeDiffuseAndSpecular(surface, "
                                                  "homogeneousTransform(lightWorldMatrix, vec3(0.0))); } };\n\""}})
};

class PointTestLight : public kavel::StandardLight
{
public:
    PointTestLightShader shader;

    kavel::LightShader* getLightShader() override
    {
        updateStandardLightShader(shader, glm::mat4(1.0f));
        return &shader;
    }

    QIX_CLASS(PointTestLight, StandardLight, .abstract = false)
};

// Projects its depth map orthographically along its -z, 4 m wide and high,
// from 0.5 m to 10 m, onto the window's unit square as cameras do.
class DirectionalTestLight : public PointTestLight
{
public:
    glm::mat4 getProjectionMatrix() const override
    {
        return kavel::Frustum::getImageBiasMatrix() * glm::ortho(-2.0f, 2.0f, -2.0f, 2.0f, 0.5f, 10.0f);
    }

    QIX_CLASS(DirectionalTestLight, PointTestLight)
};

class LightTestLibrary : public qix::Library
{
public:
    LightTestLibrary()
    {
        declare<PointTestLightShader>();
        declare<PointTestLight>();
        declare<DirectionalTestLight>();
    }
    juce::String getName() const override { return "LightTest"; }
};
} // namespace lighttest
