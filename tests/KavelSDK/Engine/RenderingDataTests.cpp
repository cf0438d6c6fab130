#include "KavelSDK/WholeStartTestSupport.h"

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Engine/RenderingEngine.h>
#include <KavelSDK/Engine/RenderingEngineTasks.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/Project/Project.h>
#include <KavelSDK/Project/ProjectDocument.h>

#include <qix/state/TransactionBuilder.h>

#include <gtest/gtest.h>

#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// The content of ".shown" documents: an element that counts its updates.
class RenderingDataShown : public kavel::AnnotatedElement
{
public:
    void update(const kavel::FrameInformation& frame) override
    {
        ++numUpdates;
        AnnotatedElement::update(frame);
    }

    int numUpdates = 0;

    QIX_CLASS(RenderingDataShown, AnnotatedElement, .abstract = false, .attributes = {{"extension", "\"shown\""}})
};

class RenderingDataTestLibrary : public qix::Library
{
public:
    RenderingDataTestLibrary() { declare<RenderingDataShown>(); }
    juce::String getName() const override { return "RenderingDataTest"; }
};

// The rendering service on the test thread with its whole start and the
// engine it made (no previews task of its own: the tests add theirs), and the
// rendering side's copy of a data tree made there, as mirroring makes it.
class RenderingData : public sdktest::WholeStartTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new RenderingDataTestLibrary(); }

    void SetUp() override
    {
        WholeStartTest::SetUp();
        program->adjustEngineConfiguration = [](kavel::EngineConfiguration& configuration) {
            configuration.general.enableAutomaticPreviews.setValue(false, true);
        };
        startFullServices();
        ASSERT_FALSE(HasFatalFailure());
        engine = dynamic_cast<kavel::RenderingEngine*>(rendering().engineSpace.getEngine());
        ASSERT_NE(engine, nullptr);
        root = new kavel::DataRootDirectory();
        rendering().dataSpace.setRootObject(root, false);
    }

    void TearDown() override
    {
        if (program != nullptr)
            rendering().dataSpace.clear();
        WholeStartTest::TearDown();
    }

    kavel::RenderingService& rendering() { return *program->rendering(); }

    // A ".shown" document of the copied tree, its content there when asked.
    kavel::Document* addShownDocument(const juce::String& name, bool withContent)
    {
        auto* document = new kavel::Document(juce::File("/nowhere/" + name), RenderingDataShown::getStaticClass());
        root->unsavedDocuments.append(document, true);
        if (withContent)
            document->content.set(makeShown(), true);
        return document;
    }

    static RenderingDataShown* makeShown()
    {
        return dynamic_cast<RenderingDataShown*>(RenderingDataShown::getStaticClass()->createObject());
    }

    static RenderingDataShown* shownContentOf(kavel::Document* document)
    {
        return document != nullptr ? dynamic_cast<RenderingDataShown*>(document->getContent()) : nullptr;
    }

    // Whether the element is in the engine's per-frame list.
    bool isRegistered(const kavel::Element* element)
    {
        kavel::ElementSelection& updated = engine->renderingContext.updatedElements;
        updated.update();
        for (int i = 0; i < updated.size(); ++i)
            if (updated.getElement(i) == element)
                return true;
        return false;
    }

    kavel::RenderingEngine* engine = nullptr;
    kavel::DataRootDirectory* root = nullptr;
};

TEST_F(RenderingData, TheServiceAnswersItsDataRootOnceThereIsOne)
{
    EXPECT_EQ(rendering().dataSpace.getDataRoot(), root);
    EXPECT_EQ(rendering().getObjectSpace(), &rendering().engineSpace);
    EXPECT_EQ(engine, rendering().engineSpace.getEngine());
    rendering().dataSpace.clear();
    EXPECT_EQ(rendering().dataSpace.getDataRoot(), nullptr);
}

TEST_F(RenderingData, GraphicsUsersShowTheContentWithTheEngineWhileThereAreAny)
{
    kavel::Document* document = addShownDocument("Shown.shown", true);
    RenderingDataShown* content = shownContentOf(document);
    ASSERT_NE(content, nullptr);
    EXPECT_FALSE(content->isLoaded());

    document->addGraphicsUser();
    EXPECT_TRUE(content->isLoaded());
    EXPECT_TRUE(content->isActive());
    EXPECT_EQ(document->activeContent.get(), content);
    EXPECT_TRUE(isRegistered(content));
    engine->renderingContext.updateElements();
    EXPECT_EQ(content->numUpdates, 1);

    document->addGraphicsUser();
    document->removeGraphicsUser();
    EXPECT_EQ(document->numGraphicsUsers.getValue(), 1);
    EXPECT_TRUE(content->isActive());
    EXPECT_EQ(document->activeContent.get(), content);

    document->removeGraphicsUser();
    EXPECT_EQ(document->numGraphicsUsers.getValue(), 0);
    EXPECT_FALSE(content->isActive());
    EXPECT_FALSE(content->isLoaded());
    EXPECT_FALSE(isRegistered(content));
    EXPECT_EQ(document->activeContent.get(), nullptr);
    engine->renderingContext.updateElements();
    EXPECT_EQ(content->numUpdates, 1);
}

TEST_F(RenderingData, ContentThatArrivesAfterTheFirstUserIsShownWhenItComes)
{
    kavel::Document* document = addShownDocument("Late.shown", false);
    document->addGraphicsUser();
    EXPECT_EQ(document->activeContent.get(), nullptr);

    document->content.set(makeShown(), true);
    RenderingDataShown* content = shownContentOf(document);
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(content->isActive());
    EXPECT_TRUE(isRegistered(content));
    EXPECT_EQ(document->activeContent.get(), content);
}

TEST_F(RenderingData, ReplacedContentSwapsTheActiveElement)
{
    kavel::Document* document = addShownDocument("Swapped.shown", true);
    document->addGraphicsUser();
    const qix::Ref<RenderingDataShown> former(shownContentOf(document));
    ASSERT_TRUE(former->isActive());

    document->content.set(makeShown(), true);
    RenderingDataShown* replacement = shownContentOf(document);
    ASSERT_NE(replacement, former.get());
    EXPECT_TRUE(replacement->isActive());
    EXPECT_TRUE(isRegistered(replacement));
    EXPECT_EQ(document->activeContent.get(), replacement);
    EXPECT_FALSE(former->isActive());
    EXPECT_FALSE(former->isLoaded());
    EXPECT_FALSE(isRegistered(former.get()));
}

TEST_F(RenderingData, ContentAlreadyLoadedIsLeftToWhoeverLoadedIt)
{
    kavel::Document* document = addShownDocument("Loaded.shown", true);
    RenderingDataShown* content = shownContentOf(document);
    content->preloadAndActivate(engine, false);
    ASSERT_TRUE(content->isLoaded());

    document->addGraphicsUser();
    EXPECT_EQ(document->activeContent.get(), nullptr);
    EXPECT_FALSE(isRegistered(content));
    EXPECT_TRUE(content->isLoaded());
}

TEST_F(RenderingData, OnAThreadWithoutRenderingServiceNothingIsShown)
{
    kavel::Document* document = addShownDocument("Elsewhere.shown", true);
    std::thread elsewhere([&] { document->numGraphicsUsers.setValue(1, true); });
    elsewhere.join();
    EXPECT_FALSE(shownContentOf(document)->isLoaded());
    EXPECT_EQ(document->activeContent.get(), nullptr);
}

TEST_F(RenderingData, TheCurrentProjectHasAGraphicsUserAndIsActive)
{
    auto* document = new kavel::ProjectDocument(juce::File("/nowhere/Show.project"));
    root->unsavedDocuments.append(document, true);
    auto* project = dynamic_cast<kavel::Project*>(kavel::Project::getStaticClass()->createObject());
    ASSERT_NE(project, nullptr);
    document->content.set(project, true);
    project->setActivation(qix::ActivationState::inactive);

    root->setCurrentProjectFile(document);
    EXPECT_EQ(document->numGraphicsUsers.getValue(), 1);
    EXPECT_EQ(project->activation.getValue(), qix::ActivationState::active);
    EXPECT_EQ(document->activeContent.get(), project);
    EXPECT_EQ(engine->renderingContext.getProject(project), project);

    // Another current project takes the graphics user with it.
    auto* next = new kavel::ProjectDocument(juce::File("/nowhere/Next.project"));
    root->unsavedDocuments.append(next, true);
    root->setCurrentProjectFile(next);
    EXPECT_EQ(document->numGraphicsUsers.getValue(), 0);
    EXPECT_EQ(next->numGraphicsUsers.getValue(), 1);
    EXPECT_EQ(document->activeContent.get(), nullptr);
}

TEST_F(RenderingData, AFileQueuedForAPreviewResumesThePausedPreviewTask)
{
    auto* other = new kavel::ImageExportTask();
    engine->tasks.tasks.append(other, true);
    auto* previews = new kavel::ComputeFilePreviewsTask();
    engine->tasks.tasks.append(previews, true);
    previews->paused.setValue(true, true);
    other->paused.setValue(true, true);

    kavel::Document* file = addShownDocument("Still.shown", false);
    root->addFileToPreview(file);
    EXPECT_FALSE(previews->paused.getValue());
    EXPECT_TRUE(other->paused.getValue());

    previews->paused.setValue(true, true);
    root->previewedFiles.add(file, true, true);
    EXPECT_FALSE(previews->paused.getValue());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
