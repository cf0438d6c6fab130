#pragma once

// The meshes' dialect sources on Mesa: a points pass asks a geometry, for
// each input point, whether the point touches it, where a segment hits it,
// or which point a seed samples on it, and the captured vertices are read
// back; the shader's hash-based random numbers on the CPU; the pass's
// program checked by glslangValidator.

#include "KavelSDK/Graphics/Geometry/GeometryTestSupport.h"
#include "KavelSDK/Graphics/Renderer/ConcreteRendererTestSupport.h"
#include "Plugins/PluginTestSupport.h"
#include "support/DialectRandom.h"
#include "support/GlslangValidation.h"

#include <Plugins/Node/NodeLibrary.h>

#include <KavelSDK/Graphics/Geometry/RenderedGeometry.h>

#include <graphics/ShaderSourceCode.h>

#include <qix/core/Library.h>
#include <qix/values/Integer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace meshdialecttest
{
// For each input point, query 0 asks whether its position touches the
// geometry, query 1 where the segment from its position to its colour's xyz
// hits it, query 2 which point the seed in its texture u samples. The
// captured vertex carries the answer's position, normal, tangent, bitangent
// and texture coordinate; its colour is the sampled colour's rgb and, in
// alpha, whether the answer was true.
class MeshDialectQueryPass : public graphics::GeometryShader
{
public:
    qix::WeakPointer<kavel::Geometry> geometry;
    qix::Integer query;

    QIX_CLASS(MeshDialectQueryPass, GeometryShader,
              .attributes = {{"inputGeometryType", "\"points\""},
                             {"outputGeometryType", "\"points\""},
                             {"shaderSourceCode", sdkshadertest::shaderSourceLiteral(R"(
#include "BaseGeometryAttributes.kglsl"
#include "VertexAttributes.kglsl"
#include "Geometry.kglsl"
layout(points) in;
layout(points, max_vertices = 1) out;
struct MeshDialectQueryPass
{
    Geometry geometry;
    int query;

    BaseGeometryAttributes kglslMain(const VertexAttributes vertices[])
    {
        vec3 p = vec3(0.0);
        vec3 n = vec3(0.0);
        vec3 t = vec3(0.0);
        vec3 b = vec3(0.0);
        vec2 uv = vec2(0.0);
        vec4 c = vec4(0.0);
        bool answer = false;
        if (query == 0)
        {
            answer = geometry.isInContact(vertices[0].position, n);
            p = vertices[0].position;
        }
        else if (query == 1)
            answer = geometry.rayHitTest(vertices[0].position, vertices[0].color.xyz, p, n);
        else
            answer = geometry.samplePosition(vertices[0].texCoord.x, p, n, t, b, uv, c);
        BaseGeometryAttributes o;
        o.position = p;
        o.texCoord = uv;
        o.color = vec4(c.xyz, answer ? 1.0 : 0.0);
        o.normal = n;
        o.tangent = t;
        o.bitangent = b;
        emitVertex(o);
    }
};
)")}},
              .members = {{QIX_MEMBER(geometry)}, {QIX_MEMBER(query)}})
};

class MeshDialectLibrary : public qix::Library
{
public:
    MeshDialectLibrary() { declare<MeshDialectQueryPass>(); }
    juce::String getName() const override { return "MeshDialectTests"; }
};

// The pass on a renderer with the node plug-in loaded; one context a suite.
class MeshDialectOnMesa : public renderertest::ConcreteRendererTest
{
protected:
    qix::Library* createTestLibrary() override { return new MeshDialectLibrary(); }

    void addLibraries() override
    {
        ConcreteRendererTest::addLibraries();
        plugintest::addPlugin(qix::TopLevelLibrary::getInstance(), &kavel::createNodeLibrary);
    }

    void TearDown() override
    {
        pass.geometry.set(nullptr, false);
        renderertest::ConcreteRendererTest::TearDown();
    }

    void expectValidProgram()
    {
        SCOPED_TRACE("glslangValidator");
        const juce::String geometryStage = generate(pass, kglsl::GeometryStage);
        ASSERT_TRUE(geometryStage.isNotEmpty()) << reports.joinIntoString("\n");
        const auto validation = glslangtest::validateGlsl({{geometryStage.toStdString(), "geom"}});
        EXPECT_TRUE(validation.passed) << validation.output << "\n" << geometryStage;
    }

    // One captured vertex per input (position, segment end or seed).
    std::vector<kavel::RenderedVertex> ask(kavel::Geometry& geometry, int query,
                                           const std::vector<glm::vec3>& positions, const std::vector<glm::vec3>& ends,
                                           const std::vector<float>& seeds)
    {
        pass.geometry.set(&geometry, false);
        const size_t count = std::max({positions.size(), ends.size(), seeds.size()});
        qix::Ref<kavel::OwnedBufferArrayGeometry> input = geometrytest::makeMesh();
        input->addPrimitive("points", graphics::PrimitiveType::points, count);
        for (size_t i = 0; i < count; ++i)
        {
            const glm::vec3 p = i < positions.size() ? positions[i] : glm::vec3(0.0f);
            const glm::vec3 e = i < ends.size() ? ends[i] : glm::vec3(0.0f);
            const float s = i < seeds.size() ? seeds[i] : 0.0f;
            input->addIndex(input->addVertexWithColor(p, {0.0f, 1.0f, 0.0f}, {s, 0.0f}, {1.0f, 0.0f, 0.0f},
                                                      {0.0f, 0.0f, 1.0f}, glm::vec4(e, 1.0f)));
        }
        input->endPrimitive();
        pass.query.setValue(query, false);
        kavel::PointsRenderedGeometry points;
        juce::String message;
        std::vector<kavel::RenderedVertex> records;
        EXPECT_TRUE(points.preRenderPoints(*renderer, *input, 1, count, pass, message)) << message;
        EXPECT_TRUE(points.downloadVertices(*context, records, message)) << message;
        EXPECT_EQ(records.size(), count);
        points.releaseGraphicsResources(*context);
        input->releaseGraphicsResources(*context);
        return records;
    }

    std::vector<kavel::RenderedVertex> ask(kavel::Geometry& geometry, int query,
                                           const std::vector<glm::vec3>& positions, const std::vector<float>& seeds)
    {
        return ask(geometry, query, positions, {}, seeds);
    }

    MeshDialectQueryPass pass;
};
} // namespace meshdialecttest
