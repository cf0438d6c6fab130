// A save killed at each of its steps: whatever it leaves, a load gives one
// whole version of the document (or says clearly that it cannot), changes no
// file, and the next save leaves nothing behind.
#include "StateTestSupport.h"

#include <qix/state/StateFile.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

using namespace qix;
using namespace qix::testing;

namespace
{
// Every version has the same text length and buffer sizes, so that the text
// of one version beside the side file of another would load without a word.
StatePtr document(const char* version, bool withSide)
{
    if (!withSide)
        return list({{"version", st(version)}, {"n", in(1)}});
    return list({{"version", st(version)},
                 {"a", buffer(std::string(version) + "-a")},
                 {"b", list({{"c", buffer(std::string(version) + "-bb")}})}});
}

int stepToKill = -1;
int stepsSeen = 0;
std::vector<std::string>* recordedSteps = nullptr;

void killAtChosenStep(const char* step)
{
    if (recordedSteps != nullptr)
        recordedSteps->push_back(step);
    if (stepsSeen++ == stepToKill)
        std::raise(SIGKILL);
}

bool killedOrFinished(int status)
{
    return ::testing::KilledBySignal(SIGKILL)(status) || ::testing::ExitedWithCode(0)(status);
}

class InterruptedSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto name = "InterruptedSaveTest-" + juce::String::toHexString(juce::Random().nextInt64());
        root = juce::File::getCurrentWorkingDirectory().getNonexistentChildFile(name, "", false);
        ASSERT_TRUE(root.createDirectory());
    }

    void TearDown() override
    {
        setSaveStepHook(nullptr);
        root.deleteRecursively();
    }

    // A fresh folder for each case.
    juce::File freshDirectory()
    {
        directory = root.getChildFile("case" + juce::String(++cases));
        directory.createDirectory();
        return directory;
    }

    juce::File doc() const { return directory.getChildFile("doc.compo"); }
    juce::File finishedMark() const { return root.getChildFile("finished" + juce::String(cases)); }

    // Names and bytes of everything in the folder.
    std::map<juce::String, juce::MemoryBlock> snapshot() const
    {
        std::map<juce::String, juce::MemoryBlock> files;
        for (auto& f : directory.findChildFiles(juce::File::findFilesAndDirectories, false))
        {
            juce::MemoryBlock bytes;
            f.loadFileAsData(bytes);
            files[f.getFileName()] = bytes;
        }
        return files;
    }

    juce::StringArray names() const
    {
        juce::StringArray result;
        for (auto& [name, bytes] : snapshot())
            result.add(name);
        return result;
    }

    // The steps a save goes through, from a save run here.
    std::vector<std::string> stepsOfSave(const State* before, const State& after)
    {
        freshDirectory();
        RecordingContext context;
        if (before != nullptr)
        {
            EXPECT_TRUE(before->saveToFile(context.context, doc()));
        }
        std::vector<std::string> steps;
        recordedSteps = &steps;
        stepToKill = -1;
        setSaveStepHook(killAtChosenStep);
        EXPECT_TRUE(after.saveToFile(context.context, doc()));
        setSaveStepHook(nullptr);
        recordedSteps = nullptr;
        return steps;
    }

    // Runs the save in a child process that is killed at the given step. True
    // when the save finished before it got there.
    bool saveKilledAt(const State& state, int step)
    {
        stepToKill = step;
        stepsSeen = 0;
        const auto target = doc();
        const auto mark = finishedMark();
        EXPECT_EXIT(
            {
                setSaveStepHook(killAtChosenStep);
                ExecutionContext silent;
                state.saveToFile(silent, target);
                mark.create();
                std::_Exit(0);
            },
            killedOrFinished, "");
        return mark.existsAsFile();
    }

    // Loads the document and checks that nothing in the folder changed.
    StatePtr loadChangingNothing(RecordingContext& context)
    {
        const auto before = snapshot();
        auto loaded = loadStateFile(context.context, doc());
        EXPECT_TRUE(snapshot() == before) << "a load changed the folder";
        return loaded;
    }

    // The next save after an interruption leaves the document's files and
    // nothing else, and the document reads back without a word.
    void expectCleanNextSave(const char* version)
    {
        RecordingContext context;
        auto next = document(version, true);
        ASSERT_TRUE(next->saveToFile(context.context, doc()));
        EXPECT_EQ(names(), juce::StringArray({"doc.compo", "doc.compo.bin"}));
        auto loaded = loadStateFile(context.context, doc());
        ASSERT_NE(loaded, nullptr);
        EXPECT_TRUE(loaded->equals(*next));
        EXPECT_TRUE(context.recording.errors.empty());
        EXPECT_TRUE(context.recording.warnings.empty());
    }

    juce::File root;
    juce::File directory;
    int cases = 0;
};

// What a load gives after the kill.
enum class Gives
{
    oldVersion,
    newVersion,
    // The version the interrupted save was writing, read from its temporaries.
    newVersionWithWarning,
    noDocument
};

struct Scenario
{
    const char* what;
    bool oldExists;
    bool oldHasSide;
    bool newHasSide;
    // Each step of the save and what a load gives when the save is killed
    // right after it.
    std::vector<std::pair<std::string, Gives>> steps;
};

const std::vector<Scenario>& scenarios()
{
    using enum Gives;
    static const std::vector<Scenario> all = {
        {"side file before and after",
         true,
         true,
         true,
         {{"temporaries created", oldVersion},
          {"temporaries written", oldVersion},
          {"intent temporary written", oldVersion},
          {"intent written", oldVersion},
          {"backup linked", oldVersion},
          {"side renamed", newVersionWithWarning},
          {"text renamed", newVersion},
          {"backup removed", newVersion},
          {"intent removed", newVersion}}},
        {"side file before, none after",
         true,
         true,
         false,
         {{"temporaries created", oldVersion},
          {"temporaries written", oldVersion},
          {"intent temporary written", oldVersion},
          {"intent written", oldVersion},
          {"text renamed", newVersionWithWarning},
          {"old side removed", newVersion},
          {"intent removed", newVersion}}},
        {"no side file before, one after",
         true,
         false,
         true,
         {{"temporaries created", oldVersion},
          {"temporaries written", oldVersion},
          {"intent temporary written", oldVersion},
          {"intent written", oldVersion},
          {"side renamed", newVersionWithWarning},
          {"text renamed", newVersion},
          {"intent removed", newVersion}}},
        {"no side file before or after",
         true,
         false,
         false,
         {{"temporaries created", oldVersion}, {"temporaries written", oldVersion}, {"text renamed", newVersion}}},
        {"first save",
         false,
         false,
         true,
         {{"temporaries created", noDocument},
          {"temporaries written", noDocument},
          {"intent temporary written", noDocument},
          {"intent written", noDocument},
          {"side renamed", newVersionWithWarning},
          {"text renamed", newVersion},
          {"intent removed", newVersion}}},
    };
    return all;
}

const char* describe(Gives gives)
{
    switch (gives)
    {
        case Gives::oldVersion: return "the old version";
        case Gives::newVersion: return "the new version";
        case Gives::newVersionWithWarning: return "the new version with a warning";
        case Gives::noDocument: return "no document";
    }
    return "";
}
} // namespace

TEST_F(InterruptedSaveTest, AKillAtAnyStepLeavesOneWholeVersionAndTheNextSaveCleansUp)
{
    for (auto& scenario : scenarios())
    {
        const auto oldVersion = document("old", scenario.oldHasSide);
        const auto newVersion = document("new", scenario.newHasSide);
        const State* before = scenario.oldExists ? oldVersion.get() : nullptr;

        std::vector<std::string> expectedSteps;
        for (auto& [step, gives] : scenario.steps)
            expectedSteps.push_back(step);
        ASSERT_EQ(stepsOfSave(before, *newVersion), expectedSteps) << scenario.what;

        for (int i = 0; i < static_cast<int>(scenario.steps.size()); ++i)
        {
            const auto& [step, gives] = scenario.steps[static_cast<size_t>(i)];
            SCOPED_TRACE(juce::String(scenario.what) + ", killed after " + step + ", expecting " + describe(gives));
            freshDirectory();
            RecordingContext setup;
            if (before != nullptr)
            {
                ASSERT_TRUE(before->saveToFile(setup.context, doc()));
            }
            ASSERT_FALSE(saveKilledAt(*newVersion, i));

            RecordingContext context;
            const auto loaded = loadChangingNothing(context);
            if (gives == Gives::noDocument)
            {
                EXPECT_EQ(loaded, nullptr);
                EXPECT_EQ(context.recording.errors,
                          std::vector<juce::String>({"File " + doc().getFullPathName() + " does not exist"}));
            }
            else
            {
                ASSERT_NE(loaded, nullptr) << (context.recording.errors.empty() ? "" : context.recording.errors[0]);
                EXPECT_TRUE(loaded->equals(gives == Gives::oldVersion ? *oldVersion : *newVersion)) << loaded->toText();
                EXPECT_TRUE(context.recording.errors.empty());
                const std::vector<juce::String> warning = {
                    "File " + doc().getFullPathName()
                    + " was left incomplete by an interrupted save: reading the version that save was writing"};
                EXPECT_EQ(context.recording.warnings,
                          gives == Gives::newVersionWithWarning ? warning : std::vector<juce::String>());
            }
            expectCleanNextSave("3rd");
        }
    }
}

// The next save may itself be killed, also while it settles what the first
// one left: a load still gives a whole version, the one it gave before or the
// new one.
TEST_F(InterruptedSaveTest, TheSaveAfterAnInterruptionCanBeKilledAtAnyStepToo)
{
    for (bool newHasSide : {true, false})
    {
        const auto first = document("old", true);
        const auto second = document("new", newHasSide);
        const auto third = document("3rd", true);
        const auto stepsOfSecond = stepsOfSave(first.get(), *second).size();

        for (int i = 0; i < static_cast<int>(stepsOfSecond); ++i)
        {
            const auto afterFirstKill = freshDirectory();
            RecordingContext setup;
            ASSERT_TRUE(first->saveToFile(setup.context, doc()));
            ASSERT_FALSE(saveKilledAt(*second, i));
            const auto givenBefore = loadStateFile(setup.context, doc());
            ASSERT_NE(givenBefore, nullptr);

            for (int j = 0;; ++j)
            {
                SCOPED_TRACE("second save killed at step " + juce::String(i) + ", third at step " + juce::String(j));
                // Saves only ever add, rename and remove names, so a folder of
                // hard links is the same files as the one left by the kill.
                const auto target = freshDirectory();
                for (auto& f : afterFirstKill.findChildFiles(juce::File::findFiles, false))
                    std::filesystem::create_hard_link(
                        f.getFullPathName().toStdString(),
                        target.getChildFile(f.getFileName()).getFullPathName().toStdString());

                const bool finished = saveKilledAt(*third, j);
                RecordingContext context;
                const auto loaded = loadChangingNothing(context);
                ASSERT_NE(loaded, nullptr) << (context.recording.errors.empty() ? "" : context.recording.errors[0]);
                EXPECT_TRUE(loaded->equals(*givenBefore) || loaded->equals(*third)) << loaded->toText();
                if (finished)
                {
                    EXPECT_TRUE(loaded->equals(*third));
                    EXPECT_EQ(names(), juce::StringArray({"doc.compo", "doc.compo.bin"}));
                }
                expectCleanNextSave("4th");
                if (finished)
                    break;
            }
        }
    }
}

// Files changed behind the saves' backs: a load reads the old version when
// the backup of its side file still matches, and otherwise says it cannot
// tell, never reading the files that do not belong together.
TEST_F(InterruptedSaveTest, FilesThatNoLongerMatchTheIntentAreNeverMixed)
{
    const auto oldVersion = document("old", true);
    const auto newVersion = document("new", true);
    const int sideRenamed = 5; // the step after which the old text sits beside the new side file

    auto remove = [](const char* pattern) {
        return [pattern](const juce::File& dir) {
            for (auto& f : dir.findChildFiles(juce::File::findFiles, false, pattern))
                f.deleteFile();
        };
    };
    struct Case
    {
        const char* what;
        std::function<void(const juce::File& directory)> tamper;
        bool readsOldVersion;
    };
    const Case cases[] = {
        {"the new text is gone", remove("temp_*.doc.compo"), true},
        {"the new side file was replaced",
         [](const juce::File& dir) {
             auto side = dir.getChildFile("doc.compo.bin");
             side.deleteFile();
             side.replaceWithText("other bytes");
         },
         true},
        {"the new text and the old side file are gone", remove("temp_*"), false},
        {"the intent is not one",
         [](const juce::File& dir) { dir.getChildFile("doc.compo.saving").replaceWithText("{text = 1}\n"); }, false},
        {"the intent names a file outside the document's temporaries",
         [](const juce::File& dir) {
             auto intent = dir.getChildFile("doc.compo.saving");
             intent.replaceWithText(intent.loadFileAsString().replace("\"temp_", "\"../temp_"));
         },
         false},
    };
    const auto cannotTell = [this] {
        return std::vector<juce::String>(
            {"File " + doc().getFullPathName() + " was left incomplete by an interrupted save and cannot be read"});
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        freshDirectory();
        RecordingContext setup;
        ASSERT_TRUE(oldVersion->saveToFile(setup.context, doc()));
        ASSERT_FALSE(saveKilledAt(*newVersion, sideRenamed));
        c.tamper(directory);

        RecordingContext context;
        const auto loaded = loadChangingNothing(context);
        if (c.readsOldVersion)
        {
            ASSERT_NE(loaded, nullptr);
            EXPECT_TRUE(loaded->equals(*oldVersion)) << loaded->toText();
            EXPECT_EQ(context.recording.warnings,
                      std::vector<juce::String>({"File " + doc().getFullPathName()
                                                 + " was left incomplete by an interrupted save: reading the "
                                                   "version from before that save"}));
        }
        else
        {
            EXPECT_EQ(loaded, nullptr);
            EXPECT_EQ(context.recording.errors, cannotTell());

            // A save killed before its own intent is in place changes nothing
            // about that.
            ASSERT_FALSE(saveKilledAt(*document("3rd", true), 0));
            RecordingContext again;
            EXPECT_EQ(loadChangingNothing(again), nullptr);
            EXPECT_EQ(again.recording.errors, cannotTell());
        }
        expectCleanNextSave("4th");
    }
}
