#include "KavelSDK/File/FileTestSupport.h"
#include "KavelSDK/KillTestSupport.h"

#include <KavelSDK/File/CompositeFile.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileMessages.h>

#include <graphics/PixelFormat.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/State.h>
#include <qix/state/NativeFolder.h>
#include <qix/state/StateFile.h>

#include <platform/FileKind.h>
#include <platform/FileReplacement.h>
#include <platform/Trash.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using filetest::TestDocument;
using filetest::TestDocumentContent;
using kavel::Document;

class SavingProgram : public filetest::FileTestProgram
{
public:
    using FileTestProgram::FileTestProgram;

protected:
    qix::Service* makeDataService() override { return new filetest::ClockedDataService(); }
};

// The save seam: counts the steps saves take, records them, and fails or
// ends the process at the chosen one (counted from 0 over all saves).
struct Seam
{
    std::atomic<int> calls{0};
    std::atomic<int> failAt{-1};
    std::atomic<int> killAt{-1};
    std::vector<qix::SaveStep> steps;
};
Seam seam;
constexpr int killedCode = 3;

qix::SaveStepAction atStep(qix::SaveStep step)
{
    const int call = seam.calls++;
    seam.steps.push_back(step);
    if (call == seam.killAt.load())
        std::_Exit(killedCode);
    return call == seam.failAt.load() ? qix::SaveStepAction::fail : qix::SaveStepAction::proceed;
}

void resetSeam()
{
    seam.calls = 0;
    seam.failAt = -1;
    seam.killAt = -1;
    seam.steps.clear();
}

// The state of the user interface: a buffer, so that the document has a side file.
qix::StatePtr uiStateWith(const juce::String& bytes)
{
    qix::StatePtr state = new qix::State();
    state->setKind(qix::State::Kind::Variables);
    qix::StatePtr buffer = new qix::State();
    const juce::MemoryBlock block(bytes.toRawUTF8(), bytes.getNumBytesAsUTF8());
    buffer->setBuffer(block.getSize(), block.getData(), true);
    state->addVariable("panel", buffer);
    return state;
}

juce::String bufferText(const qix::StatePtr& state)
{
    if (state == nullptr)
        return {};
    const qix::StatePtr panel = state->findVariable("panel");
    if (panel == nullptr || panel->getKind() != qix::State::Kind::Buffer)
        return {};
    const auto& buffer = panel->getBuffer();
    return juce::String::fromUTF8(static_cast<const char*>(buffer.data), static_cast<int>(buffer.size));
}

// The directory cache's clock, held: the cache of the media folder is
// written 5 s after its last change, and a ".kavel" folder that appears in
// the middle of a test is none of the saves' doing.
uint32_t heldCacheTick()
{
    return 1;
}

// Documents saved on the data service's thread into the media directory
// "Media" of a temporary folder.
class DocumentSaving : public filetest::FileTest
{
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        kavel::CompositeFileCache::setTickSource(&heldCacheTick);
        program.reset();
        program = std::make_unique<SavingProgram>(tree.directory);
        startDataService();
        // The service's clock stands still unless a test moves it: a test
        // that runs longer than the autosave period (under a sanitizer on a
        // loaded machine) would otherwise have its edited document autosaved
        // in the middle of it, a version folder beside the document that no
        // step of the test made.
        auto& clocked = static_cast<filetest::ClockedDataService&>(data());
        clocked.held = clocked.getRealMilliseconds();
        resetSeam();
        mediaFolder = tree.directory.getChildFile("Media");
        ASSERT_TRUE(mediaFolder.createDirectory().wasOk());
        onDataThread([&] {
            media = filetest::makeHeldMediaDirectory(mediaFolder, "Media");
            root().mediaDirectories.files.insertSorted(media);
        });
    }

    void TearDown() override
    {
        qix::setSaveStepHook(nullptr);
        program->stopDataService(kavel::KavelProgram::waitWithoutLimit);
        kavel::CompositeFileCache::setTickSource(nullptr);
        FileTest::TearDown();
    }

    // Holds the data service's clock the given time ahead of now.
    void moveClockAhead(int64_t milliseconds)
    {
        auto& clocked = static_cast<filetest::ClockedDataService&>(data());
        clocked.held = clocked.getRealMilliseconds() + milliseconds;
    }

    juce::File native(const juce::String& name) const { return mediaFolder.getChildFile(name); }

    // A loaded document of the media directory over the native file, holding
    // the text and a side buffer; on the data thread only.
    TestDocument* makeDocument(const juce::File& file, const juce::String& text)
    {
        auto* document = new TestDocument(file, TestDocumentContent::getStaticClass());
        media->files.insertSorted(document);
        setText(*document, text);
        return document;
    }

    static void setText(Document& document, const juce::String& text)
    {
        auto* content = new TestDocumentContent();
        content->text.setValue(text, false);
        document.content.set(content, true);
        document.uiState.setState(uiStateWith(text + "-side"), true);
    }

    struct Read
    {
        bool opened = false;
        juce::String text;
        juce::String side;
    };

    // Opens the document file (or its version) as a new document of the media
    // directory, on the data thread.
    Read read(const juce::File& file, const juce::String& version = {})
    {
        Read result;
        onDataThread([&] {
            auto* document = new TestDocument(file, TestDocumentContent::getStaticClass());
            media->files.insertSorted(document);
            result.opened = document->open(version);
            if (auto* content = dynamic_cast<TestDocumentContent*>(document->getContent()))
                result.text = content->text.getValue();
            result.side = bufferText(document->uiState.getState());
            media->files.remove(document, false);
        });
        return result;
    }

    // Waits until the data service has run two more steps (the autosave of
    // the step that ran the first call included).
    void settle()
    {
        onDataThread([] {});
        onDataThread([] {});
    }

    int countLines(const juce::String& line) { return log->count(line); }

    static juce::StringArray listNames(const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& file : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
            names.add(file.getFileName());
        names.sort(false);
        return names;
    }

    juce::File mediaFolder;
    kavel::MediaDirectory* media = nullptr;
};

TEST_F(DocumentSaving, SaveWritesTheDocumentThroughTemporaryFilesAndRenamesAndMarksItSaved)
{
    const juce::File file = native("show.tdoc");
    TestDocument* document = nullptr;
    bool unsavedAfter = true;
    bool modifiedAfter = false;
    onDataThread([&] {
        document = makeDocument(file, "first");
        document->markAsEdited();
        qix::setSaveStepHook(atStep);
        document->save({});
        unsavedAfter = document->hasUnsavedChanges.getValue();
        modifiedAfter = document->modified.getValue();
    });
    qix::setSaveStepHook(nullptr);
    EXPECT_FALSE(unsavedAfter);
    EXPECT_TRUE(modifiedAfter);
    EXPECT_EQ(countLines("scope Save document show.tdoc"), 1);

    // Temporaries written and synced, then renamed over the targets.
    const auto position = [](qix::SaveStep step) {
        const auto found = std::find(seam.steps.begin(), seam.steps.end(), step);
        return found == seam.steps.end() ? -1 : static_cast<int>(found - seam.steps.begin());
    };
    for (const auto step :
         {qix::SaveStep::createTextTemporary, qix::SaveStep::writeTextTemporary, qix::SaveStep::createSideTemporary,
          qix::SaveStep::renameSide, qix::SaveStep::renameText, qix::SaveStep::syncFolder})
        EXPECT_GE(position(step), 0) << qix::getSaveStepName(step);
    EXPECT_LT(position(qix::SaveStep::writeTextTemporary), position(qix::SaveStep::renameText));
    EXPECT_LT(position(qix::SaveStep::renameSide), position(qix::SaveStep::renameText));
    EXPECT_LT(position(qix::SaveStep::renameText), position(qix::SaveStep::syncFolder));

    EXPECT_EQ(listNames(mediaFolder), juce::StringArray({"show.tdoc", "show.tdoc.bin"}));
    const Read back = read(file);
    EXPECT_TRUE(back.opened);
    EXPECT_EQ(back.text, "first");
    EXPECT_EQ(back.side, "first-side");
    EXPECT_TRUE(file.loadFileAsString().contains("softwareVersion"));

    // Called from another thread, the save runs on the data thread.
    onDataThread([&] { setText(*document, "second"); });
    document->save({});
    settle();
    EXPECT_EQ(read(file).text, "second");
    EXPECT_EQ(countLines("scope Save document show.tdoc"), 2);
}

TEST_F(DocumentSaving, SaveNamesItsScopeAndCleansTheDocumentName)
{
    juce::String nameAfter;
    onDataThread([&] {
        TestDocument* document = makeDocument(native("plain.tdoc"), "x");
        document->name.setValue("a/b:c?d\\e*f\"g<h>i|j", false);
        document->save("elsewhere");
        nameAfter = document->name.getValue();
    });
    EXPECT_EQ(nameAfter, "a b c d e f g h i j");
    // A document with a file writes its own file; the path only names the save.
    EXPECT_EQ(countLines("scope Save document plain.tdoc as elsewhere"), 1);
    EXPECT_EQ(read(native("plain.tdoc")).text, "x");
    EXPECT_FALSE(native("elsewhere.tdoc").exists());
}

TEST_F(DocumentSaving, ADocumentWithoutContentIsNotSaved)
{
    const juce::File file = native("empty.tdoc");
    bool unsavedAfter = false;
    onDataThread([&] {
        auto* document = new TestDocument(file, TestDocumentContent::getStaticClass());
        media->files.insertSorted(document);
        document->markAsEdited();
        document->save({});
        unsavedAfter = document->hasUnsavedChanges.getValue();
    });
    EXPECT_EQ(countLines("error Document empty.tdoc (" + file.getFullPathName() + ") is not opened, cannot save"), 1);
    EXPECT_TRUE(unsavedAfter);
    EXPECT_FALSE(file.exists());
}

TEST_F(DocumentSaving, AnUnsavedDocumentGetsItsFileAndMovesIntoItsFolder)
{
    ASSERT_TRUE(mediaFolder.getChildFile("sub").createDirectory().wasOk());
    bool moved = false;
    bool stillUnsaved = true;
    onDataThread([&] {
        auto* sub = new kavel::Directory(mediaFolder.getChildFile("sub"));
        media->files.insertSorted(sub);
        auto* document = new TestDocument(juce::File(), TestDocumentContent::getStaticClass());
        root().addUnsavedDocument(document);
        setText(*document, "new");
        document->save("Media/sub/fresh");
        moved = document->getOwner() == &sub->files;
        stillUnsaved = document->isUnsavedDocument();
    });
    EXPECT_TRUE(moved);
    EXPECT_FALSE(stillUnsaved);
    EXPECT_EQ(read(mediaFolder.getChildFile("sub/fresh.tdoc")).text, "new");

    // A path that cannot be resolved leaves the document unsaved.
    onDataThread([&] {
        auto* document = new TestDocument(juce::File(), TestDocumentContent::getStaticClass());
        root().addUnsavedDocument(document);
        setText(*document, "lost");
        document->save("Media/missing/fresh");
        stillUnsaved = document->isUnsavedDocument();
    });
    EXPECT_TRUE(stillUnsaved);
    EXPECT_FALSE(mediaFolder.getChildFile("missing").exists());
}

// Saving as a document that exists: the destination, with its versions,
// stays whole until the new document is written.
TEST_F(DocumentSaving, SavingOverAnExistingDocumentKeepsItUntilTheNewOneIsWritten)
{
    const juce::File target = native("target.tdoc");
    onDataThread([&] {
        TestDocument* old = makeDocument(target, "old");
        old->save({});
        old->saveVersion("AutoSave");
    });
    const juce::File oldVersion = mediaFolder.getChildFile(".versions/target.tdoc.AutoSave");
    ASSERT_TRUE(oldVersion.existsAsFile());

    // The write fails at its last rename: the old document is still there, side file included.
    const auto saveNewAs = [&](int failAt) {
        onDataThread([&] {
            auto* document = new TestDocument(juce::File(), TestDocumentContent::getStaticClass());
            root().addUnsavedDocument(document);
            setText(*document, "new");
            resetSeam();
            seam.failAt = failAt;
            qix::setSaveStepHook(atStep);
            document->save("Media/target");
            qix::setSaveStepHook(nullptr);
        });
    };
    saveNewAs(-1);
    std::vector<qix::SaveStep> steps = seam.steps;
    const auto renameText = std::find(steps.begin(), steps.end(), qix::SaveStep::renameText);
    ASSERT_NE(renameText, steps.end());
    EXPECT_EQ(countLines("warning " + target.getFullPathName() + " already exists, overriding"), 1);
    EXPECT_EQ(read(target).text, "new");
    EXPECT_EQ(read(target).side, "new-side");
    EXPECT_TRUE(oldVersion.existsAsFile());

    // Back to the old one, then a save as that fails at the text rename.
    onDataThread([&] { makeDocument(target, "old")->save({}); });
    const juce::MemoryBlock oldSide = [&] {
        juce::MemoryBlock block;
        target.getSiblingFile("target.tdoc.bin").loadFileAsData(block);
        return block;
    }();
    saveNewAs(static_cast<int>(renameText - steps.begin()));
    const Read after = read(target);
    EXPECT_TRUE(after.opened);
    EXPECT_EQ(after.text, "old");
    EXPECT_EQ(after.side, "old-side");
    juce::MemoryBlock sideNow;
    target.getSiblingFile("target.tdoc.bin").loadFileAsData(sideNow);
    EXPECT_EQ(sideNow, oldSide);
    EXPECT_TRUE(oldVersion.existsAsFile());
    EXPECT_EQ(read(target, "AutoSave").text, "old");
}

TEST_F(DocumentSaving, SavingOverADirectoryDocumentReplacesItOnlyOnceWritten)
{
    // A directory document with its content and versions.
    const juce::File target = native("folder.tdoc");
    ASSERT_TRUE(target.createDirectory().wasOk());
    onDataThread([&] {
        TestDocument* old = makeDocument(target, "old");
        old->save({});
        old->saveVersion("beforeShow");
    });
    ASSERT_TRUE(target.getChildFile(".content").existsAsFile());
    ASSERT_TRUE(target.getChildFile(".versions/beforeShow").existsAsFile());

    const auto saveNewAs = [&](bool fail) {
        onDataThread([&] {
            auto* document = new TestDocument(juce::File(), TestDocumentContent::getStaticClass());
            root().addUnsavedDocument(document);
            setText(*document, "new");
            resetSeam();
            if (fail)
                seam.failAt = 0;
            qix::setSaveStepHook(atStep);
            document->save("Media/folder");
            qix::setSaveStepHook(nullptr);
        });
    };
    // A failed write puts the directory back as it was.
    saveNewAs(true);
    EXPECT_TRUE(target.isDirectory());
    EXPECT_EQ(read(target).text, "old");
    EXPECT_EQ(read(target, "beforeShow").text, "old");
    EXPECT_EQ(listNames(mediaFolder), juce::StringArray({"folder.tdoc"}));

    // A complete write replaces it.
    saveNewAs(false);
    EXPECT_TRUE(target.existsAsFile());
    EXPECT_EQ(read(target).text, "new");
    EXPECT_EQ(listNames(mediaFolder), juce::StringArray({"folder.tdoc", "folder.tdoc.bin"}));
}

TEST_F(DocumentSaving, VersionsAreWrittenInTheVersionFolderAndListedOnce)
{
    const juce::File directoryDocument = native("show.tdoc");
    ASSERT_TRUE(directoryDocument.createDirectory().wasOk());
    const juce::File fileDocument = native("demo.tdoc");
    juce::StringArray directoryVersions;
    juce::StringArray fileVersions;
    bool unsavedAfter = false;
    onDataThread([&] {
        TestDocument* directory = makeDocument(directoryDocument, "dir");
        directory->save({});
        directory->markAsEdited();
        directory->saveVersion("AutoSave");
        directory->saveVersion("AutoSave");
        directoryVersions = directory->versions.getStringArray();
        unsavedAfter = directory->hasUnsavedChanges.getValue();

        TestDocument* single = makeDocument(fileDocument, "file");
        single->save({});
        single->saveVersion("AutoSave");
        fileVersions = single->versions.getStringArray();
    });
    EXPECT_EQ(directoryVersions, juce::StringArray({"AutoSave"}));
    EXPECT_EQ(fileVersions, juce::StringArray({"AutoSave"}));
    EXPECT_TRUE(unsavedAfter);
    EXPECT_EQ(countLines("scope Saving show.tdoc AutoSave"), 2);
    EXPECT_TRUE(directoryDocument.getChildFile(".versions/AutoSave").existsAsFile());
    EXPECT_TRUE(mediaFolder.getChildFile(".versions/demo.tdoc.AutoSave").existsAsFile());

    // A version opens as the document of its time.
    onDataThread([&] {
        TestDocument* single = makeDocument(fileDocument, "later");
        single->save({});
    });
    EXPECT_EQ(read(fileDocument).text, "later");
    EXPECT_EQ(read(fileDocument, "AutoSave").text, "file");
    EXPECT_EQ(read(directoryDocument, "AutoSave").text, "dir");
}

// Thirty named versions and thirty autosaves under a limit of ten: the
// oldest go with their side files, the newest stay, and neither the document
// nor the versions of another document of a shared folder are touched.
TEST_F(DocumentSaving, VersionsBeyondTheLimitGoOldestFirst)
{
    const juce::File directoryDocument = native("show.tdoc");
    ASSERT_TRUE(directoryDocument.createDirectory().wasOk());
    const juce::File fileDocument = native("demo.tdoc");
    const juce::File shared = mediaFolder.getChildFile(".versions");
    ASSERT_TRUE(shared.createDirectory().wasOk());
    const juce::File otherVersion = shared.getChildFile("other.tdoc.old");
    ASSERT_TRUE(otherVersion.replaceWithText("x"));
    ASSERT_TRUE(otherVersion.setLastModificationTime(juce::Time::getCurrentTime() - juce::RelativeTime::days(1)));

    const struct
    {
        juce::File document;
        juce::File folder;
        juce::String prefix;
    } forms[] = {{directoryDocument, directoryDocument.getChildFile(".versions"), ""},
                 {fileDocument, shared, "demo.tdoc."}};
    // Listed in the order first saved.
    juce::StringArray expected{"AutoSave"};
    for (int i = 21; i < 30; ++i)
        expected.add("named" + juce::String(i));

    for (const auto& form : forms)
    {
        juce::StringArray listed;
        int64_t limit = 0;
        onDataThread([&] {
            limit = root().configuration.autoSave.maxNumberOfVersions.getValue();
            TestDocument* document = makeDocument(form.document, "now");
            document->save({});
            const juce::Time start = juce::Time::getCurrentTime();
            for (int i = 0; i < 30; ++i)
            {
                const juce::String name = "named" + juce::String(i);
                document->saveVersion(name);
                // Written a minute apart, oldest first.
                ASSERT_TRUE(form.folder.getChildFile(form.prefix + name)
                                .setLastModificationTime(start - juce::RelativeTime::seconds(60 * (30 - i))));
                document->saveVersion("AutoSave");
            }
            listed = document->versions.getStringArray();
        });
        ASSERT_EQ(limit, 10);
        EXPECT_EQ(listed.joinIntoString(" "), expected.joinIntoString(" ")) << form.document.getFileName();
        juce::StringArray files;
        for (const auto& name : expected)
            for (const char* suffix : {"", ".bin"})
                files.add(form.prefix + name + suffix);
        if (form.prefix.isNotEmpty())
            files.add("other.tdoc.old");
        files.sort(false);
        EXPECT_EQ(listNames(form.folder), files) << form.document.getFileName();
        EXPECT_EQ(read(form.document).text, "now");
    }
}

TEST_F(DocumentSaving, PopulateListsTheVersionsOldestFirstWithoutSideFiles)
{
    const juce::File directoryDocument = native("show.tdoc");
    const juce::File versions = directoryDocument.getChildFile(".versions");
    ASSERT_TRUE(versions.createDirectory().wasOk());
    const juce::Time now = juce::Time::getCurrentTime();
    const struct
    {
        const char* name;
        int secondsAgo;
    } files[] = {{"AutoSave", 10}, {"AutoSave.bin", 5}, {"beforeShow", 100}, {".hidden", 50}};
    for (const auto& f : files)
    {
        const juce::File file = versions.getChildFile(f.name);
        ASSERT_TRUE(file.replaceWithText("x"));
        ASSERT_TRUE(file.setLastModificationTime(now - juce::RelativeTime::seconds(f.secondsAgo)));
    }
    // The folder beside single-file documents is shared: only this document's versions are its own.
    const juce::File shared = mediaFolder.getChildFile(".versions");
    ASSERT_TRUE(shared.createDirectory().wasOk());
    for (const char* name : {"demo.tdoc.AutoSave", "demo.tdoc.AutoSave.bin", "other.tdoc.AutoSave", "demo.tdoc."})
        ASSERT_TRUE(shared.getChildFile(name).replaceWithText("x"));
    ASSERT_TRUE(native("demo.tdoc").replaceWithText("x"));

    juce::StringArray directoryVersions;
    juce::StringArray fileVersions;
    onDataThread([&] {
        auto* directory = new TestDocument(directoryDocument, TestDocumentContent::getStaticClass());
        media->files.insertSorted(directory);
        directory->Document::populate(data().getExecutionContext());
        directoryVersions = directory->versions.getStringArray();
        auto* single = new TestDocument(native("demo.tdoc"), TestDocumentContent::getStaticClass());
        media->files.insertSorted(single);
        single->Document::populate(data().getExecutionContext());
        fileVersions = single->versions.getStringArray();
    });
    EXPECT_EQ(directoryVersions, juce::StringArray({"beforeShow", ".hidden", "AutoSave"}));
    EXPECT_EQ(fileVersions, juce::StringArray({"AutoSave"}));
}

// Version names come from messages: each is one file name in the version
// folder, never a path out of it.
TEST_F(DocumentSaving, VersionNamesThatAreNotOneFileNameAreRefused)
{
    const juce::File document = native("show.tdoc");
    ASSERT_TRUE(document.createDirectory().wasOk());
    onDataThread([&] { makeDocument(document, "dir")->save({}); });
    const juce::StringArray before = listNames(tree.directory);

    for (const char* name : {"../x", "..", ".", "a/b", "..\\x", "", "../../escape"})
    {
        SCOPED_TRACE(name);
        log->clear();
        juce::StringArray versions;
        onDataThread([&] {
            auto* target = dynamic_cast<Document*>(media->files.findByName("show.tdoc"));
            ASSERT_NE(target, nullptr);
            // As a message would bring it, from another thread.
            kavel::SaveVersionDocumentMessage message;
            kavel::pointAt(message.document, target);
            message.name.setValue(name, false);
            message.apply(data().getExecutionContext());
            // No name is no version: the document itself.
            EXPECT_EQ(target->loadVersion(name), juce::String(name).isEmpty());
            versions = target->versions.getStringArray();
        });
        EXPECT_TRUE(versions.isEmpty());
        int errors = 0;
        for (const auto& line : log->get())
            errors += line.startsWith("error ") ? 1 : 0;
        EXPECT_EQ(errors, juce::String(name).isEmpty() ? 1 : 2);
    }
    EXPECT_EQ(listNames(tree.directory), before);
    EXPECT_EQ(listNames(mediaFolder), juce::StringArray({"show.tdoc"}));
    EXPECT_FALSE(document.getChildFile(".versions").getChildFile("x").exists());
    EXPECT_FALSE(tree.directory.getSiblingFile("escape").exists());
}

TEST_F(DocumentSaving, DocumentsOfInstalledProgramsGetNoVersions)
{
    juce::StringArray versions;
    onDataThread([&] {
        auto* document =
            new TestDocument(juce::File("/usr/share/kavel-tests/show.tdoc"), TestDocumentContent::getStaticClass());
        media->files.insertSorted(document);
        setText(*document, "x");
        document->saveVersion("AutoSave");
        versions = document->versions.getStringArray();
    });
    EXPECT_TRUE(versions.isEmpty());
    EXPECT_EQ(countLines("scope Saving show.tdoc AutoSave"), 0);
    EXPECT_FALSE(juce::File("/usr/share/kavel-tests").exists());
}

// The history decides the edit state: beyond its origin the document is
// edited and waits for the autosave; back at the origin nothing is unsaved.
TEST_F(DocumentSaving, TheHistoryPositionMarksTheDocumentEditedOrSaved)
{
    struct Seen
    {
        bool unsaved = false;
        uint64_t edits = 0;
        int pending = 0;
    };
    TestDocument* document = nullptr;
    const auto look = [&] {
        Seen seen;
        seen.unsaved = document->hasUnsavedChanges.getValue();
        seen.edits = document->hasBeenEdited.getCount();
        seen.pending = data().documentsWithUnsavedChanges.size();
        return seen;
    };
    Seen opened, edited, undone, redone, cleared;
    onDataThread([&] {
        document = makeDocument(native("show.tdoc"), "x");
        document->history.clear("Open show.tdoc");
        opened = look();
        document->history.position.setValue(1, true);
        edited = look();
        document->history.position.setValue(0, true);
        undone = look();
        document->history.position.setValue(1, true);
        redone = look();
        // A cleared history at its first entry is no saved state.
        document->history.clear("Clear history");
        cleared = look();
    });
    EXPECT_FALSE(opened.unsaved);
    EXPECT_EQ(opened.pending, 0);
    EXPECT_TRUE(edited.unsaved);
    EXPECT_EQ(edited.edits, opened.edits + 1);
    EXPECT_EQ(edited.pending, 1);
    EXPECT_FALSE(undone.unsaved);
    EXPECT_EQ(undone.edits, edited.edits);
    EXPECT_TRUE(redone.unsaved);
    EXPECT_EQ(redone.pending, 1);
    EXPECT_TRUE(cleared.unsaved);
    EXPECT_EQ(cleared.edits, redone.edits + 1);

    // Saving clears the flag; the document stays listed for the autosave round.
    bool unsavedAfterSave = true;
    onDataThread([&] {
        document->save({});
        unsavedAfterSave = document->hasUnsavedChanges.getValue();
    });
    EXPECT_FALSE(unsavedAfterSave);
}

TEST_F(DocumentSaving, EditedDocumentsAreAutosavedOnceTheIntervalHasPassed)
{
    const juce::File file = native("show.tdoc");
    const juce::File autoSaved = mediaFolder.getChildFile(".versions/show.tdoc.AutoSave");
    TestDocument* document = nullptr;
    TestDocument* untouched = nullptr;
    onDataThread([&] {
        root().configuration.autoSave.enable.setValue(true, false);
        root().configuration.autoSave.frequency.setValue(60.0, false);
        document = makeDocument(file, "edited");
        document->save({});
        untouched = makeDocument(native("other.tdoc"), "other");
        untouched->save({});
        document->markAsEdited();
        document->markAsEdited();
    });
    const auto pending = [&] {
        int n = -1;
        onDataThread([&] { n = data().documentsWithUnsavedChanges.size(); });
        return n;
    };
    EXPECT_EQ(pending(), 1);

    // Not before the interval.
    moveClockAhead(30'000);
    settle();
    EXPECT_FALSE(autoSaved.exists());
    EXPECT_EQ(pending(), 1);

    // After it: the edited document's "AutoSave" version, and the list is emptied.
    moveClockAhead(61'000);
    settle();
    EXPECT_TRUE(autoSaved.existsAsFile());
    EXPECT_FALSE(mediaFolder.getChildFile(".versions/other.tdoc.AutoSave").exists());
    EXPECT_EQ(pending(), 0);
    EXPECT_EQ(read(file, "AutoSave").text, "edited");

    // No edit since: the next round writes nothing.
    ASSERT_TRUE(autoSaved.deleteFile());
    moveClockAhead(122'000);
    settle();
    EXPECT_FALSE(autoSaved.exists());

    // A document that cannot be written is dropped from the list all the same.
    onDataThread([&] {
        document->content.set(nullptr, true);
        untouched->markAsEdited();
    });
    EXPECT_EQ(pending(), 1);
    moveClockAhead(183'000);
    settle();
    EXPECT_EQ(pending(), 0);
    EXPECT_TRUE(mediaFolder.getChildFile(".versions/other.tdoc.AutoSave").existsAsFile());

    // Disabled: nothing is saved and the list stays.
    onDataThread([&] {
        root().configuration.autoSave.enable.setValue(false, false);
        untouched->markAsEdited();
    });
    moveClockAhead(1'000'000);
    settle();
    EXPECT_EQ(pending(), 1);
}

// A save ended at each of its steps leaves a document that opens whole: the
// old version, or the new one.
TEST_F(DocumentSaving, ASaveKilledAtAnyStepLeavesTheDocumentReadable)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const juce::File file = native("show.tdoc");
    TestDocument* document = nullptr;
    onDataThread([&] {
        document = makeDocument(file, "old");
        document->save({});
        setText(*document, "new");
        // The steps of this save, counted on one like it, then the old version back.
        resetSeam();
        qix::setSaveStepHook(atStep);
        document->save({});
        qix::setSaveStepHook(nullptr);
        setText(*document, "old");
        document->save({});
        setText(*document, "new");
    });
    const int numSteps = seam.calls.load();
    ASSERT_GT(numSteps, 10);
    const juce::File finished = tree.directory.getChildFile("finished");

    for (int step = 0; step < numSteps; ++step)
    {
        SCOPED_TRACE(step);
        finished.deleteFile();
        // The child is the data thread itself, forked: the save runs where it always does.
        onDataThread([&] {
            EXPECT_EXIT(
                {
                    resetSeam();
                    seam.killAt = step;
                    qix::setSaveStepHook(atStep);
                    document->save({});
                    finished.create();
                    std::_Exit(0);
                },
                [](int status) {
                    return WIFEXITED(status) && (WEXITSTATUS(status) == killedCode || WEXITSTATUS(status) == 0);
                },
                "");
        });
        // Each step of the save was reached: the child ended there.
        EXPECT_FALSE(finished.existsAsFile());
        const Read after = read(file);
        EXPECT_TRUE(after.opened);
        EXPECT_TRUE(after.text == "old" || after.text == "new") << after.text;
        EXPECT_EQ(after.side, after.text + "-side");

        // The next save settles what was left and writes the old version again.
        onDataThread([&] {
            setText(*document, "old");
            document->save({});
            setText(*document, "new");
        });
        EXPECT_EQ(read(file).text, "old");
        EXPECT_EQ(listNames(mediaFolder), juce::StringArray({"show.tdoc", "show.tdoc.bin"}))
            << listNames(mediaFolder).joinIntoString(", ");
    }
}

// A save made to fail at each of its steps reports it and leaves the old
// document, side file included; a failure after the new one is in place
// leaves the new one.
TEST_F(DocumentSaving, ASaveFailingAtAnyStepLeavesAWholeVersion)
{
    const juce::File file = native("show.tdoc");
    TestDocument* document = nullptr;
    onDataThread([&] {
        document = makeDocument(file, "old");
        document->save({});
        setText(*document, "new");
        resetSeam();
        qix::setSaveStepHook(atStep);
        document->save({});
        qix::setSaveStepHook(nullptr);
        setText(*document, "old");
        document->save({});
        setText(*document, "new");
    });
    const std::vector<qix::SaveStep> steps = seam.steps;
    ASSERT_NE(std::find(steps.begin(), steps.end(), qix::SaveStep::renameText), steps.end());
    ASSERT_NE(std::find(steps.begin(), steps.end(), qix::SaveStep::linkBackup), steps.end());

    for (int step = 0; step < static_cast<int>(steps.size()); ++step)
    {
        SCOPED_TRACE(qix::getSaveStepName(steps[static_cast<size_t>(step)]));
        bool unsavedAfter = false;
        onDataThread([&] {
            document->markAsEdited();
            resetSeam();
            seam.failAt = step;
            qix::setSaveStepHook(atStep);
            document->save({});
            qix::setSaveStepHook(nullptr);
            unsavedAfter = document->hasUnsavedChanges.getValue();
        });
        const Read after = read(file);
        EXPECT_TRUE(after.opened);
        EXPECT_EQ(after.side, after.text + "-side");
        // A reported failure leaves the document marked as unsaved.
        if (unsavedAfter)
        {
            EXPECT_TRUE(after.text == "old" || after.text == "new");
        }
        else
        {
            EXPECT_EQ(after.text, "new");
        }
        if (steps[static_cast<size_t>(step)] == qix::SaveStep::renameText)
        {
            EXPECT_TRUE(unsavedAfter);
            EXPECT_EQ(after.text, "old");
        }

        onDataThread([&] {
            setText(*document, "old");
            document->save({});
            setText(*document, "new");
        });
        EXPECT_EQ(read(file).text, "old");
    }
}
// --- documents killed at random instants -------------------------------------------------------------------

using killtest::countSaveLeftovers;
using killtest::KillTally;
using killtest::listedNames;

class DocumentKills : public DocumentSaving
{
protected:
    static constexpr int killsPerOperation = 40;
    // Keeps each operation's kills well under the test time-out, even under
    // AddressSanitizer on a loaded machine.
    static constexpr std::chrono::seconds killTimePerOperation{40};

    // Kills the operation at random instants on the data thread (see
    // killtest::killRepeatedly).
    killtest::KillTally killRepeatedly(const char* name, const std::function<void()>& operation,
                                       const std::function<bool()>& check, const std::function<void()>& reset,
                                       const std::vector<juce::File>& folders)
    {
        return killtest::killRepeatedly(
            name, [this](const std::function<void()>& call) { onDataThread(call); }, operation, check, reset, folders,
            killsPerOperation, killTimePerOperation);
    }

    // Lists the folders as the data tree does.
    void listFolders(const std::vector<kavel::CompositeFile*>& composites)
    {
        onDataThread([&] {
            for (auto* composite : composites)
                composite->listChildNames();
        });
    }

    // The document at the file opens with its own side data, of the same
    // generation; an absent file counts as whole when allowed.
    bool opensWhole(const juce::File& file, const juce::StringArray& texts, bool mayBeAbsent,
                    const juce::String& version = {}, bool withSide = true)
    {
        const juce::File state =
            version.isEmpty() ? file
                              : file.getSiblingFile(".versions").getChildFile(file.getFileName() + "." + version);
        if (!state.exists())
            return mayBeAbsent;
        if (state.existsAsFile() && state.getSize() == 0)
            return false;
        const Read after = read(file, version);
        return after.opened && texts.contains(after.text) && (!withSide || after.side == after.text + "-side");
    }
};

TEST_F(DocumentKills, SavesOfADocumentKilledAnywhereLeaveAWholeVersion)
{
    const juce::File file = native("show.tdoc");
    const juce::File folder = native("folder.tdoc");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    TestDocument* single = nullptr;
    TestDocument* directory = nullptr;
    onDataThread([&] {
        single = makeDocument(file, "old");
        single->save({});
        setText(*single, "new");
        directory = makeDocument(folder, "old");
        directory->save({});
        setText(*directory, "new");
    });
    const auto reset = [&](TestDocument* document) {
        listFolders({media, document});
        onDataThread([&] {
            document->listVersionNames();
            setText(*document, "old");
            document->save({});
            setText(*document, "new");
        });
    };
    killRepeatedly(
        "save", [&] { single->save({}); },
        [&] {
            return opensWhole(file, {"old", "new"}, false);
        },
        [&] { reset(single); }, {mediaFolder});
    EXPECT_EQ(listNames(mediaFolder), juce::StringArray({"folder.tdoc", "show.tdoc", "show.tdoc.bin"}));

    killRepeatedly(
        "save of a directory document", [&] { directory->save({}); },
        [&] {
            return opensWhole(folder, {"old", "new"}, false);
        },
        [&] { reset(directory); }, {mediaFolder, folder});
    EXPECT_EQ(listNames(folder), juce::StringArray({".content", ".content.bin"}));
}

TEST_F(DocumentKills, VersionSavesKilledAnywhereLeaveAWholeVersionOrNone)
{
    const juce::File file = native("show.tdoc");
    TestDocument* single = nullptr;
    onDataThread([&] {
        single = makeDocument(file, "new");
        single->save({});
    });

    // Versions and the autosave: the version is absent or whole, and only
    // whole versions are listed.
    const juce::File versions = mediaFolder.getChildFile(".versions");
    const auto resetVersions = [&] {
        juce::StringArray listed;
        onDataThread([&] { listed = single->listVersionNames(); });
        for (const auto& name : listed)
            EXPECT_TRUE(opensWhole(file, {"new"}, false, name)) << name;
        EXPECT_EQ(countSaveLeftovers(versions), 0);
        versions.deleteRecursively();
    };
    for (const juce::String version : {"v", Document::autoSaveVersionName})
    {
        SCOPED_TRACE(version);
        const auto operation = [&] {
            if (version == "v")
                single->saveVersion("v");
            else
                single->autoSave();
        };
        killRepeatedly(version == "v" ? "saveVersion" : "autoSave", operation,
                       [&] { return opensWhole(file, {"new"}, true, version); }, resetVersions,
                       {mediaFolder, versions});
    }
}

TEST_F(DocumentKills, MovesClonesAndFirstSavesKilledAnywhereLeaveOneWholeDocument)
{
    const juce::File file = native("show.tdoc");
    const juce::File sub = mediaFolder.getChildFile("sub");
    ASSERT_TRUE(sub.createDirectory().wasOk());
    TestDocument* document = nullptr;
    kavel::Directory* subDirectory = nullptr;
    TestDocument* unsaved = nullptr;
    onDataThread([&] {
        subDirectory = new kavel::Directory(sub);
        media->files.insertSorted(subDirectory);
        document = makeDocument(file, "old");
        document->save({});
        document->addUser(nullptr);
        unsaved = new TestDocument(juce::File(), TestDocumentContent::getStaticClass());
        root().addUnsavedDocument(unsaved);
        setText(*unsaved, "old");
    });
    const auto resetAll = [&] {
        listFolders({media, subDirectory});
        EXPECT_EQ(countSaveLeftovers(sub), 0);
        for (const auto& child : sub.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
            child.deleteRecursively();
        onDataThread([&] { document->save({}); });
    };

    // Moved: the document is whole in one of the two folders, never in both
    // nor split between them.
    const juce::File moved = sub.getChildFile("show.tdoc");
    killRepeatedly(
        "move", [&] { document->moveNativeFileTo(moved, subDirectory, data().getExecutionContext()); },
        [&] {
            if (file.exists() == moved.exists())
                return false;
            return file.exists() ? opensWhole(file, {"old"}, false) : opensWhole(moved, {"old"}, false);
        },
        resetAll, {mediaFolder, sub});

    // Cloned and saved for the first time: the new document is absent or whole.
    const juce::File copy = sub.getChildFile("copy.tdoc");
    killRepeatedly(
        "clone", [&] { document->cloneNativeFileTo(copy, subDirectory, data().getExecutionContext()); },
        [&] { return opensWhole(copy, {"old"}, true, {}, false) && opensWhole(file, {"old"}, false); }, resetAll,
        {mediaFolder, sub});
    const juce::File fresh = sub.getChildFile("fresh.tdoc");
    killRepeatedly(
        "first save", [&] { unsaved->save("Media/sub/fresh"); }, [&] { return opensWhole(fresh, {"old"}, true); },
        resetAll, {mediaFolder, sub});
    EXPECT_EQ(listNames(sub), juce::StringArray());
    onDataThread([&] { document->removeUser(nullptr); });
}

// Renamed: the document and its side file are together under the old name
// or the new one. Deleted: the document is in place or in the trash with its
// side file and its info, never gone.
TEST_F(DocumentKills, RenamesAndDeletionsKilledAnywhereLoseNothing)
{
    const juce::File file = native("show.tdoc");
    const juce::File renamed = native("renamed.tdoc");
    TestDocument* document = nullptr;
    onDataThread([&] {
        document = makeDocument(file, "old");
        document->save({});
    });
    ASSERT_TRUE(native("show.tdoc.bin").existsAsFile());

    const auto putBack = [&](const juce::File& from) {
        listFolders({media});
        if (!file.exists() && from.exists())
        {
            EXPECT_TRUE(from.moveFileTo(file));
            const juce::File side = from.getSiblingFile(from.getFileName() + ".bin");
            if (side.exists() && !native("show.tdoc.bin").exists())
            {
                EXPECT_TRUE(side.moveFileTo(native("show.tdoc.bin")));
            }
        }
        listFolders({media});
    };
    killRepeatedly(
        "rename", [&] { document->rename("renamed.tdoc"); },
        [&] {
            if (file.exists() == renamed.exists())
                return false;
            return opensWhole(file.exists() ? file : renamed, {"old"}, false);
        },
        [&] { putBack(renamed); }, {mediaFolder});
    EXPECT_EQ(listNames(mediaFolder), juce::StringArray({"show.tdoc", "show.tdoc.bin"}));

    const juce::File trash{juce::String(platform::getHomeTrashDirectory())};
    const juce::File trashed = trash.getChildFile("files/show.tdoc");
    killRepeatedly(
        "delete", [&] { document->deleteFile(); },
        [&] {
            if (file.exists())
                return opensWhole(file, {"old"}, false);
            return trash.getChildFile("info/show.tdoc.trashinfo").existsAsFile()
                   && trash.getChildFile("info/show.tdoc.bin.trashinfo").existsAsFile()
                   && opensWhole(trashed, {"old"}, false);
        },
        [&] {
            putBack(trashed);
            EXPECT_TRUE(trash.deleteRecursively());
        },
        {mediaFolder});
    EXPECT_EQ(listNames(mediaFolder), juce::StringArray({"show.tdoc", "show.tdoc.bin"}));
}

// Another process moves documents back and forth between two folders while
// this one lists both, which rids them of what stopped saves and moves left.
// A move holds both folders until it is done, so the listing never takes the
// side file it is moving for a leftover: every document keeps its side file,
// and every move succeeds.
TEST_F(DocumentKills, DocumentsMovedByAnotherProcessWhileTheirFoldersAreListedKeepTheirSideFiles)
{
    const juce::File sub = mediaFolder.getChildFile("sub");
    ASSERT_TRUE(sub.createDirectory().wasOk());
    const juce::StringArray names{"one.tdoc", "two.tdoc"};
    std::vector<TestDocument*> documents;
    kavel::Directory* subDirectory = nullptr;
    onDataThread([&] {
        subDirectory = new kavel::Directory(sub);
        media->files.insertSorted(subDirectory);
        for (const auto& name : names)
        {
            documents.push_back(makeDocument(native(name), name));
            documents.back()->save({});
        }
    });

    // The mover, forked from the data thread as the kills are: bounded in
    // time and in count, it ends with 0 when every move succeeded.
    constexpr int maximumMoves = 5000;
    constexpr std::chrono::seconds moveTime{3};
    int numListings = 0;
    int status = -1;
    onDataThread([&] {
        const pid_t mover = fork();
        if (mover == 0)
        {
            const auto deadline = std::chrono::steady_clock::now() + moveTime;
            bool allMoved = true;
            for (int move = 0; allMoved && move < maximumMoves && std::chrono::steady_clock::now() < deadline; ++move)
            {
                TestDocument* document = documents[static_cast<size_t>(move) % documents.size()];
                const juce::File from = document->nativeFile.getValue();
                const bool inSub = from.getParentDirectory() == sub;
                const juce::File to = (inSub ? mediaFolder : sub).getChildFile(from.getFileName());
                allMoved = document->moveNativeFileTo(to, inSub ? static_cast<kavel::File*>(media) : subDirectory,
                                                      data().getExecutionContext());
                document->nativeFile.setValue(to, false);
            }
            std::_Exit(allMoved ? 0 : 1);
        }
        ASSERT_GT(mover, 0);
        // Listed as the data tree lists them, for as long as the mover runs.
        for (;;)
        {
            const pid_t ended = waitpid(mover, &status, WNOHANG);
            if (ended == mover || (ended < 0 && errno != EINTR))
                break;
            media->listChildNames();
            subDirectory->listChildNames();
            ++numListings;
        }
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_GT(numListings, 0);
    for (const auto& name : names)
    {
        SCOPED_TRACE(name);
        const juce::File inMedia = native(name);
        const juce::File inSub = sub.getChildFile(name);
        ASSERT_NE(inMedia.existsAsFile(), inSub.existsAsFile());
        const juce::File file = inMedia.existsAsFile() ? inMedia : inSub;
        EXPECT_TRUE(file.getSiblingFile(name + ".bin").existsAsFile());
        EXPECT_TRUE(opensWhole(file, {name}, false));
    }
    EXPECT_EQ(countSaveLeftovers(mediaFolder), 0) << listNames(mediaFolder).joinIntoString(", ");
    EXPECT_EQ(countSaveLeftovers(sub), 0) << listNames(sub).joinIntoString(", ");
}

// A clone of a directory document is published whole or not at all: killed
// anywhere, the copy is absent or opens with its content, side data and own
// files, and the next listing removes the hidden folder it was made in.
TEST_F(DocumentKills, ClonesOfADirectoryDocumentKilledAnywhereArePublishedOnlyWhole)
{
    const juce::File folder = native("show.tdoc");
    const juce::File sub = mediaFolder.getChildFile("sub");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    ASSERT_TRUE(sub.createDirectory().wasOk());
    TestDocument* document = nullptr;
    kavel::Directory* subDirectory = nullptr;
    onDataThread([&] {
        subDirectory = new kavel::Directory(sub);
        media->files.insertSorted(subDirectory);
        document = makeDocument(folder, "old");
        document->save({});
        document->addUser(nullptr);
    });
    ASSERT_TRUE(folder.getChildFile("inner").createDirectory().wasOk());
    ASSERT_TRUE(folder.getChildFile("inner/pic.txt").replaceWithText("pixels"));
    ASSERT_TRUE(folder.getChildFile("notes.txt").replaceWithText("notes"));
    onDataThread([&] {
        // The test document lists no children of its own accord.
        document->kavel::Document::populate(data().getExecutionContext());
        if (auto* inner = dynamic_cast<kavel::CompositeFile*>(document->findChild("inner")))
            inner->populate(data().getExecutionContext());
    });
    ASSERT_EQ(document->getNumChildren(), 2);

    const juce::File copy = sub.getChildFile("copy.tdoc");
    const auto resetAll = [&] {
        listFolders({media, subDirectory});
        EXPECT_EQ(countSaveLeftovers(sub), 0);
        onDataThread([&] {
            for (int i = subDirectory->files.size(); --i >= 0;)
                subDirectory->files.remove(subDirectory->files.getElement(i), true);
        });
        for (const auto& child : sub.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
            child.deleteRecursively();
    };
    const KillTally tally = killRepeatedly(
        "clone of a directory document",
        [&] { document->cloneNativeFileTo(copy, subDirectory, data().getExecutionContext()); },
        [&] {
            if (!copy.exists())
                return true;
            // The clone takes the content, not the user interface's side data.
            return copy.isDirectory() && opensWhole(copy, {"old"}, false, {}, false)
                   && copy.getChildFile("inner/pic.txt").loadFileAsString() == "pixels"
                   && copy.getChildFile("notes.txt").loadFileAsString() == "notes";
        },
        resetAll, {mediaFolder, sub});
    EXPECT_GT(tally.killed, 0);
    EXPECT_EQ(listNames(sub), juce::StringArray());

    // Nor is it copied into itself.
    bool intoItself = true;
    onDataThread([&] {
        intoItself = document->cloneNativeFileTo(folder.getChildFile("inner/copy.tdoc"), subDirectory,
                                                 data().getExecutionContext());
    });
    EXPECT_FALSE(intoItself);
    EXPECT_EQ(countLines("error Could not clone document show.tdoc into itself"), 1);
    EXPECT_EQ(listNames(folder.getChildFile("inner")), juce::StringArray({"pic.txt"}));
    onDataThread([&] { document->removeUser(nullptr); });
}

// Moved to a folder on another file system (a tmpfs), the document is copied
// beside its destination and renamed into place before the source goes:
// killed anywhere it is whole where it is, never a part of it listed at the
// destination; stopped between the two, it is whole in both places.
TEST_F(DocumentKills, MovesAcrossFileSystemsKilledAnywhereLeaveTheDocumentWhole)
{
    const juce::File memory("/dev/shm");
    const auto deviceOf = [](const juce::File& file) {
        return platform::getFileIdentity(file.getFullPathName().toStdString()).device;
    };
    if (!memory.isDirectory() || deviceOf(memory) == deviceOf(mediaFolder))
        GTEST_SKIP() << "no second file system beside " << mediaFolder.getFullPathName();
    const filetest::TemporaryTree away{memory};
    const juce::File other = away.directory;
    ASSERT_TRUE(other.isDirectory());
    const juce::File file = native("show.tdoc");
    TestDocument* document = nullptr;
    kavel::Directory* otherDirectory = nullptr;
    onDataThread([&] {
        otherDirectory = new kavel::Directory(other);
        media->files.insertSorted(otherDirectory);
        document = makeDocument(file, "old");
        document->save({});
        document->addUser(nullptr);
    });
    const juce::File moved = other.getChildFile("show.tdoc");
    bool done = false;
    onDataThread([&] { done = document->moveNativeFileTo(moved, otherDirectory, data().getExecutionContext()); });
    EXPECT_TRUE(done);
    EXPECT_FALSE(file.exists());
    EXPECT_FALSE(native("show.tdoc.bin").exists());
    EXPECT_TRUE(opensWhole(moved, {"old"}, false));
    moved.deleteFile();
    other.getChildFile("show.tdoc.bin").deleteFile();
    onDataThread([&] { document->save({}); });

    killRepeatedly(
        "move across file systems",
        [&] { document->moveNativeFileTo(moved, otherDirectory, data().getExecutionContext()); },
        [&] {
            if (!file.exists() && !moved.exists())
                return false;
            return opensWhole(file, {"old"}, true) && opensWhole(moved, {"old"}, true);
        },
        [&] {
            listFolders({media, otherDirectory});
            for (const auto& child : other.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
                child.deleteRecursively();
            onDataThread([&] { document->save({}); });
        },
        {mediaFolder, other});
    onDataThread([&] { document->removeUser(nullptr); });
}

// A first save onto a directory document of the same name sets the folder
// aside until the new file is whole. Killed anywhere, the old document is
// whole in place or under the hidden name it was set aside as, or the new one
// is in place; the next listing gives the old one its name back or removes it.
TEST_F(DocumentKills, AFirstSaveOverADirectoryDocumentKilledAnywhereLosesNeither)
{
    const juce::File sub = mediaFolder.getChildFile("sub");
    ASSERT_TRUE(sub.createDirectory().wasOk());
    const juce::File taken = sub.getChildFile("taken.tdoc");
    kavel::Directory* subDirectory = nullptr;
    TestDocument* unsaved = nullptr;
    onDataThread([&] {
        subDirectory = new kavel::Directory(sub);
        media->files.insertSorted(subDirectory);
        unsaved = new TestDocument(juce::File(), TestDocumentContent::getStaticClass());
        root().addUnsavedDocument(unsaved);
        setText(*unsaved, "new");
    });
    // The directory document in place, saved by a document of its own.
    const auto makeTaken = [&] {
        qix::deleteRecursively(taken);
        sub.getChildFile("taken.tdoc.bin").deleteFile();
        ASSERT_TRUE(taken.createDirectory().wasOk());
        onDataThread([&] {
            auto* old = new TestDocument(taken, TestDocumentContent::getStaticClass());
            subDirectory->files.insertSorted(old);
            setText(*old, "old");
            old->save({});
            subDirectory->files.remove(old, true);
        });
        ASSERT_TRUE(taken.getChildFile(".content").existsAsFile());
    };
    makeTaken();
    const auto asides = [&] {
        juce::Array<juce::File> found;
        for (const auto& child : sub.findChildFiles(juce::File::findDirectories, false, "*"))
            if (qix::isReplacedAsideName(child.getFileName()))
                found.add(child);
        return found;
    };
    const KillTally tally = killRepeatedly(
        "first save over a directory document", [&] { unsaved->save("Media/sub/taken"); },
        [&] {
            if (taken.exists())
                return opensWhole(taken, {"old", "new"}, false);
            // Set aside and not yet replaced: the old document is whole there.
            const auto found = asides();
            return found.size() == 1 && opensWhole(found[0], {"old"}, false);
        },
        [&] {
            listFolders({subDirectory});
            EXPECT_TRUE(opensWhole(taken, {"old", "new"}, false));
            EXPECT_TRUE(asides().isEmpty());
            makeTaken();
        },
        {mediaFolder, sub});
    EXPECT_GT(tally.killed, 0);

    // A folder a stopped directory save made holds only its leftovers: it
    // goes, and the folder set aside gets its name back. One that holds
    // anything else is kept, and so is the copy set aside.
    const juce::File aside = sub.getChildFile(".taken.tdoc.replaced-1f");
    ASSERT_TRUE(taken.moveFileTo(aside));
    ASSERT_TRUE(taken.createDirectory().wasOk());
    ASSERT_TRUE(taken.getChildFile("temp_2a..content").replaceWithText("x"));
    listFolders({subDirectory});
    EXPECT_FALSE(aside.exists());
    EXPECT_TRUE(opensWhole(taken, {"old"}, false));
    ASSERT_TRUE(taken.moveFileTo(aside));
    ASSERT_TRUE(taken.createDirectory().wasOk());
    ASSERT_TRUE(taken.getChildFile("notes.txt").replaceWithText("x"));
    listFolders({subDirectory});
    EXPECT_TRUE(aside.getChildFile(".content").existsAsFile());
    EXPECT_TRUE(taken.getChildFile("notes.txt").existsAsFile());
}

// A first save that cannot be written leaves no file and the document unsaved;
// a listing removes what a stopped first save left and shows none of it.
TEST_F(DocumentSaving, AFirstSaveIsPublishedOnlyWhole)
{
    bool stillUnsaved = false;
    bool hasFile = true;
    onDataThread([&] {
        auto* document = new TestDocument(juce::File(), TestDocumentContent::getStaticClass());
        root().addUnsavedDocument(document);
        setText(*document, "new");
        resetSeam();
        seam.failAt = 0;
        qix::setSaveStepHook(atStep);
        document->save("Media/fresh");
        qix::setSaveStepHook(nullptr);
        stillUnsaved = document->isUnsavedDocument();
        hasFile = document->hasNativeFile();
    });
    EXPECT_TRUE(stillUnsaved);
    EXPECT_FALSE(hasFile);
    EXPECT_FALSE(native("fresh.tdoc").exists());

    // What a first save stopped after its side file was in place leaves.
    TestDocument* document = nullptr;
    onDataThread([&] {
        document = makeDocument(native("other.tdoc"), "x");
        document->save({});
    });
    ASSERT_TRUE(native("other.tdoc.bin").moveFileTo(native("lost.tdoc.bin")));
    ASSERT_TRUE(native("other.tdoc").moveFileTo(native("temp_1a2b.lost.tdoc")));
    ASSERT_TRUE(native("lost.tdoc.saving").replaceWithText("not an intent"));
    ASSERT_TRUE(native("temp_ff.lost.tdoc.bin").replaceWithText("x"));
    ASSERT_TRUE(native("temp_0.show.tdoc.saving").replaceWithText("x"));
    // Names that only look alike stay.
    ASSERT_TRUE(native("temp_xyz.notes.txt").replaceWithText("x"));
    ASSERT_TRUE(native("temp_1.").replaceWithText("x"));
    EXPECT_EQ(listedNames(mediaFolder), juce::StringArray({"temp_1.", "temp_xyz.notes.txt"}));
    onDataThread([&] { media->listChildNames(); });
    // An unreadable intent without its document names no side file: that stays.
    EXPECT_EQ(listNames(mediaFolder), juce::StringArray({"lost.tdoc.bin", "temp_1.", "temp_xyz.notes.txt"}));
}

// Versions: what a stopped version save left is no version; names that
// would be taken for it are refused.
TEST_F(DocumentSaving, VersionListsLeaveOutWhatStoppedSavesLeft)
{
    const juce::File file = native("show.tdoc");
    const juce::File directoryDocument = native("folder.tdoc");
    ASSERT_TRUE(directoryDocument.createDirectory().wasOk());
    juce::StringArray single, inDirectory;
    onDataThread([&] {
        TestDocument* document = makeDocument(file, "show");
        document->save({});
        document->saveVersion("kept");
        TestDocument* folder = makeDocument(directoryDocument, "folder");
        folder->save({});
        folder->saveVersion("kept");
    });
    const juce::File shared = mediaFolder.getChildFile(".versions");
    const juce::File own = directoryDocument.getChildFile(".versions");
    for (const auto& [folder, prefix] : {std::pair{shared, juce::String("show.tdoc.")}, std::pair{own, juce::String()}})
    {
        ASSERT_TRUE(folder.getChildFile(prefix + "v.saving").replaceWithText("x"));
        ASSERT_TRUE(folder.getChildFile(prefix + "AutoSave.saving").replaceWithText("x"));
        ASSERT_TRUE(folder.getChildFile("temp_3c." + prefix + "v").replaceWithText("x"));
        ASSERT_TRUE(folder.getChildFile("temp_4d." + prefix + "v.bin").replaceWithText("x"));
    }
    bool refused = false;
    onDataThread([&] {
        auto* document = dynamic_cast<Document*>(media->files.findByName("show.tdoc"));
        auto* folder = dynamic_cast<Document*>(media->files.findByName("folder.tdoc"));
        single = document->listVersionNames();
        inDirectory = folder->listVersionNames();
        document->saveVersion("x.saving");
        refused = !document->versions.contains("x.saving");
    });
    EXPECT_EQ(single, juce::StringArray({"kept"}));
    EXPECT_EQ(inDirectory, juce::StringArray({"kept"}));
    EXPECT_TRUE(refused);
    EXPECT_EQ(countLines("error The version name x.saving is kept for the files of a save"), 1)
        << log->get().joinIntoString("\n");
    // The listing removed them.
    EXPECT_EQ(listNames(shared), juce::StringArray({"show.tdoc.kept", "show.tdoc.kept.bin"}));
    EXPECT_EQ(listNames(own), juce::StringArray({"kept", "kept.bin"}));
}
// A side file that is missing or too short is reported when the document is
// opened, never read silently as empty buffers; the autosave then passes the
// document by and its next save is refused, so that the side data on the
// disk stays until the document is saved again.
TEST_F(DocumentSaving, ADamagedSideFileIsReportedAndKeptUntilSavedAgain)
{
    const juce::File file = native("show.tdoc");
    const juce::File side = native("show.tdoc.bin");
    TestDocument* writer = nullptr;
    onDataThread([&] {
        writer = makeDocument(file, "whole");
        writer->save({});
    });
    juce::MemoryBlock written;
    ASSERT_TRUE(side.loadFileAsData(written));
    ASSERT_EQ(written.getSize(), juce::String("whole-side").length());

    // The side files of other saves of the document: its bytes are those of
    // the other text's records.
    auto sideOfASaveOf = [&](const juce::String& text) {
        juce::MemoryBlock bytes;
        const juce::File other = native("other.tdoc");
        onDataThread([&] {
            TestDocument* document = makeDocument(other, text);
            document->save({});
            media->files.remove(document, true);
        });
        EXPECT_TRUE(other.getSiblingFile("other.tdoc.bin").loadFileAsData(bytes));
        other.deleteFile();
        other.getSiblingFile("other.tdoc.bin").deleteFile();
        return bytes;
    };
    const juce::MemoryBlock shorterGeneration = sideOfASaveOf("w");
    const juce::MemoryBlock longerGeneration = sideOfASaveOf("whole, and more");
    const juce::MemoryBlock sameLengthGeneration = sideOfASaveOf("other");
    ASSERT_EQ(sameLengthGeneration.getSize(), written.getSize());

    const juce::String shorter = "warning Side file show.tdoc.bin is shorter than the document needs";
    const juce::String longer = "warning Side file show.tdoc.bin is longer than the document needs";
    auto cut = [&written](size_t keep) { return juce::MemoryBlock(written.getData(), keep); };
    juce::MemoryBlock withTail = written;
    withTail.append("tail", 4);
    const struct
    {
        const char* name;
        std::optional<juce::MemoryBlock> side; // none: no side file
        const char* read;                      // the buffer as opened
        juce::String report;
    } cases[] = {
        {"missing", std::nullopt, "", "warning Side file show.tdoc.bin is missing"},
        {"empty", juce::MemoryBlock(), "", shorter},
        {"cut after 3 bytes", cut(3), "", shorter},
        {"one byte short", cut(9), "", shorter},
        {"longer", withTail, "", longer},
        {"of an older, shorter save", shorterGeneration, "", shorter},
        {"of an older, longer save", longerGeneration, "", longer},
        {"of another save of the same length", sameLengthGeneration, "",
         "warning Side file show.tdoc.bin is not the one the document was saved with"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        log->clear();
        side.deleteFile();
        const juce::MemoryBlock damaged = c.side.value_or(juce::MemoryBlock());
        if (c.side.has_value())
        {
            // Written by hand: an empty block would delete the file instead.
            ASSERT_TRUE(side.create().wasOk());
            if (damaged.getSize() > 0)
            {
                ASSERT_TRUE(side.replaceWithData(damaged.getData(), damaged.getSize()));
            }
        }
        const Read opened = read(file);
        EXPECT_TRUE(opened.opened);
        EXPECT_EQ(opened.text, "whole");
        EXPECT_EQ(opened.side, c.read);
        EXPECT_EQ(countLines(c.report), 1) << log->get().joinIntoString("\n");

        // Opened as the document of the folder, edited, autosaved, saved.
        bool savedFirst = false, savedAgain = false, autoSaved = false;
        onDataThread([&] {
            auto* document = new TestDocument(file, TestDocumentContent::getStaticClass());
            media->files.insertSorted(document);
            ASSERT_TRUE(document->open({}));
            document->markAsEdited();
            document->autoSave();
            autoSaved = document->versions.contains(Document::autoSaveVersionName);
            document->save({});
            savedFirst = !document->hasUnsavedChanges.getValue();
            // The autosave and the first save leave the side file as it was.
            juce::MemoryBlock now;
            EXPECT_EQ(side.existsAsFile(), c.side.has_value());
            if (c.side.has_value())
            {
                EXPECT_TRUE(side.loadFileAsData(now));
                EXPECT_EQ(now, damaged);
            }
            document->save({});
            savedAgain = !document->hasUnsavedChanges.getValue();
            media->files.remove(document, true);
        });
        EXPECT_FALSE(autoSaved);
        EXPECT_FALSE(savedFirst);
        EXPECT_TRUE(savedAgain);
        EXPECT_EQ(countLines("error Document show.tdoc was opened without all of its side data and is not saved, so "
                             "that the files keep theirs; save it again to write it as it is"),
                  1)
            << log->get().joinIntoString("\n");
        mediaFolder.getChildFile(".versions").deleteRecursively();
        onDataThread([&] {
            setText(*writer, "whole");
            writer->save({});
        });
    }
}

// The writer and the reader agree on how deep a document may nest: a state
// the reader could not read back is refused before anything is written.
TEST_F(DocumentSaving, DocumentsNestedDeeperThanTheReaderGoesAreRefused)
{
    const juce::File file = native("deep.tdoc");
    TestDocument* document = nullptr;
    onDataThread([&] {
        document = makeDocument(file, "shallow");
        document->save({});
    });
    int saved = 0, refused = 0;
    for (const int levels : {100, 500, 505, 508, 509, 510, 511, 512, 520, 1000, 5000})
    {
        SCOPED_TRACE(levels);
        log->clear();
        bool unsaved = false;
        juce::MemoryBlock before;
        ASSERT_TRUE(file.loadFileAsData(before));
        onDataThread([&] {
            // A chain of that many nested states below "uiState".
            qix::StatePtr deepest = new qix::State();
            deepest->setKind(qix::State::Kind::Variables);
            deepest->addVariable("panel", new qix::State(juce::String("end")));
            for (int i = 1; i < levels; ++i)
            {
                qix::StatePtr outer = new qix::State();
                outer->setKind(qix::State::Kind::Variables);
                outer->addVariable("inner", deepest);
                deepest = outer;
            }
            setText(*document, "deep");
            document->uiState.setState(deepest, true);
            document->markAsEdited();
            document->save({});
            unsaved = document->hasUnsavedChanges.getValue();
        });
        const Read after = read(file);
        EXPECT_TRUE(after.opened);
        if (unsaved)
        {
            ++refused;
            juce::MemoryBlock now;
            EXPECT_TRUE(file.loadFileAsData(now));
            EXPECT_EQ(now, before);
            EXPECT_EQ(countLines("error Document deep.tdoc is nested deeper than the 512 levels a document can be read "
                                 "with, it is not saved"),
                      1)
                << log->get().joinIntoString("\n");
        }
        else
        {
            ++saved;
            EXPECT_EQ(after.text, "deep");
            EXPECT_GE(levels, 100);
            EXPECT_LT(levels, 512);
        }
    }
    EXPECT_GT(saved, 1);
    EXPECT_GT(refused, 3);
}

// Element trees built through the API: those the reader takes go and come
// back whole; deeper ones are refused with the file untouched. Nothing of it,
// from building to saving to letting go, may overflow the data thread's stack.
TEST_F(DocumentSaving, ElementTreesOfAnyDepthAreSavedWholeOrRefused)
{
    const auto depthOf = [](const kavel::Element* element) {
        int depth = 0;
        for (auto* nested = dynamic_cast<const filetest::TestNestedElement*>(element); nested != nullptr;
             nested = dynamic_cast<const filetest::TestNestedElement*>(nested->inner.get()))
            ++depth;
        return depth;
    };
    const struct
    {
        int levels;
        bool saved;
    } cases[] = {{100, true},    {170, true},    {1000, false}, {5000, false},
                 {10000, false}, {20000, false}, {50000, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.levels);
        log->clear();
        const juce::File file = native("chain" + juce::String(c.levels) + ".tdoc");
        ASSERT_TRUE(file.replaceWithText("{content = => 'TestNestedElement {}}"));
        bool unsaved = false;
        onDataThread([&] {
            auto* document = new TestDocument(file, filetest::TestNestedElement::getStaticClass());
            media->files.insertSorted(document);
            // Built from the top down: each new level joins a tree already in place.
            auto* top = new filetest::TestNestedElement();
            document->content.set(top, true);
            filetest::TestNestedElement* deepest = top;
            for (int i = 1; i < c.levels; ++i)
            {
                auto* next = new filetest::TestNestedElement();
                deepest->inner.set(next, true);
                deepest = next;
            }
            document->markAsEdited();
            document->save({});
            unsaved = document->hasUnsavedChanges.getValue();
            media->files.remove(document, false);
        });
        EXPECT_EQ(!unsaved, c.saved);
        if (c.saved)
        {
            int depth = 0;
            onDataThread([&] {
                auto* document = new TestDocument(file, filetest::TestNestedElement::getStaticClass());
                media->files.insertSorted(document);
                EXPECT_TRUE(document->open({})) << log->get().joinIntoString("\n");
                depth = depthOf(dynamic_cast<kavel::Element*>(document->getContent()));
                media->files.remove(document, false);
            });
            EXPECT_EQ(depth, c.levels);
        }
        else
        {
            EXPECT_EQ(file.loadFileAsString(), "{content = => 'TestNestedElement {}}");
            EXPECT_EQ(countLines("error Document " + file.getFileName()
                                 + " is nested deeper than the 512 levels a "
                                   "document can be read with, it is not saved"),
                      1)
                << log->get().joinIntoString("\n");
        }
    }
}

} // namespace

// The earlier preview form: raw pixels named after a directory document with
// ".bin", beside it. Beside a single-file document that name is the side file
// of its state, never read as a preview nor deleted.
TEST_F(DocumentSaving, AnEarlierPreviewBesideADirectoryDocumentBecomesItsPreview)
{
    constexpr int previewBytes = 320 * 180 * 4;
    const struct
    {
        const char* document;
        bool asDirectory;
        int binSize;
        bool becomesPreview;
    } cases[] = {{"show.tdoc", true, previewBytes, true},
                 {"short.tdoc", true, previewBytes - 1, false},
                 {"long.tdoc", true, previewBytes + 1, false},
                 {"single.tdoc", false, previewBytes, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.document);
        const juce::File documentFile = native(c.document);
        ASSERT_TRUE(c.asDirectory ? documentFile.createDirectory().wasOk() : documentFile.replaceWithText("x"));
        juce::MemoryBlock pixels(static_cast<size_t>(c.binSize));
        for (size_t i = 0; i < pixels.getSize(); ++i)
            pixels[i] = static_cast<char>(i % 251);
        const juce::File bin = native(juce::String(c.document) + ".bin");
        ASSERT_TRUE(bin.replaceWithData(pixels.getData(), pixels.getSize()));

        bool empty = true;
        int width = 0;
        int height = 0;
        int64_t colorSpace = -1;
        int32_t flags = -1;
        bool samePixels = false;
        bool pictureWritten = false;
        bool queued = false;
        onDataThread([&] {
            auto* document = new TestDocument(documentFile, TestDocumentContent::getStaticClass());
            media->files.insertSorted(document);
            document->Document::populate(data().getExecutionContext());
            empty = document->preview.isEmpty();
            width = document->preview.getWidth();
            height = document->preview.getHeight();
            colorSpace = document->preview.getPixelFormat().getColorSpace();
            flags = document->preview.getPixelFormat().getFlags();
            if (const uint8_t* read = document->preview.beginRead())
            {
                samePixels = document->preview.getStorageSize() == pixels.getSize()
                             && std::memcmp(read, pixels.getData(), pixels.getSize()) == 0;
                document->preview.endRead(read);
            }
            pictureWritten = document->hasPreviewImageFile();
            queued = root().filesToPreview.contains(document);
            root().filesToPreview.remove(document, false);
            media->files.remove(document, true);
        });
        EXPECT_EQ(!empty, c.becomesPreview);
        EXPECT_EQ(bin.existsAsFile(), !c.becomesPreview);
        EXPECT_EQ(pictureWritten, c.becomesPreview);
        // Without a preview it waits for one.
        EXPECT_EQ(queued, !c.becomesPreview);
        if (c.becomesPreview)
        {
            EXPECT_EQ(width, 320);
            EXPECT_EQ(height, 180);
            EXPECT_EQ(colorSpace, graphics::PixelColorSpace::rgba);
            EXPECT_EQ(flags, graphics::PixelFormat::premultipliedFlag);
            EXPECT_TRUE(samePixels);
        }
        else
        {
            EXPECT_EQ(bin.getSize(), c.binSize);
        }
    }
}

// Scenes and projects are not queued for a preview: they get theirs otherwise.
TEST_F(DocumentSaving, PopulateQueuesForAPreviewOnlyDocumentsOfOtherContent)
{
    qix::Class* project = qix::findClass("Project");
    ASSERT_NE(project, nullptr);
    const struct
    {
        const char* document;
        qix::Class* contentClass;
        bool queued;
    } cases[] = {{"text.tdoc", TestDocumentContent::getStaticClass(), true}, {"work.project", project, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.document);
        ASSERT_TRUE(native(c.document).replaceWithText("x"));
        bool queued = false;
        onDataThread([&] {
            auto* document = new TestDocument(native(c.document), c.contentClass);
            media->files.insertSorted(document);
            document->Document::populate(data().getExecutionContext());
            queued = root().filesToPreview.contains(document);
            root().filesToPreview.remove(document, false);
            media->files.remove(document, true);
        });
        EXPECT_EQ(queued, c.queued);
    }
}

// A document moves with the ".bin" named after it; a move that fails is reported.
TEST_F(DocumentSaving, MovingADocumentTakesItsBinFileAlong)
{
    const juce::File sub = mediaFolder.getChildFile("sub");
    ASSERT_TRUE(sub.createDirectory().wasOk());
    enum class Setup
    {
        plain,
        binAtDestination,
        sourceMissing,
        binDestinationBlocked
    };
    const struct
    {
        const char* name;
        Setup setup;
        bool moved;
        const char* report;
    } cases[] = {
        {"plain.tdoc", Setup::plain, true, nullptr},
        {"twice.tdoc", Setup::binAtDestination, true,
         "warning Bin file associated to document twice.tdoc already exists in the folder sub"},
        {"gone.tdoc", Setup::sourceMissing, false, "error Could not move document gone.tdoc"},
        {"blocked.tdoc", Setup::binDestinationBlocked, false,
         "error Could not move bin file associated to document blocked.tdoc"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const juce::File source = native(c.name);
        const juce::File target = sub.getChildFile(c.name);
        const juce::File targetBin = sub.getChildFile(juce::String(c.name) + ".bin");
        if (c.setup == Setup::binAtDestination)
        {
            ASSERT_TRUE(targetBin.replaceWithText("older"));
        }
        if (c.setup == Setup::binDestinationBlocked)
        {
            ASSERT_TRUE(targetBin.getChildFile("inside").create().wasOk());
        }
        bool result = false;
        onDataThread([&] {
            auto* directory = new kavel::Directory(sub);
            media->files.insertSorted(directory);
            TestDocument* document = makeDocument(source, c.name);
            if (c.setup != Setup::sourceMissing)
                document->save({});
            result = document->moveNativeFileTo(target, directory, data().getExecutionContext());
            media->files.remove(document, true);
            media->files.remove(directory, true);
        });
        EXPECT_EQ(result, c.moved);
        if (c.report != nullptr)
        {
            EXPECT_EQ(countLines(c.report), 1) << log->get().joinIntoString("\n");
        }
        if (c.setup == Setup::sourceMissing)
            continue;
        // The document moves with its side file, or neither moves.
        EXPECT_NE(source.exists(), c.moved);
        EXPECT_EQ(target.existsAsFile(), c.moved);
        if (c.moved)
        {
            EXPECT_FALSE(native(juce::String(c.name) + ".bin").exists());
            const Read moved = read(target);
            EXPECT_TRUE(moved.opened);
            EXPECT_EQ(moved.text, c.name);
            EXPECT_EQ(moved.side, juce::String(c.name) + "-side");
        }
        else
        {
            EXPECT_TRUE(native(juce::String(c.name) + ".bin").existsAsFile());
            const Read stayed = read(source);
            EXPECT_EQ(stayed.text, c.name);
            EXPECT_EQ(stayed.side, juce::String(c.name) + "-side");
            EXPECT_EQ(countSaveLeftovers(sub), 0);
            EXPECT_EQ(listNames(targetBin), juce::StringArray({"inside"}));
        }
    }
}

// A name on Linux is bytes. Names of every kind (UTF-8, blanks, controls,
// characters other systems refuse, and bytes that are not UTF-8) are listed
// under names of their own, with their extension, and opened and saved back
// under their own bytes: no file is made under another name.
TEST_F(DocumentSaving, FileNamesOfEveryKindAreListedAndSavedInPlace)
{
    const juce::File folder = mediaFolder.getChildFile("names");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    const std::string folderPath = folder.getFullPathName().toStdString();
    const std::string cases[] = {
        "line\nbreak.tdoc",
        "tab\there.tdoc",
        " lead.tdoc",
        "trail .tdoc",
        "co:lon*.tdoc",
        "caf\xc3\xa9.tdoc",
        "\xe6\x97\xa5\xe6\x9c\xac.tdoc",
        // The framework reads names starting with "~" as home folders.
        "~root.tdoc",
        "~.tdoc",
        "~~x.tdoc",
        // Latin-1, and the UTF-8 bytes of the code point that carries its
        // byte: two files.
        "caf\xe9.tdoc",
        "caf\xed\xb3\xa9.tdoc",
        // A lone continuation byte: the framework's own directory walk reads
        // past the end of its buffer on it.
        std::string("a\x80") + std::string(40, 'z') + ".tdoc",
        "\xff\xfe.tdoc",
        "\xc0\xae.tdoc",
        "\xed\xa0\x80.tdoc",
    };
    // The document's text is the readable name: a document's text is UTF-8.
    auto textOf = [](const juce::File& file) { return qix::getReadableName(file.getFileName()); };
    std::set<std::string> expected;
    juce::StringArray listedNames;
    for (const std::string& bytes : cases)
    {
        expected.insert(bytes);
        expected.insert(bytes + ".bin");
        const juce::String name = qix::decodeNativeName(bytes);
        listedNames.add(name);
        onDataThread([&] {
            const juce::File file = qix::getChildNamed(folder, name);
            TestDocument* document = makeDocument(file, textOf(file));
            document->save({});
            media->files.remove(document, true);
        });
    }

    juce::StringArray names;
    juce::StringArray extensions;
    std::vector<juce::File> natives;
    std::unique_ptr<kavel::Directory> directory;
    onDataThread([&] {
        directory = std::make_unique<kavel::Directory>(folder);
        directory->populate(data().getExecutionContext());
        for (int i = 0; i < directory->getNumChildren(); ++i)
        {
            names.add(directory->getChild(i)->getFriendlyName());
            extensions.add(directory->getChild(i)->getExtension());
            natives.push_back(directory->getChild(i)->nativeFile.getValue());
        }
    });
    names.sort(false);
    listedNames.sort(false);
    EXPECT_EQ(names, listedNames);
    for (const juce::String& extension : extensions)
        EXPECT_EQ(extension, "tdoc");

    // Each listed file opens under its own bytes and saves back in place.
    for (const juce::File& file : natives)
    {
        SCOPED_TRACE(textOf(file));
        EXPECT_EQ(read(file).text, textOf(file));
        onDataThread([&] {
            TestDocument* document = makeDocument(file, "again " + textOf(file));
            document->save({});
            media->files.remove(document, true);
        });
        EXPECT_EQ(read(file).text, "again " + textOf(file));
    }
    onDataThread([&] { directory.reset(); });

    std::set<std::string> found;
    for (const platform::FolderEntry& entry : platform::listFolder(folderPath))
        found.insert(entry.name);
    EXPECT_EQ(found, expected);
    for (const juce::String& line : log->get())
        EXPECT_FALSE(line.startsWith("error ")) << line;
}

// A clone is a new document of the same class in the destination folder,
// with the content copied under new uids and saved at the destination.
TEST_F(DocumentSaving, CloningADocumentSavesACopyWithNewUidsInTheFolder)
{
    const juce::File sub = mediaFolder.getChildFile("sub");
    ASSERT_TRUE(sub.createDirectory().wasOk());
    ASSERT_TRUE(native("folder.tdoc").createDirectory().wasOk());
    const struct
    {
        const char* source;
        bool withChild;
        bool asDirectory;
    } cases[] = {{"single.tdoc", false, false}, {"folder.tdoc", true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.source);
        const juce::File target = sub.getChildFile(juce::String("copy-") + c.source);
        bool cloned = false;
        bool inFolder = false;
        bool newUid = false;
        bool clonedOffThread = true;
        juce::String cloneText;
        onDataThread([&] {
            auto* directory = new kavel::Directory(sub);
            media->files.insertSorted(directory);
            TestDocument* document = makeDocument(native(c.source), c.source);
            document->save({});
            if (c.withChild)
                document->files.insertSorted(new kavel::Directory(native(c.source).getChildFile("inner")));
            document->addUser(nullptr);
            const uint64_t uid = document->getContent()->getUid();
            cloned = document->cloneNativeFileTo(target, directory, data().getExecutionContext());
            auto* clone = dynamic_cast<Document*>(directory->files.findByName(target.getFileName()));
            inFolder = clone != nullptr && clone->nativeFile.getValue() == target;
            if (clone != nullptr && clone->getContent() != nullptr)
            {
                newUid = clone->getContent()->getUid() != uid;
                if (auto* content = dynamic_cast<TestDocumentContent*>(clone->getContent()))
                    cloneText = content->text.getValue();
            }
            document->removeUser(nullptr);
            media->files.remove(document, true);
            media->files.remove(directory, true);
        });
        EXPECT_TRUE(cloned);
        EXPECT_TRUE(inFolder);
        EXPECT_TRUE(newUid);
        EXPECT_EQ(cloneText, c.source);
        EXPECT_EQ(target.isDirectory(), c.asDirectory);
        EXPECT_EQ(target.getChildFile(".content").existsAsFile(), c.asDirectory);
        EXPECT_EQ(read(target).text, c.source);

        // Off the data service's thread nothing is cloned.
        onDataThread([&] {
            auto* directory = new kavel::Directory(sub);
            media->files.insertSorted(directory);
            makeDocument(native(c.source), c.source);
        });
        const juce::File elsewhere = sub.getChildFile(juce::String("other-") + c.source);
        Document* document = nullptr;
        kavel::File* directory = nullptr;
        onDataThread([&] {
            document = dynamic_cast<Document*>(media->files.findByName(c.source));
            directory = media->files.findByName("sub");
        });
        ASSERT_NE(document, nullptr);
        clonedOffThread = document->cloneNativeFileTo(elsewhere, directory, data().getExecutionContext());
        EXPECT_FALSE(clonedOffThread);
        EXPECT_FALSE(elsewhere.exists());
        onDataThread([&] {
            media->files.remove(document, true);
            media->files.remove(directory, true);
        });
    }
}

// A document never saved is renamed by its name alone, from any thread.
TEST_F(DocumentSaving, RenamingAnUnsavedDocumentChangesItsName)
{
    Document* document = nullptr;
    onDataThread([&] {
        document = new TestDocument(juce::File(), TestDocumentContent::getStaticClass());
        root().addUnsavedDocument(document);
        document->rename("first");
    });
    juce::String named;
    onDataThread([&] { named = document->name.getValue(); });
    EXPECT_EQ(named, "first");

    // From another thread the rename goes to the data service.
    document->rename("second");
    settle();
    onDataThread([&] { named = document->name.getValue(); });
    EXPECT_EQ(named, "second");
}

// A clone whose content cannot be had leaves nothing behind; one whose
// destination cannot be made is reported and stays in the folder without file.
TEST_F(DocumentSaving, AFailedCloneIsReported)
{
    const juce::File sub = mediaFolder.getChildFile("sub");
    ASSERT_TRUE(sub.createDirectory().wasOk());
    // Under a plain file: nothing can be made there.
    ASSERT_TRUE(sub.getChildFile("blocker").replaceWithText("x"));
    const juce::File unreachable = sub.getChildFile("blocker/copy.tdoc");
    bool withoutContent = true;
    bool withoutDestination = true;
    int filesAfterFirst = -1;
    bool keptWithoutFile = false;
    onDataThread([&] {
        auto* directory = new kavel::Directory(sub);
        media->files.insertSorted(directory);
        // No file on the disk: the content cannot be loaded.
        auto* empty = new TestDocument(native("nothing.tdoc"), TestDocumentContent::getStaticClass());
        media->files.insertSorted(empty);
        withoutContent = empty->cloneNativeFileTo(sub.getChildFile("a.tdoc"), directory, data().getExecutionContext());
        filesAfterFirst = directory->files.size();

        TestDocument* document = makeDocument(native("real.tdoc"), "real");
        document->save({});
        document->addUser(nullptr);
        withoutDestination = document->cloneNativeFileTo(unreachable, directory, data().getExecutionContext());
        auto* clone = directory->files.size() == 1 ? dynamic_cast<Document*>(directory->files.getElement(0)) : nullptr;
        keptWithoutFile = clone != nullptr && !clone->hasNativeFile();
        document->removeUser(nullptr);
    });
    EXPECT_FALSE(withoutContent);
    EXPECT_EQ(filesAfterFirst, 0);
    EXPECT_FALSE(sub.getChildFile("a.tdoc").exists());
    EXPECT_FALSE(withoutDestination);
    EXPECT_TRUE(keptWithoutFile);
    EXPECT_EQ(countLines("error Could not clone document real.tdoc"), 1) << log->get().joinIntoString("\n");
    EXPECT_FALSE(unreachable.exists());
}
} // namespace KAVEL_TEST_UNIT
} // namespace
