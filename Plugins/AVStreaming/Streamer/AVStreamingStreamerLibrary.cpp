#include <Plugins/AVStreaming/Streamer/AVStreamingStreamerLibrary.h>

#include <Plugins/AVStreaming/Streamer/AudioVideoFileFormat.h>
#include <Plugins/AVStreaming/Streamer/AudioVideoStreamFactory.h>
#include <Plugins/AVStreaming/Streamer/BoundedSampledRealFunction.h>
#include <Plugins/AVStreaming/Streamer/FFMPEGAVStreamingLibrary.h>
#include <Plugins/AVStreaming/Streamer/FFMPEGRenderToFilesEncoder/AVStreamingStreamerFFMPEGRenderToFilesEncoderLibrary.h>
#include <Plugins/AVStreaming/Streamer/MixTexture.h>
#include <Plugins/AVStreaming/Streamer/StreamProfilerTool.h>
#include <Plugins/AVStreaming/Streamer/StreamerSettings.h>

namespace kavel
{
AVStreamingStreamerLibrary::AVStreamingStreamerLibrary()
{
    declare<MixTexture>();
    declare<AudioVideoStreamFactory>();
    declare<AudioVideoFileFormat>();
    declare<AudioFileFormat>();
    declare<AudioStreamerSettings>();
    declare<VideoStreamerSettings>();
    declare<StreamerSettings>();
    declare<BoundedSampledRealFunction>();
    declare<StreamProfilerTool>();
    addSubLibrary(createAVStreamingStreamerFFMPEGAVStreamingLibrary());
    addSubLibrary(createAVStreamingStreamerFFMPEGRenderToFilesEncoderLibrary());
}
AVStreamingStreamerLibrary::~AVStreamingStreamerLibrary()
{
    removeEverything();
}

juce::String AVStreamingStreamerLibrary::getLocalizedName(const juce::String& language) const
{
    return language == "us-en" ? juce::String("Audio/Video Streaming effects") : juce::String();
}

qix::Library* createAVStreamingStreamerLibrary()
{
    return new AVStreamingStreamerLibrary();
}
} // namespace kavel
