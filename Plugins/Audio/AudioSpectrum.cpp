#include <Plugins/Audio/AudioSpectrum.h>

#include <qix/core/ClassRegistry.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavel
{
AudioSpectrumExtractor::AudioSpectrumExtractor()
    : frequencyInterval(qix::findClass("Percentage"), 0.5, 0.33, 0.33, 0.66),
      amplitudeInterval(qix::findClass("Percentage"), 0.5, 0.80, 0.10, 0.90)
{
}

double AudioSpectrumExtractor::getBandValue(const float* spectrum, int count, int method) const
{
    if (spectrum == nullptr || count <= 0)
        return 0.0;
    const int start = std::min(static_cast<int>(count * frequencyInterval.getBeginValue()), count - 1);
    const int end = std::min(static_cast<int>(count * frequencyInterval.getEndValue()), count - 1);
    if (start >= end)
        return 0.0;
    const double a0 = amplitudeInterval.getBeginValue();
    const double a1 = amplitudeInterval.getEndValue();
    const double as = amplitudeInterval.getSizeValue();
    const int width = end - start;

    if (method == AudioSpectrumExtractorMethod::max || method == AudioSpectrumExtractorMethod::smoothMax)
    {
        double g = 0.0;
        if (method == AudioSpectrumExtractorMethod::max)
        {
            for (int i = start; i < end; ++i)
                g = std::max(g, static_cast<double>(spectrum[i]));
        }
        else
        {
            // Each step scales the running maximum again, the first by sin 0.
            for (int h = 0; h < width; ++h)
                g = std::max(static_cast<double>(spectrum[start + h]), g)
                    * std::sin(h * std::numbers::pi / static_cast<double>(width));
        }
        if (g < a0)
            return 0.0;
        return (std::min(g, a1) - a0) / as;
    }

    float sum = 0.0f;
    for (int i = start; i < end; ++i)
        sum += spectrum[i];
    const float m = sum / static_cast<float>(width);
    const float value = (m - static_cast<float>(a0)) / static_cast<float>(as);
    return std::clamp(value, 0.0f, 1.0f);
}

RealFastFourierTransform::RealFastFourierTransform(int n)
    : length(n),
      bitReversed(static_cast<size_t>(n)),
      cosines(static_cast<size_t>(n / 2)),
      sines(static_cast<size_t>(n / 2)),
      re(static_cast<size_t>(n)),
      im(static_cast<size_t>(n))
{
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    for (int i = 0; i < n; ++i)
    {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            if ((i >> b) & 1)
                r |= 1 << (bits - 1 - b);
        bitReversed[static_cast<size_t>(i)] = r;
    }
    for (int k = 0; k < n / 2; ++k)
    {
        const double angle = 2.0 * std::numbers::pi * k / n;
        cosines[static_cast<size_t>(k)] = std::cos(angle);
        sines[static_cast<size_t>(k)] = std::sin(angle);
    }
}

void RealFastFourierTransform::forward(const float* input, float* output)
{
    const int n = length;
    for (int i = 0; i < n; ++i)
    {
        re[static_cast<size_t>(bitReversed[static_cast<size_t>(i)])] = input[i];
        im[static_cast<size_t>(i)] = 0.0;
    }
    for (int size = 2; size <= n; size *= 2)
    {
        const int half = size / 2;
        const int step = n / size;
        for (int first = 0; first < n; first += size)
            for (int j = 0; j < half; ++j)
            {
                const double c = cosines[static_cast<size_t>(j * step)];
                const double s = -sines[static_cast<size_t>(j * step)];
                const auto a = static_cast<size_t>(first + j);
                const auto b = a + static_cast<size_t>(half);
                const double tr = re[b] * c - im[b] * s;
                const double ti = re[b] * s + im[b] * c;
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
    }
    const int h = n / 2;
    for (int k = 0; k <= h; ++k)
        output[k] = static_cast<float>(re[static_cast<size_t>(k)]);
    for (int k = 1; k < h; ++k)
        output[h + k] = static_cast<float>(im[static_cast<size_t>(k)]);
}

int AudioSpectrum::getTransformLength(int count)
{
    if (count < 2)
        return 0;
    int n = 1;
    while (n <= count / 2)
        n *= 2;
    return n;
}

void AudioSpectrum::updateWindow(int type, int n)
{
    if (windowType == type && static_cast<int>(windowValues.size()) == n)
        return;
    windowType = type;
    if (type == AudioSpectrumWindow::none)
    {
        windowValues.clear();
        return;
    }
    ++windowBuilds;
    windowValues.resize(static_cast<size_t>(n));
    const float twoPi = 6.2831855f;
    const int h = n / 2;
    for (int i = 0; i < n; ++i)
    {
        const float x = twoPi * static_cast<float>(i) / static_cast<float>(n);
        float w = 1.0f;
        switch (type)
        {
            case AudioSpectrumWindow::triangle:
                w = static_cast<float>(i <= h ? i : 2 * h - i) / static_cast<float>(h);
                break;
            case AudioSpectrumWindow::hanning: w = 0.5f - 0.5f * std::cos(x); break;
            case AudioSpectrumWindow::hamming: w = 0.54f - 0.46f * std::cos(x); break;
            case AudioSpectrumWindow::blackman: w = 0.42f - 0.5f * std::cos(x) + 0.08f * std::cos(2.0f * x); break;
            case AudioSpectrumWindow::flatTop:
                w = 0.2810639f - 0.5208972f * std::cos(x) + 0.1980399f * std::cos(2.0f * x);
                break;
            default: break;
        }
        windowValues[static_cast<size_t>(i)] = w;
    }
}

void AudioSpectrum::compute(const float* samples, int count, int type)
{
    if (samples == nullptr || count < 2)
        return;
    const int n = getTransformLength(count);
    updateWindow(type, n);
    const float* input = samples;
    if (type != AudioSpectrumWindow::none)
    {
        windowedSamples.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            windowedSamples[static_cast<size_t>(i)] = windowValues[static_cast<size_t>(i)] * samples[i];
        input = windowedSamples.data();
    }
    if (transform != nullptr && transform->getLength() != n)
        transform.reset();
    if (transform == nullptr)
        transform = std::make_unique<RealFastFourierTransform>(n);
    transformOutput.resize(static_cast<size_t>(n));
    transform->forward(input, transformOutput.data());

    const int h = n / 2;
    spectrumValues.resize(static_cast<size_t>(h));
    for (int k = 0; k < h; ++k)
    {
        const float a = transformOutput[static_cast<size_t>(k)];
        const float b = transformOutput[static_cast<size_t>(k + h)];
        spectrumValues[static_cast<size_t>(k)] = std::log10(a * a + b * b + 1.0f) / 10.0f;
    }
}

void AudioSpectrum::copySpectrumTo(qix::Float32Buffer& buffer) const
{
    buffer.resize(spectrumValues.size(), false);
    std::copy(spectrumValues.begin(), spectrumValues.end(), buffer.getData());
    buffer.changed();
}
} // namespace kavel
