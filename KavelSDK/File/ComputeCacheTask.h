#pragma once

#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/Type/Task.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/containers/StringVector.h>
#include <qix/runtime/Service.h>

#include <cstdint>

namespace kavel
{
class MediaDirectory;

// Prepares directories for shipping: brings every file below them up to date
// (one file per step), waits until the previews of the queued files are made,
// then writes the directory cache of every directory found below them. Runs
// in the data root's task group, on the data service's thread.
class ComputeCacheTask : public Task
{
public:
    ComputeCacheTask() = default;
    // Caches the media directory, named "Cache " and its label.
    explicit ComputeCacheTask(MediaDirectory& directory);

    // Paths of the directories to walk, as the data root resolves them.
    qix::StringVector directories;

    bool start(juce::String& errorText) override;
    bool step(double& progressionValue, juce::String& text) override;

    // What start collected: every file and directory below the directories.
    const juce::StringArray& getCollectedFiles() const noexcept { return collectedFiles; }
    uint64_t getIndex() const noexcept { return index; }

private:
    qix::WeakPointer<DataRootDirectory> dataRoot;
    juce::StringArray collectedFiles;
    uint64_t index = 0;

    QIX_CLASS(ComputeCacheTask, Task, .members = {{QIX_MEMBER(directories)}})
};

// Whether every media directory of the list is cached; an empty list is.
class BedrocksCached : public qix::ObjectPredicate
{
public:
    explicit BedrocksCached(juce::StringArray mediaDirectoryNames) : names(std::move(mediaDirectoryNames)) {}

    // The object is the data root.
    bool test(qix::Object* object) const override;

private:
    const juce::StringArray names;
};
} // namespace kavel
