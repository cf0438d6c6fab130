#include <Plugins/AVStreaming/ReferencedFileSoundTrack.h>

#include <Plugins/AVStreaming/Streamer/AudioBlockStreamBuffer.h>

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/EngineConfiguration.h>

namespace kavel
{
ReferencedFileSoundTrack::ReferencedFileSoundTrack() : StreamerBasedRenderable(0, -1)
{
}

ReferencedFileSoundTrack::~ReferencedFileSoundTrack()
{
    // The device's thread must be done with the callback before the streamer goes.
    detachFromAudioDevice();
}

AudioDevice* ReferencedFileSoundTrack::findEngineAudioDevice() const
{
    Engine* engine = getEngine();
    return engine != nullptr ? dynamic_cast<AudioDevice*>(engine->configuration.audioOutput.getDevice()) : nullptr;
}

void ReferencedFileSoundTrack::prepareStreamParameters()
{
    streamParameters.audioStream = static_cast<int>(audioLayer.getValue());
    streamParameters.audioThreadCount = static_cast<int>(threadCount.getValue());
}

void ReferencedFileSoundTrack::setupTransport(CueTransport& target)
{
    const qix::ScopedVolatileTransaction volatileEdit(&target);
    streamer.audio.setupTransport(target);
}

void ReferencedFileSoundTrack::update(const FrameInformation& frame)
{
    StreamerBasedRenderable::update(frame);
    Engine* engine = getEngine();
    setAudioDevice(findEngineAudioDevice());
    level = static_cast<float>(audioLevel.getValue());
    setupTransport(transport);
    const double delta = streamer.audio.updateTransport(engine, transport, frame, forceResync);
    if (StreamProfilerTool* profiler = profilerTool.get())
    {
        streamer.audio.updateProfiler(delta, *profiler);
        streamer.updateProfiler(*profiler);
        if (streamer.getFileBuffer() == nullptr)
        {
            profiler->fileBuffer.clearValues();
            streamer.directDiskAccessHistory.clear();
            profiler->directDiskAccesses.clearValues();
        }
    }
    forceResync = false;
    silent = frame.synchronous.getValue();
}

bool ReferencedFileSoundTrack::onActivate()
{
    if (!StreamerBasedRenderable::onActivate())
        return false;
    if (!setAudioDevice(findEngineAudioDevice()))
        return false;
    forceResync = true;
    return true;
}

void ReferencedFileSoundTrack::onDeactivate()
{
    detachFromAudioDevice();
    StreamerBasedRenderable::onDeactivate();
}

void ReferencedFileSoundTrack::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (isLoaded() && (variable == &file || variable == &audioLayer || variable == &threadCount))
    {
        juce::String dropped;
        reinitializeStreamer(dropped);
    }
    if (variable == &streamerSettings && streamer.audio.isInitialized())
    {
        AudioBlockStreamBuffer* buffer = streamer.audio.getBlockBuffer().get();
        if (origin == &streamerSettings.audio.audioBuffer)
            applyBufferSetting(streamerSettings.audio.audioBuffer, buffer, false);
        else if (origin == &streamerSettings.audio.audioBackBuffer)
            applyBufferSetting(streamerSettings.audio.audioBackBuffer, buffer, true);
    }
    StreamerBasedRenderable::variableChanged(variable, origin);
}

void ReferencedFileSoundTrack::processAudioBlock(const float* const* /*inputChannelData*/, int /*numInputChannels*/,
                                                 int /*inputLatencyInSamples*/, float* const* outputChannelData,
                                                 int numOutputChannels, int outputLatencyInSamples, int numSamples,
                                                 double sampleRate)
{
    if (silent.load())
        return;
    streamer.audio.audioDeviceIOCallback(outputChannelData, numOutputChannels, numSamples, sampleRate,
                                         outputLatencyInSamples, level.load());
}
} // namespace kavel
