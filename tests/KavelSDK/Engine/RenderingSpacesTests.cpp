#include "EngineTestSupport.h"
#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/WholeStartTestSupport.h"

#include <KavelSDK/Engine/RenderingEngine.h>
#include <KavelSDK/Engine/RenderingObjectSpaces.h>
#include <KavelSDK/Engine/RenderingPipeGraphicsOutput.h>
#include <KavelSDK/Project/Project.h>
#include <KavelSDK/Project/ProjectDocument.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using enginetest::EngineTest;
using enginetest::TestNode;

namespace
{
// A pipe output of a class of its own.
class SpacesTestPipeOutput : public kavel::PipeGraphicsOutput
{
    QIX_CLASS(SpacesTestPipeOutput, PipeGraphicsOutput)
};

// A plain object whose prototype the tests change.
class SpacesTestValue : public qix::Object
{
public:
    qix::Integer value;

    QIX_CLASS(SpacesTestValue, Object, .members = {{QIX_MEMBER(value)}})
};

class SpacesTestLibrary : public qix::Library
{
public:
    SpacesTestLibrary()
    {
        declare<SpacesTestPipeOutput>();
        declare<SpacesTestValue>();
    }
    juce::String getName() const override { return "SpacesTest"; }
};

// The rendering service on the test thread, started whole once for the suite.
class RenderingSpaces : public sdktest::SharedWholeStart<EngineTest>
{
protected:
    void addSuiteLibraries(qix::TopLevelLibrary& top) override { top.addSubLibrary(new SpacesTestLibrary()); }

    kavel::RenderingService& rendering() { return *program->rendering(); }
};

// The services made for the whole start; the test starts them.
using RenderingSpacesStart = sdktest::WholeStartTestOf<EngineTest>;

TEST_F(RenderingSpaces, TheServiceOwnsItsEngineSpaceAndItsDataSpaceAndAnswersTheEngineSpace)
{
    kavel::RenderingService& service = rendering();
    EXPECT_EQ(service.engineSpace.getName(), "engine");
    EXPECT_EQ(service.dataSpace.getName(), "data");
    EXPECT_EQ(service.engineSpace.getOwner(), &service);
    EXPECT_EQ(service.dataSpace.getOwner(), &service);
    EXPECT_EQ(service.getObjectSpace(), &service.engineSpace);
    EXPECT_EQ(service.findObjectSpace("engine"), &service.engineSpace);
    EXPECT_EQ(service.findObjectSpace("data"), &service.dataSpace);

    const qix::Class* c = qix::findClass("RenderingService");
    const qix::Class* base = qix::findClass("Service");
    ASSERT_NE(base, nullptr);
    const sdktest::MemberRow members[] = {{"engineSpace", "RenderingEngineObjectSpace"},
                                          {"dataSpace", "RenderingDataObjectSpace"},
                                          {"graphicsContext", "OwnedPointer(GraphicsContext)"},
                                          {"standardResources", "OwnedPointer(GraphicsStandardResources)"}};
    sdktest::expectMemberRows(c, members, base->getNumVariables());
}

TEST_F(RenderingSpacesStart, TheEngineStartsFromTheEnginePrototypeWithACopyOfTheConfigurationAsRootOne)
{
    auto* prototype = dynamic_cast<kavel::Engine*>(kavel::Engine::getStaticClass()->getPrototype());
    ASSERT_NE(prototype, nullptr);
    prototype->working.setValue(true, false);
    makeFullServices();
    ASSERT_FALSE(HasFatalFailure());

    // Made in the service's space before the service has started.
    kavel::EngineConfiguration configuration;
    configuration.general.requestedFrameRate.setValue(25.0, false);
    kavel::RenderingEngineObjectSpace& space = program->rendering()->engineSpace;
    EXPECT_EQ(space.getEngine(), nullptr);
    kavel::RenderingEngine* engine = space.createRenderingEngine(configuration);
    ASSERT_NE(engine, nullptr);

    EXPECT_EQ(space.getEngine(), engine);
    EXPECT_EQ(space.getRootObject(), engine);
    EXPECT_EQ(engine->getUid(), 1u);
    EXPECT_EQ(engine->getSpace(), &space);
    EXPECT_EQ(space.findObject(1), engine);
    EXPECT_EQ(engine->getClassName(), "Engine");
    EXPECT_TRUE(engine->working.getValue());
    EXPECT_EQ(engine->configuration.general.requestedFrameRate.getValue(), 25.0);
    // A copy: the given configuration stays the caller's.
    configuration.general.requestedFrameRate.setValue(30.0, false);
    EXPECT_EQ(engine->configuration.general.requestedFrameRate.getValue(), 25.0);
    EXPECT_EQ(space.getEngineConfiguration(), &engine->configuration);
    EXPECT_EQ(kavel::findEngine(&engine->renderingContext), engine);
    space.clear();
    EXPECT_EQ(space.getEngine(), nullptr);

    // The service's start makes its own engine the same way, from the
    // configuration the program loaded.
    program->adjustEngineConfiguration = [](kavel::EngineConfiguration& loaded) {
        loaded.general.requestedFrameRate.setValue(25.0, false);
    };
    startMadeFullServices();
    ASSERT_FALSE(HasFatalFailure());
    kavel::Engine* started = space.getEngine();
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(space.getRootObject(), started);
    EXPECT_EQ(started->getUid(), 1u);
    EXPECT_EQ(started->getClassName(), "Engine");
    EXPECT_TRUE(started->working.getValue());
    EXPECT_EQ(started->configuration.general.requestedFrameRate.getValue(), 25.0);
    EXPECT_EQ(space.getEngineConfiguration(), &started->configuration);
    prototype->working.setValue(false, false);
}

TEST_F(RenderingSpaces, AnEngineSpaceWithoutRootHasNoConfiguration)
{
    kavel::RenderingEngineObjectSpace space;
    EXPECT_EQ(space.getEngine(), nullptr);
    EXPECT_EQ(space.getEngineConfiguration(), nullptr);
    EXPECT_EQ(space.getHistory(nullptr), nullptr);
}

TEST_F(RenderingSpaces, PipeOutputsAreMadeRenderingPipeOutputsAndOtherClassesFromTheirPrototypes)
{
    // Prototypes changed, so that what comes from a prototype shows; the
    // suite's next tests get them back as they were.
    auto* pipePrototype =
        dynamic_cast<kavel::PipeGraphicsOutput*>(kavel::PipeGraphicsOutput::getStaticClass()->getPrototype());
    auto* ownPipePrototype =
        dynamic_cast<SpacesTestPipeOutput*>(SpacesTestPipeOutput::getStaticClass()->getPrototype());
    auto* valuePrototype = dynamic_cast<SpacesTestValue*>(SpacesTestValue::getStaticClass()->getPrototype());
    ASSERT_NE(pipePrototype, nullptr);
    ASSERT_NE(ownPipePrototype, nullptr);
    ASSERT_NE(valuePrototype, nullptr);
    struct GiveBack
    {
        kavel::PipeGraphicsOutput* pipe;
        kavel::PipeGraphicsOutput* ownPipe;
        SpacesTestValue* value;
        bool pipeVisible = pipe->visible.getValue();
        bool ownPipeVisible = ownPipe->visible.getValue();
        int number = value->value.getValue();
        ~GiveBack()
        {
            pipe->visible.setValue(pipeVisible, false);
            ownPipe->visible.setValue(ownPipeVisible, false);
            value->value.setValue(number, false);
        }
    } const giveBack{pipePrototype, ownPipePrototype, valuePrototype};
    pipePrototype->visible.setValue(true, false);
    ownPipePrototype->visible.setValue(true, false);
    valuePrototype->value.setValue(42, false);

    struct Case
    {
        const char* asked;
        const char* made; // none: no object
    };
    const Case cases[] = {{"PipeGraphicsOutput", "RenderingPipeGraphicsOutput"},
                          {"SpacesTestPipeOutput", "RenderingPipeGraphicsOutput"},
                          {"RenderingPipeGraphicsOutput", "RenderingPipeGraphicsOutput"},
                          {"SpacesTestValue", "SpacesTestValue"},
                          {"RenderToFilesEncoder", nullptr},
                          {"NetworkServer", nullptr}};
    kavel::RenderingEngineObjectSpace& space = rendering().engineSpace;
    TestNode owner;
    for (const Case& c : cases)
    {
        qix::Class* classObject = qix::findClass(c.asked);
        ASSERT_NE(classObject, nullptr) << c.asked;
        qix::Object* made = space.createInstance(classObject, &owner);
        if (c.made == nullptr)
        {
            EXPECT_EQ(made, nullptr) << c.asked;
            continue;
        }
        ASSERT_NE(made, nullptr) << c.asked;
        const qix::Ref<qix::Object> held(made);
        EXPECT_EQ(made->getClassName(), c.made) << c.asked;
        EXPECT_EQ(made->getOwner(), &owner) << c.asked;
        EXPECT_FALSE(made->isNotReferenceCounted()) << c.asked;
        if (auto* pipe = dynamic_cast<kavel::PipeGraphicsOutput*>(made))
        {
            EXPECT_FALSE(pipe->visible.getValue()) << c.asked << " is not initialised from a prototype";
        }
        if (auto* value = dynamic_cast<SpacesTestValue*>(made))
        {
            EXPECT_EQ(value->value.getValue(), 42);
        }
    }
}

TEST_F(RenderingSpaces, TheRenderingDataSpaceIsAnEmptySpaceDataDeclaredOnTheObjectSpace)
{
    qix::Ref<qix::Object> made(qix::findClass("RenderingDataObjectSpace")->createObject());
    auto* space = dynamic_cast<kavel::RenderingDataObjectSpace*>(made.get());
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->getName(), "data");
    EXPECT_EQ(space->getNumObjects(), 0);
    EXPECT_EQ(space->getDataRoot(), nullptr);
    EXPECT_EQ(made->getClass()->getBaseClass()->getName(), "ObjectSpace");
    EXPECT_EQ(qix::findClass("RenderingDataObjectSpace")->getBaseClass(), qix::findClass("ObjectSpace"));
    // Declared on "ObjectSpace", it is not of the data space's class.
    EXPECT_FALSE(made->getClass()->inheritsFrom(qix::findClass("DataObjectSpace")));
}

TEST_F(RenderingSpaces, EditsAreRecordedInTheHistoryOfTheDocumentWhoseContentHoldsThem)
{
    kavel::RenderingDataObjectSpace& space = rendering().dataSpace;
    kavel::ProjectDocument document;
    auto* project = dynamic_cast<kavel::Project*>(kavel::Project::getStaticClass()->createObject());
    ASSERT_NE(project, nullptr);
    document.content.set(project, false);
    TestNode inside;
    inside.setOwner(project);
    TestNode outside;

    struct Case
    {
        const char* what;
        qix::Object* object;
        bool recorded;
    };
    const Case cases[] = {{"the content", project, true},
                          {"an object inside the content", &inside.value, true},
                          {"the document", &document, false},
                          {"a member of the document", &document.name, false},
                          {"the content pointer", &document.content, false},
                          {"an object outside any document", &outside, false},
                          {"nothing", nullptr, false}};
    for (const Case& c : cases)
        EXPECT_EQ(space.getHistory(c.object), c.recorded ? &document.history : nullptr) << c.what;
    inside.setOwner(nullptr);
}

TEST_F(RenderingSpaces, TheEngineContextAnswersFromTheOwnersAndALocalContextItsOwnPointers)
{
    kavel::ProjectDocument projectDocument;
    auto* project = dynamic_cast<kavel::Project*>(kavel::Project::getStaticClass()->createObject());
    ASSERT_NE(project, nullptr);
    projectDocument.content.set(project, false);
    TestNode inProject;
    inProject.setOwner(project);

    qix::Ref<qix::Object> plain(qix::findClass("Document(Project)")->createObject());
    auto* document = dynamic_cast<kavel::Document*>(plain.get());
    ASSERT_NE(document, nullptr);
    TestNode inDocument;
    inDocument.setOwner(document);
    TestNode loose;

    kavel::RenderingContext engineContext;
    struct Case
    {
        const char* what;
        const qix::Object* object;
        kavel::Project* project;
        kavel::Document* document;
    };
    const Case cases[] = {{"inside a project", &inProject.value, project, &projectDocument},
                          {"the project itself", project, project, &projectDocument},
                          {"the project document itself", &projectDocument, nullptr, nullptr},
                          {"inside another document", &inDocument, nullptr, document},
                          {"outside any document", &loose, nullptr, nullptr},
                          {"nothing", nullptr, nullptr, nullptr}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(engineContext.getProject(c.object), c.project) << c.what;
        EXPECT_EQ(engineContext.getDocument(c.object), c.document) << c.what;
    }

    kavel::LocalElementRenderingContext local;
    for (const Case& c : cases)
    {
        EXPECT_EQ(local.getProject(c.object), nullptr) << c.what;
        EXPECT_EQ(local.getDocument(c.object), nullptr) << c.what;
    }
    local.project.set(project, false);
    local.document.set(document, false);
    for (const Case& c : cases)
    {
        EXPECT_EQ(local.getProject(c.object), project) << c.what;
        EXPECT_EQ(local.getDocument(c.object), document) << c.what;
    }
    // Undeclared: the context saves none of them.
    EXPECT_EQ(local.getNumVariables(), engineContext.getNumVariables());
    inProject.setOwner(nullptr);
    inDocument.setOwner(nullptr);
}

TEST_F(RenderingSpaces, AProjectDocumentIsTheProjectsDocumentClassWithItsEditedFiles)
{
    qix::Class* c = qix::findClass("ProjectDocument");
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->getBaseClass(), nullptr);
    EXPECT_EQ(c->getBaseClass()->getName(), "Document(Project)");
    EXPECT_EQ(c->getBaseClass(), qix::findClass("Document(Project)"));
    EXPECT_FALSE(c->isAbstract());
    const sdktest::MemberRow members[] = {{"editedFiles", "OwnedVector(FileReference)"}};
    sdktest::expectMemberRows(c, members, c->getBaseClass()->getNumVariables());

    qix::Ref<qix::Object> made(c->createObject());
    auto* document = dynamic_cast<kavel::ProjectDocument*>(made.get());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(made->getClass(), c);
    EXPECT_EQ(document->getContentClass(), kavel::Project::getStaticClass());
    EXPECT_EQ(document->getExtension(), "project");
    EXPECT_EQ(made->getVariableByName("editedFiles"), &document->editedFiles);
    EXPECT_EQ(made->getVariableByName("content"), &document->content);

    const kavel::ProjectDocument fromFile(juce::File("/nowhere/Show.project"));
    EXPECT_EQ(fromFile.getClass(), c);
    EXPECT_EQ(fromFile.name.getValue(), "Show");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
