#include "KavelSDK/Engine/RenderingEngineTestSupport.h"

#include "KavelSDK/Graphics/Renderer/FloatFrameTestSupport.h"

#include <KavelSDK/Device/DeviceChoices.h>
#include <KavelSDK/Engine/RenderingEngineGraphicsOutputCallback.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerRenderer.h>
#include <KavelSDK/Project/Project.h>
#include <KavelSDK/VideoProcessor/ContentArea.h>

#include <qix/containers/ObjectMap.h>

#include <glm/glm.hpp>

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

// Drawn into a frame-buffer renderer, an output mapped to a content area
// shows the area's picture at the area's resolution: the red 32 × 32 map
// fitted inside the 64 × 32 output is a square in its middle. An output
// mapped to a rasterizer shows the rasterizer's picture (the green 64 × 32
// composition over the whole output); an output the setup does not map
// shows nothing.
TEST_F(GraphicsOutputCallbacks, ProjectOutputsShowTheContentAreaOrRasterizerTheSetupMapsThemTo)
{
    auto* project = new kavel::Project();
    rendering().dataSpace.setRootObject(project, false);
    kavel::Setup& setup = project->setup;
    auto* map = new kavel::ContentMap();
    map->label.setValue("Map", false);
    map->processor.resolution.setResolution(32, 32);
    map->rootArea.placement.set(nullptr, false);
    setup.contentMaps.append(map, false);
    auto* compo = new kavel::ProcessorCompo();
    compo->label.setValue("Output", false);
    compo->processor.resolution.setResolution(64, 32);
    setup.compos.append(compo, false);
    // A layer of one colour over the whole of its target, or of its composition.
    const auto addLayer = [](qix::OwnedVector<kavel::Renderable>& into, const glm::vec4& color,
                             kavel::Element* target) {
        auto* layer = new kavel::Layer();
        into.append(layer, false);
        auto* picture = new PictureGenerator();
        picture->picture.color.setValue(color.r, color.g, color.b, color.a);
        layer->generator.set(picture, false);
        auto* drawer = new kavel::SingleLayerRenderer();
        drawer->placement.set(nullptr, false);
        drawer->target.set(target, false);
        layer->renderer.set(drawer, false);
    };
    addLayer(project->masterScene.renderables, {1.0f, 0.0f, 0.0f, 1.0f}, &map->rootArea);
    addLayer(compo->renderables, {0.0f, 1.0f, 0.0f, 1.0f}, nullptr);
    const auto mapOutput = [&setup](const char* output, kavel::Element* element) {
        auto* key = new kavel::VideoOutputDeviceChoice(output);
        auto* value = static_cast<qix::ObjectWeakPointer*>(qix::findClass("WeakPointer(Element)")->createObject());
        value->set(element, false);
        setup.outputs.qix::ObjectMap::set(key, value, false);
    };
    mapOutput("Area", &map->rootArea);
    mapOutput("Rasterized", &compo->processor);
    project->preloadAndActivate(engine, false);
    // The frame's update, as the engine runs it before drawing the windows:
    // the map's areas take their resolution from the map.
    project->callUpdate(engine->renderingContext.frameInformation);
    kavel::VideoRasterizerInfoMap& pictures = engine->videoRasterizerInfoMap;
    const qix::Ref<kavel::Renderable> formerContent(pictures.contentRenderable.get());
    pictures.contentRenderable.set(&project->masterScene, false);
    callback->projectCallback.project.set(project, false);

    const char* const names[] = {"Area", "Rasterized", "Unmapped"};
    std::vector<DrawingVideoOutputDevice*> devices;
    for (const char* name : names)
    {
        auto* device = addDevice<DrawingVideoOutputDevice>(name);
        addOutputConfiguration(configuration().additionalVideoOutputs, name);
        device->resolution.width.setValue(64, false);
        device->resolution.height.setValue(32, false);
        device->fitMode.setValue(kavel::FitMode::fitInside);
        devices.push_back(device);
    }
    enum class Shown
    {
        middleSquare,
        everywhere,
        nothing
    };
    struct Case
    {
        const char* name;
        const glm::vec4 color;
        Shown where;
    };
    const Case cases[] = {{"Area", {1.0f, 0.0f, 0.0f, 1.0f}, Shown::middleSquare},
                          {"Rasterized", {0.0f, 1.0f, 0.0f, 1.0f}, Shown::everywhere},
                          {"Unmapped", {0.0f, 0.0f, 0.0f, 0.0f}, Shown::nothing}};
    for (size_t k = 0; k < devices.size(); ++k)
    {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        ASSERT_EQ(configuration().getDeviceConfigurationName(devices[k]), c.name);
        for (size_t other = 0; other < devices.size(); ++other)
            devices[other]->mute.setValue(other != k);
        const int presentsBefore = devices[k]->numPresents;
        const std::vector<glm::vec4> pixels = offscreentest::drawFrame(
            *graphicsContext, 64, 32, glm::vec4(0.0f),
            [this](kavel::GraphicsRenderer& r) { callback->projectCallback.renderOutputs(r); },
            graphics::PixelType::clamped8Bits);
        EXPECT_EQ(devices[k]->numPresents, presentsBefore + 1);
        ASSERT_EQ(pixels.size(), 64u * 32u);
        int wrong = 0;
        for (size_t i = 0; i < pixels.size(); ++i)
        {
            const int x = static_cast<int>(i % 64);
            const bool inside = c.where == Shown::everywhere || (c.where == Shown::middleSquare && x >= 16 && x < 48);
            const glm::vec4 expected = inside ? c.color : glm::vec4(0.0f);
            if (glm::any(glm::greaterThan(glm::abs(pixels[i] - expected), glm::vec4(1.5f / 255.0f))))
                ++wrong;
        }
        EXPECT_EQ(wrong, 0);
    }

    for (DrawingVideoOutputDevice* device : devices)
        device->mute.setValue(false);
    pictures.contentRenderable.set(formerContent.get(), false);
    callback->projectCallback.project.set(nullptr, false);
    project->deactivateAndUnload();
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
