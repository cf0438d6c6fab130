// The box's dialect source on Mesa: a points pass asks a box, for each input
// point, whether the point touches it, where a segment hits it, or which point
// a seed samples on it; the captured vertices, read back, are compared with
// the unit box and with a transcription of the sampling and of the shader's
// hash on the CPU. The pass's program passes glslangValidator.

#include "Plugins/Node/Generator/Mesh/MeshDialectTestSupport.h"
#include "support/DialectRandom.h"

#include <Plugins/Node/Generator/Mesh/BoxGeometry.h>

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

// A sampled point: the face by the first draw, the point by the next two.
kavel::RenderedVertex boxDialectSample(float seed)
{
    const int face = static_cast<int>(std::min(5.0f, std::floor(dialectrandom::random(seed) * 6.0f)));
    const float x = dialectrandom::random(seed + 1.0f);
    const float y = dialectrandom::random(seed + 2.0f);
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

class BoxDialectOnMesa : public meshdialecttest::MeshDialectOnMesa
{
protected:
    void SetUp() override
    {
        MeshDialectOnMesa::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        box = plugintest::makeByName<kavel::BoxGeometry>("BoxGeometry");
        ASSERT_TRUE(box);
        pass.geometry.set(box.get(), false);
    }

    void TearDown() override
    {
        box = {};
        MeshDialectOnMesa::TearDown();
    }

    // One captured vertex per input (position, segment end or seed).
    std::vector<kavel::RenderedVertex> ask(int query, const std::vector<glm::vec3>& positions,
                                           const std::vector<glm::vec3>& ends, const std::vector<float>& seeds)
    {
        return MeshDialectOnMesa::ask(*box, query, positions, ends, seeds);
    }

    qix::Ref<kavel::BoxGeometry> box;
};

TEST_F(BoxDialectOnMesa, TheBoxSourceTouchesHitsAndSamplesTheUnitBox)
{
    expectValidProgram();
    ASSERT_FALSE(HasFatalFailure());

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
