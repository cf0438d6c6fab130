#pragma once

#include <Plugins/AVStreaming/ReferencedFileSoundTrack.h>
#include <Plugins/AVStreaming/ReferencedVideoLayerGenerator.h>

#include <KavelSDK/File/File.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/containers/ObjectOwnedPointer.h>

#include <functional>

namespace kavel
{
// Asks the user whether to go on: true for the first button, false for the
// second. May run a modal loop on the calling thread.
using ImportConfirmation = std::function<bool(const juce::String& title, const juce::String& message,
                                              const juce::String& confirmText, const juce::String& cancelText)>;

// What the video import asks before importing a video that does not play in
// real time. Without one, JUCE's modal OK/Cancel box is shown when the
// calling thread is the message thread of a desktop; elsewhere the import
// goes on and the message is logged as a warning. Any thread; none restores
// the default.
void setVideoImportConfirmation(ImportConfirmation confirmation);
bool confirmVideoImport(const juce::String& title, const juce::String& message, const juce::String& confirmText,
                        const juce::String& cancelText);

using FileToReferencedFileSoundTrackBase = qix::Converter<File, qix::OwnedPointer<ReferencedFileSoundTrack>>;

// Offered for the sound files: a sound track that references the file.
class FileToReferencedFileSoundTrack : public FileToReferencedFileSoundTrackBase
{
public:
    bool canConvertTyped(const File& source) const override;
    bool convertTyped(qix::ExecutionContext& context, const File& source,
                      qix::OwnedPointer<ReferencedFileSoundTrack>& target) const override;
    juce::String toString() const override { return "Reference Sound Track"; }

    QIX_CLASS(FileToReferencedFileSoundTrack, FileToReferencedFileSoundTrackBase)
};

using FileToReferencedVideoLayerGeneratorBase = qix::Converter<File, qix::OwnedPointer<ReferencedVideoLayerGenerator>>;

// Offered for the media files some format reads as a stream, sound files
// excepted: a video file layer that references the file. A video whose
// extension is not one that plays in real time is imported only once the
// user confirms.
class FileToReferencedVideoLayerGenerator : public FileToReferencedVideoLayerGeneratorBase
{
public:
    static inline const char* const warningTitle = "Hey there!";
    static inline const char* const warningMessage =
        "This video file is not encoded in a codec adapted for real-time.\n"
        "To convert this file into HAP right click on it inside the file table, and transcode it.";
    static inline const char* const confirmText = "Ok (import anyway)";
    static inline const char* const cancelText = "Cancel";

    // Compared case and all.
    static const juce::StringArray& getRealTimeExtensions();
    static const juce::StringArray& getVideoExtensions();
    // The text after the last "." of the name, when that dot comes after the
    // last "/" and "\"; empty otherwise.
    static juce::String getExtension(const juce::String& path);

    bool canConvertTyped(const File& source) const override;
    bool convertTyped(qix::ExecutionContext& context, const File& source,
                      qix::OwnedPointer<ReferencedVideoLayerGenerator>& target) const override;
    juce::String toString() const override { return "Reference Video"; }

private:
    mutable qix::Class* ownedFactoryClass = nullptr;

    QIX_CLASS(FileToReferencedVideoLayerGenerator, FileToReferencedVideoLayerGeneratorBase)
};
} // namespace kavel
