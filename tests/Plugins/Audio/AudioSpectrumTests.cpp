#include "Plugins/Audio/AudioTestSupport.h"

#include <Plugins/Audio/AudioSpectrum.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
std::vector<float> spectrumSine(int count, int bin)
{
    std::vector<float> samples(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[static_cast<size_t>(i)] = static_cast<float>(std::sin(2.0 * std::numbers::pi * bin * i / count));
    return samples;
}

// The transform against a direct discrete Fourier transform of the same
// samples, in half-complex order (the sign of the imaginary parts aside).
TEST(RealFastFourierTransform, MatchesTheDirectTransformInHalfComplexOrder)
{
    std::mt19937 random(62);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    for (const int n : {2, 4, 8, 64, 1024})
    {
        SCOPED_TRACE(n);
        std::vector<float> input(static_cast<size_t>(n));
        for (float& v : input)
            v = sample(random);
        kavel::RealFastFourierTransform transform(n);
        std::vector<float> output(static_cast<size_t>(n));
        transform.forward(input.data(), output.data());
        // The tables serve a second call as well as the first.
        std::vector<float> again(static_cast<size_t>(n));
        transform.forward(input.data(), again.data());
        EXPECT_EQ(output, again);
        for (int k = 0; k <= n / 2; ++k)
        {
            double re = 0.0, im = 0.0;
            for (int i = 0; i < n; ++i)
            {
                re += input[static_cast<size_t>(i)] * std::cos(2.0 * std::numbers::pi * k * i / n);
                im -= input[static_cast<size_t>(i)] * std::sin(2.0 * std::numbers::pi * k * i / n);
            }
            EXPECT_NEAR(output[static_cast<size_t>(k)], re, 1e-3) << "real part of bin " << k;
            if (k > 0 && k < n / 2)
            {
                EXPECT_NEAR(std::abs(output[static_cast<size_t>(n / 2 + k)]), std::abs(im), 1e-3)
                    << "imaginary part of bin " << k;
            }
        }
    }
}

TEST(AudioSpectrum, ValuesOfKnownBlocks)
{
    struct Case
    {
        const char* name;
        std::vector<float> samples;
        size_t expectedCount;
        int peakBin;
        float peakValue;
    };
    const Case cases[] = {
        {"constant 1.0", std::vector<float>(1024, 1.0f), 512, 0, 0.60206f},
        {"sine on bin 5", spectrumSine(1024, 5), 512, 5, 0.54185f},
        {"sine on bin 200", spectrumSine(1024, 200), 512, 200, 0.54185f},
        {"1000 samples use 512", std::vector<float>(1000, 1.0f), 256, 0,
         static_cast<float>(std::log10(512.0 * 512.0 + 1.0) / 10.0)},
        {"3 samples use 2", std::vector<float>(3, 1.0f), 1, 0, static_cast<float>(std::log10(4.0 + 0.0 + 1.0) / 10.0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        kavel::AudioSpectrum spectrum;
        spectrum.compute(c.samples.data(), static_cast<int>(c.samples.size()), kavel::AudioSpectrumWindow::none);
        const std::vector<float>& values = spectrum.getValues();
        ASSERT_EQ(values.size(), c.expectedCount);
        for (size_t k = 0; k < values.size(); ++k)
        {
            const float expected = static_cast<int>(k) == c.peakBin ? c.peakValue : 0.0f;
            EXPECT_NEAR(values[k], expected, 1e-5) << "value " << k;
        }
    }
}

TEST(AudioSpectrum, OnlyTheFirstPowerOfTwoSamplesCount)
{
    std::vector<float> samples(1000, 0.0f);
    kavel::AudioSpectrum first;
    first.compute(samples.data(), 1000, kavel::AudioSpectrumWindow::none);
    for (size_t i = 512; i < samples.size(); ++i)
        samples[i] = 0.9f;
    kavel::AudioSpectrum second;
    second.compute(samples.data(), 1000, kavel::AudioSpectrumWindow::none);
    EXPECT_EQ(first.getValues(), second.getValues());
}

TEST(AudioSpectrum, FewerThanTwoSamplesLeaveTheValues)
{
    kavel::AudioSpectrum spectrum;
    const std::vector<float> ones(8, 1.0f);
    spectrum.compute(ones.data(), 8, kavel::AudioSpectrumWindow::none);
    const std::vector<float> before = spectrum.getValues();
    const float one = 0.5f;
    spectrum.compute(&one, 1, kavel::AudioSpectrumWindow::none);
    spectrum.compute(nullptr, 0, kavel::AudioSpectrumWindow::none);
    EXPECT_EQ(spectrum.getValues(), before);
}

TEST(AudioSpectrum, WindowValues)
{
    struct Case
    {
        int window;
        int n;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {kavel::AudioSpectrumWindow::triangle, 8, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.25f}},
        {kavel::AudioSpectrumWindow::hanning, 4, {0.0f, 0.5f, 1.0f, 0.5f}},
        {kavel::AudioSpectrumWindow::hamming, 4, {0.08f, 0.54f, 1.0f, 0.54f}},
        {kavel::AudioSpectrumWindow::blackman, 4, {0.0f, 0.34f, 1.0f, 0.34f}},
        {kavel::AudioSpectrumWindow::flatTop,
         2,
         {0.2810639f + 0.1980399f - 0.5208972f, 0.2810639f + 0.5208972f + 0.1980399f}},
        {kavel::AudioSpectrumWindow::none, 8, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.window);
        kavel::AudioSpectrum spectrum;
        const std::vector<float> samples(static_cast<size_t>(c.n), 1.0f);
        spectrum.compute(samples.data(), c.n, c.window);
        ASSERT_EQ(spectrum.getWindow().size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(spectrum.getWindow()[i], c.expected[i], 1e-6f) << "value " << i;
    }
}

TEST(AudioSpectrum, WindowedSamplesAreTransformed)
{
    // A Hanning window over a constant block leaves bin 0 at N/2 and bin 1
    // at N/4 (magnitude), as the window's own transform.
    const std::vector<float> ones(64, 1.0f);
    kavel::AudioSpectrum spectrum;
    spectrum.compute(ones.data(), 64, kavel::AudioSpectrumWindow::hanning);
    EXPECT_NEAR(spectrum.getValues()[0], std::log10(32.0 * 32.0 + 1.0) / 10.0, 1e-5);
    EXPECT_NEAR(spectrum.getValues()[1], std::log10(16.0 * 16.0 + 1.0) / 10.0, 1e-5);
    EXPECT_NEAR(spectrum.getValues()[2], 0.0, 1e-5);
}

TEST(AudioSpectrum, WindowIsReusedUntilTypeOrLengthChanges)
{
    const std::vector<float> samples(1024, 0.25f);
    kavel::AudioSpectrum spectrum;
    struct Step
    {
        int window;
        int count;
        int buildsAfter;
    };
    const Step steps[] = {
        {kavel::AudioSpectrumWindow::hamming, 1024, 1}, {kavel::AudioSpectrumWindow::hamming, 1024, 1},
        {kavel::AudioSpectrumWindow::none, 1024, 1},    {kavel::AudioSpectrumWindow::hamming, 1024, 2},
        {kavel::AudioSpectrumWindow::hamming, 512, 3},  {kavel::AudioSpectrumWindow::blackman, 512, 4},
        {kavel::AudioSpectrumWindow::blackman, 600, 4},
    };
    for (const Step& step : steps)
    {
        spectrum.compute(samples.data(), step.count, step.window);
        EXPECT_EQ(spectrum.getWindowBuilds(), step.buildsAfter) << step.window << " " << step.count;
    }
    EXPECT_EQ(spectrum.getWindow().size(), 512u);
}

TEST(AudioSpectrum, CopyResizesTheBufferAndNotifiesOnce)
{
    const std::vector<float> ones(16, 1.0f);
    kavel::AudioSpectrum spectrum;
    spectrum.compute(ones.data(), 16, kavel::AudioSpectrumWindow::none);
    qix::Float32Buffer buffer;
    buffer.resize(3, false);
    const uint64_t before = buffer.getNumChanges();
    spectrum.copySpectrumTo(buffer);
    EXPECT_EQ(buffer.getNumChanges(), before + 1);
    ASSERT_EQ(buffer.getNumElements(), 8u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(buffer[i], spectrum.getValues()[i]);
}

// Band values of an extractor, over a spectrum whose value k is given.
class AudioSpectrumBand : public audiotest::AudioPluginTest
{
protected:
    qix::Ref<kavel::AudioSpectrumExtractor> makeExtractor()
    {
        qix::Ref<qix::Object> made(kavel::AudioSpectrumExtractor::getStaticClass()->createObject(nullptr));
        return qix::Ref<kavel::AudioSpectrumExtractor>(dynamic_cast<kavel::AudioSpectrumExtractor*>(made.get()));
    }
};

TEST_F(AudioSpectrumBand, DefaultBandOver512ValuesIs168To336)
{
    qix::Ref<kavel::AudioSpectrumExtractor> extractor = makeExtractor();
    ASSERT_TRUE(extractor);
    // Spectrum 0.5 exactly inside 168 ... 336, 1.0 just outside it.
    std::vector<float> values(512, 1.0f);
    for (int k = 168; k <= 336; ++k)
        values[static_cast<size_t>(k)] = 0.5f;
    for (const int method : {0, 1})
        EXPECT_NEAR(extractor->getBandValue(values.data(), 512, method), (0.5 - 0.1) / 0.8, 1e-6) << method;
    values[167] = 0.5f;
    values[337] = 0.5f;
    values[168] = 0.9f;
    EXPECT_NEAR(extractor->getBandValue(values.data(), 512, 1), 1.0, 1e-6) << "168 is in the band";
    values[168] = 0.5f;
    values[336] = 0.9f;
    EXPECT_NEAR(extractor->getBandValue(values.data(), 512, 1), 1.0, 1e-6) << "336 is in the band";
}

TEST_F(AudioSpectrumBand, ValuesByMethod)
{
    struct Case
    {
        const char* name;
        double begin, end;
        std::vector<float> spectrum;
        int method;
        double expected;
    };
    const std::vector<float> rising{0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const Case cases[] = {
        {"equal begin and end, mean", 0.5, 0.5, std::vector<float>(512, 1.0f), 0, 0.0},
        {"equal begin and end, max", 0.5, 0.5, std::vector<float>(512, 1.0f), 1, 0.0},
        {"equal begin and end, smoothMax", 0.5, 0.5, std::vector<float>(512, 1.0f), 2, 0.0},
        {"max 0.05 is below the range", 0.0, 0.5, std::vector<float>(10, 0.05f), 1, 0.0},
        {"max 0.5 is the middle", 0.0, 0.5, std::vector<float>(10, 0.5f), 1, 0.5},
        {"max 0.95 is the top", 0.0, 0.5, std::vector<float>(10, 0.95f), 1, 1.0},
        {"mean is clamped at 1", 0.0, 0.5, std::vector<float>(10, 0.95f), 0, 1.0},
        {"mean is clamped at 0", 0.0, 0.5, std::vector<float>(10, 0.05f), 0, 0.0},
        {"mean of 0.2 ... 0.8", 0.1, 0.5, rising, 0, (0.5 - 0.1) / 0.8},
        {"smoothMax over two values gives the second",
         0.0,
         0.2,
         {0.3f, 0.7f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
         2,
         (0.7 - 0.1) / 0.8},
        {"the last value is never in the band", 0.9, 1.0, rising, 1, 0.0},
        {"an unknown method reads as mean", 0.1, 0.5, rising, 7, (0.5 - 0.1) / 0.8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qix::Ref<kavel::AudioSpectrumExtractor> extractor = makeExtractor();
        extractor->frequencyInterval.setBounds(c.begin, c.end);
        EXPECT_NEAR(extractor->getBandValue(c.spectrum.data(), static_cast<int>(c.spectrum.size()), c.method),
                    c.expected, 1e-6);
    }
}

TEST_F(AudioSpectrumBand, SmoothMaxScalesTheRunningMaximumAtEveryStep)
{
    qix::Ref<kavel::AudioSpectrumExtractor> extractor = makeExtractor();
    extractor->frequencyInterval.setBounds(0.0, 0.4);
    extractor->amplitudeInterval.setBounds(0.0, 1.0);
    const std::vector<float> values{0.9f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    double g = 0.0;
    for (int h = 0; h < 4; ++h)
        g = std::max(static_cast<double>(values[static_cast<size_t>(h)]), g) * std::sin(h * std::numbers::pi / 4.0);
    EXPECT_NEAR(extractor->getBandValue(values.data(), 10, 2), g, 1e-9);
    EXPECT_LT(g, 0.5) << "the first value was dropped by sin 0";
}
} // namespace KAVEL_TEST_UNIT
} // namespace
