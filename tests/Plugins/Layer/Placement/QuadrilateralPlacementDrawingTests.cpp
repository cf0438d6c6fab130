#include "KavelSDK/Layer/LayerTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <Plugins/Layer/LayerLibrary.h>
#include <Plugins/Layer/Placement/QuadrilateralPlacements.h>

#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Type/Quadrilateral.h>

#include <gtest/gtest.h>

#include <array>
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
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
