#pragma once

// Compositions under test: on the layer fixture, test classes for what a
// composition meets from outside (a baker whose proxy is loaded on demand,
// a camera that recommends an aspect ratio, renderables that stand for the
// sound tracks of older documents), frames stepped by hand, and pictures read
// back from a composition's texture.

#include "KavelSDK/Layer/LayerTestSupport.h"

#include <KavelSDK/Element/ElementBaker.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Layer/Compo.h>

#include <qix/values/Integer.h>

namespace layertest
{
// The proxy of the test baker: a generator of a uniform green picture that
// counts its updates.
class ProxyTestGenerator : public kavel::LayerGenerator
{
public:
    ProxyTestGenerator() { picture.color.setValue(0.0, 1.0, 0.0, 1.0); }

    kavel::UniformTexture picture;
    int updates = 0;

    kavel::Texture* getTexture() override { return &picture; }
    glm::vec2 getResolution() const override { return {64.0f, 64.0f}; }
    glm::vec2 getSize() const override { return glm::vec2(0.0f); }
    void update(const kavel::FrameInformation& frame) override
    {
        ++updates;
        LayerGenerator::update(frame);
    }

    QIX_CLASS(ProxyTestGenerator, LayerGenerator)
};

// A baker of compositions that bakes nothing; its proxy is a test generator
// (none when `makesProxy` is off). `showProxy` loads the proxy without a
// baked file, as a baker that has one does.
class TestCompoBaker : public kavel::CompoBaker
{
public:
    bool makesProxy = true;
    int proxiesMade = 0;

    juce::String getBakedFileExtension() const override { return "test"; }
    kavel::Task* createBakeTask(juce::String& /*errorText*/) override { return nullptr; }
    kavel::Element* createProxyElement() override
    {
        if (!makesProxy)
            return nullptr;
        ++proxiesMade;
        return new ProxyTestGenerator();
    }
    bool showProxy() { return getProxySpace().setRootElement(createProxyElement(), nullptr, isProxyActive()); }
    ProxyTestGenerator* getProxy() const { return qix::Object::castTo<ProxyTestGenerator>(getProxyElement()); }

    QIX_CLASS(TestCompoBaker, CompoBaker)
};

// A camera that recommends 2:1, as a spherical camera with an unwrapper does.
class RatioTestCamera : public kavel::AffineCamera
{
public:
    bool getRecommendedAspectRatio(qix::Rational& ratio) const override
    {
        ratio.setValue(2, 1);
        return true;
    }

    QIX_CLASS(RatioTestCamera, AffineCamera, .attributes = {{"friendlyName", "\"Ratio Camera\""}})
};

// A renderable as the sound tracks of older documents were.
class SoundTrackTestRenderable : public kavel::Renderable
{
public:
    QIX_CLASS(SoundTrackTestRenderable, Renderable)
};

// A renderable that counts its renders.
class DrawCounter : public kavel::Renderable
{
public:
    int renders = 0;

    void render3d(kavel::GraphicsRenderer& /*renderer*/, kavel::LayerInterpreter& /*interpreter*/) override
    {
        ++renders;
    }

    QIX_CLASS(DrawCounter, Renderable)
};

class CompoTestClasses : public qix::Library
{
public:
    CompoTestClasses()
    {
        declare<ProxyTestGenerator>();
        declare<TestCompoBaker>();
        declare<RatioTestCamera>();
        declare<SoundTrackTestRenderable>();
        declare<DrawCounter>();
    }
    juce::String getName() const override { return "CompoTest"; }
};

// The layer fixture, its composition of 64 × 64 ("custom"), with frames
// stepped by hand.
class CompoTest : public LayerTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        LayerTest::addLibraries(top);
        top.addSubLibrary(new CompoTestClasses());
    }

    void SetUp() override
    {
        LayerTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        compo->processor.resolution.setResolution(side, side);
    }

    // A new composition of the fixture's size holding one new layer, as the
    // fixture's compo and layer; the layer's generator and renderer are the
    // caller's to give.
    void makeCompoOfOneLayer()
    {
        compo = new kavel::Compo();
        compo->label.setValue("compo", false);
        compo->processor.resolution.setResolution(side, side);
        layer = new kavel::Layer();
        layer->label.setValue("layer", false);
        compo->renderables.append(layer, false);
    }

    // The fixture's composition made again, as new.
    void remake()
    {
        task->space.clearRootElement();
        makeCompoOfOneLayer();
        generator = put<PipelineUniformGenerator>(layer->generator);
        generator->resolution = {static_cast<float>(side), static_cast<float>(side)};
        generator->picture.color.setValue(1.0, 0.0, 0.0, 1.0);
        single = put<kavel::SingleLayerRenderer>(layer->renderer);
        single->placement.set(nullptr, false);
        ASSERT_TRUE(task->space.setRootElement(compo.get(), nullptr, true));
    }

    // The next frame: the composition's tree updated for it.
    void step()
    {
        kavel::FrameInformation& frame = task->context.frameInformation;
        frame.number.setValue(frame.number.getValue() + 1, false);
        compo->callUpdate(frame);
    }

    // The composition's picture this frame, drawn over a transparent frame
    // in replace mode, rows from the top; empty when it has none.
    std::vector<Rgba> readCompo() { return readTexture(compo->updateTexture()); }
    std::vector<Rgba> readTexture(kavel::Texture* texture)
    {
        if (texture == nullptr)
            return {};
        return renderFrame([texture](kavel::GraphicsRenderer& renderer) { renderer.drawTexture(texture, 1.0); });
    }
};
} // namespace layertest
