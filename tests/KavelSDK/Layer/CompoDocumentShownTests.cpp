// A composition document shown in the output window: the document on the
// rendering side's data tree, a graphics user that preloads and activates its
// composition, the composition as the engine's shown generator, one step of
// the rendering service, and the window read back from the X server.

#include "KavelSDK/Engine/RenderingServiceTestSupport.h"
#include "KavelSDK/Engine/WindowReadBack.h"
#include "KavelSDK/Layer/LayerTestSupport.h"
#include "qix/ServiceTestSupport.h"

#include <KavelSDK/Engine/RenderingEngine.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/Layer/Compo.h>

#include <platform/GlxGraphics.h>

#include <qix/state/TransactionBuilder.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using layertest::put;
using renderingservicetest::ServiceTestVideoOutputDevice;

class CompoDocumentTestLibrary : public qix::Library
{
public:
    CompoDocumentTestLibrary()
    {
        addSubLibrary(new renderingservicetest::RenderingServiceTestLibrary());
        addSubLibrary(new layertest::LayerTestClasses());
    }
    juce::String getName() const override { return "CompoDocumentTest"; }
};

class CompoDocumentShown : public renderingservicetest::RenderingServiceTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new CompoDocumentTestLibrary(); }

    ServiceTestVideoOutputDevice* findOutput()
    {
        kavel::RenderingEngine* started = engine();
        for (int i = 0; started != nullptr && i < started->devices.size(); ++i)
            if (auto* device = dynamic_cast<ServiceTestVideoOutputDevice*>(started->devices.getElement(i)))
                return device;
        return nullptr;
    }

    // A layer of a uniform picture over the part of the target the
    // homography gives.
    static void addLayer(kavel::Compo& compo, const glm::vec4& color, const glm::mat3& homography)
    {
        auto* layer = new kavel::Layer();
        compo.renderables.append(layer, true);
        auto* generator = put<layertest::PipelineUniformGenerator>(layer->generator);
        generator->resolution = {640.0f, 480.0f};
        generator->picture.color.setValue(color.r, color.g, color.b, color.a);
        auto* single = put<kavel::SingleLayerRenderer>(layer->renderer);
        auto* placement = put<layertest::TreeTestPlacement>(single->placement);
        placement->homography.setMatrix(homography);
    }
};

// The 640 × 480 composition fitted inside the 1920 × 1080 window: the middle
// 1440 × 1080, black on both sides; a red layer on its top-left quarter, a
// blue one on its bottom-right quarter, the green background elsewhere.
TEST_F(CompoDocumentShown, TheDocumentsCompositionShowsFittedInsideTheWindow)
{
    testProgram().adjust = [](kavel::EngineConfiguration& c) {
        c.general.autoWindowGlobalBounds.setValue(false, true);
    };
    ASSERT_TRUE(startService());
    ServiceTestVideoOutputDevice* output = findOutput();
    ASSERT_NE(output, nullptr);
    kavel::RenderingEngine& started = *engine();
    graphics::X11GraphicsWindow* window = renderingservicetest::windowAt(started, 0);
    ASSERT_NE(window, nullptr);

    // The rendering side's copy of the data tree, once the data service has
    // mirrored it.
    EXPECT_TRUE(servicetest::eventually([&] {
        EXPECT_TRUE(rendering().stepOnce());
        return rendering().dataSpace.getDataRoot() != nullptr;
    }));
    kavel::DataRootDirectory* root = rendering().dataSpace.getDataRoot();
    ASSERT_NE(root, nullptr);
    auto* document = new kavel::Document(juce::File("/nowhere/Show.compo"), kavel::LayerGenerator::getStaticClass());
    root->unsavedDocuments.append(document, true);
    auto* compo = new kavel::Compo();
    compo->processor.resolution.setResolution(640, 480);
    compo->background.setValue(0.0, 1.0, 0.0, 1.0);
    addLayer(*compo, {1.0f, 0.0f, 0.0f, 1.0f}, glm::mat3(0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f));
    addLayer(*compo, {0.0f, 0.0f, 1.0f, 1.0f}, glm::mat3(0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.5f, 0.5f, 1.0f));
    document->content.set(compo, true);

    document->addGraphicsUser();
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
    document->removeGraphicsUser();
    stopService();
}
} // namespace KAVEL_TEST_UNIT
} // namespace
