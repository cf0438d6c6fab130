// Drawing a texture into a rectangle of a graphics window: where it lands,
// that it replaces what was there at the opacity, and that the renderer's
// state is given back as it was found.

#include "KavelSDK/Graphics/Renderer/OffscreenDrawingTestSupport.h"

#include <KavelSDK/Device/VideoOutputDevice.h>
#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>

#include <glm/vec4.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using offscreentest::Rgba;

// Records the renderer calls in their order.
class StateRecorder : public kavel::DummyGraphicsRenderer
{
public:
    void pushWindowMatrix(const glm::mat4& matrix) override
    {
        calls.push_back("window");
        window = matrix;
    }
    void popWindowMatrix() override { calls.push_back("/window"); }
    void pushBlendingMode(int32_t mode) override { calls.push_back("blend " + std::to_string(mode)); }
    void popBlendingMode() override { calls.push_back("/blend"); }
    void pushDepthState(bool test, bool write) override
    {
        calls.push_back(std::string("depth ") + (test ? "on" : "off") + (write ? " on" : " off"));
    }
    void popDepthState() override { calls.push_back("/depth"); }
    bool beginDraw(kavel::FragmentColorShader& /*colorShader*/, graphics::GeometryShader* /*geometryShader*/) override
    {
        calls.push_back("draw");
        return false;
    }

    std::vector<std::string> calls;
    glm::mat4 window{0.0f};
};

TEST(DrawTextureInWindow, PushesWindowReplaceAndNoDepthAroundTheDrawAndPopsThemInReverse)
{
    StateRecorder renderer;
    kavel::UniformTexture texture;
    kavel::drawTextureInWindow(renderer, &texture, {100.0f, 50.0f}, {800.0f, 600.0f}, {1920.0f, 1080.0f}, 1.0);
    const std::vector<std::string> expected = {
        "window", "blend " + std::to_string(kavel::BlendingMode::replace), "depth off off", "draw", "/depth", "/blend",
        "/window"};
    EXPECT_EQ(renderer.calls, expected);
    // The unit square's corners land on the rectangle's, in window units.
    const glm::vec4 topLeft = renderer.window * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    const glm::vec4 bottomRight = renderer.window * glm::vec4(1.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(topLeft.x, 100.0f / 1920.0f);
    EXPECT_FLOAT_EQ(topLeft.y, 50.0f / 1080.0f);
    EXPECT_FLOAT_EQ(bottomRight.x, 900.0f / 1920.0f);
    EXPECT_FLOAT_EQ(bottomRight.y, 650.0f / 1080.0f);

    // A window without area takes nothing.
    for (const glm::vec2 window : {glm::vec2(0.0f, 1080.0f), glm::vec2(1920.0f, 0.0f), glm::vec2(-1.0f, -1.0f)})
    {
        renderer.calls.clear();
        kavel::drawTextureInWindow(renderer, &texture, {0.0f, 0.0f}, {10.0f, 10.0f}, window, 1.0);
        EXPECT_TRUE(renderer.calls.empty()) << window.x << " x " << window.y;
    }
}

class DrawTextureInWindowOnTarget : public offscreentest::OffscreenDrawingTest
{
};

// Over an opaque red window, a translucent texture lands in its rectangle
// alone and replaces the red there: its premultiplied colour scaled by the
// opacity, not blended over what was drawn before.
TEST_F(DrawTextureInWindowOnTarget, TheTextureReplacesItsRectangleAtTheOpacity)
{
    constexpr int width = 32, height = 16;
    const glm::vec4 color(0.0f, 0.5f, 1.0f, 0.6f);
    kavel::UniformTexture texture;
    texture.color.setValue(color.r, color.g, color.b, color.a);
    for (const double opacity : {1.0, 0.5})
    {
        kavel::FrameBufferRenderer& fbr = makeTarget(width, height);
        ASSERT_TRUE(beginFrame(glm::vec4(1.0f, 0.0f, 0.0f, 1.0f)));
        kavel::drawTextureInWindow(*fbr.renderer, &texture, {8.0f, 4.0f}, {16.0f, 8.0f}, {32.0f, 16.0f}, opacity);
        fbr.endRender(1);
        const auto o = static_cast<float>(opacity);
        const Rgba inside = {static_cast<int>(std::lround(color.r * color.a * o * 255.0f)),
                             static_cast<int>(std::lround(color.g * color.a * o * 255.0f)),
                             static_cast<int>(std::lround(color.b * color.a * o * 255.0f)),
                             static_cast<int>(std::lround(color.a * o * 255.0f))};
        SCOPED_TRACE(opacity);
        expectPixels(
            readBack(fbr.outputTextures.at(0).get()), width,
            [&](int x, int y) {
                return x >= 8 && x < 24 && y >= 4 && y < 12 ? inside : Rgba{255, 0, 0, 255};
            },
            1);
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
