#include "Plugins/Audio/AudioElementTestSupport.h"
#include "Plugins/PluginTestSupport.h"

#include <Plugins/Audio/AudioFunctionShapes.h>

#include <KavelSDK/Tool/Link.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::AudioSpectrumLinkSource;
using kavel::SpectrumAudioFunctionShape;
using kavel::WaveformAudioFunctionShape;

class AudioShapes : public audiotest::AudioElementTest
{
protected:
    kavel::AudioDeviceChannel& input(int i) { return *duplex->inputChannels.getElement(i); }
    kavel::AudioDeviceChannel& output(int i) { return *duplex->outputChannels.getElement(i); }

    // One block of 1024 samples through the device: input 0 counts the
    // samples of the block, input 1 is a sine of 8 periods.
    void deliverBlock()
    {
        fake->inputSignal = [](int channel, juce::int64 index) {
            const auto k = static_cast<float>(index % 1024);
            return channel == 0 ? k / 1024.0f : std::sin(k * 2.0f * 3.14159265f * 8.0f / 1024.0f);
        };
        ASSERT_TRUE(fake->deliver(1024));
    }
};

TEST_F(AudioShapes, AChannelBeyondTheDeviceBecomesItsLastAndIsRead)
{
    const qix::Ref<WaveformAudioFunctionShape> shape(new WaveformAudioFunctionShape());
    const qix::Ref<AudioSpectrumLinkSource> source(new AudioSpectrumLinkSource());
    // As a document made on a device of eight inputs stores them.
    shape->channel.setValueAndBound(5, 8);
    source->channel.setValueAndBound(5, 8);
    ASSERT_TRUE(start(*shape));
    ASSERT_TRUE(start(*source));
    deliverBlock();
    nextFrame(*shape);

    // The first evaluation after the update refills the samples.
    EXPECT_FLOAT_EQ(static_cast<float>(shape->evaluate(256.0 / 1024.0)), input(1).waveform.values[256]);
    EXPECT_EQ(shape->channel.getValue(), 1);
    EXPECT_EQ(shape->channel.getBound(), 2u);
    ASSERT_EQ(shape->getShapeValues().getNumElements(), 1024u);
    EXPECT_NE(input(1).waveform.values[256], input(0).waveform.values[256]);

    ASSERT_NE(source->getValue(engineFrame()), nullptr);
    EXPECT_EQ(source->channel.getValue(), 1);
    EXPECT_EQ(source->extractor.audioChannel.get(), &input(1));
}

TEST_F(AudioShapes, WithoutAnOutputDeviceTheShapesAreEmptyAndTheSourceKeepsItsValue)
{
    useDevices(duplex.get(), nullptr);
    const qix::Ref<WaveformAudioFunctionShape> waveform(new WaveformAudioFunctionShape());
    const qix::Ref<SpectrumAudioFunctionShape> spectrum(new SpectrumAudioFunctionShape());
    const qix::Ref<AudioSpectrumLinkSource> source(new AudioSpectrumLinkSource());
    for (kavel::AudioFunctionShape* shape : {static_cast<kavel::AudioFunctionShape*>(waveform.get()),
                                             static_cast<kavel::AudioFunctionShape*>(spectrum.get())})
    {
        shape->outputChannel.setValue(true, false);
        ASSERT_TRUE(start(*shape));
    }
    source->outputChannel.setValue(true, false);
    source->outputValue.setValue(0.3, false);
    ASSERT_TRUE(start(*source));
    deliverBlock();
    nextFrame(*waveform);
    spectrum->update(engineFrame());

    for (const kavel::AudioFunctionShape* shape : {static_cast<kavel::AudioFunctionShape*>(waveform.get()),
                                                   static_cast<kavel::AudioFunctionShape*>(spectrum.get())})
    {
        EXPECT_EQ(shape->getShapeValues().getNumElements(), 0u);
        for (const double x : {0.0, 0.5, 1.0})
            EXPECT_EQ(shape->evaluate(x), 0.0) << x;
    }
    EXPECT_EQ(source->getValue(engineFrame()), nullptr);
    EXPECT_DOUBLE_EQ(source->outputValue.getValue(), 0.3);
}

TEST_F(AudioShapes, TheWaveformIsSampledBetweenTheSamplesOfTheBlock)
{
    const qix::Ref<WaveformAudioFunctionShape> shape(new WaveformAudioFunctionShape());
    ASSERT_TRUE(start(*shape));
    deliverBlock();
    nextFrame(*shape);
    const qix::Float32Buffer& block = input(0).waveform.values;
    ASSERT_EQ(block.getNumElements(), 1024u);
    EXPECT_DOUBLE_EQ(shape->evaluate(0.5), block[512]);
    EXPECT_NEAR(shape->evaluate(0.25 + 0.5 / 1024.0), (block[256] + block[257]) / 2.0, 1e-7);
    EXPECT_DOUBLE_EQ(shape->evaluate(1.0), block[1023]);
}

TEST_F(AudioShapes, TheShapesFollowTheChannelEveryFrame)
{
    const qix::Ref<SpectrumAudioFunctionShape> shape(new SpectrumAudioFunctionShape());
    shape->channel.setValueAndBound(1, 2);
    ASSERT_TRUE(start(*shape));
    deliverBlock();
    nextFrame(*shape);
    EXPECT_EQ(shape->getChangeCount(), 1u) << "the frame number";
    // The update refills samples that are out of date: those of the
    // preload here, then every frame's.
    nextFrame(*shape);
    const qix::Float32Buffer& spectrum = input(1).spectrum.values;
    ASSERT_EQ(spectrum.getNumElements(), 512u);
    ASSERT_EQ(shape->getShapeValues().getNumElements(), 512u);
    for (size_t i = 0; i < 512; ++i)
        ASSERT_EQ(shape->getShapeValues()[i], spectrum[i]) << i;
    EXPECT_GT(spectrum[8], spectrum[100]) << "the sine's bin";

    // Silence: the next frame reads the new block.
    fake->inputSignal = {};
    ASSERT_TRUE(fake->deliver(1024));
    nextFrame(*shape);
    EXPECT_EQ(shape->getChangeCount(), 3u);
    EXPECT_EQ(shape->evaluate(8.0 / 512.0), 0.0);
}

TEST_F(AudioShapes, TheSourceRaisesTheBandValueToItsExponent)
{
    const qix::Ref<AudioSpectrumLinkSource> source(new AudioSpectrumLinkSource());
    ASSERT_TRUE(start(*source));
    // The channel's spectrum as the device left it; the default band is
    // [0.33, 0.66) of the bins, the amplitudes [0.1, 0.9] map onto [0, 1].
    const struct
    {
        const char* what;
        float spectrumValue;
        int method;
        double exponent;
        double expected;
    } cases[] = {
        {"a band of 0.5 squared", 0.5f, kavel::AudioSpectrumExtractorMethod::mean, 2.0, 0.25},
        {"a band of 0 to the power 0", 0.0f, kavel::AudioSpectrumExtractorMethod::mean, 0.0, 1.0},
        {"a band wholly below the amplitudes, max", 0.05f, kavel::AudioSpectrumExtractorMethod::max, 1.0, 0.0},
        {"a band of 0.5, max, linear", 0.5f, kavel::AudioSpectrumExtractorMethod::max, 1.0, 0.5},
        {"a full band stays within 1", 2.0f, kavel::AudioSpectrumExtractorMethod::max, 0.5, 1.0},
    };
    qix::Float32Buffer& spectrum = input(0).spectrum.values;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        spectrum.resize(512, false);
        for (size_t i = 0; i < 512; ++i)
            spectrum[i] = c.spectrumValue;
        source->method.setValue(c.method);
        source->exponent.setValue(c.exponent, false);
        ASSERT_EQ(source->getValue(engineFrame()), &source->outputValue);
        EXPECT_NEAR(source->outputValue.getValue(), c.expected, 1e-6);
    }
    EXPECT_EQ(source->getValueClass(), qix::Percentage::getStaticClass());
}

TEST_F(AudioShapes, TheSourcesLinkRunsEveryFrame)
{
    const qix::Ref<kavel::Link> link(new kavel::Link());
    auto* source = new AudioSpectrumLinkSource();
    link->source.set(source, false);
    for (int i = 0; i < 3; ++i)
    {
        link->pending = false;
        source->update(engineFrame());
        EXPECT_TRUE(link->pending) << "frame " << i;
    }
}

TEST_F(AudioShapes, AnOlderDocumentsRuleSourceLoadsAsTheLinkSource)
{
    const qix::Ref<kavel::Link> link(new kavel::Link());
    ASSERT_TRUE(plugintest::loadText(*link, "{source = => 'AudioSpectrumRuleSource {exponent = 2.0, "
                                            "outputChannel = True}}"));
    const auto* source = dynamic_cast<AudioSpectrumLinkSource*>(link->source.get());
    ASSERT_NE(source, nullptr);
    EXPECT_DOUBLE_EQ(source->exponent.getValue(), 2.0);
    EXPECT_TRUE(source->outputChannel.getValue());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
