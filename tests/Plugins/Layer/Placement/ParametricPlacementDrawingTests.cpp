#include "KavelSDK/Layer/LayerTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <Plugins/Layer/LayerLibrary.h>
#include <Plugins/Layer/Placement/Parametric2dPlacement.h>
#include <Plugins/Layer/Placement/Placement2dScale.h>

#include <KavelSDK/Type/VectorMath.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using layertest::Rgba;

// The layer fixture with the real placements of the plug-in in place of the
// fixture's stand-ins.
class ParametricPlacementDrawing : public layertest::LayerTest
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

    // One frame of width × height, rows from the top.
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
};

// Whether the canvas point (canvas fractions from the top left corner, as
// the frame's rows run) shows the content: its preimage through H lies in
// the unit square.
bool covers(const glm::mat3& inverse, const glm::vec2& point)
{
    const glm::vec3 u = inverse * glm::vec3(point, 1.0f);
    const glm::vec2 q = glm::vec2(u) / u.z;
    return q.x >= 0.0f && q.x <= 1.0f && q.y >= 0.0f && q.y <= 1.0f;
}

TEST_F(ParametricPlacementDrawing, ATurnedFlippedScaledLayerCoversWhatItsMatrixSaysOnAWideFrame)
{
    compo->processor.resolution.width.setValue(width);
    compo->processor.resolution.height.setValue(height);
    auto* placement = layertest::put<kavel::Parametric2dPlacement>(single->placement);
    ASSERT_NE(placement, nullptr);
    auto* size = layertest::put<kavel::SizePlacement2dScale>(placement->scale);
    ASSERT_NE(size, nullptr);
    size->size.setSize(0.5, 0.4, true);
    placement->position.setPoint({0.45f, 0.55f}, true);
    placement->anchor.setPoint({0.4f, 0.5f}, true);
    placement->rotation.setValue(0.4, true);
    placement->horizontalFlip.setValue(true, true);
    placement->orientation.setValue(kavel::Placement2dOrientation::rotated90Ccw);

    // The turn is 0.4 - pi/2, the flip negates the width, the frame is 2:1.
    const glm::mat3 h =
        kavel::makeParametric2dPlacementMatrix({0.4f, 0.5f}, {0.45f, 0.55f}, 0.4f - 1.5707964f, {-0.5f, 0.4f}, 2.0f);
    const std::vector<Rgba> pixels = renderWideFrame();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(width * height));
    const glm::mat3 inverse = glm::inverse(h);
    int inside = 0, outside = 0, mismatches = 0;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
        {
            // Pixels the outline crosses are skipped: a corner on each side.
            std::array<bool, 4> corners{};
            for (int k = 0; k < 4; ++k)
                corners[k] = covers(
                    inverse, {static_cast<float>(column + k % 2) / width, static_cast<float>(row + k / 2) / height});
            if (corners[0] != corners[1] || corners[0] != corners[2] || corners[0] != corners[3])
                continue;
            const Rgba expected = corners[0] ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 0, 0};
            (corners[0] ? inside : outside)++;
            const Rgba& seen = pixels[static_cast<size_t>(row * width + column)];
            if (seen != expected)
            {
                if (++mismatches <= 5)
                    ADD_FAILURE() << "pixel (" << column << ", " << row << ") is (" << seen[0] << ", " << seen[1]
                                  << ", " << seen[2] << ", " << seen[3] << "), expected " << expected[3];
            }
        }
    EXPECT_EQ(mismatches, 0);
    // A fair share of both, so that the comparison means something.
    EXPECT_GT(inside, width * height / 10);
    EXPECT_GT(outside, width * height / 10);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
