#include <Plugins/Tool/Function/Shape/NoiseFunctionShapes.h>

#include <gtest/gtest.h>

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
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
