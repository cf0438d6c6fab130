#pragma once

#include <Plugins/Layer/RayTraced/CustomShaderRayTracedTexture.kglsl.h>

#include <KavelSDK/Graphics/CustomShader.h>
#include <KavelSDK/Renderable/RayTracedRenderable.h>
#include <KavelSDK/Renderable/RayTracedTexture.h>

#include <qix/values/Number.h>

namespace kavel
{
// The rays of a program the user writes: the colour of a fragment is what
// its `main` (origin, direction, pixel, out hit) answers for the ray through
// it, and its depth the hit point's.
class CustomShaderRayTracedTexture : public CustomShader<RayTracedTexture>
{
public:
    QIX_CLASS(
        CustomShaderRayTracedTexture, RayTracedTexture,
        .attributes = {{"shaderSourceCode", shadersource::LayerRayTraced_CustomShaderRayTracedTexture},
                       {"shaderSourceCodeOrigin", "\"Plugins/Layer/RayTraced/CustomShaderRayTracedTexture.kglsl\""}},
        .members = {{.name = "sourceCode",
                     .member = static_cast<graphics::ShaderSourceCode QixThisClass::*>(&QixThisClass::sourceCode)}})
};

// A ray-traced renderable programmed by the user: its member "image" is the
// source of its texture, whose uniforms become its dynamic variables, drawn
// under the depth state it is given.
class ShaderRayTracedRenderable : public ShaderElement<RayTracedRenderable, CustomShaderRayTracedTexture>
{
public:
    // Sphere-traces the surface cos x + sin y + cos z = 0, coloured by its
    // normal and darkened with the distance.
    static constexpr const char* defaultImageLiteral =
        "\"float field(vec3 p)\n"
        "{\n"
        "    return cos(p.x) + sin(p.y) + cos(p.z);\n"
        "}\n"
        "\n"
        "vec4 main(vec3 origin, vec3 direction, ivec2 pixel, out vec3 hit)\n"
        "{\n"
        "    vec3 p = origin;\n"
        "    for (int i = 0; i < 64; ++i)\n"
        "        p = p + direction * field(p) * 0.8;\n"
        "    vec2 e = vec2(0.01, 0.0);\n"
        "    vec3 n = normalize(vec3(field(p + e.xyy) - field(p - e.xyy), field(p + e.yxy) - field(p - e.yxy),\n"
        "                            field(p + e.yyx) - field(p - e.yyx)));\n"
        "    hit = p;\n"
        "    return vec4((n * 0.5 + 0.5) * exp(-0.1 * distance(p, origin)), 1.0);\n"
        "}\n\"";

    qix::Boolean depthTest{true};
    qix::Boolean depthWrite{true};

    ShaderRayTracedRenderable();

    // The program written in "image", without its quotes.
    static juce::String getDefaultImage();

    // The member "image" is the embedded texture's source, which no member
    // pointer of the class can name.
    qix::Object* getVariable(int index) const override;

    RayTracedTexture* getRayTracedTexture(GraphicsRenderer& renderer) override;
    void getDepthState(bool& test, bool& write) const override;

    QIX_CLASS(
        ShaderRayTracedRenderable, RayTracedRenderable,
        .members = {
            {.name = "image", .type = "ShaderSourceCode", .attributes = {{"default", defaultImageLiteral}}},
            {.name = "dynamicVariables",
             .member = static_cast<CustomShaderDynamicVariableVector QixThisClass::*>(&QixThisClass::dynamicVariables)},
            {QIX_MEMBER(depthTest), .attributes = {{"default", "True"}}},
            {QIX_MEMBER(depthWrite), .attributes = {{"default", "True"}}}})
};
} // namespace kavel
