#pragma once

#include <Plugins/AVStreaming/Streamer/FFMPEGRenderToFilesEncoder/FFMPEGRenderToFilesEncoder.h>

#include <qix/core/ClassDeclaration.h>
#include <qix/values/Enumeration.h>
#include <qix/values/Integer.h>

#include <cstdint>
#include <vector>

namespace kavel
{
class HapProfile : public qix::Enumeration
{
public:
    enum : int32_t
    {
        hap = 0,
        hapAlpha = 1
    };

    QIX_ENUMERATION(HapProfile, .elements = {{"hap", hap}, {"hapAlpha", hapAlpha}})
};

// Where the pictures are compressed: on the graphics card, or with libsquish
// at one of three speeds.
class HapEncoderQuality : public qix::Enumeration
{
public:
    enum : int32_t
    {
        localGPU = 0,
        squishLow = 1,
        squishMedium = 2,
        squishHigh = 3
    };

    QIX_ENUMERATION(HapEncoderQuality, .elements = {{"localGPU", localGPU},
                                                    {"squishLow", squishLow},
                                                    {"squishMedium", squishMedium},
                                                    {"squishHigh", squishHigh}})
};

class HapEncoderParameters : public qix::Object
{
public:
    HapProfile profile;
    qix::StrictlyPositiveInteger numChunks{16};
    HapEncoderQuality encoderQuality{HapEncoderQuality::squishMedium};

    QIX_CLASS(HapEncoderParameters, Object,
              .members = {{QIX_MEMBER(profile)},
                          {QIX_MEMBER(numChunks), .attributes = {{"default", "16"}, {"maximum", "64"}}},
                          {QIX_MEMBER(encoderQuality), .attributes = {{"default", "\"squishMedium\""}}}})
};

// Writes a Hap movie without an FFmpeg codec: each picture becomes an S3TC
// texture (read back compressed from the graphics card, or compressed here
// with libsquish), wrapped into a Hap frame of Snappy chunks and handed to
// the muxer as a ready key-frame packet, one frame long.
class HapRenderToFilesEncoder : public FFMPEGRenderToFilesEncoder
{
public:
    HapRenderToFilesEncoder();
    ~HapRenderToFilesEncoder() override;

    // RGBA pixels for libsquish, or the compressed texture itself for localGPU.
    graphics::PixelFormat getPixelFormat(int width, int height, double frameRate) override;
    juce::String getContainerFormatName() const override { return "mov"; }
    // Describes the Hap stream to the muxer; a frame rate that is not
    // positive gives "cannot open codec".
    bool openCodec(AVFormatContext* formatContext, AVStream* stream, int width, int height, double frameRate,
                   juce::String& errorText) override;
    void closeCodec(AVStream* stream) override;
    // One Hap frame of the first plane. A plane of another size or layout
    // than `begin` asked for is refused.
    bool encodePlanes(const std::vector<graphics::Color2dBuffer*>& planes, AVStream* stream, AVPacket* packet,
                      int& gotPacket) override;

    int64_t getProfile() const;
    int64_t getEncoderQuality() const;
    uint32_t getChunkCount() const;
    // The Hap texture format and the container's codec tag of the profile.
    uint32_t getTextureFormat() const;
    juce::String getCodecTag() const;
    // What libsquish is asked for: the profile's format and the quality's fit.
    int getSquishFlags() const;

    uint32_t getDxtSize() const noexcept { return dxtSize; }
    uint32_t getEncodedCapacity() const noexcept { return encodedCapacity; }

private:
    std::vector<uint8_t> encodedBuffer;
    uint32_t encodedCapacity = 0;
    std::vector<uint8_t> dxtBuffer;
    uint32_t dxtSize = 0;
    int width = 0, height = 0;
    // One frame's duration, the time base asked for the stream.
    AVRational frameTimeBase{0, 1};
    // Where the next packet starts, in the stream's time base.
    int64_t streamEnd = 0;

    QIX_CLASS(HapRenderToFilesEncoder, FFMPEGRenderToFilesEncoder)
};

class HapRenderToFilesFormat : public RenderToFilesFormat
{
    QIX_CLASS(HapRenderToFilesFormat, RenderToFilesFormat, .abstract = false,
              .attributes = {{"friendlyName", "\"Hap (Kavel legacy encoder)\""},
                             {"fileExtension", "\".mov\""},
                             {"outputsMultipleFiles", "False"},
                             {"encoderParameters", "HapEncoderParameters"},
                             {"encoder", "HapRenderToFilesEncoder"}})
};
} // namespace kavel
