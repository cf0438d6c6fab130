// The cylinder's and the capsule's dialect sources on Mesa: a points pass asks
// the shape, for each input point, whether the point touches it or which
// point a seed samples on it; the captured vertices, read back, are compared
// with the shape's surface, with a transcription of the sampling on the CPU
// and, for the cylinder, with the share of each part's area. The pass's
// program passes glslangValidator.

#include "Plugins/Node/Generator/Mesh/MeshDialectTestSupport.h"
#include "support/DialectRandom.h"

#include <Plugins/Node/Generator/Mesh/CapsuleGeometry.h>
#include <Plugins/Node/Generator/Mesh/CylinderGeometry.h>

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{

constexpr double roundMeshPi = 3.141592653589793;

// One context for the suite's one case.
class RoundMeshDialectOnMesa : public meshdialecttest::MeshDialectOnMesa
{
protected:
    // Seeds spread evenly over [0, 1): the sampling weighs the parts by
    // where the seed falls in that range.
    static std::vector<float> evenSeeds(int count)
    {
        std::vector<float> seeds;
        for (int i = 0; i < count; ++i)
            seeds.push_back((static_cast<float>(i) + 0.5f) / static_cast<float>(count));
        return seeds;
    }
};

using CylinderDialectOnMesa = RoundMeshDialectOnMesa;
using CapsuleDialectOnMesa = RoundMeshDialectOnMesa;

TEST_F(CylinderDialectOnMesa, TheCylinderSourceTouchesItsSideAndCapsAndSamplesThemByArea)
{
    qix::Ref<kavel::CylinderGeometry> cylinder = plugintest::makeByName<kavel::CylinderGeometry>("CylinderGeometry");
    ASSERT_TRUE(cylinder);
    pass.geometry.set(cylinder.get(), false);
    expectValidProgram();

    // Contact on a cylinder of height 2, then a cone with only its bottom
    // cap: along the whole height, the radius mixed by the height's share.
    struct Contact
    {
        glm::vec3 position;
        bool touching;
    };
    {
        SCOPED_TRACE("isInContact, a cylinder");
        const Contact cases[] = {{{1.0f, 1.5f, 0.0f}, true},  {{0.0f, 0.5f, -1.0f}, true},  {{0.6f, 1.9f, 0.8f}, true},
                                 {{0.9f, 1.0f, 0.0f}, false}, {{0.3f, 2.0f, 0.2f}, true},   {{0.3f, 0.0f, -0.4f}, true},
                                 {{0.3f, 2.1f, 0.2f}, false}, {{1.0f, -0.1f, 0.0f}, false}, {{0.5f, 1.0f, 0.5f}, false},
                                 {{1.2f, 1.0f, 0.0f}, false}};
        std::vector<glm::vec3> positions;
        for (const Contact& c : cases)
            positions.push_back(c.position);
        const auto records = ask(*cylinder, 0, positions, {});
        ASSERT_EQ(records.size(), positions.size());
        for (size_t i = 0; i < records.size(); ++i)
            EXPECT_EQ(records[i].color.w, cases[i].touching ? 1.0f : 0.0f) << i;
    }
    qix::Ref<kavel::CylinderGeometry> cone = plugintest::makeByName<kavel::CylinderGeometry>("CylinderGeometry");
    cone->radius.linked.setValue(false, true);
    cone->radius.setSize(0.5, 1.0, true);
    cone->height.setValue(4.0, true);
    cone->topCap.setValue(false, true);
    {
        SCOPED_TRACE("isInContact, a cone");
        const Contact cases[] = {{{0.75f, 2.0f, 0.0f}, true}, {{0.0f, 3.0f, 0.625f}, true},
                                 {{0.2f, 4.0f, 0.0f}, false}, {{0.5f, 4.0f, 0.0f}, true},
                                 {{0.2f, 0.0f, 0.3f}, true},  {{0.95f, 2.0f, 0.0f}, false}};
        std::vector<glm::vec3> positions;
        for (const Contact& c : cases)
            positions.push_back(c.position);
        const auto records = ask(*cone, 0, positions, {});
        ASSERT_EQ(records.size(), positions.size());
        for (size_t i = 0; i < records.size(); ++i)
            EXPECT_EQ(records[i].color.w, cases[i].touching ? 1.0f : 0.0f) << i;
    }

    // Sampling: every point on the side (its distance to the axis the
    // radius at its height) or on a cap disc, with the Part's frame and
    // texture coordinates; each part as often as its share of the area.
    struct Shape
    {
        double top, bottom, height;
        bool topCap, bottomCap;
        int seeds;
    };
    for (const Shape& s : {Shape{1.0, 1.0, 2.0, true, true, 1024}, Shape{0.5, 1.0, 4.0, false, true, 10000},
                           Shape{0.5, 1.5, 1.0, true, true, 10000}})
    {
        SCOPED_TRACE(testing::Message() << "sampling " << s.top << " " << s.bottom << " " << s.height);
        cylinder->radius.linked.setValue(false, true);
        cylinder->radius.setSize(s.top, s.bottom, true);
        cylinder->height.setValue(s.height, true);
        cylinder->topCap.setValue(s.topCap, true);
        cylinder->bottomCap.setValue(s.bottomCap, true);
        const std::vector<float> seeds = evenSeeds(s.seeds);
        const auto records = ask(*cylinder, 2, {}, seeds);
        ASSERT_EQ(records.size(), seeds.size());
        const auto rt = static_cast<float>(s.top);
        const auto rb = static_cast<float>(s.bottom);
        const auto h = static_cast<float>(s.height);
        const double side = roundMeshPi * (s.top + s.bottom) * s.height;
        const double topArea = s.topCap ? roundMeshPi * s.top * s.top : 0.0;
        const double bottomArea = s.bottomCap ? roundMeshPi * s.bottom * s.bottom : 0.0;
        const double total = side + topArea + bottomArea;
        int counts[3] = {};
        for (size_t i = 0; i < records.size(); ++i)
        {
            SCOPED_TRACE(seeds[i]);
            const kavel::RenderedVertex& r = records[i];
            ASSERT_EQ(r.color, glm::vec4(1.0f));
            const float rho = std::hypot(r.position.x, r.position.z);
            if (r.normal.y == 0.0f)
            {
                ++counts[0];
                const float y = dialectrandom::random(seeds[i]);
                const float u = dialectrandom::random(seeds[i] + 1.0f);
                ASSERT_NEAR(r.position.y, y * h, 1e-4f);
                ASSERT_NEAR(rho, rb + (rt - rb) * r.position.y / h, 1e-4f) << "on the side";
                ASSERT_LT(glm::length(r.texCoord - glm::vec2(u, 1.0f - y)), 1e-5f);
                ASSERT_NEAR(glm::length(r.tangent), 2.0f * static_cast<float>(roundMeshPi) * rho, 1e-3f);
                ASSERT_EQ(r.bitangent, glm::vec3(0.0f, -h, 0.0f));
                continue;
            }
            const bool top = r.normal.y > 0.0f;
            ++counts[top ? 1 : 2];
            ASSERT_TRUE(top ? s.topCap : s.bottomCap) << "only an enabled cap";
            ASSERT_EQ(r.normal, glm::vec3(0.0f, top ? 1.0f : -1.0f, 0.0f));
            ASSERT_EQ(r.position.y, top ? h : 0.0f);
            float a = dialectrandom::random(seeds[i]);
            float b = dialectrandom::random(seeds[i] + 1.0f);
            if (a > b)
                std::swap(a, b);
            ASSERT_NEAR(rho, b * (top ? rt : rb), 1e-4f) << "on the cap disc";
            ASSERT_LE(rho, (top ? rt : rb) + 1e-4f);
            const float angle = 2.0f * static_cast<float>(roundMeshPi) * a / b;
            ASSERT_LT(
                glm::length(r.texCoord
                            - glm::vec2((b * std::sin(angle) + 1.0f) / 2.0f, (b * std::cos(angle) + 1.0f) / 2.0f)),
                1e-4f);
        }
        const double shares[3] = {side / total, topArea / total, bottomArea / total};
        for (int part = 0; part < 3; ++part)
            EXPECT_NEAR(counts[part] / static_cast<double>(records.size()), shares[part], 0.05 * shares[part] + 1e-9)
                << "part " << part;
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

// The capsule's sampling on the CPU, in single precision as the shader
// computes it: the position and the texture coordinate.
kavel::RenderedVertex capsuleDialectSample(float seed, float r, float h)
{
    const auto pi = static_cast<float>(roundMeshPi);
    float v = dialectrandom::random(seed);
    const float u = dialectrandom::random(seed + 1.0f);
    const float phi = 2.0f * pi * u + pi;
    const float a = r * pi / 2.0f;
    const float c = h - 2.0f * r;
    const float d = 2.0f * a + c;
    const float s = 1.0f - v;
    glm::vec3 p;
    if (s >= (c + a) / d)
    {
        const float theta = std::asin(std::clamp((s - (c + a) / d) / (a / d), -1.0f, 1.0f));
        p = {r * std::cos(theta) * std::sin(phi), r * std::sin(theta) + r + c, r * std::cos(theta) * std::cos(phi)};
        v = 1.0f - (std::asin(std::clamp((p.y - c - r) / r, -1.0f, 1.0f)) / (pi / 2.0f) * a / d + c / d + a / d);
    }
    else if (s >= a / d)
        p = {r * std::sin(phi), (s - a / d) * d + r, r * std::cos(phi)};
    else
    {
        const float theta = std::acos(std::clamp(s / (a / d), -1.0f, 1.0f));
        p = {r * std::sin(theta) * std::sin(phi), r * (1.0f - std::cos(theta)), r * std::sin(theta) * std::cos(phi)};
        v = 1.0f - std::acos(std::clamp(1.0f - p.y / r, -1.0f, 1.0f)) / (pi / 2.0f) * a / d;
    }
    return {p, {u, v}, {1, 1, 1, 1}, {}, {}, {}};
}

TEST_F(CapsuleDialectOnMesa, TheCapsuleSourceSamplesItsSurfaceAndTouchesNothing)
{
    qix::Ref<kavel::CapsuleGeometry> capsule = plugintest::makeByName<kavel::CapsuleGeometry>("CapsuleGeometry");
    ASSERT_TRUE(capsule);
    pass.geometry.set(capsule.get(), false);
    expectValidProgram();

    {
        SCOPED_TRACE("isInContact");
        const auto records = ask(*capsule, 0, {{0.1f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f}}, {});
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].color.w, 0.0f);
        EXPECT_EQ(records[1].color.w, 0.0f);
    }
    struct Shape
    {
        double radius, height;
    };
    for (const Shape& s : {Shape{0.1, 1.0}, Shape{0.25, 1.5}, Shape{0.5, 1.0}})
    {
        SCOPED_TRACE(testing::Message() << "sampling " << s.radius << " " << s.height);
        capsule->height.setValue(s.height, true);
        capsule->radius.setValue(s.radius, true);
        ASSERT_EQ(capsule->radius.getValue(), s.radius);
        const std::vector<float> seeds = evenSeeds(1024);
        const auto records = ask(*capsule, 2, {}, seeds);
        ASSERT_EQ(records.size(), seeds.size());
        const auto r = static_cast<float>(s.radius);
        const auto h = static_cast<float>(s.height);
        int below = 0, side = 0, above = 0;
        for (size_t i = 0; i < records.size(); ++i)
        {
            SCOPED_TRACE(seeds[i]);
            const kavel::RenderedVertex& got = records[i];
            ASSERT_EQ(got.color, glm::vec4(1.0f));
            const glm::vec3 nearest(0.0f, std::clamp(got.position.y, r, h - r), 0.0f);
            ASSERT_NEAR(glm::length(got.position - nearest), r, 1e-4f) << "on the capsule";
            ASSERT_NEAR(glm::length(got.normal), 1.0f, 1e-4f);
            if (glm::length(got.position - nearest) > 0.0f)
                ASSERT_GT(glm::dot(got.normal, glm::normalize(got.position - nearest)), 0.999f);
            const kavel::RenderedVertex expected = capsuleDialectSample(seeds[i], r, h);
            // Near a pole the angle and v come from arc cosines of values near
            // 1, where single precision loses digits on either side: the
            // transcription agrees to 1e-3 there, the surface to 1e-4 above.
            ASSERT_LT(glm::length(got.position - expected.position), 1e-3f);
            ASSERT_LT(glm::length(got.texCoord - expected.texCoord), 1e-3f);
            (got.position.y < r ? below : got.position.y > h - r ? above : side)++;
        }
        EXPECT_GT(below, 0);
        EXPECT_GT(above, 0);
        if (s.height > 2.0 * s.radius)
            EXPECT_GT(side, 0);
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
