// Element addresses over documents of a started data service: external
// addresses designate a document's content and use its file; internal ones
// survive a save and a new opening of their document.

#include "KavelSDK/File/StartedDataTestSupport.h"

#include <KavelSDK/Element/ElementAddress.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileReference.h>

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
using kavel::ElementAddress;
using kavel::ElementReferenceLocation;

// A composition that holds an element by pointer and an address.
class AddressLayer : public filetest::TestImageLayerGenerator
{
public:
    qix::OwnedPointer<kavel::Element> part;
    ElementAddress address;

    QIX_CLASS(AddressLayer, TestImageLayerGenerator,
              .members = {{QIX_MEMBER(part)}, {QIX_MEMBER(address), .type = "ElementAddress(Element)"}})
};

class AddressFileTestLibrary : public filetest::StartedDataTestLibrary
{
public:
    AddressFileTestLibrary() { declare<AddressLayer>(); }
};

class ElementAddressDocuments : public filetest::StartedDataTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new AddressFileTestLibrary(); }

    void SetUp() override
    {
        StartedDataTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        tree.write("media/pic.compo", "{content = => 'TestImageLayerGenerator {label = \"Pic\"}}");
        tree.write("media/other.compo", "{content = => 'TestImageLayerGenerator {label = \"Other\"}}");
        tree.write("media/notes.txt", "plain words");
        startWithMedia({"Media"});
    }

    // The file at the data path; on the data thread.
    static kavel::File* fileAt(const juce::String& path)
    {
        kavel::FileReference reference;
        reference.setPath(path);
        kavel::File* found = reference.getTarget(false);
        reference.clear();
        return found;
    }
};

TEST_F(ElementAddressDocuments, AnExternalAddressDesignatesTheContentOfItsDocumentAndUsesItsFileOnce)
{
    kavel::Document* pic = nullptr;
    kavel::File* notes = nullptr;
    qix::Ref<ElementAddress> address;
    onDataThread([&] {
        pic = dynamic_cast<kavel::Document*>(fileAt("Media/pic.compo"));
        notes = fileAt("Media/notes.txt");
        address = qix::Ref<ElementAddress>(
            static_cast<ElementAddress*>(qix::findClass("ElementAddress(Element)")->createObject()));
    });
    ASSERT_NE(pic, nullptr) << lines();
    ASSERT_NE(notes, nullptr) << lines();
    ASSERT_NE(address.get(), nullptr);

    int users = -1, listed = -1;
    juce::String text;
    onDataThread([&] {
        address->setExternalFile(pic);
        EXPECT_EQ(address->location.getValue(), ElementReferenceLocation::external);
        EXPECT_EQ(address->elementPointer.get(), &pic->content);
        users = static_cast<int>(pic->numUsers.getValue());
        listed = pic->users.size();
        text = address->toString();
    });
    EXPECT_EQ(users, 1);
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(text, "pic.compo");
    // The user opens the document; its content becomes the target.
    EXPECT_TRUE(eventually([&] {
        return address->getTarget() != nullptr && address->getTarget() == pic->getContent();
    })) << lines();

    // A file that is no document, and a path that names nothing, leave the
    // pointer where it was.
    onDataThread([&] {
        address->setExternalFile(notes);
        EXPECT_EQ(address->elementPointer.get(), &pic->content);
        EXPECT_EQ(address->toString(), "notes.txt");
        address->file.setPath("Media/missing.compo");
        EXPECT_EQ(address->file.getTarget(false), nullptr);
        EXPECT_EQ(address->elementPointer.get(), &pic->content);
        EXPECT_EQ(address->getTarget(), pic->getContent());
        // Another document: its content pointer.
        kavel::Document* other = dynamic_cast<kavel::Document*>(fileAt("Media/other.compo"));
        ASSERT_NE(other, nullptr);
        address->setExternalFile(other);
        EXPECT_EQ(address->elementPointer.get(), &other->content);
        EXPECT_EQ(pic->numUsers.getValue(), 0);
        EXPECT_EQ(other->numUsers.getValue(), 1);
    });
    onDataThread([&] { address = {}; });
}

// A composition saved with an internal address and opened again finds the
// pointer by itself; a stored pointer that names no owned pointer is dropped
// with the weak pointer's warning.
TEST_F(ElementAddressDocuments, AStoredInternalAddressResolvesOnFirstUseAfterOpeningAgain)
{
    const juce::File held =
        tree.write("media/held.compo",
                   "{content = => 'AddressLayer {label = \"Held\", part = => 'TestAnnotated {label = \"Lamp\"}}}");
    kavel::Document* document = nullptr;
    onDataThread([&] {
        document = dynamic_cast<kavel::Document*>(fileAt("Media/held.compo"));
        ASSERT_NE(document, nullptr);
        document->addUser(nullptr);
    });
    ASSERT_NE(document, nullptr) << lines();
    onDataThread([&] {
        auto* content = dynamic_cast<AddressLayer*>(document->getContent());
        ASSERT_NE(content, nullptr) << lines();
        content->address.setInternalElement(&content->part);
        EXPECT_EQ(content->address.toString(), "Lamp");
        document->markAsEdited();
        document->save({});
        document->removeUser(nullptr);
    });
    const juce::String saved = held.loadFileAsString();
    EXPECT_TRUE(saved.contains("elementPointer")) << saved;

    onDataThread([&] { document->addUser(nullptr); });
    onDataThread([&] {
        auto* content = dynamic_cast<AddressLayer*>(document->getContent());
        ASSERT_NE(content, nullptr) << lines();
        EXPECT_EQ(content->address.elementPointer.get(), &content->part);
        content->address.refresh();
        EXPECT_EQ(content->address.toString(), "Lamp");
        // From now on it follows the pointer.
        auto* spot = new filetest::TestAnnotated();
        spot->label.setValue("Spot", false);
        content->part.set(spot, true);
        EXPECT_EQ(content->address.toString(), "Spot");
        document->removeUser(nullptr);
    });

    // The same address, stored as naming the label of its holder.
    const juce::String relabelled = saved.replace("\"part\"", "\"label\"");
    ASSERT_NE(relabelled, saved);
    held.replaceWithText(relabelled, false, false, "\n");
    log->clear();
    onDataThread([&] { document->addUser(nullptr); });
    onDataThread([&] {
        auto* content = dynamic_cast<AddressLayer*>(document->getContent());
        ASSERT_NE(content, nullptr) << lines();
        EXPECT_EQ(content->address.elementPointer.get(), nullptr);
        EXPECT_TRUE(content->address.elementPointer.isEmpty());
        EXPECT_EQ(content->address.toString(), "<detached>");
        document->removeUser(nullptr);
    });
    EXPECT_TRUE(lines().contains("wrong type in weak pointer")) << lines();
}

// The data service and a rendering service on threads of their own (the
// rendering service's base work only: it mirrors the data space).
class MirroredAddresses : public filetest::FileTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new AddressFileTestLibrary(); }

    void SetUp() override
    {
        FileTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        program->renderingWithWindows = true;
        program->createServices(false, false);
        program->dataService.get()->getExecutionContext().addView(new filetest::ContextLogView(log));
        ASSERT_TRUE(program->startDataService({}, {}));
        ASSERT_TRUE(program->startRenderingService(true));
    }

    void TearDown() override
    {
        program->stopRenderingService(true, kavel::KavelProgram::waitWithoutLimit);
        program->stopDataService(kavel::KavelProgram::waitWithoutLimit);
        FileTest::TearDown();
    }

    kavel::RenderingService& rendering() { return *program->rendering(); }

    // What the rendering side's copy of the document's content shows, on the
    // rendering thread: its address's text, and whether the address observes
    // the copy's own part.
    struct Copy
    {
        bool exists = false;
        bool watchesPart = false;
        bool onRenderingThread = false;
        juce::String text;
    };

    Copy copyOf(const juce::String& name)
    {
        Copy seen;
        rendering().runOnServiceThread([&] {
            seen.onRenderingThread = kavel::isRenderingServiceThread();
            auto* root = dynamic_cast<kavel::DataRootDirectory*>(rendering().dataSpace.getDataRoot());
            auto* document =
                root != nullptr ? dynamic_cast<kavel::Document*>(root->mediaDirectories.findChild(name)) : nullptr;
            auto* content = document != nullptr ? dynamic_cast<AddressLayer*>(document->getContent()) : nullptr;
            if (content == nullptr)
                return;
            seen.exists = true;
            seen.watchesPart = content->address.getWatchedPointer() == &content->part;
            seen.text = content->address.toString();
        });
        return seen;
    }
};

TEST_F(MirroredAddresses, AnAddressEditedOnTheDataSideFollowsItsPointerOnTheRenderingSide)
{
    tree.write("Mirrored.compo", "{content = => 'AddressLayer {part = => 'TestAnnotated {label = \"Lamp\"}}}");
    AddressLayer* content = nullptr;
    onDataThread([&] {
        auto* document =
            new kavel::Document(tree.directory.getChildFile("Mirrored.compo"), AddressLayer::getStaticClass());
        root().mediaDirectories.files.insertSorted(document);
        ASSERT_TRUE(document->open({})) << lines();
        content = dynamic_cast<AddressLayer*>(document->getContent());
    });
    ASSERT_NE(content, nullptr);
    ASSERT_TRUE(servicetest::eventually([&] { return copyOf("Mirrored.compo").exists; }));
    EXPECT_TRUE(copyOf("Mirrored.compo").onRenderingThread);
    EXPECT_EQ(copyOf("Mirrored.compo").text, "<detached>");

    onDataThread([&] {
        content->address.setInternalElement(&content->part);
        EXPECT_EQ(content->address.toString(), "Lamp");
    });
    EXPECT_TRUE(servicetest::eventually([&] {
        const Copy seen = copyOf("Mirrored.compo");
        return seen.watchesPart && seen.text == "Lamp";
    }));

    // The part replaced on the data side: the copy's address follows the
    // copy's pointer when the change arrives.
    onDataThread([&] {
        auto* spot = new filetest::TestAnnotated();
        spot->label.setValue("Spot", false);
        content->part.set(spot, true);
    });
    EXPECT_TRUE(servicetest::eventually([&] { return copyOf("Mirrored.compo").text == "Spot"; }))
        << copyOf("Mirrored.compo").text;

    onDataThread([&] { root().mediaDirectories.files.removeByName("Mirrored.compo"); });
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
