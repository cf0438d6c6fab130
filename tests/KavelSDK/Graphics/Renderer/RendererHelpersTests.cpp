// The concrete renderer's helper collection: it follows the helper switch of
// the rendering service running on the calling thread at each call, records
// the renderer's matrices, passes another host's helpers on under the current
// transform and empties an overflowing list with one message.

#include "KavelSDK/Graphics/Renderer/ConcreteRendererTestSupport.h"
#include "KavelSDK/WholeStartTestSupport.h"

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Node/VertexMask.h>

#include <graphics/GLGraphicsContext.h>
#include <graphics/GraphicsConfiguration.h>

#include <qix/core/ExecutionContext.h>

#include <glm/gtc/matrix_transform.hpp>

#include <memory>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::ConcreteGraphicsRenderer;

bool sameMatrix(const glm::mat4& a, const glm::mat4& b, float tolerance = 1e-5f)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (std::abs(a[c][r] - b[c][r]) > tolerance)
                return false;
    return true;
}

// The SDK's rendering service on the test thread, started whole once for the
// suite; the renderers' context is never made current, as collecting helpers
// draws nothing.
class RendererHelpersCollection : public sdktest::SharedWholeStart<sdktest::SdkTest>
{
protected:
    void SetUp() override
    {
        SharedWholeStart::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(program->rendering(), nullptr);
        view = new graphicstest::AllMessages(messages);
        qix::getCurrentExecutionContext().addView(view);
        context = std::make_unique<graphics::GLGraphicsContext>(nullptr, &configuration, graphics::ShaderInterface());
        renderer = ConcreteGraphicsRenderer::create(*context);
        ASSERT_TRUE(renderer);
    }

    void TearDown() override
    {
        renderer = {};
        context.reset();
        SharedWholeStart::TearDown();
    }

    void giveBack() override
    {
        collect(false);
        qix::getCurrentExecutionContext().removeView(view);
    }

    void collect(bool on) { program->rendering()->setCollectHelpers(on); }

    graphics::GraphicsContextConfiguration configuration;
    std::unique_ptr<graphics::GLGraphicsContext> context;
    qix::Ref<ConcreteGraphicsRenderer> renderer;
    kavel::FullVertexMask helper;
    juce::StringArray messages;
    graphicstest::AllMessages* view = nullptr;
};

// The switch is asked at each call: off collects nothing, on records the
// element with the renderer's matrices, the window relative to the target.
TEST_F(RendererHelpersCollection, TheSwitchDecidesAtEachCallAndRecordsCarryTheMatrices)
{
    renderer->addHelper(helper);
    renderer->addHelpersFrom(renderer.get());
    EXPECT_TRUE(renderer->getHelpers().empty());

    collect(true);
    const glm::mat4 window = glm::translate(glm::mat4(1.0f), glm::vec3(0.25f, 0.5f, 0.0f));
    const glm::mat4 projection = glm::perspective(1.0f, 1.0f, 0.1f, 10.0f);
    const glm::mat4 view = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -2.0f));
    const glm::mat4 model = glm::scale(glm::mat4(1.0f), glm::vec3(3.0f));
    renderer->pushWindowMatrix(window);
    renderer->setCamera(projection, view, nullptr);
    renderer->pushModelMatrix(model);
    renderer->enterCamera();
    renderer->addHelper(helper);
    ASSERT_EQ(renderer->getHelpers().size(), 1u);
    const kavel::HelperRecord& record = renderer->getHelpers()[0];
    EXPECT_EQ(record.element.get(), &helper);
    EXPECT_TRUE(sameMatrix(record.matrices.window, window));
    EXPECT_TRUE(sameMatrix(record.matrices.projection, projection));
    EXPECT_TRUE(sameMatrix(record.matrices.view, view));
    EXPECT_TRUE(sameMatrix(record.matrices.model, model));
    EXPECT_TRUE(record.matrices.insideCamera);
    renderer->leaveCamera();
    renderer->popModelMatrix();
    renderer->popWindowMatrix();

    // With nothing pushed the window is the identity: the whole target.
    renderer->addHelper(helper);
    ASSERT_EQ(renderer->getHelpers().size(), 2u);
    EXPECT_TRUE(sameMatrix(renderer->getHelpers()[1].matrices.window, glm::mat4(1.0f)));
    EXPECT_FALSE(renderer->getHelpers()[1].matrices.insideCamera);

    collect(false);
    renderer->addHelper(helper);
    EXPECT_EQ(renderer->getHelpers().size(), 2u);
    renderer->advanceDrawDepth();
    renderer->clearHelpers();
    EXPECT_TRUE(renderer->getHelpers().empty());
    EXPECT_EQ(renderer->getDrawDepth(), 0u);
    EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("\n");
}

// A renderer made on a thread without service collects on the rendering
// thread as one made there.
TEST_F(RendererHelpersCollection, ARendererMadeElsewhereCollectsOnTheRenderingThread)
{
    qix::Ref<ConcreteGraphicsRenderer> made;
    std::thread([&] { made = ConcreteGraphicsRenderer::create(*context); }).join();
    ASSERT_TRUE(made);
    collect(true);
    made->addHelper(helper);
    EXPECT_EQ(made->getHelpers().size(), 1u);
    // Off the rendering thread nothing is collected.
    std::thread([&] { made->addHelper(helper); }).join();
    EXPECT_EQ(made->getHelpers().size(), 1u);
    made = {};
}

// The 1000th record empties the list and tells it once, as information.
TEST_F(RendererHelpersCollection, TheThousandthHelperEmptiesTheListOnce)
{
    collect(true);
    for (int k = 0; k < 999; ++k)
        renderer->addHelper(helper);
    EXPECT_EQ(renderer->getHelpers().size(), 999u);
    EXPECT_TRUE(messages.isEmpty());
    renderer->addHelper(helper);
    EXPECT_TRUE(renderer->getHelpers().empty());
    const juce::String expected = "information |ConcreteGraphicsRenderer::helper leak";
    EXPECT_EQ(messages, juce::StringArray(expected));

    // Taken over from another host, the same rule.
    const qix::Ref<ConcreteGraphicsRenderer> other = ConcreteGraphicsRenderer::create(*context);
    for (int k = 0; k < 600; ++k)
        other->addHelper(helper);
    renderer->addHelpersFrom(other.get());
    EXPECT_EQ(renderer->getHelpers().size(), 600u);
    renderer->addHelpersFrom(other.get());
    EXPECT_TRUE(renderer->getHelpers().empty());
    EXPECT_EQ(messages, juce::StringArray(expected, expected));
}

// Records taken over from another host keep their own matrices but the
// window, which goes under the current one: window·projection·view·model
// inside a camera, the window alone outside.
TEST_F(RendererHelpersCollection, TakenOverRecordsGoUnderTheCurrentTransform)
{
    collect(true);
    const qix::Ref<ConcreteGraphicsRenderer> source = ConcreteGraphicsRenderer::create(*context);
    const glm::mat4 recorded = glm::translate(glm::mat4(1.0f), glm::vec3(0.1f, 0.2f, 0.0f));
    const glm::mat4 sourceModel = glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
    source->pushWindowMatrix(recorded);
    source->pushModelMatrix(sourceModel);
    source->addHelper(helper);

    const glm::mat4 window = glm::scale(glm::mat4(1.0f), glm::vec3(0.5f, 0.25f, 1.0f));
    const glm::mat4 projection = glm::perspective(0.8f, 1.0f, 0.1f, 10.0f);
    const glm::mat4 view = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -4.0f));
    const glm::mat4 model = glm::rotate(glm::mat4(1.0f), 0.3f, glm::vec3(0.0f, 0.0f, 1.0f));
    renderer->pushWindowMatrix(window);
    renderer->setCamera(projection, view, nullptr);
    renderer->pushModelMatrix(model);

    renderer->addHelpersFrom(source.get());
    renderer->enterCamera();
    renderer->addHelpersFrom(source.get());
    renderer->leaveCamera();
    renderer->addHelpersFrom(nullptr);
    ASSERT_EQ(renderer->getHelpers().size(), 2u);
    const kavel::HelperRecord& outside = renderer->getHelpers()[0];
    const kavel::HelperRecord& inside = renderer->getHelpers()[1];
    EXPECT_EQ(inside.element.get(), &helper);
    EXPECT_TRUE(sameMatrix(outside.matrices.window, window * recorded));
    EXPECT_TRUE(sameMatrix(inside.matrices.window, window * projection * view * model * recorded));
    for (const kavel::HelperRecord* record : {&outside, &inside})
    {
        EXPECT_TRUE(sameMatrix(record->matrices.model, sourceModel));
        EXPECT_TRUE(sameMatrix(record->matrices.view, glm::mat4(1.0f)));
        EXPECT_FALSE(record->matrices.insideCamera);
    }

    // Its own list taken over doubles it.
    renderer->addHelpersFrom(renderer.get());
    EXPECT_EQ(renderer->getHelpers().size(), 4u);
}

// On a service that is not a rendering service (the test service of the
// drawing tests) nothing is collected.
class RendererHelpersOnTestService : public renderertest::ConcreteRendererTest
{
protected:
    class NoClasses : public qix::Library
    {
    public:
        juce::String getName() const override { return "RendererHelpersNoClasses"; }
    };
    qix::Library* createTestLibrary() override { return new NoClasses(); }
};

TEST_F(RendererHelpersOnTestService, NothingIsCollected)
{
    EXPECT_FALSE(kavel::isCollectingHelpers());
    kavel::FullVertexMask helper;
    renderer->addHelper(helper);
    renderer->addHelpersFrom(renderer.get());
    EXPECT_TRUE(renderer->getHelpers().empty());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
