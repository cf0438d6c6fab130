#pragma once

#include <KavelSDK/Device/AudioDevice.h>
#include <KavelSDK/Type/Interval.h>

#include <qix/containers/Buffer.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/EnumerationTypes.h>

#include <memory>
#include <vector>

namespace kavel
{
// The window a block is multiplied by before its spectrum is taken. The
// windows are periodic (divisor N) and computed in single precision.
class AudioSpectrumWindow : public qix::Enumeration
{
public:
    enum : int32_t
    {
        none = 0,
        triangle = 1,
        hanning = 2,
        hamming = 3,
        blackman = 4,
        flatTop = 5
    };

    QIX_ENUMERATION(AudioSpectrumWindow, .elements = {{"none", none},
                                                      {"triangle", triangle},
                                                      {"hanning", hanning},
                                                      {"hamming", hamming},
                                                      {"blackman", blackman},
                                                      {"flatTop", flatTop}})
};

// How a band of spectrum values becomes one number.
class AudioSpectrumExtractorMethod : public qix::Enumeration
{
public:
    enum : int32_t
    {
        mean = 0,
        max = 1,
        smoothMax = 2
    };

    QIX_ENUMERATION(AudioSpectrumExtractorMethod, .elements = {{"mean", mean}, {"max", max}, {"smoothMax", smoothMax}})
};

// A frequency band, as fractions of a spectrum's length, and the range of
// spectrum values that maps onto 0 ... 1.
class AudioSpectrumExtractor : public qix::Object
{
public:
    AudioSpectrumExtractor();

    Interval frequencyInterval;
    Interval amplitudeInterval;
    qix::WeakPointer<AudioDeviceChannel> audioChannel;

    // The band's value for the method (one of AudioSpectrumExtractorMethod's
    // values; any other reads as "mean"); not clamped for "max" and
    // "smoothMax" below the band's top. The last value of the spectrum is
    // never part of a band.
    double getBandValue(const float* spectrum, int count, int method) const;

    QIX_CLASS(AudioSpectrumExtractor, Object, .attributes = {{"heightWhenUsedInParameterRow", "142"}},
              .members = {{QIX_MEMBER(frequencyInterval), .type = "Interval(Percentage)",
                           .attributes = {{"default", "{center = 0.5, size = 0.33, begin = 0.33, end = 0.66}"}}},
                          {QIX_MEMBER(amplitudeInterval), .type = "Interval(Percentage)",
                           .attributes = {{"default", "{center = 0.5, size = 0.80, begin = 0.10, end = 0.90}"}}},
                          {QIX_MEMBER(audioChannel)}})
};

// A radix-2 discrete Fourier transform of real samples for one power-of-two
// length, keeping its tables between calls. The output is in half-complex
// order (real parts of bins 0 ... N/2, then imaginary parts of bins
// 1 ... N/2 - 1) and unscaled: bin 0 is the sum of the samples.
class RealFastFourierTransform
{
public:
    explicit RealFastFourierTransform(int length);

    int getLength() const noexcept { return length; }
    // `input` and `output` hold getLength() values each.
    void forward(const float* input, float* output);

private:
    int length;
    std::vector<int> bitReversed;
    std::vector<double> cosines;
    std::vector<double> sines;
    std::vector<double> re;
    std::vector<double> im;
};

// The spectrum of one block: log10(|bin k|^2 + 1) / 10 for the first half of
// the bins. One belongs to each audio device and serves all its channels in
// turn on the frame thread; the window and the transform are kept as long
// as the window type and the length stay.
class AudioSpectrum
{
public:
    AudioSpectrum() = default;
    virtual ~AudioSpectrum() = default;

    // Uses the largest power of two not above the count; fewer than 2
    // samples leave the values as they were.
    void compute(const float* samples, int count, int windowType);
    // Resizes the buffer silently, copies and notifies once.
    void copySpectrumTo(qix::Float32Buffer& buffer) const;

    const std::vector<float>& getValues() const noexcept { return spectrumValues; }
    const std::vector<float>& getWindow() const noexcept { return windowValues; }
    // How many times the window was computed (not reused), for tests.
    int getWindowBuilds() const noexcept { return windowBuilds; }

    // The transform length for a count of samples: the count when it is a
    // power of two, otherwise the largest power of two below it.
    static int getTransformLength(int count);

private:
    void updateWindow(int windowType, int n);

    std::vector<float> windowValues;
    int windowType = AudioSpectrumWindow::none;
    std::vector<float> windowedSamples;
    std::vector<float> spectrumValues;
    std::vector<float> transformOutput;
    std::unique_ptr<RealFastFourierTransform> transform;
    int windowBuilds = 0;
};
} // namespace kavel
