#include "KavelSDK/Engine/RenderingEngineTestSupport.h"

#include <KavelSDK/Engine/RenderingEngineGraphicsOutputCallback.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace renderingenginetest;

// The engine callback of the fixture's window, bound to the engine, with
// the window's output switched on at 64 × 48; the calls made on the OpenGL
// function table the service's context draws through are logged. The suite
// shares one start; each test's callback, devices and configuration changes
// go at its end.
class GraphicsOutputCallbacks : public SharedRenderingEngineTest
{
protected:
    void SetUp() override
    {
        withWindow = true;
        SharedRenderingEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        window->configuration.enableOutput.setValue(true, false);
        callback = new kavel::RenderingEngineGraphicsOutputCallback(engine, &engine->videoRasterizerInfoMap);
        window->callback.set(callback, false);
        flushStrategy = configuration().general.flushStrategy.getValue();
        calls = std::make_unique<GLCallLog>(currentFunctions());
    }

    void giveBack() override
    {
        calls.reset();
        if (callback != nullptr)
        {
            callback->release(program->getExecutionContext());
            window->callback.set(nullptr, false);
        }
        removeTestDevices();
        configuration().additionalVideoOutputs.clear(true);
        configuration().general.flushStrategy.setValue(flushStrategy);
        SharedRenderingEngineTest::giveBack();
    }

    void renderOnce() { callback->render(*graphicsContext, *window); }

    kavel::RenderingEngineGraphicsOutputCallback* callback = nullptr;
    std::unique_ptr<GLCallLog> calls;
    int64_t flushStrategy = 0;
};

TEST_F(GraphicsOutputCallbacks, AWindowWithItsOutputOffIsLeftAsItIs)
{
    window->configuration.enableOutput.setValue(false, false);
    renderOnce();
    EXPECT_TRUE(calls->viewports.isEmpty());
    EXPECT_TRUE(calls->clears.isEmpty());
    EXPECT_EQ(callback->compoCallback.renderer.get(), nullptr);
}

TEST_F(GraphicsOutputCallbacks, WithoutGeneratorEveryEnabledOutputDrawsNoTexture)
{
    auto* shown = addDevice<LoggingVideoOutputDevice>("Shown");
    auto* asleep = addDevice<LoggingVideoOutputDevice>("Asleep", false);
    auto* muted = addDevice<LoggingVideoOutputDevice>("Muted");
    muted->mute.setValue(true);
    auto* second = addDevice<LoggingVideoOutputDevice>("Second");

    renderOnce();
    EXPECT_EQ(calls->viewports.joinIntoString(","), "0 0 64 48");
    EXPECT_EQ(calls->clears.joinIntoString(","), "0 0 0 1");
    EXPECT_EQ(shown->numPresents, 1);
    EXPECT_EQ(asleep->numPresents, 0);
    EXPECT_EQ(muted->numPresents, 0);
    EXPECT_EQ(second->numPresents, 1);

    const kavel::ConcreteGraphicsRenderer* first = callback->compoCallback.renderer.get();
    ASSERT_NE(first, nullptr);
    renderOnce();
    EXPECT_EQ(callback->compoCallback.renderer.get(), first);
    EXPECT_EQ(shown->numPresents, 2);
}

TEST_F(GraphicsOutputCallbacks, WithAProjectOnlyTheProjectCallbackDrawsAndFlushesAsConfigured)
{
    auto* project = new kavel::Project();
    rendering().dataSpace.setRootObject(project, false);
    callback->projectCallback.project.set(project, false);
    auto* shown = addDevice<LoggingVideoOutputDevice>("Shown");
    auto* second = addDevice<LoggingVideoOutputDevice>("Second");
    configuration().general.flushStrategy.setValue(kavel::FlushStrategy::beforeGraphicsOutput);

    const int flushesBefore = calls->numFlushes;
    renderOnce();
    EXPECT_EQ(callback->compoCallback.renderer.get(), nullptr);
    EXPECT_NE(callback->projectCallback.renderer.get(), nullptr);
    EXPECT_EQ(calls->clears.joinIntoString(","), "0 0 0 1");
    EXPECT_EQ(calls->numFlushes - flushesBefore, 2);
    EXPECT_EQ(shown->numPresents, 1);
    EXPECT_EQ(second->numPresents, 1);

    configuration().general.flushStrategy.setValue(kavel::FlushStrategy::none);
    const int flushesNow = calls->numFlushes;
    renderOnce();
    EXPECT_EQ(calls->numFlushes, flushesNow);
    callback->projectCallback.project.set(nullptr, false);
    rendering().dataSpace.clear();
}
// A device whose configuration has no name, or that has no configuration,
// finds nothing in the project: it draws no texture at its own resolution,
// which fits its own frame as it is.
TEST_F(GraphicsOutputCallbacks, AProjectOutputWithoutMappedElementDrawsNoTextureAtItsOwnResolution)
{
    auto* project = new kavel::Project();
    rendering().dataSpace.setRootObject(project, false);
    callback->projectCallback.project.set(project, false);
    auto* unnamed = addDevice<LoggingVideoOutputDevice>("Unnamed");
    auto* unconfigured = addDevice<LoggingVideoOutputDevice>("Unconfigured");
    addOutputConfiguration(configuration().additionalVideoOutputs, "Unnamed")->setName("", false);
    ASSERT_EQ(configuration().getDeviceConfigurationName(unnamed), "");
    for (auto* device : {unnamed, unconfigured})
    {
        device->resolution.width.setValue(800, false);
        device->resolution.height.setValue(600, false);
        device->fitMode.setValue(kavel::FitMode::fitInside);
    }

    renderOnce();
    for (auto* device : {unnamed, unconfigured})
    {
        EXPECT_EQ(device->numPresents, 1);
        EXPECT_EQ(device->getPositionModifier().inputTexture.get(), &device->getTransparentTexture());
        EXPECT_EQ(device->getFitTransform().getHomogeneousMatrix(), glm::mat4(1.0f));
    }
    callback->projectCallback.project.set(nullptr, false);
    rendering().dataSpace.clear();
}

TEST_F(GraphicsOutputCallbacks, TheShownGeneratorsDocumentHoldsOneGraphicsUser)
{
    auto* root = new kavel::DataRootDirectory();
    rendering().dataSpace.setRootObject(root, false);
    auto addDocument = [root](const juce::String& name) {
        auto* document = new kavel::Document(juce::File("/nowhere/" + name), ShownGenerator::getStaticClass());
        root->unsavedDocuments.append(document, true);
        document->content.set(ShownGenerator::getStaticClass()->createObject(), true);
        return document;
    };
    kavel::Document* first = addDocument("First.shown");
    kavel::Document* second = addDocument("Second.shown");
    auto* firstGenerator = dynamic_cast<ShownGenerator*>(first->getContent());
    auto* secondGenerator = dynamic_cast<ShownGenerator*>(second->getContent());
    ASSERT_NE(firstGenerator, nullptr);
    ASSERT_NE(secondGenerator, nullptr);
    kavel::RenderCompoGraphicsOutputCallback& compo = callback->compoCallback;

    // The first user of a fresh document updates the generator once before
    // its texture is taken.
    compo.layerGenerator.set(firstGenerator, false);
    renderOnce();
    EXPECT_EQ(compo.document.get(), first);
    EXPECT_EQ(first->numGraphicsUsers.getValue(), 1);
    EXPECT_EQ(firstGenerator->updatesBeforeTexture, std::vector<int>{1});
    renderOnce();
    EXPECT_EQ(first->numGraphicsUsers.getValue(), 1);
    EXPECT_EQ(firstGenerator->numUpdates, 1);

    // Showing another document's generator moves the user.
    compo.layerGenerator.set(secondGenerator, false);
    renderOnce();
    EXPECT_EQ(first->numGraphicsUsers.getValue(), 0);
    EXPECT_EQ(second->numGraphicsUsers.getValue(), 1);
    EXPECT_EQ(compo.document.get(), second);

    // A generator in no document holds none.
    auto* loose = dynamic_cast<ShownGenerator*>(ShownGenerator::getStaticClass()->createObject());
    const qix::Ref<qix::Object> keep(loose);
    compo.layerGenerator.set(loose, false);
    renderOnce();
    EXPECT_EQ(second->numGraphicsUsers.getValue(), 0);
    EXPECT_EQ(compo.document.get(), nullptr);
    EXPECT_EQ(loose->updatesBeforeTexture.size(), 1u);

    // Release gives the user back.
    compo.layerGenerator.set(firstGenerator, false);
    renderOnce();
    EXPECT_EQ(first->numGraphicsUsers.getValue(), 1);
    callback->release(program->getExecutionContext());
    EXPECT_EQ(first->numGraphicsUsers.getValue(), 0);
    EXPECT_EQ(compo.document.get(), nullptr);
    compo.layerGenerator.set(nullptr, false);
    rendering().dataSpace.clear();
}

// A rasterized output shown the window's frame gets it as CPU images of its
// own resolution: the 640 × 480 picture fitted inside 32 × 24 fills it.
TEST_F(GraphicsOutputCallbacks, ARasterizedOutputReceivesTheShownFrameAsCpuImages)
{
    const qix::Ref<PictureGenerator> shown(new PictureGenerator());
    shown->picture.color.setValue(0.0, 1.0, 0.0, 1.0);
    callback->compoCallback.layerGenerator.set(shown.get(), false);
    auto* device = addDevice<rasterizedtest::RecordingRasterizedOutput>("Rasterized");
    device->resolution.setSize(32, 24, false);
    device->fitMode.setValue(kavel::FitMode::fitInside);

    renderOnce();
    renderOnce();
    callback->compoCallback.layerGenerator.set(nullptr, false);
    EXPECT_EQ(device->encodersMade, 1);
    ASSERT_EQ(device->sent.size(), 2u);
    for (const rasterizedtest::SentFrame& frame : device->sent)
    {
        ASSERT_EQ(frame.sizes, std::vector<glm::ivec2>({glm::ivec2(32, 24)}));
        ASSERT_EQ(frame.firstImage.size(), 32u * 24u * 4u);
        int wrong = 0;
        for (size_t i = 0; i < frame.firstImage.size(); i += 4)
            if (frame.firstImage[i] != 0 || frame.firstImage[i + 1] != 255 || frame.firstImage[i + 2] != 0
                || frame.firstImage[i + 3] != 255)
                ++wrong;
        EXPECT_EQ(wrong, 0);
    }
    // The read-back gives the window its viewport back, for the outputs after it.
    ASSERT_FALSE(calls->viewports.isEmpty());
    EXPECT_EQ(calls->viewports[calls->viewports.size() - 1], "0 0 64 48");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
