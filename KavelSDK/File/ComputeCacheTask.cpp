#include <KavelSDK/File/ComputeCacheTask.h>

#include <KavelSDK/File/CompositeFile.h>
#include <KavelSDK/File/MediaDirectories.h>

#include <qix/core/ExecutionContext.h>

#include <algorithm>

namespace kavel
{
namespace
{
DataRootDirectory* dataRootAbove(const qix::Object& object)
{
    for (const qix::Object* o = object.getOwner(); o != nullptr; o = o->getOwner())
        if (auto* root = dynamic_cast<DataRootDirectory*>(const_cast<qix::Object*>(o)))
            return root;
    return nullptr;
}
} // namespace

ComputeCacheTask::ComputeCacheTask(MediaDirectory& directory) : Task("Cache " + directory.directoryLabel.getValue())
{
    if (const DataRootDirectory* root = dataRootAbove(directory))
        directories.setStrings(juce::StringArray(root->getRelativePath(directory, nullptr)), false);
}

bool ComputeCacheTask::start(juce::String& errorText)
{
    if (directories.size() == 0)
    {
        errorText = "No specified directory";
        return false;
    }
    auto* root = dynamic_cast<DataRootDirectory*>(findDataRootDirectory(this));
    dataRoot.set(root, true);
    if (root == nullptr)
    {
        errorText = "Could not find data root directory";
        return false;
    }
    collectedFiles.clear();
    for (const juce::String& path : directories.getStrings())
    {
        const File* found = root->findFile(path);
        if (found == nullptr)
            continue;
        const juce::File native = found->nativeFile.getValue();
        if (!native.exists())
        {
            errorText = "Directory " + native.getFullPathName() + " does not exists";
            return false;
        }
        for (const juce::DirectoryEntry& entry :
             juce::RangedDirectoryIterator(native, true, "*", juce::File::findFilesAndDirectories))
            collectedFiles.add(entry.getFile().getFullPathName());
    }
    index = 0;
    return true;
}

bool ComputeCacheTask::step(double& progressionValue, juce::String& text)
{
    const auto numFiles = static_cast<uint64_t>(collectedFiles.size());
    DataRootDirectory* root = dataRoot.get();
    // A task whose root went stays here: the files cannot be checked without it.
    if (index < numFiles && root != nullptr)
    {
        if (File* file = root->findFileByNativeFile(juce::File(collectedFiles[static_cast<int>(index)])))
            file->checkIsUpToDate();
        ++index;
    }
    if (index < numFiles)
    {
        progressionValue = static_cast<double>(index) / static_cast<double>(numFiles);
        text = juce::String(index) + "/" + juce::String(numFiles) + " Files";
        return true;
    }
    if (root != nullptr)
    {
        root->removePreviewedFiles();
        const int waiting = root->filesToPreview.size();
        if (waiting > 0)
        {
            const double done = numFiles > 0 ? 1.0 - waiting / static_cast<double>(numFiles) : 0.0;
            progressionValue = std::clamp(done, 0.0, 1.0);
            text = "Making previews...";
            return true;
        }
    }
    progressionValue = 1.0;
    text = "Done";
    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    for (const juce::String& path : collectedFiles)
    {
        const juce::File native(path);
        if (root == nullptr || !native.isDirectory())
            continue;
        if (auto* directory = dynamic_cast<Directory*>(root->findFileByNativeFile(native)))
            directory->getCache().saveIfNeeded(context, false);
    }
    return false;
}

bool BedrocksCached::test(qix::Object* object) const
{
    auto* root = dynamic_cast<DataRootDirectory*>(object);
    for (const juce::String& name : names)
    {
        auto* directory = root != nullptr ? dynamic_cast<MediaDirectory*>(root->findFile(name)) : nullptr;
        if (directory == nullptr || !directory->cached.getValue())
            return false;
    }
    return true;
}
} // namespace kavel
