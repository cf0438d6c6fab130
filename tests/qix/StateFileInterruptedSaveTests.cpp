// A save killed at each of its steps: whatever it leaves, a load gives one
// whole version of the document (or says clearly that it cannot), changes no
// file, and the next save leaves nothing behind.
#include "StateTestSupport.h"

#include <qix/state/StateFile.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <map>

namespace
{
namespace KAVEL_TEST_UNIT
{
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

// What the seam does in this process: the steps it was asked about, the ask at
// which it ends the process, and the steps it makes fail (a step and how many
// times it was asked before).
struct Seam
{
    std::vector<SaveStep> asked;
    int killAt = -1;
    std::vector<std::pair<SaveStep, int>> failures;
};
Seam seam;

SaveStepAction atStep(SaveStep step)
{
    const int occurrence = static_cast<int>(std::count(seam.asked.begin(), seam.asked.end(), step));
    seam.asked.push_back(step);
    if (static_cast<int>(seam.asked.size()) - 1 == seam.killAt)
        std::raise(SIGKILL);
    for (auto& [failing, at] : seam.failures)
        if (failing == step && at == occurrence)
            return SaveStepAction::fail;
    return SaveStepAction::proceed;
}

juce::String namesOf(const std::vector<SaveStep>& steps)
{
    juce::StringArray names;
    for (auto step : steps)
        names.add(getSaveStepName(step));
    return names.joinIntoString(", ");
}

bool killedOrFinished(int status)
{
    return ::testing::KilledBySignal(SIGKILL)(status) || ::testing::ExitedWithCode(0)(status);
}

// What a load gives after the save was killed or failed.
enum class Gives
{
    oldVersion,
    newVersion,
    // The version the interrupted save was writing, read from its temporaries.
    newVersionWithWarning,
    noDocument
};

// What a save reports when a step fails.
enum class Reports
{
    success,
    couldNotCreateText,
    couldNotCreateSide,
    couldNotWriteText,
    couldNotWriteSide,
    couldNotWriteIntent,
    couldNotSync,
    couldNotOverwriteSide,
    couldNotOverwriteText,
    couldNotDeleteSide
};

class InterruptedSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto name = "InterruptedSaveTest-" + juce::String::toHexString(juce::Random().nextInt64());
        // In memory where there is a file system for it: every save syncs its
        // files and the folder, which on a disk costs more than the cases.
        const juce::File memory("/dev/shm");
        const auto base =
            memory.isDirectory() && memory.hasWriteAccess() ? memory : juce::File::getCurrentWorkingDirectory();
        root = base.getNonexistentChildFile(name, "", false);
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

    // A fresh folder holding the files of another. Saves only ever add,
    // rename and remove names, so a folder of hard links is the same files.
    void freshCopyOf(const juce::File& from)
    {
        const auto target = freshDirectory();
        for (auto& f : from.findChildFiles(juce::File::findFiles, false))
            std::filesystem::create_hard_link(f.getFullPathName().toStdString(),
                                              target.getChildFile(f.getFileName()).getFullPathName().toStdString());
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
    std::vector<SaveStep> stepsOfSave(const State* before, const State& after)
    {
        freshDirectory();
        RecordingContext context;
        if (before != nullptr)
        {
            EXPECT_TRUE(before->saveToFile(context.context, doc()));
        }
        return stepsOfSaveHere(after);
    }

    // The steps of a save into the current folder.
    std::vector<SaveStep> stepsOfSaveHere(const State& state)
    {
        RecordingContext context;
        seam = {};
        setSaveStepHook(atStep);
        EXPECT_TRUE(state.saveToFile(context.context, doc()));
        setSaveStepHook(nullptr);
        return std::move(seam.asked);
    }

    // Runs the save in a child process that is killed when the seam is asked
    // for the given step (counted from 0). True when the save finished before
    // it got there.
    bool saveKilledAt(const State& state, int step)
    {
        const auto target = doc();
        const auto mark = finishedMark();
        EXPECT_EXIT(
            {
                seam = {};
                seam.killAt = step;
                setSaveStepHook(atStep);
                ExecutionContext silent;
                state.saveToFile(silent, target);
                mark.create();
                std::_Exit(0);
            },
            killedOrFinished, "");
        return mark.existsAsFile();
    }

    // Runs the save here with the given steps failing.
    bool saveFailingAt(const State& state, std::vector<std::pair<SaveStep, int>> failures, RecordingContext& context)
    {
        seam = {};
        seam.failures = std::move(failures);
        setSaveStepHook(atStep);
        const bool saved = state.saveToFile(context.context, doc());
        setSaveStepHook(nullptr);
        return saved;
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

    // The folder as a save left it: a load gives the expected version, or says
    // that there is none.
    void expectLoadGives(Gives gives, const State& oldVersion, const State& newVersion)
    {
        RecordingContext context;
        const auto loaded = loadChangingNothing(context);
        if (gives == Gives::noDocument)
        {
            EXPECT_EQ(loaded, nullptr);
            EXPECT_EQ(context.recording.errors,
                      std::vector<juce::String>({"File " + doc().getFullPathName() + " does not exist"}));
            return;
        }
        ASSERT_NE(loaded, nullptr) << (context.recording.errors.empty() ? "" : context.recording.errors[0]);
        EXPECT_TRUE(loaded->equals(gives == Gives::oldVersion ? oldVersion : newVersion)) << loaded->toText();
        EXPECT_TRUE(context.recording.errors.empty());
        const std::vector<juce::String> warning = {
            "File " + doc().getFullPathName()
            + " was left incomplete by an interrupted save: reading the version that save was writing"};
        EXPECT_EQ(context.recording.warnings,
                  gives == Gives::newVersionWithWarning ? warning : std::vector<juce::String>());
    }

    juce::String message(Reports reports) const
    {
        switch (reports)
        {
            case Reports::success: return {};
            case Reports::couldNotCreateText: return "Could not create output stream for file doc.compo";
            case Reports::couldNotCreateSide: return "Could not create binary output stream for file doc.compo";
            case Reports::couldNotWriteText: return "Could not write file doc.compo";
            case Reports::couldNotWriteSide: return "Could not write binary file doc.compo.bin";
            case Reports::couldNotWriteIntent: return "Could not write file doc.compo.saving";
            case Reports::couldNotSync: return "Could not sync the folder of file doc.compo";
            case Reports::couldNotOverwriteSide: return "Could not overwrite binary file doc.compo.bin";
            case Reports::couldNotOverwriteText: return "Could not overwrite file doc.compo";
            case Reports::couldNotDeleteSide: return "Could not delete file " + doc().getFullPathName() + ".bin";
        }
        return {};
    }

    juce::File root;
    juce::File directory;
    int cases = 0;
};

struct Step
{
    SaveStep step;
    // What a load gives when the save is killed right before the step.
    Gives killedBefore;
    // What a load gives, and what the save reports, when the step fails.
    Gives failed;
    Reports reports;
};

struct Scenario
{
    const char* what;
    bool oldExists;
    bool oldHasSide;
    bool newHasSide;
    // Each step of the save in order.
    std::vector<Step> steps;
};

const std::vector<Scenario>& scenarios()
{
    using enum Gives;
    using enum Reports;
    using enum SaveStep;
    // Up to the intent on the disk nothing of the document has changed.
    const std::vector<Step> uptoIntent = {
        {createTextTemporary, oldVersion, oldVersion, couldNotCreateText},
        {createSideTemporary, oldVersion, oldVersion, couldNotCreateSide},
        {writeTextTemporary, oldVersion, oldVersion, couldNotWriteText},
        {writeSideTemporary, oldVersion, oldVersion, couldNotWriteSide},
        {writeIntent, oldVersion, oldVersion, couldNotWriteIntent},
        {renameIntent, oldVersion, oldVersion, couldNotWriteIntent},
        {syncIntent, oldVersion, oldVersion, couldNotSync},
    };
    auto steps = [&](std::vector<Step> rest) {
        auto all = uptoIntent;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    auto noOldDocument = [](std::vector<Step> all) {
        for (auto& step : all)
        {
            if (step.killedBefore == oldVersion)
                step.killedBefore = noDocument;
            if (step.failed == oldVersion)
                step.failed = noDocument;
        }
        return all;
    };
    static const std::vector<Scenario> all = {
        {"side file before and after", true, true, true,
         steps({
             // Without a backup the save goes on.
             {linkBackup, oldVersion, newVersion, success},
             {renameSide, oldVersion, oldVersion, couldNotOverwriteSide},
             // The old side file is put back from its backup.
             {renameText, newVersionWithWarning, oldVersion, couldNotOverwriteText},
             // The intent stays, naming the files in place.
             {syncFolder, newVersion, newVersion, couldNotSync},
             {removeBackup, newVersion, newVersion, success},
             {removeIntent, newVersion, newVersion, success},
         })},
        {"side file before, none after", true, true, false,
         steps({
             {renameText, oldVersion, oldVersion, couldNotOverwriteText},
             {removeOldSide, newVersionWithWarning, newVersionWithWarning, couldNotDeleteSide},
             {syncFolder, newVersion, newVersion, couldNotSync},
             {removeIntent, newVersion, newVersion, success},
         })},
        {"no side file before, one after", true, false, true,
         steps({
             {renameSide, oldVersion, oldVersion, couldNotOverwriteSide},
             // The new side file is removed again.
             {renameText, newVersionWithWarning, oldVersion, couldNotOverwriteText},
             {syncFolder, newVersion, newVersion, couldNotSync},
             {removeIntent, newVersion, newVersion, success},
         })},
        {"no side file before or after",
         true,
         false,
         false,
         {
             {createTextTemporary, oldVersion, oldVersion, couldNotCreateText},
             {createSideTemporary, oldVersion, oldVersion, couldNotCreateSide},
             {writeTextTemporary, oldVersion, oldVersion, couldNotWriteText},
             {writeSideTemporary, oldVersion, oldVersion, couldNotWriteSide},
             {renameText, oldVersion, oldVersion, couldNotOverwriteText},
             {syncFolder, newVersion, newVersion, couldNotSync},
         }},
        {"first save", false, false, true,
         noOldDocument(steps({
             {renameSide, oldVersion, oldVersion, couldNotOverwriteSide},
             {renameText, newVersionWithWarning, oldVersion, couldNotOverwriteText},
             {syncFolder, newVersion, newVersion, couldNotSync},
             {removeIntent, newVersion, newVersion, success},
         }))},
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

std::vector<SaveStep> stepsOf(const Scenario& scenario)
{
    std::vector<SaveStep> steps;
    for (auto& step : scenario.steps)
        steps.push_back(step.step);
    return steps;
}
} // namespace

TEST_F(InterruptedSaveTest, AKillAtAnyStepLeavesOneWholeVersionAndTheNextSaveCleansUp)
{
    for (auto& scenario : scenarios())
    {
        const auto oldVersion = document("old", scenario.oldHasSide);
        const auto newVersion = document("new", scenario.newHasSide);
        const State* before = scenario.oldExists ? oldVersion.get() : nullptr;
        ASSERT_EQ(namesOf(stepsOfSave(before, *newVersion)), namesOf(stepsOf(scenario))) << scenario.what;

        for (int i = 0; i < static_cast<int>(scenario.steps.size()); ++i)
        {
            const auto& step = scenario.steps[static_cast<size_t>(i)];
            SCOPED_TRACE(juce::String(scenario.what) + ", killed before " + getSaveStepName(step.step) + ", expecting "
                         + describe(step.killedBefore));
            freshDirectory();
            RecordingContext setup;
            if (before != nullptr)
            {
                ASSERT_TRUE(before->saveToFile(setup.context, doc()));
            }
            ASSERT_FALSE(saveKilledAt(*newVersion, i));
            expectLoadGives(step.killedBefore, *oldVersion, *newVersion);
            expectCleanNextSave("3rd");
        }
    }
}

// A step that fails is reported; a save that reports failure before it
// replaced anything leaves the folder byte for byte as it was (a failed text
// rename puts the old side file back), and whatever it leaves, a load gives
// one whole version and the next save cleans up.
TEST_F(InterruptedSaveTest, AFailureAtAnyStepIsReportedAndLeavesOneWholeVersion)
{
    for (auto& scenario : scenarios())
    {
        const auto oldVersion = document("old", scenario.oldHasSide);
        const auto newVersion = document("new", scenario.newHasSide);
        for (auto& step : scenario.steps)
        {
            SCOPED_TRACE(juce::String(scenario.what) + ", " + getSaveStepName(step.step) + " fails, expecting "
                         + describe(step.failed));
            freshDirectory();
            RecordingContext setup;
            if (scenario.oldExists)
            {
                ASSERT_TRUE(oldVersion->saveToFile(setup.context, doc()));
            }
            const auto before = snapshot();

            RecordingContext context;
            const bool saved = saveFailingAt(*newVersion, {{step.step, 0}}, context);
            EXPECT_EQ(saved, step.reports == Reports::success);
            EXPECT_EQ(context.recording.errors, step.reports == Reports::success
                                                    ? std::vector<juce::String>()
                                                    : std::vector<juce::String>({message(step.reports)}));
            if (!saved && (step.failed == Gives::oldVersion || step.failed == Gives::noDocument))
            {
                EXPECT_TRUE(snapshot() == before) << names().joinIntoString(", ");
            }
            expectLoadGives(step.failed, *oldVersion, *newVersion);
            expectCleanNextSave("3rd");
        }
    }
}

// When the old side file cannot be put back after a failed text rename (no
// backup could be made, or the rename back fails), the intent and the new
// version's files stay: a load reads the new version and says so.
TEST_F(InterruptedSaveTest, WhenTheOldSideFileCannotBePutBackTheNewVersionIsRead)
{
    using enum SaveStep;
    struct Case
    {
        const char* what;
        bool oldHasSide;
        std::vector<std::pair<SaveStep, int>> failures;
    };
    const Case cases[] = {
        {"no backup", true, {{linkBackup, 0}, {renameText, 0}}},
        {"the backup is not renamed back", true, {{renameText, 0}, {restoreSide, 0}}},
        {"the new side file is not removed", false, {{renameText, 0}, {restoreSide, 0}}},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto oldVersion = document("old", c.oldHasSide);
        const auto newVersion = document("new", true);
        freshDirectory();
        RecordingContext setup;
        ASSERT_TRUE(oldVersion->saveToFile(setup.context, doc()));

        RecordingContext context;
        EXPECT_FALSE(saveFailingAt(*newVersion, c.failures, context));
        EXPECT_EQ(context.recording.errors, std::vector<juce::String>({message(Reports::couldNotOverwriteText)}));
        expectLoadGives(Gives::newVersionWithWarning, *oldVersion, *newVersion);
        expectCleanNextSave("3rd");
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
                freshCopyOf(afterFirstKill);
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

// The same with each step of the next save failing instead: it reports the
// failure or finishes, and a load gives the version it gave before or the new
// one.
TEST_F(InterruptedSaveTest, TheSaveAfterAnInterruptionCanFailAtAnyStep)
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
            freshCopyOf(afterFirstKill);
            const auto stepsOfThird = stepsOfSaveHere(*third);

            for (size_t j = 0; j < stepsOfThird.size(); ++j)
            {
                const auto step = stepsOfThird[j];
                const auto occurrence = static_cast<int>(
                    std::count(stepsOfThird.begin(), stepsOfThird.begin() + static_cast<long>(j), step));
                SCOPED_TRACE("second save killed at step " + juce::String(i) + ", third failing at "
                             + getSaveStepName(step) + " " + juce::String(occurrence));
                freshCopyOf(afterFirstKill);
                RecordingContext saving;
                const bool saved = saveFailingAt(*third, {{step, occurrence}}, saving);
                EXPECT_EQ(saving.recording.errors.empty(), saved);

                RecordingContext context;
                const auto loaded = loadChangingNothing(context);
                ASSERT_NE(loaded, nullptr) << (context.recording.errors.empty() ? "" : context.recording.errors[0]);
                EXPECT_TRUE(loaded->equals(*third) || (!saved && loaded->equals(*givenBefore))) << loaded->toText();
                expectCleanNextSave("4th");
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
    // Killed there, the save leaves the old text beside the new side file.
    const auto steps = stepsOf(scenarios()[0]);
    const int sideRenamed =
        static_cast<int>(std::find(steps.begin(), steps.end(), SaveStep::renameText) - steps.begin());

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
} // namespace KAVEL_TEST_UNIT
} // namespace
