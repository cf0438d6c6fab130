#include <Plugins/Tool/Function/Shape/NoiseFunctionShapes.h>

#include <glm/gtc/noise.hpp>
#include <glm/vec2.hpp>

#include <algorithm>
#include <bit>
#include <cmath>

namespace kavel
{
namespace
{
std::span<float> samplesOf(qix::Float32Buffer& buffer)
{
    return {buffer.getData(), buffer.getNumElements()};
}
} // namespace

void fillWhiteNoiseSamples(uint32_t seed, std::span<float> samples)
{
    const auto first = static_cast<float>(seed);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        uint32_t h = std::bit_cast<uint32_t>(first + static_cast<float>(i));
        h += h << 10;
        h ^= h >> 6;
        h += h << 3;
        h ^= h >> 11;
        h += h << 15;
        const float value = std::bit_cast<float>((h & 0x7FFFFFu) | 0x3F800000u) - 1.0f;
        samples[i] = std::clamp(value, 0.0f, 1.0f);
    }
}

void fillNoiseSamples(int32_t type, uint32_t seed, double position, double frequency, double contrast,
                      std::span<float> samples)
{
    const auto count = static_cast<float>(samples.size());
    const auto cells = static_cast<float>(frequency);
    const float row = static_cast<float>(seed) * 1664.51f + static_cast<float>(position);
    const float gain = std::exp(5.0f * static_cast<float>(contrast));
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const glm::vec2 p(cells * (static_cast<float>(i) / count), row);
        const float n = type == NoiseFunctionShapeType::perlinNoise ? glm::perlin(p) : glm::simplex(p);
        samples[i] = std::clamp(0.5f * (1.0f + gain * n), 0.0f, 1.0f);
    }
}

void WhiteNoiseFunctionShape::fillBuffer(qix::Float32Buffer& buffer) const
{
    fillWhiteNoiseSamples(static_cast<uint32_t>(seed.value.getValue()), samplesOf(buffer));
}

void WhiteNoiseFunctionShape::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &seed)
        invalidateBuffer();
    BufferFunctionShape::variableChanged(variable, origin);
}

bool WhiteNoiseFunctionShape::isVariableVisible(const qix::Object* variable) const
{
    return variable != &convolution && BufferFunctionShape::isVariableVisible(variable);
}

NoiseFunctionShape::NoiseFunctionShape()
{
    transport.length.setValue(CueTransport::endless, false);
}

void NoiseFunctionShape::fillBuffer(qix::Float32Buffer& buffer) const
{
    fillNoiseSamples(static_cast<int32_t>(type.getValue()), static_cast<uint32_t>(seed.value.getValue()),
                     transport.position.getValue(), frequency.getValue(), contrast.getValue(), samplesOf(buffer));
}

void NoiseFunctionShape::variableChanged(qix::Object* variable, qix::Object* origin)
{
    // Of the transport only the position moves the noise.
    if (variable == &type || variable == &seed || variable == &frequency || variable == &contrast
        || (variable == &transport && origin == &transport.position))
        invalidateBuffer();
    BufferFunctionShape::variableChanged(variable, origin);
}

bool NoiseFunctionShape::isVariableVisible(const qix::Object* variable) const
{
    return variable != &convolution && BufferFunctionShape::isVariableVisible(variable);
}
} // namespace kavel
