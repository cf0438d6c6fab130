#include <Plugins/AVStreaming/Streamer/Streamer.h>

#include <Plugins/AVStreaming/Streamer/AudioBlockStreamBuffer.h>
#include <Plugins/AVStreaming/Streamer/AudioVideoStreamFactory.h>
#include <Plugins/AVStreaming/Streamer/FileBlockStreamBuffer.h>
#include <Plugins/AVStreaming/Streamer/MixTexture.h>
#include <Plugins/AVStreaming/Streamer/StreamProfilerTool.h>
#include <Plugins/AVStreaming/Streamer/StreamerSettings.h>
#include <Plugins/AVStreaming/Streamer/VideoStreamBuffer.h>

#include <KavelSDK/Animation/CueTransport.h>
#include <KavelSDK/Animation/CueTransportLookAhead.h>
#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/FrameInformation.h>

#include <graphics/GraphicsOutput.h>

#include <qix/core/ExecutionContext.h>
#include <qix/state/TransactionBuilder.h>

#include <algorithm>
#include <cmath>

namespace kavel
{
namespace
{
StreamProfilerTool* profilerOf(const qix::WeakPointer<StreamProfilerTool>* pointer)
{
    return pointer != nullptr ? pointer->get() : nullptr;
}

// Writes a buffer's clamped size back into its setting, outside the undo steps.
void writeBackSize(qix::PositiveInteger& setting, uint64_t size)
{
    if (static_cast<uint64_t>(std::max<int64_t>(0, setting.getValue())) == size)
        return;
    const qix::ScopedVolatileTransaction volatileEdit(&setting);
    setting.setValue(static_cast<int>(size), true);
}

uint64_t sizeOf(const qix::PositiveInteger& setting)
{
    return static_cast<uint64_t>(std::max<int64_t>(0, setting.getValue()));
}
} // namespace

void closeAudioVideoStream(AudioVideoStream& stream)
{
    const qix::ExecutionContextScope scope(qix::getCurrentExecutionContext(), "AudioVideoStream::close");
    stream.close();
    stream.isOpen = false;
}

// --- AudioStreamer -------------------------------------------------------------

AudioStreamer::AudioStreamer(AVStreamingThread& streamingThread, AudioStreamerSettings& audioSettings,
                             const qix::WeakPointer<StreamProfilerTool>* profiler)
    : thread(streamingThread), settings(audioSettings), profilerTool(profiler)
{
    lastState.position = -1.0;
}

void AudioStreamer::setCounter(Counter newCounter)
{
    const juce::ScopedLock guard(lock);
    counter = std::move(newCounter);
    if (transportedSource != nullptr)
        transportedSource->setCounter(counter);
}

float AudioStreamer::getSampleRate() const
{
    const auto q = info.timeBase.q.getValue();
    return q != 0 ? static_cast<float>(info.timeBase.p.getValue()) / static_cast<float>(q) : 0.0f;
}

double AudioStreamer::getDuration() const
{
    const float rate = getSampleRate();
    return rate != 0.0f ? static_cast<double>(info.numSamples.getValue()) / static_cast<double>(rate) : 0.0;
}

bool AudioStreamer::hasBlockBuffer() const
{
    const juce::ScopedLock guard(lock);
    return blockBuffer != nullptr;
}

std::shared_ptr<AudioBlockStreamBuffer> AudioStreamer::getBlockBuffer() const
{
    const juce::ScopedLock guard(lock);
    return blockBuffer;
}

std::shared_ptr<PositionedAudioSource> AudioStreamer::getPositionedSource() const
{
    const juce::ScopedLock guard(lock);
    return positionedSource;
}

std::shared_ptr<TransportedAudioSource> AudioStreamer::getTransportedSource() const
{
    const juce::ScopedLock guard(lock);
    return transportedSource;
}

bool AudioStreamer::initialize(AudioVideoStream& stream, std::shared_ptr<AudioBlockStreamBuffer>& blockBufferOut,
                               juce::String& error)
{
    const juce::ScopedLock guard(lock);
    initialized = true;
    stream.getAudioStreamInformations().copyTo(info);
    blockBuffer.reset();
    const auto numSamples = static_cast<uint64_t>(std::max<int64_t>(0, info.numSamples.getValue()));
    const auto numChannels = static_cast<uint64_t>(std::max<int64_t>(0, info.numChannels.getValue()));
    const auto perBlock = static_cast<uint64_t>(std::max<int64_t>(0, info.numSamplesPerFrame.getValue()));
    if (numSamples != 0)
    {
        std::vector<int64_t> blocks;
        if (stream.listAudioBlocks(blocks))
            blockBuffer = std::make_shared<AudioBlockStreamBuffer>(
                numChannels, std::move(blocks), sizeOf(settings.audioBuffer), sizeOf(settings.audioBackBuffer), false);
        else if (perBlock != 0)
            blockBuffer = std::make_shared<AudioBlockStreamBuffer>(
                numChannels, perBlock, numSamples / perBlock + (numSamples % perBlock != 0 ? 1 : 0),
                sizeOf(settings.audioBuffer), sizeOf(settings.audioBackBuffer), false);
        if (blockBuffer != nullptr)
        {
            writeBackSize(settings.audioBuffer, blockBuffer->getBufferSize());
            writeBackSize(settings.audioBackBuffer, blockBuffer->getBackBufferSize());
        }
    }
    blockBufferOut = blockBuffer;

    positionedSource.reset();
    transportedSource.reset();
    juceSource.reset();
    resampler = nullptr;
    adapterToJuce = nullptr;
    if (blockBuffer != nullptr)
    {
        const StreamProfilerTool* profiler = profilerOf(profilerTool);
        positionedSource = std::make_shared<PositionedAudioSource>(
            blockBuffer, getSampleRate(),
            profiler != nullptr ? static_cast<int64_t>(profiler->obtainedAudio.getMaxSize()) : 0);
        transportedSource = std::make_shared<TransportedAudioSource>(positionedSource);
        if (counter)
            transportedSource->setCounter(counter);
        adapterToJuce = new AudioSourceAdapterToJuceAudioSource(transportedSource);
        resampler = new juce::ResamplingAudioSource(adapterToJuce, true, 2);
        juceSource =
            std::make_shared<JuceAudioSourceAdapterToAudioSource>(resampler, true, static_cast<int64_t>(numChannels));
    }
    if (settings.audioBuffer.getValue() + settings.audioBackBuffer.getValue() == 0)
        error << "Audio buffer is empty.\n";
    lastState = {};
    lastState.position = -1.0;
    return true;
}

void AudioStreamer::deinitialize()
{
    const juce::ScopedLock guard(lock);
    if (profilerOf(profilerTool) == nullptr)
        transportDeltaHistory.clear();
    positionedSource.reset();
    transportedSource.reset();
    juceSource.reset();
    resampler = nullptr;
    adapterToJuce = nullptr;
    blockBuffer.reset();
    info.numSamples.setValue(0, false);
}

void AudioStreamer::setupTransport(CueTransport& transport)
{
    if (!hasBlockBuffer())
        return;
    const qix::ScopedVolatileTransaction volatileEdit(&transport);
    transport.timeBase.setValue(info.timeBase.p.getValue(), info.timeBase.q.getValue());
    const double length = getDuration();
    transport.length.setValue(length, true);
    transport.position.setValue(std::clamp(transport.position.getValue(), 0.0, length), true);
}

double AudioStreamer::updateTransport(const Engine* engine, CueTransport& transport, const FrameInformation& frame,
                                      bool force)
{
    const double duration = getDuration();
    const double length = transport.length.getValue();
    const double position = transport.position.getValue();
    if (length == 0.0 || !hasBlockBuffer() || length != duration || position < 0.0 || position > duration)
        return 0.0;

    StreamTransportState state;
    state.position = position;
    const CueTransportLookAhead* lookAhead = transport.getLookAhead();
    state.speed = lookAhead != nullptr ? lookAhead->getSpeed() : 0.0;
    state.length = length;
    const bool synchronous = frame.synchronous.getValue();
    state.playing = transport.isPlaying() && !synchronous;
    const double rate = frame.rate.getValue();
    state.timeStep = rate != 0.0 ? 1.0 / rate : 0.0;
    state.includeCurrent = synchronous;
    state.lookAhead = lookAhead;

    const std::shared_ptr<TransportedAudioSource> transported = getTransportedSource();
    const std::shared_ptr<PositionedAudioSource> positioned = getPositionedSource();
    if (transported != nullptr)
    {
        if (lastState.position >= 0.0)
        {
            const double expected = std::clamp(lastState.position + lastState.speed * lastState.timeStep, 0.0,
                                               std::max(0.0, lastState.length));
            const double difference = std::abs(state.position - expected);
            double requested = engine != nullptr ? engine->configuration.general.requestedFrameRate.getValue() : 0.0;
            if (!(requested > 0.0))
                requested = FrameInformation::rateWithoutEngine;
            const double period = 1.0 / requested;
            const double step = lastState.timeStep;
            bool clockSynchronised = false;
            if (frame.clockSync.getValue() && engine != nullptr && engine->configuration.graphicsWindows.size() > 0)
            {
                const auto* window = engine->configuration.graphicsWindows[0];
                clockSynchronised = window != nullptr && window->verticalSynchronization.getValue() == 0;
            }
            double threshold = step;
            if (!clockSynchronised && step < 0.8 * period)
                threshold = 20.0 * period;
            force = force || difference > threshold;
        }
        lastState = state;
        {
            const juce::ScopedLock guard(transported->lock);
            if (force || state.playing != transported->getState().playing)
            {
                const double sampleRate = positioned != nullptr ? positioned->getSampleRate() : 0.0;
                transported->requestSeek(state, static_cast<int32_t>(sampleRate * state.position));
            }
            else
                transported->setSpeed(state.speed);
        }
        state = transported->getState();
    }
    if (thread.setAudioTransport(state))
        if (const auto buffer = getBlockBuffer())
            buffer->setLoopingAndDirection(true, state.speed >= 0.0 ? 1 : 0);
    return transport.position.getValue() - state.position;
}

void AudioStreamer::audioDeviceIOCallback(float* const* outputChannels, int numOutputChannels, int numSamples,
                                          double deviceSampleRate, int outputLatency, double level)
{
    const juce::ScopedLock guard(lock);
    // While the streamer is set up again or released, or for a stream
    // without samples, the device keeps its silence.
    AVStreamingStrategy* strategy = thread.getStrategy();
    if (juceSource == nullptr || resampler == nullptr || positionedSource == nullptr || adapterToJuce == nullptr
        || strategy == nullptr || info.numSamples.getValue() == 0 || numSamples <= 0 || numOutputChannels <= 0
        || deviceSampleRate <= 0.0)
        return;
    const double speed = transportedSource != nullptr ? transportedSource->getPlayingSpeed() : 1.0;
    const double ratio = std::abs(speed) * getSampleRate() / deviceSampleRate;
    int32_t delay = 0;
    if (ratio != 0.0)
        delay = static_cast<int32_t>(
            (outputLatency + static_cast<int>(settings.audioOffset.getValue() * deviceSampleRate)) / ratio);
    if (ratio > 0.0 && ratio < 1000.0)
        resampler->setResamplingRatio(ratio);
    positionedSource->delaySamples = delay;
    strategy->setAudioOffset(delay);

    adapterToJuce->gain = juceSource->getLastGain() * settings.gain.getValue() * level;
    if (scratch.getNumChannels() < numOutputChannels || scratch.getNumSamples() < numSamples)
        scratch.setSize(std::max(scratch.getNumChannels(), numOutputChannels),
                        std::max(scratch.getNumSamples(), numSamples), false, false, true);
    // A view of the kept buffer's first channels and samples.
    juce::AudioBuffer<float> block(scratch.getArrayOfWritePointers(), numOutputChannels, numSamples);
    block.clear();
    juceSource->getNextAudioBlock(deviceSampleRate, 1.0, block);
    if (block.hasBeenCleared())
        return;
    for (int channel = 0; channel < numOutputChannels; ++channel)
        if (outputChannels[channel] != nullptr)
            juce::FloatVectorOperations::add(outputChannels[channel], block.getReadPointer(channel), numSamples);
}

void AudioStreamer::updateProfiler(double delta, StreamProfilerTool& profiler)
{
    const std::shared_ptr<PositionedAudioSource> positioned = getPositionedSource();
    const std::shared_ptr<TransportedAudioSource> transported = getTransportedSource();
    const std::shared_ptr<AudioBlockStreamBuffer> buffer = getBlockBuffer();
    if (positioned != nullptr)
        positioned->setObtainedCapacity(static_cast<int64_t>(profiler.obtainedAudio.getMaxSize()));
    if (buffer != nullptr)
    {
        buffer->fillBufferMap(profiler.audioStreamBuffer, false);
        const uint64_t markers = profiler.audioStreamBuffer.values.getNumElements();
        const double position = transported != nullptr ? transported->getState().position : 0.0;
        const auto perBlock = static_cast<double>(info.numSamplesPerFrame.getValue());
        const auto blocks = static_cast<double>(buffer->getLength());
        if (markers != 0 && perBlock != 0.0 && blocks != 0.0)
        {
            const double at =
                static_cast<double>(getSampleRate()) * position / perBlock * static_cast<double>(markers) / blocks;
            // A position before the start counts as past the end.
            const uint64_t index = at >= 0.0 && at < 1.8e19 ? static_cast<uint64_t>(at) : ~uint64_t{0};
            profiler.audioStreamBuffer.values[std::min(index, markers - 1)] = 2.0f;
        }
        profiler.audioStreamBuffer.values.changed();
    }
    else
        profiler.audioStreamBuffer.clearValues();
    if (positioned != nullptr && positioned->getObtainedCapacity() != 0)
        profiler.obtainedAudio.setFromHistory(positioned->copyObtained());
    else
        profiler.obtainedAudio.clearValues();
    profiler.audioTransportDelta.appendToHistory(transportDeltaHistory, delta);
}

// --- VideoStreamer -------------------------------------------------------------

VideoStreamer::FrameTextures::~FrameTextures()
{
    decoderA.release();
    decoderB.release();
    mix = nullptr;
}

VideoStreamer::VideoStreamer(AVStreamingThread& streamingThread, VideoStreamerSettings& videoSettings,
                             const qix::WeakPointer<StreamProfilerTool>* profiler)
    : thread(streamingThread), settings(videoSettings), profilerTool(profiler)
{
}

VideoStreamer::~VideoStreamer()
{
    deinitialize();
}

bool VideoStreamer::initialize(const juce::String& streamName, AudioVideoStream& stream,
                               std::shared_ptr<VideoStreamBuffer>& frameBufferOut,
                               const AlphaInterpreter* alphaInterpreter, juce::String& /*error*/)
{
    name = streamName;
    initialized = true;
    stream.setSeekEnabled(settings.seek.getValue());
    const VideoStreamInformations* video = stream.getVideoStreamInformations();
    if (video == nullptr)
        return false;
    video->copyTo(info);
    const int32_t width = static_cast<int32_t>(info.resolution.width.getValue());
    const int32_t height = static_cast<int32_t>(info.resolution.height.getValue());
    frameBuffer.reset();
    if (info.numFrames.getValue() != 0)
    {
        graphics::GraphicsContext* context =
            graphicsContext != nullptr ? graphicsContext : graphics::getGraphicsContext();
        frameBuffer = std::make_shared<VideoStreamBuffer>(
            context, info.pixelFormat, width, height, settings.enableMipMapping.getValue(),
            static_cast<uint64_t>(info.numFrames.getValue()), sizeOf(settings.videoBuffer),
            sizeOf(settings.videoBackBuffer), 2);
        writeBackSize(settings.videoBuffer, frameBuffer->getBufferSize());
        writeBackSize(settings.videoBackBuffer, frameBuffer->getBackBufferSize());
    }
    frameBufferOut = frameBuffer;
    frameTextures = std::make_unique<FrameTextures>();
    frameTextures->decoderA = createPixelDecoder(info.pixelFormat, width, height, alphaInterpreter);
    frameTextures->decoderB = createPixelDecoder(info.pixelFormat, width, height, alphaInterpreter);
    frameTextures->mix = new MixTexture();
    currentFrame = -1;
    return true;
}

void VideoStreamer::deinitialize()
{
    output.set(nullptr, false);
    if (profilerOf(profilerTool) == nullptr)
        obtainedImageDeltas.clear();
    frameTextures.reset();
    frameBuffer.reset();
    previousImageDeltas.clear();
    initialized = false;
}

// --- Streamer --------------------------------------------------------------------

Streamer::Streamer(StreamerSettings& streamerSettings, const qix::WeakPointer<StreamProfilerTool>* profiler)
    : audio(thread, streamerSettings.audio, profiler),
      video(thread, streamerSettings.video, profiler),
      settings(streamerSettings),
      profilerTool(profiler)
{
}

Streamer::~Streamer()
{
    deinitialize();
}

std::unique_ptr<FileReader> Streamer::createFileReader()
{
    FileBlockReaderSource source(fileBuffer);
    return source.createFileReader();
}

void Streamer::updateProfiler(StreamProfilerTool& profiler)
{
    if (AVStreamingStrategy* strategy = thread.getStrategy())
    {
        strategy->debugDecodeSleepTime = settings.debugDecodeSleepTime.getValue();
        strategy->setHistorySizes(profiler.audioReadingTimes.getMaxSize(), profiler.imageReadingTimes.getMaxSize());
    }
    thread.copyReadingTimes(profiler.audioReadingTimes, profiler.imageReadingTimes);
    if (fileBuffer == nullptr)
        return;
    fileBuffer->fillBufferMap(profiler.fileBuffer, false);
    const uint64_t markers = profiler.fileBuffer.values.getNumElements();
    const uint64_t length = fileBuffer->getLength();
    if (length != 0)
    {
        // No block requested yet (-1) gives an index past every marker.
        const uint64_t index = static_cast<uint64_t>(fileBuffer->getLastRequestedIndex()) * markers / length;
        if (index < markers)
            profiler.fileBuffer.values[index] = 2.0f;
    }
    profiler.fileBuffer.values.changed();
    directDiskAccessHistory.push_back(static_cast<double>(fileBuffer->directReadCount.load()));
    if (directDiskAccessHistory.size() > profiler.directDiskAccesses.getMaxSize())
        directDiskAccessHistory.pop_front();
    profiler.directDiskAccesses.setFromHistory(directDiskAccessHistory);
}

bool Streamer::initialize(const juce::String& streamName, const AudioVideoStreamFactory& factory,
                          AudioVideoStreamParameters parameters, juce::String& error)
{
    if (started)
        deinitialize();
    name = streamName;
    everInitialized = true;
    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    const qix::ExecutionContextScope scope(context, "Streamer::initialize");
    const juce::File file = factory.file.getValue();
    const int64_t size = file.existsAsFile() ? file.getSize() : 0;
    fileBuffer.reset();
    if (size >= 0)
    {
        const qix::ExecutionContextScope bufferScope(context, "Streamer new FileBlockStreamBuffer");
        const auto bytes = static_cast<uint64_t>(size);
        const uint64_t blocks = bytes / fileBlockSize + (bytes % fileBlockSize != 0 ? 1 : 0);
        fileBuffer = std::make_shared<FileBlockStreamBuffer>(file, fileBlockSize, blocks, sizeOf(settings.fileBuffer),
                                                             sizeOf(settings.fileBackBuffer), false);
        fileBuffer->logEnabled = profilerOf(profilerTool) != nullptr;
        writeBackSize(settings.fileBuffer, fileBuffer->getBufferSize());
        writeBackSize(settings.fileBackBuffer, fileBuffer->getBackBufferSize());
    }
    parameters.path = file.getFullPathName();
    std::unique_ptr<AudioVideoStream> stream = factory.createStream(parameters);
    const auto fail = [&] {
        fileBuffer.reset();
        if (stream != nullptr && stream->isOpen)
            closeAudioVideoStream(*stream);
        stream.reset();
        return false;
    };
    if (stream == nullptr)
        return fail();
    {
        const qix::ExecutionContextScope openScope(context, "AudioVideoStream::open");
        if (stream->isOpen)
            closeAudioVideoStream(*stream);
        stream->isOpen = stream->open(*this, error);
        if (stream->isOpen && !stream->rewind())
        {
            closeAudioVideoStream(*stream);
            error = "Cannot seek in stream";
            return fail();
        }
    }
    if (!stream->isOpen)
        return fail();
    if (settings.fileBuffer.getValue() + settings.fileBackBuffer.getValue() == 0)
        error << "File buffer is empty.\n";

    std::shared_ptr<VideoStreamBuffer> frameBuffer;
    if (!video.initialize(name, *stream, frameBuffer, parameters.alphaInterpreter.get(), error))
        frameBuffer.reset();
    std::shared_ptr<AudioBlockStreamBuffer> blockBuffer;
    if (!audio.initialize(*stream, blockBuffer, error))
        blockBuffer.reset();
    if (frameBuffer == nullptr && blockBuffer == nullptr)
    {
        audio.deinitialize();
        video.deinitialize();
        return fail();
    }

    auto strategy = std::make_unique<ModernStrategy>(name, blockBuffer, frameBuffer);
    const StreamProfilerTool* profiler = profilerOf(profilerTool);
    const uint64_t audioTimes = profiler != nullptr ? profiler->audioReadingTimes.getMaxSize() : 100;
    const uint64_t imageTimes = profiler != nullptr ? profiler->imageReadingTimes.getMaxSize() : 100;
    {
        // The device callback reads the strategy under the audio side's lock.
        const juce::ScopedLock guard(audio.lock);
        thread.setup(fileBuffer, std::move(stream), std::move(strategy), audioTimes, imageTimes);
    }
    {
        const qix::ExecutionContextScope startScope(context, "Streamer: startThread");
        thread.startThread();
    }
    started = true;
    return true;
}

void Streamer::deinitialize()
{
    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    const qix::ExecutionContextScope scope(context, "Streamer::deinitialize");
    {
        const qix::ExecutionContextScope stopScope(context, "Streamer: stopThread");
        thread.signalThreadShouldExit();
        thread.notify();
        if (!thread.waitForThreadToExit(stopTimeout))
        {
            context.error("Streamer thread killed by force");
            // Killing the thread inside the decoder would leave its locks
            // held and free the stream under it: it has been told to stop,
            // so it is waited for.
            thread.waitForThreadToExit(-1);
        }
    }
    {
        // The device callback may be running: it finds the strategy gone
        // under the same lock and stays silent.
        const juce::ScopedLock guard(audio.lock);
        thread.releaseMembers();
    }
    audio.deinitialize();
    video.deinitialize();
    if (fileBuffer != nullptr)
        fileBuffer->logEnabled = false;
    fileBuffer.reset();
    started = false;
}
} // namespace kavel
