#include <Plugins/AVStreaming/Streamer/FFMPEGRenderToFilesEncoder/FFMPEGMovieEncoders.h>

#include <graphics/GraphicsEnumerations.h>

#include <qix/containers/Buffer.h>
#include <qix/core/ScopedAssignment.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace kavel
{
namespace
{
using graphics::PixelColorSpace;
using graphics::PixelCompression;
using graphics::PixelFormat;
using graphics::PixelSubSampling;
using qix::BufferComponentType;

template <class Parameters>
const Parameters* parametersOf(const qix::ObjectOwnedPointer& parameters)
{
    return dynamic_cast<const Parameters*>(parameters.get());
}

// The bit rate option, only for a text that says one.
AVDictionary* bitrateOptions(const EncoderParametersWithBitrate* parameters)
{
    const juce::String bitrate = parameters != nullptr ? parameters->bitrate.getValue() : juce::String("40000k");
    AVDictionary* options = nullptr;
    if (bitrate.isNotEmpty())
        av_dict_set(&options, "b", bitrate.toRawUTF8(), 0);
    return options;
}

template <class Parameters>
int threadCountOf(const qix::ObjectOwnedPointer& parameters)
{
    const Parameters* p = parametersOf<Parameters>(parameters);
    return p != nullptr ? static_cast<int>(p->threadCount.getValue()) : 4;
}
} // namespace

// --- bit rate text ----------------------------------------------------------------------------------------------

juce::String EncoderParametersWithBitrate::normaliseBitrate(const juce::String& text, const juce::String& previous)
{
    const juce::String trimmed = text.trim();
    if (trimmed.isEmpty())
        return {};
    const juce::CharPointer_UTF8 start = trimmed.getCharPointer();
    juce::CharPointer_UTF8 p = start;
    double whole = 0.0, fraction = 0.0, scale = 1.0;
    int digits = 0;
    while (juce::CharacterFunctions::isDigit(*p))
    {
        whole = whole * 10.0 + static_cast<double>(*p - '0');
        ++digits;
        ++p;
    }
    if (*p == '.')
    {
        ++p;
        while (juce::CharacterFunctions::isDigit(*p))
        {
            scale /= 10.0;
            fraction += static_cast<double>(*p - '0') * scale;
            ++digits;
            ++p;
        }
    }
    if (digits == 0)
        return previous;
    while (juce::CharacterFunctions::isWhitespace(*p))
        ++p;
    double kilobits = whole + fraction;
    if (*p == 'm' || *p == 'M')
    {
        kilobits *= 1000.0;
        ++p;
    }
    else if (*p == 'k' || *p == 'K')
        ++p;
    if (!p.isEmpty())
        return previous;
    // FFmpeg keeps the rate in bits, as a 64-bit number.
    const double rounded = std::round(kilobits);
    if (!std::isfinite(rounded) || rounded * 1000.0 >= static_cast<double>(std::numeric_limits<int64_t>::max()))
        return previous;
    return juce::String(static_cast<juce::int64>(rounded)) + "k";
}

void EncoderParametersWithBitrate::setNormalisedBitrate(const juce::String& previous)
{
    const juce::String normalised = normaliseBitrate(bitrate.getValue(), previous);
    if (normalised != bitrate.getValue())
    {
        const qix::ScopedAssignment rewriting(*this);
        bitrate.setValue(normalised, true);
    }
    acceptedBitrate = normalised;
}

void EncoderParametersWithBitrate::variableChanged(qix::Object* variable, qix::Object* origin)
{
    Object::variableChanged(variable, origin);
    if (variable != &bitrate)
        return;
    // A copy or a load brings its own text; loadVariable reads it.
    if (hasFlag(BeingAssigned))
    {
        acceptedBitrate = bitrate.getValue();
        return;
    }
    setNormalisedBitrate(acceptedBitrate);
}

bool EncoderParametersWithBitrate::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name != "bitrate")
        return Object::loadVariable(importer, name);
    const juce::String previous = bitrate.getValue();
    bool loaded = false;
    {
        const qix::ScopedAssignment loading(*this);
        loaded = Object::loadVariable(importer, name);
    }
    setNormalisedBitrate(previous);
    return loaded;
}

// --- ProRes -----------------------------------------------------------------------------------------------------

int64_t FFMPEGProResRenderToFilesEncoder::getProfile() const
{
    const auto* p = parametersOf<FFMPEGProResEncoderParameters>(parameters);
    return p != nullptr ? p->profile.getValue() : ProResProfile::standard;
}

PixelFormat FFMPEGProResRenderToFilesEncoder::getPixelFormat(int /*width*/, int /*height*/, double /*frameRate*/)
{
    if (getProfile() == ProResProfile::profile4444)
        return PixelFormat(PixelColorSpace::yuvAItu601Scale64, PixelFormat::planarFlag, PixelSubSampling::none,
                           BufferComponentType::int16, PixelCompression::none);
    return PixelFormat(PixelColorSpace::yuvItu601Scale64, PixelFormat::planarFlag, PixelSubSampling::yuyv422,
                       BufferComponentType::int16, PixelCompression::none);
}

AVPixelFormat FFMPEGProResRenderToFilesEncoder::getAVPixelFormat() const
{
    return getProfile() == ProResProfile::profile4444 ? AV_PIX_FMT_YUVA444P10LE : AV_PIX_FMT_YUV422P10LE;
}

AVDictionary* FFMPEGProResRenderToFilesEncoder::getCodecOptions() const
{
    AVDictionary* options = nullptr;
    switch (getProfile())
    {
        case ProResProfile::proxy: av_dict_set(&options, "profile", "proxy", 0); break;
        case ProResProfile::lt: av_dict_set(&options, "profile", "lt", 0); break;
        case ProResProfile::hq: av_dict_set(&options, "profile", "hq", 0); break;
        case ProResProfile::profile4444:
            av_dict_set(&options, "profile", "4444", 0);
            av_dict_set(&options, "alpha_bits", "16", 0);
            break;
        default: av_dict_set(&options, "profile", "standard", 0); break;
    }
    return options;
}

int FFMPEGProResRenderToFilesEncoder::getThreadCount() const
{
    return threadCountOf<FFMPEGProResEncoderParameters>(parameters);
}

// --- QuickTime Animation ----------------------------------------------------------------------------------------

bool FFMPEGQuicktimeAnimationRenderToFilesEncoder::exportsAlpha() const
{
    const auto* p = parametersOf<FFMPEGQuicktimeAnimationEncoderParameters>(parameters);
    return p == nullptr || p->exportAlpha.getValue();
}

PixelFormat FFMPEGQuicktimeAnimationRenderToFilesEncoder::getPixelFormat(int /*width*/, int /*height*/,
                                                                         double /*frameRate*/)
{
    return PixelFormat(exportsAlpha() ? PixelColorSpace::argb : PixelColorSpace::rgb, 0, PixelSubSampling::none,
                       BufferComponentType::int8, PixelCompression::none);
}

AVPixelFormat FFMPEGQuicktimeAnimationRenderToFilesEncoder::getAVPixelFormat() const
{
    return exportsAlpha() ? AV_PIX_FMT_ARGB : AV_PIX_FMT_RGB24;
}

// --- MJPEG ------------------------------------------------------------------------------------------------------

int64_t FFMPEGQuicktimeMJPEGRenderToFilesEncoder::getProfile() const
{
    const auto* p = parametersOf<FFMPEGQuicktimeMJPEGEncoderParameters>(parameters);
    return p != nullptr ? p->profile.getValue() : MJPEGProfile::profile422;
}

PixelFormat FFMPEGQuicktimeMJPEGRenderToFilesEncoder::getPixelFormat(int /*width*/, int /*height*/,
                                                                     double /*frameRate*/)
{
    return PixelFormat(PixelColorSpace::yuvItu601FullScale, PixelFormat::planarFlag,
                       getProfile() == MJPEGProfile::profile422 ? PixelSubSampling::yuyv422 : PixelSubSampling::none,
                       BufferComponentType::int8, PixelCompression::none);
}

AVPixelFormat FFMPEGQuicktimeMJPEGRenderToFilesEncoder::getAVPixelFormat() const
{
    return getProfile() == MJPEGProfile::profile444 ? AV_PIX_FMT_YUVJ444P : AV_PIX_FMT_YUVJ422P;
}

AVDictionary* FFMPEGQuicktimeMJPEGRenderToFilesEncoder::getCodecOptions() const
{
    return bitrateOptions(parametersOf<EncoderParametersWithBitrate>(parameters));
}

int FFMPEGQuicktimeMJPEGRenderToFilesEncoder::getThreadCount() const
{
    return threadCountOf<FFMPEGQuicktimeMJPEGEncoderParameters>(parameters);
}

// --- Hap --------------------------------------------------------------------------------------------------------

PixelFormat FFMPEGHapRenderToFilesEncoder::getPixelFormat(int /*width*/, int /*height*/, double /*frameRate*/)
{
    return PixelFormat(PixelColorSpace::rgba, 0, PixelSubSampling::none, BufferComponentType::int8,
                       PixelCompression::none);
}

AVDictionary* FFMPEGHapRenderToFilesEncoder::getCodecOptions() const
{
    const auto* p = parametersOf<FFMPEGHapEncoderParameters>(parameters);
    const int64_t profile = p != nullptr ? p->profile.getValue() : FFMPEGHapProfile::hap;
    const int64_t chunks = p != nullptr ? p->numChunks.getValue() : 16;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format",
                profile == FFMPEGHapProfile::hapAlpha ? "hap_alpha"
                : profile == FFMPEGHapProfile::hapQ   ? "hap_q"
                                                      : "hap",
                0);
    av_dict_set(&options, "chunks", juce::String(static_cast<juce::int64>(chunks)).toRawUTF8(), 0);
    return options;
}

int FFMPEGHapRenderToFilesEncoder::getThreadCount() const
{
    return threadCountOf<FFMPEGHapEncoderParameters>(parameters);
}

// --- H.264 ------------------------------------------------------------------------------------------------------

PixelFormat FFMPEGOpenH264RenderToFilesEncoder::getPixelFormat(int /*width*/, int /*height*/, double /*frameRate*/)
{
    return PixelFormat(PixelColorSpace::yuvItu709, PixelFormat::planarFlag, PixelSubSampling::yuv420,
                       BufferComponentType::int8, PixelCompression::none);
}

AVDictionary* FFMPEGOpenH264RenderToFilesEncoder::getCodecOptions() const
{
    return bitrateOptions(parametersOf<EncoderParametersWithBitrate>(parameters));
}

int FFMPEGOpenH264RenderToFilesEncoder::getThreadCount() const
{
    return threadCountOf<H264EncoderParameters>(parameters);
}

// --- WMV --------------------------------------------------------------------------------------------------------

PixelFormat FFMPEGWMVRenderToFilesEncoder::getPixelFormat(int /*width*/, int /*height*/, double /*frameRate*/)
{
    return PixelFormat(PixelColorSpace::yuvItu601FullScale, PixelFormat::planarFlag, PixelSubSampling::yuv420,
                       BufferComponentType::int8, PixelCompression::none);
}

AVDictionary* FFMPEGWMVRenderToFilesEncoder::getCodecOptions() const
{
    return bitrateOptions(parametersOf<EncoderParametersWithBitrate>(parameters));
}

int FFMPEGWMVRenderToFilesEncoder::getThreadCount() const
{
    return threadCountOf<FFMPEGWMVEncoderParameters>(parameters);
}
} // namespace kavel
