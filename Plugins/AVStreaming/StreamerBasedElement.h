#pragma once

#include <Plugins/AVStreaming/Streamer/AudioVideoStreamFactory.h>
#include <Plugins/AVStreaming/Streamer/FileBlockStreamBuffer.h>
#include <Plugins/AVStreaming/Streamer/StreamProfilerTool.h>
#include <Plugins/AVStreaming/Streamer/Streamer.h>
#include <Plugins/AVStreaming/Streamer/StreamerSettings.h>

#include <KavelSDK/Animation/CueTransport.h>
#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/FileLoaderElement.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/ExecutionContext.h>
#include <qix/state/TransactionBuilder.h>

#include <algorithm>

namespace kavel
{
// Writes the size a buffer uses back into its setting, outside the undo steps.
inline void writeBackBufferSetting(qix::PositiveInteger& setting, uint64_t size)
{
    if (static_cast<uint64_t>(std::max<int64_t>(0, setting.getValue())) == size)
        return;
    const qix::ScopedVolatileTransaction volatileEdit(&setting);
    setting.setValue(static_cast<int>(size), true);
}

// Asks the buffer for the setting's new size; a size it refuses is written
// back as the size it keeps. Without a buffer the setting waits for the next
// one.
template <class Buffer>
void applyBufferSetting(qix::PositiveInteger& setting, Buffer* buffer, bool back)
{
    if (buffer == nullptr)
        return;
    const auto requested = static_cast<uint64_t>(std::max<int64_t>(0, setting.getValue()));
    const bool accepted = back ? buffer->setBackBufferSize(requested) : buffer->setBufferSize(requested);
    if (!accepted)
        writeBackBufferSetting(setting, back ? buffer->getBackBufferSize() : buffer->getBufferSize());
}

// A file loader (Base) whose content is a media file's stream factory, and
// which plays it through a streamer of its own: every content that arrives
// opens the streamer on it again. The derived element gives the transport
// the stream's time base and length in setupTransport.
//
// Rendering-service thread, like the file loader; the streamer's thread and
// the audio device's callback work on what the streamer guards.
template <class Base>
class StreamerBasedElement : public FileLoaderElement<Base, AudioVideoStreamFactory>
{
public:
    using Loader = FileLoaderElement<Base, AudioVideoStreamFactory>;

    StreamerBasedElement(int audioStream, int videoStream) : streamer(streamerSettings, &profilerTool)
    {
        streamParameters.audioStream = audioStream;
        streamParameters.videoStream = videoStream;
        streamTransport = new CueTransport();
    }

    ~StreamerBasedElement() override
    {
        if (streamer.isStarted())
            streamer.deinitialize();
    }

    AudioVideoStreamParameters streamParameters;
    StreamerSettings streamerSettings;
    qix::WeakPointer<StreamProfilerTool> profilerTool;
    // Given the stream's time base and length after each opening; read by nothing else.
    qix::Ref<CueTransport> streamTransport;
    Streamer streamer;

    // The transport follows the stream: its time base, length and clamped position.
    virtual void setupTransport(CueTransport& transport) = 0;

    // Closes the streamer and opens it again on the current content; false,
    // with the reason in the error, when it could not be opened.
    bool reinitializeStreamer(juce::String& error)
    {
        const qix::ExecutionContextScope scope(qix::getCurrentExecutionContext(),
                                               "StreamerBasedElement::reinitializeStreamer");
        if (streamer.isStarted())
            streamer.deinitialize();
        AudioVideoStreamFactory* content = this->loadedContent.get();
        if (content == nullptr)
        {
            error = "invalid stream";
            return false;
        }
        prepareStreamParameters();
        const bool opened = streamer.initialize(this->getFriendlyName(), *content, streamParameters, error);
        if (!opened)
            return false;
        if (auto* streamFile = dynamic_cast<StreamFile*>(this->file.getTarget(false)))
        {
            const qix::ScopedVolatileTransaction volatileEdit(streamFile);
            if (streamer.isStarted())
                streamer.getThread().getStreamFileInformations(*streamFile);
        }
        setupTransport(*streamTransport);
        return true;
    }

    void onContentChanged() override
    {
        const qix::ExecutionContextScope scope(qix::getCurrentExecutionContext(), "StreamerBasedElement::dataChanged");
        juce::String dropped;
        reinitializeStreamer(dropped);
    }

    void variableChanged(qix::Object* variable, qix::Object* origin) override
    {
        if (variable == &streamerSettings && streamer.wasEverInitialized())
        {
            FileBlockStreamBuffer* buffer = streamer.getFileBuffer().get();
            if (origin == &streamerSettings.fileBuffer)
                applyBufferSetting(streamerSettings.fileBuffer, buffer, false);
            else if (origin == &streamerSettings.fileBackBuffer)
                applyBufferSetting(streamerSettings.fileBackBuffer, buffer, true);
            streamer.getThread().notify();
        }
        Loader::variableChanged(variable, origin);
    }

    void update(const FrameInformation& frame) override
    {
        Loader::update(frame);
        const StreamProfilerTool* profiler = profilerTool.get();
        const bool logging = profiler != nullptr && profiler->activation.getValue() != qix::ActivationState::inactive
                             && profiler->outputToLog.getValue();
        if (const auto& buffer = streamer.getFileBuffer())
            buffer->logEnabled = logging;
        if (AVStreamingStrategy* strategy = streamer.getThread().getStrategy())
            strategy->logEnabled = logging;
    }

    bool onPreload() override
    {
        const qix::ExecutionContextScope scope(qix::getCurrentExecutionContext(), "StreamerBasedElement::updateData");
        Loader::onPreload();
        return true;
    }

    void onUnload() override
    {
        if (streamer.isStarted())
            streamer.deinitialize();
        Loader::onUnload();
    }

protected:
    // Copies the element's variables into the stream parameters before the
    // streamer opens.
    virtual void prepareStreamParameters() {}
};
} // namespace kavel
