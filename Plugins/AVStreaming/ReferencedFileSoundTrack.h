#pragma once

#include <Plugins/AVStreaming/StreamerBasedElement.h>

#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/Device/AudioDevice.h>
#include <KavelSDK/Renderable/Renderable.h>

#include <qix/values/Integer.h>
#include <qix/values/Real.h>

#include <atomic>

namespace kavel
{
using StreamerBasedRenderable = StreamerBasedElement<Renderable>;

// Plays the audio of a media file on the engine's audio device, following
// its own transport (play, pause, seek, speed): every frame it hands the
// transport to the streamer's audio side, and the device's thread adds the
// decoded audio into its output between frames.
//
// Rendering-service thread, except the audio-block callback, which runs on
// the device's thread and reads only `level`, `silent` and what the audio
// side guards with its lock.
class ReferencedFileSoundTrack : public StreamerBasedRenderable, public AudioDeviceClient
{
public:
    ReferencedFileSoundTrack();
    ~ReferencedFileSoundTrack() override;

    qix::Integer audioLayer{0};
    StandalonePlayableCueTransport transport;
    qix::Percentage audioLevel{1.0};
    qix::PositiveInteger threadCount{1};

    // The audio device the engine designates, none without one.
    AudioDevice* findEngineAudioDevice() const;

    void setupTransport(CueTransport& target) override;
    qix::Percentage* getIntensityVariable() const override { return const_cast<qix::Percentage*>(&audioLevel); }
    void update(const FrameInformation& frame) override;
    bool onActivate() override;
    void onDeactivate() override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    void processAudioBlock(const float* const* inputChannelData, int numInputChannels, int inputLatencyInSamples,
                           float* const* outputChannelData, int numOutputChannels, int outputLatencyInSamples,
                           int numSamples, double sampleRate) override;

    float getLevel() const noexcept { return level.load(); }
    bool isSilent() const noexcept { return silent.load(); }

protected:
    void prepareStreamParameters() override;

private:
    // audioLevel, for the audio thread.
    std::atomic<float> level{0.0f};
    // The last frame was synchronous: the callback adds nothing.
    std::atomic<bool> silent{false};
    // The next update jumps the audio to the transport.
    bool forceResync = true;

public:
    QIX_CLASS(ReferencedFileSoundTrack, Renderable, .attributes = {{"mainValue", "\"audioLevel\""}},
              .members = {
                  {.name = "file",
                   .member = static_cast<ContentFileReference<AudioVideoStreamFactory> ReferencedFileSoundTrack::*>(
                       &StreamerBasedRenderable::file),
                   .type = "FileReference(AudioVideoStreamFactory)"},
                  {QIX_MEMBER(audioLayer), .attributes = {{"default", "0"}, {"advanced", "True"}}},
                  {QIX_MEMBER(transport)},
                  {QIX_MEMBER(audioLevel), .attributes = {{"default", "1.0"}}},
                  {QIX_MEMBER(threadCount), .attributes = {{"default", "1"}, {"advanced", "True"}}},
                  {.name = "streamerSettings",
                   .member = static_cast<StreamerSettings ReferencedFileSoundTrack::*>(
                       &StreamerBasedRenderable::streamerSettings),
                   .attributes = {{"advanced", "True"}}},
                  {.name = "profilerTool",
                   .member = static_cast<qix::WeakPointer<StreamProfilerTool> ReferencedFileSoundTrack::*>(
                       &StreamerBasedRenderable::profilerTool),
                   .attributes = {{"displayInParameters", "False"}}}})
};
} // namespace kavel
