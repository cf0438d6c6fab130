#include "KavelSDK/WholeStartTestSupport.h"

#include <KavelSDK/Device/VideoOutputDevice.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/FullMaskTexture.h>
#include <KavelSDK/Layer/LayerGenerator.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
// An output that keeps what it was given to present.
class PresentRecordingOutput : public kavel::VideoOutputDevice
{
public:
    void present(kavel::GraphicsRenderer& /*renderer*/, kavel::Texture& texture) override
    {
        presented.push_back(&texture);
    }

    std::vector<kavel::Texture*> presented;

    QIX_CLASS(PresentRecordingOutput, VideoOutputDevice)
};

// A test pattern whose picture is a uniform texture; it counts its updates.
class UniformPatternGenerator : public kavel::LayerGenerator
{
public:
    kavel::Texture* getTexture() override { return &picture; }
    glm::vec2 getResolution() const override { return {64.0f, 32.0f}; }
    glm::vec2 getSize() const override { return {1.0f, 0.5f}; }
    void update(const kavel::FrameInformation& frame) override
    {
        ++updates;
        LayerGenerator::update(frame);
    }

    kavel::UniformTexture picture;
    int updates = 0;

    QIX_CLASS(UniformPatternGenerator, LayerGenerator)
};

// An element with a signal monitor of its own, as compositions hold one.
class MonitoringGenerator : public kavel::LayerGenerator
{
public:
    kavel::Texture* getTexture() override { return nullptr; }
    glm::vec2 getResolution() const override { return {0.0f, 0.0f}; }
    glm::vec2 getSize() const override { return {0.0f, 0.0f}; }

    kavel::VideoSignalMonitor monitor;

    QIX_CLASS(MonitoringGenerator, LayerGenerator, .members = {{QIX_MEMBER(monitor)}})
};

class VideoOutputTestLibrary : public qix::Library
{
public:
    VideoOutputTestLibrary()
    {
        declare<PresentRecordingOutput>();
        declare<UniformPatternGenerator>();
        declare<MonitoringGenerator>();
    }
    ~VideoOutputTestLibrary() override { removeEverything(); }
    juce::String getName() const override { return "VideoOutputDeviceTest"; }
};

// A test that starts the services starts them with the rendering service's
// whole start.
class VideoOutputs : public sdktest::WholeStartTest
{
protected:
    void SetUp() override
    {
        WholeStartTest::SetUp();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new VideoOutputTestLibrary());
    }

    void TearDown() override
    {
        // The services read the libraries: they stop before one is removed.
        endProgram();
        current.reset();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("VideoOutputDeviceTest");
        WholeStartTest::TearDown();
    }

    template <class T>
    static qix::Ref<T> make()
    {
        const qix::Ref<qix::Object> made(T::getStaticClass()->createObject());
        return qix::Ref<T>(dynamic_cast<T*>(made.get()));
    }

    static glm::vec4 colorOf(const kavel::Texture* texture)
    {
        const auto* uniform = dynamic_cast<const kavel::UniformTexture*>(texture);
        if (uniform == nullptr)
            return glm::vec4(-1.0f);
        return glm::vec4(uniform->color.red.getValue(), uniform->color.green.getValue(), uniform->color.blue.getValue(),
                         uniform->color.alpha.getValue());
    }

    // The texture a monitor's replacement wraps, or the texture itself.
    // Through every wrapper that carries helpers: the monitor's, and a
    // generator's output.
    static kavel::Texture* unwrapped(kavel::Texture* texture)
    {
        while (const auto* wrapper = dynamic_cast<kavel::HelpersTexture*>(texture))
            texture = wrapper->texture.get();
        return texture;
    }

    kavel::DummyGraphicsRenderer renderer;
};

TEST_F(VideoOutputs, TheFitTransformTakesEachOutputPositionToWhereTheSourceShowsThere)
{
    struct Case
    {
        const char* name;
        glm::vec2 source;
        glm::vec2 output;
        int64_t mode;
        glm::vec2 anchor;
        glm::vec2 at;       // a position of the output
        glm::vec2 expected; // where the source is looked up for it
    };
    const Case cases[] = {
        // Shown 1:1 and cropped evenly on all sides.
        {"pixelPerfect centre",
         {1920, 1080},
         {1280, 720},
         kavel::FitMode::pixelPerfect,
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f}},
        {"pixelPerfect top left",
         {1920, 1080},
         {1280, 720},
         kavel::FitMode::pixelPerfect,
         {0.5f, 0.5f},
         {0, 0},
         {1.0f / 6.0f, 1.0f / 6.0f}},
        {"pixelPerfect bottom right",
         {1920, 1080},
         {1280, 720},
         kavel::FitMode::pixelPerfect,
         {0.5f, 0.5f},
         {1, 1},
         {5.0f / 6.0f, 5.0f / 6.0f}},
        {"pixelPerfect at the corner",
         {1920, 1080},
         {1280, 720},
         kavel::FitMode::pixelPerfect,
         {0, 0},
         {1, 1},
         {2.0f / 3.0f, 2.0f / 3.0f}},
        // 1440 of 1920 columns in the middle.
        {"fitInside left edge",
         {640, 480},
         {1920, 1080},
         kavel::FitMode::fitInside,
         {0.5f, 0.5f},
         {0.125f, 0.0f},
         {0.0f, 0.0f}},
        {"fitInside right edge",
         {640, 480},
         {1920, 1080},
         kavel::FitMode::fitInside,
         {0.5f, 0.5f},
         {0.875f, 1.0f},
         {1.0f, 1.0f}},
        {"fitInside side band",
         {640, 480},
         {1920, 1080},
         kavel::FitMode::fitInside,
         {0.5f, 0.5f},
         {0.0f, 0.5f},
         {-1.0f / 6.0f, 0.5f}},
        {"fitOutside",
         {640, 480},
         {1920, 1080},
         kavel::FitMode::fitOutside,
         {0.5f, 0.5f},
         {0.0f, 0.0f},
         {0.0f, 0.125f}},
        {"stretch", {640, 480}, {1920, 1080}, kavel::FitMode::stretch, {0.0f, 0.0f}, {0.3f, 0.7f}, {0.3f, 0.7f}},
        {"no source size",
         {0, 0},
         {1920, 1080},
         kavel::FitMode::pixelPerfect,
         {0.5f, 0.5f},
         {0.3f, 0.7f},
         {0.3f, 0.7f}}};
    for (const Case& c : cases)
    {
        const qix::Ref<PresentRecordingOutput> output = make<PresentRecordingOutput>();
        output->resolution.setSize(static_cast<int>(c.output.x), static_cast<int>(c.output.y), true);
        output->fitMode.setValue(c.mode);
        output->fitPosition.setPoint(c.anchor, true);
        kavel::UniformTexture source;
        kavel::Texture& fitted = output->fitSourceTexture(source, c.source);
        EXPECT_EQ(&fitted, &output->getPositionModifier()) << c.name;
        glm::vec2 lookedUp(-100.0f);
        ASSERT_TRUE(output->getFitTransform().transformPosition(c.at, lookedUp)) << c.name;
        EXPECT_NEAR(lookedUp.x, c.expected.x, 1e-5) << c.name;
        EXPECT_NEAR(lookedUp.y, c.expected.y, 1e-5) << c.name;
    }
}

TEST_F(VideoOutputs, RenderingFitsTheSourceOrTransparentBlackAndPresentsWhatTheMonitorGives)
{
    const qix::Ref<PresentRecordingOutput> output = make<PresentRecordingOutput>();
    kavel::UniformTexture source;
    // Half the output's size, shown 1:1 in its middle.
    output->render(renderer, &source, {640.0f, 360.0f});
    const kavel::ModifyPositionTexture& modifier = output->getPositionModifier();
    ASSERT_EQ(output->presented.size(), 1u);
    EXPECT_EQ(output->presented[0], &modifier) << "content passes unwrapped";
    EXPECT_EQ(modifier.inputTexture.get(), &source);
    EXPECT_EQ(modifier.transform.get(), &output->getFitTransform());
    // The whole fitted source shows: the mask is full.
    const auto* mask = dynamic_cast<const kavel::FullMaskTexture*>(modifier.maskTexture.get());
    ASSERT_NE(mask, nullptr);
    EXPECT_DOUBLE_EQ(mask->opacity.getValue(), 1.0);
    for (const kavel::FrameWrapMode* side :
         {&modifier.wrapModes.top, &modifier.wrapModes.bottom, &modifier.wrapModes.left, &modifier.wrapModes.right})
        EXPECT_EQ(side->getValue(), kavel::FrameWrapMode::transparent);

    // A fit that covers the output unmoved (the identity) never looks
    // outside the source: the source itself is presented, the modifier
    // still set as for any fit.
    output->render(renderer, &source, {1280.0f, 720.0f});
    ASSERT_EQ(output->presented.size(), 2u);
    EXPECT_EQ(output->presented[1], &source);
    EXPECT_EQ(modifier.inputTexture.get(), &source);

    output->render(renderer, nullptr, {0.0f, 0.0f});
    ASSERT_EQ(output->presented.size(), 3u);
    EXPECT_EQ(output->presented[2], &output->getTransparentTexture());
    EXPECT_EQ(modifier.inputTexture.get(), &output->getTransparentTexture());
    EXPECT_EQ(colorOf(modifier.inputTexture.get()), glm::vec4(0.0f));

    output->signalMonitor.signalMode.setValue(kavel::VideoSignalMode::black);
    output->render(renderer, &source, {1280.0f, 720.0f});
    ASSERT_EQ(output->presented.size(), 4u);
    EXPECT_EQ(colorOf(unwrapped(output->presented[3])), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(VideoOutputs, TheSignalModeChoosesWhatTheMonitorShows)
{
    struct Case
    {
        int64_t mode;
        bool withPattern;
        bool withSignal;
        glm::vec4 expected; // the colour shown; none for the signal itself
        bool showsSignal;
        bool showsPattern;
    };
    const Case cases[] = {{kavel::VideoSignalMode::content, false, true, {}, true, false},
                          {kavel::VideoSignalMode::black, false, true, {0, 0, 0, 1}, false, false},
                          {kavel::VideoSignalMode::white, false, true, {1, 1, 1, 1}, false, false},
                          {kavel::VideoSignalMode::testPattern, false, true, {1, 1, 1, 1}, false, false},
                          {kavel::VideoSignalMode::testPattern, true, true, {}, false, true},
                          {kavel::VideoSignalMode::black, false, false, {0, 0, 0, 1}, false, false}};
    for (const Case& c : cases)
    {
        kavel::VideoSignalMonitor monitor;
        monitor.signalMode.setValue(c.mode);
        if (c.withPattern)
            monitor.testPattern.set(make<UniformPatternGenerator>().get(), false);
        kavel::UniformTexture signal;
        kavel::Texture* shown = monitor.selectTexture(c.withSignal ? &signal : nullptr);
        ASSERT_NE(shown, nullptr) << c.mode;
        if (c.showsSignal)
            EXPECT_EQ(shown, &signal);
        else if (c.showsPattern)
            EXPECT_EQ(unwrapped(shown), &dynamic_cast<UniformPatternGenerator*>(monitor.testPattern.get())->picture);
        else
        {
            EXPECT_NE(dynamic_cast<kavel::HelpersTexture*>(shown), nullptr) << c.mode;
            EXPECT_EQ(colorOf(unwrapped(shown)), c.expected) << c.mode;
        }
    }
    kavel::VideoSignalMonitor monitor;
    EXPECT_EQ(monitor.selectTexture(nullptr), nullptr) << "no signal stays none in content mode";
}

TEST_F(VideoOutputs, AMonitorInsideAnElementHandsOnOnlyThatElementsHelpers)
{
    // Helpers are collected on the rendering thread, while the engine asks.
    startFullServices();
    program->rendering()->setCollectHelpers(true);
    const qix::Ref<MonitoringGenerator> owner = make<MonitoringGenerator>();
    const qix::Ref<UniformPatternGenerator> other = make<UniformPatternGenerator>();
    kavel::UniformTexture signal;
    signal.addHelper(*owner);
    signal.addHelper(*other);

    owner->monitor.signalMode.setValue(kavel::VideoSignalMode::white);
    const kavel::Texture* inside = owner->monitor.selectTexture(&signal);
    ASSERT_NE(inside, nullptr);
    ASSERT_EQ(inside->getHelpers().size(), 1u);
    EXPECT_EQ(inside->getHelpers()[0].element.get(), owner.get());

    kavel::VideoSignalMonitor loose;
    loose.signalMode.setValue(kavel::VideoSignalMode::black);
    const kavel::Texture* outside = loose.selectTexture(&signal);
    ASSERT_NE(outside, nullptr);
    ASSERT_EQ(outside->getHelpers().size(), 2u);

    // The next frame without a signal carries no helpers of the last one.
    EXPECT_TRUE(loose.selectTexture(nullptr)->getHelpers().empty());
}

TEST_F(VideoOutputs, TheTestPatternIsLoadedOnceUpdatedWhileLoadedAndUnloadedOnDeinitialisation)
{
    const qix::Ref<PresentRecordingOutput> output = make<PresentRecordingOutput>();
    const qix::Ref<UniformPatternGenerator> held = make<UniformPatternGenerator>();
    UniformPatternGenerator* pattern = held.get();
    output->signalMonitor.testPattern.set(pattern, false);
    output->signalMonitor.signalMode.setValue(kavel::VideoSignalMode::testPattern);
    kavel::FrameInformation frame;

    output->update(frame);
    EXPECT_FALSE(pattern->isLoaded());
    EXPECT_EQ(pattern->updates, 0) << "not updated before it is loaded";

    kavel::UniformTexture source;
    output->render(renderer, &source, {64.0f, 32.0f});
    EXPECT_TRUE(pattern->isLoaded());
    ASSERT_EQ(output->presented.size(), 1u);
    EXPECT_EQ(unwrapped(output->presented[0]), &pattern->picture);
    const int afterLoad = pattern->updates;
    output->render(renderer, &source, {64.0f, 32.0f});
    EXPECT_EQ(pattern->updates, afterLoad) << "loaded once";
    output->update(frame);
    EXPECT_EQ(pattern->updates, afterLoad + 1);

    EXPECT_TRUE(output->initialize());
    output->deinitialize();
    EXPECT_FALSE(pattern->isLoaded());
    output->update(frame);
    EXPECT_EQ(pattern->updates, afterLoad + 1) << "no update once unloaded";
}

TEST_F(VideoOutputs, FitPositionIsDisabledOnlyWhileStretching)
{
    const qix::Ref<PresentRecordingOutput> output = make<PresentRecordingOutput>();
    EXPECT_TRUE(output->fitPosition.isEditable());
    output->fitMode.setValue(kavel::FitMode::stretch);
    EXPECT_FALSE(output->fitPosition.isEditable());
    EXPECT_TRUE(output->resolution.isEditable());
    output->fitMode.setValue(kavel::FitMode::fitInside);
    EXPECT_TRUE(output->fitPosition.isEditable());
    EXPECT_EQ(output->getResolution(), glm::vec2(1280.0f, 720.0f));
    EXPECT_EQ(output->getSize(), glm::vec2(0.0f));
}
} // namespace KAVEL_TEST_UNIT
} // namespace
