// Processor compositions: the chain their rasterizer runs over each picture,
// the rasterizer's answers for them, the rendered post-processors and the
// mouse cross read back from the graphics card, the layer that shows a
// rasterizer, and the composition's members, older documents and visibility.

#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/VideoProcessor/ProcessorCompoTestSupport.h"

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Renderable/Renderable.h>
#include <KavelSDK/Stage/VideoProjector.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace processorcompotest;

using ProcessorCompos = ProcessorCompoTest;

constexpr int chainWidth = 256;
constexpr int chainHeight = 144;

TEST_F(ProcessorCompos, ThePictureGoesThroughModifiersPostProcessorOpacityAndMonitorInThatOrder)
{
    GreenTestModifier* modifier = nullptr;
    AnsweringTestPostProcessor* post = nullptr;
    kavel::UniformTexture blue;
    blue.color.setValue(0.0, 0.0, 1.0, 1.0);
    const auto addModifier = [&] {
        modifier = static_cast<GreenTestModifier*>(GreenTestModifier::getStaticClass()->createObject());
        compo->modifiers.append(modifier, true);
    };
    const auto addPostProcessor = [&](kavel::Texture* answer) {
        post = put<AnsweringTestPostProcessor>(compo->customPostProcessor);
        post->answer = answer;
    };
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        Rgba expected;
        int tolerance;
        // What the post-processor must have been given; none: not checked.
        std::function<kavel::Texture*()> postInput;
    };
    const Case cases[] = {
        {"nothing to do: the rasterized picture", [] {}, {255, 0, 0, 255}, 0, nullptr},
        {"opacity 0.5 halves it, premultiplied",
         [&] { compo->opacity.setValue(0.5, true); },
         {128, 0, 0, 128},
         1,
         nullptr},
        {"the modifier runs before the post-processor, whose answer is shown",
         [&] {
             addModifier();
             addPostProcessor(&blue);
         },
         {0, 0, 255, 255},
         0,
         [&] { return static_cast<kavel::Texture*>(&modifier->green); }},
        {"a post-processor answering none leaves the modified picture",
         [&] {
             addModifier();
             addPostProcessor(nullptr);
         },
         {0, 255, 0, 255},
         0,
         [&] { return static_cast<kavel::Texture*>(&modifier->green); }},
        {"the monitor in black answers black",
         [&] { compo->signalMonitor.signalMode.setValue(kavel::VideoSignalMode::black); },
         {0, 0, 0, 255},
         0,
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        modifier = nullptr;
        post = nullptr;
        makeCompo(chainWidth, chainHeight);
        ASSERT_FALSE(HasFatalFailure());
        c.arrange();
        expectUniform(read(step(), chainWidth, chainHeight), chainWidth, chainHeight, c.expected, c.tolerance);
        if (c.postInput)
        {
            ASSERT_NE(post, nullptr);
            EXPECT_EQ(post->calls, 1);
            EXPECT_EQ(post->received, c.postInput());
        }
    }

    // A plain composition's rasterizer runs no chain.
    const qix::Ref<kavel::Compo> plain(new kavel::Compo());
    EXPECT_EQ(plain->processor.postProcess(&blue, nullptr), &blue);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ProcessorCompos, TheRasterizerRendersEveryFrameWhereAPlainCompositionsDoesNot)
{
    struct Case
    {
        const char* name;
        bool processor;
        int rendersAfterThreeFrames;
    };
    const Case cases[] = {{"a processor composition", true, 3}, {"a plain composition", false, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        output.reset();
        task->space.clearRootElement();
        compo = nullptr;
        qix::Ref<kavel::Compo> shown(c.processor ? new kavel::ProcessorCompo() : new kavel::Compo());
        shown->processor.resolution.setResolution(16, 16);
        auto* counter = new RenderCountingContent();
        shown->renderables.append(counter, false);
        ASSERT_TRUE(task->space.setRootElement(shown.get(), nullptr, true));
        kavel::VideoRasterizerInfoMap map;
        map.contentRenderable.set(&shown->renderableScene, false);
        map.setOwner(&gpu(), shown.get());
        kavel::FrameInformation& frame = task->context.frameInformation;
        for (int i = 0; i < 3; ++i)
        {
            frame.number.setValue(frame.number.getValue() + 1, false);
            shown->callUpdate(frame);
            map.update(frame.number.getValue());
            EXPECT_NE(map.getTexture(shown->processor), nullptr);
        }
        EXPECT_EQ(counter->renders, c.rendersAfterThreeFrames);
        if (c.processor)
            EXPECT_EQ(shown->processor.getChangeCount(), static_cast<uint64_t>(frame.number.getValue()));
        map.releaseAll();
        task->space.clearRootElement();
    }
}

TEST_F(ProcessorCompos, TheRasterizerIsNamedAfterTheElementHoldingItsProcessorComposition)
{
    const qix::Ref<kavel::VideoProjector> projector(
        static_cast<kavel::VideoProjector*>(kavel::VideoProjector::getStaticClass()->createObject()));
    projector->label.setValue("Left Projector", false);
    const qix::Ref<CompoHolderTestElement> holder(
        static_cast<CompoHolderTestElement*>(CompoHolderTestElement::getStaticClass()->createObject()));
    holder->label.setValue("Holder", false);
    const qix::Ref<kavel::ProcessorCompo> alone(new kavel::ProcessorCompo());
    alone->label.setValue("[Main] Output", false);
    const qix::Ref<kavel::Compo> plain(new kavel::Compo());
    plain->label.setValue("[Plain]", false);
    struct Case
    {
        const char* name;
        const kavel::CompoVideoRasterizer* rasterizer;
        const char* expected;
    };
    const Case cases[] = {
        {"held by a projector", &projector->processor.processor, "Left Projector"},
        {"held by another element", &holder->output.processor, "Holder"},
        {"held by no element: its own name without brackets", &alone->processor, "Main Output"},
        {"a plain composition: its name without brackets", &plain->processor, "Plain"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.rasterizer->getFriendlyName(), c.expected);
    }
}

TEST_F(ProcessorCompos, TheRasterizerDrawsTheCompositionsOwnSceneWhateverTheMapRenders)
{
    makeCompo(32, 32);
    ASSERT_FALSE(HasFatalFailure());
    // The map is told to render something else.
    const qix::Ref<RenderCountingContent> other(
        static_cast<RenderCountingContent*>(RenderCountingContent::getStaticClass()->createObject()));
    output->contentRenderable.set(other.get(), false);
    expectUniform(read(step(), 32, 32), 32, 32, {255, 0, 0, 255}, 0);
    EXPECT_EQ(other->renders, 0);
}

TEST_F(ProcessorCompos, ARenderedPostProcessorSetsUpOnceAndTakesANewSizeAtTheFollowingFrame)
{
    makeCompo(chainWidth, chainHeight);
    ASSERT_FALSE(HasFatalFailure());
    auto* post = put<SizeRecordingPostProcessor>(compo->customPostProcessor);
    EXPECT_FALSE(post->isReady);
    const glm::ivec2 defaultSize(static_cast<int>(graphics::FrameBufferParameters().width.getValue()),
                                 static_cast<int>(graphics::FrameBufferParameters().height.getValue()));
    expectUniform(read(step(), chainWidth, chainHeight), chainWidth, chainHeight, {255, 0, 0, 255}, 0);
    EXPECT_TRUE(post->isReady);
    EXPECT_EQ(post->frameBufferRenderer.name, kavel::getOwnerDescription(post));
    const graphics::FrameBufferParameters& parameters = post->frameBufferRenderer.parameters;
    ASSERT_EQ(parameters.renderTargets.size(), 1);
    const auto* color = dynamic_cast<const graphics::ColorRenderTargetParameters*>(parameters.renderTargets[0]);
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->targetType.getValue(), graphics::RenderTargetType::pixel2dBuffer);
    EXPECT_TRUE(color->premultipliedAlpha.getValue());
    EXPECT_TRUE(color->bottomToTop.getValue());

    step();
    compo->processor.resolution.setResolution(640, 360);
    step();
    step();
    const std::vector<glm::ivec2> expected{
        defaultSize, {chainWidth, chainHeight}, {chainWidth, chainHeight}, {640, 360}};
    EXPECT_EQ(post->sizes, expected);
    EXPECT_EQ(parameters.renderTargets.size(), 1) << "the target is added once";
}

TEST_F(ProcessorCompos, ARenderedPostProcessorThatCannotDrawAnswersItsInput)
{
    const qix::Ref<CanvasTestRasterizer> rasterizer(
        static_cast<CanvasTestRasterizer*>(CanvasTestRasterizer::getStaticClass()->createObject()));
    kavel::UniformTexture input;
    struct Case
    {
        const char* name;
        glm::vec2 canvas;
        std::function<void(SizeRecordingPostProcessor&)> arrange;
        bool ready;
    };
    const Case cases[] = {
        {"a canvas of height 0", {64.0f, 0.0f}, [](SizeRecordingPostProcessor&) {}, true},
        {"a canvas of height below one", {64.0f, 0.9f}, [](SizeRecordingPostProcessor&) {}, true},
        {"a frame buffer that cannot be bound",
         {64.0f, 64.0f},
         [](SizeRecordingPostProcessor& p) {
             p.isReady = true;
             p.frameBufferRenderer.initialize(p.getGraphicsContext(), &p, juce::String(), false);
             p.frameBufferRenderer.setResolution(0, 0);
         },
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qix::Ref<SizeRecordingPostProcessor> post(
            static_cast<SizeRecordingPostProcessor*>(SizeRecordingPostProcessor::getStaticClass()->createObject()));
        rasterizer->canvas = c.canvas;
        c.arrange(*post);
        EXPECT_EQ(post->process(*rasterizer, &input, nullptr), &input);
        EXPECT_EQ(post->isReady, c.ready);
        EXPECT_TRUE(post->sizes.empty()) << "nothing rendered";
    }
}

TEST_F(ProcessorCompos, ARenderedPostProcessorWithoutGraphicsContextAnswersItsInputAndTriesAgain)
{
    const qix::Ref<CanvasTestRasterizer> rasterizer(
        static_cast<CanvasTestRasterizer*>(CanvasTestRasterizer::getStaticClass()->createObject()));
    kavel::UniformTexture input;
    const qix::Ref<SizeRecordingPostProcessor> post(
        static_cast<SizeRecordingPostProcessor*>(SizeRecordingPostProcessor::getStaticClass()->createObject()));
    // Asked from a thread no service runs, it finds no context.
    kavel::Texture* answered = nullptr;
    std::thread([&] { answered = post->process(*rasterizer, &input, nullptr); }).join();
    EXPECT_EQ(answered, &input);
    EXPECT_FALSE(post->isReady);
    EXPECT_TRUE(post->sizes.empty());
}

constexpr int hdWidth = 1920;
constexpr int hdHeight = 1080;

TEST_F(ProcessorCompos, TheMouseCrossMarksThePointerAndFramesTheOutput)
{
    const Rgba green{51, 255, 0, 255};
    const Rgba cyan{0, 255, 255, 255};
    const Rgba red{255, 0, 0, 255};
    struct Probe
    {
        int x, y;
        Rgba expected;
    };
    struct Case
    {
        const char* name;
        glm::vec2 mouse;
        std::vector<Probe> probes;
        int cyanPixels;
    };
    const Case cases[] = {
        {"the pointer in the middle",
         {0.5f, 0.5f},
         {{960, 100, green},  {960, 900, green}, {100, 540, green},  {1800, 540, green}, {961, 100, red},
          {100, 541, red},    {959, 100, red},   {100, 539, red},    {960, 540, cyan},   {0, 300, green},
          {1919, 300, green}, {300, 0, green},   {300, 1079, green}, {0, 0, green},      {1919, 1079, green},
          {1, 300, red},      {1918, 300, red},  {300, 1, red},      {300, 1078, red},   {300, 300, red}},
         1},
        {"the pointer right of the output: the horizontal line and the frame",
         {1.2f, 0.5f},
         {{960, 100, red},
          {100, 540, green},
          {960, 540, green},
          {0, 300, green},
          {1919, 300, green},
          {300, 0, green},
          {300, 1079, green},
          {300, 300, red}},
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        makeCompo(hdWidth, hdHeight);
        ASSERT_FALSE(HasFatalFailure());
        auto* cross = put<kavel::MouseCrossVideoPostProcessor>(compo->customPostProcessor);
        compo->mousePosition.x.setValue(c.mouse.x);
        compo->mousePosition.y.setValue(c.mouse.y);
        kavel::Texture* shown = step();
        cross->frameBufferRenderer.setSamplingParameters(texelForTexel());
        const std::vector<Rgba> pixels = read(shown, hdWidth, hdHeight);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(hdWidth) * hdHeight);
        for (const Probe& p : c.probes)
            EXPECT_EQ(pixels[static_cast<size_t>(p.y) * hdWidth + p.x], p.expected) << p.x << ", " << p.y;
        int cyanPixels = 0;
        for (const Rgba& p : pixels)
            cyanPixels += p == cyan ? 1 : 0;
        EXPECT_EQ(cyanPixels, c.cyanPixels);
    }
}

TEST_F(ProcessorCompos, AMouseCrossOutsideAProcessorCompositionDrawsOnlyThePicture)
{
    const qix::Ref<CanvasTestRasterizer> rasterizer(
        static_cast<CanvasTestRasterizer*>(CanvasTestRasterizer::getStaticClass()->createObject()));
    rasterizer->canvas = {64.0f, 64.0f};
    const qix::Ref<kavel::MouseCrossVideoPostProcessor> cross(new kavel::MouseCrossVideoPostProcessor());
    kavel::UniformTexture input;
    input.color.setValue(1.0, 0.0, 0.0, 1.0);
    // Twice: the first frame renders at the frame buffer's default size.
    cross->process(*rasterizer, &input, nullptr);
    kavel::Texture* drawn = cross->process(*rasterizer, &input, nullptr);
    ASSERT_NE(drawn, &input);
    expectUniform(read(drawn, 64, 64), 64, 64, {255, 0, 0, 255}, 0);
}

TEST_F(ProcessorCompos, MovingThePointerMovesTheMouseCrossChangeCount)
{
    makeCompo(64, 64);
    ASSERT_FALSE(HasFatalFailure());
    auto* cross = put<kavel::MouseCrossVideoPostProcessor>(compo->customPostProcessor);
    const uint64_t before = cross->getChangeCount();
    compo->mousePosition.x.setValue(0.25);
    const uint64_t moved = cross->getChangeCount();
    EXPECT_GT(moved, before);
    compo->mousePosition.y.setValue(0.75);
    EXPECT_GT(cross->getChangeCount(), moved);

    const qix::Ref<kavel::MouseCrossVideoPostProcessor> loose(new kavel::MouseCrossVideoPostProcessor());
    EXPECT_EQ(loose->getChangeCount(), loose->kavel::Element::getChangeCount()) << "outside a processor composition";
}

TEST_F(ProcessorCompos, TheLayerShowingARasterizerGivesItsPlacement)
{
    const qix::Ref<CanvasTestRasterizer> target(
        static_cast<CanvasTestRasterizer*>(CanvasTestRasterizer::getStaticClass()->createObject()));
    const qix::Ref<CanvasTestRasterizer> another(
        static_cast<CanvasTestRasterizer*>(CanvasTestRasterizer::getStaticClass()->createObject()));
    // A rasterizer inside an element, asked for through what it owns.
    const qix::Ref<CompoHolderTestElement> owner(
        static_cast<CompoHolderTestElement*>(CompoHolderTestElement::getStaticClass()->createObject()));
    kavel::CompoVideoRasterizer& owned = owner->output.processor;
    const qix::Ref<kavel::Element> outside(new kavel::Element());

    // A layer of a test generator showing `shown`, placed by a half-scale
    // placement or not placed at all.
    const auto addLayer = [](kavel::ProcessorCompo& into, kavel::VideoRasterizer* shown, bool placed) {
        auto* l = new kavel::Layer();
        into.renderables.append(l, false);
        auto* g = put<ChainTestGenerator>(l->generator);
        g->processor.set(shown, false);
        auto* r = put<kavel::SingleLayerRenderer>(l->renderer);
        if (placed)
            put<HalfTestPlacement>(r->placement);
        else
            r->placement.set(nullptr, false);
        return l;
    };
    const auto placementOf = [](kavel::Layer* l) {
        auto* r = qix::Object::castTo<kavel::Placement2dLayerRenderer>(l->renderer.get());
        return r->placement.get()->getMatrix();
    };
    struct Case
    {
        const char* name;
        std::function<void(kavel::ProcessorCompo&, glm::mat4&)> arrange;
        const qix::Object* asked;
        bool found;
    };
    const Case cases[] = {
        {"a placed layer gives its placement's matrix",
         [&](kavel::ProcessorCompo& c, glm::mat4& expected) {
             expected = placementOf(addLayer(c, target.get(), true));
         },
         target.get(), true},
        {"a layer without placement gives the identity",
         [&](kavel::ProcessorCompo& c, glm::mat4& expected) {
             addLayer(c, target.get(), false);
             expected = glm::mat4(1.0f);
         },
         target.get(), true},
        {"the rasterizer found as the owner of what is asked",
         [&](kavel::ProcessorCompo& c, glm::mat4& expected) { expected = placementOf(addLayer(c, &owned, true)); },
         &owned.resolution, true},
        {"the rasterizer found above what is asked",
         [&](kavel::ProcessorCompo& c, glm::mat4& expected) { expected = placementOf(addLayer(c, &owned, true)); },
         &owned.resolution.width, true},
        {"the first matching layer wins",
         [&](kavel::ProcessorCompo& c, glm::mat4& expected) {
             addLayer(c, another.get(), true);
             addLayer(c, target.get(), false);
             addLayer(c, target.get(), true);
             expected = glm::mat4(1.0f);
         },
         target.get(), true},
        {"no layer shows it", [&](kavel::ProcessorCompo& c, glm::mat4&) { addLayer(c, another.get(), true); },
         target.get(), false},
        {"no rasterizer above the element",
         [&](kavel::ProcessorCompo& c, glm::mat4&) { addLayer(c, target.get(), true); }, outside.get(), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qix::Ref<kavel::ProcessorCompo> shown(new kavel::ProcessorCompo());
        shown->processor.resolution.setResolution(200, 100);
        glm::mat4 expected(2.0f);
        c.arrange(*shown, expected);
        glm::mat4 matrix(3.0f);
        EXPECT_EQ(shown->findRasterizerPlacement(c.asked, matrix), c.found);
        if (c.found)
            EXPECT_EQ(matrix, expected);
        else
            EXPECT_EQ(matrix, glm::mat4(3.0f)) << "left alone";
    }
    // The half-scale placement is not the identity, so the rows above tell the two apart.
    const qix::Ref<kavel::ProcessorCompo> check(new kavel::ProcessorCompo());
    EXPECT_NE(placementOf(addLayer(*check, target.get(), true)), glm::mat4(1.0f));
}

TEST_F(ProcessorCompos, ANewCompositionHasItsDefaultsAndItsRasterizerNoAlpha)
{
    const qix::Ref<kavel::ProcessorCompo> made(
        static_cast<kavel::ProcessorCompo*>(qix::findClass("ProcessorCompo")->createObject()));
    ASSERT_NE(made.get(), nullptr);
    EXPECT_DOUBLE_EQ(made->opacity.getValue(), 1.0);
    EXPECT_EQ(made->signalMonitor.signalMode.getValue(), kavel::VideoSignalMode::content);
    EXPECT_FALSE(made->signalMonitor.freeze.getValue());
    EXPECT_EQ(made->customPostProcessor.get(), nullptr);
    EXPECT_EQ(made->mousePosition.getVector(), glm::vec2(0.0f));
    EXPECT_FALSE(made->processor.alphaLayer.getValue());
    const qix::Ref<kavel::ProcessorCompo> constructed(new kavel::ProcessorCompo());
    EXPECT_FALSE(constructed->processor.alphaLayer.getValue());
    const qix::Ref<kavel::Compo> plain(static_cast<kavel::Compo*>(qix::findClass("Compo")->createObject()));
    EXPECT_TRUE(plain->processor.alphaLayer.getValue());

    const sdktest::MemberRow members[] = {{"opacity", "Percentage", false},
                                          {"signalMonitor", "VideoSignalMonitor", false},
                                          {"customPostProcessor", "OwnedPointer(VideoPostProcessor)", false},
                                          {"mousePosition", "Vector2d", true}};
    sdktest::expectMemberRows(kavel::ProcessorCompo::getStaticClass(), members,
                              kavel::Compo::getStaticClass()->getNumVariables());
    const sdktest::MemberAttributeRow attributes[] = {
        {"ProcessorCompo", "opacity", "default", "1.0"},
        {"ProcessorCompo", "opacity", "advanced", "True"},
        {"ProcessorCompo", "opacity", "oftenAnimated", "True"},
        {"ProcessorCompo", "customPostProcessor", "advanced", "True"},
        {"ProcessorCompo", "mousePosition", "advanced", "True"},
        {"ProcessorCompo", "mousePosition", "internal", "True"},
        {"ProcessorCompo", "processor", "default", "{alphaLayer=False}"},
        {"Compo", "processor", "default", nullptr},
    };
    sdktest::expectMemberAttributes(attributes);
    const sdktest::ClassAttributeRow classAttributes[] = {
        {"ProcessorCompo", "creatableInteractively", "False"},
        {"ProcessorCompo", "mainValue", "\"opacity\""},
    };
    sdktest::expectClassAttributes(classAttributes);
}

TEST_F(ProcessorCompos, OlderStoredVariablesLandInTheRasterizerOrVanishWithoutAMessage)
{
    struct Case
    {
        const char* name;
        const char* text;
        std::function<void(const kavel::ProcessorCompo&)> check;
    };
    const Case cases[] = {
        {"resolution", "'ProcessorCompo {resolution = {preset = \"custom\", width = 320, height = 200}}",
         [](const kavel::ProcessorCompo& c) {
             EXPECT_EQ(c.processor.resolution.getResolution(), glm::ivec2(320, 200));
         }},
        {"a stored rasterizer that inherits its resolution keeps it as its own",
         "'ProcessorCompo {processor = {resolution = {preset = \"inheritedResolution\", width = 800, height = 600}}}",
         [](const kavel::ProcessorCompo& c) {
             EXPECT_FALSE(c.processor.resolution.isInheriting());
             EXPECT_EQ(c.processor.resolution.getResolution(), glm::ivec2(800, 600));
         }},
        {"quality", "'ProcessorCompo {quality = {automatic = False}}",
         [](const kavel::ProcessorCompo& c) { EXPECT_FALSE(c.processor.quality.automatic.getValue()); }},
        {"alphaLayer", "'ProcessorCompo {alphaLayer = True}",
         [](const kavel::ProcessorCompo& c) { EXPECT_TRUE(c.processor.alphaLayer.getValue()); }},
        {"the gone ways of showing it",
         "'ProcessorCompo {renderedToTexture = True, rasterized = False, perspectiveQuad = {a = 1}, opacity = 0.25}",
         [](const kavel::ProcessorCompo& c) {
             EXPECT_DOUBLE_EQ(c.opacity.getValue(), 0.25);
             EXPECT_EQ(c.getVariableByName("renderedToTexture"), nullptr);
             EXPECT_EQ(c.getVariableByName("rasterized"), nullptr);
             EXPECT_EQ(c.getVariableByName("perspectiveQuad"), nullptr);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        expectLoadsQuietly<kavel::ProcessorCompo>(c.text, c.check);
    }
}

TEST_F(ProcessorCompos, SomeMembersAreNeverShownAndTheCameraNotUnderAProjector)
{
    const qix::Ref<kavel::VideoProjector> projector(
        static_cast<kavel::VideoProjector*>(kavel::VideoProjector::getStaticClass()->createObject()));
    const qix::Ref<CompoHolderTestElement> holder(
        static_cast<CompoHolderTestElement*>(CompoHolderTestElement::getStaticClass()->createObject()));
    const qix::Ref<kavel::ProcessorCompo> alone(new kavel::ProcessorCompo());
    struct Case
    {
        const char* name;
        const kavel::ProcessorCompo* compo;
        bool cameraShown;
    };
    const Case cases[] = {{"alone", alone.get(), true},
                          {"held by another element", &holder->output, true},
                          {"under a projector", &projector->processor, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.compo->isVariableVisible(&c.compo->customPostProcessor));
        EXPECT_FALSE(c.compo->isVariableVisible(c.compo->getVariableByName("mainAnimation")));
        EXPECT_FALSE(c.compo->isVariableVisible(c.compo->getVariableByName("baker")));
        EXPECT_EQ(c.compo->isVariableVisible(&c.compo->currentCamera), c.cameraShown);
        EXPECT_TRUE(c.compo->isVariableVisible(&c.compo->opacity));
        EXPECT_TRUE(c.compo->isVariableVisible(&c.compo->signalMonitor));
        EXPECT_TRUE(c.compo->isVariableVisible(&c.compo->renderables));
    }
}

TEST_F(ProcessorCompos, DeactivationLetsGoOfTheMonitorsFrozenFrame)
{
    makeCompo(32, 32);
    ASSERT_FALSE(HasFatalFailure());
    compo->signalMonitor.freeze.setValue(true, true);
    ASSERT_NE(step(), nullptr);
    ASSERT_FALSE(compo->signalMonitor.getFrozenFrameRenderer().outputTextures.empty()) << "a frame was captured";
    compo->deactivate(false, true);
    EXPECT_TRUE(compo->signalMonitor.getFrozenFrameRenderer().outputTextures.empty());
}

// The composition's own deactivation (its proxy's, here) comes first: the
// monitor still holds its frame then, and lets it go afterwards.
TEST_F(ProcessorCompos, TheMonitorIsReleasedAfterTheCompositionsOwnDeactivation)
{
    makeCompo(32, 32);
    ASSERT_FALSE(HasFatalFailure());
    auto* baker = put<processorcompotest::MonitorWatchingTestBaker>(compo->baker);
    ASSERT_NE(baker, nullptr);
    baker->monitor = &compo->signalMonitor;
    ASSERT_TRUE(baker->showProxy());
    compo->signalMonitor.freeze.setValue(true, true);
    ASSERT_NE(step(), nullptr);
    ASSERT_FALSE(compo->signalMonitor.getFrozenFrameRenderer().outputTextures.empty()) << "a frame was captured";
    compo->deactivate(false, true);
    EXPECT_EQ(baker->proxyDeactivations, 1);
    EXPECT_TRUE(baker->monitorHeldAtProxyDeactivation) << "the monitor goes after the composition's own deactivation";
    EXPECT_TRUE(compo->signalMonitor.getFrozenFrameRenderer().outputTextures.empty());
}

TEST_F(ProcessorCompos, TheCodeThatNamesTheClassFindsTheRealOne)
{
    makeCompo(32, 32);
    ASSERT_FALSE(HasFatalFailure());
    // Layer renderer effects need a processor composition above them.
    const qix::VariableSignature* effects =
        kavel::SingleLayerRenderer::getStaticClass()->findVariableDeclaration("effects");
    ASSERT_NE(effects, nullptr);
    const qix::State* required = effects->attributes.getState("requiresAncestorOfClass");
    ASSERT_NE(required, nullptr);
    const std::vector<const qix::Class*> classes = required->getClassList();
    ASSERT_EQ(classes.size(), 1u);
    EXPECT_EQ(classes[0], kavel::ProcessorCompo::getStaticClass());
    EXPECT_EQ(renderer->findParentOfClass(kavel::ProcessorCompo::getStaticClass()), compo.get());
    // The tools of an element inside are looked for up to the composition.
    EXPECT_EQ(kavel::AnnotatedElement::findToolSearchRoot(renderer), compo.get());
}
} // namespace KAVEL_TEST_UNIT
} // namespace
