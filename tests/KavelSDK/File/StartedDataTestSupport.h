#pragma once

// The data service started on its own thread with media directories that the
// test configures in code, over folders of a temporary tree, with a clock the
// test can move forward.

#include "KavelSDK/File/FileTestSupport.h"

#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataServiceConfiguration.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileKinds.h>
#include <KavelSDK/File/MediaDirectories.h>
#include <KavelSDK/Type/Task.h>

#include <atomic>
#include <functional>

namespace filetest
{
// "lgx" files beginning "LGX" become layer generators.
class TestLayerFormat : public HeaderFormat<kavel::LayerGenerator, TestImageLayerGenerator>
{
public:
    TestLayerFormat() : HeaderFormat("LGX", {"lgx"}) {}
    QIX_CLASS(TestLayerFormat, kavel::FileFormatOf<kavel::LayerGenerator>)
};

// A data file of its own kind ("probe" files) that runs what the test asks
// each time it is populated, before the data file's own work.
class ProbeFile : public kavel::DataFile
{
public:
    void populate(qix::ExecutionContext& context) override
    {
        ++numPopulates;
        if (beforePopulate)
            beforePopulate(*this);
        DataFile::populate(context);
    }

    static inline std::function<void(ProbeFile&)> beforePopulate;
    static inline std::atomic<int> numPopulates{0};

    QIX_CLASS(ProbeFile, DataFile, .attributes = {{"extension", "\"probe\""}})
};

// A task that never ends and counts its steps.
class CountingTask : public kavel::Task
{
public:
    bool step(double& progressionValue, juce::String& /*text*/) override
    {
        ++numSteps;
        progressionValue = 0.5;
        return true;
    }

    std::atomic<int> numSteps{0};

    QIX_CLASS(CountingTask, Task)
};

// A test file that writes its checks into a trace the test keeps.
class TracedFile : public TestFile
{
public:
    using TestFile::TestFile;
    void ensureIsUpToDate() override
    {
        if (trace != nullptr)
            trace->add(getFriendlyName());
        TestFile::ensureIsUpToDate();
    }

    juce::StringArray* trace = nullptr;

    QIX_CLASS(TracedFile, TestFile)
};

class StartedDataTestLibrary : public FileTestLibrary
{
public:
    StartedDataTestLibrary()
    {
        declare<TestLayerFormat>();
        declare<ProbeFile>();
        declare<CountingTask>();
        declare<TracedFile>();
    }
};

// A program whose data configuration the test writes in code, as the player
// builds its own.
class ConfiguredDataProgram : public FileTestProgram
{
public:
    using FileTestProgram::FileTestProgram;

    std::function<void(kavel::DataServiceConfiguration&)> configure;

    bool loadDataConfiguration(qix::ExecutionContext& /*context*/, qix::Object& object,
                               const juce::StringArray& /*builtinContentNames*/,
                               const juce::File& /*contentDirectory*/) override
    {
        if (configure)
            configure(dynamic_cast<kavel::DataServiceConfiguration&>(object));
        return true;
    }

protected:
    qix::Object* makeDataServiceConfiguration() override { return KavelProgram::makeDataServiceConfiguration(); }
    qix::Service* makeDataService() override { return new ClockedDataService(); }
};

// A valid document file whose content is a layer generator with nothing set.
inline juce::String compositionText()
{
    return "{softwareVersion = {majorVersion = 3, minorVersion = 1, buildRevision = 7}, content = => "
           "'TestImageLayerGenerator {}, uiState = => {}}";
}

class StartedDataTest : public FileTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new StartedDataTestLibrary(); }

    void SetUp() override
    {
        FileTest::SetUp();
        ProbeFile::beforePopulate = nullptr;
        ProbeFile::numPopulates = 0;
        program.reset();
        program = std::make_unique<ConfiguredDataProgram>(tree.directory);
    }

    void TearDown() override
    {
        program->stopDataService(kavel::KavelProgram::waitWithoutLimit);
        ProbeFile::beforePopulate = nullptr;
        FileTest::TearDown();
    }

    juce::File folder(const juce::String& path) const
    {
        const juce::File made = tree.directory.getChildFile(path);
        made.createDirectory();
        return made;
    }

    // Starts the data service with the media directories the call configures.
    void startWith(std::function<void(kavel::DataServiceConfiguration&)> configure)
    {
        static_cast<ConfiguredDataProgram&>(*program).configure = std::move(configure);
        startDataService();
    }

    // Starts it with one media directory per label, each over the folder of
    // that name in lower case.
    void startWithMedia(const juce::StringArray& labels)
    {
        startWith([this, labels](kavel::DataServiceConfiguration& c) {
            for (const auto& label : labels)
                c.addMediaDirectory(label, folder(label.toLowerCase()), false);
        });
    }

    ClockedDataService& clocked() { return static_cast<ClockedDataService&>(data()); }

    // The data paths of the files waiting for a preview; on the data thread.
    juce::StringArray filesToPreview()
    {
        juce::StringArray paths;
        kavel::DataRootDirectory& r = root();
        r.filesToPreview.update();
        for (int i = 0; i < r.filesToPreview.size(); ++i)
            if (const kavel::File* file = r.filesToPreview.getElement(i))
                paths.add(file->getPath());
        return paths;
    }

    // How many times the folder was listed from the disk.
    int numListings(const juce::File& directory)
    {
        int n = 0;
        for (const auto& line : log->get())
            n += line.startsWith("scope Updating ") && line.endsWith(" " + directory.getFullPathName()) ? 1 : 0;
        return n;
    }
};

// Every entry under the folder, hidden ones included.
inline juce::StringArray listEverything(const juce::File& directory)
{
    juce::StringArray names;
    for (const juce::DirectoryEntry& entry :
         juce::RangedDirectoryIterator(directory, true, "*", juce::File::findFilesAndDirectories))
        names.add(entry.getFile().getRelativePathFrom(directory));
    names.sort(false);
    return names;
}
} // namespace filetest
