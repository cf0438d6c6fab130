#include "KavelSDK/File/StartedDataTestSupport.h"

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Element/ElementAddress.h>
#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileMessages.h>
#include <KavelSDK/File/FileReference.h>
#include <KavelSDK/Renderable/Scene.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectWeakPointer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using filetest::TestDocument;

// An element naming a file.
class ImportPicture : public kavel::Element
{
public:
    kavel::FileReference picture;

    QIX_CLASS(ImportPicture, Element, .members = {{QIX_MEMBER(picture)}})
};

// A renderer of one layer: its category's visit, and the target it renders to.
class ImportRenderer : public kavel::Element
{
public:
    qix::WeakPointer<kavel::Element> target;

    void accept(kavel::ElementVisitor& visitor) override { visitor.visitSingleLayerRenderer(*this); }

    QIX_CLASS(ImportRenderer, Element, .members = {{QIX_MEMBER(target)}})
};

// Annotated, as the elements an element address designates are.
class ImportGroup : public kavel::AnnotatedElement
{
public:
    qix::OwnedVector<kavel::Element> items;

    QIX_CLASS(ImportGroup, AnnotatedElement, .members = {{QIX_MEMBER(items)}})
};

class ImportTestLibrary : public filetest::StartedDataTestLibrary
{
public:
    ImportTestLibrary()
    {
        declare<ImportPicture>();
        declare<ImportRenderer>();
        declare<ImportGroup>();
    }
};

template <class T>
T* labelled(const juce::String& label)
{
    auto* element = new T();
    element->label.setValue(label, false);
    return element;
}

// Documents of the media directory "Bedrock" (folder "bedrock") imported into
// the group of a target document.
class DocumentImport : public filetest::StartedDataTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new ImportTestLibrary(); }

    void SetUp() override
    {
        StartedDataTest::SetUp();
        bedrock = folder("bedrock");
        tree.write("bedrock/Scenes/Textures/a.png", "a");
        tree.write("bedrock/elsewhere/x.png", "x");
        outside = tree.write("outside/b.png", "b");
        startWithMedia({"Bedrock"});
        onDataThread([&] {
            auto* scenes = dynamic_cast<kavel::CompositeFile*>(root().findFile("Bedrock/Scenes"));
            ASSERT_NE(scenes, nullptr);
            target = makeDocument(*scenes, "target.kimp", "target");
            localCamera = labelled<ImportPicture>("local camera");
            target->items.append(localCamera, true);
            auto* elsewhere = makeDocument(*scenes, "elsewhere.kimp", "elsewhere");
            outsideCamera = labelled<ImportPicture>("outside camera");
            elsewhere->items.append(outsideCamera, true);
        });
    }

    // A document of the folder holding a group, loaded; on the data thread.
    ImportGroup* makeDocument(kavel::CompositeFile& folder, const juce::String& name, const juce::String& label)
    {
        auto* document =
            new TestDocument(bedrock.getChildFile("Scenes").getChildFile(name), ImportGroup::getStaticClass());
        folder.files.insertSorted(document);
        auto* group = labelled<ImportGroup>(label);
        document->content.set(group, true);
        // On the disk, so that a listing of the folder keeps it.
        document->save({});
        return group;
    }

    // Writes the source document: a renderer of the outside camera, one of an
    // element of its own, and pictures storing the paths as they are given;
    // the document of the tree over it is not loaded, so that the file is
    // read from the disk.
    void writeSource(const juce::StringArray& paths)
    {
        onDataThread([&] {
            auto* scenes = dynamic_cast<kavel::CompositeFile*>(root().findFile("Bedrock/Scenes"));
            ASSERT_NE(scenes, nullptr);
            makeDocument(*scenes, "source.kimp", "original");
            source = dynamic_cast<kavel::Document*>(scenes->findChild("source.kimp"));
            ASSERT_NE(source, nullptr);
            source->unloadContent();
            const auto quoted = [](const juce::String& text) {
                return "\"" + text.replace("\\", "\\\\").replace("\"", "\\\"") + "\"";
            };
            juce::String text = "{softwareVersion = {majorVersion = 3}, content = => 'ImportGroup @5eed000000000001 "
                                "{label = \"original\", items = {"
                                "=> 'ImportPicture @5eed000000000002 {label = \"inner camera\"}, "
                                "=> 'ImportRenderer @5eed000000000003 {label = \"to outside\", target = {\"data\", -> @"
                                + juce::String::toHexString(static_cast<juce::int64>(outsideCamera->getUid()))
                                + "}}, => 'ImportRenderer @5eed000000000004 {label = \"to inner\", "
                                  "target = {\"data\", -> @5eed000000000002}}";
            for (const auto& path : paths)
                text << ", => 'ImportPicture {label = " << quoted(path) << ", picture = {path = " << quoted(path)
                     << "}}";
            text << "}}}";
            ASSERT_TRUE(sourceFile().replaceWithText(text));
        });
    }

    juce::File sourceFile() const { return bedrock.getChildFile("Scenes/source.kimp"); }

    // The imported group at the index of the target's items; on the data thread.
    ImportGroup* importedAt(int index) { return dynamic_cast<ImportGroup*>(target->items.getElement(index)); }

    // The picture paths of an imported group, by label.
    static juce::String pathLabelled(ImportGroup& group, const juce::String& label)
    {
        for (int i = 0; i < group.items.size(); ++i)
            if (auto* picture = dynamic_cast<ImportPicture*>(group.items.getElement(i));
                picture != nullptr && picture->label.getValue() == label)
                return picture->picture.path.getValue();
        return "<none>";
    }

    static ImportRenderer* rendererLabelled(ImportGroup& group, const juce::String& label)
    {
        for (int i = 0; i < group.items.size(); ++i)
            if (auto* renderer = dynamic_cast<ImportRenderer*>(group.items.getElement(i));
                renderer != nullptr && renderer->label.getValue() == label)
                return renderer;
        return nullptr;
    }

    juce::File bedrock;
    juce::File outside;
    ImportGroup* target = nullptr;
    ImportPicture* localCamera = nullptr;
    ImportPicture* outsideCamera = nullptr;
    kavel::Document* source = nullptr;
};
} // namespace

TEST_F(DocumentImport, ImportsGetNewUidsTheFileNameAndTheirPlace)
{
    writeSource({});
    kavel::DocumentImportOptions options;
    onDataThread([&] {
        // Before the imports the items hold the local camera alone.
        for (const int position : {-1, 2, 0, 1000})
            root().importDocument(sourceFile(), &options, &target->items, position);
    });
    onDataThread([&] {
        ASSERT_EQ(target->items.size(), 5) << lines();
        std::set<uint64_t> uids;
        std::set<uint64_t> innerUids;
        // -1 and the count append, 0 puts first, beyond the end appends.
        EXPECT_EQ(target->items.getElement(1)->label.getValue(), "local camera");
        for (const int index : {0, 2, 3, 4})
        {
            ImportGroup* group = importedAt(index);
            ASSERT_NE(group, nullptr) << index;
            EXPECT_EQ(group->label.getValue(), "source");
            uids.insert(group->getUid());
            ASSERT_EQ(group->items.size(), 3);
            innerUids.insert(group->items.getElement(0)->getUid());
            // The renderer of an element of its own renders the copy's.
            ImportRenderer* toInner = rendererLabelled(*group, "to inner");
            ASSERT_NE(toInner, nullptr);
            EXPECT_EQ(toInner->target.get(), group->items.getElement(0));
        }
        EXPECT_EQ(uids.size(), 4U);
        EXPECT_EQ(innerUids.size(), 4U);
        EXPECT_EQ(uids.count(0), 0U);
    });
    EXPECT_EQ(log->count("scope Import document " + sourceFile().getFullPathName()), 4);
}

TEST_F(DocumentImport, FileReferencesAreRewrittenToWhatTheyNamedFromTheDocument)
{
    tree.write("secret.txt", "secret");
    const struct
    {
        juce::String stored;
        juce::String rewritten; // empty: the external file's path
    } cases[] = {
        {"Textures/a.png", "Bedrock/Scenes/Textures/a.png"},
        {"Textures\\a.png", "Bedrock/Scenes/Textures/a.png"},
        {"Bedrock/Scenes/Textures/a.png", "Bedrock/Scenes/Textures/a.png"},
        {outside.getFullPathName(), {}},
        {"Textures/missing.png", "Textures/missing.png"},
        {"C:\\Textures\\a.png", "C:\\Textures\\a.png"},
        {"\\\\server\\Textures\\a.png", "\\\\server\\Textures\\a.png"},
        // Out of the document's folder the stored path is no file of the
        // document's: the data tree is asked, and never leaves itself.
        {"../../elsewhere/x.png", "../../elsewhere/x.png"},
        {"../../../secret.txt", "../../../secret.txt"},
        {"Textures/../../../../secret.txt", "Textures/../../../../secret.txt"},
    };
    juce::StringArray paths;
    for (const auto& c : cases)
        paths.add(c.stored);
    writeSource(paths);
    kavel::DocumentImportOptions options;
    log->clear();
    onDataThread([&] { root().importDocument(sourceFile(), &options, &target->items, -1); });
    onDataThread([&] {
        ImportGroup* group = importedAt(1);
        ASSERT_NE(group, nullptr) << lines();
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.stored);
            juce::String expected = c.rewritten;
            if (expected.isEmpty())
            {
                // The import gave the file its entry among the external files,
                // whose data path is its native path here.
                ASSERT_NE(root().externalFiles.findDirectory(outside.getParentDirectory()), nullptr);
                kavel::File* external = root().findFileByNativeFile(outside);
                ASSERT_NE(external, nullptr);
                expected = external->getPath();
                EXPECT_EQ(expected, outside.getFullPathName());
            }
            EXPECT_EQ(pathLabelled(*group, c.stored), expected);
            EXPECT_EQ(log->count("information Replacing path \"" + c.stored + "\" by \"" + expected + "\""),
                      expected == c.stored ? 0 : 1)
                << lines();
        }
    });
}

TEST_F(DocumentImport, AnAddressedElementIsCopiedWithTheFilesItNamedFromItsDocument)
{
    writeSource({"Textures/a.png", "Textures/missing.png"});
    kavel::DocumentImportOptions options;
    onDataThread([&] {
        ASSERT_TRUE(source->loadContent());
        auto* original = dynamic_cast<ImportGroup*>(source->getContent());
        ASSERT_NE(original, nullptr);
        kavel::ElementAddress nowhere;
        EXPECT_EQ(root().importElementFromAddress(nowhere, target, &options), nullptr);

        kavel::ElementAddress internal;
        internal.setInternalElement(&source->content);
        internal.refresh();
        kavel::ElementAddress external;
        external.setExternalFile(source);
        external.refresh();
        for (kavel::ElementAddress* address : {&internal, &external})
        {
            SCOPED_TRACE(address->isExternal() ? "external" : "internal");
            ASSERT_EQ(address->getTarget(), original);
            log->clear();
            const qix::Ref<kavel::Element> copy(root().importElementFromAddress(*address, target, &options));
            auto* group = dynamic_cast<ImportGroup*>(copy.get());
            ASSERT_NE(group, nullptr);
            EXPECT_NE(group, original);
            EXPECT_NE(group->getUid(), original->getUid());
            EXPECT_EQ(group->getOwner(), target);
            EXPECT_EQ(pathLabelled(*group, "Textures/a.png"), "Bedrock/Scenes/Textures/a.png");
            EXPECT_EQ(pathLabelled(*group, "Textures/missing.png"), "Textures/missing.png");
            EXPECT_EQ(log->count("information Replacing path \"Textures/a.png\" by \"Bedrock/Scenes/Textures/a.png\""),
                      1)
                << lines();
            // The addressed element keeps what it stored.
            EXPECT_EQ(pathLabelled(*original, "Textures/a.png"), "Textures/a.png");
        }
    });
}

TEST_F(DocumentImport, SceneMappingsPointOutsideTargetsAtLocalOnes)
{
    writeSource({});
    kavel::SceneDocumentImportOptions options;
    onDataThread([&] {
        auto* mapping = new kavel::SceneImportMapping();
        mapping->sourceTarget.set(outsideCamera, false);
        mapping->localTarget.set(localCamera, false);
        options.mappings.append(mapping, false);
        root().importDocument(sourceFile(), &options, &target->items, -1);
    });
    onDataThread([&] {
        ImportGroup* group = importedAt(1);
        ASSERT_NE(group, nullptr) << lines();
        ImportRenderer* toOutside = rendererLabelled(*group, "to outside");
        ImportRenderer* toInner = rendererLabelled(*group, "to inner");
        ASSERT_TRUE(toOutside != nullptr && toInner != nullptr);
        EXPECT_EQ(toOutside->target.get(), localCamera);
        EXPECT_EQ(toInner->target.get(), group->items.getElement(0));
    });
    int replaced = 0;
    for (const auto& line : log->get())
        replaced += line.startsWith("information Replacing target ") && line.endsWith(" by local camera") ? 1 : 0;
    EXPECT_EQ(replaced, 1) << lines();
}

TEST_F(DocumentImport, AnOpenDocumentGivesItsContentAsEdited)
{
    writeSource({});
    kavel::DocumentImportOptions options;
    onDataThread([&] {
        ASSERT_TRUE(source->open({}));
        auto* content = dynamic_cast<ImportGroup*>(source->getContent());
        ASSERT_NE(content, nullptr);
        content->items.append(labelled<ImportPicture>("unsaved"), true);
        root().importDocument(sourceFile(), &options, &target->items, -1);
        ImportGroup* group = importedAt(1);
        ASSERT_NE(group, nullptr) << lines();
        EXPECT_EQ(group->items.size(), 4);
        EXPECT_EQ(pathLabelled(*group, "unsaved"), "");
    });
}

TEST_F(DocumentImport, MessagesFromOtherThreadsImportAtTheNextStepAndNeedOptions)
{
    writeSource({});
    kavel::DocumentImportOptions options;
    kavel::DataRootDirectory* dataRoot = nullptr;
    onDataThread([&] {
        dataRoot = &root();
        // Without options nothing is imported.
        kavel::ImportDocumentMessage message;
        kavel::pointAt(message.rootDirectory, dataRoot);
        message.documentNativeFile.setValue(sourceFile(), false);
        kavel::pointAt(message.targetVector, &target->items);
        message.targetPosition.setValue(-1, false);
        message.apply(data().getExecutionContext());
        EXPECT_EQ(target->items.size(), 1);
        // Asked from another thread, the import waits for the data thread.
        std::thread([&] { dataRoot->importDocument(sourceFile(), &options, &target->items, 0); }).join();
        EXPECT_EQ(target->items.size(), 1);
    });
    bool imported = false;
    for (int i = 0; i < 500 && !imported; ++i)
    {
        onDataThread([&] { imported = target->items.size() == 2; });
        if (!imported)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(imported) << lines();
    onDataThread([&] {
        ImportGroup* group = importedAt(0);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->label.getValue(), "source");
    });
}
} // namespace KAVEL_TEST_UNIT
} // namespace
