// The layer pipeline on the rendering service: the mask compositor read
// back on the GPU, and the life cycle of generators and modifiers in an
// element space.

#include "KavelSDK/Element/ElementTestSupport.h"
#include "KavelSDK/Layer/LayerPipelineTestSupport.h"
#include "KavelSDK/Layer/LayerShadingTestSupport.h"

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Layer/LayerModifier.h>
#include <KavelSDK/Layer/Mask.h>

#include <graphics/GLGraphicsContext.h>

#include <qix/state/Message.h>
#include <qix/state/ObjectSpace.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using layertest::PipelineMask;
using layertest::PipelineModifier;
using Mode = kavel::MaskBlendingMode;

constexpr int side = 4;

class LayerPipelineRendering : public elementtest::ElementTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override { top.addSubLibrary(new layertest::PipelineTestClasses()); }

    graphics::GLGraphicsContext& gpu()
    {
        return *dynamic_cast<graphics::GLGraphicsContext*>(program->rendering()->graphicsContext.get());
    }

    // A modifier whose compositor draws on the service's context.
    qix::Ref<PipelineModifier> makeModifier(double intensity = 1.0)
    {
        qix::Ref<PipelineModifier> modifier(new PipelineModifier());
        modifier->intensity.setValue(intensity, false);
        modifier->maskCompositor.frameBuffer.initialize(&gpu(), modifier.get(), {}, false);
        return modifier;
    }
    static PipelineMask* addMask(PipelineModifier& modifier, int64_t mode, double level, double opacity = 1.0)
    {
        const auto made = layertest::makeDeclared<PipelineMask>();
        PipelineMask* mask = made.get();
        mask->blendingMode.setValue(mode);
        mask->setLevel(level);
        mask->opacity.setValue(opacity, false);
        modifier.masks.append(mask, false);
        return mask;
    }

    // The mask value (red) of the texture drawn over a small target.
    float readMask(kavel::Texture* texture)
    {
        layertest::PipelineMaskProbe probe;
        probe.mask.set(texture, false);
        const auto pixels = layertest::drawFrame(gpu(), side, side, glm::vec4(0.5f),
                                                 [&probe](kavel::ConcreteGraphicsRenderer& renderer) {
                                                     renderer.pushBlendingMode(kavel::BlendingMode::replace);
                                                     renderer.drawTexture(&probe, 1.0);
                                                     renderer.popBlendingMode();
                                                 });
        EXPECT_FALSE(reportedAnError());
        return pixels.empty() ? -1.0f : pixels[pixels.size() / 2].r;
    }
    bool reportedAnError() const
    {
        for (const juce::String& line : reported)
            if (line.startsWith("error"))
                return true;
        return false;
    }

    kavel::SimpleCanvas canvas = [] {
        kavel::SimpleCanvas c;
        c.resolution = {static_cast<float>(side), static_cast<float>(side)};
        return c;
    }();
    kavel::UniformTexture picture;
    kavel::LayerTexture input{&picture, nullptr, &canvas};
};

TEST_F(LayerPipelineRendering, TheCompositeMaskIsTheFullMaskASimpleMaskOrTheMasksDrawnTogether)
{
    struct MaskSpec
    {
        int64_t mode;
        double level;
        double opacity;
        bool active = true;
        bool valid = true;
    };
    struct Case
    {
        const char* name;
        double intensity;
        std::vector<MaskSpec> masks;
        float expected;
        // "full", "direct" or "rendered".
        const char* path;
    };
    const Case cases[] = {
        {"no mask", 0.7, {}, 0.7f, "full"},
        {"only an inactive mask", 0.7, {{Mode::add, 0.6, 1.0, false}}, 0.7f, "full"},
        {"one add mask", 0.5, {{Mode::add, 0.6, 0.5}}, 0.15f, "direct"},
        {"one replace mask", 1.0, {{Mode::replace, 0.4, 1.0}}, 0.4f, "direct"},
        {"one remove mask", 0.8, {{Mode::remove, 0.6, 1.0}}, 0.8f, "full"},
        {"one multiply mask", 0.8, {{Mode::multiply, 0.6, 1.0}}, 0.8f, "full"},
        {"one invalid add mask", 1.0, {{Mode::add, 0.6, 1.0, true, false}}, 0.6f, "rendered"},
        {"add then remove", 1.0, {{Mode::add, 0.6, 1.0}, {Mode::remove, 0.25, 1.0}}, 0.35f, "rendered"},
        {"add then replace", 1.0, {{Mode::add, 0.6, 1.0}, {Mode::replace, 0.2, 1.0}}, 0.2f, "rendered"},
        {"add then multiply", 1.0, {{Mode::add, 0.6, 1.0}, {Mode::multiply, 0.5, 1.0}}, 0.3f, "rendered"},
        {"two adds at half", 0.5, {{Mode::add, 0.6, 1.0}, {Mode::add, 0.2, 1.0}}, 0.4f, "rendered"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto modifier = makeModifier(c.intensity);
        std::vector<PipelineMask*> masks;
        for (const MaskSpec& spec : c.masks)
        {
            PipelineMask* mask = addMask(*modifier, spec.mode, spec.level, spec.opacity);
            mask->valid = spec.valid;
            if (!spec.active)
                mask->setActivation(qix::ActivationState::inactive);
            masks.push_back(mask);
        }
        kavel::Texture* composite = modifier->applyMasks(input);
        const std::string path = c.path;
        kavel::MaskCompositor& compositor = modifier->maskCompositor;
        if (path == "full")
            EXPECT_EQ(composite, &compositor.fullMask);
        else
        {
            ASSERT_EQ(composite, &compositor.normalizeMask);
            EXPECT_EQ(compositor.normalizeMask.maskTexture.get() == &masks[0]->grey, path == "direct");
            EXPECT_FALSE(compositor.normalizeMask.invert.getValue());
        }
        EXPECT_EQ(compositor.frameBuffer.frameBuffer != nullptr, path == "rendered") << "drawn only when needed";
        if (path == "direct")
        {
            EXPECT_EQ(masks[0]->lastMaskTexture.get(), &masks[0]->grey);
        }
        EXPECT_NEAR(readMask(composite), c.expected, 0.01f);
        modifier->maskCompositor.frameBuffer.release();
    }
}

TEST_F(LayerPipelineRendering, MasksAreDrawnAgainOnlyWhenTheyTheirVectorOrTheirCountChange)
{
    const auto modifier = makeModifier();
    PipelineMask* first = addMask(*modifier, Mode::add, 0.6);
    PipelineMask* second = addMask(*modifier, Mode::remove, 0.25);
    PipelineMask* third = addMask(*modifier, Mode::add, 0.1);
    third->setActivation(qix::ActivationState::inactive);

    EXPECT_NEAR(readMask(modifier->applyMasks(input)), 0.35f, 0.01f);
    ASSERT_EQ(first->texturesAsked, 1);

    // Unchanged: nothing drawn, and every mask says so.
    first->frameProfileRendered.setValue(true, false);
    second->frameProfileRendered.setValue(true, false);
    EXPECT_NEAR(readMask(modifier->applyMasks(input)), 0.35f, 0.01f);
    EXPECT_EQ(first->texturesAsked, 1);
    EXPECT_FALSE(first->frameProfileRendered.getValue());
    EXPECT_FALSE(second->frameProfileRendered.getValue());

    // One mask changes.
    second->opacity.setValue(0.0, true);
    EXPECT_NEAR(readMask(modifier->applyMasks(input)), 0.6f, 0.01f);
    EXPECT_EQ(first->texturesAsked, 2);

    // One more mask is active.
    third->setActivation(qix::ActivationState::active);
    EXPECT_NEAR(readMask(modifier->applyMasks(input)), 0.7f, 0.01f);
    EXPECT_EQ(first->texturesAsked, 3);
    EXPECT_EQ(third->texturesAsked, 1);
}

TEST_F(LayerPipelineRendering, ACanvasWithoutUsablePixelsFallsBackToTheFullMask)
{
    const float huge = 1e12f;
    const float infinite = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const glm::vec2 resolutions[] = {{infinite, 4.0f}, {huge, huge}, {nan, nan}, {0.0f, 0.0f}, {-8.0f, 4.0f}};
    for (const glm::vec2& resolution : resolutions)
    {
        SCOPED_TRACE(testing::Message() << resolution.x << " x " << resolution.y);
        const auto modifier = makeModifier(0.75);
        addMask(*modifier, Mode::add, 0.6);
        addMask(*modifier, Mode::remove, 0.25);
        kavel::SimpleCanvas broken;
        broken.resolution = resolution;
        kavel::Texture* composite = modifier->applyMasks({&picture, nullptr, &broken});
        EXPECT_EQ(composite, &modifier->maskCompositor.fullMask);
        EXPECT_NEAR(readMask(composite), 0.75f, 0.01f);
    }
}

TEST_F(LayerPipelineRendering, AModifiersMaskRendererLivesFromPreloadToUnload)
{
    elementtest::TestElement* root = makeTree({});
    auto* modifier = new PipelineModifier();
    root->part.set(modifier, false);
    EXPECT_FALSE(modifier->maskCompositor.frameBuffer.renderer);
    setRoot(root);
    ASSERT_TRUE(modifier->isLoaded());
    EXPECT_TRUE(modifier->maskCompositor.frameBuffer.renderer);
    EXPECT_EQ(modifier->maskCompositor.frameBuffer.owner.get(), modifier);
    addMask(*modifier, Mode::add, 0.5);
    addMask(*modifier, Mode::add, 0.1);
    EXPECT_NEAR(readMask(modifier->applyMasks(input)), 0.6f, 0.01f);
    EXPECT_NE(modifier->maskCompositor.frameBuffer.frameBuffer, nullptr);
    modifier->unload(false);
    EXPECT_EQ(modifier->maskCompositor.frameBuffer.frameBuffer, nullptr);
    task->space.clearRootElement();
}

TEST_F(LayerPipelineRendering, TheFirstOutputOfAGeneratorTheLifeCycleLeftAloneLoadsAndUpdatesIt)
{
    elementtest::TestElement* root = makeTree({});
    auto* generator = new layertest::PipelineUniformGenerator();
    generator->loading.setValue(qix::ActivationState::inactive);
    root->part.set(generator, false);
    setRoot(root);
    ASSERT_FALSE(generator->isLoaded());
    ASSERT_NE(generator->getFrameInformation(), nullptr);

    EXPECT_EQ(generator->updateTexture(), generator->getOutputTexture());
    EXPECT_TRUE(generator->isLoaded());
    EXPECT_EQ(generator->updates, 1);
    task->space.clearRootElement();
}

TEST_F(LayerPipelineRendering, TheOutputCarriesThePicturesHelpersThenTheActiveModifiersMasksAndModifiers)
{
    program->rendering()->setCollectHelpers(true);
    const qix::Ref<layertest::PipelineUniformGenerator> generator(new layertest::PipelineUniformGenerator());
    kavel::Element drawsOnPicture;
    auto* modifier = layertest::append<PipelineModifier>(generator->modifiers);
    auto* mask = addMask(*modifier, Mode::add, 0.5);
    auto* off = layertest::append<PipelineModifier>(generator->modifiers);
    off->setActivation(qix::ActivationState::inactive);
    addMask(*off, Mode::add, 0.5);

    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        generator->picture.clearHelpers();
        generator->picture.addHelper(drawsOnPicture);
        kavel::Texture* output = generator->updateTexture();
        ASSERT_NE(output, nullptr);
        std::vector<const qix::Object*> helpers;
        for (const kavel::HelperRecord& record : output->getHelpers())
            helpers.push_back(record.element.get());
        EXPECT_EQ(helpers, (std::vector<const qix::Object*>{&drawsOnPicture, mask, modifier}));
    }
    program->rendering()->setCollectHelpers(false);
}

// Records whether each change inside the watched object is made inside a
// volatile transaction of the space.
struct VolatileWrites : qix::ObjectSpaceView
{
    const qix::Object* watched = nullptr;
    std::vector<bool> volatileFlags;

    void objectCreated(qix::Object*) override {}
    void objectChanged(qix::Object* object) override
    {
        if (object->isInside(watched, false))
            volatileFlags.push_back(getSpace()->isInsideVolatileTransaction());
    }
};

TEST_F(LayerPipelineRendering, TheSourceSizeAndFormatAreWrittenWithoutAnUndoStep)
{
    qix::StoreMessageProcessor target;
    task->space.enableTransactions(&target);
    auto* view = new VolatileWrites();
    task->space.addView(view);
    elementtest::TestElement* root = makeTree({});
    auto* generator = new layertest::PipelineExternalGenerator();
    root->part.set(generator, false);
    setRoot(root);
    view->watched = generator;
    view->volatileFlags.clear();

    generator->setSourceResolution(1280, 720);
    generator->updateAlphaFromFormat(graphics::PixelFormat::createStandard(true));
    EXPECT_EQ(generator->sourceResolution.width.getValue(), 1280);
    EXPECT_TRUE(generator->alphaLayer.getValue());
    ASSERT_FALSE(view->volatileFlags.empty());
    EXPECT_EQ(std::count(view->volatileFlags.begin(), view->volatileFlags.end(), false), 0);

    task->space.removeView(view);
    delete view;
    task->space.clearRootElement();
    task->space.enableTransactions(nullptr);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
