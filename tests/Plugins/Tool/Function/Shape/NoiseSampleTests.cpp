#include "Plugins/Tool/ToolPluginTestSupport.h"

#include <Plugins/Tool/Function/Shape/NoiseFunctionShapes.h>

#include <gtest/gtest.h>

#include <functional>

#include <cstring>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
constexpr size_t sampleCount = 1024;

// The white noise of one sample, step by step: the bits of seed + i as a
// float, the one-at-a-time step, then a float in [1, 2) less 1.
float whiteNoiseSample(uint32_t seed, uint32_t i)
{
    const float f = static_cast<float>(seed) + static_cast<float>(i);
    uint32_t h = 0;
    std::memcpy(&h, &f, sizeof h);
    h = h + (h << 10);
    h = h ^ (h >> 6);
    h = h + (h << 3);
    h = h ^ (h >> 11);
    h = h + (h << 15);
    const uint32_t bits = (h & 0x7FFFFFu) | 0x3F800000u;
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value - 1.0f;
}

std::vector<float> whiteNoise(uint32_t seed)
{
    std::vector<float> samples(sampleCount, -1.0f);
    kavel::fillWhiteNoiseSamples(seed, samples);
    return samples;
}

TEST(NoiseSamples, WhiteNoiseIsTheHashOfSeedPlusIndexInTheUnitInterval)
{
    for (const uint32_t seed : {0u, 1u, 7u, 123456u})
    {
        SCOPED_TRACE(seed);
        const std::vector<float> samples = whiteNoise(seed);
        EXPECT_EQ(samples, whiteNoise(seed)) << "one seed, one buffer";
        float lowest = 1.0f, highest = 0.0f;
        for (uint32_t i = 0; i < sampleCount; ++i)
        {
            ASSERT_EQ(samples[i], whiteNoiseSample(seed, i)) << i;
            ASSERT_GE(samples[i], 0.0f) << i;
            ASSERT_LT(samples[i], 1.0f) << i;
            lowest = std::min(lowest, samples[i]);
            highest = std::max(highest, samples[i]);
        }
        EXPECT_LT(lowest, 0.05f);
        EXPECT_GT(highest, 0.95f);
    }
    EXPECT_NE(whiteNoise(1), whiteNoise(2));
    std::vector<float> none;
    kavel::fillWhiteNoiseSamples(3, none);
    EXPECT_TRUE(none.empty());
}

std::vector<float> noise(int32_t type, uint32_t seed, double position, double frequency, double contrast)
{
    std::vector<float> samples(sampleCount, -1.0f);
    kavel::fillNoiseSamples(type, seed, position, frequency, contrast, samples);
    return samples;
}

TEST(NoiseSamples, NoiseLiesAroundTheMiddleAsFarAsItsContrastTakesIt)
{
    struct Row
    {
        int32_t type;
        double contrast;
        float lowest;
        float highest;
        // The widest the samples spread at least.
        float spread;
    };
    const Row rows[] = {{kavel::NoiseFunctionShapeType::simplexNoise, 0.0, 0.0f, 1.0f, 0.5f},
                        {kavel::NoiseFunctionShapeType::perlinNoise, 0.0, 0.0f, 1.0f, 0.3f},
                        {kavel::NoiseFunctionShapeType::simplexNoise, -1.0, 0.4966f, 0.5034f, 0.003f},
                        {kavel::NoiseFunctionShapeType::perlinNoise, -1.0, 0.4966f, 0.5034f, 0.001f},
                        // Clipped: the samples pile up at both ends.
                        {kavel::NoiseFunctionShapeType::simplexNoise, 1.0, 0.0f, 1.0f, 1.0f}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(juce::String(row.type) + " contrast " + juce::String(row.contrast));
        const std::vector<float> samples = noise(row.type, 3, 0.0, 10.0, row.contrast);
        float lowest = 1.0f, highest = 0.0f;
        double sum = 0.0;
        for (const float s : samples)
        {
            lowest = std::min(lowest, s);
            highest = std::max(highest, s);
            sum += s;
        }
        EXPECT_GE(lowest, row.lowest);
        EXPECT_LE(highest, row.highest);
        EXPECT_GE(highest - lowest, row.spread);
        EXPECT_NEAR(sum / sampleCount, 0.5, 0.15);
    }
}

TEST(NoiseSamples, TheSeedAndThePositionMoveTheNoiseAndTheTypeChoosesIt)
{
    const auto simplex = kavel::NoiseFunctionShapeType::simplexNoise;
    const std::vector<float> base = noise(simplex, 3, 0.0, 10.0, 0.0);
    EXPECT_EQ(base, noise(simplex, 3, 0.0, 10.0, 0.0));
    EXPECT_NE(base, noise(simplex, 4, 0.0, 10.0, 0.0));
    EXPECT_NE(base, noise(simplex, 3, 0.25, 10.0, 0.0));
    EXPECT_NE(base, noise(simplex, 3, 0.0, 5.0, 0.0));
    EXPECT_NE(base, noise(kavel::NoiseFunctionShapeType::perlinNoise, 3, 0.0, 10.0, 0.0));
    // Seed 1 is the row 1664.51 units further on, which a position reaches.
    EXPECT_EQ(noise(simplex, 1, 0.0, 10.0, 0.0), noise(simplex, 0, 1664.51, 10.0, 0.0));
}

// The shapes over the sample fills, made by class name in the plug-in.
class NoiseShape : public toolplugintest::ToolPluginTest
{
};

std::vector<float> samplesOf(const kavel::BufferFunctionShape& shape)
{
    const qix::Float32Buffer& values = shape.getShapeValues();
    return {values.getData(), values.getData() + values.getNumElements()};
}

TEST_F(NoiseShape, WhiteNoiseFillsItsBufferWithTheHashOfItsSeed)
{
    const auto shape = toolplugintest::makeByName<kavel::WhiteNoiseFunctionShape>("WhiteNoiseFunctionShape");
    ASSERT_NE(shape.get(), nullptr);
    ASSERT_TRUE(toolplugintest::loadText(*shape, "{seed={value=7}}"));
    // The first evaluation fills the buffer; a sample's own x gives it back.
    const double first = shape->evaluate(0.0);
    const std::vector<float> samples = samplesOf(*shape);
    ASSERT_EQ(samples.size(), sampleCount);
    EXPECT_EQ(first, samples[0]);
    for (uint32_t i = 0; i < sampleCount; ++i)
    {
        ASSERT_EQ(samples[i], whiteNoiseSample(7, i)) << i;
        ASSERT_GE(samples[i], 0.0f) << i;
        ASSERT_LT(samples[i], 1.0f) << i;
    }
    EXPECT_EQ(shape->evaluate(100.0 / 1024.0), samples[100]);

    const auto twin = toolplugintest::makeByName<kavel::WhiteNoiseFunctionShape>("WhiteNoiseFunctionShape");
    ASSERT_TRUE(toolplugintest::loadText(*twin, "{seed={value=7}}"));
    twin->refreshBuffer();
    EXPECT_EQ(samplesOf(*twin), samples) << "one seed, one buffer";

    const uint64_t fills = shape->getShapeValues().getNumChanges();
    shape->seed.value.setValue(8, true);
    shape->evaluate(0.5);
    EXPECT_EQ(shape->getShapeValues().getNumChanges(), fills + 1) << "refilled once";
    EXPECT_EQ(samplesOf(*shape)[0], whiteNoiseSample(8, 0));
    EXPECT_NE(samplesOf(*shape), samples);
    shape->seed.incrementAtActivation.setValue(true, true);
    shape->evaluate(0.5);
    EXPECT_EQ(shape->getShapeValues().getNumChanges(), fills + 2) << "anything inside the seed";
}

TEST_F(NoiseShape, ANewNoiseShapeIsSimplexOfFrequencyTenAndContrastZeroOnAnEndlessTransport)
{
    const auto shape = toolplugintest::makeByName<kavel::NoiseFunctionShape>("NoiseFunctionShape");
    ASSERT_NE(shape.get(), nullptr);
    EXPECT_EQ(shape->type.getValue(), kavel::NoiseFunctionShapeType::simplexNoise);
    EXPECT_EQ(shape->frequency.getValue(), 10.0);
    EXPECT_EQ(shape->contrast.getValue(), 0.0);
    EXPECT_EQ(shape->transport.length.getValue(), kavel::CueTransport::endless);
    EXPECT_EQ(shape->transport.position.getValue(), 0.0);
    shape->refreshBuffer();
    EXPECT_EQ(samplesOf(*shape), noise(kavel::NoiseFunctionShapeType::simplexNoise,
                                       static_cast<uint32_t>(shape->seed.value.getValue()), 0.0, 10.0, 0.0));

    ASSERT_TRUE(toolplugintest::loadText(*shape, "{contrast=-1.0}"));
    shape->refreshBuffer();
    for (const float s : samplesOf(*shape))
        ASSERT_NEAR(s, 0.5f, 0.0034f);
}

TEST_F(NoiseShape, ItRefillsForItsSettingsAndTheTransportsPositionButNotItsPlayState)
{
    const auto shape = toolplugintest::makeByName<kavel::NoiseFunctionShape>("NoiseFunctionShape");
    ASSERT_NE(shape.get(), nullptr);
    kavel::NoiseFunctionShape& s = *shape;
    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool refills;
    };
    const Step steps[] = {
        {"the play state", [&s] { s.transport.setState(kavel::AnimationState::playing, true); }, false},
        {"the pause", [&s] { s.transport.setState(kavel::AnimationState::paused, true); }, false},
        {"the length", [&s] { s.transport.length.setValue(100.0, true); }, false},
        {"the seed", [&s] { s.seed.value.setValue(4, true); }, true},
        {"the transport's position", [&s] { s.transport.position.setValue(0.5, true); }, true},
        {"the type", [&s] { s.type.setValue(kavel::NoiseFunctionShapeType::perlinNoise); }, true},
        {"the frequency", [&s] { s.frequency.setValue(3.0, true); }, true},
        {"the contrast", [&s] { s.contrast.setValue(0.5, true); }, true},
        {"the play state again", [&s] { s.transport.setState(kavel::AnimationState::playing, true); }, false},
    };
    s.evaluate(0.5);
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        const uint64_t fills = s.getShapeValues().getNumChanges();
        const std::vector<float> before = samplesOf(s);
        step.change();
        s.evaluate(0.5);
        s.evaluate(0.25);
        EXPECT_EQ(s.getShapeValues().getNumChanges(), fills + (step.refills ? 1 : 0));
        if (step.refills)
            EXPECT_NE(samplesOf(s), before);
        EXPECT_EQ(samplesOf(s),
                  noise(static_cast<int32_t>(s.type.getValue()), static_cast<uint32_t>(s.seed.value.getValue()),
                        s.transport.position.getValue(), s.frequency.getValue(), s.contrast.getValue()));
    }
}

TEST_F(NoiseShape, BothShapesHideTheirConvolution)
{
    for (const char* name : {"WhiteNoiseFunctionShape", "NoiseFunctionShape"})
    {
        SCOPED_TRACE(name);
        const auto shape = toolplugintest::makeByName<kavel::BufferFunctionShape>(name);
        ASSERT_NE(shape.get(), nullptr);
        EXPECT_FALSE(shape->isVariableVisible(&shape->convolution));
        EXPECT_TRUE(shape->isVariableVisible(shape->getVariableByName("seed")));
        // Every other member is as the base says.
        for (int i = 0; i < shape->getNumVariables(); ++i)
        {
            const qix::Object* member = shape->getVariable(i);
            if (member != nullptr && member != &shape->convolution)
                EXPECT_EQ(shape->isVariableVisible(member), shape->BufferFunctionShape::isVariableVisible(member))
                    << shape->getVariableDeclaration(i)->name;
        }
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
