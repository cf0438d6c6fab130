#pragma once

#include <KavelSDK/File/FileReference.h>
#include <KavelSDK/Program/KavelProgram.h>

#include <qix/containers/NativeFile.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/values/Integer.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>
#include <qix/values/StringObject.h>

namespace kavel
{
// One media directory: its label (the first part of every data path inside
// it), its native folder, and whether its files may be edited.
class MediaDirectoryConfiguration : public qix::NameableObject
{
public:
    MediaDirectoryConfiguration() = default;
    MediaDirectoryConfiguration(const juce::String& name, const juce::File& folder, bool isReadOnly);

    qix::NativeDirectory directory;
    qix::Boolean readOnly;

    QIX_CLASS(MediaDirectoryConfiguration, NameableObject, .members = {{QIX_MEMBER(directory)}, {QIX_MEMBER(readOnly)}})
};

// Switches about media directories and media.
class MediaDirectoriesConfiguration : public qix::Object
{
public:
    qix::Boolean allowCustomStandardMediaDirectories;
    qix::Boolean experimentalSupportOfAudioVideoFormats{true};
    // Where the element baker writes baked files.
    TypedFileReference<directoryClassName> bakedFilesDirectory;

    QIX_CLASS(MediaDirectoriesConfiguration, Object,
              .members = {{QIX_MEMBER(allowCustomStandardMediaDirectories)},
                          {QIX_MEMBER(experimentalSupportOfAudioVideoFormats), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(bakedFilesDirectory), .type = "FileReference(Directory)"}})
};

class DataAutoSaveConfiguration : public qix::Object
{
public:
    qix::Boolean enable{true};
    // Seconds between two autosaves.
    qix::Seconds frequency{60.0};
    qix::StrictlyPositiveInteger maxNumberOfVersions{10};

    QIX_CLASS(DataAutoSaveConfiguration, Object,
              .members = {{QIX_MEMBER(enable), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(frequency), .attributes = {{"default", "60.0"}}},
                          {QIX_MEMBER(maxNumberOfVersions), .attributes = {{"default", "10"}}}})
};

// What the data service is started with: the media directories in order,
// the autosave settings and the media switches.
class DataServiceConfiguration : public qix::Object, public BuiltinMediaDirectoriesConfigurable
{
public:
    qix::OwnedVector<MediaDirectoryConfiguration> mediaDirectories;
    DataAutoSaveConfiguration autoSave;
    MediaDirectoriesConfiguration mediaDirectoriesConfiguration;

    // Inserts a media directory under a unique form of the name at the front.
    MediaDirectoryConfiguration* addMediaDirectory(const juce::String& name, const juce::File& folder, bool isReadOnly);
    MediaDirectoryConfiguration* findMediaDirectory(const juce::String& name) const;
    // The name itself when unused, else the name, a blank and the first
    // number from 2 that gives an unused name.
    juce::String makeUniqueMediaDirectoryName(const juce::String& name) const;

    // Adds (or points back) the media directories of the listed built-in
    // content folders found in the packs folder.
    void configureBuiltinMediaDirectories(qix::ExecutionContext& context, const juce::StringArray& builtinContentNames,
                                          const juce::File& packsDirectory) override;

    // The packs folder: the given one when it is an existing directory, else
    // "packs" in the program directory or in its nearest parent that has one;
    // the missing "packs" of the program directory when none has.
    static juce::File findPacksDirectory(const juce::File& packsDirectory, const juce::File& programDirectory);

    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

private:
    void loadOlderMediaDirectories(const qix::State& list);

public:
    QIX_CLASS(DataServiceConfiguration, Object,
              .members = {{QIX_MEMBER(mediaDirectories),
                           .attributes = {{"propagateChildrenChanges", "True"},
                                          {"defaultEditor", "\"MediaDirectoryConfigurationVectorEditor\""}}},
                          {QIX_MEMBER(autoSave)},
                          {QIX_MEMBER(mediaDirectoriesConfiguration)}})
};
} // namespace kavel
