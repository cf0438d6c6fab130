#pragma once

// A buffer shape for the tests and benchmarks, whose samples are the list it
// holds.

#include <KavelSDK/Tool/Function/BufferFunctionShape.h>

#include <vector>

namespace bufferfunctiontest
{
// Writes its list as the samples, and counts its fills.
class SamplesProbeShape : public kavel::BufferFunctionShape
{
public:
    std::vector<float> samples = std::vector<float>(numSamples, 0.0f);
    mutable int fills = 0;

    void fillBuffer(qix::Float32Buffer& buffer) const override
    {
        ++fills;
        for (size_t i = 0; i < samples.size() && i < buffer.getNumElements(); ++i)
            buffer[i] = samples[i];
    }

    QIX_CLASS(SamplesProbeShape, BufferFunctionShape)
};
} // namespace bufferfunctiontest
