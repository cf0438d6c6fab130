#include "KavelSDK/File/FileTestSupport.h"
#include "graphics/GLContextTestSupport.h"

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/Tool.h>
#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/Engine/RenderingEngine.h>
#include <KavelSDK/Engine/RenderingEngineTasks.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileMessages.h>
#include <KavelSDK/Project/Project.h>
#include <KavelSDK/Project/ProjectDocument.h>

#include <graphics/GraphicsConfiguration.h>

#include <qix/core/ClassRegistry.h>
#include <qix/state/ObjectSpaceMirrorer.h>
#include <qix/state/TransactionBuilder.h>
#include <qix/values/PixelGeometry.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using filetest::TestDocument;
using filetest::TestDocumentContent;
using kavel::Document;

// A document file whose content is a TestDocumentContent holding the text.
juce::String documentText(const juce::String& text)
{
    return "{softwareVersion = {majorVersion = 3, minorVersion = 1, buildRevision = 7}, content = => "
           "'TestDocumentContent {text = \""
           + text + "\"}, uiState = => {panel = 4}}";
}

// Documents of the data tree opened on the data service's thread, over files
// of a temporary folder.
class Documents : public filetest::FileTest
{
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        startDataService();
    }

    void TearDown() override
    {
        onDataThread([&] { documents.clear(); });
        program->stopDataService(kavel::KavelProgram::waitWithoutLimit);
        FileTest::TearDown();
    }

    // A document over the native file (relative to the temporary folder), in
    // the media directories of the data root; on the data thread only.
    TestDocument* addDocument(const juce::String& path)
    {
        auto* document = new TestDocument(tree.directory.getChildFile(path), TestDocumentContent::getStaticClass());
        root().mediaDirectories.files.insertSorted(document);
        documents.add(document);
        return document;
    }

    struct Opened
    {
        bool result = false;
        juce::String text;
        bool hasContent = false;
        juce::String path;
    };

    // Opens the document of that path on the data thread.
    Opened open(const juce::String& path, const juce::String& version = {},
                const std::function<void(TestDocument&)>& check = {})
    {
        Opened opened;
        onDataThread([&] {
            TestDocument* document = addDocument(path);
            opened.path = document->getPath();
            opened.result = document->open(version);
            if (auto* content = dynamic_cast<TestDocumentContent*>(document->getContent()))
            {
                opened.hasContent = true;
                opened.text = content->text.getValue();
            }
            if (check)
                check(*document);
        });
        return opened;
    }

    int countStarting(const juce::String& prefix)
    {
        int n = 0;
        for (const auto& line : log->get())
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }

    juce::Array<TestDocument*> documents;
};

TEST_F(Documents, TheGeneratedClassTypesTheContentAndCarriesItsClass)
{
    qix::Class* content = TestDocumentContent::getStaticClass();
    qix::Class* generated = qix::findTemplateClass("Document", content);
    ASSERT_NE(generated, nullptr);
    EXPECT_EQ(generated->getName(), "Document(TestDocumentContent)");
    EXPECT_FALSE(generated->isAbstract());
    EXPECT_EQ(generated->getBaseClass(), qix::findClass("Document"));
    EXPECT_EQ(generated->getClassAttribute("fileContent"), content);
    EXPECT_TRUE(qix::findClass("Document")->isAbstract());
    EXPECT_TRUE(qix::findClass("Document")->getBooleanAttribute("keepNameInFriendlyNames", false));

    // Document's members, then the state of the user interface and the content.
    const qix::Class* base = qix::findClass("Document");
    const int n = base->getNumVariables();
    ASSERT_EQ(generated->getNumVariables(), n + 2);
    const char* const own[] = {"name",     "author", "description", "hasBeenEdited", "hasUnsavedChanges",
                               "versions", "history"};
    const bool readOnly[] = {false, true, true, true, true, true, false};
    for (int i = 0; i < 7; ++i)
    {
        const auto* d = base->getVariableDeclaration(n - 7 + i);
        EXPECT_EQ(d->name, own[i]);
        EXPECT_EQ(d->readOnly, readOnly[i]) << own[i];
    }
    EXPECT_TRUE(base->findVariableDeclaration("history")->attributes.get("internal") != nullptr);
    EXPECT_EQ(generated->getVariableDeclaration(n)->name, "uiState");
    EXPECT_EQ(generated->getVariableDeclaration(n)->declaredClass->getName(), "State");
    const auto* contentDeclaration = generated->getVariableDeclaration(n + 1);
    EXPECT_EQ(contentDeclaration->name, "content");
    EXPECT_EQ(contentDeclaration->declaredClass->getName(), "OwnedPointer(TestDocumentContent)");
    EXPECT_TRUE(contentDeclaration->attributes.get("displayInElementTree") != nullptr);

    // Made by name: a document typed by its content, whose members are its own.
    std::unique_ptr<qix::Object> made(generated->createObject());
    auto* document = dynamic_cast<Document*>(made.get());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->getContentClass(), content);
    EXPECT_EQ(document->getExtension(), "tdoc");
    EXPECT_EQ(document->getVariable(n + 1), &document->content);
    EXPECT_EQ(document->content.getClass()->getName(), "OwnedPointer(TestDocumentContent)");
    EXPECT_EQ(qix::findClass("Document")->createObject(), nullptr);
}

TEST_F(Documents, TheNameIsTheNativeFileNameUpToItsLastDot)
{
    onDataThread([&] {
        TestDocument* document = addDocument("My.Show.tdoc");
        EXPECT_EQ(document->name.getValue(), "My.Show");
        EXPECT_EQ(document->getFriendlyName(), "My.Show.tdoc");
        EXPECT_EQ(document->getContentClass(), TestDocumentContent::getStaticClass());
        document->nativeFile.setValue(tree.directory.getChildFile("Other.tdoc"), true);
        EXPECT_EQ(document->name.getValue(), "Other");
    });
}

TEST_F(Documents, OpeningReadsTheEntriesAndBuildsTheContentInsideTheOpenScope)
{
    tree.write("Show.tdoc", documentText("hello"));
    const Opened opened = open("Show.tdoc", {}, [](TestDocument& document) {
        EXPECT_EQ(document.fileSoftwareVersion.toString(), "3.1.7");
        ASSERT_NE(document.uiState.getState(), nullptr);
        EXPECT_NE(document.uiState.getState()->findVariable("panel"), nullptr);
        EXPECT_EQ(document.getContent()->getOwner(), &document.content);
        EXPECT_TRUE(document.isContentLoaded());
    });
    EXPECT_TRUE(opened.result);
    ASSERT_TRUE(opened.hasContent);
    EXPECT_EQ(opened.text, "hello");
    EXPECT_EQ(log->count("scope Open document " + opened.path), 1);
    EXPECT_EQ(countStarting("error"), 0) << log->get().joinIntoString("\n");
    EXPECT_EQ(countStarting("warning"), 0) << log->get().joinIntoString("\n");
}

TEST_F(Documents, EntriesInAnyOrderAndASignatureOpenWithoutAWord)
{
    tree.write("Order.tdoc", "{content = => 'TestDocumentContent {text = \"first\"}, signature = \"x\", "
                             "softwareVersion = {majorVersion = 2}, uiState = => {}}");
    const Opened opened = open(
        "Order.tdoc", {}, [](TestDocument& document) { EXPECT_EQ(document.fileSoftwareVersion.toString(), "2.0.0"); });
    EXPECT_TRUE(opened.result);
    EXPECT_EQ(opened.text, "first");
    EXPECT_EQ(countStarting("error"), 0) << log->get().joinIntoString("\n");
    EXPECT_EQ(countStarting("warning"), 0) << log->get().joinIntoString("\n");
}

TEST_F(Documents, MissingAndBrokenFilesAreReportedAndLeaveNoContent)
{
    const struct
    {
        const char* name;
        const char* text; // nullptr: no file
        const char* expected;
    } cases[] = {
        {"Missing.tdoc", nullptr, " does not exists"},
        {"Garbage.tdoc", "{content = => 'TestDocumentContent {text = ", nullptr},
        {"Number.tdoc", "42", "Unrecognized document format"},
        {"Empty.tdoc", "{softwareVersion = {majorVersion = 1}, uiState = => {}}", "Could not find document content"},
        {"Unknown.tdoc", "=> 'NoSuchClassAnywhere {text = \"x\"}", "Unrecognized document format"},
        {"Foreign.tdoc", "{content = => 'TestAnnotated {}}", ", not a TestDocumentContent"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        log->clear();
        if (c.text != nullptr)
            tree.write(c.name, c.text);
        const Opened opened = open(c.name);
        EXPECT_FALSE(opened.result);
        EXPECT_FALSE(opened.hasContent);
        EXPECT_EQ(log->count("scope Open document " + opened.path), 1);
        EXPECT_GE(countStarting("error"), 1);
        if (c.expected != nullptr)
        {
            bool found = false;
            for (const auto& line : log->get())
                found = found || (line.startsWith("error") && line.endsWith(c.expected));
            EXPECT_TRUE(found) << log->get().joinIntoString("\n");
        }
    }
}

TEST_F(Documents, AnUnknownTopLevelEntryIsWarnedAboutAndTheContentStillLoads)
{
    tree.write("Extra.tdoc", "{content = => 'TestDocumentContent {text = \"kept\"}, foo = 3}");
    const Opened opened = open("Extra.tdoc");
    EXPECT_FALSE(opened.result);
    EXPECT_EQ(opened.text, "kept");
    bool warned = false;
    for (const auto& line : log->get())
        warned =
            warned
            || (line.startsWith("warning") && line.contains("Unknown variable foo in Document(TestDocumentContent)"));
    EXPECT_TRUE(warned) << log->get().joinIntoString("\n");
}

TEST_F(Documents, OlderFormsOpen)
{
    // The single-object form, and the form wrapped in a "FileContent".
    tree.write("Single.tdoc", "=> 'TestDocumentContent {text = \"single\"}");
    EXPECT_EQ(open("Single.tdoc").text, "single");
    tree.write("Wrapped.tdoc", "'FileContent {object = {content = => 'TestDocumentContent {text = \"wrapped\"}}}");
    const Opened wrapped = open("Wrapped.tdoc");
    EXPECT_TRUE(wrapped.result);
    EXPECT_EQ(wrapped.text, "wrapped");
    tree.write("Value.tdoc", "{value = => 'TestDocumentContent {text = \"value\"}}");
    EXPECT_EQ(open("Value.tdoc").text, "value");
}

TEST_F(Documents, ADirectoryDocumentReadsItsContentOrANamedVersion)
{
    tree.write("Folder.tdoc/.content", documentText("current"));
    tree.write("Folder.tdoc/.versions/beforeShow", documentText("earlier"));
    const Opened current = open("Folder.tdoc", {}, [&](TestDocument& document) {
        EXPECT_TRUE(document.isStoredAsDirectory());
        EXPECT_EQ(document.getContentFile(), tree.directory.getChildFile("Folder.tdoc/.content"));
    });
    EXPECT_EQ(current.text, "current");
    const Opened version = open("Folder.tdoc", "beforeShow");
    EXPECT_TRUE(version.result);
    EXPECT_EQ(version.text, "earlier");
    EXPECT_EQ(log->count("scope Open document " + version.path + " (version beforeShow)"), 1);
}

TEST_F(Documents, AUserOpensTheDocumentAndTheLastOneGoneClosesIt)
{
    tree.write("Used.tdoc", documentText("used"));
    juce::String path;
    TestDocument* document = nullptr;
    onDataThread([&] {
        document = addDocument("Used.tdoc");
        path = document->getPath();
        document->addUser(nullptr);
    });
    onDataThread([&] {
        auto* content = dynamic_cast<TestDocumentContent*>(document->getContent());
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->text.getValue(), "used");
        document->hasUnsavedChanges.setValue(true, true);
        document->removeUser(nullptr);
    });
    onDataThread([&] {
        EXPECT_FALSE(document->isContentLoaded());
        EXPECT_FALSE(document->hasUnsavedChanges.getValue());
    });
    EXPECT_EQ(log->count("scope Open document " + path), 1);
    EXPECT_EQ(log->count("scope Close document " + path), 1);
}

TEST_F(Documents, TheDescriptionToolOfTheContentGivesAuthorAndDescription)
{
    qix::Class* documentClass = qix::findTemplateClass("Document", filetest::TestAnnotated::getStaticClass());
    ASSERT_NE(documentClass, nullptr);
    tree.write("Described.tdoc", "{content = => 'TestAnnotated {loading = 2, tools = {=> 'DescriptionTool {author = "
                                 "\"Ada\", description = \"Lights\nand sound\"}}}}");
    onDataThread([&] {
        auto* document =
            new TestDocument(tree.directory.getChildFile("Described.tdoc"), filetest::TestAnnotated::getStaticClass());
        root().mediaDirectories.files.insertSorted(document);
        documents.add(document);
        EXPECT_TRUE(document->open({})) << log->get().joinIntoString("\n");
        EXPECT_EQ(document->author.getValue(), "Ada");
        EXPECT_EQ(document->description.getValue(), "Lights\nand sound");
        auto* element = dynamic_cast<kavel::Element*>(document->getContent());
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->loading.getValue(), qix::ActivationState::active);
    });
}

TEST_F(Documents, WithoutARenderingServiceGraphicsUsersAreNotCounted)
{
    tree.write("Shown.tdoc", documentText("shown"));
    onDataThread([&] {
        auto* document = new Document(tree.directory.getChildFile("Shown.tdoc"), TestDocumentContent::getStaticClass());
        root().mediaDirectories.files.insertSorted(document);
        document->addGraphicsUser();
        document->addGraphicsUser();
        document->removeGraphicsUser();
        EXPECT_EQ(document->numGraphicsUsers.getValue(), 0);
        root().mediaDirectories.files.removeByName("Shown.tdoc");
    });
    EXPECT_EQ(countStarting("scope addGraphicsUser"), 0);
}

// The data service on its own thread and the rendering service on its own,
// with its whole start: one small window, the graphics context, the standard
// resources, the devices and the engine the tests work in. No previews are
// computed behind the tests' backs.
class DocumentGraphicsUsers : public filetest::FileTest
{
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        ASSERT_TRUE(graphicstest::keepServerUp().isOpen()) << "no X display";
        program->renderingWithWindows = true;
        program->fullRenderingStart = true;
        program->adjustEngineConfiguration = [](kavel::EngineConfiguration& configuration) {
            configuration.general.enableAutomaticPreviews.setValue(false, true);
            ASSERT_EQ(configuration.graphicsWindows.size(), 1);
            qix::PixelRectangle(0, 0, 64, 48).copyTo(configuration.graphicsWindows.getElement(0)->bounds);
        };
        program->createServices(false, false);
        program->dataService.get()->getExecutionContext().addView(new filetest::ContextLogView(log));
        ASSERT_TRUE(program->startDataService({}, {}));
        ASSERT_TRUE(program->startRenderingService(true));
        rendering().getExecutionContext().addView(new filetest::ContextLogView(log));
        rendering().runOnServiceThread(
            [&] { engine = dynamic_cast<kavel::RenderingEngine*>(rendering().engineSpace.getEngine()); });
        ASSERT_NE(engine, nullptr) << "the service's whole start";
    }

    void TearDown() override
    {
        program->stopRenderingService(true, kavel::KavelProgram::waitWithoutLimit);
        program->stopDataService(kavel::KavelProgram::waitWithoutLimit);
        FileTest::TearDown();
    }

    kavel::RenderingService& rendering() { return *program->rendering(); }

    // The engine the service's start made; it stays the service's until its
    // stop, which reports into its issues.
    kavel::RenderingEngine* engine = nullptr;

    // The graphics users of the document's copy on the rendering side; -1
    // while there is no copy.
    int64_t copiedGraphicsUsers(const juce::String& name)
    {
        int64_t count = -1;
        rendering().runOnServiceThread([&] {
            auto* copy = dynamic_cast<kavel::DataRootDirectory*>(rendering().dataSpace.getDataRoot());
            if (auto* document =
                    copy != nullptr ? dynamic_cast<Document*>(copy->mediaDirectories.findChild(name)) : nullptr)
                count = document->numGraphicsUsers.getValue();
        });
        return count;
    }

    // Waits, a bounded time, for the line to be logged.
    bool waitFor(const juce::String& line)
    {
        for (int i = 0; i < 1000; ++i)
        {
            if (log->count(line) > 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

TEST_F(DocumentGraphicsUsers, TheRenderingThreadCountsAndNeverGoesBelowZero)
{
    rendering().runOnServiceThread([&] {
        Document document(tree.directory.getChildFile("Show.tdoc"), TestDocumentContent::getStaticClass());
        document.addGraphicsUser();
        document.addGraphicsUser();
        document.removeGraphicsUser();
        EXPECT_EQ(document.numGraphicsUsers.getValue(), 1);
        document.removeGraphicsUser();
        document.removeGraphicsUser();
        EXPECT_EQ(document.numGraphicsUsers.getValue(), 0);
    });
    const juce::StringArray expected = {"scope addGraphicsUser Show.tdoc 1", "scope addGraphicsUser Show.tdoc 2",
                                        "scope removeGraphicsUser Show.tdoc 1", "scope removeGraphicsUser Show.tdoc 0",
                                        "scope removeGraphicsUser called when no Graphics User !!!Show.tdoc 0"};
    juce::StringArray scopes;
    for (const auto& line : log->get())
        if (line.contains("GraphicsUser"))
            scopes.add(line);
    EXPECT_EQ(scopes, expected);
}

// The rendering side's copy of the data tree: the root, then what is added
// to it on the data side, reaches the rendering service's "data" space.
TEST_F(DocumentGraphicsUsers, TheDataTreeIsMirroredIntoTheRenderingServicesDataSpace)
{
    const auto copiedRootHas = [&](const juce::String& documentName) {
        for (int i = 0; i < 1000; ++i)
        {
            bool found = false;
            rendering().runOnServiceThread([&] {
                auto* copy = dynamic_cast<kavel::DataRootDirectory*>(rendering().dataSpace.getDataRoot());
                found = copy != nullptr
                        && (documentName.isEmpty() || copy->mediaDirectories.findChild(documentName) != nullptr);
            });
            if (found)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    EXPECT_TRUE(copiedRootHas({}));

    tree.write("Mirrored.tdoc", documentText("mirrored"));
    program->dataService.get()->runOnServiceThread([&] {
        auto& root = static_cast<kavel::DataRootDirectory&>(*data().dataSpace.getRootObject());
        root.mediaDirectories.files.insertSorted(
            new Document(tree.directory.getChildFile("Mirrored.tdoc"), TestDocumentContent::getStaticClass()));
    });
    EXPECT_TRUE(copiedRootHas("Mirrored.tdoc"));

    // An edit of the copy goes back to the data service as a transaction.
    Document* original = nullptr;
    program->dataService.get()->runOnServiceThread([&] {
        auto& root = static_cast<kavel::DataRootDirectory&>(*data().dataSpace.getRootObject());
        original = dynamic_cast<Document*>(root.mediaDirectories.findChild("Mirrored.tdoc"));
        ASSERT_NE(original, nullptr);
        EXPECT_TRUE(original->open({}));
    });
    const auto copiedText = [&] {
        juce::String text;
        rendering().runOnServiceThread([&] {
            auto* copy = dynamic_cast<kavel::DataRootDirectory*>(rendering().dataSpace.getDataRoot());
            auto* document =
                copy != nullptr ? dynamic_cast<Document*>(copy->mediaDirectories.findChild("Mirrored.tdoc")) : nullptr;
            if (auto* content =
                    document != nullptr ? dynamic_cast<TestDocumentContent*>(document->getContent()) : nullptr)
            {
                text = content->text.getValue();
                if (text == "mirrored")
                {
                    const qix::ScopedTransaction edit("Edit on the rendering side", &content->text);
                    content->text.setValue("edited there", true);
                }
            }
        });
        return text;
    };
    juce::String originalText;
    for (int i = 0; i < 1000 && originalText != "edited there"; ++i)
    {
        copiedText();
        program->dataService.get()->runOnServiceThread([&] {
            if (auto* content = dynamic_cast<TestDocumentContent*>(original->getContent()))
                originalText = content->text.getValue();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(originalText, "edited there");

    program->dataService.get()->runOnServiceThread([&] {
        static_cast<kavel::DataRootDirectory&>(*data().dataSpace.getRootObject())
            .mediaDirectories.files.removeByName("Mirrored.tdoc");
    });
}

// A user added on the data thread to a document whose copy has not reached
// the rendering side yet is counted once, on the copy, when it arrives.
TEST_F(DocumentGraphicsUsers, AnAddPostedBeforeTheCopyExistsIsCountedOnceOnTheCopy)
{
    tree.write("Early.tdoc", documentText("early"));
    Document* original = nullptr;
    program->dataService.get()->runOnServiceThread([&] {
        auto& root = static_cast<kavel::DataRootDirectory&>(*data().dataSpace.getRootObject());
        original = new Document(tree.directory.getChildFile("Early.tdoc"), TestDocumentContent::getStaticClass());
        root.mediaDirectories.files.insertSorted(original);
        original->addGraphicsUser();
        // The copy follows the add in the rendering service's queue. Left to
        // the mirror's own pace, the copy would come only after a rendering
        // side without windows had run through every retry.
        data().dataSpace.getMirrorer()->flush();
    });
    const auto copiedCount = [&] { return copiedGraphicsUsers("Early.tdoc"); };
    const auto waitForCount = [&](int64_t wanted) {
        for (int i = 0; i < 1000; ++i)
        {
            if (copiedCount() == wanted)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    EXPECT_TRUE(waitForCount(1));
    // Later mirror rounds count nothing more.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(copiedCount(), 1);
    EXPECT_EQ(log->count("scope addGraphicsUser Early.tdoc 1"), 1);
    EXPECT_EQ(log->count("scope addGraphicsUser Early.tdoc 2"), 0);

    program->dataService.get()->runOnServiceThread([&] {
        EXPECT_EQ(original->numGraphicsUsers.getValue(), 0) << "the data side never counts";
        original->removeGraphicsUser();
    });
    EXPECT_TRUE(waitForCount(0));
    program->dataService.get()->runOnServiceThread([&] {
        static_cast<kavel::DataRootDirectory&>(*data().dataSpace.getRootObject())
            .mediaDirectories.files.removeByName("Early.tdoc");
    });
}

// The data thread held up right after the add, as on a loaded machine, while
// the rendering side steps on: before its next mirror round the add has gone
// through more steps than it may retry. It is still counted once, on the copy.
TEST_F(DocumentGraphicsUsers, AnAddWhoseDataThreadIsHeldUpIsStillCountedOnTheCopy)
{
    tree.write("Held.tdoc", documentText("held"));
    program->dataService.get()->runOnServiceThread([&] {
        auto& root = static_cast<kavel::DataRootDirectory&>(*data().dataSpace.getRootObject());
        auto* original = new Document(tree.directory.getChildFile("Held.tdoc"), TestDocumentContent::getStaticClass());
        root.mediaDirectories.files.insertSorted(original);
        original->addGraphicsUser();
        // Each call waits for a step of its own on the rendering side.
        for (int64_t i = 0; i <= kavel::AddGraphicsUserDocumentMessage::maximumNumFailures + 10; ++i)
            rendering().runOnServiceThread([] {});
    });
    const auto copiedCount = [&] { return copiedGraphicsUsers("Held.tdoc"); };
    int64_t count = copiedCount();
    for (int i = 0; i < 1000 && count != 1; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        count = copiedCount();
    }
    EXPECT_EQ(count, 1) << log->get().joinIntoString("\n");
    EXPECT_EQ(log->count("error Something went wrong while trying to synchronize number of graphics users in "
                         "rendering service"),
              0);
    EXPECT_EQ(log->count("scope addGraphicsUser Held.tdoc 1"), 1);

    program->dataService.get()->runOnServiceThread([&] {
        static_cast<kavel::DataRootDirectory&>(*data().dataSpace.getRootObject())
            .mediaDirectories.files.removeByName("Held.tdoc");
    });
}

// A document opened on the data side is shown with the engine through its
// copy on the rendering side while that copy has graphics users.
TEST_F(DocumentGraphicsUsers, AMirroredDocumentIsShownWithTheEngineWhileItHasGraphicsUsers)
{
    tree.write("Shown.tdoc", "{content = => 'TestAnnotated {loading = 2}}");
    program->dataService.get()->runOnServiceThread([&] {
        auto& root = static_cast<kavel::DataRootDirectory&>(*data().dataSpace.getRootObject());
        auto* document =
            new Document(tree.directory.getChildFile("Shown.tdoc"), filetest::TestAnnotated::getStaticClass());
        root.mediaDirectories.files.insertSorted(document);
        EXPECT_TRUE(document->open({})) << log->get().joinIntoString("\n");
    });

    const auto onCopy = [&](const std::function<void(Document&, kavel::Element&)>& call) {
        bool found = false;
        rendering().runOnServiceThread([&] {
            auto* copy = dynamic_cast<kavel::DataRootDirectory*>(rendering().dataSpace.getDataRoot());
            auto* document =
                copy != nullptr ? dynamic_cast<Document*>(copy->mediaDirectories.findChild("Shown.tdoc")) : nullptr;
            auto* content = document != nullptr ? dynamic_cast<kavel::Element*>(document->getContent()) : nullptr;
            if (content == nullptr)
                return;
            found = true;
            call(*document, *content);
        });
        return found;
    };
    const auto isRegistered = [&](const kavel::Element& element) {
        kavel::ElementSelection& updated = engine->renderingContext.updatedElements;
        updated.update();
        for (int i = 0; i < updated.size(); ++i)
            if (updated.getElement(i) == &element)
                return true;
        return false;
    };
    bool copied = false;
    for (int i = 0; i < 1000 && !copied; ++i)
    {
        copied = onCopy([](Document&, kavel::Element&) {});
        if (!copied)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(copied);

    onCopy([&](Document& document, kavel::Element& content) {
        document.addGraphicsUser();
        EXPECT_TRUE(content.isLoaded());
        EXPECT_TRUE(content.isActive());
        EXPECT_EQ(document.activeContent.get(), &content);
        EXPECT_TRUE(isRegistered(content));
        document.removeGraphicsUser();
        EXPECT_FALSE(content.isActive());
        EXPECT_FALSE(content.isLoaded());
        EXPECT_EQ(document.activeContent.get(), nullptr);
        EXPECT_FALSE(isRegistered(content));
    });
    program->dataService.get()->runOnServiceThread([&] {
        static_cast<kavel::DataRootDirectory&>(*data().dataSpace.getRootObject())
            .mediaDirectories.files.removeByName("Shown.tdoc");
    });
}

// An unsaved project document goes with its last user: when that user is
// the current-project reference being set aside, the document goes while the
// reference is still telling its old target (it was read after it was freed).
TEST_F(DocumentGraphicsUsers, AnUnsavedCurrentProjectSetAsideGoesWithItsLastUser)
{
    program->dataService.get()->runOnServiceThread([&] {
        auto& root = static_cast<kavel::DataRootDirectory&>(*data().dataSpace.getRootObject());
        auto* document = new kavel::ProjectDocument(juce::File("/nowhere/Show.project"));
        root.unsavedDocuments.append(document, true);
        auto* project = dynamic_cast<kavel::Project*>(kavel::Project::getStaticClass()->createObject());
        ASSERT_NE(project, nullptr);
        document->content.set(project, true);
        root.setCurrentProjectFile(document);
        EXPECT_EQ(root.getCurrentProjectFile(), document);
        EXPECT_EQ(document->numUsers.getValue(), 1);
        root.setCurrentProjectFile(nullptr);
        EXPECT_EQ(root.getCurrentProjectFile(), nullptr);
        EXPECT_EQ(root.unsavedDocuments.size(), 0);
    });
}

// The current project chosen on the data side is shown on the rendering side:
// the copy of its document gets the graphics user and its project is active,
// also when the mirror names the document before its copy has arrived; set
// aside, the copy loses both.
TEST_F(DocumentGraphicsUsers, TheCurrentProjectIsShownOnTheRenderingSide)
{
    struct Shown
    {
        int users = -1;
        bool active = false;
        bool operator==(const Shown&) const = default;
    };
    kavel::ProjectDocument* original = nullptr;
    program->dataService.get()->runOnServiceThread([&] {
        auto& root = static_cast<kavel::DataRootDirectory&>(*data().dataSpace.getRootObject());
        original = new kavel::ProjectDocument(juce::File("/nowhere/Show.project"));
        root.unsavedDocuments.append(original, true);
        auto* project = dynamic_cast<kavel::Project*>(kavel::Project::getStaticClass()->createObject());
        ASSERT_NE(project, nullptr);
        original->content.set(project, true);
        root.setCurrentProjectFile(original);
    });
    // The copy of the document, found through the copied tree's unsaved documents.
    const auto shownOnCopy = [&] {
        Shown shown;
        rendering().runOnServiceThread([&] {
            auto* copy = dynamic_cast<kavel::DataRootDirectory*>(rendering().dataSpace.getDataRoot());
            if (copy == nullptr || copy->unsavedDocuments.size() != 1)
                return;
            auto* document = dynamic_cast<kavel::Document*>(copy->unsavedDocuments.getElement(0));
            if (document == nullptr)
                return;
            shown.users = static_cast<int>(document->numGraphicsUsers.getValue());
            auto* project = dynamic_cast<kavel::Element*>(document->getContent());
            shown.active = project != nullptr && project->isActive();
        });
        return shown;
    };
    const auto waitUntilShown = [&](const Shown& expected) {
        Shown shown;
        for (int i = 0; i < 1000 && !(shown == expected); ++i)
        {
            shown = shownOnCopy();
            if (!(shown == expected))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return shown;
    };
    Shown shown = waitUntilShown({1, true});
    EXPECT_EQ(shown.users, 1);
    EXPECT_TRUE(shown.active);

    program->dataService.get()->runOnServiceThread([&] {
        auto& root = static_cast<kavel::DataRootDirectory&>(*data().dataSpace.getRootObject());
        // Another user keeps the unsaved document in the tree.
        original->addUser(nullptr);
        root.setCurrentProjectFile(nullptr);
    });
    shown = waitUntilShown({0, false});
    EXPECT_EQ(shown.users, 0);
    EXPECT_FALSE(shown.active);
    program->dataService.get()->runOnServiceThread([&] { original->removeUser(nullptr); });
}

// A file queued for a preview on the data side wakes the engine's paused
// previews task once the queue reaches the rendering side.
TEST_F(DocumentGraphicsUsers, AFileQueuedOnTheDataSideResumesTheEnginesPreviews)
{
    kavel::ComputeFilePreviewsTask* previews = nullptr;
    rendering().runOnServiceThread([&] {
        previews = new kavel::ComputeFilePreviewsTask();
        engine->tasks.tasks.append(previews, true);
        previews->paused.setValue(true, true);
    });
    ASSERT_NE(previews, nullptr);
    tree.write("Still.tdoc", documentText("still"));
    program->dataService.get()->runOnServiceThread([&] {
        auto& root = static_cast<kavel::DataRootDirectory&>(*data().dataSpace.getRootObject());
        auto* document = new Document(tree.directory.getChildFile("Still.tdoc"), TestDocumentContent::getStaticClass());
        root.mediaDirectories.files.insertSorted(document);
        root.addFileToPreview(document);
    });
    bool paused = true;
    for (int i = 0; i < 1000 && paused; ++i)
    {
        rendering().runOnServiceThread([&] { paused = previews->paused.getValue(); });
        if (paused)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(paused);
    rendering().runOnServiceThread([&] { engine->tasks.tasks.remove(previews, true); });
    program->dataService.get()->runOnServiceThread([&] {
        static_cast<kavel::DataRootDirectory&>(*data().dataSpace.getRootObject())
            .mediaDirectories.files.removeByName("Still.tdoc");
    });
}

TEST_F(DocumentGraphicsUsers, AnAddForADocumentTheRenderingSideNeverGetsIsRetriedThenReported)
{
    tree.write("Far.tdoc", documentText("far"));
    kavel::Document* document = nullptr;
    program->dataService.get()->runOnServiceThread([&] {
        // No copy of the tree reaches the rendering side any more.
        data().dataSpace.removeMirror();
        auto& root = static_cast<kavel::DataRootDirectory&>(*data().dataSpace.getRootObject());
        document = new Document(tree.directory.getChildFile("Far.tdoc"), TestDocumentContent::getStaticClass());
        root.mediaDirectories.files.insertSorted(document);
        document->addGraphicsUser();
        document->removeGraphicsUser();
    });
    EXPECT_TRUE(waitFor(
        "error Something went wrong while trying to synchronize number of graphics users in rendering service"));
    // The data side never counts.
    program->dataService.get()->runOnServiceThread([&] {
        EXPECT_EQ(document->numGraphicsUsers.getValue(), 0);
        static_cast<kavel::DataRootDirectory&>(*data().dataSpace.getRootObject())
            .mediaDirectories.files.removeByName("Far.tdoc");
    });
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
