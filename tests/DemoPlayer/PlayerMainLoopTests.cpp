// One iteration of the player's main loop over states of the test's, on one
// player started for the whole suite on an X server of its own: the run
// step's own loop is left once the demo plays, and each case then runs the
// iteration over a loop state of its own.

#include "DemoPlayer/PlayerRunTestSupport.h"

#include <KavelSDK/Layer/Layer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using playertest::TestPlayer;

class PlayerMainLoop : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        home = new runtime_test::TemporaryDataHome();
        folder = home->directory.getChildFile("Loop Media " + juce::String::toHexString(juce::Random().nextInt64()));
        folder.createDirectory();
        // No loading composition in the folder; the demo is green.
        folder.getChildFile("demo.compo").replaceWithText(playertest::plainCompo("0.0", "1.0", "0.0"));
        player = new TestPlayer();
        player->folder = folder;
        const auto started = std::chrono::steady_clock::now();
        player->beforeIteration = [started](kavel::DemoPlayerLoop& loop, int) {
            return loop.demoCompoShown.get() == nullptr
                   && std::chrono::steady_clock::now() - started < std::chrono::seconds(120);
        };
        startedRun = player->initialise({});
    }

    static void TearDownTestSuite()
    {
        EXPECT_EQ(player->shutdown(), 0);
        delete player;
        player = nullptr;
        delete home;
        home = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(startedRun);
        ASSERT_TRUE(player->exitCodes.empty());
        ASSERT_NE(player->engine(), nullptr);
        ASSERT_NE(player->shown(), nullptr);
        player->beforeIteration = nullptr;
        show(nullptr);
    }

    static void show(qix::Object* generator)
    {
        kavel::Engine* engine = player->engine();
        const qix::ScopedVolatileTransaction edit(engine);
        engine->currentlyDiffusedLayerGenerator.set(dynamic_cast<kavel::LayerGenerator*>(generator), true);
    }

    // A document of the rendering side's data tree with the content, as the
    // loop would have found it.
    static kavel::Document* addDocument(const juce::String& name, qix::Object* content)
    {
        kavel::DataRootDirectory* root = player->renderingSide()->dataSpace.getDataRoot();
        auto* document = new kavel::Document(folder.getChildFile(name), content->getClass());
        root->unsavedDocuments.append(document, true);
        document->content.set(content, true);
        document->addGraphicsUser();
        return document;
    }

    static kavel::Compo* plainCompo(double red, double green, double blue)
    {
        auto* compo = new kavel::Compo();
        compo->processor.resolution.setResolution(1280, 720);
        compo->background.setValue(red, green, blue, 1.0);
        return compo;
    }

    static kavel::LoadDemoTask* newTask()
    {
        return dynamic_cast<kavel::LoadDemoTask*>(qix::findClass("LoadDemoTask")->createObject());
    }

    static void terminate(kavel::LoadDemoTask& task) { task.state.setValue(kavel::TaskState::terminated); }

    static void steps(kavel::DemoPlayerLoop& loop, int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(player->stepMainLoop(loop));
    }

    static runtime_test::TemporaryDataHome* home;
    static juce::File folder;
    static TestPlayer* player;
    static bool startedRun;
};

runtime_test::TemporaryDataHome* PlayerMainLoop::home = nullptr;
juce::File PlayerMainLoop::folder;
TestPlayer* PlayerMainLoop::player = nullptr;
bool PlayerMainLoop::startedRun = false;

// What the loop shows before the task ends and after, from states that differ
// in what is known and what is already shown.
TEST_F(PlayerMainLoop, ShowsTheLoadingCompositionOnlyWhenItCanThenAlwaysTheDemo)
{
    struct Case
    {
        const char* name;
        // Prepares the state and answers what must be shown while the task works.
        std::function<qix::Object*(kavel::DemoPlayerLoop&)> prepare;
        // Checked after the iterations before the task ends.
        std::function<void(kavel::DemoPlayerLoop&)> whileWorking;
    };
    const qix::Ref<kavel::Compo> other(plainCompo(0.0, 0.0, 1.0));
    kavel::Compo* laterCompo = nullptr;
    const Case cases[] = {
        {"no loading composition in the folder: nothing until the task ends",
         [](kavel::DemoPlayerLoop&) -> qix::Object* { return nullptr; },
         [](kavel::DemoPlayerLoop& loop) {
             EXPECT_NE(loop.mediaDirectory.get(), nullptr);
             EXPECT_EQ(loop.loadingDocument.get(), nullptr);
         }},
        {"a loading document that holds no composition is never shown, and asked again",
         [&](kavel::DemoPlayerLoop& loop) -> qix::Object* {
             loop.loadingDocument = addDocument("not a composition.compo", new kavel::Layer());
             return nullptr;
         },
         [&](kavel::DemoPlayerLoop& loop) {
             EXPECT_EQ(loop.loadingCompoShown.get(), nullptr);
             // A composition arriving in the document later is shown at the
             // next iteration.
             laterCompo = plainCompo(1.0, 1.0, 1.0);
             loop.loadingDocument->content.set(laterCompo, true);
             ASSERT_TRUE(player->stepMainLoop(loop));
             EXPECT_EQ(loop.loadingCompoShown.get(), laterCompo);
             EXPECT_EQ(player->shown(), laterCompo);
         }},
        {"an engine already showing a generator keeps it while loading",
         [&](kavel::DemoPlayerLoop& loop) -> qix::Object* {
             addDocument("other.compo", other.get());
             show(other.get());
             loop.loadingDocument = addDocument("loading elsewhere.compo", plainCompo(1.0, 1.0, 1.0));
             return other.get();
         },
         [](kavel::DemoPlayerLoop& loop) { EXPECT_EQ(loop.loadingCompoShown.get(), nullptr); }},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        show(nullptr);
        kavel::DemoPlayerLoop loop;
        loop.userDataDirectory = folder;
        loop.task = newTask();
        qix::Object* expected = test.prepare(loop);
        steps(loop, 5);
        EXPECT_EQ(player->shown(), expected);
        EXPECT_EQ(loop.demoDocument.get(), nullptr);
        test.whileWorking(loop);

        terminate(*loop.task);
        steps(loop, 2);
        ASSERT_NE(loop.demoDocument.get(), nullptr);
        ASSERT_NE(loop.demoCompoShown.get(), nullptr);
        EXPECT_EQ(player->shown(), loop.demoCompoShown.get());
        EXPECT_EQ(loop.demoDocument->getContent(), loop.demoCompoShown.get());
        EXPECT_TRUE(player->exitCodes.empty());
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
