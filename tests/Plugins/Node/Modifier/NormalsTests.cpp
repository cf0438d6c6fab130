// Normal inversion and the two-pass normal recomputation on Mesa: the
// recomputation's texture (float, summed by additive blending) and the
// frames the apply modifier gives each vertex are read back and compared
// with the same sums made on the CPU.

#include "Plugins/Node/Modifier/ModifierTestSupport.h"

#include <Plugins/Node/Modifier/Utility/IdentityRenderedGeometries.h>
#include <Plugins/Node/Modifier/Utility/NormalsModifiers.h>

#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <graphics/GLFunctions.h>

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
struct TestVertex
{
    glm::vec3 position;
    glm::vec2 texCoord;
};

// The sums the recomputation makes for each position: normal, tangent,
// bitangent, three texels a position.
std::vector<glm::vec3> cpuSums(const std::vector<TestVertex>& vertices, const std::vector<uint32_t>& indices)
{
    std::vector<glm::vec3> sums(3 * vertices.size(), glm::vec3(0.0f));
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
    {
        const TestVertex& a = vertices[indices[t]];
        const TestVertex& b = vertices[indices[t + 1]];
        const TestVertex& c = vertices[indices[t + 2]];
        const glm::vec3 e1 = b.position - a.position;
        const glm::vec3 e2 = c.position - a.position;
        const glm::vec3 normal = glm::cross(e1, e2);
        const float s1 = b.texCoord.x - a.texCoord.x, s2 = c.texCoord.x - a.texCoord.x;
        const float t1 = b.texCoord.y - a.texCoord.y, t2 = c.texCoord.y - a.texCoord.y;
        const float area = s1 * t2 - s2 * t1;
        glm::vec3 tangent(0.0f), bitangent(0.0f);
        if (area != 0.0f)
        {
            tangent = (t2 * e1 - t1 * e2) / area;
            bitangent = (s1 * e2 - s2 * e1) / area;
        }
        for (size_t k = 0; k < 3; ++k)
        {
            const uint32_t i = indices[t + k];
            sums[3 * i] += normal;
            sums[3 * i + 1] += tangent;
            sums[3 * i + 2] += bitangent;
        }
    }
    return sums;
}

class NormalsOnMesa : public modifiertest::ModifierOnMesa
{
protected:
    static constexpr int side = 4;

    void TearDown() override
    {
        if (mesh)
            release(*mesh);
        mesh = {};
        target.release();
        ModifierOnMesa::TearDown();
    }

    // The mesh of the vertices (normal (0, 0, 1), tangent (1, 0, 0),
    // bitangent (0, 1, 0)) and triangles.
    void makeMesh(const std::vector<TestVertex>& vertices, const std::vector<uint32_t>& indices)
    {
        mesh = modifiertest::makeTestMesh(graphics::PrimitiveType::triangles, 3, 0);
        ASSERT_TRUE(mesh);
        mesh->clear();
        for (const TestVertex& v : vertices)
            mesh->addVertexWithTangents(v.position, {0.0f, 0.0f, 1.0f}, v.texCoord, {1.0f, 0.0f, 0.0f},
                                        {0.0f, 1.0f, 0.0f});
        mesh->addPrimitive("triangles", graphics::PrimitiveType::triangles, indices.size());
        for (const uint32_t i : indices)
            mesh->addIndex(i);
        mesh->endPrimitive();
    }

    // The first pass into the side x side float target, read back (rows
    // from the bottom); the texture stays for the second pass.
    std::vector<glm::vec4> recompute()
    {
        recomputeShader.geometry.set(mesh.get(), false);
        recomputeShader.outputResolution.width.setValue(side, false);
        recomputeShader.outputResolution.height.setValue(side, false);
        kavel::RenderingQuality quality;
        quality.pixelType.setValue(graphics::PixelType::hdr32Bits);
        target.configure(quality, {static_cast<float>(side), static_cast<float>(side)}, true, false);
        target.initialize(&gpu(), nullptr, "normals test", false);
        std::vector<glm::vec4> pixels;
        if (!target.bindFrameBuffer())
        {
            ADD_FAILURE() << "no float target";
            return pixels;
        }
        gpu().resetRenderState();
        target.beginRender(glm::vec4(0.0f), false);
        kavel::GraphicsRenderer& renderer = *target.renderer;
        renderer.pushBlendingMode(kavel::BlendingMode::linearDodge);
        juce::String message;
        EXPECT_TRUE(mesh->prepareRender(renderer, graphics::GeometryType::triangles, false, message)) << message;
        if (renderer.beginDraw(vertexColour, &recomputeShader))
        {
            mesh->render(renderer, graphics::GeometryType::triangles, 1);
            renderer.endDraw();
        }
        else
            ADD_FAILURE() << "the pass did not begin: " << reported.size();
        renderer.popBlendingMode();
        std::vector<float> raw(static_cast<size_t>(4 * side * side));
        gpu().getCurrentFunctions()->readPixels(0, 0, side, side, GL_RGBA, GL_FLOAT, raw.data());
        for (size_t k = 0; k + 3 < raw.size(); k += 4)
            pixels.emplace_back(raw[k], raw[k + 1], raw[k + 2], raw[k + 3]);
        normals = target.endRenderToTexture(1);
        return pixels;
    }

    // The second pass: the mesh's vertices as the apply modifier leaves them.
    std::vector<kavel::RenderedVertex> applied()
    {
        apply.geometry.set(mesh.get(), false);
        apply.normals.set(normals != nullptr ? &normals->sampler : nullptr, false);
        kavel::VertexModifiedGeometry modified(mesh.get(), &apply);
        kavel::IdentityTrianglesRenderedGeometry recording;
        juce::String message;
        bool ok = false;
        inFrame([&](kavel::GraphicsRenderer& renderer) { ok = recording.record(renderer, modified, message); });
        EXPECT_TRUE(ok) << message;
        auto records = download(recording);
        release(recording);
        return records;
    }

    static glm::vec3 texel(const std::vector<glm::vec4>& pixels, int column, int row)
    {
        return glm::vec3(pixels[static_cast<size_t>(row * side + column)]);
    }

    static void expectNear(const glm::vec3& actual, const glm::vec3& expected, const char* what)
    {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(actual[c], expected[c], 1e-5f) << what << " axis " << c;
    }

    qix::Ref<kavel::OwnedBufferArrayGeometry> mesh;
    kavel::RecomputeNormalsGeometryShader recomputeShader;
    kavel::ApplyNormalsVertexModifier apply;
    kavel::ColorAttributesFragmentColorShader vertexColour;
    kavel::FrameBufferRenderer target;
    kavel::Sampler2dTexture* normals = nullptr;
};

// A flat quad of two triangles: every vertex gets the quad's unit normal.
// Vertex 1's texels are 3, 4 and 5 of a 4-wide target: the end of row 0
// and the start of row 1, in both passes.
TEST_F(NormalsOnMesa, AFlatQuadGivesEveryVertexItsUnitNormalAcrossTheRowEnd)
{
    const std::vector<TestVertex> vertices = {
        {{0, 0, 0}, {0, 0}}, {{2, 0, 0}, {1, 0}}, {{2, 1, 0}, {1, 1}}, {{0, 1, 0}, {0, 1}}};
    const std::vector<uint32_t> indices = {0, 1, 2, 0, 2, 3};
    makeMesh(vertices, indices);
    ASSERT_FALSE(HasFatalFailure());
    const auto sums = cpuSums(vertices, indices);
    const auto pixels = recompute();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(side * side));
    for (int k = 0; k < 12; ++k)
    {
        SCOPED_TRACE(k);
        expectNear(texel(pixels, k % side, k / side), sums[static_cast<size_t>(k)], "texel");
    }
    expectNear(texel(pixels, side - 1, 0), sums[3], "index width - 1");
    expectNear(texel(pixels, 0, 1), sums[4], "index width");
    expectNear(texel(pixels, 0, 3), glm::vec3(0.0f), "untouched");

    const auto records = applied();
    ASSERT_EQ(records.size(), indices.size());
    for (size_t k = 0; k < indices.size(); ++k)
    {
        SCOPED_TRACE(k);
        const uint32_t i = indices[k];
        expectNear(records[k].normal, {0.0f, 0.0f, 1.0f}, "normal");
        expectNear(records[k].tangent, sums[3 * i + 1], "tangent");
        expectNear(records[k].bitangent, sums[3 * i + 2], "bitangent");
    }
}

// Two triangles of different areas at an angle share vertex 0: its normal
// is their area-weighted sum, normalised.
TEST_F(NormalsOnMesa, ASharedPositionGetsTheNormalisedAreaWeightedSum)
{
    const std::vector<TestVertex> vertices = {
        {{0, 0, 0}, {0, 0}}, {{1, 0, 0}, {1, 0}}, {{0, 1, 0}, {0, 1}}, {{0, 0, -3}, {1, 0}}, {{0, 1, 0}, {0, 1}}};
    const std::vector<uint32_t> indices = {0, 1, 2, 0, 3, 4};
    makeMesh(vertices, indices);
    ASSERT_FALSE(HasFatalFailure());
    const auto sums = cpuSums(vertices, indices);
    // (0, 0, 1) with area 0.5 and (3, 0, 0) with area 1.5.
    expectNear(sums[0], {3.0f, 0.0f, 1.0f}, "reference");
    recompute();
    const auto records = applied();
    ASSERT_EQ(records.size(), indices.size());
    expectNear(records[0].normal, glm::normalize(sums[0]), "shared");
    expectNear(records[3].normal, glm::normalize(sums[0]), "shared, second triangle");
    expectNear(records[1].normal, {0.0f, 0.0f, 1.0f}, "first triangle only");
    expectNear(records[4].normal, {1.0f, 0.0f, 0.0f}, "second triangle only");
}

// A triangle of no area leaves its vertices' frames as they came; texture
// coordinates that span no area add the normal only. Every frame is finite.
TEST_F(NormalsOnMesa, DegenerateTrianglesGiveFiniteFrames)
{
    const std::vector<TestVertex> vertices = {{{0, 0, 0}, {0, 0}},         {{1, 0, 0}, {0.5f, 0.5f}},
                                              {{2, 0, 0}, {1, 1}},         {{0, 0, 1}, {0.25f, 0.25f}},
                                              {{1, 0, 1}, {0.25f, 0.25f}}, {{0, 0, 2}, {0.25f, 0.25f}}};
    const std::vector<uint32_t> indices = {0, 1, 2, 3, 4, 5};
    makeMesh(vertices, indices);
    ASSERT_FALSE(HasFatalFailure());
    recompute();
    const auto records = applied();
    ASSERT_EQ(records.size(), indices.size());
    for (size_t k = 0; k < records.size(); ++k)
    {
        SCOPED_TRACE(k);
        for (const glm::vec3& v : {records[k].normal, records[k].tangent, records[k].bitangent})
            for (int c = 0; c < 3; ++c)
                EXPECT_TRUE(std::isfinite(v[c]));
    }
    for (size_t k = 0; k < 3; ++k)
    {
        expectNear(records[k].normal, {0.0f, 0.0f, 1.0f}, "kept normal");
        expectNear(records[k].tangent, {1.0f, 0.0f, 0.0f}, "kept tangent");
        expectNear(records[k].bitangent, {0.0f, 1.0f, 0.0f}, "kept bitangent");
    }
    for (size_t k = 3; k < 6; ++k)
    {
        expectNear(records[k].normal, {0.0f, -1.0f, 0.0f}, "face normal");
        expectNear(records[k].tangent, glm::vec3(0.0f), "no tangent");
        expectNear(records[k].bitangent, glm::vec3(0.0f), "no bitangent");
    }
}

// The inversion flips where intensity times mask reaches one half, and by
// default the normals only.
TEST_F(NormalsOnMesa, InversionFlipsFromOneHalfAndByDefaultTheNormalsOnly)
{
    makeMesh({{{0, 0, 0}, {0, 0}}, {{1, 0, 0}, {1, 0}}, {{0, 1, 0}, {0, 1}}}, {0, 1, 2});
    ASSERT_FALSE(HasFatalFailure());
    const struct
    {
        double intensity;
        bool tangents;
        float expectedNormalZ;
        float expectedTangentX;
    } cases[] = {{0.49, false, 1.0f, 1.0f}, {0.5, false, -1.0f, 1.0f}, {1.0, true, -1.0f, -1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.intensity);
        auto modifier = plugintest::makeByName<kavel::InvertNormalsNodeModifier>("InvertNormalsNodeModifier");
        ASSERT_NE(modifier.get(), nullptr);
        modifier->intensity.setValue(c.intensity, false);
        auto* shader = dynamic_cast<kavel::InvertNormalsVertexModifier*>(modifier->getShader());
        ASSERT_NE(shader, nullptr);
        shader->invertTangents.setValue(c.tangents, false);
        kavel::IdentityTrianglesRenderedGeometry recording;
        juce::String message;
        bool ok = false;
        inFrame([&](kavel::GraphicsRenderer& renderer) {
            kavel::Geometry* inverted = modifier->applyToGeometry(renderer, *mesh, nullptr);
            ASSERT_NE(inverted, nullptr);
            ok = recording.record(renderer, *inverted, message);
        });
        ASSERT_TRUE(ok) << message;
        const auto records = download(recording);
        ASSERT_EQ(records.size(), 3u);
        for (const kavel::RenderedVertex& r : records)
        {
            EXPECT_NEAR(r.normal.z, c.expectedNormalZ, 1e-5f);
            EXPECT_NEAR(r.tangent.x, c.expectedTangentX, 1e-5f);
            EXPECT_NEAR(r.bitangent.y, 1.0f, 1e-5f) << "bitangents stay";
        }
        release(recording);
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
