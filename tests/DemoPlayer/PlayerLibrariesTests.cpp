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

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/Class.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/State.h>
#include <qix/values/Number.h>
#include <qix/runtime/CoreLibrary.h>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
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

// Every class of the library and of its sub-libraries.
void collectClasses(const qix::Library& library, std::vector<qix::Class*>& classes)
{
    classes.insert(classes.end(), library.getClasses().begin(), library.getClasses().end());
    for (int i = 0; i < library.getNumSubLibraries(); ++i)
        collectClasses(*library.getSubLibrary(i), classes);
}

// A pointee in state text whose class neither is the target nor derives from it.
juce::String unrelatedPointee(const qix::Class& target)
{
    const std::pair<const char*, const char*> candidates[] = {
        {"PositiveInteger7Bits", "5"}, {"StringObject", "\"x\""}, {"Boolean", "True"}};
    for (const auto& [name, value] : candidates)
        if (const qix::Class* c = qix::findClass(name); c != nullptr && !c->inheritsFrom(&target))
            return "=> '" + juce::String(name) + " " + value;
    return {};
}

// Whether the pointee is absent or of the target class.
bool holdsTargetOrNothing(const qix::Object* pointee, const qix::Class& target)
{
    return pointee == nullptr || pointee->getClass()->inheritsFrom(&target);
}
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

TEST_F(PlayerLibraries, EveryTypedOwnedPointerAndVectorRefusesAPointeeOfAnUnrelatedClass)
{
    // Their holders hand the pointees out as the declared class unchecked: a
    // pointee of another class would be read through the wrong layout.
    std::vector<qix::Class*> classes;
    collectClasses(top(), classes);
    const qix::Class* pointerClass = qix::ObjectOwnedPointer::getStaticClass();
    const qix::Class* vectorClass = qix::ObjectOwnedVector::getStaticClass();
    int checked = 0;
    for (qix::Class* c : classes)
    {
        if (c->isAbstract())
            continue;
        for (int i = 0; i < c->getNumVariables(); ++i)
        {
            const qix::VariableSignature* d = c->getVariableDeclaration(i);
            const qix::Class* declared = d->declaredClass;
            if (declared == nullptr)
                continue;
            const bool isVector = declared->inheritsFrom(vectorClass);
            if (!isVector && !declared->inheritsFrom(pointerClass))
                continue;
            const qix::Class* target = declared->getClassAttribute("target", nullptr);
            if (target == nullptr || target == qix::Object::getStaticClass())
                continue;
            const juce::String where = c->getName() + "." + d->name;
            const juce::String pointee = unrelatedPointee(*target);
            ASSERT_TRUE(pointee.isNotEmpty()) << where;
            const juce::String text = "{" + d->name + " = " + (isVector ? "{" + pointee + "}" : pointee) + "}";

            const qix::Ref<qix::Object> made(c->createObject());
            ASSERT_NE(made.get(), nullptr) << where;
            juce::String report;
            qix::ToStringExecutionContext context(&report);
            const qix::StatePtr state = qix::State::parse(context, text, where);
            ASSERT_NE(state, nullptr) << text;
            EXPECT_FALSE(made->loadFromState(context, *state)) << where;
            EXPECT_TRUE(report.contains("Invalid pointee class")) << where << ": " << report;
            // A member may hold a narrower pointee than its declaration (the
            // presets of an element class hold element presets): the refusal
            // names what the member takes.
            const qix::Object* member = made->getVariable(i);
            const qix::Class* held =
                member != nullptr ? member->getClass()->getClassAttribute("target", nullptr) : nullptr;
            const qix::Class* expected = held != nullptr && held->inheritsFrom(target) ? held : target;
            EXPECT_TRUE(report.contains("expected " + expected->getName())) << where << ": " << report;

            if (const auto* vector = qix::Object::castTo<qix::ObjectOwnedVector>(member))
            {
                for (const qix::Object* element : vector->getElements())
                    EXPECT_TRUE(holdsTargetOrNothing(element, *target)) << where;
            }
            else if (const auto* pointer = qix::Object::castTo<qix::ObjectOwnedPointer>(member))
            {
                EXPECT_TRUE(holdsTargetOrNothing(pointer->get(), *target)) << where;
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

TEST_F(PlayerLibraries, EveryDeclaredNumberDefaultLiesInItsMembersRange)
{
    // Numbers refuse a loaded value out of their declared range: a default
    // out of it would silently leave the member at its constructor's value.
    std::vector<qix::Class*> classes;
    collectClasses(top(), classes);
    for (qix::Class* c : classes)
    {
        if (c->isAbstract())
            continue;
        const qix::Ref<qix::Object> made(c->createObject());
        ASSERT_NE(made.get(), nullptr) << c->getName();
        for (int i = 0; i < c->getNumVariables(); ++i)
        {
            const qix::VariableSignature* d = c->getVariableDeclaration(i);
            const qix::State* defaultState = d->attributes.getState("default");
            qix::Object* member = made->getVariable(i);
            if (defaultState == nullptr || qix::Object::castTo<qix::Number>(member) == nullptr)
                continue;
            juce::String report;
            qix::ToStringExecutionContext context(&report);
            EXPECT_TRUE(member->loadFromState(context, *defaultState))
                << c->getName() << "." << d->name << ": " << report;
        }
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
