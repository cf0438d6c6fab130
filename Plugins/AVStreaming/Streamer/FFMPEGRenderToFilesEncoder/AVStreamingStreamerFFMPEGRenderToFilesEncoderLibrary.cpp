#include <Plugins/AVStreaming/Streamer/FFMPEGRenderToFilesEncoder/AVStreamingStreamerFFMPEGRenderToFilesEncoderLibrary.h>

#include <Plugins/AVStreaming/Streamer/FFMPEGRenderToFilesEncoder/FFMPEGMovieEncoders.h>
#include <Plugins/AVStreaming/Streamer/FFMPEGRenderToFilesEncoder/FFMPEGRenderToFilesEncoder.h>
#include <Plugins/AVStreaming/Streamer/FFMPEGRenderToFilesEncoder/HapRenderToFilesEncoder.h>

#include <new>

namespace kavel
{
// Declaring a format class is what makes its format one of the choices.
AVStreamingStreamerFFMPEGRenderToFilesEncoderLibrary::AVStreamingStreamerFFMPEGRenderToFilesEncoderLibrary()
{
    declare<FFMPEGRenderToFilesEncoder>();
    declare<FFMPEGCodecRenderToFilesEncoder>();
    declare<EncoderParametersWithBitrate>();
    declare<ProResProfile>();
    declare<FFMPEGProResEncoderParameters>();
    declare<FFMPEGProResRenderToFilesEncoder>();
    declare<FFMPEGProResRenderToFilesFormat>();
    declare<FFMPEGQuicktimeAnimationEncoderParameters>();
    declare<FFMPEGQuicktimeAnimationRenderToFilesEncoder>();
    declare<FFMPEGQuicktimeAnimationRenderToFilesFormat>();
    declare<MJPEGProfile>();
    declare<FFMPEGQuicktimeMJPEGEncoderParameters>();
    declare<FFMPEGQuicktimeMJPEGRenderToFilesEncoder>();
    declare<FFMPEGQuicktimeMJPEGRenderToFilesFormat>();
    declare<HapProfile>();
    declare<HapEncoderQuality>();
    declare<HapEncoderParameters>();
    declare<HapRenderToFilesEncoder>();
    declare<HapRenderToFilesFormat>();
    declare<FFMPEGHapProfile>();
    declare<FFMPEGHapEncoderParameters>();
    declare<FFMPEGHapRenderToFilesEncoder>();
    declare<FFMPEGHapRenderToFilesFormat>();
    declare<H264EncoderParameters>();
    declare<FFMPEGOpenH264RenderToFilesEncoder>();
    declare<FFMPEGOpenH264RenderToFilesFormat>();
    declare<FFMPEGWMVEncoderParameters>();
    declare<FFMPEGWMVRenderToFilesEncoder>();
    declare<FFMPEGWMVRenderToFilesFormat>();
}

AVStreamingStreamerFFMPEGRenderToFilesEncoderLibrary::~AVStreamingStreamerFFMPEGRenderToFilesEncoderLibrary()
{
    // Last declared, first undeclared.
    removeEverything();
}

juce::String AVStreamingStreamerFFMPEGRenderToFilesEncoderLibrary::getLocalizedName(const juce::String& language) const
{
    return language == "us-en" ? juce::String("Audio/Video Streaming effects") : juce::String();
}

qix::Library* createAVStreamingStreamerFFMPEGRenderToFilesEncoderLibrary()
{
    return new (std::nothrow) AVStreamingStreamerFFMPEGRenderToFilesEncoderLibrary();
}
} // namespace kavel
