// Media files of the data tree and what becomes of them: which the audio file
// format reads (by extension, with the experimental formats switched by the
// data service's configuration), which the two converters take, the warning
// the video import asks and the elements the conversions make. On the data
// service's thread, with the files in its media directories.

#include "Plugins/AVStreaming/AVStreamingTestSupport.h"

#include <Plugins/AVStreaming/MediaFileConverters.h>
#include <Plugins/AVStreaming/Streamer/AudioVideoFileFormat.h>

#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/FileKinds.h>
#include <KavelSDK/File/MediaDirectories.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::FileToReferencedFileSoundTrack;
using kavel::FileToReferencedVideoLayerGenerator;

class MediaImport : public avstreamingtest::AVStreamingTest
{
protected:
    void SetUp() override
    {
        AVStreamingTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-media-import-" + juce::String::toHexString(juce::Random().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
        program->createServices(false, false);
        ASSERT_TRUE(program->startDataService({}, {}));
        kavel::setVideoImportConfirmation([this](const juce::String& title, const juce::String& message,
                                                 const juce::String& confirmText, const juce::String& cancelText) {
            asked.add(title + "|" + message + "|" + confirmText + "|" + cancelText);
            return answer;
        });
    }

    void TearDown() override
    {
        kavel::setVideoImportConfirmation({});
        if (program != nullptr)
            program->stopDataService(kavel::KavelProgram::waitWithoutLimit);
        folder.deleteRecursively();
        AVStreamingTest::TearDown();
    }

    void onDataThread(const std::function<void()>& call) { program->dataService.get()->runOnServiceThread(call); }
    kavel::DataRootDirectory& dataRoot()
    {
        return static_cast<kavel::DataRootDirectory&>(
            *static_cast<kavel::DataService*>(program->dataService.get())->dataSpace.getRootObject());
    }

    // On the data thread: the file of the data tree for the native file,
    // written first unless it is to be missing.
    kavel::File* addFile(const juce::String& relativePath, bool exists)
    {
        const juce::File native = folder.getChildFile(relativePath);
        native.getParentDirectory().createDirectory();
        native.replaceWithText("not really media");
        kavel::File* file = kavel::createFileForNativeFile(native);
        if (file != nullptr)
            dataRoot().mediaDirectories.files.insertSorted(file);
        if (!exists)
            native.deleteFile();
        return file;
    }

    juce::File folder;
    juce::StringArray asked;
    bool answer = false;
};

// Each file in turn, with and without the experimental formats.
TEST_F(MediaImport, TheFormatAndTheConvertersSortTheFilesByExtension)
{
    struct Case
    {
        const char* path;
        bool exists;
        bool experimental;
        const char* extension;
        bool soundFile;
    };
    const Case cases[] = {
        {"a.wav", true, true, "wav", true},
        {"b.aiff", true, false, "aiff", true},
        {"song.flac", true, true, "flac", true},
        {"song.flac", true, false, "flac", false},
        {"voice.ogg", true, false, "ogg", false},
        {"archive.tar.wav", true, false, "wav", true},
        {"folder.a/file", true, true, "", false},
        {"missing.wav", false, true, "wav", false},
        {"clip.MOV", true, true, "MOV", false},
        {"clip.mp4", true, true, "mp4", false},
        // Formats compare the extension in lower case, as every format does.
        {"TONE.WAV", true, true, "WAV", true},
    };
    const qix::Ref<FileToReferencedFileSoundTrack> sound(new FileToReferencedFileSoundTrack());
    const qix::Ref<FileToReferencedVideoLayerGenerator> video(new FileToReferencedVideoLayerGenerator());
    EXPECT_EQ(sound->toString(), "Reference Sound Track");
    EXPECT_EQ(video->toString(), "Reference Video");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(juce::String(c.path) + (c.experimental ? " (experimental)" : ""));
        onDataThread([&] {
            dataRoot().configuration.mediaDirectoriesConfiguration.experimentalSupportOfAudioVideoFormats.setValue(
                c.experimental, false);
            kavel::File* file = addFile(c.path, c.exists);
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(FileToReferencedVideoLayerGenerator::getExtension(file->nativeFile.getValue().getFullPathName()),
                      c.extension);
            const qix::Ref<kavel::AudioFileFormat> format(new kavel::AudioFileFormat());
            EXPECT_EQ(format->getFormatName(), "audio");
            EXPECT_EQ(format->canConvertFile(*file), c.soundFile);
            EXPECT_EQ(sound->canConvertTyped(*file), c.soundFile);
            // No format reads a video in this program: the video import
            // is offered for nothing.
            EXPECT_FALSE(video->canConvertTyped(*file));
            dataRoot().mediaDirectories.files.removeByName(file->nativeFile.getValue().getFileName());
        });
    }
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(MediaImport, TheAudioFormatListsTheExperimentalFormatsOnlyWhenAsked)
{
    EXPECT_EQ(kavel::AudioFileFormat::getExtensions(false), juce::StringArray({"wav", "aif", "aiff"}));
    EXPECT_EQ(kavel::AudioFileFormat::getExtensions(true),
              juce::StringArray({"wav", "aif", "aiff", "ogg", "flac", "wma", "ac3"}));
    // Without a data service, as by default.
    const qix::Ref<kavel::AudioFileFormat> format(new kavel::AudioFileFormat());
    EXPECT_EQ(format->getExtensions(), kavel::AudioFileFormat::getExtensions(true));
}

// What the format reads: a factory naming the file, nothing opened.
TEST_F(MediaImport, TheFormatReadsAFactoryThatNamesTheFile)
{
    onDataThread([&] {
        kavel::File* file = addFile("a.wav", true);
        ASSERT_NE(file, nullptr);
        const qix::Ref<kavel::AudioFileFormat> format(new kavel::AudioFileFormat());
        qix::ExecutionContext context;
        qix::ObjectOwnedPointer content;
        ASSERT_TRUE(format->convertFile(context, *file, content));
        auto* factory = dynamic_cast<kavel::AudioVideoStreamFactory*>(content.get());
        ASSERT_NE(factory, nullptr);
        EXPECT_EQ(factory->file.getValue(), folder.getChildFile("a.wav"));
        kavel::FileFormatInput missing(*file, nullptr);
        folder.getChildFile("a.wav").deleteFile();
        EXPECT_FALSE(format->canRead(missing));
    });
}

// The video import asks once for a video that does not play in real time:
// "Cancel" makes nothing and leaves the pointer as it was, "Ok (import
// anyway)" makes the layer; a real-time extension, or one in no table, is
// imported without asking. A sound file becomes a sound track.
TEST_F(MediaImport, TheConversionsMakeElementsThatReferenceTheirFiles)
{
    struct Case
    {
        const char* path;
        bool answer;
        int questions;
        bool made;
    };
    const Case cases[] = {{"clip.mp4", false, 1, false}, {"clip.mp4", true, 1, true},  {"clip.wmv", false, 1, false},
                          {"clip.mov", false, 0, true},  {"clip.hap", false, 0, true}, {"clip.MOV", false, 0, true},
                          {"clip.xyz", false, 0, true}};
    const qix::Ref<FileToReferencedVideoLayerGenerator> video(new FileToReferencedVideoLayerGenerator());
    const juce::String question = juce::String("Hey there!|This video file is not encoded in a codec adapted for "
                                               "real-time.\nTo convert this file into HAP right click on it inside "
                                               "the file table, and transcode it.|Ok (import anyway)|Cancel");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(juce::String(c.path) + (c.answer ? " ok" : " cancel"));
        asked.clear();
        answer = c.answer;
        onDataThread([&] {
            kavel::File* file = addFile(c.path, true);
            ASSERT_NE(file, nullptr);
            qix::OwnedPointer<kavel::ReferencedVideoLayerGenerator> target;
            auto* before = new kavel::ReferencedVideoLayerGenerator();
            target.set(before, false);
            qix::ExecutionContext context;
            EXPECT_EQ(video->convertTyped(context, *file, target), c.made);
            if (c.made)
            {
                ASSERT_NE(target.get(), before);
                EXPECT_EQ(target->file.getTarget(false), file);
                EXPECT_EQ(target->getDefaultFriendlyName(), juce::String(c.path));
            }
            else
                EXPECT_EQ(target.get(), before);
            dataRoot().mediaDirectories.files.removeByName(file->nativeFile.getValue().getFileName());
        });
        ASSERT_EQ(asked.size(), c.questions);
        if (c.questions > 0)
            EXPECT_EQ(asked[0], question);
    }

    const qix::Ref<FileToReferencedFileSoundTrack> sound(new FileToReferencedFileSoundTrack());
    onDataThread([&] {
        kavel::File* file = addFile("a.wav", true);
        ASSERT_NE(file, nullptr);
        qix::OwnedPointer<kavel::ReferencedFileSoundTrack> target;
        qix::ExecutionContext context;
        ASSERT_TRUE(sound->convertTyped(context, *file, target));
        ASSERT_NE(target.get(), nullptr);
        EXPECT_EQ(target->file.getTarget(false), file);
        EXPECT_EQ(target->getDefaultFriendlyName(), "a.wav");
        EXPECT_DOUBLE_EQ(target->audioLevel.getValue(), 1.0);
        dataRoot().mediaDirectories.files.removeByName(file->nativeFile.getValue().getFileName());
    });
}

// Without an answer given, the import goes on and the message is logged as
// a warning: no desktop's message thread is there to ask.
TEST_F(MediaImport, WithoutADesktopTheImportGoesOnWithAWarning)
{
    struct WarningLog : qix::ExecutionContextView
    {
        explicit WarningLog(juce::StringArray& l) : lines(l) {}
        void warning(const juce::String& text) override { lines.add(text); }
        juce::StringArray& lines;
    };
    juce::StringArray warnings;
    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    auto* log = new WarningLog(warnings);
    context.addView(log);
    kavel::setVideoImportConfirmation({});
    EXPECT_TRUE(kavel::confirmVideoImport("Hey there!", "warned", "Ok (import anyway)", "Cancel"));
    context.removeView(log);
    EXPECT_EQ(warnings, juce::StringArray("warned"));
}
} // namespace KAVEL_TEST_UNIT
} // namespace
