#pragma once

// A probe of what the vertex stage makes of each vertex, on a real Mesa
// context: a points geometry whose vertices carry a case's attributes goes
// through a capturing pass whose vertex stage runs, in order, a test
// modifier that sets the particle attributes (seed, group, age, velocity)
// from the vertex colour, the chain under test, and a last test modifier
// that writes the triple of a mask into the colour; the captured vertices
// are read back in order.

#include "KavelSDK/Graphics/Renderer/FloatFrameTestSupport.h"
#include "KavelSDK/Graphics/SdkShaderTestSupport.h"

#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>
#include <KavelSDK/Graphics/Geometry/RenderedGeometry.h>
#include <KavelSDK/Graphics/Geometry/VertexModifier.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Node/VertexMask.h>

#include <graphics/GLGraphicsContext.h>
#include <graphics/GraphicsEnumerations.h>
#include <graphics/ShaderSourceCode.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/Class.h>
#include <qix/core/Library.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vertexprobetest
{
using sdkshadertest::shaderSourceLiteral;

// Sets seed, group, age and velocity from the red, green, blue and alpha of
// the vertex colour when `fromColor` is set; otherwise leaves the record as
// the vertex stage made it.
class ProbeParticleTestModifier : public kavel::VertexModifier
{
public:
    qix::Boolean fromColor{true};

    QIX_CLASS(ProbeParticleTestModifier, VertexModifier, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "VertexModifier.kglsl"
struct ProbeParticleTestModifier : VertexModifier
{
    bool fromColor;

    void compute(inout VertexAttributes attributes, float intensity, vec2 intensityDerivatives)
    {
        if (!fromColor)
            return;
        attributes.seed = attributes.color.r;
        attributes.group = attributes.color.g;
        attributes.age = attributes.color.b;
        attributes.velocity = attributes.color.a;
    }
};
)")}},
              .members = {{QIX_MEMBER(fromColor)}})
};

// Writes the triple of its mask into the colour, alpha 1: the composited
// triple (`mode` 0, `compute`), the same with the step (`mode` 1,
// `computeWithSmoothing`), or the raw triple with the step (`mode` 2,
// `computeMask`); leaves the colour as the chain made it when `keepColor`.
class ProbeTripleTestModifier : public kavel::VertexModifier
{
public:
    qix::WeakPointer<kavel::VertexMask> mask;
    qix::Integer mode;
    qix::Real step{0.001};
    qix::Boolean keepColor;

    QIX_CLASS(ProbeTripleTestModifier, VertexModifier, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "VertexModifier.kglsl"
#include "VertexMask.kglsl"
struct ProbeTripleTestModifier : VertexModifier
{
    VertexMask mask;
    int mode;
    float step;
    bool keepColor;

    void compute(inout VertexAttributes attributes, float intensity, vec2 intensityDerivatives)
    {
        if (keepColor)
            return;
        vec3 triple;
        if (mode == 1)
            triple = mask.computeWithSmoothing(attributes, step);
        else if (mode == 2)
            triple = mask.computeMask(attributes, step);
        else
            triple = mask.compute(attributes);
        attributes.color = vec4(triple, 1.0);
    }
};
)")}},
              .members = {{QIX_MEMBER(mask)}, {QIX_MEMBER(mode)}, {QIX_MEMBER(step)}, {QIX_MEMBER(keepColor)}})
};

// Hands each point on as the vertex stage left it.
class ProbeCaptureTestPass : public graphics::GeometryShader
{
    QIX_CLASS(ProbeCaptureTestPass, GeometryShader,
              .attributes = {{"inputGeometryType", "\"points\""},
                             {"outputGeometryType", "\"points\""},
                             {"shaderSourceCode", shaderSourceLiteral(R"(
#include "BaseGeometryAttributes.kglsl"
layout(points) in;
layout(points, max_vertices = 1) out;
struct ProbeCaptureTestPass
{
    BaseGeometryAttributes kglslMain(const VertexAttributes vertices[])
    {
        BaseGeometryAttributes o;
        o.position = vertices[0].position;
        o.texCoord = vertices[0].texCoord;
        o.color = vertices[0].color;
        o.normal = vertices[0].normal;
        o.tangent = vertices[0].tangent;
        o.bitangent = vertices[0].bitangent;
        emitVertex(o);
    }
};
)")}})
};

// One probed vertex. Its colour is (seed, group, age, velocity) for the
// particle modifier, or the colour itself when that modifier is off.
struct ProbeVertex
{
    glm::vec3 position{0.0f};
    glm::vec2 texCoord{0.0f};
    glm::vec4 color{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec3 tangent{1.0f, 0.0f, 0.0f};
    glm::vec3 bitangent{0.0f, 0.0f, 1.0f};
};

// What the probe runs: the particle modifier, the chain, the triple
// modifier over the mask; instances of the points drawn at once.
struct ProbeRun
{
    kavel::VertexMask* mask = nullptr;
    std::vector<kavel::VertexModifier*> chain;
    bool particlesFromColor = true;
    int tripleMode = 0;
    // The colour the chain leaves, not the mask's triple.
    bool keepColor = false;
    double step = 0.001;
    int instances = 1;
    // Called with the renderer before the pass (a group bracket, say), and
    // after it.
    std::function<void(kavel::GraphicsRenderer&)> before;
    std::function<void(kavel::GraphicsRenderer&)> after;
};

// The vertices through the probe, instance after instance; none (with the
// failure reported) when the pass or the read-back fails.
inline std::vector<kavel::RenderedVertex> probeVertices(graphics::GLGraphicsContext& gpu,
                                                        const std::vector<ProbeVertex>& vertices, const ProbeRun& run)
{
    std::vector<kavel::RenderedVertex> records;
    qix::Class* meshClass = qix::findClass("OwnedBufferArrayGeometry");
    qix::Ref<kavel::OwnedBufferArrayGeometry> mesh(
        meshClass != nullptr ? dynamic_cast<kavel::OwnedBufferArrayGeometry*>(meshClass->createObject()) : nullptr);
    if (!mesh)
    {
        ADD_FAILURE() << "no buffer-array geometry class";
        return records;
    }
    mesh->addPrimitive("points", graphics::PrimitiveType::points, vertices.size());
    for (const ProbeVertex& v : vertices)
        mesh->addIndex(mesh->addVertexWithColor(v.position, v.normal, v.texCoord, v.tangent, v.bitangent, v.color));
    mesh->endPrimitive();
    ProbeParticleTestModifier particles;
    particles.fromColor.setValue(run.particlesFromColor, false);
    ProbeTripleTestModifier triple;
    triple.mask.set(run.mask, false);
    triple.mode.setValue(run.tripleMode, false);
    triple.step.setValue(run.step, false);
    triple.keepColor.setValue(run.keepColor, false);
    ProbeCaptureTestPass pass;
    kavel::PointsRenderedGeometry points;
    juce::String message;
    bool passed = false;
    gpu.resetRenderState();
    offscreentest::drawFrame(gpu, 4, 4, glm::vec4(0.0f), [&](kavel::ConcreteGraphicsRenderer& renderer) {
        if (run.before)
            run.before(renderer);
        renderer.pushVertexModifier(particles);
        for (kavel::VertexModifier* m : run.chain)
            renderer.pushVertexModifier(*m);
        renderer.pushVertexModifier(triple);
        passed = points.preRenderPoints(renderer, *mesh, run.instances,
                                        static_cast<uint64_t>(vertices.size()) * static_cast<uint64_t>(run.instances),
                                        pass, message);
        for (size_t k = 0; k < run.chain.size() + 2; ++k)
            renderer.popVertexModifier();
        if (run.after)
            run.after(renderer);
        if (passed)
        {
            points.update(gpu);
            passed = points.downloadVertices(gpu, records, message);
        }
    });
    EXPECT_TRUE(passed) << message;
    points.releaseGraphicsResources(gpu);
    mesh->releaseGraphicsResources(gpu);
    if (!passed)
        records.clear();
    return records;
}

// The triples (the colours' first three components) of the records.
inline std::vector<glm::vec3> triplesOf(const std::vector<kavel::RenderedVertex>& records)
{
    std::vector<glm::vec3> triples;
    for (const kavel::RenderedVertex& r : records)
        triples.emplace_back(r.color);
    return triples;
}

// Each triple against its reference, within the tolerance, naming the case.
inline void expectTriples(const std::vector<glm::vec3>& actual, const std::vector<glm::vec3>& expected,
                          const std::vector<std::string>& names, float tolerance = 1e-5f)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(actual[i][k], expected[i][k], tolerance)
                << (i < names.size() ? names[i] : std::to_string(i)) << ", component " << k;
}
} // namespace vertexprobetest
