#pragma once

// The referential and distortion suites: the node plug-in over a whole start
// on Mesa (one context per suite), the vertex probe, and the test's own
// blocks, masks and noise with their formulas on the CPU, so that what the
// vertex stage makes of each vertex compares with the same arithmetic here.

#include "Plugins/Node/Modifier/ModifierTestSupport.h"
#include "Plugins/Node/VertexProbeSupport.h"

#include <Plugins/Node/Modifier/ReferentialModifier.h>

#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/Geometry/DecoratorGeometry.h>
#include <KavelSDK/Node/NodeModifier.h>
#include <KavelSDK/Node/VertexMask.h>
#include <KavelSDK/Tool/NoiseFunction.h>

#include <qix/core/BaseExpressionClass.h>
#include <qix/core/Library.h>
#include <qix/values/Real.h>

#include <glm/glm.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace distorttest
{
using sdkshadertest::shaderSourceLiteral;

// p -> p + (0, x^2, 0).
class SquareBendTestBlock : public kavel::ReferentialModifier
{
public:
    static glm::vec3 at(const glm::vec3& p) { return p + glm::vec3(0.0f, p.x * p.x, 0.0f); }

    QIX_CLASS(SquareBendTestBlock, ReferentialModifier, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "ReferentialModifier.kglsl"
struct SquareBendTestBlock : ReferentialModifier
{
    vec3 transformPosition(vec3 p)
    {
        return p + vec3(0.0, p.x * p.x, 0.0);
    }
};
)")}})
};

// The interface's own function: the identity.
class UnchangedTestBlock : public kavel::ReferentialModifier
{
    QIX_CLASS(UnchangedTestBlock, ReferentialModifier, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "ReferentialModifier.kglsl"
struct UnchangedTestBlock : ReferentialModifier
{
    float unusedTestHelper()
    {
        return 0.0;
    }
};
)")}})
};

// A subclass of the generated "ReferentialNodeModifier(SquareBendTestBlock)"
// that declares nothing of its own.
class BendingTestNodeModifier : public kavel::ReferentialNodeModifier
{
    QIX_CLASS(BendingTestNodeModifier, ReferentialNodeModifier)
};

// base + slope * x, with its exact derivatives along the tangent and the
// bitangent.
class SlopeTestVertexMask : public kavel::VertexMask
{
public:
    qix::Real base{0.5};
    qix::Real slope{0.0};

    float at(const glm::vec3& p) const
    {
        return static_cast<float>(base.getValue()) + static_cast<float>(slope.getValue()) * p.x;
    }

    QIX_CLASS(SlopeTestVertexMask, VertexMask, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "VertexMask.kglsl"
struct SlopeTestVertexMask : VertexMask
{
    float base;
    float slope;

    vec3 computeMask(const in VertexAttributes attributes, const float smoothingEpsilon)
    {
        return vec3(base + slope * attributes.position.x, slope * attributes.tangent.x,
                    slope * attributes.bitangent.x);
    }
};
)")}},
              .members = {{QIX_MEMBER(base), .attributes = {{"default", "0.5"}}},
                          {QIX_MEMBER(slope), .attributes = {{"default", "0.0"}}}})
};

// One half, with the step it is asked with as its slope along the tangent.
class StepTestVertexMask : public kavel::VertexMask
{
    QIX_CLASS(StepTestVertexMask, VertexMask, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "VertexMask.kglsl"
struct StepTestVertexMask : VertexMask
{
    vec3 computeMask(const in VertexAttributes attributes, const float smoothingEpsilon)
    {
        return vec3(0.5, smoothingEpsilon, 0.0);
    }
};
)")}})
};

// Linear in the four coordinates; the fourth counts little, so that the
// three offsets far along it stay within [-1, 1] and keep their precision.
class DriftTestNoise : public kavel::NoiseFunction
{
public:
    static float at(const glm::vec4& c) { return 0.1f * c.x + 0.2f * c.y - 0.15f * c.z + 0.0001f * c.w - 0.3f; }

    QIX_CLASS(DriftTestNoise, NoiseFunction, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "NoiseFunction.kglsl"
struct DriftTestNoise : NoiseFunction
{
    float compute4D(vec4 c)
    {
        return 0.1 * c.x + 0.2 * c.y - 0.15 * c.z + 0.0001 * c.w - 0.3;
    }
};
)")}})
};

class DistortTestClasses : public qix::Library
{
public:
    DistortTestClasses()
    {
        declare<vertexprobetest::ProbeParticleTestModifier>();
        declare<vertexprobetest::ProbeTripleTestModifier>();
        declare<vertexprobetest::ProbeCaptureTestPass>();
        declare<SquareBendTestBlock>();
        declare<UnchangedTestBlock>();
        qix::declareOnBase<BendingTestNodeModifier>(*this, "ReferentialNodeModifier(SquareBendTestBlock)");
        declare<SlopeTestVertexMask>();
        declare<StepTestVertexMask>();
        declare<DriftTestNoise>();
    }
    ~DistortTestClasses() override { removeEverything(); }
    juce::String getName() const override { return "NodeModifierDistortTest"; }
};

// The vertex record the probe reads back, as plain vectors.
struct Frame
{
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec3 tangent;
    glm::vec3 bitangent;
};

inline Frame frameOf(const vertexprobetest::ProbeVertex& v)
{
    return {v.position, v.normal, v.tangent, v.bitangent};
}

inline Frame frameOf(const kavel::RenderedVertex& r)
{
    return {r.position, r.normal, r.tangent, r.bitangent};
}

// Positions within `near`, the three directions within `frame`.
inline void expectFrames(const std::vector<kavel::RenderedVertex>& records, const std::vector<Frame>& expected,
                         float near = 1e-5f, float frame = 1e-3f)
{
    ASSERT_EQ(records.size(), expected.size());
    for (size_t i = 0; i < records.size(); ++i)
    {
        SCOPED_TRACE("vertex " + std::to_string(i));
        const Frame got = frameOf(records[i]);
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(got.position[c], expected[i].position[c], near) << "position " << c;
            EXPECT_NEAR(got.tangent[c], expected[i].tangent[c], frame) << "tangent " << c;
            EXPECT_NEAR(got.bitangent[c], expected[i].bitangent[c], frame) << "bitangent " << c;
            EXPECT_NEAR(got.normal[c], expected[i].normal[c], frame) << "normal " << c;
        }
    }
}

// Vertices of varied frames: unit and longer tangents, tilted normals, and
// the last two mirrored (their normal opposite to cross(bitangent, tangent)).
inline std::vector<vertexprobetest::ProbeVertex> variedVertices()
{
    std::vector<vertexprobetest::ProbeVertex> vertices(6);
    const glm::vec3 positions[] = {{0.0f, 0.0f, 0.0f},  {0.5f, -0.25f, 0.1f}, {-0.75f, 0.3f, -0.2f},
                                   {0.25f, 0.6f, 0.4f}, {-0.4f, -0.1f, 0.3f}, {0.8f, 0.2f, -0.6f}};
    const glm::vec3 tangents[] = {{1.0f, 0.0f, 0.0f},  {2.0f, 0.5f, 0.0f}, {0.6f, 0.0f, 0.8f},
                                  {1.0f, 0.2f, -0.1f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.5f}};
    const glm::vec3 bitangents[] = {{0.0f, 0.0f, 1.0f}, {0.0f, -0.2f, 1.0f}, {-0.8f, 0.0f, 0.6f},
                                    {0.1f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f},  {1.0f, 0.25f, 0.0f}};
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        vertices[i].position = positions[i];
        vertices[i].tangent = tangents[i];
        vertices[i].bitangent = bitangents[i];
        glm::vec3 n = glm::cross(bitangents[i], tangents[i]) + glm::vec3(0.0f, 0.0f, 0.1f * static_cast<float>(i));
        vertices[i].normal = i >= 4 ? -2.0f * n : n;
        vertices[i].color = glm::vec4(0.0f);
    }
    return vertices;
}

class DistortOnMesa : public modifiertest::ModifierOnMesa
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        ModifierOnMesa::addLibraries(top);
        top.addSubLibrary(new DistortTestClasses());
    }

    void TearDown() override
    {
        kept.clear();
        ModifierOnMesa::TearDown();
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

    // The vertices through the chain, as the vertex stage leaves them.
    std::vector<kavel::RenderedVertex> probe(const std::vector<kavel::VertexModifier*>& chain,
                                             const std::vector<vertexprobetest::ProbeVertex>& vertices)
    {
        if (tripleMask == nullptr)
            tripleMask = make<SlopeTestVertexMask>("SlopeTestVertexMask");
        vertexprobetest::ProbeRun run;
        run.mask = tripleMask;
        run.chain = chain;
        run.particlesFromColor = false;
        const size_t before = reported.size();
        std::vector<kavel::RenderedVertex> records = vertexprobetest::probeVertices(gpu(), vertices, run);
        // What the program's generation or linking said when nothing came back.
        if (records.size() != vertices.size())
            for (size_t i = before; i < reported.size(); ++i)
                if (reported[i].startsWith("error"))
                    ADD_FAILURE() << reported[i];
        return records;
    }

    // The node modifier applied as a node generator applies it: the
    // vertex modifier it answers, weighted by its masks and intensity
    // through its apply-mask modifier; none when it does not apply.
    kavel::VertexModifier* applied(kavel::VertexNodeModifier& modifier)
    {
        kavel::DummyGraphicsRenderer renderer;
        auto* modified =
            dynamic_cast<kavel::VertexModifiedGeometry*>(modifier.applyToGeometry(renderer, stand, nullptr));
        return modified != nullptr ? modified->modifier.get() : nullptr;
    }

    kavel::DecoratorGeometry stand;
    SlopeTestVertexMask* tripleMask = nullptr;
    std::vector<qix::Ref<qix::Object>> kept;
};
} // namespace distorttest
