// The proxy of an element baker, on the rendering service: a test baker over
// a baked file of a media folder, held by an element that is the content of a
// document. The document and the baked file are either opened by the data
// service and mirrored on the rendering side, or put on the rendering side's
// data tree by hand.

#include "KavelSDK/WholeStartTestSupport.h"
#include "qix/ServiceTestSupport.h"

#include <KavelSDK/Element/ElementBaker.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileKinds.h>
#include <KavelSDK/File/MediaDirectories.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/VariableDependencies.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// What the baker shows: an element that counts its updates.
class BakerTestProxy : public kavel::Element
{
public:
    int updates = 0;

    void update(const kavel::FrameInformation& frame) override
    {
        ++updates;
        Element::update(frame);
    }

    QIX_CLASS(BakerTestProxy, Element)
};

class TestElementBaker : public kavel::ElementBaker
{
public:
    bool makesProxy = true;
    int activations = 0;
    int deactivations = 0;

    juce::String getBakedFileExtension() const override { return "test"; }
    kavel::Task* createBakeTask(juce::String& /*errorText*/) override { return nullptr; }
    kavel::Element* createProxyElement() override { return makesProxy ? new BakerTestProxy() : nullptr; }
    void onProxyActivated() override { ++activations; }
    void onProxyDeactivated() override { ++deactivations; }

    QIX_CLASS(TestElementBaker, ElementBaker)
};

// The baked element: children of its own and its baker.
class BakedTestElement : public kavel::Element
{
public:
    qix::OwnedVector<kavel::Element> children;
    qix::OwnedPointer<kavel::ElementBaker> baker;

    QIX_CLASS(BakedTestElement, Element, .members = {{QIX_MEMBER(children)}, {QIX_MEMBER(baker)}})
};

class BakerTestLibrary : public qix::Library
{
public:
    BakerTestLibrary()
    {
        declare<BakerTestProxy>();
        declare<TestElementBaker>();
        declare<BakedTestElement>();
    }
    juce::String getName() const override { return "BakerTest"; }
};

class ElementBakers : public sdktest::WholeStartTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new BakerTestLibrary(); }

    void SetUp() override
    {
        WholeStartTest::SetUp();
        startFullServices();
        ASSERT_FALSE(HasFatalFailure());
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("bakers", "");
        ASSERT_TRUE(folder.getChildFile("Media").createDirectory());
        ASSERT_TRUE(folder.getChildFile("Media/baked.test").replaceWithText("baked"));
        root = new kavel::DataRootDirectory();
        rendering().dataSpace.setRootObject(root, false);
        auto* media = new kavel::MediaDirectory(folder.getChildFile("Media"), "Media");
        root->mediaDirectories.files.insertSorted(media);
        bakedFile = new kavel::File(folder.getChildFile("Media/baked.test"));
        media->files.insertSorted(bakedFile);

        document = new kavel::Document(folder.getChildFile("Media/Show.compo"), BakedTestElement::getStaticClass());
        root->unsavedDocuments.append(document, true);
        element = new BakedTestElement();
        element->label.setValue("baked", false);
        child = new BakedTestElement();
        element->children.append(child, false);
        baker = new TestElementBaker();
        element->baker.set(baker, false);
        document->content.set(element, true);
    }

    void TearDown() override
    {
        if (program != nullptr)
            rendering().dataSpace.clear();
        WholeStartTest::TearDown();
        folder.deleteRecursively();
    }

    kavel::RenderingService& rendering() { return *program->rendering(); }

    juce::File folder;
    kavel::DataRootDirectory* root = nullptr;
    kavel::File* bakedFile = nullptr;
    kavel::Document* document = nullptr;
    BakedTestElement* element = nullptr;
    BakedTestElement* child = nullptr;
    TestElementBaker* baker = nullptr;
};

// The baked element's document and the baked file, in a media folder of
// their own, opened by the data service on its thread and mirrored on the
// rendering side: the baker the test drives is the rendering side's copy.
class OpenedElementBakers : public sdktest::WholeStartTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new BakerTestLibrary(); }

    void SetUp() override
    {
        WholeStartTest::SetUp();
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("bakers", "");
        ASSERT_TRUE(folder.createDirectory());
        ASSERT_TRUE(folder.getChildFile("baked.test").replaceWithText("baked"));
        ASSERT_TRUE(folder.getChildFile("Show.baked")
                        .replaceWithText("{content = => 'BakedTestElement {label = \"baked\", "
                                         "children = {=> 'BakedTestElement {label = \"child\"}}, "
                                         "baker = => 'TestElementBaker {lastBakedFile = \"baked.test\"}}}"));
        startFullServices();
        ASSERT_FALSE(HasFatalFailure());
        onDataThread([&] {
            auto& root = static_cast<kavel::DataRootDirectory&>(
                *static_cast<kavel::DataService*>(program->dataService.get())->dataSpace.getRootObject());
            bakedOnData = kavel::createFileForNativeFile(folder.getChildFile("baked.test"));
            ASSERT_NE(bakedOnData, nullptr);
            root.mediaDirectories.files.insertSorted(bakedOnData);
            documentOnData = new kavel::Document(folder.getChildFile("Show.baked"), BakedTestElement::getStaticClass());
            root.mediaDirectories.files.insertSorted(documentOnData);
            ASSERT_TRUE(documentOnData->open({}));
        });
        ASSERT_FALSE(HasFatalFailure());
        // The rendering side's copies, once mirrored.
        ASSERT_TRUE(servicetest::eventually([&] {
            EXPECT_TRUE(rendering().stepOnce());
            auto* root = dynamic_cast<kavel::DataRootDirectory*>(rendering().dataSpace.getDataRoot());
            document = root != nullptr ? dynamic_cast<kavel::Document*>(root->mediaDirectories.findChild("Show.baked"))
                                       : nullptr;
            element = document != nullptr ? dynamic_cast<BakedTestElement*>(document->getContent()) : nullptr;
            if (element == nullptr || element->children.size() != 1)
                return false;
            child = dynamic_cast<BakedTestElement*>(element->children.getElement(0));
            baker = dynamic_cast<TestElementBaker*>(element->baker.get());
            return child != nullptr && baker != nullptr && baker->hasBakedFile();
        }));
    }

    void TearDown() override
    {
        if (program != nullptr && program->dataService.get() != nullptr)
            onDataThread([&] {
                auto* root = dynamic_cast<kavel::DataRootDirectory*>(
                    static_cast<kavel::DataService*>(program->dataService.get())->dataSpace.getRootObject());
                if (root == nullptr)
                    return;
                root->mediaDirectories.files.removeByName("Show.baked");
                root->mediaDirectories.files.removeByName("baked.test");
            });
        WholeStartTest::TearDown();
        folder.deleteRecursively();
    }

    kavel::RenderingService& rendering() { return *program->rendering(); }
    void onDataThread(const std::function<void()>& call) { program->dataService.get()->runOnServiceThread(call); }

    // The users of the baked file on the data side.
    int64_t bakedFileUsers()
    {
        int64_t users = -1;
        onDataThread([&] { users = bakedOnData->numUsers.getValue(); });
        return users;
    }

    juce::File folder;
    kavel::File* bakedOnData = nullptr;
    kavel::Document* documentOnData = nullptr;
    kavel::Document* document = nullptr;
    BakedTestElement* element = nullptr;
    BakedTestElement* child = nullptr;
    TestElementBaker* baker = nullptr;
};

TEST_F(OpenedElementBakers, TheProxyLoadsAsTheLocalRootAndUnloadsUndoingEachStep)
{
    ASSERT_NE(baker, nullptr);
    auto* root = dynamic_cast<kavel::DataRootDirectory*>(rendering().dataSpace.getDataRoot());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(baker->lastBakedFile.getTarget(false), root->mediaDirectories.findChild("baked.test"))
        << "the copy of the baked file";
    EXPECT_EQ(baker->getBakedElement(), element);
    EXPECT_EQ(kavel::findBaker(element), &element->baker);
    const int64_t ownFileUsers = bakedFileUsers();
    ASSERT_GE(ownFileUsers, 0);

    for (const bool active : {false, true})
    {
        SCOPED_TRACE(active ? "active" : "inactive");
        if (active)
        {
            // The proxy hangs below its element: it is active with it,
            // which its document shows for a graphics user of its own.
            document->addGraphicsUser();
            ASSERT_TRUE(element->isActive());
            EXPECT_FALSE(baker->activateProxy()) << "nothing loaded yet";
        }
        const int64_t ownUsers = active ? 1 : 0;
        EXPECT_EQ(document->numGraphicsUsers.getValue(), ownUsers);
        baker->loadProxy();
        ASSERT_TRUE(baker->isProxyLoaded());
        auto* proxy = qix::Object::castTo<BakerTestProxy>(baker->getProxyElement());
        ASSERT_NE(proxy, nullptr);
        EXPECT_EQ(proxy->getSpace(), &baker->getProxySpace());
        EXPECT_EQ(proxy->activation.getValue(), active ? qix::ActivationState::active : qix::ActivationState::inactive);
        EXPECT_EQ(document->numGraphicsUsers.getValue(), ownUsers + 1);
        EXPECT_TRUE(servicetest::eventually([&] { return bakedFileUsers() == ownFileUsers + 1; }))
            << "the proxy uses the baked file: " << bakedFileUsers();
        EXPECT_EQ(child->loading.getValue(), qix::ActivationState::activationRequested) << "children wait";
        EXPECT_EQ(baker->activations, active ? 1 : 0) << "on load while active";
        qix::SuccessStatus status;
        EXPECT_TRUE(baker->checkProxy(status));

        baker->loadProxy();
        EXPECT_EQ(document->numGraphicsUsers.getValue(), ownUsers + 1) << "loaded once";

        const int updates = proxy->updates;
        kavel::FrameInformation frame;
        baker->updateProxy(frame);
        EXPECT_EQ(proxy->updates, updates + (active ? 1 : 0)) << "updated while active only";

        baker->unloadProxy();
        EXPECT_FALSE(baker->isProxyLoaded());
        EXPECT_EQ(document->numGraphicsUsers.getValue(), ownUsers);
        EXPECT_TRUE(servicetest::eventually([&] { return bakedFileUsers() == ownFileUsers; }))
            << "the file is given back: " << bakedFileUsers();
        EXPECT_NE(child->loading.getValue(), qix::ActivationState::activationRequested) << "children load again";
        baker->deactivateProxy();
        baker->activations = 0;
    }
    // Loaded once more, twice: one more user of the file only.
    baker->loadProxy();
    baker->loadProxy();
    EXPECT_TRUE(servicetest::eventually([&] { return bakedFileUsers() == ownFileUsers + 1; }));
    baker->unloadProxy();
    EXPECT_TRUE(servicetest::eventually([&] { return bakedFileUsers() == ownFileUsers; }));
    document->removeGraphicsUser();
}

TEST_F(ElementBakers, WithoutFileOrProxyElementNothingLoadsAndTheCheckFails)
{
    struct Case
    {
        const char* name;
        bool withFile;
        bool makesProxy;
    };
    const Case cases[] = {{"no baked file", false, true}, {"no proxy element", true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        baker->makesProxy = c.makesProxy;
        baker->useProxy.setValue(true, false);
        baker->lastBakedFile.setFile(c.withFile ? bakedFile : nullptr);
        baker->loadProxyIfNeeded();
        baker->loadProxy();
        EXPECT_FALSE(baker->isProxyLoaded());
        EXPECT_EQ(document->numGraphicsUsers.getValue(), 0);
        qix::SuccessStatus status;
        EXPECT_FALSE(baker->checkProxy(status));
        EXPECT_TRUE(status.isError());
        EXPECT_EQ(status.getMessage(), "Missing baker local element");
    }
}

TEST_F(ElementBakers, SwitchingTheProxyOffOnALoadedElementUnloadsItAndMarksTheBakeExpired)
{
    baker->lastBakedFile.setFile(bakedFile);
    baker->useProxy.setValue(true, true);
    // Its document shows it for a graphics user of its own.
    document->addGraphicsUser();
    ASSERT_TRUE(element->isLoaded());
    baker->loadProxyIfNeeded();
    ASSERT_TRUE(baker->isProxyLoaded());

    baker->useProxy.setValue(false, true);
    EXPECT_FALSE(baker->isProxyLoaded());
    EXPECT_TRUE(baker->expired.getValue());
    EXPECT_TRUE(baker->bakeStatus.isSuccess());
    EXPECT_TRUE(element->isLoaded());
    EXPECT_TRUE(baker->hasBakedFile());

    // Shown again, an expired bake warns.
    baker->useProxy.setValue(true, true);
    EXPECT_TRUE(baker->isProxyLoaded());
    EXPECT_TRUE(baker->bakeStatus.isWarning());
    EXPECT_EQ(baker->bakeStatus.getMessage(), "the element display an expired version of baking");
    baker->unloadProxy();
    document->removeGraphicsUser();
}

TEST_F(ElementBakers, TheBakedFileAndTheExpiryAreNeverEditableAndTheProxyFollowsTheElement)
{
    qix::IgnoreVariableDependenciesDeclarator ignore;
    EXPECT_FALSE(baker->declareVariableDependencies(&baker->expired, ignore));
    EXPECT_FALSE(baker->declareVariableDependencies(&baker->lastBakedFile, ignore));
    EXPECT_TRUE(baker->declareVariableDependencies(&baker->useProxy, ignore));
    element->editable.setValue(qix::ActivationState::inactive);
    EXPECT_FALSE(baker->declareVariableDependencies(&baker->useProxy, ignore));
    EXPECT_FALSE(baker->declareVariableDependencies(&baker->expired, ignore));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
