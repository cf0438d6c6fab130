// A bounding box drawn through a renderer that records what it is asked: one
// draw in the standard uniform-colour shader, its 12 edges whole or, with
// corners only, 24 pieces of 15 % of their edge from each corner; nothing
// when the draw cannot begin.

#include "KavelSDK/SdkRootTestSupport.h"

#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/Geometry/BoundingVolumes.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
class BoundingBoxDrawRecorder : public kavel::DummyGraphicsRenderer
{
public:
    bool beginDraw(kavel::FragmentColorShader& colorShader, graphics::GeometryShader* geometryShader) override
    {
        ++begins;
        shader = &colorShader;
        withGeometryStage = geometryShader != nullptr;
        return acceptDraw;
    }
    void endDraw() override { ++ends; }
    void drawLine(const glm::vec3& from, const glm::vec3& to) override { segments.emplace_back(from, to); }

    bool acceptDraw = true;
    int begins = 0;
    int ends = 0;
    bool withGeometryStage = false;
    kavel::FragmentColorShader* shader = nullptr;
    std::vector<std::pair<glm::vec3, glm::vec3>> segments;
};

using BoundingBoxDraw = sdktest::SdkRootTest;

const kavel::BoundingBox drawnBox{glm::vec3(-1.0f, 0.0f, 2.0f), glm::vec3(3.0f, 1.0f, 2.5f)};
const glm::vec4 drawnColour(0.2f, 0.4f, 0.6f, 2.0f);

bool isCorner(const glm::vec3& p)
{
    for (int axis = 0; axis < 3; ++axis)
        if (p[axis] != drawnBox.min[axis] && p[axis] != drawnBox.max[axis])
            return false;
    return true;
}

// The one axis along which the two points differ, -1 for none or several.
int axisBetween(const glm::vec3& a, const glm::vec3& b)
{
    int found = -1;
    for (int axis = 0; axis < 3; ++axis)
        if (a[axis] != b[axis])
        {
            if (found >= 0)
                return -1;
            found = axis;
        }
    return found;
}

TEST_F(BoundingBoxDraw, TheTwelveEdgesInOneDrawOfTheUniformColour)
{
    BoundingBoxDrawRecorder renderer;
    drawnBox.draw(renderer, drawnColour, false);
    EXPECT_EQ(renderer.begins, 1);
    EXPECT_EQ(renderer.ends, 1);
    EXPECT_FALSE(renderer.withGeometryStage);
    kavel::GraphicsStandardResources* resources = renderer.getStandardResources();
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(renderer.shader, &resources->uniformColorShader);
    EXPECT_FLOAT_EQ(static_cast<float>(resources->uniformColorShader.color.green.getValue()), 0.4f);
    EXPECT_EQ(resources->uniformColorShader.color.alpha.getValue(), 1.0);

    ASSERT_EQ(renderer.segments.size(), 12u);
    std::set<std::pair<std::vector<float>, std::vector<float>>> edges;
    std::map<int, int> perAxis;
    for (const auto& [from, to] : renderer.segments)
    {
        EXPECT_TRUE(isCorner(from) && isCorner(to));
        const int axis = axisBetween(from, to);
        ASSERT_GE(axis, 0);
        ++perAxis[axis];
        std::vector<float> a{from.x, from.y, from.z}, b{to.x, to.y, to.z};
        edges.insert(a < b ? std::make_pair(a, b) : std::make_pair(b, a));
    }
    EXPECT_EQ(edges.size(), 12u) << "each edge once";
    EXPECT_EQ(perAxis, (std::map<int, int>{{0, 4}, {1, 4}, {2, 4}}));
}

TEST_F(BoundingBoxDraw, CornersOnlyAreTwentyFourPiecesOfFifteenPercent)
{
    BoundingBoxDrawRecorder renderer;
    drawnBox.draw(renderer, drawnColour, true);
    EXPECT_EQ(renderer.begins, 1);
    EXPECT_EQ(renderer.ends, 1);
    ASSERT_EQ(renderer.segments.size(), 24u);
    const glm::vec3 size = drawnBox.max - drawnBox.min;
    std::map<std::vector<float>, int> piecesPerCorner;
    for (const auto& [from, to] : renderer.segments)
    {
        ASSERT_TRUE(isCorner(from));
        const int axis = axisBetween(from, to);
        ASSERT_GE(axis, 0);
        EXPECT_NEAR(std::abs(to[axis] - from[axis]), 0.15f * size[axis], 1e-6f);
        // Towards the other end of the edge: inside the box.
        EXPECT_GE(to[axis], drawnBox.min[axis]);
        EXPECT_LE(to[axis], drawnBox.max[axis]);
        ++piecesPerCorner[{from.x, from.y, from.z}];
    }
    EXPECT_EQ(piecesPerCorner.size(), 8u);
    for (const auto& [corner, pieces] : piecesPerCorner)
        EXPECT_EQ(pieces, 3);
}

TEST_F(BoundingBoxDraw, NothingIsDrawnWhenTheDrawCannotBegin)
{
    for (const bool cornersOnly : {false, true})
    {
        BoundingBoxDrawRecorder renderer;
        renderer.acceptDraw = false;
        drawnBox.draw(renderer, drawnColour, cornersOnly);
        EXPECT_EQ(renderer.begins, 1);
        EXPECT_EQ(renderer.ends, 0);
        EXPECT_TRUE(renderer.segments.empty());
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
