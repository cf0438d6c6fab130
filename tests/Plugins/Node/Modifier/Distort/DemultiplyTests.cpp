// The demultiply modifier on Mesa: instances of varied vertices through the
// vertex probe against the per-instance noise on the CPU; the counts and the
// one-instance rule of its geometry; the recording an instanced draw makes
// of the many-instance draw. And every distortion source through the
// reference compiler.

#include "Plugins/Node/Modifier/Distort/DistortReferenceMath.h"
#include "Plugins/Node/Modifier/Distort/DistortTestSupport.h"
#include "support/GlslangValidation.h"

#include <Plugins/Node/Modifier/Distort/DemultiplyNodeModifier.h>
#include <Plugins/Node/Modifier/Distort/ReferentialDistortions.h>
#include <Plugins/Node/Modifier/Distort/TransformTrianglesNodeModifier.h>
#include <Plugins/Node/Modifier/Utility/IdentityRenderedGeometries.h>

#include <KavelSDK/Graphics/BlendingMode/BlendFragmentShaders.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>

#include <graphics/KglslShader.h>

#include <kglsl/ProgramSignature.h>

#include <glm/glm.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using distorttest::DriftTestNoise;
using distorttest::Frame;
using distorttest::SlopeTestVertexMask;
using vertexprobetest::ProbeVertex;

struct Demultiplied
{
    float begin = 0.0f;
    float end = 1.0f;
    float differentiation = 0.0f;
    bool computeNormals = false;
    float transport = 0.0f;
    float strength = 0.1f;
};

glm::vec3 offsetsOnCpu(const glm::vec3& x, float seed)
{
    const float c = 1664.51f;
    return {distorttest::processedDriftOnCpu(x, seed + c), distorttest::processedDriftOnCpu(x, seed + 2.0f * c),
            distorttest::processedDriftOnCpu(x, seed + 3.0f * c)};
}

// Instance j of n at the intensity and mask slopes.
Frame demultiplyOnCpu(const ProbeVertex& v, int j, int n, const Demultiplied& d, float i = 1.0f,
                      const glm::vec2& slopes = glm::vec2(0.0f))
{
    const float c = 1664.51f;
    const float fj = static_cast<float>(j);
    const float seed = fj * (std::pow(10.0f, 0.1f * d.differentiation) - 1.0f) + d.transport + c;
    const float k = (d.begin + (d.end - d.begin) * fj / static_cast<float>(n)) * i;
    const glm::vec3 offset = k * offsetsOnCpu(v.position, seed);
    Frame out = distorttest::frameOf(v);
    out.position = v.position + d.strength * offset;
    if (!d.computeNormals)
        return out;
    const float e = distorttest::step;
    const glm::vec3 dT = (k * offsetsOnCpu(v.position + e * v.tangent, seed) - offset) / e;
    const glm::vec3 dB = (k * offsetsOnCpu(v.position + e * v.bitangent, seed) - offset) / e;
    out.tangent += d.strength * k * (k * dT + slopes.x);
    out.bitangent += d.strength * k * (k * dB + slopes.y);
    out.normal = glm::normalize(glm::cross(out.bitangent, out.tangent));
    return out;
}

class Demultiply : public distorttest::DistortOnMesa
{
protected:
    void SetUp() override
    {
        DistortOnMesa::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        node = make<kavel::DemultiplyNodeModifier>("DemultiplyNodeModifier");
        ASSERT_NE(node, nullptr);
        auto* drift = make<DriftTestNoise>("DriftTestNoise");
        ASSERT_NE(drift, nullptr);
        node->getEmbeddedObject().noise.function.set(drift, false);
        kept.pop_back();
    }

    void set(const Demultiplied& d)
    {
        kavel::DemultiplyVertexModifier& m = node->getEmbeddedObject();
        m.interval.setBounds(d.begin, d.end);
        m.differentiation.setValue(d.differentiation, true);
        m.computeNormals.setValue(d.computeNormals, true);
        m.transport.position.setValue(d.transport, false);
        m.strength.setValue(d.strength, true);
    }

    // The node modifier applied as a node generator applies it, then its
    // weighted demultiply modifier through the probe with n instances.
    std::vector<kavel::RenderedVertex> probeInstances(const std::vector<ProbeVertex>& vertices, int n)
    {
        kavel::DummyGraphicsRenderer renderer;
        EXPECT_EQ(node->applyToGeometry(renderer, stand, nullptr), &node->getComputedGeometry());
        node->getInstances().setValue(n, true);
        vertexprobetest::ProbeRun run;
        run.mask = make<SlopeTestVertexMask>("SlopeTestVertexMask");
        run.chain = {&node->getDemultiplyGeometry().applyMask};
        run.particlesFromColor = false;
        run.keepColor = true;
        run.instances = n;
        return vertexprobetest::probeVertices(gpu(), vertices, run);
    }

    kavel::DemultiplyNodeModifier* node = nullptr;
};

TEST_F(Demultiply, EachInstanceMovesByItsOwnAmplitudeAndSeed)
{
    const std::vector<ProbeVertex> vertices = distorttest::variedVertices();
    struct Case
    {
        const char* what;
        int instances;
        Demultiplied settings;
        float base = 1.0f;
        float slope = 0.0f;
    } cases[] = {
        {"one instance: the interval's begin", 1, {.begin = 0.3f, .end = 0.8f}},
        {"the defaults over ten instances", 10, {}},
        {"full differentiation", 10, {.differentiation = 1.0f}},
        {"moved frames under a linear mask, the transport at 1.5 s",
         4,
         {.begin = 0.2f,
          .end = 0.9f,
          .differentiation = 0.5f,
          .computeNormals = true,
          .transport = 1.5f,
          .strength = 0.5f},
         0.5f,
         0.4f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        set(c.settings);
        node->masks.clear(false);
        if (c.slope != 0.0f)
        {
            auto* mask = make<SlopeTestVertexMask>("SlopeTestVertexMask");
            mask->base.setValue(c.base, false);
            mask->slope.setValue(c.slope, false);
            node->masks.append(mask, false);
            kept.pop_back();
        }
        const auto records = probeInstances(vertices, c.instances);
        ASSERT_EQ(records.size(), vertices.size() * static_cast<size_t>(c.instances));
        std::vector<Frame> expected;
        for (int j = 0; j < c.instances; ++j)
            for (const ProbeVertex& v : vertices)
            {
                const float i = glm::clamp(c.base + c.slope * v.position.x, 0.0f, 1.0f);
                expected.push_back(
                    demultiplyOnCpu(v, j, c.instances, c.settings, i, c.slope * glm::vec2(v.tangent.x, v.bitangent.x)));
            }
        distorttest::expectFrames(records, expected);
        if (c.settings.computeNormals)
            continue;
        const size_t count = vertices.size();
        for (size_t r = 0; r < records.size(); ++r)
        {
            const ProbeVertex& v = vertices[r % count];
            EXPECT_EQ(records[r].normal, v.normal) << "the input's normals stay, record " << r;
            EXPECT_EQ(records[r].tangent, v.tangent) << r;
        }
        if (c.instances == 10 && c.settings.differentiation == 0.0f)
            for (size_t i = 0; i < count; ++i)
            {
                EXPECT_EQ(records[i].position, vertices[i].position) << "the first instance stays";
                const glm::vec3 moved = records[9 * count + i].position - vertices[i].position;
                const glm::vec3 noise = offsetsOnCpu(vertices[i].position, 1664.51f);
                EXPECT_LT(glm::distance(moved, 0.1f * 0.9f * noise), 1e-5f) << "the tenth, vertex " << i;
                // One noise field for all: the displacement grows with the amplitude alone.
                const glm::vec3 second = records[count + i].position - vertices[i].position;
                EXPECT_LT(glm::distance(moved, 9.0f * second), 1e-5f) << i;
            }
    }
}

TEST_F(Demultiply, TheGeometryCountsEveryInstanceAndDrawsOnlyWithOneInstance)
{
    qix::Ref<kavel::OwnedBufferArrayGeometry> mesh =
        modifiertest::makeTestMesh(graphics::PrimitiveType::triangles, 3, 5);
    ASSERT_TRUE(mesh);
    modifiertest::CountingTestGeometry counting;
    counting.geometry.set(mesh.get(), false);
    kavel::DummyGraphicsRenderer dummy;
    kavel::Geometry* result = node->applyToGeometry(dummy, counting, nullptr);
    ASSERT_EQ(result, &node->getComputedGeometry());
    EXPECT_EQ(result->getNumTriangles(), 50u);
    node->getInstances().setValue(3, true);
    EXPECT_EQ(result->getNumTriangles(), 15u) << "read at once, without a new application";
    EXPECT_EQ(result->getNumPoints(), 3 * mesh->getNumPoints());
    kavel::DemultiplyGeometry& demultiplied = node->getDemultiplyGeometry();
    bool twice = true;
    bool once = false;
    inFrame([&](kavel::GraphicsRenderer& renderer) {
        auto* white = renderer.getStandardResources()->getUniformColorShader(glm::vec4(1.0f));
        juce::String message;
        ASSERT_TRUE(demultiplied.prepareRender(renderer, graphics::GeometryType::triangles, false, message)) << message;
        if (renderer.beginDraw(*white, nullptr))
        {
            twice = demultiplied.render(renderer, graphics::GeometryType::triangles, 2);
            EXPECT_EQ(counting.draws, 0) << "nothing drawn";
            once = demultiplied.render(renderer, graphics::GeometryType::triangles, 1);
            renderer.endDraw();
        }
    });
    EXPECT_FALSE(twice);
    EXPECT_TRUE(once);
    EXPECT_EQ(counting.draws, 1);
    EXPECT_EQ(counting.lastInstanceCount, 3) << "the input drawn once per instance";
    release(*mesh);
}

TEST_F(Demultiply, AnInstancedDrawRecordsTheManyInstanceDrawOnceUntilTheNextApplication)
{
    constexpr int triangles = 4;
    qix::Ref<kavel::OwnedBufferArrayGeometry> mesh =
        modifiertest::makeTestMesh(graphics::PrimitiveType::triangles, 3, triangles);
    ASSERT_TRUE(mesh);
    modifiertest::CountingTestGeometry counting;
    counting.geometry.set(mesh.get(), false);
    kavel::DummyGraphicsRenderer dummy;
    kavel::Geometry* result = node->applyToGeometry(dummy, counting, nullptr);
    ASSERT_NE(result, nullptr);
    // Three copies of the result, drawn instanced into a recording of our own.
    kavel::IdentityTrianglesRenderedGeometry copies;
    const auto drawThree = [&]() {
        bool drawn = false;
        juce::String message;
        inFrame([&](kavel::GraphicsRenderer& renderer) {
            drawn =
                copies.preRenderTriangles(renderer, *result, 3, 3 * 10 * triangles, copies.recordingShader, message);
        });
        EXPECT_TRUE(drawn) << message;
    };
    drawThree();
    EXPECT_EQ(counting.draws, 1) << "the ten-instance draw recorded once";
    EXPECT_EQ(counting.lastInstanceCount, 10);
    const auto records = download(copies);
    ASSERT_EQ(records.size(), static_cast<size_t>(3 * 10 * 3 * triangles));
    const size_t perCopy = records.size() / 3;
    for (size_t r = 0; r < perCopy; ++r)
    {
        const int vertex = static_cast<int>(r) % (3 * triangles);
        const int instance = static_cast<int>(r) / (3 * triangles);
        ProbeVertex v;
        v.position = modifiertest::testPosition(vertex);
        const Frame expected = demultiplyOnCpu(v, instance, 10, {});
        ASSERT_LT(glm::distance(records[r].position, expected.position), 1e-5f) << "record " << r;
        for (size_t copy = 1; copy < 3; ++copy)
            ASSERT_EQ(records[copy * perCopy + r].position, records[r].position) << "copy " << copy << " record " << r;
    }
    drawThree();
    EXPECT_EQ(counting.draws, 1) << "the recording is drawn again as it is";
    node->applyToGeometry(dummy, counting, nullptr);
    drawThree();
    EXPECT_EQ(counting.draws, 2) << "a new application records again";
    copies.releaseGraphicsResources(gpu());
    node->getComputedGeometry().releaseGraphicsResources(gpu());
    release(*mesh);
}

TEST_F(Demultiply, EveryDistortionSourceValidatesAndLinks)
{
    kavel::GraphicsRendererGlobals globals;
    const auto generateStage = [&](qix::Object& object, int32_t stage, bool withGeometryStage) {
        const auto signature = gpu().createProgramSignature(&object, stage, withGeometryStage, &globals);
        if (signature == nullptr)
            return juce::String();
        graphics::KglslShader shader(stage);
        return shader.generate(*gpu().getShaderLibrary(), *signature) ? shader.getSource() : juce::String();
    };
    kavel::DummyGraphicsRenderer renderer;
    std::vector<kavel::VertexModifier*> chain;
    for (const char* name :
         {"SpherifyNodeModifier", "SetPositionNodeModifier", "QuantizeNodeModifier", "Transform3dNodeModifier"})
    {
        auto* referential = make<kavel::VertexNodeModifier>(name);
        ASSERT_NE(referential, nullptr) << name;
        auto* modified =
            dynamic_cast<kavel::VertexModifiedGeometry*>(referential->applyToGeometry(renderer, stand, nullptr));
        ASSERT_NE(modified, nullptr) << name;
        chain.push_back(modified->modifier.get());
    }
    node->applyToGeometry(renderer, stand, nullptr);
    chain.push_back(&node->getDemultiplyGeometry().applyMask);
    auto* triangles = make<kavel::TransformTrianglesNodeModifier>("TransformTrianglesNodeModifier");
    ASSERT_NE(triangles, nullptr);
    triangles->getEmbeddedObject().mask.set(triangles->computeMask(stand, nullptr), false);

    kavel::ColorAttributesFragmentColorShader colour;
    kavel::StraightBlendFragmentShader blend;
    blend.colorShader.set(&colour, false);
    kavel::GraphicsRendererWithoutGSVertexShader withoutGS;
    kavel::GraphicsRendererWithGSVertexShader withGS;
    for (kavel::VertexModifier* m : chain)
    {
        withoutGS.vertexModifiers.add(m, false, true);
        withGS.vertexModifiers.add(m, false, true);
    }
    const struct
    {
        const char* what;
        qix::Object* vertex;
        qix::Object* geometry;
    } programs[] = {{"the vertex chain", &withoutGS, nullptr},
                    {"the chain under the triangles' stage", &withGS, &triangles->getEmbeddedObject()}};
    for (const auto& p : programs)
    {
        SCOPED_TRACE(p.what);
        std::vector<std::pair<std::string, std::string>> stages;
        const juce::String vertexText = generateStage(*p.vertex, kglsl::VertexStage, p.geometry != nullptr);
        ASSERT_TRUE(vertexText.isNotEmpty());
        stages.emplace_back(vertexText.toStdString(), "vert");
        if (p.geometry != nullptr)
        {
            const juce::String geometryText = generateStage(*p.geometry, kglsl::GeometryStage, false);
            ASSERT_TRUE(geometryText.isNotEmpty());
            stages.emplace_back(geometryText.toStdString(), "geom");
        }
        else
        {
            const juce::String fragmentText = generateStage(blend, kglsl::FragmentStage, false);
            ASSERT_TRUE(fragmentText.isNotEmpty());
            stages.emplace_back(fragmentText.toStdString(), "frag");
        }
        const auto validation = glslangtest::validateGlsl(stages);
        EXPECT_TRUE(validation.passed) << validation.output;
        bool changed = false;
        if (p.geometry == nullptr)
            EXPECT_TRUE(gpu().bindShaderProgram(p.vertex, nullptr, &blend, nullptr, &globals, changed));
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
    withoutGS.vertexModifiers.clear(false);
    withGS.vertexModifiers.clear(false);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
