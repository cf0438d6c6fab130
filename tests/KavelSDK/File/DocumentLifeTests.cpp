#include "KavelSDK/File/FileTestSupport.h"

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Element/Tool.h>
#include <KavelSDK/File/CompositeFile.h>
#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataServiceConfiguration.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileFormat.h>
#include <KavelSDK/File/FileKinds.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ObjectImporter.h>
#include <qix/state/NativeFolder.h>
#include <qix/values/AttributedString.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using filetest::TestAnnotated;
using filetest::TestDocument;
using filetest::TestDocumentContent;
using kavel::DataServiceConfiguration;
using kavel::Document;

constexpr int64_t active = qix::ActivationState::active;
constexpr int64_t requested = qix::ActivationState::activationRequested;
constexpr int64_t inactive = qix::ActivationState::inactive;

juce::String textDocument(const juce::String& text)
{
    return "{softwareVersion = {majorVersion = 3}, content = => 'TestDocumentContent {text = \"" + text
           + "\"}, uiState = => {}}";
}

// A composition document whose content is labelled.
juce::String compoDocument(const juce::String& label)
{
    return "{softwareVersion = {majorVersion = 3}, content = => 'TestImageLayerGenerator {label = \"" + label + "\"}}";
}

// A program whose data service starts with one media directory "Media" over
// the folder "media" of the temporary tree.
class MediaProgram : public filetest::FileTestProgram
{
public:
    MediaProgram(const juce::File& media, juce::File folder) : FileTestProgram(media), mediaFolder(std::move(folder)) {}

    bool loadDataConfiguration(qix::ExecutionContext& /*context*/, qix::Object& object,
                               const juce::StringArray& /*builtinContentNames*/,
                               const juce::File& /*contentDirectory*/) override
    {
        dynamic_cast<DataServiceConfiguration&>(object).addMediaDirectory("Media", mediaFolder, false);
        return true;
    }

protected:
    qix::Object* makeDataServiceConfiguration() override { return KavelProgram::makeDataServiceConfiguration(); }

private:
    const juce::File mediaFolder;
};

// Documents found by the data root in a media directory, opened and closed by
// their users on the data service's own thread.
class DocumentLife : public filetest::FileTest
{
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        media = tree.directory.getChildFile("media");
        media.createDirectory();
        program.reset();
        program = std::make_unique<MediaProgram>(tree.directory, media);
        startDataService();
    }

    void TearDown() override
    {
        program->stopDataService(kavel::KavelProgram::waitWithoutLimit);
        FileTest::TearDown();
    }

    // The file of the data tree at that native path below "media"; on the data thread.
    kavel::File* fileAt(const juce::String& path)
    {
        kavel::FileReference reference;
        reference.setNativeFile(media.getChildFile(path));
        kavel::File* file = reference.getTarget(false);
        reference.clear();
        return file;
    }

    Document* documentAt(const juce::String& path) { return dynamic_cast<Document*>(fileAt(path)); }

    // A test document over the native file, in the data root's media
    // directories and opened there; none when it does not open.
    Document* openTestDocument(const juce::File& native)
    {
        Document* document = nullptr;
        onDataThread([&] {
            auto* made = new TestDocument(native, TestDocumentContent::getStaticClass());
            root().mediaDirectories.files.insertSorted(made);
            if (made->open({}))
                document = made;
        });
        return document;
    }

    int countStarting(const juce::String& prefix)
    {
        int n = 0;
        for (const auto& line : log->get())
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }

    juce::File media;
};

// Every form a composition has been stored in opens into the same element
// tree: the composition with its description tool.
TEST_F(DocumentLife, EveryStoredFormOfACompositionOpensItsElementTreeForItsUserAndClosesWhenItGoes)
{
    const juce::String composition = "'TestImageLayerGenerator {tools = {=> 'DescriptionTool {author = \"Ada\", "
                                     "description = \"Lights\"}}}";
    const struct
    {
        const char* path; // below "media"
        const char* file; // the native file written, below "media"
        juce::String text;
    } cases[] = {
        {"Show.compo", "Show.compo", "{softwareVersion = {majorVersion = 3}, content = => " + composition + "}"},
        {"Folder.compo", "Folder.compo/.content", "{content = => " + composition + ", uiState = => {}}"},
        {"Single.compo", "Single.compo", "=> " + composition},
        {"Wrapped.compo", "Wrapped.compo", "'FileContent {object = {value = => " + composition + "}}"},
    };
    for (const auto& c : cases)
        tree.write(juce::String("media/") + c.file, c.text);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        log->clear();
        Document* document = nullptr;
        juce::String path;
        onDataThread([&] {
            document = documentAt(c.path);
            ASSERT_NE(document, nullptr);
            EXPECT_EQ(document->getClassName(), "Document(LayerGenerator)");
            path = document->getPath();
            document->addUser(nullptr);
        });
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(path, juce::String("Media/") + c.path);
        onDataThread([&] {
            auto* content = dynamic_cast<filetest::TestImageLayerGenerator*>(document->getContent());
            ASSERT_NE(content, nullptr) << lines();
            EXPECT_TRUE(kavel::isDocumentContent(content));
            EXPECT_EQ(content->loading.getValue(), active);
            ASSERT_EQ(content->tools.size(), 1);
            auto* tool = dynamic_cast<kavel::DescriptionTool*>(content->tools.getElement(0));
            ASSERT_NE(tool, nullptr);
            EXPECT_EQ(tool->author.getValue(), "Ada");
            EXPECT_EQ(document->author.getValue(), "Ada");
            EXPECT_EQ(document->description.getValue(), "Lights");
            EXPECT_EQ(document->isStoredAsDirectory(), c.path == juce::String("Folder.compo"));

            // Closing discards what was not saved.
            document->hasUnsavedChanges.setValue(true, true);
            document->modified.setValue(false, true);
            document->removeUser(nullptr);
        });
        onDataThread([&] {
            EXPECT_FALSE(document->isContentLoaded());
            EXPECT_FALSE(document->hasUnsavedChanges.getValue());
            EXPECT_TRUE(document->modified.getValue());
        });
        EXPECT_EQ(log->count("scope Open document " + path), 1) << lines();
        EXPECT_EQ(log->count("scope Close document " + path), 1) << lines();
        EXPECT_EQ(countStarting("error"), 0) << lines();
        EXPECT_EQ(countStarting("warning"), 0) << lines();
    }
}

TEST_F(DocumentLife, ADescriptionToolEditedOnTheDataThreadDescribesItsDocument)
{
    tree.write("media/Described.compo", "{content = => 'TestImageLayerGenerator {tools = {=> 'DescriptionTool "
                                        "{author = \"Ada\"}}}}");
    Document* document = nullptr;
    kavel::DescriptionTool* tool = nullptr;
    onDataThread([&] {
        document = documentAt("Described.compo");
        ASSERT_NE(document, nullptr);
        document->addUser(nullptr);
    });
    ASSERT_NE(document, nullptr);
    onDataThread([&] {
        auto* content = dynamic_cast<kavel::AnnotatedElement*>(document->getContent());
        ASSERT_NE(content, nullptr) << lines();
        tool = dynamic_cast<kavel::DescriptionTool*>(content->tools.getElement(0));
        ASSERT_NE(tool, nullptr);
        tool->author.setValue("Grace", true);
        tool->description.setValue("Two\nlines", true);
        EXPECT_EQ(document->author.getValue(), "Grace");
        EXPECT_EQ(document->description.getValue(), "Two\nlines");
    });

    onDataThread([&] { document->removeUser(nullptr); });
}

TEST_F(DocumentLife, TheFileContentOfAnOpenedDocumentIsItsContentOnEitherThread)
{
    tree.write("media/Shown.compo", "{content = => 'TestImageLayerGenerator {}}");
    Document* document = nullptr;
    onDataThread([&] {
        document = documentAt("Shown.compo");
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(kavel::getFileContent(document, false), nullptr);
        document->addUser(nullptr);
    });
    ASSERT_NE(document, nullptr);
    qix::Object* onData = nullptr;
    onDataThread([&] { onData = kavel::getFileContent(document, false); });
    ASSERT_NE(onData, nullptr) << lines();
    EXPECT_EQ(onData, document->getContent());
    EXPECT_EQ(kavel::getFileContent(document, false), onData);
    EXPECT_EQ(kavel::getFileContent(nullptr, true), nullptr);

    onDataThread([&] { document->removeUser(nullptr); });
}

TEST_F(DocumentLife, AReloadReadsTheFileAgainOnTheDataThreadAndLeavesOneMarkerInTheHistory)
{
    const juce::File native = tree.write("media/Notes.tdoc", textDocument("one"));
    Document* document = nullptr;
    onDataThread([&] {
        document = new TestDocument(native, TestDocumentContent::getStaticClass());
        root().mediaDirectories.files.insertSorted(document);
        ASSERT_TRUE(document->open({}));
        document->history.clear("Open Notes.tdoc");
        document->history.add(new qix::DummyTransaction("Edit"));
        EXPECT_TRUE(document->hasUnsavedChanges.getValue());
    });
    ASSERT_NE(document, nullptr);
    native.replaceWithText(textDocument("two"), false, false, "\n");

    // Asked from this thread: the data thread reads.
    document->reload(false);
    const auto textIs = [&](const char* text) {
        auto* content = dynamic_cast<TestDocumentContent*>(document->getContent());
        return content != nullptr && content->text.getValue() == text;
    };
    EXPECT_TRUE(eventually([&] { return textIs("two"); })) << lines();
    onDataThread([&] {
        EXPECT_EQ(document->history.getNumTransactions(), 1);
        EXPECT_EQ(document->history.getTransaction(0)->toString(), "Reload Notes.tdoc");
        EXPECT_FALSE(document->hasUnsavedChanges.getValue());
    });

    native.replaceWithText(textDocument("three"), false, false, "\n");
    onDataThread([&] { document->reload(true); });
    onDataThread([&] {
        EXPECT_TRUE(textIs("three"));
        root().mediaDirectories.files.removeByName("Notes.tdoc");
    });
}

// The history is the data thread's: reloads asked from another thread while
// the data thread edits the document leave it to the data thread.
TEST_F(DocumentLife, ReloadsAskedWhileTheDataThreadEditsLeaveTheHistoryToTheDataThread)
{
    const juce::File native = tree.write("media/Busy.tdoc", textDocument("one"));
    Document* document = openTestDocument(native);
    ASSERT_NE(document, nullptr) << lines();
    native.replaceWithText(textDocument("two"), false, false, "\n");

    std::atomic<bool> asking{true};
    std::thread editing([&] {
        while (asking.load())
            onDataThread([&] { document->history.add(new qix::DummyTransaction("Edit")); });
    });
    for (int round = 0; round < 50; ++round)
        document->reload(false);
    asking = false;
    editing.join();

    EXPECT_TRUE(eventually([&] {
        bool two = false;
        onDataThread([&] {
            auto* content = dynamic_cast<TestDocumentContent*>(document->getContent());
            two = content != nullptr && content->text.getValue() == "two";
        });
        return two;
    })) << lines();
    onDataThread([&] { root().mediaDirectories.files.removeByName("Busy.tdoc"); });
}

// Everything another thread may ask of a document while the data thread
// edits it: each request is posted, and the data thread carries it out.
TEST_F(DocumentLife, RequestsFromAnotherThreadWhileTheDataThreadEditsAreCarriedOutOnTheDataThread)
{
    const juce::File native = tree.write("media/Shared.tdoc", textDocument("zero"));
    Document* document = openTestDocument(native);
    ASSERT_NE(document, nullptr) << lines();

    std::atomic<bool> asking{true};
    std::thread editing([&] {
        for (int edit = 0; asking.load(); ++edit)
            onDataThread([&] {
                if (auto* content = dynamic_cast<TestDocumentContent*>(document->getContent()))
                    content->text.setValue("edit " + juce::String(edit), true);
                document->history.add(new qix::DummyTransaction("Edit"));
            });
    });
    constexpr int rounds = 40;
    for (int round = 0; round < rounds; ++round)
    {
        document->addUser(nullptr);
        document->checkIsUpToDate();
        if (round % 4 == 0)
            document->save({});
        if (round % 8 == 0)
            document->reload(false);
        document->removeUser(nullptr);
    }
    asking = false;
    editing.join();

    // Every user came and went: the content goes with the last one once the
    // posted requests have all run.
    EXPECT_TRUE(eventually([&] { return document->numUsers.getValue() == 0 && document->getContent() == nullptr; }))
        << lines();
    EXPECT_TRUE(native.loadFileAsString().contains("text = \"")) << native.loadFileAsString();
    onDataThread([&] { root().mediaDirectories.files.removeByName("Shared.tdoc"); });
}

// Documents of both storage forms, each with a stored version, and a file
// that the folder document holds beside its content.
class DocumentMoves : public DocumentLife
{
protected:
    void SetUp() override
    {
        DocumentLife::SetUp();
        tree.write("media/demo.compo", compoDocument("demo"));
        tree.write("media/.versions/demo.compo.before", compoDocument("demo before"));
        tree.write("media/.versions/other.compo.before", compoDocument("other before"));
        tree.write("media/show.compo/.content", compoDocument("show"));
        tree.write("media/show.compo/.versions/before", compoDocument("show before"));
        tree.write("media/show.compo/inner/pic.txt", "pic");
        ASSERT_TRUE(media.getChildFile("sub").createDirectory().wasOk());
        onDataThread([&] {
            single = documentAt("demo.compo");
            folder = documentAt("show.compo");
            ASSERT_NE(single, nullptr);
            ASSERT_NE(folder, nullptr);
            ASSERT_NE(fileAt("show.compo/inner/pic.txt"), nullptr);
            single->addUser(nullptr);
            folder->addUser(nullptr);
        });
    }

    juce::String textOf(const juce::String& path) { return media.getChildFile(path).loadFileAsString(); }
    bool exists(const juce::String& path) { return media.getChildFile(path).exists(); }

    Document* single = nullptr;
    Document* folder = nullptr;
};

// Asked from another thread, a move is posted and carried out on the data
// thread: the document, its versions and its own files go together, and the
// document object names its new file, so that a later save writes there.
TEST_F(DocumentMoves, AMovePostedFromAnotherThreadTakesTheDocumentItsVersionsAndItsFilesAlong)
{
    single->moveInto("Media/sub", "demo.compo");
    folder->moveInto("Media/sub", "show.compo");
    ASSERT_TRUE(eventually([&] {
        return documentAt("sub/demo.compo") == single && documentAt("sub/show.compo") == folder;
    })) << lines();

    for (const char* gone : {"demo.compo", ".versions/demo.compo.before", "show.compo"})
        EXPECT_FALSE(exists(gone)) << gone;
    EXPECT_TRUE(textOf("sub/demo.compo").contains("\"demo\""));
    EXPECT_TRUE(textOf("sub/.versions/demo.compo.before").contains("demo before"));
    EXPECT_TRUE(textOf(".versions/other.compo.before").contains("other before"));
    EXPECT_TRUE(textOf("sub/show.compo/.content").contains("\"show\""));
    EXPECT_TRUE(textOf("sub/show.compo/.versions/before").contains("show before"));
    EXPECT_EQ(textOf("sub/show.compo/inner/pic.txt"), "pic");

    onDataThread([&] {
        EXPECT_EQ(documentAt("demo.compo"), nullptr);
        EXPECT_EQ(single->nativeFile.getValue(), media.getChildFile("sub/demo.compo"));
        EXPECT_EQ(single->listVersionNames(), juce::StringArray({"before"}));
        EXPECT_EQ(folder->listVersionNames(), juce::StringArray({"before"}));
        kavel::File* picture = fileAt("sub/show.compo/inner/pic.txt");
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->nativeFile.getValue(), media.getChildFile("sub/show.compo/inner/pic.txt"));

        auto* content = dynamic_cast<kavel::Element*>(single->getContent());
        ASSERT_NE(content, nullptr);
        content->label.setValue("later", true);
        single->save({});
    });
    EXPECT_TRUE(textOf("sub/demo.compo").contains("\"later\"")) << lines();
    EXPECT_FALSE(exists("demo.compo"));
}

// A clone copies the document whole: a folder document with the files it
// holds, so that what it refers to relative to itself is there in the copy.
TEST_F(DocumentMoves, AClonePostedFromAnotherThreadCopiesTheDocumentAndItsOwnFiles)
{
    single->cloneTo({});
    single->cloneTo("Media/sub/copy.compo");
    folder->cloneTo("Media/sub");
    ASSERT_TRUE(eventually([&] { return exists("sub/show.compo/inner/pic.txt"); })) << lines();
    ASSERT_TRUE(eventually([&] { return exists("demo 2.compo") && exists("sub/copy.compo"); })) << lines();

    for (const char* copy : {"demo 2.compo", "sub/copy.compo"})
        EXPECT_TRUE(textOf(copy).contains("\"demo\"")) << copy;
    EXPECT_TRUE(textOf("sub/show.compo/.content").contains("\"show\""));
    EXPECT_EQ(textOf("sub/show.compo/inner/pic.txt"), "pic");
    // The originals stay where they were, and are other documents than the copies.
    EXPECT_TRUE(textOf("demo.compo").contains("\"demo\""));
    EXPECT_EQ(textOf("show.compo/inner/pic.txt"), "pic");
    onDataThread([&] {
        EXPECT_EQ(documentAt("demo.compo"), single);
        Document* copy = documentAt("demo 2.compo");
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, single);
    });
}

// What cannot be moved or cloned says why, and nothing moves.
TEST_F(DocumentMoves, MovesAndClonesThatCannotBeDoneReportWhyAndLeaveEverythingInPlace)
{
    const struct
    {
        const char* what;
        std::function<void()> ask;
        const char* report;
    } cases[] = {
        {"move into a folder that is not there", [&] { single->moveInto("Media/nowhere", "demo.compo"); },
         "error Could not find location for Media/nowhere"},
        {"clone into a folder that is not there", [&] { single->cloneTo("Media/nowhere/x.compo"); },
         "error Could not find location \"Media/nowhere/x.compo\""},
        {"move onto a taken name, asked where no one answers",
         [&] {
             onDataThread([&] {
                 tree.write("media/sub/demo.compo", compoDocument("taken"));
                 single->moveTo("Media/sub");
             });
         },
         nullptr},
    };
    for (const auto& c : cases)
    {
        log->clear();
        c.ask();
        onDataThread([] {});
        if (c.report != nullptr)
        {
            EXPECT_TRUE(eventually([&] { return log->count(c.report) > 0; })) << c.what << "\n" << lines();
        }
        EXPECT_TRUE(textOf("demo.compo").contains("\"demo\"")) << c.what;
        EXPECT_TRUE(exists(".versions/demo.compo.before")) << c.what;
        onDataThread([&] { EXPECT_EQ(documentAt("demo.compo"), single) << c.what; });
    }
    EXPECT_TRUE(textOf("sub/demo.compo").contains("taken"));

    // A document whose file went meanwhile is not moved.
    ASSERT_TRUE(media.getChildFile("demo.compo").deleteFile());
    log->clear();
    single->moveInto("Media/sub", "gone.compo");
    EXPECT_TRUE(eventually([&] { return log->count("error Could not move document demo.compo") > 0; })) << lines();
    EXPECT_FALSE(exists("sub/gone.compo"));
}

// A clone of a directory document refers to its own files: a reference to a
// file inside the original names the same file inside the clone, the one it
// shows and edits, also once the original is gone; a reference to a file
// outside the document names the same file as before.
TEST_F(DocumentMoves, AClonedDirectoryDocumentRefersToItsOwnFilesAndToTheSameFilesOutside)
{
    const juce::File album = media.getChildFile("album.tdoc");
    const juce::File copy = media.getChildFile("sub/album copy.tdoc");
    Document* original = nullptr;
    juce::String storedPath;
    onDataThread([&] {
        auto* mediaDirectory = dynamic_cast<kavel::CompositeFile*>(root().mediaDirectories.findChild("Media"));
        ASSERT_NE(mediaDirectory, nullptr);
        // Made and listed in one go on the data thread: no listing of the
        // media folder takes the new folder for a plain one meanwhile.
        tree.write("media/album.tdoc/inner/pic.txt", "pic");
        tree.write("media/beside.txt", "beside");
        original = new Document(album, filetest::TestPictureContent::getStaticClass());
        mediaDirectory->files.insertSorted(original);
        auto* content = new filetest::TestPictureContent();
        original->content.set(content, true);
        mediaDirectory->populate(data().getExecutionContext());
        original->populate(data().getExecutionContext());
        kavel::File* picture = fileAt("album.tdoc/inner/pic.txt");
        kavel::File* beside = fileAt("beside.txt");
        ASSERT_NE(picture, nullptr) << lines();
        ASSERT_NE(beside, nullptr) << lines();
        content->picture.setFile(picture);
        content->backdrop.setFile(beside);
        storedPath = content->picture.path.getValue();
        original->save({});
    });
    ASSERT_EQ(storedPath, "inner/pic.txt");

    original->cloneTo("Media/sub/album copy.tdoc");
    ASSERT_TRUE(eventually([&] { return documentAt("sub/album copy.tdoc") != nullptr; })) << lines();
    EXPECT_EQ(copy.getChildFile("inner/pic.txt").loadFileAsString(), "pic");
    const juce::String stored = copy.getChildFile(".content").loadFileAsString();
    EXPECT_TRUE(stored.contains("\"inner/pic.txt\"")) << stored;
    EXPECT_FALSE(stored.contains("album.tdoc")) << stored;

    // What the clone's references name, read from the copy as it opens now.
    const auto named = [&] {
        std::pair<juce::File, juce::File> files;
        onDataThread([&] {
            Document* clone = documentAt("sub/album copy.tdoc");
            ASSERT_NE(clone, nullptr);
            clone->reload(false);
            auto* content = dynamic_cast<filetest::TestPictureContent*>(clone->getContent());
            ASSERT_NE(content, nullptr) << lines();
            files = {content->picture.getNativeFile(), content->backdrop.getNativeFile()};
        });
        return files;
    };
    auto [picture, backdrop] = named();
    EXPECT_EQ(picture, copy.getChildFile("inner/pic.txt"));
    EXPECT_EQ(backdrop, media.getChildFile("beside.txt"));
    EXPECT_TRUE(copy.getChildFile("inner/pic.txt").replaceWithText("edited"));
    EXPECT_EQ(picture.loadFileAsString(), "edited");

    onDataThread([&] {
        qix::deleteRecursively(album);
        dynamic_cast<kavel::CompositeFile*>(root().mediaDirectories.findChild("Media"))->files.remove(original, true);
    });
    std::tie(picture, backdrop) = named();
    EXPECT_EQ(picture, copy.getChildFile("inner/pic.txt"));
    EXPECT_EQ(picture.loadFileAsString(), "edited");
    EXPECT_EQ(backdrop, media.getChildFile("beside.txt"));
}

// Moves posted from one thread and requests posted from another on the same
// documents: each posting thread takes the document's address as it was
// taken where the data thread moves it, never reading its owners meanwhile
// (run under ThreadSanitizer), and the data thread carries everything out.
TEST_F(DocumentMoves, MovesAndRequestsPostedFromTwoThreadsOnTheSameDocumentsAreCarriedOut)
{
    constexpr int repetitions = 20;
    constexpr int movesPerRepetition = 6;
    for (int repetition = 0; repetition < repetitions; ++repetition)
    {
        SCOPED_TRACE(repetition);
        std::thread moving([&] {
            for (int move = 0; move < movesPerRepetition; ++move)
            {
                const char* to = move % 2 == 0 ? "Media/sub" : "Media";
                single->moveInto(to, "demo.compo");
                folder->moveInto(to, "show.compo");
            }
        });
        std::thread asking([&] {
            for (int round = 0; round < movesPerRepetition; ++round)
                for (Document* document : {single, folder})
                {
                    document->addUser(nullptr);
                    document->checkIsUpToDate();
                    document->save({});
                    document->removeUser(nullptr);
                }
        });
        moving.join();
        asking.join();
        // What was posted before these two calls has been applied after them.
        onDataThread([] {});
        onDataThread([] {});
        ASSERT_TRUE(eventually([&] {
            return documentAt("demo.compo") == single && documentAt("show.compo") == folder
                   && single->numUsers.getValue() == 1 && folder->numUsers.getValue() == 1;
        })) << lines();
    }
    EXPECT_TRUE(textOf("demo.compo").contains("\"demo\""));
    EXPECT_TRUE(textOf("show.compo/.content").contains("\"show\""));
    EXPECT_EQ(textOf("show.compo/inner/pic.txt"), "pic");
    EXPECT_FALSE(exists("sub/demo.compo"));
    EXPECT_FALSE(exists("sub/show.compo"));
    EXPECT_EQ(countStarting("error"), 0) << lines();
}

// A name on Linux is bytes: names that are not UTF-8 are listed with names of
// their own, and the file of each is read, saved, moved and cloned under its
// exact bytes, never under the bytes of another name (here the UTF-8 of the
// code point that carries a Latin-1 byte, which is a file of its own).
TEST_F(DocumentMoves, FilesWhoseNamesAreNotUtf8AreOpenedSavedMovedAndClonedUnderTheirOwnBytes)
{
    const std::string folder = media.getChildFile("names").getFullPathName().toStdString();
    const std::string sub = media.getChildFile("sub").getFullPathName().toStdString();
    ASSERT_TRUE(media.getChildFile("names/.versions").createDirectory().wasOk());
    auto write = [](const std::string& path, const juce::String& text) {
        std::ofstream(path, std::ios::binary) << text.toStdString();
    };
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string latin = "caf\xe9.compo";
    const std::string decoy = "caf\xed\xb3\xa9.compo";
    const std::string utf8 = "caf\xc3\xa9.compo";
    const std::string pair = "\xff\xfe.txt";
    write(folder + "/" + latin, compoDocument("latin"));
    write(folder + "/.versions/" + latin + ".before", compoDocument("latin before"));
    write(folder + "/" + decoy, compoDocument("decoy"));
    write(folder + "/" + utf8, compoDocument("utf8"));
    write(folder + "/" + pair, "ff fe text");

    auto child = [&](const std::string& bytes) { return fileAt("names/" + qix::decodeNativeName(bytes)); };
    onDataThread([&] {
        // The media folder was listed before "names" was made, maybe within the
        // same second of its time: it is listed again.
        auto* mediaDirectory = dynamic_cast<kavel::CompositeFile*>(root().mediaDirectories.findChild("Media"));
        ASSERT_NE(mediaDirectory, nullptr);
        mediaDirectory->populate(data().getExecutionContext());
        auto* names = dynamic_cast<kavel::CompositeFile*>(fileAt("names"));
        ASSERT_NE(names, nullptr) << lines();
        names->populate(data().getExecutionContext());
        std::set<juce::String> listed;
        for (int i = 0; i < names->getNumChildren(); ++i)
            listed.insert(names->getChild(i)->getFriendlyName());
        EXPECT_EQ(listed, (std::set<juce::String>{qix::decodeNativeName(latin), qix::decodeNativeName(decoy),
                                                  qix::decodeNativeName(utf8), qix::decodeNativeName(pair)}));

        // The data file keeps its extension, its size and its bytes.
        auto* text = dynamic_cast<kavel::DataFile*>(child(pair));
        ASSERT_NE(text, nullptr) << lines();
        text->populate(data().getExecutionContext());
        EXPECT_EQ(text->getExtension(), "txt");
        EXPECT_EQ(text->size.getValue(), 10u);
        juce::String error;
        const auto stream = kavel::openNativeFileForReading(text->nativeFile.getValue(), error);
        ASSERT_NE(stream, nullptr) << error;
        EXPECT_EQ(stream->readEntireStreamAsString(), "ff fe text");

        // Each document opens with its own content, the Latin-1 one with its
        // version, and saves back in place.
        for (const auto& [bytes, label] :
             {std::pair{latin, "latin"}, std::pair{decoy, "decoy"}, std::pair{utf8, "utf8"}})
        {
            Document* document = dynamic_cast<Document*>(child(bytes));
            ASSERT_NE(document, nullptr) << label;
            document->addUser(nullptr);
            auto* content = dynamic_cast<kavel::Element*>(document->getContent());
            ASSERT_NE(content, nullptr) << label << lines();
            EXPECT_EQ(content->label.getValue(), label);
        }
        Document* document = dynamic_cast<Document*>(child(latin));
        EXPECT_EQ(document->listVersionNames(), juce::StringArray({"before"}));
        dynamic_cast<kavel::Element*>(document->getContent())->label.setValue("latin saved", true);
        document->save({});
    });
    EXPECT_NE(read(folder + "/" + latin).find("\"latin saved\""), std::string::npos) << lines();
    EXPECT_NE(read(folder + "/" + decoy).find("\"decoy\""), std::string::npos);

    // Moved and cloned through posted messages, each under its own bytes.
    onDataThread([&] {
        child(latin)->moveInto("Media/sub", qix::decodeNativeName(latin));
        child(pair)->moveInto("Media/sub", qix::decodeNativeName(pair));
        child(utf8)->cloneTo("Media/sub");
    });
    ASSERT_TRUE(eventually([&] {
        return fileAt("sub/" + qix::decodeNativeName(latin)) != nullptr
               && fileAt("sub/" + qix::decodeNativeName(pair)) != nullptr
               && fileAt("sub/" + qix::decodeNativeName(utf8)) != nullptr;
    })) << lines();
    EXPECT_NE(read(sub + "/" + latin).find("\"latin saved\""), std::string::npos);
    EXPECT_NE(read(sub + "/.versions/" + latin + ".before").find("latin before"), std::string::npos);
    EXPECT_EQ(read(sub + "/" + pair), "ff fe text");
    EXPECT_NE(read(sub + "/" + utf8).find("\"utf8\""), std::string::npos);
    std::set<std::string> left;
    for (const platform::FolderEntry& entry : platform::listFolder(folder))
        left.insert(entry.name);
    EXPECT_EQ(left, (std::set<std::string>{".versions", decoy, utf8}));
    EXPECT_EQ(platform::getFileKind(folder + "/.versions/" + latin + ".before"), platform::FileKind::missing);

    // A new name given by the user never holds the code points that carry
    // bytes: the mapping of names to bytes stays one to one.
    juce::String given;
    for (const juce::juce_wchar c : {juce::juce_wchar('x'), juce::juce_wchar(0xdce9), juce::juce_wchar('.'),
                                     juce::juce_wchar('t'), juce::juce_wchar('x'), juce::juce_wchar('t')})
        given += c;
    log->clear();
    onDataThread([&] { fileAt("sub/" + qix::decodeNativeName(pair))->moveInto("Media", given); });
    EXPECT_EQ(log->count(juce::String::fromUTF8(
                  "error The file name \"x\xc3\xa9.txt\" holds a surrogate code point (U+DCE9), which names no file")),
              1)
        << lines();
    EXPECT_EQ(read(sub + "/" + pair), "ff fe text");
    onDataThread([&] { child(decoy)->removeUser(nullptr); });
}

// A document that names a file whose name is not UTF-8 keeps that name's
// bytes in its text as escapes, and its text stays UTF-8: written as the
// code points that carry them, they made the whole document read as another
// encoding, every other accent of it garbled.
TEST_F(DocumentLife, AReferenceToAFileWhoseNameIsNotUtf8SavesAndReopensExactlyBesideOtherCharacters)
{
    const std::string latin = "caf\xe9.png";
    const juce::String caption = juce::String::fromUTF8("\xc3\x87"
                                                        "a co\xc3\xbb"
                                                        "te 5 \xe2\x82\xac");
    std::ofstream(media.getFullPathName().toStdString() + "/" + latin, std::ios::binary) << "png";
    const juce::File native = media.getChildFile("pictures.tdoc");
    juce::String path;
    onDataThread([&] {
        auto* mediaDirectory = dynamic_cast<kavel::CompositeFile*>(root().mediaDirectories.findChild("Media"));
        ASSERT_NE(mediaDirectory, nullptr);
        mediaDirectory->populate(data().getExecutionContext());
        kavel::File* picture = fileAt(qix::decodeNativeName(latin));
        ASSERT_NE(picture, nullptr) << lines();

        auto* document = new TestDocument(native, filetest::TestPictureContent::getStaticClass());
        root().mediaDirectories.files.insertSorted(document);
        auto* content = new filetest::TestPictureContent();
        content->caption.setValue(caption, false);
        document->content.set(content, true);
        content->picture.setFile(picture);
        path = content->picture.path.getValue();
        document->save({});
        root().mediaDirectories.files.remove(document, false);
    });
    EXPECT_TRUE(qix::holdsUndecodedBytes(path)) << path;

    std::ifstream in(native.getFullPathName().toStdString(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_TRUE(qix::isValidUtf8(text)) << text;
    EXPECT_NE(text.find("caf\\xe9.png"), std::string::npos) << text;

    onDataThread([&] {
        auto* document = new TestDocument(native, filetest::TestPictureContent::getStaticClass());
        root().mediaDirectories.files.insertSorted(document);
        ASSERT_TRUE(document->open({})) << lines();
        auto* content = dynamic_cast<filetest::TestPictureContent*>(document->getContent());
        ASSERT_NE(content, nullptr) << lines();
        EXPECT_EQ(content->caption.getValue(), caption);
        EXPECT_EQ(content->picture.path.getValue(), path);
        kavel::File* picture = content->picture.getTarget(true);
        ASSERT_NE(picture, nullptr) << lines();
        EXPECT_EQ(qix::getNativePath(picture->nativeFile.getValue()),
                  media.getFullPathName().toStdString() + "/" + latin);
        root().mediaDirectories.files.remove(document, false);
    });
    EXPECT_EQ(countStarting("error"), 0) << lines();
}

TEST_F(DocumentLife, TheHistoryPositionTellsWhetherThereAreUnsavedChanges)
{
    onDataThread([&] {
        auto* document =
            new TestDocument(tree.directory.getChildFile("media/H.tdoc"), TestDocumentContent::getStaticClass());
        root().mediaDirectories.files.insertSorted(document);
        qix::History& history = document->history;
        history.clear("Open H");
        const uint64_t edits = document->hasBeenEdited.getCount();

        history.add(new qix::DummyTransaction("First"));
        EXPECT_TRUE(document->hasUnsavedChanges.getValue());
        EXPECT_EQ(document->hasBeenEdited.getCount(), edits + 1);

        // Back at the origin: what the file holds.
        history.position.setValue(0, true);
        EXPECT_FALSE(document->hasUnsavedChanges.getValue());

        // A history cleared by "Clear history" has lost its origin.
        history.add(new qix::DummyTransaction("Second"));
        history.clear("Clear history");
        EXPECT_EQ(history.getPosition(), 0);
        EXPECT_TRUE(document->hasUnsavedChanges.getValue());
        root().mediaDirectories.files.removeByName("H.tdoc");
    });
}

TEST_F(DocumentLife, LoadingADocumentObjectMarksAnEmptyHistoryWithItsOpening)
{
    onDataThread([&] {
        TestDocument document(tree.directory.getChildFile("media/Loaded.tdoc"), TestDocumentContent::getStaticClass());
        ASSERT_TRUE(
            document.loadFromState(data().getExecutionContext(),
                                   *qix::State::parse(data().getExecutionContext(), "{name = \"Loaded\"}", "test")));
        ASSERT_EQ(document.history.getNumTransactions(), 1);
        EXPECT_EQ(document.history.getTransaction(0)->toString(), "Open Loaded.tdoc");
        EXPECT_EQ(document.history.getPosition(), 0);
        EXPECT_FALSE(document.hasUnsavedChanges.getValue());

        // A history that has entries keeps them.
        document.history.add(new qix::DummyTransaction("Edit"));
        ASSERT_TRUE(document.loadFromState(data().getExecutionContext(),
                                           *qix::State::parse(data().getExecutionContext(), "{}", "test")));
        EXPECT_EQ(document.history.getNumTransactions(), 2);
    });
}
} // namespace

// Documents on their own, outside the data tree.
namespace
{
class DocumentParts : public filetest::FileTest
{
};

TEST_F(DocumentParts, TheDocumentsEditableStatePassesToItsElement)
{
    TestDocument document(juce::File(), TestAnnotated::getStaticClass());
    auto* element = new TestAnnotated();
    document.content.set(element, true);
    const struct
    {
        int64_t documentState, elementBefore, elementAfter;
    } cases[] = {
        {active, requested, active},       {active, inactive, inactive},   {active, active, active},
        {inactive, active, requested},     {inactive, inactive, inactive}, {requested, active, requested},
        {requested, requested, requested},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.documentState) + " " + juce::String(c.elementBefore));
        document.editable.setValue(c.documentState == active ? inactive : active);
        element->editable.setValue(c.elementBefore);
        document.editable.setValue(c.documentState);
        EXPECT_EQ(element->editable.getValue(), c.elementAfter);
    }
}

TEST_F(DocumentParts, TheInformationNamesTheAuthorAndANonBlankDescription)
{
    TestDocument document(tree.write("Info.tdoc", textDocument("x")), TestDocumentContent::getStaticClass());
    const auto informationOf = [&](const juce::String& author, const juce::String& description) {
        document.author.setValue(author, false);
        document.description.setValue(description, false);
        qix::AttributedString information;
        document.getInformation(information);
        return information.getValue();
    };

    const juce::AttributedString both = informationOf("Ada", "Lights\nand sound");
    EXPECT_TRUE(both.getText().startsWith("Last Modification Time: "));
    EXPECT_TRUE(both.getText().endsWith("\nAuthor: Ada\nDescription:\nLights\nand sound\n")) << both.getText();
    const juce::String text = both.getText();
    const int authorAt = text.indexOf("Author: ");
    const int descriptionAt = text.indexOf("Description:");
    for (int i = 0; i < both.getNumAttributes(); ++i)
    {
        const auto& attribute = both.getAttribute(i);
        if (attribute.range.contains(authorAt) || attribute.range.contains(descriptionAt))
        {
            EXPECT_TRUE(attribute.font.isBold());
        }
        if (attribute.range.contains(authorAt + 8) || attribute.range.contains(text.indexOf("Lights")))
        {
            EXPECT_FALSE(attribute.font.isBold());
        }
        EXPECT_EQ(attribute.font.getHeight(), 12.0f);
    }

    EXPECT_FALSE(informationOf({}, " \n\t ").getText().contains("Author"));
    EXPECT_FALSE(informationOf({}, " \n\t ").getText().contains("Description"));
    EXPECT_TRUE(informationOf({}, " x ").getText().endsWith("Description:\n x \n"));
}

TEST_F(DocumentParts, ACompositionBecomesADocumentOfItsOwn)
{
    auto* composition = new filetest::TestImageLayerGenerator();
    std::unique_ptr<Document> document(Document::createDocumentFor(composition, "Made"));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->getClassName(), "Document(LayerGenerator)");
    EXPECT_EQ(document->getContent(), composition);
    EXPECT_EQ(document->name.getValue(), "Made");
    EXPECT_EQ(document->getOwner(), nullptr);
    EXPECT_EQ(document->getFriendlyName(), "Made");

    // Only compositions make documents, and only free ones.
    TestDocumentContent other;
    EXPECT_EQ(Document::createDocumentFor(&other, "No"), nullptr);
    EXPECT_EQ(Document::createDocumentFor(nullptr, "No"), nullptr);
    EXPECT_EQ(Document::createDocumentFor(composition, "Twice"), nullptr);
}
} // namespace

// Old project directories: their items become files of the directory.
namespace
{
class OldProjects : public filetest::FileTest
{
protected:
    // Reads the project directory's document state with a context that logs.
    qix::StatePtr read(const juce::File& directory, bool mayWrite)
    {
        qix::ExecutionContext context;
        context.addView(new filetest::ContextLogView(log));
        return Document::readDocumentState(directory, {}, context, mayWrite);
    }

    // Every entry below the folder, hidden ones included, sorted.
    static juce::StringArray everything(const juce::File& folder)
    {
        juce::StringArray names;
        for (const juce::DirectoryEntry& entry :
             juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFilesAndDirectories))
            names.add(entry.getFile().getRelativePathFrom(folder));
        names.sort(false);
        return names;
    }

    static juce::String project(const juce::String& items)
    {
        return "'ProjectContent {value = => 'Project {content = {items = {" + items
               + "}}, setup = => 'ContentProjectItem {content = => 'SetupContent {}}}}";
    }
};

TEST_F(OldProjects, ItemsBecomeFilesAndFoldersAndTheProjectNamesItsSetup)
{
    const juce::File directory = tree.directory.getChildFile("Old.project");
    tree.write("Old.project/.content",
               project("=> 'GroupProjectItem {items = {=> 'ContentProjectItem {label = \"A\", content = => "
                       "'LayerGeneratorContent {speed = 2}}}}, => 'ContentProjectItem {content = => "
                       "'RenderableContent {}}"));
    // An existing file of a name the export would write is left as it is.
    tree.write("Old.project/Content 2.scene", "mine");

    const qix::StatePtr state = read(directory, true);
    ASSERT_NE(state, nullptr) << log->get().joinIntoString("\n");
    EXPECT_EQ(everything(directory).joinIntoString(", "),
              ".content, Content 2.scene, Group 1, Group 1/A.compo, Setup.setup");
    EXPECT_EQ(directory.getChildFile("Content 2.scene").loadFileAsString(), "mine");
    EXPECT_TRUE(directory.getChildFile("Group 1/A.compo").loadFileAsString().contains("speed = 2"));

    const qix::StatePtr converted = state->findVariable("content");
    ASSERT_NE(converted, nullptr);
    const qix::StatePtr& projectState = converted->getPointedState();
    ASSERT_NE(projectState, nullptr);
    EXPECT_EQ(projectState->findVariable("content"), nullptr);
    EXPECT_EQ(projectState->findVariable("setup"), nullptr);
    ASSERT_NE(projectState->findVariable("currentSetup"), nullptr);
    EXPECT_EQ(projectState->findVariable("currentSetup")->getString(), "Setup.setup");
    EXPECT_EQ(state->findVariable("value"), nullptr);
}

TEST_F(OldProjects, LabelsThatAreNoPlainNameWriteNothingOutsideTheDirectory)
{
    const juce::File directory = tree.directory.getChildFile("deep/Old.project");
    tree.write(
        "deep/Old.project/.content",
        project("=> 'GroupProjectItem {label = \"../../Out\", items = {=> 'ContentProjectItem {label = "
                "\"../Escape\", content = => 'LayerGeneratorContent {}}}}, => 'ContentProjectItem {label = "
                "\"a/b\", content = => 'RenderableContent {}}, => 'ContentProjectItem {label = \"..\", content = "
                "=> 'RenderableContent {}}"));
    const juce::StringArray outsideBefore = everything(tree.directory.getChildFile("deep"));

    ASSERT_NE(read(directory, true), nullptr);
    // Only the project directory gained entries, under the names unlabelled items get.
    const auto withoutProject = [](juce::StringArray names) {
        juce::StringArray kept;
        for (const auto& name : names)
            if (!name.startsWith("Old.project"))
                kept.add(name);
        return kept;
    };
    EXPECT_EQ(withoutProject(everything(tree.directory.getChildFile("deep"))), withoutProject(outsideBefore));
    EXPECT_FALSE(tree.directory.getChildFile("Out").exists());
    EXPECT_TRUE(directory.getChildFile("Group 1/Content 1.compo").existsAsFile());
    EXPECT_TRUE(directory.getChildFile("Content 2.scene").existsAsFile());
    EXPECT_TRUE(directory.getChildFile("Content 3.scene").existsAsFile());
    int errors = 0;
    for (const auto& line : log->get())
        errors += line.startsWith("error") ? 1 : 0;
    EXPECT_EQ(errors, 4) << log->get().joinIntoString("\n");
}

// Labels starting with "~" are plain names: the framework would take them
// for home folders ("~" the user's own, "~root" another user's).
TEST_F(OldProjects, LabelsStartingWithATildeAreNamesInTheDirectory)
{
    const juce::File home = tree.directory.getChildFile("home");
    ASSERT_TRUE(home.createDirectory().wasOk());
    const char* const formerHome = std::getenv("HOME");
    const std::string keptHome = formerHome != nullptr ? formerHome : "";
    ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    const juce::File directory = tree.directory.getChildFile("Tilde.project");
    tree.write("Tilde.project/.content",
               project("=> 'GroupProjectItem {label = \"~\", items = {=> 'ContentProjectItem {label = \"~root\", "
                       "content = => 'LayerGeneratorContent {}}}}, => 'ContentProjectItem {label = \"~x\", "
                       "content = => 'RenderableContent {}}"));
    const qix::StatePtr state = read(directory, true);
    if (formerHome != nullptr)
        ::setenv("HOME", keptHome.c_str(), 1);
    else
        ::unsetenv("HOME");
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(everything(home).isEmpty()) << everything(home).joinIntoString("\n");
    const auto exists = [&directory](const char* name) {
        return juce::File::createFileWithoutCheckingPath(directory.getFullPathName() + "/" + name).existsAsFile();
    };
    EXPECT_TRUE(exists("~/~root.compo"));
    EXPECT_TRUE(exists("~x.scene"));
}

TEST_F(OldProjects, AProjectThatMayNotBeWrittenIsReadWithoutChangingItsFolder)
{
    const juce::File directory = tree.directory.getChildFile("Shipped.project");
    tree.write("Shipped.project/.content",
               project("=> 'ContentProjectItem {label = \"A\", content = => 'LayerGeneratorContent {}}"));
    const juce::StringArray before = everything(directory);
    const qix::StatePtr state = read(directory, false);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(everything(directory), before);
    ASSERT_NE(state->findVariable("content"), nullptr);
    EXPECT_NE(state->findVariable("content")->getPointedState()->findVariable("currentSetup"), nullptr);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
