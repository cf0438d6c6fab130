// The box's dialect source on Mesa: a points pass asks a box, for each input
// point, whether the point touches it, where a segment hits it, or which point
// a seed samples on it; the captured vertices, read back, are compared with
// the unit box and with a transcription of the sampling and of the shader's
// hash on the CPU. The pass's program passes glslangValidator.

#include "KavelSDK/Graphics/Geometry/GeometryTestSupport.h"
#include "KavelSDK/Graphics/Renderer/ConcreteRendererTestSupport.h"
#include "Plugins/PluginTestSupport.h"
#include "support/GlslangValidation.h"

#include <Plugins/Node/Generator/Mesh/BoxGeometry.h>
#include <Plugins/Node/NodeLibrary.h>

#include <KavelSDK/Graphics/Geometry/RenderedGeometry.h>

#include <graphics/ShaderSourceCode.h>

#include <qix/core/Library.h>
#include <qix/values/Integer.h>

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using sdkshadertest::shaderSourceLiteral;

// For each input point, query 0 asks whether its position touches the box,
// query 1 where the segment from its position to its colour's xyz hits the
// box, query 2 which point the seed in its texture u samples. The captured
// vertex carries the answer's position, normal, tangent, bitangent and
// texture coordinate; its colour is the sampled colour's rgb and, in alpha,
// whether the answer was true.
class BoxDialectQueryPass : public graphics::GeometryShader
{
public:
    qix::WeakPointer<kavel::Geometry> geometry;
    qix::Integer query;

    QIX_CLASS(BoxDialectQueryPass, GeometryShader,
              .attributes = {{"inputGeometryType", "\"points\""},
                             {"outputGeometryType", "\"points\""},
                             {"shaderSourceCode", shaderSourceLiteral(R"(
#include "BaseGeometryAttributes.kglsl"
#include "VertexAttributes.kglsl"
#include "Geometry.kglsl"
layout(points) in;
layout(points, max_vertices = 1) out;
struct BoxDialectQueryPass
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

class BoxDialectLibrary : public qix::Library
{
public:
    BoxDialectLibrary() { declare<BoxDialectQueryPass>(); }
    juce::String getName() const override { return "BoxDialectTests"; }
};

// The shader's hash-based random number, on the CPU.
uint32_t boxDialectHash(uint32_t x)
{
    x += x << 10u;
    x ^= x >> 6u;
    x += x << 3u;
    x ^= x >> 11u;
    x += x << 15u;
    return x;
}

float boxDialectRandom(float seed)
{
    const uint32_t m = (boxDialectHash(std::bit_cast<uint32_t>(seed)) & 0x007FFFFFu) | 0x3F800000u;
    return std::bit_cast<float>(m) - 1.0f;
}

// A sampled point: the face by the first draw, the point by the next two.
kavel::RenderedVertex boxDialectSample(float seed)
{
    const int face = static_cast<int>(std::min(5.0f, std::floor(boxDialectRandom(seed) * 6.0f)));
    const float x = boxDialectRandom(seed + 1.0f);
    const float y = boxDialectRandom(seed + 2.0f);
    struct Frame
    {
        glm::vec3 position, normal, tangent, bitangent;
    };
    const Frame frames[6] = {
        {{0.5f, x - 0.5f, y - 0.5f}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
        {{-0.5f, x - 0.5f, y - 0.5f}, {-1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{x - 0.5f, 0.5f, y - 0.5f}, {0, 1, 0}, {-1, 0, 0}, {0, 0, -1}},
        {{x - 0.5f, -0.5f, y - 0.5f}, {0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{x - 0.5f, y - 0.5f, 0.5f}, {0, 0, 1}, {1, 0, 0}, {0, -1, 0}},
        {{x - 0.5f, y - 0.5f, -0.5f}, {0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
    };
    const Frame& f = frames[face];
    return {f.position, {x, y}, {1, 1, 1, 1}, f.normal, f.tangent, f.bitangent};
}

glm::vec3 boxAxis(int axis, float length)
{
    glm::vec3 v(0.0f);
    v[axis] = length;
    return v;
}

class BoxDialectOnMesa : public renderertest::ConcreteRendererTest
{
protected:
    qix::Library* createTestLibrary() override { return new BoxDialectLibrary(); }

    void addLibraries() override
    {
        ConcreteRendererTest::addLibraries();
        plugintest::addPlugin(qix::TopLevelLibrary::getInstance(), &kavel::createNodeLibrary);
    }

    void SetUp() override
    {
        renderertest::ConcreteRendererTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        box = plugintest::makeByName<kavel::BoxGeometry>("BoxGeometry");
        ASSERT_TRUE(box);
        pass.geometry.set(box.get(), false);
    }

    void TearDown() override
    {
        pass.geometry.set(nullptr, false);
        box = {};
        renderertest::ConcreteRendererTest::TearDown();
    }

    // One captured vertex per input (position, segment end or seed).
    std::vector<kavel::RenderedVertex> ask(int query, const std::vector<glm::vec3>& positions,
                                           const std::vector<glm::vec3>& ends, const std::vector<float>& seeds)
    {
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

    qix::Ref<kavel::BoxGeometry> box;
    BoxDialectQueryPass pass;
};

TEST_F(BoxDialectOnMesa, TheBoxSourceTouchesHitsAndSamplesTheUnitBox)
{
    {
        SCOPED_TRACE("glslangValidator");
        const juce::String geometryStage = generate(pass, kglsl::GeometryStage);
        ASSERT_TRUE(geometryStage.isNotEmpty()) << reports.joinIntoString("\n");
        const auto validation = glslangtest::validateGlsl({{geometryStage.toStdString(), "geom"}});
        EXPECT_TRUE(validation.passed) << validation.output << "\n" << geometryStage;
    }

    // On each face from both sides within EPSILON: touching, the positive
    // axis as normal; 0.01 off inside or outside: not.
    {
        SCOPED_TRACE("isInContact");
        std::vector<glm::vec3> positions;
        std::vector<bool> touching;
        std::vector<int> axes;
        for (int axis = 0; axis < 3; ++axis)
            for (const float side : {0.5f, -0.5f})
                for (const float off : {0.0f, 0.0005f, -0.0005f, 0.01f, -0.01f})
                {
                    glm::vec3 p(0.2f, -0.3f, 0.1f);
                    p[axis] = side + off;
                    positions.push_back(p);
                    touching.push_back(std::abs(off) < 0.001f);
                    axes.push_back(axis);
                }
        const auto records = ask(0, positions, {}, {});
        ASSERT_EQ(records.size(), positions.size());
        for (size_t i = 0; i < records.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(records[i].color.w, touching[i] ? 1.0f : 0.0f);
            EXPECT_EQ(records[i].normal, touching[i] ? boxAxis(axes[i], 1.0f) : glm::vec3(0.0f));
        }
    }

    // Segments through each face towards the far side: the crossing nearest
    // the start; segments that stay inside or pass beside the box: none.
    {
        SCOPED_TRACE("rayHitTest");
        std::vector<glm::vec3> starts;
        std::vector<glm::vec3> ends;
        std::vector<glm::vec3> hits;
        for (int axis = 0; axis < 3; ++axis)
            for (const float side : {1.0f, -1.0f})
            {
                const glm::vec3 across = axis == 0 ? glm::vec3(0.0f, 0.1f, -0.2f) : glm::vec3(0.15f, 0.0f, 0.25f);
                glm::vec3 offset = across;
                offset[axis] = 0.0f;
                starts.push_back(offset + boxAxis(axis, 2.0f * side));
                ends.push_back(offset - boxAxis(axis, 2.0f * side));
                hits.push_back(offset + boxAxis(axis, 0.5f * side));
            }
        starts.push_back({0.1f, 0.1f, 0.1f});
        ends.push_back({-0.1f, 0.2f, 0.0f});
        hits.push_back(glm::vec3(99.0f));
        starts.push_back({-2.0f, 0.6f, 0.0f});
        ends.push_back({2.0f, 0.6f, 0.0f});
        hits.push_back(glm::vec3(99.0f));
        const auto records = ask(1, starts, ends, {});
        ASSERT_EQ(records.size(), starts.size());
        for (size_t i = 0; i < records.size(); ++i)
        {
            SCOPED_TRACE(i);
            const bool hit = hits[i].x != 99.0f;
            EXPECT_EQ(records[i].color.w, hit ? 1.0f : 0.0f);
            if (!hit)
                continue;
            EXPECT_LT(glm::length(records[i].position - hits[i]), 1e-6f);
            const int axis = static_cast<int>(i / 2);
            EXPECT_EQ(records[i].normal, boxAxis(axis, 1.0f));
        }
    }

    // 256 seeds: the same face and point as the transcription, each face
    // drawn.
    {
        SCOPED_TRACE("samplePosition");
        std::vector<float> seeds;
        for (int i = 0; i < 256; ++i)
            seeds.push_back(static_cast<float>(i) * 0.731f + 0.013f);
        const auto records = ask(2, {}, {}, seeds);
        ASSERT_EQ(records.size(), seeds.size());
        int perFace[6] = {};
        for (size_t i = 0; i < records.size(); ++i)
        {
            SCOPED_TRACE(seeds[i]);
            const kavel::RenderedVertex expected = boxDialectSample(seeds[i]);
            const kavel::RenderedVertex& r = records[i];
            ASSERT_EQ(r.color, glm::vec4(1.0f)) << "sampled, white";
            ASSERT_EQ(r.normal, expected.normal) << "the same face";
            ASSERT_EQ(r.tangent, expected.tangent);
            ASSERT_EQ(r.bitangent, expected.bitangent);
            ASSERT_LT(glm::length(r.position - expected.position), 1e-6f);
            ASSERT_LT(glm::length(r.texCoord - expected.texCoord), 1e-6f);
            const glm::vec3 faceNormals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
            for (int f = 0; f < 6; ++f)
                if (r.normal == faceNormals[f])
                    ++perFace[f];
        }
        for (int f = 0; f < 6; ++f)
            EXPECT_GT(perFace[f], 20) << "face " << f;
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
