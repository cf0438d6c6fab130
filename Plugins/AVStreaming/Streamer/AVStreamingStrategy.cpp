#include <Plugins/AVStreaming/Streamer/AVStreamingStrategy.h>
#include <Plugins/AVStreaming/Streamer/VideoStreamBuffer.h>

#include <KavelSDK/Animation/CuePlayParameters.h>
#include <KavelSDK/Animation/CueTransport.h>
#include <KavelSDK/Animation/CueTransportLookAhead.h>

#include <qix/runtime/Program.h>

#include <cmath>
#include <cstdlib>

namespace kavel
{
namespace
{
double readStrategyClock()
{
    return juce::Time::getMillisecondCounterHiRes();
}

double effectiveSpeed(const StreamTransportState& state)
{
    return state.playing ? state.speed : 0.0;
}

bool sameTransport(const StreamTransportState& a, const StreamTransportState& b)
{
    return effectiveSpeed(a) == effectiveSpeed(b) && a.position == b.position && a.length == b.length;
}

float rateOf(const qix::Rational& rate)
{
    const int q = rate.q.getValue();
    return q == 0 ? 0.0f : static_cast<float>(rate.p.getValue()) / static_cast<float>(q);
}

constexpr size_t maximumLogNameLength = 64;

// A delivered item took its step and the steps before it that delivered nothing.
void addReadingTime(const juce::CriticalSection& lock, SampleWindow& window, std::atomic<double>& mean, double& pending,
                    double dt)
{
    const juce::ScopedLock guard(lock);
    window.add(dt + pending);
    mean.store(window.mean());
    pending = 0.0;
}
} // namespace

AVStreamingStrategy::AVStreamingStrategy(const juce::String& strategyName,
                                         std::shared_ptr<AudioBlockStreamBuffer> audio,
                                         std::shared_ptr<VideoStreamBuffer> video)
    : name(strategyName), audioBuffer(std::move(audio)), videoBuffer(std::move(video)), counter(&readStrategyClock)
{
}

void AVStreamingStrategy::setCounter(Counter newCounter)
{
    const juce::ScopedLock guard(counterLock);
    counter = newCounter != nullptr ? std::move(newCounter) : Counter(&readStrategyClock);
}

double AVStreamingStrategy::now() const
{
    const juce::ScopedLock guard(counterLock);
    return counter();
}

int32_t AVStreamingStrategy::process(AudioVideoStream& stream)
{
    const double t0 = now();
    const int32_t result = step(stream);
    const double sleep = debugDecodeSleepTime.load();
    if (sleep != 0.0)
        juce::Thread::sleep(static_cast<int>(sleep * 1000.0));
    const double dt = now() - t0;
    switch (result)
    {
        case 1:
        case 5: pendingAudioTime += dt; break;
        case 3:
        case 6: pendingVideoTime += dt; break;
        case StepResult::audioBlockDelivered:
            addReadingTime(audioLock, audioReadingTimes, audioReadingTime, pendingAudioTime, dt);
            break;
        case StepResult::videoFrameDelivered:
            addReadingTime(videoLock, imageReadingTimes, imageReadingTime, pendingVideoTime, dt);
            break;
        default: break;
    }
    return result;
}

void AVStreamingStrategy::setHistorySizes(uint64_t audio, uint64_t image)
{
    {
        const juce::ScopedLock guard(audioLock);
        audioReadingTimes.maximum = audio;
    }
    const juce::ScopedLock guard(videoLock);
    imageReadingTimes.maximum = image;
}

bool AVStreamingStrategy::setAudioTransport(const StreamTransportState& state)
{
    const juce::ScopedLock guard(audioTransportLock);
    if (sameTransport(audioTransport, state))
        return false;
    audioTransport = state;
    return true;
}

bool AVStreamingStrategy::setVideoTransport(const StreamTransportState& state, float fps)
{
    const juce::ScopedLock guard(videoTransportLock);
    if (sameTransport(videoTransport, state))
        return false;
    videoTransport = state;
    if (videoBuffer == nullptr)
        return true;
    std::vector<int64_t>& indexes = videoTransport.indexes;
    indexes.clear();
    const auto n = static_cast<int64_t>(videoBuffer->getBufferSize());
    const double s = state.includeCurrent ? state.timeStep : std::max(imageReadingTime.load() / 1000.0, state.timeStep);
    const double step = s * 0.25;
    const auto frameAt = [fps](double seconds) { return static_cast<int64_t>(std::floor(fps * seconds)); };
    int64_t wanted = n;
    if (state.includeCurrent)
    {
        indexes.push_back(frameAt(state.position));
        --wanted;
    }
    if (state.lookAhead != nullptr)
    {
        int64_t added = 0;
        bool any = false;
        int64_t previous = 0;
        for (int64_t j = 1; added < wanted && j < 10 * n; ++j)
        {
            const int64_t f = frameAt(state.lookAhead->predictPosition(static_cast<double>(j) * step));
            if (any && f == previous)
                continue;
            indexes.push_back(f);
            previous = f;
            any = true;
            ++added;
        }
        return true;
    }
    const int64_t c = frameAt(state.position);
    if (step > 0.0)
    {
        const int64_t end = frameAt(state.length);
        for (int64_t f = c + 1; f < end && static_cast<int64_t>(indexes.size()) < n; ++f)
            indexes.push_back(f);
    }
    else
        for (int64_t f = c - 1; f >= 0 && static_cast<int64_t>(indexes.size()) < n; --f)
            indexes.push_back(f);
    return true;
}

void AVStreamingStrategy::setAudioOffset(int32_t samples)
{
    audioOffset.store(samples);
}

void AVStreamingStrategy::finish()
{
    if (audioBuffer != nullptr)
        audioBuffer->clear();
    if (videoBuffer != nullptr)
        videoBuffer->clear();
    {
        const juce::ScopedLock guard(audioLock);
        audioReadingTimes.clear();
    }
    const juce::ScopedLock guard(videoLock);
    imageReadingTimes.clear();
}

std::vector<double> AVStreamingStrategy::getAudioReadingTimes() const
{
    const juce::ScopedLock guard(audioLock);
    return {audioReadingTimes.values.begin(), audioReadingTimes.values.end()};
}

std::vector<double> AVStreamingStrategy::getImageReadingTimes() const
{
    const juce::ScopedLock guard(videoLock);
    return {imageReadingTimes.values.begin(), imageReadingTimes.values.end()};
}

StreamTransportState AVStreamingStrategy::getAudioTransport() const
{
    const juce::ScopedLock guard(audioTransportLock);
    return audioTransport;
}

StreamTransportState AVStreamingStrategy::getVideoTransport() const
{
    const juce::ScopedLock guard(videoTransportLock);
    return videoTransport;
}

juce::String AVStreamingStrategy::getLogFileName(const juce::String& strategyName)
{
    juce::String reduced;
    for (auto it = strategyName.getCharPointer();
         !it.isEmpty() && static_cast<size_t>(reduced.length()) < maximumLogNameLength;)
    {
        const juce::juce_wchar c = it.getAndAdvance();
        const bool kept =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        reduced += kept ? juce::String::charToString(c) : juce::String("_");
    }
    return "StreamStrategy_" + reduced + ".txt";
}

void AVStreamingStrategy::log(const juce::String& message)
{
    if (!logEnabled.load())
        return;
    messageLogged(message);
    qix::Program* program = qix::getProgram();
    if (program == nullptr || !program->hasLoggerThread())
        return;
    const juce::String line = juce::String(now(), 2) + "ms: " + message + "\r\n";
    program->writeLog(program->getDataDirectory("diagnostics").getChildFile(getLogFileName(name)).getFullPathName(),
                      line);
}

int32_t ModernStrategy::readPacket(AudioVideoStream& stream, bool skipAudio, bool skipVideo)
{
    log("read packet");
    PacketKind kind = PacketKind::ignored;
    juce::String error;
    if (!stream.readPacket(*this, kind, skipAudio, skipVideo, error))
        return StepResult::nothingDone;
    const auto value = static_cast<int32_t>(kind);
    return value >= 0 && value <= 4 ? value : StepResult::ignored;
}

int32_t ModernStrategy::readUntil(AudioVideoStream& stream, int32_t wanted, bool skipAudio, bool skipVideo)
{
    juce::Thread* thread = juce::Thread::getCurrentThread();
    if (thread == nullptr)
        return StepResult::nothingDone;
    int32_t result = StepResult::nothingDone;
    while (!thread->threadShouldExit())
    {
        result = readPacket(stream, skipAudio, skipVideo);
        // A failed read (the end of the file, a broken packet) ends the step;
        // the thread waits before it tries again.
        if (result == wanted || result == StepResult::nothingDone)
            break;
    }
    return result;
}

int32_t ModernStrategy::step(AudioVideoStream& stream)
{
    const bool wasVideoReady = videoReady;
    const StreamTransportState v = getVideoTransport();
    int64_t missing = -1;
    videoReady = true;
    if (videoBuffer != nullptr)
        for (int64_t f : v.indexes)
            if (!videoBuffer->isIndexBuffered(static_cast<int32_t>(f)))
            {
                videoReady = false;
                missing = f;
                break;
            }
    if (!videoReady)
    {
        const int64_t next = lastVideoFrameValid ? lastVideoFrame + 1 : lastVideoFrame;
        if (std::find(v.indexes.begin(), v.indexes.end(), next) != v.indexes.end())
        {
            const int32_t result = readPacket(stream, false, false);
            // A failed read (at the end of the file) leaves the decoder where
            // reading on delivers nothing: the next step seeks.
            if (result == StepResult::nothingDone)
                forgetVideoPlace();
            return result;
        }
        log("seek video");
        stream.seekVideoFrame(missing);
        lastVideoFrame = missing;
        lastVideoFrameValid = false;
        return readUntil(stream, StepResult::videoFrameDelivered, true, false);
    }
    if (audioBuffer == nullptr)
        return StepResult::nothingDone;
    const StreamTransportState a = getAudioTransport();
    const int64_t b = nextAudioBlock(stream, a);
    if (b == -1)
        return StepResult::nothingDone;
    const int64_t expected = lastAudioBlockValid ? lastAudioBlock + 1 : lastAudioBlock;
    if (wasVideoReady && lastAudioBlock != -1 && std::abs(static_cast<int32_t>(b - expected)) <= 20)
    {
        const int32_t result = readPacket(stream, false, true);
        // Reading on from the end of the file would fail for ever while the
        // wanted block lies behind it: the next step seeks.
        if (result == StepResult::nothingDone)
        {
            lastAudioBlock = -1;
            lastAudioBlockValid = false;
        }
        return result;
    }
    log("seek audio");
    stream.seekAudioBlock(b);
    lastAudioBlock = b;
    lastAudioBlockValid = false;
    return readUntil(stream, StepResult::audioBlockDelivered, false, true);
}

void ModernStrategy::forgetVideoPlace()
{
    lastVideoFrame = -1;
    lastVideoFrameValid = false;
}

int64_t ModernStrategy::nextAudioBlock(AudioVideoStream& stream, const StreamTransportState& transport)
{
    const AudioStreamInformations& info = stream.getAudioStreamInformations();
    const float rate = rateOf(info.timeBase);
    const int samplesPerBlock = info.numSamplesPerFrame.getValue();
    if (samplesPerBlock <= 0)
        return -1;
    const double p = (static_cast<double>(rate) * transport.position + static_cast<double>(audioOffset.load()))
                     / static_cast<double>(samplesPerBlock);
    auto i = static_cast<int64_t>(audioBuffer->getIndexAtPosition(audioBuffer->wrapPosition(p)));
    i = jumpAheadWhenStarved(transport, i);
    return audioBuffer->findNextMissingIndex(static_cast<int32_t>(i));
}

int64_t ModernStrategy::jumpAheadWhenStarved(const StreamTransportState& transport, int64_t index) const
{
    const auto n = static_cast<int64_t>(audioBuffer->getBufferSize());
    if (n <= 2 || !transport.playing || transport.speed == 0.0)
        return index;
    const bool forward = audioBuffer->getDirection() == 1;
    const uint64_t held =
        audioBuffer->countBufferedItems(static_cast<int32_t>(forward ? index : index - n), static_cast<int32_t>(n));
    if (held > static_cast<uint64_t>(n / 3))
        return index;
    return forward ? index + n / 2 - 1 : index - n / 2 + 1;
}

void ModernStrategy::videoFrameDecoded(const std::vector<graphics::Color2dBuffer*>& frames, int64_t frameIndex)
{
    log("upload video frame");
    if (!videoReady && videoBuffer != nullptr)
        videoBuffer->uploadFrame(frameIndex, frames, 0);
    lastVideoFrame = frameIndex;
    lastVideoFrameValid = true;
}

void ModernStrategy::audioBlockDecoded(const std::shared_ptr<juce::AudioBuffer<float>>& block, int64_t blockIndex)
{
    if (audioBuffer != nullptr)
        audioBuffer->addBlock(blockIndex, block);
    lastAudioBlock = blockIndex;
    lastAudioBlockValid = true;
}
} // namespace kavel
