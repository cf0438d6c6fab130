#pragma once

// The node plug-in over a whole start whose rendering service runs on the
// test thread (one Mesa context per suite), with test vertex modifiers that
// move vertices by known amounts, a decorator that counts its draws, and
// meshes whose every vertex differs, so that recordings read back from the
// card compare with the input moved on the CPU.

#include "KavelSDK/Element/ElementTestSupport.h"
#include "KavelSDK/Graphics/Renderer/FloatFrameTestSupport.h"
#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "Plugins/PluginTestSupport.h"

#include <Plugins/Node/NodeLibrary.h>

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>
#include <KavelSDK/Graphics/Geometry/DecoratorGeometry.h>
#include <KavelSDK/Graphics/Geometry/RenderedGeometry.h>
#include <KavelSDK/Graphics/Geometry/VertexModifier.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>

#include <graphics/GLGraphicsContext.h>
#include <graphics/GraphicsEnumerations.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/Library.h>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace modifiertest
{
using sdkshadertest::shaderSourceLiteral;

inline const glm::vec3 testShift(0.5f, 0.25f, 0.0f);
// What the instance step adds to x per instance.
inline constexpr float instanceStep = 2.0f;

// Moves every vertex by testShift.
class ShiftTestVertexModifier : public kavel::VertexModifier
{
    QIX_CLASS(ShiftTestVertexModifier, VertexModifier, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "VertexModifier.kglsl"
struct ShiftTestVertexModifier : VertexModifier
{
    void compute(inout VertexAttributes attributes, float intensity, vec2 intensityDerivatives)
    {
        attributes.position += vec3(0.5, 0.25, 0.0);
    }
};
)")}})
};

// Moves every vertex of instance k by k times instanceStep along x.
class InstanceStepTestVertexModifier : public kavel::VertexModifier
{
    QIX_CLASS(InstanceStepTestVertexModifier, VertexModifier,
              .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "VertexModifier.kglsl"
struct InstanceStepTestVertexModifier : VertexModifier
{
    void compute(inout VertexAttributes attributes, float intensity, vec2 intensityDerivatives)
    {
        attributes.position.x += 2.0 * float(gl_InstanceID);
    }
};
)")}})
};

// Stands for its geometry and counts the draws that reach it.
class CountingTestGeometry : public kavel::DecoratorGeometry
{
public:
    bool render(kavel::GraphicsRenderer& renderer, int32_t geometryType, int instanceCount) override
    {
        ++draws;
        lastInstanceCount = instanceCount;
        return DecoratorGeometry::render(renderer, geometryType, instanceCount);
    }

    // False: the decorated geometry's counts are known only on the card.
    bool isComputed(int32_t kind) override { return countKnown && DecoratorGeometry::isComputed(kind); }

    int draws = 0;
    int lastInstanceCount = 0;
    bool countKnown = true;

    QIX_CLASS(CountingTestGeometry, DecoratorGeometry)
};

// The side of the square SamplingTestProbe is drawn into.
inline constexpr int samplingSide = 16;

// The point that geometry samples for the pixel's number (row by row from
// the bottom of a square of samplingSide pixels) plus one half as its seed:
// its position, alpha 1; nothing when the geometry has none.
class SamplingTestProbe : public kavel::FragmentColorShader
{
public:
    qix::WeakPointer<kavel::Geometry> geometry;

    QIX_CLASS(SamplingTestProbe, FragmentColorShader, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "FragmentColorShader.kglsl"
#include "Geometry.kglsl"
struct SamplingTestProbe : FragmentColorShader
{
    Geometry geometry;

    vec4 compute(FragmentAttributes attributes)
    {
        vec2 clip = attributes.windowPosition.xy / attributes.windowPosition.w;
        ivec2 pixel = ivec2(floor((clip * 0.5 + 0.5) * 16.0));
        int index = pixel.y * 16 + pixel.x;
        vec3 position;
        vec3 normal;
        vec3 tangent;
        vec3 bitangent;
        vec2 texCoord;
        vec4 color;
        if (!geometry.samplePosition(float(index) + 0.5, position, normal, tangent, bitangent, texCoord, color))
            return vec4(0.0);
        return vec4(position, 1.0);
    }
};
)")}},
              .members = {{QIX_MEMBER(geometry)}})
};

class ModifierTestClasses : public qix::Library
{
public:
    ModifierTestClasses()
    {
        declare<ShiftTestVertexModifier>();
        declare<InstanceStepTestVertexModifier>();
        declare<CountingTestGeometry>();
        declare<SamplingTestProbe>();
    }
    ~ModifierTestClasses() override { removeEverything(); }
    juce::String getName() const override { return "NodeModifierTest"; }
};

// Vertex k of the meshes below: every position, normal and texture
// coordinate differs from the others.
inline glm::vec3 testPosition(int k)
{
    return {0.01f * static_cast<float>(k % 50) - 0.25f, 0.01f * static_cast<float>(k / 50) - 0.5f,
            0.001f * static_cast<float>(k % 7)};
}

inline glm::vec3 testNormal(int k)
{
    return glm::normalize(glm::vec3(static_cast<float>(k % 5) * 0.125f, 1.0f, static_cast<float>(k % 3) * 0.25f));
}

inline glm::vec2 testTexCoord(int k)
{
    return {static_cast<float>(k) / 1024.0f, static_cast<float>(k % 11) / 16.0f};
}

// count primitives of the type, made of vertices 0, 1, 2, ... in order.
inline qix::Ref<kavel::OwnedBufferArrayGeometry> makeTestMesh(int32_t primitiveType, int verticesPerPrimitive,
                                                              int count)
{
    qix::Class* c = qix::findClass("OwnedBufferArrayGeometry");
    qix::Ref<kavel::OwnedBufferArrayGeometry> mesh(
        c != nullptr ? dynamic_cast<kavel::OwnedBufferArrayGeometry*>(c->createObject()) : nullptr);
    if (!mesh)
        return mesh;
    const int vertices = count * verticesPerPrimitive;
    mesh->addPrimitive("test", primitiveType, static_cast<uint64_t>(vertices));
    for (int k = 0; k < vertices; ++k)
        mesh->addIndex(mesh->addVertex(testPosition(k), testNormal(k), testTexCoord(k)));
    mesh->endPrimitive();
    return mesh;
}

class ModifierOnMesa : public elementtest::ElementTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        top.addSubLibrary(new ModifierTestClasses());
        plugintest::addPlugin(top, &kavel::createNodeLibrary);
    }

    graphics::GLGraphicsContext& gpu()
    {
        return *dynamic_cast<graphics::GLGraphicsContext*>(program->rendering()->graphicsContext.get());
    }

    // Runs the work inside one frame of a small float target, as a node's
    // geometry is asked for while a frame is drawn.
    std::vector<glm::vec4> inFrame(const std::function<void(kavel::GraphicsRenderer&)>& work, int width = 4,
                                   int height = 4)
    {
        return offscreentest::drawFrame(gpu(), width, height, glm::vec4(0.0f),
                                        [&](kavel::ConcreteGraphicsRenderer& renderer) { work(renderer); });
    }

    // What the card wrote into the rendered geometry.
    std::vector<kavel::RenderedVertex> download(kavel::RenderedGeometry& rendered)
    {
        std::vector<kavel::RenderedVertex> records;
        juce::String message;
        EXPECT_TRUE(rendered.downloadVertices(gpu(), records, message)) << message;
        return records;
    }

    // The records are the first vertices of the test meshes moved by `by`,
    // in order.
    static void expectMovedVertices(const std::vector<kavel::RenderedVertex>& records, int count, const glm::vec3& by,
                                    int first = 0)
    {
        ASSERT_EQ(records.size() - static_cast<size_t>(first) >= static_cast<size_t>(count), true);
        for (int k = 0; k < count; ++k)
        {
            const kavel::RenderedVertex& r = records[static_cast<size_t>(first + k)];
            const glm::vec3 expected = testPosition(k) + by;
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(r.position[c], expected[c], 1e-6f) << "vertex " << k << " axis " << c;
            ASSERT_NEAR(r.texCoord.x, testTexCoord(k).x, 1e-6f) << k;
            ASSERT_NEAR(r.texCoord.y, testTexCoord(k).y, 1e-6f) << k;
            const glm::vec3 n = testNormal(k);
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(r.normal[c], n[c], 1e-6f) << "normal " << k << " axis " << c;
        }
    }

    void release(kavel::Geometry& geometry) { geometry.releaseGraphicsResources(gpu()); }
};
} // namespace modifiertest
