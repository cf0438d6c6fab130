#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/Program/PluginTestSupport.h"
#include "qix/ProgramTestSupport.h"

#include <DemoPlayer/KavelDemoPlayerLibrary.h>
#include <DemoPlayer/KavelDemoPlayerProgram.h>
#include <DemoPlayer/LoadDemoTask.h>

#include <Plugins/AVStreaming/AVStreamingLibrary.h>
#include <Plugins/Assimp/AssimpLibrary.h>
#include <Plugins/Audio/AudioLibrary.h>
#include <Plugins/Control/ControlLibrary.h>
#include <Plugins/Layer/LayerLibrary.h>
#include <Plugins/Node/NodeLibrary.h>
#include <Plugins/Tool/ToolLibrary.h>

#include <KavelSDK/KavelSDKLibrary.h>
#include <KavelSDK/Program/PluginLibrary.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/Class.h>
#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using runtime_test::RecordingView;

namespace
{
// The player's program with its libraries loaded as its start-up loads them,
// every report of its context recorded.
class PlayerLibraries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qix::initializeCoreLibraries();
        program = std::make_unique<kavel::KavelDemoPlayerProgram>();
        program->getExecutionContext().addView(new RecordingView(events));
        program->loadLibraries(top());
    }

    void TearDown() override
    {
        top().releasePrototypes();
        program->unloadLibraries(top());
        program.reset();
        qix::shutdownCoreLibraries();
    }

    static qix::TopLevelLibrary& top() { return qix::TopLevelLibrary::getInstance(); }

    runtime_test::TemporaryDataHome home;
    std::unique_ptr<kavel::KavelDemoPlayerProgram> program;
    std::vector<juce::String> events;
};
} // namespace

TEST_F(PlayerLibraries, LoadsTheProgramsRegistriesItsOwnTheBuiltInPluginsThenThoseBesideItsExecutable)
{
    const juce::StringArray expectedNames{"Qix",    "Graphics", "KavelSDK",    "KavelDemoPlayer",
                                          "Assimp", "Audio",    "AVStreaming", "Control",
                                          "Layer",  "Node",     "Tool",        "a.so"};
    EXPECT_EQ(plugintest::topLevelNames(top()), expectedNames);
    EXPECT_EQ(&qix::getCurrentExecutionContext(), &program->getExecutionContext());

    const juce::File folder = plugintest::builtPluginsFolder();
    const juce::String c = folder.getChildFile("c.so").getFullPathName();
    const std::vector<juce::String> expectedEvents{"enter Loading kavel plugins",
                                                   "enter Loading " + folder.getChildFile("a.so").getFullPathName(),
                                                   "information a: initialize",
                                                   "leave",
                                                   "enter Loading " + folder.getChildFile("b.so").getFullPathName(),
                                                   "leave",
                                                   "enter Loading " + c,
                                                   "error createPluginLibrary of " + c + " returned no library",
                                                   "leave",
                                                   "leave"};
    EXPECT_EQ(events, expectedEvents);
    EXPECT_EQ(kavel::findDynamicallyLinkedPlugin(top(), "a")->getFile(), folder.getChildFile("a.so"));
}

TEST_F(PlayerLibraries, UnloadingLeavesThePlayersRegistryAndTheCoreForTheFinalTeardown)
{
    events.clear();
    program->unloadLibraries(top());
    EXPECT_EQ(plugintest::topLevelNames(top()), juce::StringArray("Qix", "KavelDemoPlayer"));
    EXPECT_EQ(events, std::vector<juce::String>{"information a: deinitialize"});
    EXPECT_EQ(qix::findClass("PluginTestDocument"), nullptr);
    EXPECT_EQ(qix::findClass("NullAudioDevice"), nullptr);
    EXPECT_EQ(qix::findClass("KavelProgram"), nullptr);
    EXPECT_NE(qix::findClass("LoadDemoTask"), nullptr);
}

TEST_F(PlayerLibraries, ThePlayersRegistryDeclaresTheLoadTaskThenTheProgram)
{
    qix::Library* player = top().findSubLibrary("KavelDemoPlayer");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->getLocalizedName("us-en"), "");
    EXPECT_EQ(player->getNumSubLibraries(), 0);
    const sdktest::CatalogueRow rows[] = {{"LoadDemoTask", "Task"}, {"KavelDemoPlayerProgram", "KavelProgram"}};
    sdktest::expectCatalogueRows(*player, rows);
    EXPECT_TRUE(qix::findClass("KavelDemoPlayerProgram")->inheritsFrom(qix::findClass("Program")));
    EXPECT_EQ(kavel::LoadDemoTask::getStaticClass(), qix::findClass("LoadDemoTask"));
}

TEST_F(PlayerLibraries, ALoadTaskMadeByNameHasItsThreeFilesEmptyAfterThoseOfATask)
{
    qix::Class* c = qix::findClass("LoadDemoTask");
    ASSERT_NE(c, nullptr);
    const int first = qix::findClass("Task")->getNumVariables();
    const sdktest::MemberRow members[] = {
        {"loadingCompoFile", "NativeFile"}, {"demoCompoFile", "NativeFile"}, {"mediaDirectory", "NativeFile"}};
    sdktest::expectMemberRows(c, members, first);
    for (int i = first; i < c->getNumVariables(); ++i)
        EXPECT_EQ(c->getVariableDeclaration(i)->attributes.getState("default"), nullptr) << i;

    const qix::Ref<qix::Object> made(c->createObject());
    auto* task = dynamic_cast<kavel::LoadDemoTask*>(made.get());
    ASSERT_NE(task, nullptr);
    for (const qix::NativeFile* file : {&task->loadingCompoFile, &task->demoCompoFile, &task->mediaDirectory})
        EXPECT_EQ(file->getValue(), juce::File());
}

TEST_F(PlayerLibraries, AProgramMadeByNameNeitherTakesTheRunningProgramsPlaceNorClearsIt)
{
    ASSERT_EQ(qix::getProgram(), program.get());
    {
        const qix::Ref<qix::Object> made(qix::findClass("KavelDemoPlayerProgram")->createObject());
        auto* other = dynamic_cast<kavel::KavelDemoPlayerProgram*>(made.get());
        ASSERT_NE(other, nullptr);
        EXPECT_NE(other, program.get());
        EXPECT_EQ(qix::getProgram(), program.get());
    }
    EXPECT_EQ(qix::getProgram(), program.get());
    EXPECT_TRUE(qix::hasProgram());
}

TEST(PlayerBuiltInPlugins, EachAnswersItsNameAndItsUsEnglishNameOnly)
{
    struct Case
    {
        kavel::PluginLibrary* (*create)();
        const char* name;
        const char* localized;
    };
    const Case cases[] = {{kavel::createAssimpLibrary, "Assimp", "ASSIMP Plugin"},
                          {kavel::createAudioLibrary, "Audio", "Audio device plugin"},
                          {kavel::createAVStreamingLibrary, "AVStreaming", "Audio/Video Streaming effects"},
                          {kavel::createControlLibrary, "Control", "Control devices"},
                          {kavel::createLayerLibrary, "Layer", "Layer"},
                          {kavel::createNodeLibrary, "Node", "Node Library"},
                          {kavel::createToolLibrary, "Tool", "Tools"}};
    qix::initializeCoreLibraries();
    // The control plug-in's classes name the SDK's.
    qix::TopLevelLibrary::getInstance().addSubLibrary(graphics::createGraphicsLibrary());
    qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
    for (const Case& c : cases)
    {
        const std::unique_ptr<kavel::PluginLibrary> library(c.create());
        ASSERT_NE(library, nullptr) << c.name;
        EXPECT_EQ(library->getName(), c.name);
        EXPECT_EQ(library->toString(), c.name);
        EXPECT_EQ(library->getFriendlyName(), c.name);
        EXPECT_EQ(library->getLocalizedName("us-en"), c.localized) << c.name;
        EXPECT_EQ(library->getLocalizedName("fr-fr"), "") << c.name;
        EXPECT_EQ(library->getLocalizedName(""), "") << c.name;
    }
    qix::shutdownCoreLibraries();
}
} // namespace KAVEL_TEST_UNIT
} // namespace
