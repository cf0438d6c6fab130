#pragma once

// A composition of 64 x 64 on the renderable tests' whole start, drawn and
// read back as the frame loop would draw it.

#include "KavelSDK/Graphics/Renderer/FloatFrameTestSupport.h"
#include "KavelSDK/Renderable/RenderableTestSupport.h"

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/VideoProcessor/VideoRasterizerInfoMap.h>

#include <graphics/GLGraphicsContext.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace renderabletest
{
using Rgba = std::array<int, 4>;

// One arrangement of a composition and what it then shows: its picture, the
// renders of its red filler, the frame buffers of the renderable under test.
struct PictureCase
{
    const char* name;
    std::function<void()> arrange;
    Rgba expected;
    int expectedRenders;
    int expectedFrameBuffers;
};

// A composition of 64 x 64 ("custom") over a transparent background, live
// in the test's element space; the fixture's `arrange` fills it first.
class CompoRenderingTest : public RenderableTest
{
protected:
    static constexpr int side = 64;

    void SetUp() override
    {
        RenderableTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        compo = new kavel::Compo();
        compo->processor.resolution.setResolution(side, side);
        compo->background.setValue(0.0, 0.0, 0.0, 0.0);
        arrange();
        ASSERT_TRUE(task->space.setRootElement(compo.get(), nullptr, true));
    }

    void TearDown() override
    {
        task->space.clearRootElement();
        compo = nullptr;
        RenderableTest::TearDown();
    }

    virtual void arrange() {}
    // The next frame: the composition's tree updated for it.
    void step()
    {
        kavel::FrameInformation& frame = task->context.frameInformation;
        frame.number.setValue(frame.number.getValue() + 1, false);
        compo->callUpdate(frame);
    }

    graphics::GLGraphicsContext& gpu()
    {
        return *dynamic_cast<graphics::GLGraphicsContext*>(program->rendering()->graphicsContext.get());
    }

    // One frame of side x side, 8 bits a channel, cleared to transparent;
    // with depths, also with a depth buffer cleared to the far plane, whose
    // values, row by row as the colours, go there.
    std::vector<Rgba> renderFrame(const std::function<void(kavel::GraphicsRenderer&)>& draw,
                                  std::vector<float>* depths = nullptr)
    {
        const std::vector<glm::vec4> read = offscreentest::drawFrame(gpu(), side, side, glm::vec4(0.0f), draw,
                                                                     graphics::PixelType::clamped8Bits, depths);
        std::vector<Rgba> pixels;
        for (const glm::vec4& p : read)
            pixels.push_back({channel(p.r), channel(p.g), channel(p.b), channel(p.a)});
        return pixels;
    }
    // The composition's picture this frame, drawn in replace mode. The
    // render starts from the context's reset state, as a frame does.
    std::vector<Rgba> readCompo()
    {
        gpu().resetRenderState();
        kavel::Texture* texture = compo->updateTexture();
        if (texture == nullptr)
            return {};
        return renderFrame([texture](kavel::GraphicsRenderer& renderer) { renderer.drawTexture(texture, 1.0); });
    }

    static int channel(float value) { return static_cast<int>(std::lround(value * 255.0f)); }
    static ::testing::AssertionResult allPixelsNear(const std::vector<Rgba>& pixels, const Rgba& expected,
                                                    int tolerance)
    {
        if (pixels.size() != static_cast<size_t>(side * side))
            return ::testing::AssertionFailure() << pixels.size() << " pixels";
        int wrong = 0;
        size_t first = 0;
        for (size_t k = 0; k < pixels.size(); ++k)
            for (size_t c = 0; c < 4; ++c)
                if (std::abs(pixels[k][c] - expected[c]) > tolerance)
                {
                    first = wrong == 0 ? k : first;
                    ++wrong;
                    break;
                }
        if (wrong == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << wrong << " pixels differ, the first " << first << " is (" << pixels[first][0] << ", "
               << pixels[first][1] << ", " << pixels[first][2] << ", " << pixels[first][3] << ")";
    }

    // A new picture of the composition at the next render, whatever changed.
    void touchCompo()
    {
        compo->background.setValue(0.0, 0.0, 0.0, 0.001);
        compo->background.setValue(0.0, 0.0, 0.0, 0.0);
    }

    // Arranges the case, renders the next frame anew and checks it.
    void expectPicture(const PictureCase& c, FillTestRenderable& fill, const kavel::VideoRasterizerInfoMap& map)
    {
        c.arrange();
        touchCompo();
        fill.renders = 0;
        step();
        EXPECT_TRUE(allPixelsNear(readCompo(), c.expected, 1));
        EXPECT_EQ(fill.renders, c.expectedRenders);
        EXPECT_EQ(static_cast<int>(map.getNumElements()), c.expectedFrameBuffers);
    }

    qix::Ref<kavel::Compo> compo;
};
} // namespace renderabletest
