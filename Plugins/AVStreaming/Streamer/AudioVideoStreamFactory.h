#pragma once

#include <Plugins/AVStreaming/Streamer/AudioVideoStream.h>

#include <qix/containers/NativeFile.h>
#include <qix/core/ClassRegistry.h>

#include <memory>

namespace kavel
{
// The loaded content of a media file: where it is. Each streamer that plays
// the file asks it for a decoding stream of its own; nothing is opened here.
class AudioVideoStreamFactory : public qix::Object
{
public:
    qix::NativeFile file;

    // A new, closed FFmpeg stream for the parameters; the streamer sets
    // their path from `file` first.
    virtual std::unique_ptr<AudioVideoStream> createStream(const AudioVideoStreamParameters& parameters) const;

    QIX_CLASS(AudioVideoStreamFactory, Object, .attributes = {{"friendlyName", "\"Audio / Video\""}},
              .members = {{QIX_MEMBER(file)}})
};
} // namespace kavel
