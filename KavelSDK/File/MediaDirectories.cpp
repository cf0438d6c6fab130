#include <KavelSDK/File/MediaDirectories.h>

#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/FileFormat.h>
#include <KavelSDK/File/FileKinds.h>
#include <KavelSDK/File/FileMessages.h>

#include <qix/core/ExecutionContext.h>
#include <qix/state/NativeFolder.h>
#include <qix/values/Time.h>

#include <algorithm>

namespace kavel
{
namespace
{
int64_t currentTime()
{
    return juce::Time::currentTimeMillis();
}

void setIfChanged(qix::StringObject& variable, const juce::String& value)
{
    if (variable.getValue() != value)
        variable.setValue(value, true);
}

// The text of a class attribute; empty when it is missing or no text.
juce::String getTextAttribute(const qix::Class& classObject, const juce::String& name)
{
    const qix::StatePtr value = classObject.getAttribute(name);
    return value != nullptr && value->getKind() == qix::State::Kind::String ? value->getString() : juce::String();
}

bool isCreatableInteractively(const qix::Class& classObject)
{
    const qix::StatePtr value = classObject.getAttribute("creatableInteractively");
    return value == nullptr || value->getKind() != qix::State::Kind::Boolean || value->getBoolean();
}
} // namespace

// --- MediaDirectories -------------------------------------------------------------------------------------------

MediaDirectories::MediaDirectories(qix::OwnedVector<MediaDirectoryConfiguration>* configurations)
    : modificationStamp(currentTime())
{
    directories.set(configurations, false);
}

juce::String MediaDirectories::getListedName(const MediaDirectoryConfiguration& configuration)
{
    // A media directory without a label is known by its folder's name, which
    // is the name its friendly name gives: listing it under the empty name
    // would make a new one at each listing and never find it again.
    if (configuration.getName().isNotEmpty())
        return configuration.getName();
    return configuration.directory.getValue().getFileName();
}

juce::StringArray MediaDirectories::listChildNames()
{
    const qix::OwnedVector<MediaDirectoryConfiguration>* configurations = directories.get();
    if (configurations == nullptr)
        return {};
    std::vector<DirectoryEntry> entries;
    for (int i = 0; i < configurations->size(); ++i)
        if (const MediaDirectoryConfiguration* configuration = configurations->getElement(i))
            entries.push_back({true, getListedName(*configuration)});
    std::stable_sort(entries.begin(), entries.end(), compareDirectoryEntries);
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    juce::StringArray names;
    for (const DirectoryEntry& entry : entries)
        names.add(entry.name);
    return names;
}

File* MediaDirectories::createChild(const juce::String& name)
{
    const qix::OwnedVector<MediaDirectoryConfiguration>* configurations = directories.get();
    if (configurations == nullptr)
        return nullptr;
    for (int i = 0; i < configurations->size(); ++i)
    {
        MediaDirectoryConfiguration* configuration = configurations->getElement(i);
        if (configuration == nullptr || getListedName(*configuration) != name)
            continue;
        const juce::File folder = configuration->directory.getValue();
        if (folder.getFullPathName().isNotEmpty() && isDirectory(folder))
        {
            auto* made = new MediaDirectory(folder, configuration->getName());
            made->setConfiguration(configuration);
            return made;
        }
        qix::getCurrentExecutionContext().error("Missing Media Directory \"" + configuration->getName()
                                                + "\": " + folder.getFullPathName());
    }
    return nullptr;
}

juce::File MediaDirectories::getNativeChildFile(const juce::String& name) const
{
    for (int i = 0; i < files.size(); ++i)
        if (const auto* media = dynamic_cast<const MediaDirectory*>(files.getElement(i));
            media != nullptr && media->directoryLabel.getValue() == name)
            return media->nativeFile.getValue();
    return {};
}

MediaDirectory* MediaDirectories::findMediaDirectoryOf(const MediaDirectoryConfiguration* configuration) const
{
    if (configuration == nullptr)
        return nullptr;
    for (int i = 0; i < files.size(); ++i)
        if (auto* media = dynamic_cast<MediaDirectory*>(files.getElement(i));
            media != nullptr && media->getConfiguration() == configuration)
            return media;
    // One made before the configuration was known to it: by the name it is listed under.
    return dynamic_cast<MediaDirectory*>(findChild(getListedName(*configuration)));
}

void MediaDirectories::synchronize()
{
    modificationStamp = std::max(currentTime(), modificationStamp + 1);
    // Each change of the configuration is listed at once on the data
    // service's thread, even within the second that throttles up-to-date
    // requests: a second edit right after a first one is not left out.
    if (isDataServiceThread())
        ensureIsUpToDate();
    else
        checkIsUpToDate();
    const qix::OwnedVector<MediaDirectoryConfiguration>* configurations = directories.get();
    if (configurations == nullptr)
        return;
    for (int i = 0; i < configurations->size(); ++i)
    {
        MediaDirectoryConfiguration* configuration = configurations->getElement(i);
        // Matched by configuration, not by name: a configuration without a
        // name (the player's) still gets its editability.
        MediaDirectory* media = findMediaDirectoryOf(configuration);
        if (media == nullptr)
            continue;
        media->setConfiguration(configuration);
        setIfChanged(media->directoryLabel, configuration->getName());
        if (media->nativeFile.getValue() != configuration->directory.getValue())
            media->nativeFile.setValue(configuration->directory.getValue(), true);
        const int64_t editable =
            configuration->readOnly.getValue() ? qix::ActivationState::inactive : qix::ActivationState::active;
        if (media->editable.getValue() != editable)
            media->editable.setValue(editable);
    }
}

// --- MediaDirectory -----------------------------------------------------------------------------------------------

MediaDirectory::MediaDirectory(const juce::File& folder, const juce::String& label) : Directory(folder)
{
    directoryLabel.setValue(label, false);
}

juce::String MediaDirectory::getFriendlyName() const
{
    const juce::String& label = directoryLabel.getValue();
    return label.isNotEmpty() ? label : File::getFriendlyName();
}

MediaDirectoryConfiguration* MediaDirectory::getConfiguration() const
{
    const auto* parent = dynamic_cast<const MediaDirectories*>(getEnclosingFile());
    const qix::OwnedVector<MediaDirectoryConfiguration>* configurations =
        parent != nullptr ? parent->directories.get() : nullptr;
    if (configurations == nullptr)
        return nullptr;
    auto* linked = dynamic_cast<MediaDirectoryConfiguration*>(configurationLink.get());
    if (linked != nullptr && configurations->indexOf(linked) >= 0)
        return linked;
    for (int i = 0; i < configurations->size(); ++i)
        if (MediaDirectoryConfiguration* configuration = configurations->getElement(i);
            configuration != nullptr && configuration->getName() == directoryLabel.getValue())
            return configuration;
    return nullptr;
}

void MediaDirectory::rename(const juce::String& newName)
{
    // The configuration changes on the data service's thread; the data root
    // then lines the media directories up with it.
    RenameFileMessage message;
    pointAt(message.file, this);
    message.name.setValue(newName, false);
    if (postToDataService(message) == Posting::handled)
        return;
    if (MediaDirectoryConfiguration* configuration = getConfiguration())
        configuration->setName(newName, true);
}

// --- ExternalFilesDirectory -------------------------------------------------------------------------------------

ExternalFilesDirectory::ExternalFilesDirectory(const juce::File& folder) : CompositeFile(folder)
{
}

juce::String ExternalFilesDirectory::getFriendlyName() const
{
    const juce::String path = nativeFile.getValue().getFullPathName();
    return path.isEmpty() ? juce::String("External Files") : path.replaceCharacter('\\', '/');
}

void ExternalFilesDirectory::ensureIsUpToDate()
{
    // No directory cache either: an external folder is never listed, from the
    // disk or from a cache.
    File::ensureIsUpToDate();
}

File* ExternalFilesDirectory::createChild(const juce::String& name)
{
    const juce::File native = getNativeChildFile(name);
    return native.getFullPathName().isNotEmpty() ? createFileForNativeFile(native) : nullptr;
}

ExternalFilesDirectory* ExternalFilesDirectory::findDirectory(const juce::File& folder) const
{
    for (int i = 0; i < files.size(); ++i)
        if (auto* directory = dynamic_cast<ExternalFilesDirectory*>(files.getElement(i));
            directory != nullptr && directory->nativeFile.getValue() == folder)
            return directory;
    return nullptr;
}

ExternalFilesDirectory* ExternalFilesDirectory::getOrCreateDirectory(const juce::File& folder)
{
    if (ExternalFilesDirectory* found = findDirectory(folder))
        return found;
    auto* made = new ExternalFilesDirectory(folder);
    made->enableReferenceCounting();
    files.insertSorted(made);
    return made;
}

File* ExternalFilesDirectory::getOrCreateFile(const juce::String& name)
{
    if (File* found = findChild(name))
        return found;
    File* made = createChildFile(qix::getCurrentExecutionContext(), name, nullptr);
    if (made == nullptr)
        return nullptr;
    files.insertSorted(made);
    return made;
}

// --- LibraryFile -------------------------------------------------------------------------------------------------

LibraryFile::LibraryFile()
{
    editable.setValue(qix::ActivationState::inactive);
}

LibraryFile::LibraryFile(const juce::File& file) : File(file)
{
    editable.setValue(qix::ActivationState::inactive);
}

int LibraryFile::getNumChildren() const
{
    return libraries.size() + classes.size();
}

File* LibraryFile::getChild(int index) const
{
    if (index < 0)
        return nullptr;
    if (index < libraries.size())
        return libraries.getElement(index);
    index -= libraries.size();
    return index < classes.size() ? classes.getElement(index) : nullptr;
}

juce::String LibraryFile::getFriendlyName() const
{
    return isRegularFile(nativeFile.getValue()) ? File::getFriendlyName() : name.getValue();
}

int64_t LibraryFile::getNativeLastModificationTime() const
{
    const juce::File& own = nativeFile.getValue();
    return isRegularFile(own) ? qix::getNativeModificationTime(own) : 0;
}

void LibraryFile::fillFromLibrary(const qix::Library& library)
{
    name.setValue(library.getFriendlyName(), true);

    libraries.clear(true);
    for (int i = 0; i < library.getNumSubLibraries(); ++i)
    {
        const qix::Library* subLibrary = library.getSubLibrary(i);
        if (subLibrary == nullptr)
            continue;
        auto* listed = new LibraryFile();
        listed->fillFromLibrary(*subLibrary);
        if (listed->getNumChildren() >= 1)
            libraries.append(listed, true);
        else
            delete listed;
    }

    classes.clear(true);
    for (qix::Class* classObject : library.getClasses())
        if (classObject != nullptr && !classObject->isAbstract()
            && getTextAttribute(*classObject, "extension").isNotEmpty() && isCreatableInteractively(*classObject))
            classes.append(new ClassFile(*classObject), true);
}

// --- ClassFile -----------------------------------------------------------------------------------------------------

ClassFile::ClassFile()
{
    editable.setValue(qix::ActivationState::inactive);
}

ClassFile::ClassFile(const qix::Class& classObject) : ClassFile()
{
    name.setValue(classObject.getName(), false);
    friendlyName.setValue(classObject.getFriendlyName() + "." + getTextAttribute(classObject, "extension"), false);
}
} // namespace kavel
