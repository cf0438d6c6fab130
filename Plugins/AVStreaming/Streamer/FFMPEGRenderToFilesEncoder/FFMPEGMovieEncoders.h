#pragma once

#include <Plugins/AVStreaming/Streamer/FFMPEGRenderToFilesEncoder/FFMPEGRenderToFilesEncoder.h>

#include <qix/core/ClassDeclaration.h>
#include <qix/values/Enumeration.h>
#include <qix/values/Integer.h>
#include <qix/values/Number.h>
#include <qix/values/StringObject.h>

#include <cstdint>

namespace kavel
{
class ProResProfile : public qix::Enumeration
{
public:
    enum : int32_t
    {
        proxy = 0,
        lt = 1,
        standard = 2,
        hq = 3,
        profile4444 = 4
    };

    QIX_ENUMERATION(ProResProfile,
                    .elements = {
                        {"proxy", proxy}, {"lt", lt}, {"standard", standard}, {"hq", hq}, {"profile4444", profile4444}})
};

class MJPEGProfile : public qix::Enumeration
{
public:
    enum : int32_t
    {
        profile422 = 0,
        profile444 = 1
    };

    QIX_ENUMERATION(MJPEGProfile, .elements = {{"profile422", profile422}, {"profile444", profile444}})
};

class FFMPEGHapProfile : public qix::Enumeration
{
public:
    enum : int32_t
    {
        hap = 0,
        hapAlpha = 1,
        hapQ = 2
    };

    QIX_ENUMERATION(FFMPEGHapProfile, .elements = {{"hap", hap}, {"hapAlpha", hapAlpha}, {"hapQ", hapQ}})
};

// Parameters with a bit rate: a number of kilobits per second written as
// decimal digits and "k" ("40000k"), or empty for the codec's own choice.
// A text set or loaded is read as a number with an optional unit (k or K
// kilobits, m or M a thousand of them, none kilobits) and written back in
// kilobits: "5000" and "5000K" become "5000k", "2.5M" "2500k". A text
// holding no number keeps the value it replaces.
class EncoderParametersWithBitrate : public qix::Object
{
public:
    qix::StringObject bitrate{"40000k"};

    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    // The text in kilobits with "k"; empty for a blank text; `previous` for
    // a text holding no number, or one too large for FFmpeg's bit rate.
    static juce::String normaliseBitrate(const juce::String& text, const juce::String& previous);

private:
    void setNormalisedBitrate(const juce::String& previous);

    // The last text taken, for a text that brings no number.
    juce::String acceptedBitrate{"40000k"};

    QIX_CLASS(EncoderParametersWithBitrate, Object,
              .members = {{QIX_MEMBER(bitrate), .attributes = {{"default", "\"40000k\""}}}})
};

class FFMPEGProResEncoderParameters : public qix::Object
{
public:
    ProResProfile profile{ProResProfile::standard};
    qix::StrictlyPositiveInteger threadCount{4};

    QIX_CLASS(FFMPEGProResEncoderParameters, Object,
              .members = {{QIX_MEMBER(profile), .attributes = {{"default", "\"standard\""}}},
                          {QIX_MEMBER(threadCount), .attributes = {{"default", "4"}, {"maximum", "24"}}}})
};

class FFMPEGQuicktimeAnimationEncoderParameters : public qix::Object
{
public:
    qix::Boolean exportAlpha{true};

    QIX_CLASS(FFMPEGQuicktimeAnimationEncoderParameters, Object,
              .members = {{QIX_MEMBER(exportAlpha), .attributes = {{"default", "True"}}}})
};

class FFMPEGQuicktimeMJPEGEncoderParameters : public EncoderParametersWithBitrate
{
public:
    MJPEGProfile profile;
    qix::StrictlyPositiveInteger threadCount{4};

    QIX_CLASS(FFMPEGQuicktimeMJPEGEncoderParameters, EncoderParametersWithBitrate,
              .members = {{QIX_MEMBER(profile)},
                          {QIX_MEMBER(threadCount), .attributes = {{"default", "4"}, {"maximum", "24"}}}})
};

class FFMPEGHapEncoderParameters : public qix::Object
{
public:
    FFMPEGHapProfile profile;
    qix::StrictlyPositiveInteger threadCount{4};
    qix::StrictlyPositiveInteger numChunks{16};

    QIX_CLASS(FFMPEGHapEncoderParameters, Object,
              .members = {{QIX_MEMBER(profile)},
                          {QIX_MEMBER(threadCount), .attributes = {{"default", "4"}, {"maximum", "24"}}},
                          {QIX_MEMBER(numChunks), .attributes = {{"default", "16"}, {"maximum", "64"}}}})
};

class H264EncoderParameters : public EncoderParametersWithBitrate
{
public:
    qix::StrictlyPositiveInteger threadCount{4};

    QIX_CLASS(H264EncoderParameters, EncoderParametersWithBitrate,
              .members = {{QIX_MEMBER(threadCount), .attributes = {{"default", "4"}, {"maximum", "24"}}}})
};

class FFMPEGWMVEncoderParameters : public EncoderParametersWithBitrate
{
public:
    qix::StrictlyPositiveInteger threadCount{4};

    QIX_CLASS(FFMPEGWMVEncoderParameters, EncoderParametersWithBitrate,
              .members = {{QIX_MEMBER(threadCount), .attributes = {{"default", "4"}, {"maximum", "24"}}}})
};

// Apple ProRes through FFmpeg's prores_ks: 10-bit 4:2:2 planes, or 4:4:4
// with a 16-bit alpha plane for the 4444 profile.
class FFMPEGProResRenderToFilesEncoder : public FFMPEGCodecRenderToFilesEncoder
{
public:
    graphics::PixelFormat getPixelFormat(int width, int height, double frameRate) override;
    juce::String getContainerFormatName() const override { return "mov"; }
    juce::String getCodecName() const override { return "prores_ks"; }
    AVPixelFormat getAVPixelFormat() const override;
    AVDictionary* getCodecOptions() const override;
    AVColorSpace getColorSpace() const override { return AVCOL_SPC_BT470BG; }
    AVColorRange getColorRange() const override { return AVCOL_RANGE_MPEG; }
    int getThreadCount() const override;

    int64_t getProfile() const;

    QIX_CLASS(FFMPEGProResRenderToFilesEncoder, FFMPEGCodecRenderToFilesEncoder)
};

// QuickTime Animation (run-length RGB), with or without alpha; one thread.
class FFMPEGQuicktimeAnimationRenderToFilesEncoder : public FFMPEGCodecRenderToFilesEncoder
{
public:
    graphics::PixelFormat getPixelFormat(int width, int height, double frameRate) override;
    juce::String getContainerFormatName() const override { return "mov"; }
    juce::String getCodecName() const override { return "qtrle"; }
    AVPixelFormat getAVPixelFormat() const override;
    AVColorSpace getColorSpace() const override { return AVCOL_SPC_RGB; }

    bool exportsAlpha() const;

    QIX_CLASS(FFMPEGQuicktimeAnimationRenderToFilesEncoder, FFMPEGCodecRenderToFilesEncoder)
};

// Motion JPEG in a QuickTime movie, full-range 4:2:2 or 4:4:4.
class FFMPEGQuicktimeMJPEGRenderToFilesEncoder : public FFMPEGCodecRenderToFilesEncoder
{
public:
    graphics::PixelFormat getPixelFormat(int width, int height, double frameRate) override;
    juce::String getContainerFormatName() const override { return "mov"; }
    juce::String getCodecName() const override { return "mjpeg"; }
    AVPixelFormat getAVPixelFormat() const override;
    AVDictionary* getCodecOptions() const override;
    AVColorSpace getColorSpace() const override { return AVCOL_SPC_BT470BG; }
    AVColorRange getColorRange() const override { return AVCOL_RANGE_JPEG; }
    int getThreadCount() const override;

    int64_t getProfile() const;

    QIX_CLASS(FFMPEGQuicktimeMJPEGRenderToFilesEncoder, FFMPEGCodecRenderToFilesEncoder)
};

// Hap through FFmpeg's own Hap encoder, from RGBA pixels.
class FFMPEGHapRenderToFilesEncoder : public FFMPEGCodecRenderToFilesEncoder
{
public:
    graphics::PixelFormat getPixelFormat(int width, int height, double frameRate) override;
    juce::String getContainerFormatName() const override { return "mov"; }
    juce::String getCodecName() const override { return "hap"; }
    AVPixelFormat getAVPixelFormat() const override { return AV_PIX_FMT_RGBA; }
    AVDictionary* getCodecOptions() const override;
    AVColorSpace getColorSpace() const override { return AVCOL_SPC_RGB; }
    int getThreadCount() const override;

    QIX_CLASS(FFMPEGHapRenderToFilesEncoder, FFMPEGCodecRenderToFilesEncoder)
};

// H.264 through Cisco's OpenH264, in an MP4 file; FFmpeg builds without
// libopenh264 cannot find the codec.
class FFMPEGOpenH264RenderToFilesEncoder : public FFMPEGCodecRenderToFilesEncoder
{
public:
    graphics::PixelFormat getPixelFormat(int width, int height, double frameRate) override;
    juce::String getContainerFormatName() const override { return "mp4"; }
    juce::String getCodecName() const override { return "libopenh264"; }
    AVPixelFormat getAVPixelFormat() const override { return AV_PIX_FMT_YUV420P; }
    AVDictionary* getCodecOptions() const override;
    int getThreadCount() const override;

    QIX_CLASS(FFMPEGOpenH264RenderToFilesEncoder, FFMPEGCodecRenderToFilesEncoder)
};

// Windows Media Video (Microsoft's MPEG-4 version 3) in an ASF file.
class FFMPEGWMVRenderToFilesEncoder : public FFMPEGCodecRenderToFilesEncoder
{
public:
    graphics::PixelFormat getPixelFormat(int width, int height, double frameRate) override;
    juce::String getContainerFormatName() const override { return "asf"; }
    juce::String getCodecName() const override { return "msmpeg4"; }
    AVPixelFormat getAVPixelFormat() const override { return AV_PIX_FMT_YUV420P; }
    AVDictionary* getCodecOptions() const override;
    AVColorSpace getColorSpace() const override { return AVCOL_SPC_BT470BG; }
    AVColorRange getColorRange() const override { return AVCOL_RANGE_JPEG; }
    int getThreadCount() const override;

    QIX_CLASS(FFMPEGWMVRenderToFilesEncoder, FFMPEGCodecRenderToFilesEncoder)
};

class FFMPEGProResRenderToFilesFormat : public RenderToFilesFormat
{
    QIX_CLASS(FFMPEGProResRenderToFilesFormat, RenderToFilesFormat, .abstract = false,
              .attributes = {{"friendlyName", "\"Apple ProRes\""},
                             {"fileExtension", "\".mov\""},
                             {"outputsMultipleFiles", "False"},
                             {"encoderParameters", "FFMPEGProResEncoderParameters"},
                             {"encoder", "FFMPEGProResRenderToFilesEncoder"}})
};

class FFMPEGQuicktimeAnimationRenderToFilesFormat : public RenderToFilesFormat
{
    QIX_CLASS(FFMPEGQuicktimeAnimationRenderToFilesFormat, RenderToFilesFormat, .abstract = false,
              .attributes = {{"friendlyName", "\"QuickTime Animation\""},
                             {"fileExtension", "\".mov\""},
                             {"outputsMultipleFiles", "False"},
                             {"encoderParameters", "FFMPEGQuicktimeAnimationEncoderParameters"},
                             {"encoder", "FFMPEGQuicktimeAnimationRenderToFilesEncoder"}})
};

class FFMPEGQuicktimeMJPEGRenderToFilesFormat : public RenderToFilesFormat
{
    QIX_CLASS(FFMPEGQuicktimeMJPEGRenderToFilesFormat, RenderToFilesFormat, .abstract = false,
              .attributes = {{"friendlyName", "\"QuickTime MJPEG\""},
                             {"fileExtension", "\".mov\""},
                             {"outputsMultipleFiles", "False"},
                             {"encoderParameters", "FFMPEGQuicktimeMJPEGEncoderParameters"},
                             {"encoder", "FFMPEGQuicktimeMJPEGRenderToFilesEncoder"}})
};

class FFMPEGHapRenderToFilesFormat : public RenderToFilesFormat
{
    QIX_CLASS(FFMPEGHapRenderToFilesFormat, RenderToFilesFormat, .abstract = false,
              .attributes = {{"friendlyName", "\"Hap (FFmpeg encoder)\""},
                             {"fileExtension", "\".mov\""},
                             {"outputsMultipleFiles", "False"},
                             {"encoderParameters", "FFMPEGHapEncoderParameters"},
                             {"encoder", "FFMPEGHapRenderToFilesEncoder"}})
};

class FFMPEGOpenH264RenderToFilesFormat : public RenderToFilesFormat
{
    QIX_CLASS(FFMPEGOpenH264RenderToFilesFormat, RenderToFilesFormat, .abstract = false,
              .attributes = {{"friendlyName", "\"Open H.264\""},
                             {"fileExtension", "\".mp4\""},
                             {"outputsMultipleFiles", "False"},
                             {"encoderParameters", "H264EncoderParameters"},
                             {"encoder", "FFMPEGOpenH264RenderToFilesEncoder"}})
};

class FFMPEGWMVRenderToFilesFormat : public RenderToFilesFormat
{
    QIX_CLASS(FFMPEGWMVRenderToFilesFormat, RenderToFilesFormat, .abstract = false,
              .attributes = {{"friendlyName", "\"Windows Media Video WMV\""},
                             {"fileExtension", "\".wmv\""},
                             {"outputsMultipleFiles", "False"},
                             {"encoderParameters", "FFMPEGWMVEncoderParameters"},
                             {"encoder", "FFMPEGWMVRenderToFilesEncoder"}})
};
} // namespace kavel
