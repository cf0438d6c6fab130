#pragma once

#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/Tool/Function/BufferFunctionShape.h>

#include <qix/values/Enumeration.h>
#include <qix/values/Real.h>
#include <qix/values/Seed.h>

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

// A buffer shape of white noise, new for each seed. Its window is not offered
// for editing.
class WhiteNoiseFunctionShape : public BufferFunctionShape
{
public:
    qix::Seed seed;

    void fillBuffer(qix::Float32Buffer& buffer) const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool isVariableVisible(const qix::Object* variable) const override;

    QIX_CLASS(WhiteNoiseFunctionShape, BufferFunctionShape, .members = {{QIX_MEMBER(seed)}})
};

// A buffer shape of smooth noise that slides along while its transport
// plays: each advance of the position gives a new buffer, a pause keeps it.
// Its window is not offered for editing.
class NoiseFunctionShape : public BufferFunctionShape
{
public:
    NoiseFunctionShape();

    NoiseFunctionShapeType type;
    qix::Seed seed;
    StandalonePlayableCueTransport transport;
    qix::PositiveReal frequency{10.0};
    qix::SignedPercentage contrast{0.0};

    void fillBuffer(qix::Float32Buffer& buffer) const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool isVariableVisible(const qix::Object* variable) const override;

    QIX_CLASS(NoiseFunctionShape, BufferFunctionShape,
              .members = {{QIX_MEMBER(type)},
                          {QIX_MEMBER(seed)},
                          {QIX_MEMBER(transport), .attributes = {{"default", "{length=+oo}"}}},
                          {QIX_MEMBER(frequency), .attributes = {{"default", "10.0"}}},
                          {QIX_MEMBER(contrast), .attributes = {{"default", "0.0"}}}})
};
} // namespace kavel
