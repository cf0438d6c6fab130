#pragma once

#include <qix/values/Enumeration.h>

#include <cstdint>
#include <span>

namespace kavel
{
// The noise a noise shape draws its samples from.
class NoiseFunctionShapeType : public qix::Enumeration
{
public:
    enum : int32_t
    {
        simplexNoise = 0,
        perlinNoise = 1
    };

    QIX_ENUMERATION(NoiseFunctionShapeType, .elements = {{"simplexNoise", simplexNoise}, {"perlinNoise", perlinNoise}})
};

// White noise: sample i is the one-at-a-time hash step of the bits of the
// float seed + i, turned into a float in [0, 1). The same seed always gives
// the same samples.
void fillWhiteNoiseSamples(uint32_t seed, std::span<float> samples);

// A row of two-dimensional noise across the samples: `frequency` cells wide,
// on the row seed · 1664.51 + position of the noise plane, scaled around 0.5
// by e^(5 · contrast) and clipped to [0, 1]. In single precision.
void fillNoiseSamples(int32_t type, uint32_t seed, double position, double frequency, double contrast,
                      std::span<float> samples);
} // namespace kavel
