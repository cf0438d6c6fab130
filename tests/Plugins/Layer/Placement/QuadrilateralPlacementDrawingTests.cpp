#include "KavelSDK/Layer/LayerTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <Plugins/Layer/LayerLibrary.h>
#include <Plugins/Layer/Placement/QuadrilateralPlacements.h>

#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Type/Quadrilateral.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using layertest::Rgba;

// The layer fixture with the plug-in's placements, drawing into a frame
// twice as wide as high.
class QuadrilateralPlacementDrawing : public layertest::LayerTest
{
public:
    static void TearDownTestSuite()
    {
        LayerTest::TearDownTestSuite();
        layerplugintest::stopImageLibraryAsOftenAsStarted();
    }

protected:
    static constexpr int width = 128;
    static constexpr int height = 64;

    void addLibraries(qix::TopLevelLibrary& top) override
    {
        top.addSubLibrary(new layertest::LayerTestClasses());
        ASSERT_NE(layerplugintest::addLayerPluginCountingImageLibraryStarts(top), nullptr);
    }

    // One frame, rows from the top.
    std::vector<Rgba> renderWideFrame()
    {
        const std::vector<glm::vec4> read = layertest::drawFrame(
            gpu(), width, height, glm::vec4(0.0f),
            [&](kavel::GraphicsRenderer& renderer) { layer->render3d(renderer, interpreter); },
            graphics::PixelType::clamped8Bits);
        std::vector<Rgba> pixels(read.size());
        for (size_t k = 0; k < read.size(); ++k)
        {
            const size_t row = k / width;
            const size_t column = k % width;
            const glm::vec4& p = read[(height - 1 - row) * width + column];
            pixels[k] = {channel(p.r), channel(p.g), channel(p.b), channel(p.a)};
        }
        return pixels;
    }

    // Compares the frame with what `covers` says of each pixel whose four
    // corners agree (pixels the outline crosses are skipped).
    void expectCoverage(const std::function<bool(const glm::vec2&)>& covers)
    {
        const std::vector<Rgba> pixels = renderWideFrame();
        ASSERT_EQ(pixels.size(), static_cast<size_t>(width * height));
        int inside = 0, outside = 0, mismatches = 0;
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
            {
                std::array<bool, 4> corners{};
                for (int k = 0; k < 4; ++k)
                    corners[k] =
                        covers({static_cast<float>(column + k % 2) / width, static_cast<float>(row + k / 2) / height});
                if (corners[0] != corners[1] || corners[0] != corners[2] || corners[0] != corners[3])
                    continue;
                const Rgba expected = corners[0] ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 0, 0};
                (corners[0] ? inside : outside)++;
                const Rgba& seen = pixels[static_cast<size_t>(row * width + column)];
                if (seen != expected && ++mismatches <= 5)
                    ADD_FAILURE() << "pixel (" << column << ", " << row << ") is (" << seen[0] << ", " << seen[1]
                                  << ", " << seen[2] << ", " << seen[3] << "), expected " << expected[3];
            }
        EXPECT_EQ(mismatches, 0);
        EXPECT_GT(inside, width * height / 10);
        EXPECT_GT(outside, width * height / 10);
        EXPECT_TRUE(reportedStartingWith("error").empty());
    }

    void useWideFrame()
    {
        compo->processor.resolution.width.setValue(width);
        compo->processor.resolution.height.setValue(height);
    }
};

bool inUnitSquare(const glm::vec2& q)
{
    return q.x >= 0.0f && q.x <= 1.0f && q.y >= 0.0f && q.y <= 1.0f;
}

// A convex quadrilateral in strong perspective: no two sides parallel.
const std::array<glm::vec2, 4> corners = {glm::vec2(0.15f, 0.1f), glm::vec2(0.9f, 0.25f), glm::vec2(0.8f, 0.8f),
                                          glm::vec2(0.05f, 0.95f)};

TEST_F(QuadrilateralPlacementDrawing, APerspectiveLayerCoversTheImageOfItsHomography)
{
    useWideFrame();
    auto* placement = layertest::put<kavel::Perspective2dPlacement>(single->placement);
    ASSERT_NE(placement, nullptr);
    placement->position.setCorners(corners[0], corners[1], corners[2], corners[3]);
    const glm::mat3 inverse = glm::inverse(kavel::estimateHomography(corners[0], corners[1], corners[2], corners[3]));
    expectCoverage([&](const glm::vec2& p) {
        const glm::vec3 u = inverse * glm::vec3(p, 1.0f);
        return inUnitSquare(glm::vec2(u) / u.z);
    });
}

TEST_F(QuadrilateralPlacementDrawing, ABilinearLayerDrawnOnTheGridCoversTheImageOfItsBilinearMap)
{
    useWideFrame();
    auto* placement = layertest::put<kavel::Bilinear2dPlacement>(single->placement);
    ASSERT_NE(placement, nullptr);
    placement->position.setCorners(corners[0], corners[1], corners[2], corners[3]);
    // The sides stay straight under the bilinear map, so the grid's outline
    // is the quadrilateral's: only its inside is interpolated.
    kavel::Bilerp2dTransform map(corners[0], corners[1], corners[2], corners[3]);
    expectCoverage([&](const glm::vec2& p) {
        glm::vec2 q(-1.0f);
        return map.inverseTransformPosition(p, q) && inUnitSquare(q);
    });
}
// The content split down the middle: white where u < 1/2, black beyond.
// Under the bilinear map the split is the segment between the middles of the
// top and bottom sides; under the homography it passes where the diagonals
// cross, elsewhere for these corners.
TEST_F(QuadrilateralPlacementDrawing, ABilinearLayerSplitsItsContentWhereTheBilinearMapDoes)
{
    useWideFrame();
    qix::Class* checkerClass = qix::findClass("CheckerBoardLayerGenerator");
    ASSERT_NE(checkerClass, nullptr);
    auto* checker = qix::Object::castTo<kavel::ShaderBasedLayerGenerator>(checkerClass->createObject());
    ASSERT_NE(checker, nullptr);
    checker->resolution.width.setValue(width, false);
    checker->resolution.height.setValue(height, false);
    layer->generator.set(checker, true);
    // Tiles half the content wide and twice as high: two columns, one row.
    ASSERT_TRUE(layerplugintest::loadText(*checker, "{size = {width = 0.5, height = 2.0, linked = False}}"));
    auto* placement = layertest::put<kavel::Bilinear2dPlacement>(single->placement);
    ASSERT_NE(placement, nullptr);
    placement->position.setCorners(corners[0], corners[1], corners[2], corners[3]);

    kavel::Bilerp2dTransform map(corners[0], corners[1], corners[2], corners[3]);
    const glm::mat3 inverse = glm::inverse(kavel::estimateHomography(corners[0], corners[1], corners[2], corners[3]));
    // Each pixel whose four corners agree: 0 outside, 1 on the white half,
    // 2 on the black half.
    const std::vector<Rgba> pixels = renderWideFrame();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(width * height));
    int compared = 0, mismatches = 0, perspectiveDisagrees = 0;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
        {
            int bilinearSide = -2, perspectiveSide = -2;
            bool mixed = false;
            for (int k = 0; k < 4; ++k)
            {
                const glm::vec2 p(static_cast<float>(column + k % 2) / width, static_cast<float>(row + k / 2) / height);
                glm::vec2 q(-1.0f);
                const bool inside = map.inverseTransformPosition(p, q) && inUnitSquare(q);
                // Half a pixel of the content on either side of the split is
                // left out, for the grid's interpolation.
                const int side = !inside ? 0 : std::fabs(q.x - 0.5f) < 0.02f ? -1 : (q.x < 0.5f ? 1 : 2);
                if (bilinearSide == -2)
                    bilinearSide = side;
                else if (bilinearSide != side)
                    mixed = true;
                const glm::vec3 u = inverse * glm::vec3(p, 1.0f);
                const glm::vec2 r = glm::vec2(u) / u.z;
                perspectiveSide = !inUnitSquare(r) ? 0 : (r.x < 0.5f ? 1 : 2);
            }
            if (mixed || bilinearSide < 0)
                continue;
            ++compared;
            perspectiveDisagrees += perspectiveSide != bilinearSide ? 1 : 0;
            const Rgba expected = bilinearSide == 0   ? Rgba{0, 0, 0, 0}
                                  : bilinearSide == 1 ? Rgba{255, 255, 255, 255}
                                                      : Rgba{0, 0, 0, 255};
            const Rgba& seen = pixels[static_cast<size_t>(row * width + column)];
            bool near = true;
            for (size_t channelIndex = 0; channelIndex < 4; ++channelIndex)
                near = near && std::abs(seen[channelIndex] - expected[channelIndex]) <= 2;
            if (!near && ++mismatches <= 5)
                ADD_FAILURE() << "pixel (" << column << ", " << row << ") is (" << seen[0] << ", " << seen[1] << ", "
                              << seen[2] << ", " << seen[3] << "), expected (" << expected[0] << ", " << expected[3]
                              << ")";
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(compared, width * height / 2);
    // The homography would have split the content elsewhere.
    EXPECT_GT(perspectiveDisagrees, 20);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
