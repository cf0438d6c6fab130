#include <Plugins/AVStreaming/MediaFileConverters.h>

#include <Plugins/AVStreaming/Streamer/AudioVideoFileFormat.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>

namespace kavel
{
namespace
{
std::mutex confirmationLock;

ImportConfirmation& installedConfirmation()
{
    static ImportConfirmation confirmation;
    return confirmation;
}

bool confirmOnDesktop(const juce::String& title, const juce::String& message, const juce::String& confirmText,
                      const juce::String& cancelText)
{
    // A modal box needs the message thread of a desktop; asked from another
    // thread, or without a display, there is nobody to answer.
    const juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages != nullptr && messages->isThisTheMessageThread()
        && !juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::WarningIcon, title, message, confirmText,
                                                  cancelText, nullptr, nullptr);
    qix::getCurrentExecutionContext().warning(message);
    return true;
}
} // namespace

void setVideoImportConfirmation(ImportConfirmation confirmation)
{
    const std::lock_guard<std::mutex> guard(confirmationLock);
    installedConfirmation() = std::move(confirmation);
}

bool confirmVideoImport(const juce::String& title, const juce::String& message, const juce::String& confirmText,
                        const juce::String& cancelText)
{
    ImportConfirmation confirmation;
    {
        const std::lock_guard<std::mutex> guard(confirmationLock);
        confirmation = installedConfirmation();
    }
    if (confirmation)
        return confirmation(title, message, confirmText, cancelText);
    return confirmOnDesktop(title, message, confirmText, cancelText);
}

bool FileToReferencedFileSoundTrack::canConvertTyped(const File& source) const
{
    const qix::Ref<AudioFileFormat> format(new AudioFileFormat());
    return format->canConvertFile(source);
}

bool FileToReferencedFileSoundTrack::convertTyped(qix::ExecutionContext& /*context*/, const File& source,
                                                  qix::OwnedPointer<ReferencedFileSoundTrack>& target) const
{
    auto* track = dynamic_cast<ReferencedFileSoundTrack*>(ReferencedFileSoundTrack::getStaticClass()->createObject());
    if (track == nullptr)
        return false;
    target.set(track, true);
    track->file.setFile(const_cast<File*>(&source));
    return true;
}

const juce::StringArray& FileToReferencedVideoLayerGenerator::getRealTimeExtensions()
{
    static const juce::StringArray extensions{"hap", "mov"};
    return extensions;
}

const juce::StringArray& FileToReferencedVideoLayerGenerator::getVideoExtensions()
{
    static const juce::StringArray extensions{"hap", "mov",  "avi", "mpg", "mpeg",         "wmv",
                                              "asf", "divx", "m2v", "mp4", "imagesequence"};
    return extensions;
}

juce::String FileToReferencedVideoLayerGenerator::getExtension(const juce::String& path)
{
    const int dot = path.lastIndexOfChar('.');
    const int separator = std::max(path.lastIndexOfChar('/'), path.lastIndexOfChar('\\'));
    return dot > separator ? path.substring(dot + 1) : juce::String();
}

bool FileToReferencedVideoLayerGenerator::canConvertTyped(const File& source) const
{
    if (ownedFactoryClass == nullptr)
        ownedFactoryClass = qix::getOwnedPointerClass(AudioVideoStreamFactory::getStaticClass());
    if (ownedFactoryClass == nullptr || !source.canAssignToClass(ownedFactoryClass))
        return false;
    const qix::Ref<AudioFileFormat> format(new AudioFileFormat());
    return !format->canConvertFile(source);
}

bool FileToReferencedVideoLayerGenerator::convertTyped(qix::ExecutionContext& /*context*/, const File& source,
                                                       qix::OwnedPointer<ReferencedVideoLayerGenerator>& target) const
{
    const juce::String extension = getExtension(source.nativeFile.getValue().getFullPathName());
    if (!getRealTimeExtensions().contains(extension, false))
        for (const juce::String& video : getVideoExtensions())
            if (video == extension && !confirmVideoImport(warningTitle, warningMessage, confirmText, cancelText))
                return false;
    auto* layer =
        dynamic_cast<ReferencedVideoLayerGenerator*>(ReferencedVideoLayerGenerator::getStaticClass()->createObject());
    if (layer == nullptr)
        return false;
    target.set(layer, true);
    layer->file.setFile(const_cast<File*>(&source));
    return true;
}
} // namespace kavel
