// The transform-triangles modifier on Mesa: a mesh of eight triangles of
// varied frames captured through the modifier, read back and compared with
// the face-frame arithmetic on the CPU (faces and, when extruding, their
// side quads); its validity after failed and successful applications.

#include "Plugins/Node/Modifier/Distort/DistortReferenceMath.h"
#include "Plugins/Node/Modifier/Distort/DistortTestSupport.h"

#include <Plugins/Node/Modifier/Distort/TransformTrianglesNodeModifier.h>

#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>

#include <qix/core/ClassRegistry.h>
#include <qix/values/SuccessStatus.h>

#include <glm/glm.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using distorttest::shaderSourceLiteral;

// The red of the vertex colour times `gain`.
class RedCornerTestVertexMask : public kavel::VertexMask
{
public:
    qix::Real gain{1.0};

    QIX_CLASS(RedCornerTestVertexMask, VertexMask, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "VertexMask.kglsl"
struct RedCornerTestVertexMask : VertexMask
{
    float gain;

    vec3 computeMask(const in VertexAttributes attributes, const float smoothingEpsilon)
    {
        return vec3(gain * attributes.color.r, 0.0, 0.0);
    }
};
)")}},
              .members = {{QIX_MEMBER(gain), .attributes = {{"default", "1.0"}}}})
};

class TransformTrianglesTestLibrary : public qix::Library
{
public:
    TransformTrianglesTestLibrary() { declare<RedCornerTestVertexMask>(); }
    ~TransformTrianglesTestLibrary() override { removeEverything(); }
    juce::String getName() const override { return "TransformTrianglesTest"; }
};

constexpr int numTriangles = 8;

// One corner as the mesh holds it and the capture writes it.
struct Corner
{
    glm::vec3 position;
    glm::vec2 texCoord;
    glm::vec4 color;
    glm::vec3 normal;
    glm::vec3 tangent;
    glm::vec3 bitangent;
};
using Triangle = std::array<Corner, 3>;

// Triangles of varied size, orientation and frame; the first corner of each
// is red.
std::vector<Triangle> testTriangles()
{
    std::vector<Triangle> triangles;
    for (int k = 0; k < numTriangles; ++k)
    {
        const float f = static_cast<float>(k);
        const glm::vec3 origin(0.3f * f - 1.0f, 0.1f * f, -0.2f * f);
        const glm::vec3 u(0.5f + 0.05f * f, 0.1f * f - 0.3f, 0.05f);
        const glm::vec3 v(0.1f, 0.2f, 0.4f + 0.03f * f);
        const glm::vec3 n = glm::normalize(glm::cross(v, u));
        Triangle t;
        const glm::vec3 positions[] = {origin, origin + u, origin + v};
        for (int c = 0; c < 3; ++c)
        {
            const float g = static_cast<float>(c);
            t[static_cast<size_t>(c)] = {positions[c],
                                         {0.1f * f, 0.2f * g},
                                         {c == 0 ? 1.0f : 0.0f, 0.25f * g, 0.1f * f, 1.0f},
                                         glm::normalize(n + glm::vec3(0.05f * g, 0.0f, 0.02f * f)),
                                         glm::normalize(u + glm::vec3(0.0f, 0.1f * g, 0.0f)),
                                         glm::normalize(v + glm::vec3(0.05f * g, 0.0f, 0.0f))};
        }
        triangles.push_back(t);
    }
    return triangles;
}

qix::Ref<kavel::OwnedBufferArrayGeometry> meshOf(const std::vector<Triangle>& triangles)
{
    qix::Class* c = qix::findClass("OwnedBufferArrayGeometry");
    qix::Ref<kavel::OwnedBufferArrayGeometry> mesh(
        c != nullptr ? dynamic_cast<kavel::OwnedBufferArrayGeometry*>(c->createObject()) : nullptr);
    if (!mesh)
        return mesh;
    mesh->addPrimitive("test", graphics::PrimitiveType::triangles, 3 * triangles.size());
    for (const Triangle& t : triangles)
        for (const Corner& v : t)
            mesh->addIndex(mesh->addVertexWithColor(v.position, v.normal, v.texCoord, v.tangent, v.bitangent, v.color));
    mesh->endPrimitive();
    return mesh;
}

struct Settings
{
    glm::vec3 anchor{0.0f};
    glm::vec3 translation{0.0f};
    glm::vec3 rotation{0.0f};
    glm::vec3 scale{1.0f};
    bool flatNormals = false;
    bool extrude = false;
};

// The triangles one input triangle gives at the intensity: the moved face,
// then with extrusion the two triangles of each side quad.
std::vector<Triangle> transformOnCpu(const Triangle& in, const Settings& s, float intensity)
{
    using namespace distorttest;
    const glm::mat4 m = translationRotationScaleOnCpu(s.translation, s.rotation, s.scale, intensity);
    const glm::vec3 a = in[0].position, b = in[1].position, c = in[2].position;
    const glm::vec3 normalSum = glm::cross(b - a, c - a);
    const float sides = glm::dot(b - a, b - a) * glm::dot(c - a, c - a);
    const glm::vec3 tangentSum = in[0].tangent + in[1].tangent + in[2].tangent;
    const glm::vec3 bitangentSum = in[0].bitangent + in[1].bitangent + in[2].bitangent;
    // A triangle without a frame stays where it is, with its own frames.
    const bool framed = glm::dot(normalSum, normalSum) > 1e-10f * sides && glm::dot(tangentSum, tangentSum) > 0.0f
                        && glm::dot(bitangentSum, bitangentSum) > 0.0f
                        && std::abs(glm::determinant(glm::mat3(glm::normalize(tangentSum), glm::normalize(normalSum),
                                                               glm::normalize(bitangentSum))))
                               > 1e-6f;
    const glm::vec3 n = framed ? glm::normalize(normalSum) : glm::vec3(0.0f);
    const glm::vec3 t = framed ? glm::normalize(tangentSum) : glm::vec3(0.0f);
    const glm::vec3 bt = framed ? glm::normalize(bitangentSum) : glm::vec3(0.0f);
    glm::mat4 x(1.0f);
    if (framed)
    {
        const glm::vec3 o = (a + b + c) / 3.0f + s.anchor.x * t + s.anchor.y * n + s.anchor.z * bt;
        const glm::mat4 face =
            glm::transpose(glm::mat4(glm::vec4(t, 0.0f), glm::vec4(n, 0.0f), glm::vec4(bt, 0.0f), glm::vec4(o, 1.0f)));
        x = glm::inverse(face) * m * face;
    }
    Triangle moved;
    for (size_t k = 0; k < 3; ++k)
    {
        Corner r = in[k];
        r.position = homogeneousOnCpu(x, in[k].position);
        if (s.flatNormals && framed)
        {
            r.normal = n;
            r.tangent = t;
            r.bitangent = bt;
        }
        else
        {
            r.normal = glm::normalize(directionOnCpu(x, in[k].normal));
            r.tangent = directionOnCpu(x, in[k].tangent);
            r.bitangent = directionOnCpu(x, in[k].bitangent);
        }
        moved[k] = r;
    }
    std::vector<Triangle> out{moved};
    if (!s.extrude)
        return out;
    for (size_t k = 0; k < 3; ++k)
    {
        Corner e0 = in[k], e1 = moved[k], e2 = in[(k + 1) % 3], e3 = moved[(k + 1) % 3];
        const glm::vec3 middle = (e1.position + e3.position) * 0.5f;
        const glm::vec3 toA = middle - e0.position, toB = middle - e2.position;
        const glm::vec3 side = glm::cross(toA, toB);
        // A quad without area keeps its corners' normals.
        if (glm::dot(side, side) > 1e-10f * glm::dot(toA, toA) * glm::dot(toB, toB))
            for (Corner* q : {&e0, &e1, &e2, &e3})
                q->normal = glm::normalize(side);
        out.push_back({e0, e1, e2});
        out.push_back({e1, e2, e3});
    }
    return out;
}

template <class V>
bool near(const V& a, const V& b, float by)
{
    for (int i = 0; i < V::length(); ++i)
        if (!(std::abs(a[i] - b[i]) <= by))
            return false;
    return true;
}

bool sameCorner(const kavel::RenderedVertex& r, const Corner& c)
{
    return near(r.position, c.position, 1e-5f) && near(r.texCoord, c.texCoord, 1e-6f) && near(r.color, c.color, 1e-6f)
           && near(r.normal, c.normal, 1e-4f) && near(r.tangent, c.tangent, 1e-4f)
           && near(r.bitangent, c.bitangent, 1e-4f);
}

std::string describe(const kavel::RenderedVertex& r)
{
    const auto v = [](const glm::vec3& x) {
        return "(" + std::to_string(x.x) + ", " + std::to_string(x.y) + ", " + std::to_string(x.z) + ")";
    };
    return "at " + v(r.position) + " normal " + v(r.normal) + " tangent " + v(r.tangent);
}

// The capture holds, for each input triangle in order, its triangles: the
// face first with its corners in input order, then the side triangles in
// any order and rotation (the card splits the strips).
void expectCaptured(const std::vector<kavel::RenderedVertex>& records, const std::vector<Triangle>& input,
                    const Settings& s, const std::vector<float>& intensities)
{
    const size_t per = s.extrude ? 7 : 1;
    ASSERT_EQ(records.size(), input.size() * per * 3);
    for (size_t k = 0; k < input.size(); ++k)
    {
        SCOPED_TRACE("triangle " + std::to_string(k));
        const std::vector<Triangle> expected = transformOnCpu(input[k], s, intensities[k]);
        const size_t first = k * per * 3;
        for (size_t c = 0; c < 3; ++c)
            EXPECT_TRUE(sameCorner(records[first + c], expected[0][c]))
                << "face corner " << c << " " << describe(records[first + c]);
        std::vector<bool> used(per, false);
        for (size_t t = 1; t < per; ++t)
        {
            bool found = false;
            for (size_t e = 1; e < per && !found; ++e)
            {
                if (used[e])
                    continue;
                bool all = true;
                for (size_t c = 0; c < 3 && all; ++c)
                {
                    bool any = false;
                    for (const Corner& corner : expected[e])
                        any = any || sameCorner(records[first + 3 * t + c], corner);
                    all = any;
                }
                if (all)
                    used[e] = found = true;
            }
            EXPECT_TRUE(found) << "side triangle " << t << " first corner " << describe(records[first + 3 * t]);
        }
    }
}

class TransformTriangles : public distorttest::DistortOnMesa
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        DistortOnMesa::addLibraries(top);
        top.addSubLibrary(new TransformTrianglesTestLibrary());
    }

    void SetUp() override
    {
        DistortOnMesa::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        input = testTriangles();
        mesh = meshOf(input);
        ASSERT_TRUE(mesh);
        ASSERT_EQ(mesh->getNumTriangles(), static_cast<uint64_t>(numTriangles));
        node = make<kavel::TransformTrianglesNodeModifier>("TransformTrianglesNodeModifier");
        ASSERT_NE(node, nullptr);
    }

    void TearDown() override
    {
        if (node != nullptr)
            node->getTransformedGeometry().releaseGraphicsResources(gpu());
        if (mesh)
            release(*mesh);
        mesh = {};
        DistortOnMesa::TearDown();
    }

    void set(const Settings& s)
    {
        kavel::TransformTrianglesGeometryShader& shader = node->getEmbeddedObject();
        shader.anchor.setVector(s.anchor, true);
        shader.translation.setVector(s.translation, true);
        shader.rotation.setAngles(s.rotation);
        shader.scale.setSize(s.scale);
        shader.flatNormals.setValue(s.flatNormals, true);
        shader.extrude.setValue(s.extrude, true);
    }

    // The modifier applied within a frame, as a node generator applies it.
    kavel::Geometry* apply(kavel::Geometry& geometry)
    {
        kavel::Geometry* result = nullptr;
        inFrame(
            [&](kavel::GraphicsRenderer& renderer) { result = node->applyToGeometry(renderer, geometry, nullptr); });
        return result;
    }

    std::vector<kavel::RenderedVertex> captured(const Settings& s)
    {
        set(s);
        kavel::Geometry* result = apply(*mesh);
        EXPECT_EQ(result, &node->getTransformedGeometry()) << node->getLastError();
        if (result == nullptr)
            return {};
        EXPECT_EQ(result->getNumTriangles(), static_cast<uint64_t>(numTriangles * (s.extrude ? 7 : 1)));
        return download(node->getTransformedGeometry());
    }

    std::vector<Triangle> input;
    qix::Ref<kavel::OwnedBufferArrayGeometry> mesh;
    kavel::TransformTrianglesNodeModifier* node = nullptr;
};

TEST_F(TransformTriangles, EachTriangleMovesInItsFaceFrameAndExtrudesWithSideQuads)
{
    const std::vector<float> full(numTriangles, 1.0f);
    struct Case
    {
        const char* what;
        Settings settings;
    } cases[] = {
        {"the values of construction", {}},
        {"flat normals", {.flatNormals = true}},
        {"scale 0.5", {.scale = glm::vec3(0.5f)}},
        {"scale 0.5 about an anchor one unit along the normal",
         {.anchor = {0.0f, 1.0f, 0.0f}, .scale = glm::vec3(0.5f)}},
        {"translation along the normal, extruded", {.translation = {0.0f, 1.0f, 0.0f}, .extrude = true}},
        {"all of it, flat and extruded",
         {.anchor = {0.1f, 0.2f, -0.1f},
          .translation = {0.2f, 0.5f, 0.1f},
          .rotation = {0.3f, -0.6f, 0.9f},
          .scale = {1.5f, 0.5f, 0.8f},
          .flatNormals = true,
          .extrude = true}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto records = captured(c.settings);
        expectCaptured(records, input, c.settings, full);
        if (records.size() != input.size() * (c.settings.extrude ? 21 : 3))
            continue;
        for (size_t k = 0; k < input.size(); ++k)
        {
            const Triangle& t = input[k];
            const glm::vec3 centroid = (t[0].position + t[1].position + t[2].position) / 3.0f;
            const glm::vec3 n =
                glm::normalize(glm::cross(t[1].position - t[0].position, t[2].position - t[0].position));
            const size_t first = k * (c.settings.extrude ? 21 : 3);
            for (size_t v = 0; v < 3; ++v)
            {
                const glm::vec3 p = t[v].position;
                const glm::vec3 got = records[first + v].position;
                glm::vec3 expected = p;
                if (c.settings.scale == glm::vec3(0.5f))
                {
                    const glm::vec3 about = centroid + c.settings.anchor.y * n;
                    expected = about + 0.5f * (p - about);
                }
                else if (c.settings.translation == glm::vec3(0.0f, 1.0f, 0.0f))
                    expected = p + n;
                else if (c.settings.rotation != glm::vec3(0.0f))
                    continue;
                EXPECT_LT(glm::distance(got, expected), 1e-5f) << "triangle " << k << " corner " << v;
            }
        }
    }
}

TEST_F(TransformTriangles, TheMaskAtTheCornersFadesTheTransformInByItsMean)
{
    auto* mask = make<RedCornerTestVertexMask>("RedCornerTestVertexMask");
    ASSERT_NE(mask, nullptr);
    node->masks.append(mask, false);
    kept.pop_back();
    const Settings s{.translation = {0.0f, 0.9f, 0.3f}, .rotation = {0.0f, 0.6f, 0.0f}, .scale = glm::vec3(0.4f)};
    for (const auto& [gain, intensity] : {std::pair{0.0, 0.0f}, std::pair{1.0, 1.0f / 3.0f}})
    {
        SCOPED_TRACE(gain);
        mask->gain.setValue(gain, true);
        const auto records = captured(s);
        expectCaptured(records, input, s, std::vector<float>(numTriangles, intensity));
        if (gain == 0.0 && records.size() == input.size() * 3)
            for (size_t k = 0; k < input.size(); ++k)
                for (size_t v = 0; v < 3; ++v)
                    EXPECT_LT(glm::distance(records[3 * k + v].position, input[k][v].position), 1e-6f) << k;
    }
}

TEST_F(TransformTriangles, AnEmptyInputFailsTheModifierUntilAnApplicationSucceedsAndOneWithoutTrianglesIsRefused)
{
    qix::Ref<kavel::OwnedBufferArrayGeometry> empty =
        modifiertest::makeTestMesh(graphics::PrimitiveType::triangles, 3, 0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(apply(*empty), nullptr);
    EXPECT_EQ(node->getLastError(), "no triangles in input geometry!");
    EXPECT_EQ(node->getTransformedGeometry().getNumTriangles(), 0u);
    qix::SuccessStatus status;
    EXPECT_FALSE(node->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "no triangles in input geometry!");
    EXPECT_EQ(apply(*mesh), &node->getTransformedGeometry());
    qix::SuccessStatus after;
    EXPECT_TRUE(node->checkValidity(after)) << after.getMessage();

    // Points only: the requirement refuses the input, its message is the
    // modifier's error.
    qix::Ref<kavel::OwnedBufferArrayGeometry> points =
        modifiertest::makeTestMesh(graphics::PrimitiveType::points, 1, 5);
    ASSERT_TRUE(points);
    EXPECT_FALSE(node->getGeometryRequirement().check(*points));
    qix::SuccessStatus refused;
    EXPECT_FALSE(node->checkValidity(refused));
    EXPECT_EQ(refused.getMessage(), "No triangles information in geometry");
    EXPECT_TRUE(node->getGeometryRequirement().check(*mesh));
    release(*empty);
    release(*points);
}

// Triangles that span no frame (a sliver of three points on a line, a
// point, corners without tangents, tangents along the normal) stay where
// they are with their own frames, and the side quads of a face that did not
// move keep their corners' normals: every captured value is finite, with or
// without the transform faded in.
TEST_F(TransformTriangles, TrianglesWithoutAFrameAndSideQuadsWithoutAreaGiveFiniteRecords)
{
    std::vector<Triangle> odd = {input[0], input[1], input[2], input[3]};
    const glm::vec3 along = odd[0][1].position - odd[0][0].position;
    odd[0][2].position = odd[0][0].position + 0.5f * along;
    for (Corner& c : odd[1])
        c.position = odd[1][0].position;
    for (Corner& c : odd[2])
        c.tangent = glm::vec3(0.0f);
    const glm::vec3 n3 =
        glm::normalize(glm::cross(odd[3][1].position - odd[3][0].position, odd[3][2].position - odd[3][0].position));
    for (Corner& c : odd[3])
        c.tangent = n3;
    odd.push_back(input[4]);
    qix::Ref<kavel::OwnedBufferArrayGeometry> oddMesh = meshOf(odd);
    ASSERT_TRUE(oddMesh);
    auto* mask = make<RedCornerTestVertexMask>("RedCornerTestVertexMask");
    ASSERT_NE(mask, nullptr);
    node->masks.append(mask, false);
    kept.pop_back();
    const Settings s{.translation = {0.0f, 0.5f, 0.2f},
                     .rotation = {0.0f, 0.4f, 0.0f},
                     .scale = glm::vec3(0.7f),
                     .flatNormals = true,
                     .extrude = true};
    for (const auto& [gain, intensity] : {std::pair{0.0, 0.0f}, std::pair{1.0, 1.0f / 3.0f}})
    {
        SCOPED_TRACE(gain);
        mask->gain.setValue(gain, true);
        set(s);
        ASSERT_EQ(apply(*oddMesh), &node->getTransformedGeometry()) << node->getLastError();
        const auto records = download(node->getTransformedGeometry());
        ASSERT_EQ(records.size(), odd.size() * 21);
        for (size_t r = 0; r < records.size(); ++r)
        {
            const kavel::RenderedVertex& v = records[r];
            bool finite = true;
            for (const glm::vec3& x : {v.position, v.normal, v.tangent, v.bitangent})
                finite = finite && std::isfinite(x.x) && std::isfinite(x.y) && std::isfinite(x.z);
            EXPECT_TRUE(finite) << "record " << r << " " << describe(v);
        }
        expectCaptured(records, odd, s, std::vector<float>(odd.size(), intensity));
        for (size_t k = 0; k + 1 < odd.size(); ++k)
            for (size_t v = 0; v < 3; ++v)
                EXPECT_LT(glm::distance(records[21 * k + v].position, odd[k][v].position), 1e-6f) << k;
    }
    release(*oddMesh);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
