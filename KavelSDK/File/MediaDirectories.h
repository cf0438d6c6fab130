#pragma once

#include <KavelSDK/File/CompositeFile.h>
#include <KavelSDK/File/DataServiceConfiguration.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/Library.h>
#include <qix/values/StringObject.h>

namespace kavel
{
class MediaDirectory;

// The weak pointer of the media directories to the configurations they are
// built from.
class MediaDirectoryConfigurationsPointer : public qix::ObjectWeakPointer
{
public:
    qix::OwnedVector<MediaDirectoryConfiguration>* get() const
    {
        return dynamic_cast<qix::OwnedVector<MediaDirectoryConfiguration>*>(ObjectWeakPointer::get());
    }
    qix::Class* computeClass() const override
    {
        return qix::findClass("WeakPointer(OwnedVector(MediaDirectoryConfiguration))");
    }
    juce::String getClassName() const override
    {
        const qix::Class* c = getClass();
        return c != nullptr ? c->getName() : juce::String("<InvalidClass>");
    }
};

// The parent of all media directories: no native folder of its own; one media
// directory for each configured name whose folder exists.
class MediaDirectories : public CompositeFile
{
public:
    MediaDirectories() = default;
    explicit MediaDirectories(qix::OwnedVector<MediaDirectoryConfiguration>* configurations);

    MediaDirectoryConfigurationsPointer directories;

    juce::String getFriendlyName() const override { return "Media Directories"; }
    juce::StringArray listChildNames() override;
    File* createChild(const juce::String& name) override;
    juce::File getNativeChildFile(const juce::String& name) const override;
    int64_t getNativeLastModificationTime() const override { return modificationStamp; }

    // Lists the media directories again and brings each in line with its
    // configuration: label, folder and editability.
    void synchronize();

    // The media directory made from the configuration; none when its folder
    // is missing.
    MediaDirectory* findMediaDirectoryOf(const MediaDirectoryConfiguration* configuration) const;

    // The name a configuration's media directory is listed under: its name,
    // or, for a configuration without a name, the name of its folder.
    static juce::String getListedName(const MediaDirectoryConfiguration& configuration);

private:
    int64_t modificationStamp = 0;

    QIX_CLASS(MediaDirectories, CompositeFile,
              .members = {{QIX_MEMBER(directories), .type = "WeakPointer(OwnedVector(MediaDirectoryConfiguration))",
                           .readOnly = true, .attributes = {{"internal", "True"}}}})
};

// A directory whose label, native folder and editability come from its
// configuration.
class MediaDirectory : public Directory
{
public:
    MediaDirectory() = default;
    MediaDirectory(const juce::File& folder, const juce::String& label);

    qix::StringObject directoryLabel;
    qix::Boolean cached;

    juce::String getFriendlyName() const override;
    void onAddedByPopulate() override {}

    // Renames the configuration; the native folder keeps its name.
    void rename(const juce::String& newName) override;

    // The configuration it was made from while that is still configured, else
    // the configuration whose name is its label.
    MediaDirectoryConfiguration* getConfiguration() const;
    void setConfiguration(MediaDirectoryConfiguration* configuration) { configurationLink.set(configuration, false); }

private:
    qix::WeakPointer<MediaDirectoryConfiguration> configurationLink;

    QIX_CLASS(MediaDirectory, Directory,
              .members = {{QIX_MEMBER(directoryLabel), .readOnly = true},
                          {QIX_MEMBER(cached), .attributes = {{"advanced", "True"}}}})
};

// Files reached by native path outside every media directory: the data root's
// one has no native folder and holds one of these for each native folder in
// use, which holds the files asked for. Nothing here is listed from the disk.
class ExternalFilesDirectory : public CompositeFile
{
public:
    ExternalFilesDirectory() = default;
    explicit ExternalFilesDirectory(const juce::File& folder);

    juce::String getFriendlyName() const override;
    void populate(qix::ExecutionContext& /*context*/) override {}
    void ensureIsUpToDate() override;
    juce::StringArray listChildNames() override { return {}; }
    File* createChild(const juce::String& name) override;

    ExternalFilesDirectory* findDirectory(const juce::File& folder) const;
    ExternalFilesDirectory* getOrCreateDirectory(const juce::File& folder);
    File* getOrCreateFile(const juce::String& name);

    QIX_CLASS(ExternalFilesDirectory, CompositeFile)
};

class ClassFile;

// A plug-in library, or one of its sub-libraries, listed as a file whose
// children are its sub-libraries and creatable classes.
class LibraryFile : public File
{
public:
    LibraryFile();
    explicit LibraryFile(const juce::File& file);

    qix::StringObject name;
    qix::OwnedVector<LibraryFile> libraries;
    qix::OwnedVector<ClassFile> classes;

    int getNumChildren() const override;
    File* getChild(int index) const override;
    qix::Object* getChildObject(int index) const override { return getChild(index); }
    juce::String getFriendlyName() const override;
    int64_t getNativeLastModificationTime() const override;

    // Rebuilds the listing from the library: the sub-libraries that list
    // something, and the classes that have an extension and may be created
    // interactively.
    void fillFromLibrary(const qix::Library& library);

    QIX_CLASS(LibraryFile, File, .members = {{QIX_MEMBER(name)}, {QIX_MEMBER(libraries)}, {QIX_MEMBER(classes)}})
};

// A creatable class of a plug-in library, listed as a file.
class ClassFile : public File
{
public:
    ClassFile();
    explicit ClassFile(const qix::Class& classObject);

    qix::StringObject name;
    qix::StringObject friendlyName;

    juce::String getFriendlyName() const override { return friendlyName.getValue(); }
    int64_t getNativeLastModificationTime() const override { return 0; }
    qix::Class* findClass() const { return qix::findClass(name.getValue()); }

    QIX_CLASS(ClassFile, File, .members = {{QIX_MEMBER(name)}, {QIX_MEMBER(friendlyName)}})
};
} // namespace kavel
