// The default light and the full mask on a real Mesa context, drawn into a
// 32-bit float target and compared with the same formulas computed here: the
// default light's ambient, diffuse and highlight terms with the view matrix
// of the renderer's uniform block, the zero ray colour of a light that does
// not scatter, and a mask that is one opacity everywhere.

#include "KavelSDK/Graphics/SdkShaderTestSupport.h"

#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Layer/FullMaskTexture.h>
#include <KavelSDK/Node/Light.h>

#include <graphics/Vector.h>

#include <qix/values/Integer.h>
#include <qix/values/Real.h>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
#define LIGHT_SHADER_TEST_TYPES                                                                                        \
    "\"struct LightShaderTestVertexIn { vec2 position; vec4 color; };\n"                                               \
    "struct LightShaderTestVertexOut { vec4 position; vec4 color; vec2 uv; };\n\""

class LightShaderTestTypes : public qix::Object
{
    QIX_CLASS(LightShaderTestTypes, Object,
              .attributes = {{"shaderIncludeLightShaderTestTypes", LIGHT_SHADER_TEST_TYPES}})
};

class LightShaderTestVertex : public qix::Object
{
    QIX_CLASS(LightShaderTestVertex, Object,
              .attributes = {{"shaderSourceCode", "\"#include \\\"LightShaderTestTypes.kglsl\\\"\n"
                                                  "struct LightShaderTestVertex { LightShaderTestVertexOut "
                                                  "kglslMain(LightShaderTestVertexIn v) {\n"
                                                  "  LightShaderTestVertexOut o; o.position = "
                                                  "vec4(v.position, 0.0, 1.0);\n"
                                                  "  o.color = v.color; o.uv = v.position * 0.5 + 0.5; return "
                                                  "o; } };\n\""}})
};

// Lights one surface point described by its members, or (ray 1) asks the
// light for the colour along a view ray.
class LightShaderTestStage : public qix::Object
{
public:
    qix::WeakPointer<kavel::LightShader> light;
    graphics::Vector3d normal;
    graphics::Vector3d diffuse;
    qix::Real shininess;
    graphics::Vector3d worldPosition;
    qix::Integer ray;

    QIX_CLASS(LightShaderTestStage, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"LightShaderTestTypes.kglsl\\\"\n"
                              "#include \\\"LightShader.kglsl\\\"\n"
                              "#include \\\"ColorFragmentOutputAttributes.kglsl\\\"\n"
                              "struct LightShaderTestStage { LightShader light; vec3 normal; vec3 diffuse;\n"
                              "  float shininess; vec3 worldPosition; int ray;\n"
                              "  ColorFragmentOutputAttributes kglslMain(LightShaderTestVertexOut v) {\n"
                              "    SurfaceState s; s.inputColor = vec3(0.0); s.diffuse = diffuse;\n"
                              "    s.specular = vec3(1.0); s.shininess = shininess; s.opacity = 1.0;\n"
                              "    s.worldPosition = worldPosition; s.viewPosition = vec3(0.0);\n"
                              "    s.orientation = mat3(vec3(1.0, 0.0, 0.0), vec3(0.0, 1.0, 0.0), normal);\n"
                              "    s.coordinates = mat3(1.0);\n"
                              "    ColorFragmentOutputAttributes o;\n"
                              "    if (ray == 1) o.color0 = vec4(light.computeRayColor(normalize(vec3(v.uv, -1.0)), "
                              "8, 0.1, 10.0), 1.0);\n"
                              "    else o.color0 = vec4(light.computeSurfaceColor(s), 1.0);\n"
                              "    return o; } };\n\""}},
              .members = {{QIX_MEMBER(light)},
                          {QIX_MEMBER(normal)},
                          {QIX_MEMBER(diffuse)},
                          {QIX_MEMBER(shininess)},
                          {QIX_MEMBER(worldPosition)},
                          {QIX_MEMBER(ray)}})
};

// Looks its texture up at the pixel's position, or (lookup 1) answers the
// texture's resolution in x and y.
class FullMaskTextureTestStage : public qix::Object
{
public:
    qix::WeakPointer<kavel::Texture> texture;
    qix::Integer lookup;

    QIX_CLASS(FullMaskTextureTestStage, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"LightShaderTestTypes.kglsl\\\"\n"
                              "#include \\\"Texture.kglsl\\\"\n"
                              "#include \\\"ColorFragmentOutputAttributes.kglsl\\\"\n"
                              "struct FullMaskTextureTestStage { Texture texture; int lookup;\n"
                              "  ColorFragmentOutputAttributes kglslMain(LightShaderTestVertexOut v) {\n"
                              "    ColorFragmentOutputAttributes o;\n"
                              "    mat3 c = mat3(vec3(0.01, 0.0, 0.0), vec3(0.0, 0.01, 0.0), vec3(v.uv * 3.0 - 1.0, "
                              "1.0));\n"
                              "    if (lookup == 1) o.color0 = vec4(vec2(texture.getResolution()), 0.5, 1.0);\n"
                              "    else o.color0 = texture.compute(c);\n"
                              "    return o; } };\n\""}},
              .members = {{QIX_MEMBER(texture)}, {QIX_MEMBER(lookup)}})
};

class LightShaderTestLibrary : public qix::Library
{
public:
    LightShaderTestLibrary()
    {
        declare<LightShaderTestTypes>();
        declare<LightShaderTestVertex>();
        declare<LightShaderTestStage>();
        declare<FullMaskTextureTestStage>();
    }
    juce::String getName() const override { return "LightShaderTest"; }
};

constexpr int lightTargetSize = 8;

class LightShaderOnMesa : public sdkshadertest::SdkShaderTest
{
protected:
    qix::Library* createTestLibrary() override { return new LightShaderTestLibrary(); }

    std::vector<glm::vec4> draw(qix::Object& fragment)
    {
        globals.updateDerivedMatrices();
        return drawFloatTarget(vertex, fragment, lightTargetSize, lightTargetSize, {1.0f, 1.0f, 1.0f, 1.0f}, &globals);
    }

    LightShaderTestVertex vertex;
    kavel::GraphicsRendererGlobals globals;
};

// The default light's formula: ambient 0.05, the diffuse cosine, and the
// highlight of the half vector between the eye and the light in view
// space; never above the diffuse reflectance.
glm::vec3 defaultLightReference(const glm::vec3& direction, const glm::vec3& normal, const glm::vec3& diffuse,
                                float shininess, const glm::vec3& world, const glm::mat4& view, float* sum = nullptr)
{
    const float ambient = 0.05f;
    const float lambert = std::clamp(glm::dot(-direction, normal), 0.0f, 1.0f);
    const glm::vec4 viewed = view * glm::vec4(world, 1.0f);
    const glm::vec3 p = glm::vec3(viewed) / viewed.w;
    const glm::vec3 h = glm::normalize(glm::normalize(-p) + glm::normalize(-direction));
    const float specular = shininess > 0.0f ? std::pow(std::clamp(glm::dot(h, normal), 0.0f, 1.0f), shininess) : 0.0f;
    if (sum != nullptr)
        *sum = ambient + lambert + specular;
    return std::min(1.0f, ambient + lambert + specular) * diffuse;
}

TEST_F(LightShaderOnMesa, TheDefaultLightGivesAmbientDiffuseAndHighlightUpToTheDiffuseReflectance)
{
    const glm::vec3 diffuse(0.8f, 0.5f, 0.2f);
    const glm::vec3 down(0.0f, 0.0f, -1.0f);
    const glm::vec3 slanted = glm::normalize(glm::vec3(1.0f, 0.0f, -1.0f));
    const glm::mat4 shifted = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 0.0f, 0.0f));
    const glm::mat4 turned = glm::rotate(glm::mat4(1.0f), 0.4f, glm::vec3(0.0f, 1.0f, 0.0f)) * shifted;
    const struct
    {
        const char* what;
        glm::vec3 direction, normal;
        float shininess;
        glm::vec3 world;
        glm::mat4 view;
        glm::vec3 expected;
    } cases[] = {
        {"facing the light", down, {0.0f, 0.0f, 1.0f}, 0.0f, {0.0f, 0.0f, -3.0f}, glm::mat4(1.0f), diffuse},
        {"facing away", down, {0.0f, 0.0f, -1.0f}, 0.0f, {0.0f, 0.0f, -3.0f}, glm::mat4(1.0f), 0.05f * diffuse},
        {"a highlight", slanted, {0.0f, 0.0f, 1.0f}, 40.0f, {0.0f, 0.0f, -3.0f}, shifted, {}},
        {"a highlight in a turned view",
         slanted,
         glm::normalize(glm::vec3(0.2f, 0.1f, 1.0f)),
         12.0f,
         {0.3f, -0.2f, -2.0f},
         turned,
         {}},
        {"a highlight facing away", down, {0.0f, 0.0f, -1.0f}, 5.0f, {0.0f, 0.0f, -3.0f}, glm::mat4(1.0f), {}},
    };
    kavel::DefaultLightShader light;
    LightShaderTestStage stage;
    stage.light.set(&light, false);
    stage.diffuse.setVector(diffuse, false);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        float sum = 0.0f;
        const glm::vec3 reference =
            defaultLightReference(c.direction, c.normal, diffuse, c.shininess, c.world, c.view, &sum);
        const glm::vec3 expected = c.shininess > 0.0f ? reference : c.expected;
        if (c.shininess == 0.0f)
        {
            EXPECT_NEAR(glm::length(reference - expected), 0.0f, 1e-6f) << "the reference agrees";
        }
        if (juce::String(c.what) == "a highlight")
        {
            EXPECT_LT(sum, 1.0f) << "a case below the cap";
        }

        light.direction.setVector(c.direction, true);
        stage.normal.setVector(c.normal, true);
        stage.shininess.setValue(c.shininess, true);
        stage.worldPosition.setVector(c.world, true);
        globals.view.setMatrix(c.view);
        const auto pixels = draw(stage);
        sdkshadertest::expectPixels(
            pixels, lightTargetSize, lightTargetSize, [&](glm::vec2) { return glm::vec4(expected, 1.0f); }, 1e-4f);
    }
}

// The default light does not scatter: the interface's ray colour, (0, 0, 0).
TEST_F(LightShaderOnMesa, ALightThatDoesNotScatterGivesNoRayColour)
{
    kavel::DefaultLightShader light;
    light.direction.setVector(glm::vec3(0.0f, -1.0f, 0.0f), false);
    LightShaderTestStage stage;
    stage.light.set(&light, false);
    stage.ray.setValue(1, false);
    const auto pixels = draw(stage);
    sdkshadertest::expectPixels(
        pixels, lightTargetSize, lightTargetSize, [](glm::vec2) { return glm::vec4(0.0f, 0.0f, 0.0f, 1.0f); }, 0.0f);
}

using FullMaskTextureOnMesa = LightShaderOnMesa;

TEST_F(FullMaskTextureOnMesa, IsItsOpacityEverywhereWithNoResolutionOfItsOwn)
{
    kavel::FullMaskTexture mask;
    FullMaskTextureTestStage stage;
    stage.texture.set(&mask, false);
    for (const double opacity : {0.3, 1.0, 0.0})
    {
        SCOPED_TRACE(opacity);
        mask.opacity.setValue(opacity, true);
        const auto value = static_cast<float>(opacity);
        sdkshadertest::expectPixels(
            draw(stage), lightTargetSize, lightTargetSize, [value](glm::vec2) { return glm::vec4(value, 0, 0, 0); },
            1e-6f);
    }
    stage.lookup.setValue(1, true);
    sdkshadertest::expectPixels(
        draw(stage), lightTargetSize, lightTargetSize, [](glm::vec2) { return glm::vec4(0.0f, 0.0f, 0.5f, 1.0f); },
        0.0f);
    EXPECT_DOUBLE_EQ(mask.getLookupCost(), 0.1);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
