#pragma once

// The vertex-mask suites: one program per suite with its whole rendering
// start, the tool functions, the layer and node plug-ins and the test's own
// classes; masks made by class name; the vertex probe on the program's
// graphics context.

#include "KavelSDK/Element/ElementTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "Plugins/Node/VertexProbeSupport.h"
#include "Plugins/PluginTestSupport.h"

#include <Plugins/Node/Mask/AttributeVertexMasks.h>
#include <Plugins/Node/Mask/SpatialVertexMasks.h>
#include <Plugins/Node/Mask/StructuralVertexMasks.h>
#include <Plugins/Node/Mask/SurfaceVertexMasks.h>
#include <Plugins/Node/Mask/ViewVertexMasks.h>
#include <Plugins/Node/NodeLibrary.h>
#include <Plugins/Tool/Function/ToolFunctionLibrary.h>

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Tool/NoiseFunction.h>

#include <graphics/GLGraphicsContext.h>
#include <graphics/Vector.h>

#include <qix/core/Library.h>
#include <qix/values/Number.h>

#include <glm/glm.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace nodemasktest
{
using sdkshadertest::shaderSourceLiteral;

// A noise linear in its four coordinates, small enough to stay in [-1, 1]
// near the origin.
class LinearTestNoise : public kavel::NoiseFunction
{
public:
    static float at(float x, float y, float z, float w)
    {
        return 0.1f * x + 0.2f * y - 0.15f * z + 0.25f * (w - 1664.51f);
    }

    QIX_CLASS(LinearTestNoise, NoiseFunction, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "NoiseFunction.kglsl"
struct LinearTestNoise : NoiseFunction
{
    float compute4D(vec4 c)
    {
        return 0.1 * c.x + 0.2 * c.y - 0.15 * c.z + 0.25 * (c.w - 1664.51);
    }
};
)")}})
};

// Half its input, over percentages.
class HalvingTestFunction : public kavel::Function
{
public:
    bool compute(double x, qix::Object& output) const override
    {
        auto* number = castTo<qix::Number>(&output);
        if (number == nullptr)
            return false;
        number->setNumericValue(0.5 * x);
        return true;
    }

    QIX_CLASS(HalvingTestFunction, Function, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "Function.kglsl"
struct HalvingTestFunction : Function
{
    vec4 compute(float x)
    {
        return vec4(0.5 * x);
    }
};
)")}})
};

// A picture of 2 x 2 texels, each of its own colour, looked up nearest.
class FourTexelsTestPicture : public kavel::Texture
{
public:
    // The texel at the point, rows from the bottom.
    static glm::vec4 at(const glm::vec2& p)
    {
        const int column = std::clamp(static_cast<int>(std::floor(p.x * 2.0f)), 0, 1);
        const int row = std::clamp(static_cast<int>(std::floor(p.y * 2.0f)), 0, 1);
        const glm::vec4 texels[4] = {
            {0.2f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.6f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.5f}};
        return texels[row * 2 + column];
    }

    QIX_CLASS(FourTexelsTestPicture, Texture, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "Texture.kglsl"
struct FourTexelsTestPicture : Texture
{
    vec4 compute(mat3 c)
    {
        vec2 p = c[2].xy / c[2].z;
        ivec2 texel = clamp(ivec2(floor(p * 2.0)), ivec2(0), ivec2(1));
        int k = texel.y * 2 + texel.x;
        if (k == 0)
            return vec4(0.2, 0.0, 0.0, 1.0);
        if (k == 1)
            return vec4(0.0, 0.6, 0.0, 1.0);
        if (k == 2)
            return vec4(0.0, 0.0, 1.0, 1.0);
        return vec4(1.0, 1.0, 1.0, 0.5);
    }
};
)")}})
};

// Shows the four texels, or no picture at all when told so.
class FourTexelsTestGenerator : public kavel::LayerGenerator
{
public:
    FourTexelsTestPicture picture;
    bool withoutPicture = false;

    kavel::Texture* getTexture() override { return withoutPicture ? nullptr : &picture; }
    glm::vec2 getResolution() const override { return {2.0f, 2.0f}; }
    glm::vec2 getSize() const override { return {1.0f, 1.0f}; }

    QIX_CLASS(FourTexelsTestGenerator, LayerGenerator)
};

// Answers the triple it is told, or false to every geometry when told so;
// counts the checks and the helper calls.
class AnsweringTestVertexMask : public kavel::VertexMask
{
public:
    glm::vec3 answer{0.0f};
    graphics::Vector4d answerUniform;
    bool accepts = true;
    int checks = 0;
    int helperCalls = 0;

    bool checkGeometry(kavel::Geometry& /*geometry*/) override
    {
        ++checks;
        return accepts;
    }
    void addHelpers(kavel::GraphicsRenderer& renderer) override
    {
        ++helperCalls;
        kavel::VertexMask::addHelpers(renderer);
    }
    void setAnswer(const glm::vec3& value)
    {
        answer = value;
        answerUniform.setVector(glm::vec4(value, 0.0f));
    }

    QIX_CLASS(AnsweringTestVertexMask, VertexMask, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "VertexMask.kglsl"
struct AnsweringTestVertexMask : VertexMask
{
    vec3 answerUniform;

    vec3 computeMask(const in VertexAttributes attributes, const float smoothingEpsilon)
    {
        return answerUniform;
    }
};
)")}},
              .members = {{QIX_MEMBER(answerUniform)}})
};

class NodeMaskTestClasses : public qix::Library
{
public:
    NodeMaskTestClasses()
    {
        declare<vertexprobetest::ProbeParticleTestModifier>();
        declare<vertexprobetest::ProbeTripleTestModifier>();
        declare<vertexprobetest::ProbeCaptureTestPass>();
        declare<LinearTestNoise>();
        declare<HalvingTestFunction>();
        declare<FourTexelsTestPicture>();
        declare<FourTexelsTestGenerator>();
        declare<AnsweringTestVertexMask>();
    }
    ~NodeMaskTestClasses() override { removeEverything(); }
    juce::String getName() const override { return "NodeMaskTest"; }
};

// The CPU side of the masks' compositing.
inline glm::vec3 blendOnCpu(int mode, const glm::vec3& target, const glm::vec3& source, float opacity)
{
    switch (mode)
    {
        case 0: return target + opacity * source;
        case 1: return target - opacity * source;
        case 2: return target * glm::mix(glm::vec3(1.0f), source, opacity);
        case 3: return glm::mix(target, source, opacity);
        default: return target;
    }
}

inline glm::vec3 compositeOnCpu(glm::vec3 raw, int mode, float opacity, bool inverse,
                                const glm::vec3& target = glm::vec3(0.0f))
{
    raw.x = glm::clamp(raw.x, 0.0f, 1.0f);
    if (inverse)
        raw = glm::vec3(1.0f - raw.x, -raw.y, -raw.z);
    return blendOnCpu(mode, target, raw, opacity);
}

class NodeMaskTest : public elementtest::ElementTest
{
public:
    static void TearDownTestSuite()
    {
        ElementTest::TearDownTestSuite();
        layerplugintest::stopImageLibraryAsOftenAsStarted();
    }

protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        top.addSubLibrary(new NodeMaskTestClasses());
        top.addSubLibrary(kavel::createToolFunctionLibrary());
        ASSERT_NE(layerplugintest::addLayerPluginCountingImageLibraryStarts(top), nullptr);
        ASSERT_NE(plugintest::addPlugin(top, &kavel::createNodeLibrary), nullptr);
    }

    graphics::GLGraphicsContext& gpu()
    {
        return *dynamic_cast<graphics::GLGraphicsContext*>(program->rendering()->graphicsContext.get());
    }

    // A new object of the class with its declared defaults, kept for the test.
    template <class T>
    T* make(const juce::String& className)
    {
        qix::Ref<T> made = plugintest::makeByName<T>(className);
        EXPECT_NE(made.get(), nullptr) << className;
        if (made.get() != nullptr)
            kept.push_back(qix::Ref<qix::Object>(made.get()));
        return made.get();
    }

    // The masks' triples, one per vertex, through the probe.
    std::vector<glm::vec3> probe(kavel::VertexMask& mask, const std::vector<vertexprobetest::ProbeVertex>& vertices,
                                 vertexprobetest::ProbeRun run = {})
    {
        run.mask = &mask;
        return vertexprobetest::triplesOf(vertexprobetest::probeVertices(gpu(), vertices, run));
    }

    std::vector<qix::Ref<qix::Object>> kept;
};
} // namespace nodemasktest
