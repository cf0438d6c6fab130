// Element referencers over documents: the file an element names through its
// referencer, the reload of every instance of a document that was saved, and,
// with a rendering service, private copies whose file references read their
// paths against the document the copy came from, shared references counted
// as graphics users of their document, and documents that refer to each
// other privately.

#include "KavelSDK/File/StartedDataTestSupport.h"

#include <KavelSDK/Element/ElementReferencer.h>
#include <KavelSDK/Element/ReferenceElement.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileReference.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::ElementReferencer;
using LayerReferencer = kavel::Referencer<kavel::LayerGenerator>;

// A layer that stands for a layer of another document.
class ReferencerTestLayer : public kavel::ReferenceElement<kavel::LayerGenerator, filetest::TestImageLayerGenerator>
{
public:
    QIX_CLASS(ReferencerTestLayer, TestImageLayerGenerator, .attributes = {{"canShareReferences", "True"}},
              .members = {
                  {.name = "referencer",
                   .member = static_cast<LayerReferencer ReferencerTestLayer::*>(&ReferencerTestLayer::referencer),
                   .type = "Referencer(LayerGenerator)"}})
};

// A layer that shows a picture file, and one that also refers to a layer.
class PictureLayer : public filetest::TestImageLayerGenerator
{
public:
    kavel::FileReference picture;

    QIX_CLASS(PictureLayer, TestImageLayerGenerator, .members = {{QIX_MEMBER(picture)}})
};

class PictureReferenceLayer : public ReferencerTestLayer
{
public:
    kavel::FileReference picture;

    QIX_CLASS(PictureReferenceLayer, ReferencerTestLayer, .members = {{QIX_MEMBER(picture)}})
};

// A parameter tool that shows a percentage to its owner.
class Slider : public kavel::ExposableTool
{
public:
    qix::Percentage value;

    qix::Object* getExposedObject() const override { return const_cast<qix::Percentage*>(&value); }

    QIX_CLASS(Slider, ExposableTool, .members = {{QIX_MEMBER(value)}})
};

class ReferencerFileTestLibrary : public filetest::StartedDataTestLibrary
{
public:
    ReferencerFileTestLibrary()
    {
        declare<Slider>();
        declare<ReferencerTestLayer>();
        declare<PictureLayer>();
        declare<PictureReferenceLayer>();
    }
};

template <class T>
qix::Ref<T> make(const char* className)
{
    qix::Class* c = qix::findClass(className);
    return qix::Ref<T>(c != nullptr ? dynamic_cast<T*>(c->createObject()) : nullptr);
}

class ReferencerFiles : public filetest::StartedDataTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new ReferencerFileTestLibrary(); }

    void SetUp() override
    {
        StartedDataTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        tree.write("media/pic.compo", "{content = => 'TestImageLayerGenerator {label = \"Pic\"}}");
        tree.write("media/other.compo", "{content = => 'TestImageLayerGenerator {label = \"Other\"}}");
        startWithMedia({"Media"});
    }

    static kavel::File* fileAt(const juce::String& path)
    {
        kavel::FileReference reference;
        reference.setPath(path);
        kavel::File* found = reference.getTarget(false);
        reference.clear();
        return found;
    }
};

TEST_F(ReferencerFiles, AnElementsFileIsItsOwnReferenceFirstThenItsExternalReferencersFile)
{
    onDataThread([&] {
        kavel::File* pic = fileAt("Media/pic.compo");
        ASSERT_NE(pic, nullptr) << lines();

        const auto external = make<ReferencerTestLayer>("ReferencerTestLayer");
        external->referencer.address.setExternalFile(pic);
        EXPECT_EQ(kavel::findFileReference(external.get()), &external->referencer.address.file);

        const auto internal = make<ReferencerTestLayer>("ReferencerTestLayer");
        EXPECT_EQ(kavel::findFileReference(internal.get()), nullptr) << "an internal address names no file";

        const auto both = make<PictureReferenceLayer>("PictureReferenceLayer");
        both->referencer.address.setExternalFile(pic);
        both->picture.setPath("Media/other.compo");
        EXPECT_EQ(kavel::findFileReference(both.get()), &both->picture) << "the element's own reference first";

        const auto plain = make<filetest::TestImageLayerGenerator>("TestImageLayerGenerator");
        EXPECT_EQ(kavel::findFileReference(plain.get()), nullptr);
        EXPECT_EQ(kavel::findFileReference(nullptr), nullptr);
    });
}

TEST_F(ReferencerFiles, SavingADocumentReloadsEveryReferencerUsingItAndNoOther)
{
    qix::Ref<ReferencerTestLayer> first, second, elsewhere;
    kavel::Document* pic = nullptr;
    onDataThread([&] {
        pic = dynamic_cast<kavel::Document*>(fileAt("Media/pic.compo"));
        auto* other = dynamic_cast<kavel::Document*>(fileAt("Media/other.compo"));
        ASSERT_NE(pic, nullptr);
        ASSERT_NE(other, nullptr);
        first = make<ReferencerTestLayer>("ReferencerTestLayer");
        second = make<ReferencerTestLayer>("ReferencerTestLayer");
        elsewhere = make<ReferencerTestLayer>("ReferencerTestLayer");
        first->referencer.address.setExternalFile(pic);
        second->referencer.address.setExternalFile(pic);
        elsewhere->referencer.address.setExternalFile(other);
        EXPECT_EQ(pic->numUsers.getValue(), 2);
    });
    ASSERT_NE(pic, nullptr);
    // The users open the document.
    ASSERT_TRUE(servicetest::eventually([&] {
        bool open = false;
        onDataThread([&] { open = pic->getContent() != nullptr; });
        return open;
    })) << lines();

    uint64_t before[3] = {};
    uint64_t after[3] = {};
    onDataThread([&] {
        before[0] = first->referencer.reloadInstance.getCount();
        before[1] = second->referencer.reloadInstance.getCount();
        before[2] = elsewhere->referencer.reloadInstance.getCount();
        pic->markAsEdited();
        pic->save({});
        after[0] = first->referencer.reloadInstance.getCount();
        after[1] = second->referencer.reloadInstance.getCount();
        after[2] = elsewhere->referencer.reloadInstance.getCount();
    });
    EXPECT_EQ(after[0], before[0] + 1) << lines();
    EXPECT_EQ(after[1], before[1] + 1);
    EXPECT_EQ(after[2], before[2]);

    onDataThread([&] {
        first = {};
        second = {};
        elsewhere = {};
    });
}

// The data service and a rendering service on threads of their own (the
// rendering service's base work: it mirrors the data space), on which the
// tests make reference elements of their own.
class RenderedReferencers : public filetest::FileTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new ReferencerFileTestLibrary(); }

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
        rendering().runOnServiceThread([&] { references.clear(); });
        program->stopRenderingService(true, kavel::KavelProgram::waitWithoutLimit);
        program->stopDataService(kavel::KavelProgram::waitWithoutLimit);
        FileTest::TearDown();
    }

    kavel::RenderingService& rendering() { return *program->rendering(); }

    // Puts a document of the test tree into the data root, opened by a user.
    kavel::Document* addOpenDocument(const juce::String& name, qix::Class* contentClass)
    {
        kavel::Document* document = nullptr;
        onDataThread([&] {
            document = new kavel::Document(tree.directory.getChildFile(name), contentClass);
            root().mediaDirectories.files.insertSorted(document);
            document->addUser(nullptr);
        });
        return document;
    }

    // The rendering side's copy of a document of the data root, once its
    // content has come over; on the rendering thread.
    kavel::Document* copiedDocument(const juce::String& name)
    {
        auto* copyRoot = dynamic_cast<kavel::DataRootDirectory*>(rendering().dataSpace.getDataRoot());
        auto* document =
            copyRoot != nullptr ? dynamic_cast<kavel::Document*>(copyRoot->mediaDirectories.findChild(name)) : nullptr;
        return document != nullptr && document->getContent() != nullptr ? document : nullptr;
    }

    bool waitForCopy(const juce::String& name)
    {
        return servicetest::eventually([&] {
            bool found = false;
            rendering().runOnServiceThread([&] { found = copiedDocument(name) != nullptr; });
            return found;
        });
    }

    // A reference element of the rendering thread, kept until the test ends.
    ReferencerTestLayer* makeReference(const juce::String& documentName, bool shared)
    {
        auto reference = make<ReferencerTestLayer>("ReferencerTestLayer");
        reference->referencer.shared.setValue(shared, false);
        reference->referencer.address.setExternalFile(copiedDocument(documentName));
        reference->referencer.address.refresh();
        references.push_back(reference);
        return reference.get();
    }

    std::vector<qix::Ref<ReferencerTestLayer>> references;
};

TEST_F(RenderedReferencers, AReferenceInsideAPrivateCopyReadsItsPathAgainstTheOriginalDocument)
{
    tree.write("art/sub/pic.png", "not really a picture");
    tree.write("art/scene.compo", "{content = => 'PictureLayer {label = \"Scene\", picture = \"sub/pic.png\"}}");
    onDataThread(
        [&] { root().mediaDirectories.files.insertSorted(new kavel::Directory(tree.directory.getChildFile("art"))); });
    kavel::File* picture = nullptr;
    onDataThread([&] {
        kavel::FileReference reference;
        reference.setPath("art/sub/pic.png");
        picture = reference.getTarget(false);
        kavel::FileReference scene;
        scene.setPath("art/scene.compo");
        if (kavel::File* file = scene.getTarget(false))
            file->addUser(nullptr);
        scene.clear();
        reference.clear();
    });
    ASSERT_NE(picture, nullptr) << lines();
    ASSERT_TRUE(servicetest::eventually([&] {
        bool found = false;
        rendering().runOnServiceThread([&] {
            auto* copyRoot = dynamic_cast<kavel::DataRootDirectory*>(rendering().dataSpace.getDataRoot());
            auto* art = copyRoot != nullptr
                            ? dynamic_cast<kavel::CompositeFile*>(copyRoot->mediaDirectories.findChild("art"))
                            : nullptr;
            auto* scene = art != nullptr ? dynamic_cast<kavel::Document*>(art->findChild("scene.compo")) : nullptr;
            found = scene != nullptr && scene->getContent() != nullptr;
        });
        return found;
    })) << lines();

    juce::String resolvedPath, copyPath;
    bool copied = false;
    rendering().runOnServiceThread([&] {
        auto* copyRoot = dynamic_cast<kavel::DataRootDirectory*>(rendering().dataSpace.getDataRoot());
        auto* art = dynamic_cast<kavel::CompositeFile*>(copyRoot->mediaDirectories.findChild("art"));
        auto* scene = dynamic_cast<kavel::Document*>(art->findChild("scene.compo"));
        auto reference = make<ReferencerTestLayer>("ReferencerTestLayer");
        reference->referencer.address.setExternalFile(scene);
        reference->referencer.address.refresh();
        references.push_back(reference);
        ElementReferencer& referencer = reference->referencer;
        EXPECT_TRUE(referencer.preload());
        auto* copy = qix::Object::castTo<PictureLayer>(referencer.getCopy());
        if (copy == nullptr)
            return;
        copied = true;
        EXPECT_EQ(referencer.getCopyRenderingContext().document.get(), scene);
        if (const kavel::File* found = copy->picture.getTarget(true))
            resolvedPath = found->getPath();
        copyPath = copy->picture.path.getValue();
        referencer.unload();
    });
    EXPECT_TRUE(copied) << lines();
    EXPECT_EQ(copyPath, "sub/pic.png");
    EXPECT_EQ(resolvedPath, picture->getPath()) << lines();
}

TEST_F(RenderedReferencers, ASharedReferenceIsAGraphicsUserOfItsDocumentAndDeactivatesItOnlyAlone)
{
    tree.write("Pic.compo", "{content = => 'TestImageLayerGenerator {label = \"Pic\"}}");
    addOpenDocument("Pic.compo", kavel::LayerGenerator::getStaticClass());
    ASSERT_TRUE(waitForCopy("Pic.compo")) << lines();

    rendering().runOnServiceThread([&] {
        kavel::Document* document = copiedDocument("Pic.compo");
        ReferencerTestLayer* reference = makeReference("Pic.compo", false);
        ElementReferencer& referencer = reference->referencer;
        auto* target = qix::Object::castTo<kavel::Element>(referencer.address.getTarget());
        ASSERT_NE(target, nullptr) << "the address designates the document's content";
        EXPECT_EQ(referencer.toString(), "[Pic.compo]");

        // Private and preloaded: a copy, and no graphics user.
        referencer.preload();
        referencer.activate();
        EXPECT_NE(referencer.getCopy(), nullptr);
        EXPECT_EQ(document->numGraphicsUsers.getValue(), 0);

        // Shared: the copy goes at once and the document has one user.
        referencer.shared.setValue(true);
        EXPECT_EQ(referencer.getCopy(), nullptr);
        EXPECT_EQ(referencer.getReferencedDocument(), document);
        EXPECT_EQ(document->numGraphicsUsers.getValue(), 1);
        EXPECT_EQ(referencer.toString(), "[[Pic.compo]]");

        // Alone, the reference switches the target off.
        referencer.deactivate();
        EXPECT_EQ(target->activation.getValue(), qix::ActivationState::inactive);
        referencer.activate();
        EXPECT_EQ(target->activation.getValue(), qix::ActivationState::active);

        // With another user it leaves the target on.
        ReferencerTestLayer* second = makeReference("Pic.compo", true);
        second->referencer.preload();
        EXPECT_EQ(document->numGraphicsUsers.getValue(), 2);
        referencer.deactivate();
        EXPECT_FALSE(referencer.isActivated());
        EXPECT_EQ(target->activation.getValue(), qix::ActivationState::active);
        second->referencer.unload();
        referencer.unload();
        EXPECT_EQ(document->numGraphicsUsers.getValue(), 0);
        EXPECT_EQ(referencer.getReferencedDocument(), nullptr);
    });
}

// Two documents each holding a private reference to the other: the first
// copy holds a reference whose copy would hold the first again.
TEST_F(RenderedReferencers, DocumentsReferringToEachOtherPrivatelyMakeNoSecondLevelCopy)
{
    tree.write("A.compo", "{content = => 'ReferencerTestLayer {label = \"A\"}}");
    tree.write("B.compo", "{content = => 'ReferencerTestLayer {label = \"B\"}}");
    kavel::Document* a = addOpenDocument("A.compo", kavel::LayerGenerator::getStaticClass());
    kavel::Document* b = addOpenDocument("B.compo", kavel::LayerGenerator::getStaticClass());
    onDataThread([&] {
        auto* contentA = dynamic_cast<ReferencerTestLayer*>(a->getContent());
        auto* contentB = dynamic_cast<ReferencerTestLayer*>(b->getContent());
        ASSERT_NE(contentA, nullptr) << lines();
        ASSERT_NE(contentB, nullptr) << lines();
        contentA->referencer.address.setExternalFile(b);
        contentB->referencer.address.setExternalFile(a);
    });
    ASSERT_TRUE(servicetest::eventually([&] {
        bool ready = false;
        rendering().runOnServiceThread([&] {
            kavel::Document* copyA = copiedDocument("A.compo");
            kavel::Document* copyB = copiedDocument("B.compo");
            auto* contentA = copyA != nullptr ? dynamic_cast<ReferencerTestLayer*>(copyA->getContent()) : nullptr;
            auto* contentB = copyB != nullptr ? dynamic_cast<ReferencerTestLayer*>(copyB->getContent()) : nullptr;
            if (contentA == nullptr || contentB == nullptr)
                return;
            contentA->referencer.address.refresh();
            contentB->referencer.address.refresh();
            ready = contentA->referencer.address.getTarget() == contentB
                    && contentB->referencer.address.getTarget() == contentA;
        });
        return ready;
    })) << lines();

    rendering().runOnServiceThread([&] {
        // A reference of the test's own to A: it copies A, whose copy copies
        // B, whose copy would copy A again.
        ReferencerTestLayer* outer = makeReference("A.compo", false);
        ElementReferencer& referencer = outer->referencer;
        referencer.activate();
        referencer.preload();
        auto* copyA = qix::Object::castTo<ReferencerTestLayer>(referencer.getCopy());
        ASSERT_NE(copyA, nullptr);
        kavel::FrameInformation frame;
        for (int i = 0; i < 3; ++i)
        {
            frame.number.setValue(i + 1, false);
            referencer.update(frame);
        }
        auto* copyB = qix::Object::castTo<ReferencerTestLayer>(copyA->referencer.getCopy());
        ASSERT_NE(copyB, nullptr) << "B is copied inside A's copy";
        EXPECT_EQ(copyB->referencer.getCopy(), nullptr) << "A is not copied again";
        EXPECT_FALSE(copyB->referencer.getLocalSpace().hasRootElement());
        // The next check reports the cycle, once.
        qix::SuccessStatus status;
        EXPECT_FALSE(copyB->referencer.checkValidity(status));
        EXPECT_EQ(status.message.getValue(), "Cyclic reference dependencies");
        qix::SuccessStatus again;
        EXPECT_TRUE(copyB->referencer.checkValidity(again)) << again.message.getValue();
        referencer.unload();
    });
    onDataThread([&] {
        a->removeUser(nullptr);
        b->removeUser(nullptr);
    });
}
// The data side edits the target's tools while the rendering side updates a
// reference to it: the reference's variables, declared on the data side,
// follow on the rendering side.
TEST_F(RenderedReferencers, ToolsExposedAndHiddenOnTheDataSideBecomeTheVariablesOfTheRenderedReference)
{
    tree.write("Pic.compo", "{content = => 'TestImageLayerGenerator {label = \"Pic\"}}");
    tree.write("Show.compo", "{content = => 'ReferencerTestLayer {label = \"Show\"}}");
    kavel::Document* pic = addOpenDocument("Pic.compo", kavel::LayerGenerator::getStaticClass());
    kavel::Document* show = addOpenDocument("Show.compo", kavel::LayerGenerator::getStaticClass());
    kavel::AnnotatedElement* target = nullptr;
    onDataThread([&] {
        auto* reference = dynamic_cast<ReferencerTestLayer*>(show->getContent());
        target = dynamic_cast<kavel::AnnotatedElement*>(pic->getContent());
        ASSERT_NE(reference, nullptr) << lines();
        ASSERT_NE(target, nullptr) << lines();
        reference->referencer.shared.setValue(true, true);
        reference->referencer.address.setExternalFile(pic);
    });
    ASSERT_NE(target, nullptr);

    // The rendering side's reference, updated frame after frame meanwhile.
    const auto renderedNames = [&] {
        juce::String names;
        rendering().runOnServiceThread([&] {
            kavel::Document* copy = copiedDocument("Show.compo");
            auto* reference = copy != nullptr ? dynamic_cast<ReferencerTestLayer*>(copy->getContent()) : nullptr;
            if (reference == nullptr)
                return;
            juce::StringArray list;
            for (int i = 0; i < reference->referencer.dynamicVariables.size(); ++i)
                list.add(reference->referencer.dynamicVariables.getElement(i)->getFriendlyName());
            names = "[" + list.joinIntoString(",") + "]";
        });
        return names;
    };
    std::atomic<bool> running{true};
    std::thread frames([&] {
        kavel::FrameInformation frame;
        for (int number = 1; running; ++number)
        {
            rendering().runOnServiceThread([&] {
                frame.number.setValue(number, false);
                kavel::Document* copy = copiedDocument("Show.compo");
                if (auto* reference =
                        copy != nullptr ? dynamic_cast<ReferencerTestLayer*>(copy->getContent()) : nullptr)
                    reference->referencer.update(frame);
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    Slider* size = nullptr;
    Slider* hue = nullptr;
    onDataThread([&] {
        size = new Slider();
        size->label.setValue("Size", false);
        target->tools.append(size, true);
    });
    EXPECT_TRUE(servicetest::eventually([&] { return renderedNames() == "[Size]"; })) << renderedNames();
    onDataThread([&] {
        hue = new Slider();
        hue->label.setValue("Hue", false);
        target->tools.append(hue, true);
    });
    EXPECT_TRUE(servicetest::eventually([&] { return renderedNames() == "[Size,Hue]"; })) << renderedNames();
    onDataThread([&] { size->expose.setValue(false, true); });
    EXPECT_TRUE(servicetest::eventually([&] { return renderedNames() == "[Hue]"; })) << renderedNames();
    onDataThread([&] { size->expose.setValue(true, true); });
    EXPECT_TRUE(servicetest::eventually([&] { return renderedNames() == "[Size,Hue]"; })) << renderedNames();
    onDataThread([&] { target->tools.remove(hue, true); });
    EXPECT_TRUE(servicetest::eventually([&] { return renderedNames() == "[Size]"; })) << renderedNames();

    running = false;
    frames.join();
    onDataThread([&] {
        show->removeUser(nullptr);
        pic->removeUser(nullptr);
    });
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
