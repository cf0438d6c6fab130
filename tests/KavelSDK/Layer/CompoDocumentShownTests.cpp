// A composition document shown in the output window: a ".compo" document
// written into a media folder, opened by the data service on its thread, its
// copy on the rendering side given a graphics user that preloads and
// activates its composition, the composition as the engine's shown
// generator, one step of the rendering service, and the window read back
// from the X server.

#include "KavelSDK/Engine/RenderingServiceTestSupport.h"
#include "KavelSDK/Engine/WindowReadBack.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "qix/ServiceTestSupport.h"

#include <KavelSDK/Engine/RenderingEngine.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataServiceConfiguration.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileReference.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerRenderer.h>

#include <Plugins/Layer/Generator/UniformLayerGenerator.h>
#include <Plugins/Layer/Placement/Parametric2dPlacement.h>
#include <Plugins/Layer/Placement/Placement2dScale.h>

#include <platform/GlxGraphics.h>

#include <qix/state/TransactionBuilder.h>
#include <qix/values/Color.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
// The rendering service test's program whose data service starts with one
// media directory "Media" over the test's folder.
class MediaServiceTestProgram : public renderingservicetest::ServiceTestProgram
{
public:
    explicit MediaServiceTestProgram(juce::File folder) : media(std::move(folder)) {}

    bool loadDataConfiguration(qix::ExecutionContext& /*context*/, qix::Object& configuration,
                               const juce::StringArray& /*builtinContentNames*/,
                               const juce::File& /*contentDirectory*/) override
    {
        dynamic_cast<kavel::DataServiceConfiguration&>(configuration).addMediaDirectory("Media", media, false);
        return true;
    }

protected:
    qix::Object* makeDataServiceConfiguration() override { return KavelProgram::makeDataServiceConfiguration(); }

private:
    const juce::File media;
};

// The test devices, the SDK's modules, the control plug-in's video outputs
// and the layer plug-in: no test class stands in for one of the plug-ins'.
class CompoDocumentShown : public renderingservicetest::RenderingServiceTest
{
protected:
    void SetUp() override
    {
        RenderingServiceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NE(layerplugintest::addLayerPlugin(qix::TopLevelLibrary::getInstance()), nullptr);
        media = juce::File::getSpecialLocation(juce::File::tempDirectory)
                    .getNonexistentChildFile("kavel-compo-document", "");
        ASSERT_TRUE(media.createDirectory());
        program.reset();
        program = std::make_unique<MediaServiceTestProgram>(media);
    }

    void TearDown() override
    {
        // The services read the libraries: they stop before the plug-in goes.
        endProgram();
        layerplugintest::removeLayerPlugin(qix::TopLevelLibrary::getInstance());
        RenderingServiceTest::TearDown();
        if (media != juce::File())
            media.deleteRecursively();
    }

    void onDataThread(const std::function<void()>& call) { program->dataService.get()->runOnServiceThread(call); }

    // The device of "Tarn Output", the control plug-in's standard output.
    kavel::VideoOutputDevice* findOutput()
    {
        kavel::RenderingEngine* started = engine();
        kavel::VideoOutputDeviceConfiguration* tarn =
            started != nullptr ? started->configuration.builtinVideoOutputs.getElement(0) : nullptr;
        return tarn != nullptr ? dynamic_cast<kavel::VideoOutputDevice*>(tarn->getDevice()) : nullptr;
    }

    // A layer of the plug-in's uniform generator in that colour, half the
    // composition's size, centred on the point (fractions of the composition
    // from its top-left corner).
    static void addLayer(kavel::Compo& compo, const glm::vec4& color, const glm::vec2& centre)
    {
        auto* layer = new kavel::Layer();
        compo.renderables.append(layer, false);
        auto* generator = new kavel::UniformLayerGenerator();
        layer->generator.set(generator, false);
        if (auto* colour = dynamic_cast<qix::ColorWithAlpha*>(generator->getVariableByName("color")))
            colour->setValue(color.r, color.g, color.b, color.a);
        auto* single = new kavel::SingleLayerRenderer();
        layer->renderer.set(single, false);
        auto* placement = new kavel::Parametric2dPlacement();
        single->placement.set(placement, false);
        auto* size = new kavel::SizePlacement2dScale();
        placement->scale.set(size, false);
        size->size.setSize(0.5, 0.5, false);
        placement->position.setPoint(centre, false);
    }

    // Writes the document of a 640 × 480 composition with a green
    // background, a red layer on its top-left quarter and a blue one on its
    // bottom-right quarter, as the document saving writes it.
    ::testing::AssertionResult writeCompoDocument(const juce::File& native)
    {
        auto* compo = new kavel::Compo();
        compo->processor.resolution.setResolution(640, 480);
        compo->background.setValue(0.0, 1.0, 0.0, 1.0);
        addLayer(*compo, {1.0f, 0.0f, 0.0f, 1.0f}, {0.25f, 0.25f});
        addLayer(*compo, {0.0f, 0.0f, 1.0f, 1.0f}, {0.75f, 0.75f});
        const qix::Ref<kavel::Document> document(kavel::Document::createDocumentFor(compo, "Show"));
        if (document.get() == nullptr)
        {
            const qix::Ref<kavel::Compo> dropped(compo);
            return ::testing::AssertionFailure() << "a composition has no document class";
        }
        qix::ExecutionContext context;
        if (!document->writeDocumentFile(context, native))
            return ::testing::AssertionFailure() << "not written";
        return ::testing::AssertionSuccess();
    }

    // On the rendering side: the copy of the document at the media path, or none.
    kavel::Document* mirroredDocument(const juce::String& name)
    {
        auto* root = dynamic_cast<kavel::DataRootDirectory*>(rendering().dataSpace.getDataRoot());
        kavel::File* directory = root != nullptr ? root->mediaDirectories.findChild("Media") : nullptr;
        return directory != nullptr ? dynamic_cast<kavel::Document*>(directory->findChild(name)) : nullptr;
    }

    juce::File media;
};

// The 640 × 480 composition fitted inside the 1920 × 1080 window: the middle
// 1440 × 1080, black on both sides; its red layer's centre, its blue layer's
// centre and its green background elsewhere.
TEST_F(CompoDocumentShown, TheDocumentsCompositionShowsFittedInsideTheWindow)
{
    ASSERT_TRUE(writeCompoDocument(media.getChildFile("Show.compo")));
    testProgram().adjust = [](kavel::EngineConfiguration& c) {
        c.general.autoWindowGlobalBounds.setValue(false, true);
    };
    ASSERT_TRUE(startService());
    kavel::VideoOutputDevice* output = findOutput();
    ASSERT_NE(output, nullptr);
    kavel::RenderingEngine& started = *engine();
    graphics::X11GraphicsWindow* window = renderingservicetest::windowAt(started, 0);
    ASSERT_NE(window, nullptr);

    // The data service finds the file in its media directory and opens it
    // for a user.
    kavel::Document* opened = nullptr;
    onDataThread([&] {
        kavel::FileReference reference;
        reference.setNativeFile(media.getChildFile("Show.compo"));
        opened = dynamic_cast<kavel::Document*>(reference.getTarget(false));
        reference.clear();
        if (opened != nullptr)
            opened->addUser(nullptr);
    });
    ASSERT_NE(opened, nullptr);
    bool openedAsComposition = false;
    onDataThread([&] {
        EXPECT_EQ(opened->getPath(), "Media/Show.compo");
        openedAsComposition = dynamic_cast<kavel::Compo*>(opened->getContent()) != nullptr;
    });
    ASSERT_TRUE(openedAsComposition) << log.joinIntoString("\n");

    // Its copy on the rendering side, once the data service has mirrored it.
    kavel::Document* copy = nullptr;
    kavel::Compo* compo = nullptr;
    EXPECT_TRUE(servicetest::eventually([&] {
        EXPECT_TRUE(rendering().stepOnce());
        copy = mirroredDocument("Show.compo");
        compo = copy != nullptr ? dynamic_cast<kavel::Compo*>(copy->getContent()) : nullptr;
        return compo != nullptr && compo->renderables.size() == 2;
    }));
    ASSERT_NE(compo, nullptr);
    EXPECT_FALSE(compo->isLoaded());

    copy->addGraphicsUser();
    EXPECT_TRUE(compo->isLoaded());
    EXPECT_TRUE(compo->isActive());
    {
        const qix::ScopedVolatileTransaction edit(&started);
        started.currentlyDiffusedLayerGenerator.set(compo, true);
    }

    std::vector<uint32_t> pixels;
    EXPECT_TRUE(servicetest::eventually([&] {
        EXPECT_TRUE(rendering().stepOnce());
        pixels = renderingenginetest::readWindowPixels(rendering().getNativeContextHost()->getDisplay().getNative(),
                                                       window->getNativeWindowHandle(), 1920, 1080);
        return !pixels.empty() && pixels[270u * 1920u + 600u] == 0xFF0000;
    }));
    ASSERT_EQ(pixels.size(), 1920u * 1080u);
    const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * 1920u + static_cast<size_t>(x)]; };
    struct Probe
    {
        const char* name;
        int x, y;
        uint32_t expected;
    };
    const Probe probes[] = {
        {"the red layer's centre", 240 + 360, 270, 0xFF0000},
        {"the blue layer's centre", 240 + 1080, 810, 0x0000FF},
        {"the background, top right", 240 + 1080, 270, 0x00FF00},
        {"the background, bottom left", 240 + 360, 810, 0x00FF00},
        {"left of the composition", 100, 540, 0x000000},
        {"right of the composition", 1800, 540, 0x000000},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(at(p.x, p.y), p.expected) << p.name;

    {
        const qix::ScopedVolatileTransaction edit(&started);
        started.currentlyDiffusedLayerGenerator.set(nullptr, true);
    }
    // The output window keeps the graphics user it took for the document it
    // showed last: the test's own goes.
    const int64_t users = copy->numGraphicsUsers.getValue();
    copy->removeGraphicsUser();
    EXPECT_EQ(copy->numGraphicsUsers.getValue(), users - 1);
    onDataThread([&] { opened->removeUser(nullptr); });
    stopService();
}
} // namespace KAVEL_TEST_UNIT
} // namespace
