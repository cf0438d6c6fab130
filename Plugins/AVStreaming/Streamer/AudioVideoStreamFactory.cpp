#include <Plugins/AVStreaming/Streamer/AudioVideoStreamFactory.h>
#include <Plugins/AVStreaming/Streamer/FFMPEGAudioVideoStream.h>

namespace kavel
{
std::unique_ptr<AudioVideoStream>
AudioVideoStreamFactory::createStream(const AudioVideoStreamParameters& parameters) const
{
    return std::make_unique<FFMPEGAudioVideoStream>(parameters);
}
} // namespace kavel
