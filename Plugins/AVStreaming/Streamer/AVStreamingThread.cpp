#include <Plugins/AVStreaming/Streamer/AVStreamingThread.h>
#include <Plugins/AVStreaming/Streamer/BoundedSampledRealFunction.h>
#include <Plugins/AVStreaming/Streamer/FileBlockStreamBuffer.h>
#include <Plugins/AVStreaming/Streamer/StorageDeviceManager.h>

#include <qix/core/ExecutionContext.h>

namespace kavel
{
AVStreamingThread::AVStreamingThread() : juce::Thread("AVStreamingThread")
{
}

AVStreamingThread::~AVStreamingThread()
{
    stopThread(10000);
    closeStream();
    releaseMembers();
}

void AVStreamingThread::setup(std::shared_ptr<FileBlockStreamBuffer> buffer,
                              std::unique_ptr<AudioVideoStream> newStream,
                              std::unique_ptr<AVStreamingStrategy> newStrategy, uint64_t audioHistorySize,
                              uint64_t imageHistorySize)
{
    fileBuffer = std::move(buffer);
    stream = std::move(newStream);
    strategy = std::move(newStrategy);
    if (strategy != nullptr)
        strategy->setHistorySizes(audioHistorySize, imageHistorySize);
}

void AVStreamingThread::releaseMembers()
{
    stream.reset();
    strategy.reset();
    fileBuffer.reset();
}

void AVStreamingThread::updateFileBuffer(const StreamTransportState& state)
{
    if (fileBuffer != nullptr)
        fileBuffer->setLoopingAndDirection(true, state.speed >= 0.0 ? 1 : 0);
    notify();
}

bool AVStreamingThread::setAudioTransport(const StreamTransportState& state)
{
    const bool changed = strategy != nullptr && strategy->setAudioTransport(state);
    updateFileBuffer(state);
    return changed;
}

bool AVStreamingThread::setVideoTransport(const StreamTransportState& state)
{
    const bool changed = strategy != nullptr && strategy->setVideoTransport(state, framesPerSecond.load());
    updateFileBuffer(state);
    return changed;
}

bool AVStreamingThread::getStreamFileInformations(StreamFile& content)
{
    if (stream == nullptr)
        return false;
    stream->getStreamFileInformations(content);
    return true;
}

void AVStreamingThread::copyReadingTimes(BoundedSampledRealFunction& audioFunction,
                                         BoundedSampledRealFunction& imageFunction) const
{
    if (strategy == nullptr)
    {
        audioFunction.clearValues();
        imageFunction.clearValues();
        return;
    }
    audioFunction.setFromHistory(strategy->getAudioReadingTimes());
    imageFunction.setFromHistory(strategy->getImageReadingTimes());
}

std::unique_ptr<FileReader> AVStreamingThread::createFileReader()
{
    FileBlockReaderSource source(fileBuffer);
    return source.createFileReader();
}

void AVStreamingThread::registerFileBuffer()
{
    if (fileBuffer != nullptr)
        StorageDeviceManagers::getInstance().registerBuffer(fileBuffer);
}

void AVStreamingThread::closeStream()
{
    if (stream == nullptr)
        return;
    stream->close();
    stream->isOpen = false;
}

void AVStreamingThread::tryOpen()
{
    juce::String error;
    {
        const qix::ExecutionContextScope scope(qix::getCurrentExecutionContext(), "AudioVideoStream::open");
        if (stream->isOpen)
            closeStream();
        stream->isOpen = stream->open(*this, error);
    }
    if (!stream->isOpen)
        return;
    if (!stream->rewind())
    {
        closeStream();
        error = "Cannot seek in stream";
        return;
    }
    registerFileBuffer();
}

void AVStreamingThread::run()
{
    if (stream == nullptr || strategy == nullptr)
        return;
    const auto noteRate = [this] {
        const VideoStreamInformations* video = stream->isOpen ? stream->getVideoStreamInformations() : nullptr;
        float fps = 0.0f;
        if (video != nullptr && video->timeBase.q.getValue() != 0)
            fps = static_cast<float>(video->timeBase.p.getValue()) / static_cast<float>(video->timeBase.q.getValue());
        framesPerSecond.store(fps);
    };
    if (stream->isOpen)
        registerFileBuffer();
    noteRate();
    while (!threadShouldExit())
    {
        if (!stream->isOpen)
        {
            tryOpen();
            noteRate();
            if (!stream->isOpen)
            {
                wait(retryMilliseconds);
                continue;
            }
        }
        if (strategy->process(*stream) == StepResult::nothingDone)
            wait(retryMilliseconds);
    }
    strategy->finish();
    closeStream();
}
} // namespace kavel
