#include "KavelSDK/File/FileTestSupport.h"

#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataServiceConfiguration.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>
#include <qix/runtime/Program.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using filetest::ContextLog;
using filetest::ContextLogView;
using kavel::DataServiceConfiguration;

juce::StringArray namesOf(const DataServiceConfiguration& configuration)
{
    juce::StringArray names;
    for (int i = 0; i < configuration.mediaDirectories.size(); ++i)
        names.add(configuration.mediaDirectories.getElement(i)->getName());
    return names;
}

class DataConfiguration : public filetest::FileTest
{
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        context.addView(new ContextLogView(log));
        packs = tree.directory.getChildFile("packs");
        packs.getChildFile("Bedrock").createDirectory();
        packs.getChildFile("Workbench").createDirectory();
    }

    juce::StringArray informationLines()
    {
        juce::StringArray lines;
        for (const auto& line : log->get())
            if (line.startsWith("information "))
                lines.add(line.fromFirstOccurrenceOf("information ", false, false));
        return lines;
    }

    qix::ExecutionContext context;
    juce::File packs;
};

TEST_F(DataConfiguration, ListedPacksBecomeWritableMediaDirectoriesOnceAndReportedWithTheirFolder)
{
    DataServiceConfiguration configuration;
    configuration.configureBuiltinMediaDirectories(context, {"Bedrock"}, packs);
    ASSERT_EQ(namesOf(configuration), juce::StringArray("Bedrock"));
    const auto* bedrock = configuration.findMediaDirectory("Bedrock");
    EXPECT_EQ(bedrock->directory.getValue(), packs.getChildFile("Bedrock"));
    EXPECT_FALSE(bedrock->readOnly.getValue());
    EXPECT_EQ(informationLines(), juce::StringArray("Auto-adding standard media directory "
                                                    + packs.getChildFile("Bedrock").getFullPathName()));
    EXPECT_EQ(log->count("scope Configure Builtin Media Directories"), 1);

    // A second run finds them configured.
    configuration.configureBuiltinMediaDirectories(context, {"Bedrock", "Workbench"}, packs);
    EXPECT_EQ(namesOf(configuration), juce::StringArray("Workbench", "Bedrock"));
    configuration.configureBuiltinMediaDirectories(context, {"Bedrock", "Workbench"}, packs);
    EXPECT_EQ(configuration.mediaDirectories.size(), 2);
    EXPECT_EQ(informationLines().size(), 2);
}

TEST_F(DataConfiguration, AStandardMediaDirectoryPointedElsewhereComesBackUnlessCustomFoldersAreAllowed)
{
    const juce::File elsewhere = tree.directory.getChildFile("mine");
    for (const bool allowCustom : {false, true})
    {
        DataServiceConfiguration configuration;
        configuration.mediaDirectoriesConfiguration.allowCustomStandardMediaDirectories.setValue(allowCustom, false);
        configuration.addMediaDirectory("Bedrock", elsewhere, false);
        log->lines.clear();
        configuration.configureBuiltinMediaDirectories(context, {"Bedrock"}, packs);
        ASSERT_EQ(configuration.mediaDirectories.size(), 1);
        const juce::File expected = allowCustom ? elsewhere : packs.getChildFile("Bedrock");
        EXPECT_EQ(configuration.findMediaDirectory("Bedrock")->directory.getValue(), expected) << allowCustom;
        const juce::StringArray expectedLines =
            allowCustom ? juce::StringArray()
                        : juce::StringArray("Replacing standard media directory " + elsewhere.getFullPathName() + " by "
                                            + packs.getChildFile("Bedrock").getFullPathName());
        EXPECT_EQ(informationLines(), expectedLines) << allowCustom;
    }
}

TEST_F(DataConfiguration, AMissingPacksFolderChangesNothingAndSaysNothing)
{
    DataServiceConfiguration configuration;
    packs.deleteRecursively();
    configuration.configureBuiltinMediaDirectories(context, {"Bedrock"}, packs);
    EXPECT_EQ(configuration.mediaDirectories.size(), 0);
    EXPECT_TRUE(informationLines().isEmpty());
}

TEST_F(DataConfiguration, ThePacksFolderIsTheGivenOneElseTheNearestBesideTheProgramOrAbove)
{
    const juce::File program = tree.directory.getChildFile("install/bin/program");
    program.createDirectory();
    const juce::File above = tree.directory.getChildFile("install/packs");
    const juce::File beside = program.getChildFile("packs");
    // The temporary tree's own "packs", three folders up.
    EXPECT_EQ(DataServiceConfiguration::findPacksDirectory({}, program), packs);
    above.createDirectory();
    EXPECT_EQ(DataServiceConfiguration::findPacksDirectory({}, program), above);
    beside.createDirectory();
    EXPECT_EQ(DataServiceConfiguration::findPacksDirectory({}, program), beside);
    EXPECT_EQ(DataServiceConfiguration::findPacksDirectory(above, program), above);
    // A given folder that does not exist is passed over.
    EXPECT_EQ(DataServiceConfiguration::findPacksDirectory(tree.directory.getChildFile("none"), program), beside);
    // None up to the root of the file system: the missing default stays chosen.
    const juce::File rootFolder("/");
    if (!rootFolder.getChildFile("packs").exists())
    {
        EXPECT_EQ(DataServiceConfiguration::findPacksDirectory({}, rootFolder), rootFolder.getChildFile("packs"));
    }
}

TEST_F(DataConfiguration, AFolderAmongInstalledProgramsIsAddedReadOnly)
{
    // Debian keeps documentation folders of installed packages there.
    const juce::File installed("/usr/share");
    const juce::String name = "doc";
    if (!installed.getChildFile(name).isDirectory())
        GTEST_SKIP() << "no /usr/share/doc";
    DataServiceConfiguration configuration;
    configuration.configureBuiltinMediaDirectories(context, {name}, installed);
    ASSERT_NE(configuration.findMediaDirectory(name), nullptr);
    EXPECT_TRUE(configuration.findMediaDirectory(name)->readOnly.getValue());
}

TEST_F(DataConfiguration, AddedNamesAreMadeUniqueAndGoToTheFront)
{
    DataServiceConfiguration configuration;
    configuration.addMediaDirectory("Media", packs, false);
    configuration.addMediaDirectory("Media", packs, false);
    configuration.addMediaDirectory("Media", packs, false);
    EXPECT_EQ(namesOf(configuration), juce::StringArray("Media 3", "Media 2", "Media"));
    EXPECT_EQ(configuration.makeUniqueMediaDirectoryName("Other"), "Other");
    // Names are compared as they are written.
    EXPECT_EQ(configuration.findMediaDirectory("media"), nullptr);
}

TEST_F(DataConfiguration, ADefaultConfigurationHasTheDeclaredDefaults)
{
    DataServiceConfiguration configuration;
    EXPECT_TRUE(configuration.autoSave.enable.getValue());
    EXPECT_DOUBLE_EQ(configuration.autoSave.frequency.getValue(), 60.0);
    EXPECT_EQ(configuration.autoSave.maxNumberOfVersions.getValue(), 10);
    EXPECT_FALSE(configuration.mediaDirectoriesConfiguration.allowCustomStandardMediaDirectories.getValue());
    EXPECT_TRUE(configuration.mediaDirectoriesConfiguration.experimentalSupportOfAudioVideoFormats.getValue());
    EXPECT_TRUE(configuration.mediaDirectoriesConfiguration.bakedFilesDirectory.path.getValue().isEmpty());
    // Nothing of a fresh configuration differs from its defaults.
    const qix::StatePtr state = configuration.exportToState(true);
    EXPECT_EQ(state->getNumVariables(), 0) << state->toString();
}

TEST_F(DataConfiguration, TheCurrentFormLoadsBackAsItWasSaved)
{
    DataServiceConfiguration saved;
    saved.addMediaDirectory("Media", packs, true);
    saved.autoSave.enable.setValue(false, false);
    saved.mediaDirectoriesConfiguration.bakedFilesDirectory.path.setValue("Media/Baked", false);
    const qix::StatePtr state = saved.exportToState(true);
    DataServiceConfiguration loaded;
    juce::String report;
    qix::ToStringExecutionContext reportContext(&report);
    ASSERT_TRUE(loaded.loadFromState(reportContext, *state));
    EXPECT_EQ(report, "");
    ASSERT_EQ(namesOf(loaded), juce::StringArray("Media"));
    EXPECT_EQ(loaded.findMediaDirectory("Media")->directory.getValue(), packs);
    EXPECT_TRUE(loaded.findMediaDirectory("Media")->readOnly.getValue());
    EXPECT_FALSE(loaded.autoSave.enable.getValue());
    EXPECT_EQ(loaded.mediaDirectoriesConfiguration.bakedFilesDirectory.path.getValue(), "Media/Baked");
}

TEST_F(DataConfiguration, AnOlderConfigurationListsParentFoldersWhoseSubfoldersBecomeMediaDirectories)
{
    const juce::File parent = tree.directory.getChildFile("content");
    for (const char* name : {"A", "B", "C.old"})
        parent.getChildFile(name).createDirectory();
    tree.write("content/file.txt");

    const auto ownedText = [](const juce::String& text) {
        qix::StatePtr entry(new qix::State());
        entry->setOwnedPointer(qix::StatePtr(new qix::State(text)));
        return entry;
    };
    qix::StatePtr list(new qix::State());
    list->setKind(qix::State::Kind::Variables);
    list->addUnnamedVariable(ownedText(parent.getFullPathName()));
    // Skipped: a folder that does not exist, one of another system, another form.
    list->addUnnamedVariable(ownedText(tree.directory.getChildFile("missing").getFullPathName()));
    list->addUnnamedVariable(ownedText("C:\\Content"));
    list->addUnnamedVariable(qix::StatePtr(new qix::State(int64_t{4})));
    qix::State state;
    state.setKind(qix::State::Kind::Variables);
    state.addVariable("projectFile", qix::StatePtr(new qix::State("Show.project")));
    state.addVariable("mediaDirectories", list);

    DataServiceConfiguration configuration;
    juce::String report;
    qix::ToStringExecutionContext reportContext(&report);
    ASSERT_TRUE(configuration.loadFromState(reportContext, state));
    EXPECT_EQ(report, "");
    EXPECT_EQ(namesOf(configuration), juce::StringArray("B", "A"));
    for (const char* name : {"A", "B"})
    {
        EXPECT_EQ(configuration.findMediaDirectory(name)->directory.getValue(), parent.getChildFile(name));
        EXPECT_FALSE(configuration.findMediaDirectory(name)->readOnly.getValue());
    }
}

// --- the program starts its data service with the configuration -----------------------------------------

// A data service that keeps a copy of the configuration its thread started with.
class RecordingDataService : public filetest::TestDataService
{
public:
    using TestDataService::TestDataService;
    qix::Ref<qix::Object> startedWith;

protected:
    qix::Object* createRootDirectory(const qix::Object* configuration) override
    {
        if (configuration != nullptr)
            startedWith = configuration->clone();
        return TestDataService::createRootDirectory(configuration);
    }
};

// The program base's own configuration and loading, over the temporary tree.
class ConfiguredProgram : public filetest::FileTestProgram
{
public:
    explicit ConfiguredProgram(const juce::File& media) : FileTestProgram(media), mediaRoot(media) {}

    RecordingDataService* recording() const { return dynamic_cast<RecordingDataService*>(dataService.get()); }

protected:
    qix::Service* makeDataService() override { return new RecordingDataService(mediaRoot); }
    qix::Object* makeDataServiceConfiguration() override { return KavelProgram::makeDataServiceConfiguration(); }

private:
    const juce::File mediaRoot;
};

// Builds its configuration in code, as the player does: autosave off, the
// media switch on, and one read-only media directory without a name, the
// folder of the executable.
class InCodeProgram : public ConfiguredProgram
{
public:
    using ConfiguredProgram::ConfiguredProgram;

    bool loadDataConfiguration(qix::ExecutionContext& /*context*/, qix::Object& object,
                               const juce::StringArray& /*builtinContentNames*/,
                               const juce::File& /*contentDirectory*/) override
    {
        auto& configuration = dynamic_cast<DataServiceConfiguration&>(object);
        configuration.autoSave.enable.setValue(false, true);
        configuration.mediaDirectoriesConfiguration.experimentalSupportOfAudioVideoFormats.setValue(true, true);
        qix::Object* made = qix::findClass("MediaDirectoryConfiguration")->createObject();
        auto* executableFolder = dynamic_cast<kavel::MediaDirectoryConfiguration*>(made);
        executableFolder->readOnly.setValue(true, true);
        executableFolder->directory.setValue(qix::getProgramDirectory(), true);
        configuration.mediaDirectories.append(executableFolder, true);
        return true;
    }
};

class DataServiceStart : public DataConfiguration
{
protected:
    template <class Program>
    DataServiceConfiguration* start(const juce::StringArray& names)
    {
        program.reset();
        program = std::make_unique<Program>(tree.directory);
        auto& configured = static_cast<ConfiguredProgram&>(*program);
        configured.createDataService();
        EXPECT_TRUE(program->startDataService(names, packs));
        // The service's thread has made its root once its first call runs.
        program->dataService.get()->runOnServiceThread([] {});
        return dynamic_cast<DataServiceConfiguration*>(configured.recording()->startedWith.get());
    }
};

TEST_F(DataServiceStart, TheDataServiceStartsWithItsConfigurationLoadedAndCompletedFromThePacks)
{
    // A saved "Data" configuration with a media directory of the user's.
    {
        DataServiceConfiguration saved;
        saved.addMediaDirectory("Mine", tree.directory.getChildFile("mine"), false);
        saved.autoSave.frequency.setValue(5.0, false);
        ASSERT_TRUE(program->saveConfiguration(context, "Data", saved));
    }
    DataServiceConfiguration* configuration = start<ConfiguredProgram>({"Bedrock"});
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(namesOf(*configuration), juce::StringArray("Bedrock", "Mine"));
    EXPECT_EQ(configuration->findMediaDirectory("Bedrock")->directory.getValue(), packs.getChildFile("Bedrock"));
    EXPECT_DOUBLE_EQ(configuration->autoSave.frequency.getValue(), 5.0);

    // The data root is made from it: a media directory for the pack's folder
    // (the user's "Mine" has no folder on disk).
    juce::StringArray media;
    program->dataService.get()->runOnServiceThread([&] {
        auto* root = dynamic_cast<kavel::DataRootDirectory*>(
            static_cast<kavel::DataService*>(program->dataService.get())->dataSpace.getRootObject());
        ASSERT_NE(root, nullptr);
        for (int i = 0; i < root->mediaDirectories.getNumChildren(); ++i)
            media.add(root->mediaDirectories.getChild(i)->getFriendlyName());
    });
    EXPECT_EQ(media, juce::StringArray("Bedrock"));
}

TEST_F(DataServiceStart, WithoutASavedConfigurationTheDefaultsAreCompletedFromThePacks)
{
    DataServiceConfiguration* configuration = start<ConfiguredProgram>({"Bedrock", "Workbench"});
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(namesOf(*configuration), juce::StringArray("Workbench", "Bedrock"));
    EXPECT_TRUE(configuration->autoSave.enable.getValue());
}

TEST_F(DataServiceStart, AProgramThatBuildsItsConfigurationInCodeStartsWithThatOnly)
{
    DataServiceConfiguration* configuration = start<InCodeProgram>({"Bedrock"});
    ASSERT_NE(configuration, nullptr);
    ASSERT_EQ(configuration->mediaDirectories.size(), 1);
    const auto* only = configuration->mediaDirectories.getElement(0);
    EXPECT_EQ(only->getName(), "");
    EXPECT_TRUE(only->readOnly.getValue());
    EXPECT_EQ(only->directory.getValue(), qix::getProgramDirectory());
    EXPECT_FALSE(configuration->autoSave.enable.getValue());
    EXPECT_TRUE(configuration->mediaDirectoriesConfiguration.experimentalSupportOfAudioVideoFormats.getValue());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
