// Widgets drawn on a real Mesa context and read back against a CPU
// reference: the zero transform that hides a subtree, point handles and
// their order, and a widget hosted on an output through its callback.

#include "KavelSDK/Graphics/Renderer/ConcreteRendererTestSupport.h"
#include "KavelSDK/Graphics/Widget/WidgetTestSupport.h"

#include <KavelSDK/Graphics/Widget/PointHelper.h>
#include <KavelSDK/Graphics/Widget/WidgetGraphicsOutputCallback.h>
#include <KavelSDK/Type/Canvas2d.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using renderertest::Rgba;
using widgettest::mouseAt;

class NoWidgetTestClasses : public qix::Library
{
public:
    juce::String getName() const override { return "WidgetDrawingTests"; }
};

// Draws the unit square of its space in white.
class SquareWidget : public kavel::GraphicsWidget
{
public:
    void draw(kavel::GraphicsRenderer& renderer) override
    {
        if (renderer.beginUniformColorDraw(glm::vec4(1.0f)))
        {
            renderer.drawQuad();
            renderer.endColorDraw();
        }
        GraphicsWidget::draw(renderer);
    }
};

const Rgba blank{0, 0, 0, 0};
const Rgba cyan{0, 255, 255, 255};
const Rgba red{255, 0, 0, 255};
const Rgba magenta{255, 0, 255, 255};
const Rgba green{0, 255, 0, 255};

// The pixel (x, y) of a handle centred on pixel (cx, cy): a 9-pixel square of
// the inverse colour, a 7-pixel one of the colour, the centre pixel inverse.
Rgba handleAt(int x, int y, int cx, int cy, const Rgba& colour, const Rgba& inverse)
{
    const int d = std::max(std::abs(x - cx), std::abs(y - cy));
    if (d == 0)
        return inverse;
    if (d <= 3)
        return colour;
    if (d <= 4)
        return inverse;
    return blank;
}

class WidgetDrawingTest : public renderertest::ConcreteRendererTest
{
protected:
    qix::Library* createTestLibrary() override { return new NoWidgetTestClasses(); }

    void SetUp() override
    {
        ConcreteRendererTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        output = std::make_unique<widgettest::FixedSizeOutput>(width, height);
        root = new widgettest::ProbeWidget("root", log);
        output->host(root);
    }

    void TearDown() override
    {
        output.reset();
        helpers.clear();
        ConcreteRendererTest::TearDown();
    }

    // A point helper on a new position at the centre of pixel (x, y), a child of the root.
    kavel::Canvas2dPositionPointHelper& addHandle(int x, int y, bool selected)
    {
        auto& made = helpers.emplace_back();
        made.position = qix::Ref<kavel::Canvas2dPosition>(new kavel::Canvas2dPosition(pixelCentre(x, y)));
        made.helper = std::make_unique<kavel::Canvas2dPositionPointHelper>(made.position.get());
        made.helper->selected.setValue(selected, false);
        // Coordinates follow the owners: the root's space is the output's.
        made.helper->setOwner(root);
        root->addChild(made.helper.get(), false);
        return *made.helper;
    }

    void drawRoot()
    {
        clear();
        root->render(*renderer);
    }

    // A point at the centre of pixel (x, y) of the 64 x 64 target.
    static glm::vec2 pixelCentre(int x, int y)
    {
        return {(static_cast<float>(x) + 0.5f) / width, (static_cast<float>(y) + 0.5f) / height};
    }

    void expectTarget(const std::function<Rgba(int, int)>& reference)
    {
        const auto pixels = readPixels();
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(pixels, x, y) != reference(x, y) && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << ", " << y;
        EXPECT_EQ(wrong, 0);
    }

    struct Handle
    {
        qix::Ref<kavel::Canvas2dPosition> position;
        std::unique_ptr<kavel::Canvas2dPositionPointHelper> helper;
    };

    juce::StringArray log;
    std::unique_ptr<widgettest::FixedSizeOutput> output;
    widgettest::ProbeWidget* root = nullptr;
    std::vector<Handle> helpers;
};

TEST_F(WidgetDrawingTest, HandlesDrawThreeNestedDotsInTheirColours)
{
    struct Case
    {
        bool selected;
        Rgba colour;
        Rgba inverse;
    };
    const Case cases[] = {{true, red, cyan}, {false, green, magenta}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.selected);
        addHandle(20, 30, c.selected);
        drawRoot();
        expectTarget([&](int x, int y) { return handleAt(x, y, 20, 30, c.colour, c.inverse); });
        root->clearChildren(false);
        helpers.clear();
    }
    // A helper without target draws nothing.
    kavel::Canvas2dPositionPointHelper untargeted;
    root->addChild(&untargeted, false);
    drawRoot();
    EXPECT_EQ(countLit(readPixels()), 0);
    root->clearChildren(false);
}

TEST_F(WidgetDrawingTest, TheLaterOfTwoOverlappingHandlesIsDrawnLastAndHitFirst)
{
    kavel::Canvas2dPositionPointHelper& first = addHandle(30, 30, false);
    kavel::Canvas2dPositionPointHelper& second = addHandle(33, 31, true);
    drawRoot();
    expectTarget([](int x, int y) {
        const Rgba top = handleAt(x, y, 33, 31, red, cyan);
        return top != blank ? top : handleAt(x, y, 30, 30, green, magenta);
    });
    // Between the two, both within reach: the later one answers.
    EXPECT_EQ(root->findWidgetAt(mouseAt(32.0f, 31.0f)), &second);
    EXPECT_EQ(root->findWidgetAt(mouseAt(25.0f, 30.5f)), &first);
    root->clearChildren(false);
}

// The root's transform applies to the handles it holds: the zero matrix hides
// them, any column longer than 1e-9 draws them.
TEST_F(WidgetDrawingTest, AZeroTransformHidesTheWidgetAndItsChildren)
{
    addHandle(20, 30, false);
    const auto handle = [](int x, int y) { return handleAt(x, y, 20, 30, green, magenta); };
    struct Case
    {
        const char* name;
        glm::mat4 transform;
        std::function<Rgba(int, int)> reference;
    };
    glm::mat4 tinyDepth(0.0f);
    tinyDepth[2] = glm::vec4(0.0f, 0.0f, 1e-10f, 0.0f);
    // Only the last column, of length about 1e-8: every point lands where the
    // column points, the handle's own place.
    glm::mat4 smallW(0.0f);
    smallW[3] = 1e-8f * glm::vec4(pixelCentre(20, 30), 0.0f, 1.0f);
    const Case cases[] = {
        {"identity", glm::mat4(1.0f), handle},
        {"zero", glm::mat4(0.0f), [](int, int) { return blank; }},
        {"columns of at most 1e-9", tinyDepth, [](int, int) { return blank; }},
        {"one column of 1e-8", smallW, handle},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // From the identity, so that a matrix close to the one before is still written.
        root->transform.setMatrix(glm::mat4(1.0f));
        root->transform.setMatrix(c.transform);
        ASSERT_EQ(root->transform.getMatrix(), c.transform);
        log.clear();
        drawRoot();
        expectTarget(c.reference);
        EXPECT_EQ(log.contains("root draw"), c.reference(20, 30) != blank);
    }
    root->clearChildren(false);
}

// A root on an output of 640 x 360 drawn by its callback: a child that
// fills half of the root's space in each direction covers the top-left
// quarter of the output.
TEST_F(WidgetDrawingTest, TheCallbackDrawsTheRootsUnitSquareOverTheWholeOutput)
{
    constexpr int outputWidth = 640;
    constexpr int outputHeight = 360;
    graphics::GLFrameBuffer* screenTarget =
        context->createManagedFrameBuffer(*colorTarget(outputWidth, outputHeight), nullptr, "widget output");
    ASSERT_NE(screenTarget, nullptr);
    ASSERT_TRUE(screenTarget->bind());
    context->resetRenderState();
    context->clearColorBuffer({0.0f, 0.0f, 0.0f, 0.0f});

    // The log outlives the output, whose widget notes its unloading as it goes.
    juce::StringArray events;
    widgettest::FixedSizeOutput screen(outputWidth, outputHeight);
    kavel::WidgetGraphicsOutputCallback& callback = screen.host(nullptr);
    EXPECT_FALSE(callback.isReadyToRender()) << "no widget";
    callback.render(*context, screen);
    EXPECT_EQ(callback.getRenderer(), nullptr);

    auto* hosted = new widgettest::ProbeWidget("hosted", events);
    callback.widget.set(hosted, false);
    hosted->visible.setValue(false, false);
    EXPECT_FALSE(callback.isReadyToRender()) << "a hidden widget";
    hosted->visible.setValue(true, false);
    EXPECT_TRUE(callback.isReadyToRender());

    SquareWidget quarter;
    quarter.transform.setMatrix(glm::scale(glm::mat4(1.0f), glm::vec3(0.5f, 0.5f, 1.0f)));
    hosted->addChild(&quarter, false);
    callback.render(*context, screen);
    kavel::ConcreteGraphicsRenderer* made = callback.getRenderer();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(hosted->isActive());
    EXPECT_TRUE(hosted->isLoaded());
    EXPECT_EQ(hosted->lastFrame, nullptr) << "without an engine there is no update";
    callback.render(*context, screen);
    EXPECT_EQ(callback.getRenderer(), made) << "one renderer for the callback's life";

    std::vector<unsigned char> raw(static_cast<size_t>(4 * outputWidth * outputHeight));
    gl->readPixels(0, 0, outputWidth, outputHeight, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    int wrong = 0;
    for (int y = 0; y < outputHeight; ++y)
        for (int x = 0; x < outputWidth; ++x)
        {
            const size_t at = static_cast<size_t>(4 * ((outputHeight - 1 - y) * outputWidth + x));
            const Rgba pixel{raw[at], raw[at + 1], raw[at + 2], raw[at + 3]};
            const Rgba expected = x < outputWidth / 2 && y < outputHeight / 2 ? Rgba{255, 255, 255, 255} : blank;
            if (pixel != expected && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << ", " << y;
        }
    EXPECT_EQ(wrong, 0);
    hosted->clearChildren(false);

    screenTarget->unbind();
    context->releaseManagedFrameBuffer(screenTarget);
    ASSERT_TRUE(target->bind());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
