// A content map's picture taken back out of the processor composition that
// an output of its setup shows it in, read back from the graphics card: cut
// from that composition's picture through the layer's placement, without
// rendering the map again; the map's own picture when no composition shows
// it; none outside a setup.

#include "KavelSDK/VideoProcessor/ContentMapTestSupport.h"

#include <KavelSDK/Device/DeviceChoices.h>
#include <KavelSDK/Project/Setup.h>

#include <qix/containers/ObjectMap.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace contentmaptest;

constexpr glm::vec4 red{1.0f, 0.0f, 0.0f, 1.0f};
constexpr glm::vec4 green{0.0f, 1.0f, 0.0f, 1.0f};
constexpr Rgba redPixel{255, 0, 0, 255};
constexpr Rgba greenPixel{0, 255, 0, 255};

// Shows the picture of the rasterizer its "processor" names, as the info
// map it is given has it.
class ExtractTestMapGenerator : public kavel::LayerGenerator
{
public:
    qix::WeakPointer<kavel::VideoRasterizer> processor;
    kavel::VideoRasterizerInfoMap* source = nullptr;

    kavel::Texture* getTexture() override
    {
        kavel::VideoRasterizer* shown = processor.get();
        return shown != nullptr && source != nullptr ? source->getTexture(*shown) : nullptr;
    }
    glm::vec2 getResolution() const override
    {
        const kavel::VideoRasterizer* shown = processor.get();
        return shown != nullptr ? shown->getResolution() : glm::vec2(0.0f);
    }
    glm::vec2 getSize() const override { return glm::vec2(0.0f); }

    QIX_CLASS(ExtractTestMapGenerator, LayerGenerator, .members = {{QIX_MEMBER(processor)}})
};

class ExtractTestClasses : public qix::Library
{
public:
    ExtractTestClasses() { declare<ExtractTestMapGenerator>(); }
    juce::String getName() const override { return "ExtractTest"; }
};

// A setup under the root holding a 64 × 64 map, red on its left half and
// green on its right, and a 128 × 128 processor composition whose one layer
// shows the map's picture placed at half its size; the output "Wall" shows
// the composition.
class ExtractedPictures : public ContentMapTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        ContentMapTest::addLibraries(top);
        top.addSubLibrary(new ExtractTestClasses());
    }

    void makeSetup()
    {
        makeRoot();
        setup = append<kavel::Setup>(root->children);
        map = append<kavel::ContentMap>(setup->contentMaps);
        map->label.setValue("Map", false);
        map->processor.resolution.setResolution(64, 64);
        map->rootArea.placement.set(nullptr, false);
        addLayer("red", red, addArea(map->rootArea, "Left", placedBy(0.5f, 1.0f)));
        addLayer("green", green, addArea(map->rootArea, "Right", placedBy(0.5f, 1.0f, 0.5f)));
        counter = append<processorcompotest::RenderCountingContent>(scene->renderables);

        compo = append<kavel::ProcessorCompo>(setup->compos);
        compo->label.setValue("Output", false);
        compo->processor.resolution.setResolution(128, 128);
        auto* showing = append<kavel::Layer>(compo->renderables);
        shower = put<ExtractTestMapGenerator>(showing->generator);
        shower->processor.set(&map->processor, false);
        auto* placed = put<kavel::SingleLayerRenderer>(showing->renderer);
        put<processorcompotest::HalfTestPlacement>(placed->placement);

        auto* key = static_cast<kavel::VideoOutputDeviceChoice*>(
            kavel::VideoOutputDeviceChoice::getStaticClass()->createObject());
        key->setValue("Wall", false);
        wallEntry = static_cast<qix::ObjectWeakPointer*>(qix::findClass("WeakPointer(Element)")->createObject());
        wallEntry->set(&compo->processor, false);
        setup->outputs.qix::ObjectMap::set(key, wallEntry, false);
    }

    void startShown()
    {
        start();
        shower->source = shown.get();
    }

    // The texture read texel for texel at the map's size.
    std::vector<Rgba> readAtMapSize(kavel::Texture* texture) { return read(texture, 64, 64); }

    static void expectRedThenGreen(const std::vector<Rgba>& pixels)
    {
        ASSERT_EQ(pixels.size(), 64u * 64u);
        offscreentest::expectPixels(
            pixels, 64, [](int x, int) { return x < 32 ? redPixel : greenPixel; }, 1);
    }

    kavel::Setup* setup = nullptr;
    kavel::ContentMap* map = nullptr;
    kavel::ProcessorCompo* compo = nullptr;
    ExtractTestMapGenerator* shower = nullptr;
    qix::ObjectWeakPointer* wallEntry = nullptr;
    processorcompotest::RenderCountingContent* counter = nullptr;
};

TEST_F(ExtractedPictures, AMapShownByAnOutputsCompositionIsCutFromThatCompositionsPicture)
{
    makeSetup();
    startShown();
    nextFrame();
    // The map's picture first, read texel for texel by the composition's layer.
    ASSERT_NE(shown->getTexture(map->processor), nullptr);
    shown->getInfo(map->processor).frameBufferRenderer.setSamplingParameters(texelForTexel());
    kavel::Texture* output = shown->getTexture(compo->processor);
    ASSERT_NE(output, nullptr);
    shown->getInfo(compo->processor).frameBufferRenderer.setSamplingParameters(texelForTexel());
    ASSERT_EQ(counter->renders, 1) << "the composition drew the map's picture of the frame";
    // The composition shows the map in a quarter of its picture: the rest is black.
    const std::vector<Rgba> composed = read(output, 128, 128);
    ASSERT_EQ(composed.size(), 128u * 128u);
    int coloured = 0;
    for (const Rgba& p : composed)
        if (p[0] > 128 || p[1] > 128)
            ++coloured;
    EXPECT_EQ(coloured, 64 * 64);

    // The next frame the map's own picture is out of date: taking it out of
    // the composition's picture renders nothing.
    nextFrame();
    kavel::Texture* extracted = shown->getExtractedTexture(map->processor, false);
    EXPECT_EQ(extracted, &shown->getInfo(map->processor).extractedTexture);
    expectRedThenGreen(readAtMapSize(extracted));
    EXPECT_EQ(counter->renders, 1) << "no second render of the map";
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ExtractedPictures, WithoutCompositionShowingItTheMapGivesItsOwnPicture)
{
    makeSetup();
    wallEntry->set(nullptr, false);
    startShown();
    nextFrame();
    kavel::Texture* extracted = shown->getExtractedTexture(map->processor, false);
    ASSERT_NE(extracted, nullptr);
    shown->getInfo(map->processor).frameBufferRenderer.setSamplingParameters(texelForTexel());
    EXPECT_EQ(extracted, shown->getTexture(map->processor));
    expectRedThenGreen(readAtMapSize(extracted));
    EXPECT_EQ(counter->renders, 1);

    // A map outside every setup has none.
    auto* loose = addMap("Loose", 64, 64);
    EXPECT_EQ(shown->getExtractedTexture(loose->processor, false), nullptr);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
