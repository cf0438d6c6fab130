#pragma once

// A sound track end to end: tones made with the ffmpeg tool in a media
// folder, a document whose content is a sound track referencing one of
// them, opened by the data service on its own thread, and its copy on the
// rendering side (the service's whole start, on the test thread) preloaded
// and activated through a graphics user; the engine's audio device is the
// configured one.

#include "KavelSDK/WholeStartTestSupport.h"
#include "Plugins/AVStreaming/AVStreamingTestSupport.h"
#include "qix/ServiceTestSupport.h"

#include <Plugins/AVStreaming/ReferencedFileSoundTrack.h>

#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileKinds.h>
#include <KavelSDK/File/MediaDirectories.h>

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace soundtracktest
{
// Runs the ffmpeg tool with the arguments (no shell); its output when it fails.
inline juce::String runFFmpeg(const juce::StringArray& arguments)
{
    juce::StringArray command{"ffmpeg", "-nostdin", "-v", "error", "-y", "-threads", "1"};
    command.addArray(arguments);
    juce::ChildProcess process;
    if (!process.start(command))
        return "ffmpeg does not start";
    const juce::String output = process.readAllProcessOutput();
    process.waitForProcessToFinish(120000);
    return process.getExitCode() == 0 ? juce::String() : "ffmpeg failed: " + output;
}

class SoundTrackTest : public sdktest::WholeStartTestOf<avstreamingtest::AVStreamingTest>
{
protected:
    using Base = sdktest::WholeStartTestOf<avstreamingtest::AVStreamingTest>;

    void SetUp() override
    {
        Base::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-sound-track-" + juce::String::toHexString(juce::Random().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
    }

    void TearDown() override
    {
        if (program != nullptr && copiedDocument != nullptr && copiedDocument->numGraphicsUsers.getValue() > 0)
            copiedDocument->removeGraphicsUser();
        copiedDocument = nullptr;
        Base::TearDown();
        folder.deleteRecursively();
    }

    // The engine's audio output, before the services start.
    void configureAudioOutput(std::function<void(kavel::EngineConfiguration&)> configure)
    {
        program->adjustEngineConfiguration = [configure](kavel::EngineConfiguration& configuration) {
            configuration.general.enableAutomaticPreviews.setValue(false, true);
            if (configure)
                configure(configuration);
        };
    }

    void useTestAudioDevice()
    {
        configureAudioOutput([](kavel::EngineConfiguration& configuration) {
            const qix::Ref<kavel::DeviceIdentifier> id =
                avstreamingtest::testDeviceIdentifier<avstreamingtest::StreamingTestAudioDeviceFactory>("Speakers");
            configuration.audioOutput.deviceIdentifier.set(id.get(), true);
        });
    }

    kavel::RenderingService& rendering() { return *program->rendering(); }
    void onDataThread(const std::function<void()>& call) { program->dataService.get()->runOnServiceThread(call); }
    kavel::DataRootDirectory& dataRoot()
    {
        return static_cast<kavel::DataRootDirectory&>(
            *static_cast<kavel::DataService*>(program->dataService.get())->dataSpace.getRootObject());
    }
    kavel::Engine* engine() { return rendering().engineSpace.getEngine(); }

    // A tone of 2 s at the frequency, 16-bit mono at 44100 Hz.
    juce::File makeTone(const juce::String& name, int frequency)
    {
        const juce::File file = folder.getChildFile(name);
        const juce::String failure =
            runFFmpeg({"-f", "lavfi", "-i", "sine=f=" + juce::String(frequency) + ":d=2:sample_rate=44100", "-ac", "1",
                       "-c:a", "pcm_s16le", file.getFullPathName()});
        EXPECT_TRUE(failure.isEmpty()) << failure;
        return file;
    }

    // The file's samples as ffmpeg decodes them, as floats.
    std::vector<float> referenceSamples(const juce::File& file)
    {
        const juce::File raw = folder.getChildFile(file.getFileNameWithoutExtension() + ".f32");
        const juce::String failure =
            runFFmpeg({"-i", file.getFullPathName(), "-f", "f32le", "-ac", "1", raw.getFullPathName()});
        EXPECT_TRUE(failure.isEmpty()) << failure;
        juce::MemoryBlock bytes;
        raw.loadFileAsData(bytes);
        raw.deleteFile();
        std::vector<float> samples(bytes.getSize() / sizeof(float));
        std::memcpy(samples.data(), bytes.getData(), samples.size() * sizeof(float));
        return samples;
    }

    // On the data thread: the files of the folder that exist, then the
    // document "Show.compo" holding the sound track's state text, opened.
    void openDocument(const juce::String& trackState, const juce::StringArray& mediaFiles)
    {
        const juce::File compo = folder.getChildFile("Show.compo");
        ASSERT_TRUE(compo.replaceWithText("{content = => 'ReferencedFileSoundTrack " + trackState + "}"));
        onDataThread([&] {
            for (const juce::String& name : mediaFiles)
            {
                kavel::File* file = kavel::createFileForNativeFile(folder.getChildFile(name));
                ASSERT_NE(file, nullptr) << name;
                dataRoot().mediaDirectories.files.insertSorted(file);
            }
            document = new kavel::Document(compo, qix::findClass("Renderable"));
            dataRoot().mediaDirectories.files.insertSorted(document);
            ASSERT_TRUE(document->open({}));
            ASSERT_NE(dynamic_cast<kavel::ReferencedFileSoundTrack*>(document->getContent()), nullptr);
        });
    }

    // On the rendering side (this thread): the copy of the named file, or none.
    kavel::File* copiedFile(const juce::String& name)
    {
        kavel::DataRootDirectory* root = rendering().dataSpace.getDataRoot();
        return root != nullptr ? root->mediaDirectories.findChild(name) : nullptr;
    }

    // Steps the service until the document's copy holds the sound track, then
    // gives it a graphics user: the track is preloaded and activated.
    kavel::ReferencedFileSoundTrack* showCopiedTrack()
    {
        kavel::ReferencedFileSoundTrack* track = nullptr;
        EXPECT_TRUE(servicetest::eventually([&] {
            EXPECT_TRUE(rendering().stepOnce());
            copiedDocument = dynamic_cast<kavel::Document*>(copiedFile("Show.compo"));
            track = copiedDocument != nullptr
                        ? dynamic_cast<kavel::ReferencedFileSoundTrack*>(copiedDocument->getContent())
                        : nullptr;
            return track != nullptr;
        }));
        if (track != nullptr)
            copiedDocument->addGraphicsUser();
        return track;
    }

    // Steps the service until the condition holds.
    bool stepUntil(const std::function<bool()>& condition)
    {
        return servicetest::eventually([&] {
            EXPECT_TRUE(rendering().stepOnce());
            return condition();
        });
    }

    juce::File folder;
    kavel::Document* document = nullptr;
    kavel::Document* copiedDocument = nullptr;
};
} // namespace soundtracktest
