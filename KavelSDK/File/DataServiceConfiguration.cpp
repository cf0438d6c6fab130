#include <KavelSDK/File/DataServiceConfiguration.h>

#include <KavelSDK/File/DataTreePaths.h>
#include <KavelSDK/File/FileFormat.h>

#include <qix/core/ExecutionContext.h>
#include <qix/state/NativeFolder.h>
#include <qix/core/ObjectImporter.h>
#include <qix/runtime/Program.h>

#include <algorithm>

namespace kavel
{
namespace
{
// The subdirectories of a folder, by name.
juce::Array<juce::File> listSubdirectories(const juce::File& folder)
{
    juce::Array<juce::File> found;
    for (const auto& [child, kind] : qix::listNativeFolder(folder).entries)
        if (kind == platform::FileKind::directory)
            found.add(child);
    std::sort(found.begin(), found.end(),
              [](const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
    return found;
}

// The folder path of an entry of the older media-directory list: an owned
// object holding a text (or the text itself); empty for any other form.
juce::String getOlderFolderText(const qix::State& entry)
{
    if (entry.getKind() == qix::State::Kind::String)
        return entry.getString();
    if (entry.getKind() != qix::State::Kind::OwnedPointer)
        return {};
    const qix::StatePtr& pointed = entry.getPointedState();
    return pointed != nullptr && pointed->getKind() == qix::State::Kind::String ? pointed->getString() : juce::String();
}

bool isOlderMediaDirectoryList(const qix::State& list)
{
    return list.getKind() == qix::State::Kind::Variables && list.getNumVariables() > 0 && list.getVariable(0) != nullptr
           && getOlderFolderText(*list.getVariable(0)).isNotEmpty();
}
} // namespace

MediaDirectoryConfiguration::MediaDirectoryConfiguration(const juce::String& name, const juce::File& folder,
                                                         bool isReadOnly)
    : NameableObject(name)
{
    directory.setValue(folder, false);
    readOnly.setValue(isReadOnly, false);
}

MediaDirectoryConfiguration* DataServiceConfiguration::addMediaDirectory(const juce::String& name,
                                                                         const juce::File& folder, bool isReadOnly)
{
    auto* added = new MediaDirectoryConfiguration(makeUniqueMediaDirectoryName(name), folder, isReadOnly);
    mediaDirectories.insert(0, added, true, false);
    return added;
}

MediaDirectoryConfiguration* DataServiceConfiguration::findMediaDirectory(const juce::String& name) const
{
    for (int i = 0; i < mediaDirectories.size(); ++i)
        if (MediaDirectoryConfiguration* configuration = mediaDirectories.getElement(i);
            configuration != nullptr && configuration->getName() == name)
            return configuration;
    return nullptr;
}

juce::String DataServiceConfiguration::makeUniqueMediaDirectoryName(const juce::String& name) const
{
    if (findMediaDirectory(name) == nullptr)
        return name;
    for (int number = 2;; ++number)
        if (const juce::String candidate = name + " " + juce::String(number); findMediaDirectory(candidate) == nullptr)
            return candidate;
}

juce::File DataServiceConfiguration::findPacksDirectory(const juce::File& packsDirectory,
                                                        const juce::File& programDirectory)
{
    if (packsDirectory.getFullPathName().isNotEmpty() && isDirectory(packsDirectory))
        return packsDirectory;
    const juce::File standard = programDirectory.getChildFile("packs");
    if (isDirectory(standard))
        return standard;
    for (juce::File folder = programDirectory.getParentDirectory();; folder = folder.getParentDirectory())
    {
        if (const juce::File packs = folder.getChildFile("packs"); isDirectory(packs))
            return packs;
        if (folder == folder.getParentDirectory())
            break;
    }
    return standard;
}

void DataServiceConfiguration::configureBuiltinMediaDirectories(qix::ExecutionContext& context,
                                                                const juce::StringArray& builtinContentNames,
                                                                const juce::File& packsDirectory)
{
    const qix::ExecutionContextScope scope(context, "Configure Builtin Media Directories");
    const juce::File packs = findPacksDirectory(packsDirectory, qix::getProgramDirectory());
    if (!isDirectory(packs))
        return;
    for (const juce::File& folder : listSubdirectories(packs))
    {
        const juce::String name = folder.getFileName();
        if (!builtinContentNames.contains(name, false))
            continue;
        if (MediaDirectoryConfiguration* existing = findMediaDirectory(name))
        {
            const juce::File current = existing->directory.getValue();
            if (current != folder && !mediaDirectoriesConfiguration.allowCustomStandardMediaDirectories.getValue())
            {
                context.information("Replacing standard media directory " + current.getFullPathName() + " by "
                                    + folder.getFullPathName());
                existing->directory.setValue(folder, true);
            }
            continue;
        }
        context.information("Auto-adding standard media directory " + folder.getFullPathName());
        addMediaDirectory(name, folder, !isOutsideProgramFiles(folder));
    }
}

bool DataServiceConfiguration::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    // Older files kept a project file here.
    if (name == "projectFile")
        return true;
    if (name == "mediaDirectories")
        if (const qix::StatePtr list = importer.getCurrentState().findVariable(name);
            list != nullptr && isOlderMediaDirectoryList(*list))
        {
            loadOlderMediaDirectories(*list);
            return true;
        }
    return Object::loadVariable(importer, name);
}

void DataServiceConfiguration::loadOlderMediaDirectories(const qix::State& list)
{
    // Each entry was a folder whose subfolders were the media directories.
    for (int i = 0; i < list.getNumVariables(); ++i)
    {
        const qix::StatePtr& entry = list.getVariable(i);
        if (entry == nullptr)
            continue;
        const juce::File folder = toNativeFile(getOlderFolderText(*entry));
        if (folder.getFullPathName().isEmpty() || !isDirectory(folder))
            continue;
        for (const juce::File& subdirectory : listSubdirectories(folder))
        {
            const juce::String subdirectoryName = subdirectory.getFileName();
            if (subdirectoryName.containsChar('.') || findMediaDirectory(subdirectoryName) != nullptr)
                continue;
            addMediaDirectory(subdirectoryName, subdirectory, false);
        }
    }
}
} // namespace kavel
