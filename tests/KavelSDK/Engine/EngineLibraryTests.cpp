#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Engine/LocalElementObjectSpace.h>
#include <KavelSDK/Engine/NetworkServer.h>
#include <KavelSDK/Engine/ProxyEngineObjectSpace.h>
#include <KavelSDK/Engine/RenderToFiles.h>
#include <KavelSDK/Engine/RenderingEngineGraphicsOutputCallback.h>
#include <KavelSDK/Engine/RenderingEngineTasks.h>
#include <KavelSDK/Engine/RenderingObjectSpaces.h>
#include <KavelSDK/Engine/RenderingPipeGraphicsOutput.h>
#include <KavelSDK/Engine/RenderingContext.h>
#include <KavelSDK/Engine/RenderingService.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/View.h>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using EngineLibrary = sdktest::SdkTest;

// The module's whole catalogue, in catalogue order.
const sdktest::CatalogueRow engineRows[] = {{"FrameInformation", "Object"},
                                            {"NetworkServer", "Object", true},
                                            {"KavelServiceServer", "NetworkServer"},
                                            {"ServiceServerConfiguration", "Object"},
                                            {"FlushStrategy", "Enumeration"},
                                            {"EngineGeneralConfiguration", "Object"},
                                            {"EngineConfiguration", "Object"},
                                            {"RenderingContext", "Object"},
                                            {"Engine", "Object"},
                                            {"RenderToFilesEncoder", "Object", true},
                                            {"ImageSequenceRenderToFilesEncoder", "RenderToFilesEncoder", true},
                                            {"RenderToFilesFormat", "Object", true},
                                            {"RenderToFilesFormatChoice", "ConfigurableString"},
                                            {"ProxyEngineObjectSpace", "ObjectSpace"},
                                            {"RenderingEngineObjectSpace", "ObjectSpace"},
                                            {"RenderingDataObjectSpace", "ObjectSpace"},
                                            {"LocalElementObjectSpace", "ObjectSpace"},
                                            {"LocalElementRenderingContext", "RenderingContext"},
                                            {"RenderingService", "Service"},
                                            {"DynamicallyLinkedPluginLibrary", "Library"},
                                            {"KavelProgram", "Program", true}};

// The rows of the rendering-engine module, in catalogue order.
const sdktest::CatalogueRow renderingEngineRows[] = {
    {"RenderingPipeGraphicsOutput", "PipeGraphicsOutput"},
    {"RenderCompoGraphicsOutputCallback", "GraphicsOutputCallback"},
    {"RenderProjectGraphicsOutputCallback", "GraphicsOutputCallback"},
    {"RenderingEngineGraphicsOutputCallback", "GraphicsOutputCallback"},
    {"ImageExportTask", "Task"},
    {"MakeContentScreenshotsTask", "Task"},
    {"ComputeFilePreviewsTask", "Task"}};

TEST_F(EngineLibrary, DeclaresItsRowsInCatalogueOrderEachOnItsBase)
{
    qix::Library* library = qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDKTest/Engine");
    ASSERT_NE(library, nullptr);
    sdktest::expectCatalogueRows(*library, engineRows);
    EXPECT_EQ(kavel::FrameInformation::getStaticClass(), qix::findClass("FrameInformation"));
    EXPECT_EQ(kavel::RenderingService::getStaticClass(), qix::findClass("RenderingService"));

    ASSERT_EQ(library->getNumSubLibraries(), 1);
    const qix::Library* renderingEngine = library->getSubLibrary(0);
    EXPECT_EQ(renderingEngine->getName(), "RenderingEngine");
    sdktest::expectCatalogueRows(*renderingEngine, renderingEngineRows);
    EXPECT_EQ(qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDKTest/Engine/RenderingEngine"),
              renderingEngine);
}

TEST_F(EngineLibrary, AbstractRowsAndTheProgramAreNotMadeByName)
{
    for (const char* name : {"KavelProgram", "NetworkServer", "RenderToFilesEncoder",
                             "ImageSequenceRenderToFilesEncoder", "RenderToFilesFormat"})
    {
        qix::Class* c = qix::findClass(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->createObject(), nullptr) << name;
    }
}

TEST_F(EngineLibrary, TheRowsMadeByNameStartAsTheirRowsSay)
{
    qix::Ref<qix::Object> configuration(qix::findClass("ServiceServerConfiguration")->createObject());
    ASSERT_NE(configuration.get(), nullptr);
    const sdktest::MemberRow members[] = {{"port", "PositiveInteger"}, {"status", "SuccessStatus"}};
    sdktest::expectMemberRows(configuration->getClass(), members);
    EXPECT_EQ(configuration->getVariableByName("port")->toString(), "5186");

    qix::Ref<qix::Object> server(qix::findClass("KavelServiceServer")->createObject());
    ASSERT_NE(dynamic_cast<kavel::KavelServiceServer*>(server.get()), nullptr);
    EXPECT_EQ(dynamic_cast<kavel::KavelServiceServer*>(server.get())->getPort(), 5186);

    qix::Ref<qix::Object> choice(qix::findClass("RenderToFilesFormatChoice")->createObject());
    ASSERT_NE(choice.get(), nullptr);
    EXPECT_EQ(choice->toString(), "");

    for (const char* name : {"ProxyEngineObjectSpace", "RenderingEngineObjectSpace"})
    {
        qix::Ref<qix::Object> space(qix::findClass(name)->createObject());
        auto* made = dynamic_cast<qix::ObjectSpace*>(space.get());
        ASSERT_NE(made, nullptr) << name;
        EXPECT_EQ(made->getName(), "engine") << name;
        EXPECT_EQ(made->getNumObjects(), 0) << name;
        EXPECT_EQ(made->getRootObject(), nullptr) << name;
    }

    qix::Ref<qix::Object> previews(qix::findClass("ComputeFilePreviewsTask")->createObject());
    ASSERT_NE(previews.get(), nullptr);
    EXPECT_EQ(dynamic_cast<kavel::Task*>(previews.get())->getName(), "Compute File Previews");
    const sdktest::MemberRow previewMembers[] = {{"renderingContext", "LocalElementRenderingContext"}};
    const qix::Class* task = qix::findClass("Task");
    sdktest::expectMemberRows(previews->getClass(), previewMembers, task->getNumVariables());
    const sdktest::MemberRow exportMembers[] = {{"element", "WeakPointer(Element)"}, {"outputFile", "NativeFile"}};
    sdktest::expectMemberRows(qix::findClass("ImageExportTask"), exportMembers, task->getNumVariables());
    const sdktest::MemberRow screenshotMembers[] = {
        {"inputFile", "FileReference"},           {"outputFile", "NativeFile"},
        {"referenceFile", "NativeFile"},          {"outputFailureFile", "NativeFile"},
        {"numFrames", "StrictlyPositiveInteger"}, {"intervalBetweenFrames", "Seconds"},
        {"updatesPerSecond", "Rational"},         {"renderingContext", "LocalElementRenderingContext"}};
    sdktest::expectMemberRows(qix::findClass("MakeContentScreenshotsTask"), screenshotMembers, task->getNumVariables());
    qix::Ref<qix::Object> screenshots(qix::findClass("MakeContentScreenshotsTask")->createObject());
    ASSERT_NE(screenshots.get(), nullptr);
    EXPECT_EQ(screenshots->getVariableByName("numFrames")->toString(), "1");
    EXPECT_EQ(screenshots->getVariableByName("updatesPerSecond")->getVariableByName("p")->toString(), "50");
}

TEST_F(EngineLibrary, TheWindowCallbacksMadeByNameAreDefaultInstancesWithNoDeclaredMembers)
{
    const qix::Class* base = qix::findClass("GraphicsOutputCallback");
    ASSERT_NE(base, nullptr);
    for (const char* name : {"RenderCompoGraphicsOutputCallback", "RenderProjectGraphicsOutputCallback",
                             "RenderingEngineGraphicsOutputCallback"})
    {
        const qix::Class* c = qix::findClass(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->getNumVariables(), base->getNumVariables()) << name;
    }

    qix::Ref<qix::Object> compo(qix::findClass("RenderCompoGraphicsOutputCallback")->createObject());
    auto* compoCallback = dynamic_cast<kavel::RenderCompoGraphicsOutputCallback*>(compo.get());
    ASSERT_NE(compoCallback, nullptr);
    EXPECT_EQ(compoCallback->layerGenerator.get(), nullptr);
    EXPECT_EQ(compoCallback->document.get(), nullptr);
    EXPECT_EQ(compoCallback->engine.get(), nullptr);
    EXPECT_TRUE(compoCallback->isReadyToRender());

    qix::Ref<qix::Object> project(qix::findClass("RenderProjectGraphicsOutputCallback")->createObject());
    auto* projectCallback = dynamic_cast<kavel::RenderProjectGraphicsOutputCallback*>(project.get());
    ASSERT_NE(projectCallback, nullptr);
    EXPECT_EQ(projectCallback->project.get(), nullptr);
    EXPECT_EQ(projectCallback->engine.get(), nullptr);
    EXPECT_EQ(projectCallback->rasterizerInfoMap, nullptr);

    qix::Ref<qix::Object> engine(qix::findClass("RenderingEngineGraphicsOutputCallback")->createObject());
    auto* engineCallback = dynamic_cast<kavel::RenderingEngineGraphicsOutputCallback*>(engine.get());
    ASSERT_NE(engineCallback, nullptr);
    EXPECT_EQ(engineCallback->engine.get(), nullptr);
    EXPECT_EQ(engineCallback->compoCallback.engine.get(), nullptr);
    EXPECT_EQ(engineCallback->projectCallback.engine.get(), nullptr);
    EXPECT_EQ(engineCallback->projectCallback.rasterizerInfoMap, nullptr);
}

// A render-to-files format of a module loaded after the engine's.
class EngineLibraryTestFormat : public kavel::RenderToFilesFormat
{
    QIX_CLASS(EngineLibraryTestFormat, RenderToFilesFormat, .abstract = false,
              .attributes = {{"friendlyName", "\"Test Frames\""}})
};

class EngineLibraryTestFormats : public qix::Library
{
public:
    EngineLibraryTestFormats() { declare<EngineLibraryTestFormat>(); }
    juce::String getName() const override { return "EngineLibraryTestFormats"; }
};

TEST_F(EngineLibrary, AFormatClassDeclaredAfterTheLibraryGetsItsInstance)
{
    auto& top = qix::TopLevelLibrary::getInstance();
    top.addSubLibrary(new EngineLibraryTestFormats());
    kavel::RenderToFilesFormats* formats = kavel::RenderToFilesFormats::getInstanceIfExists();
    ASSERT_NE(formats, nullptr);
    ASSERT_EQ(formats->getNumInstances(), 1);
    EXPECT_NE(dynamic_cast<EngineLibraryTestFormat*>(formats->get(0)), nullptr);
    EXPECT_EQ(formats->findByFriendlyName(formats->get(0)->getFriendlyName()), formats->get(0));
    EXPECT_EQ(formats->findByFriendlyName("No Such Format"), nullptr);

    kavel::RenderToFilesFormatChoice choice;
    juce::StringArray choices;
    choice.getChoices(choices);
    EXPECT_EQ(choices, juce::StringArray(formats->get(0)->getFriendlyName()));
    choice.setValue(formats->get(0)->getFriendlyName(), false);
    EXPECT_EQ(choice.getFormat(), formats->get(0));
    choice.setValue("No Such Format", false);
    EXPECT_EQ(choice.getFormat(), nullptr);

    top.releasePrototypes();
    top.removeSubLibrary("EngineLibraryTestFormats");
    EXPECT_EQ(formats->getNumInstances(), 0);
}

TEST_F(EngineLibrary, TheFrameClockDeclaresItsMembersInOrderWithTheirFlags)
{
    const sdktest::MemberRow members[] = {{"time", "Seconds", true},
                                          {"deltaTime", "Seconds", true},
                                          {"number", "PositiveInteger", true},
                                          {"rate", "FramePerSecond", true},
                                          {"imperfectRate", "FramePerSecond", true},
                                          {"rateCurveHistorySize", "PositiveInteger", false},
                                          {"rateCurve", "SampledRealFunction", false},
                                          {"synchronous", "Boolean", false},
                                          {"clockSync", "Boolean", true},
                                          {"outputToLog", "Boolean", false},
                                          {"logTrig", "Trigger", false},
                                          {"profile", "Boolean", false},
                                          {"lastUnsyncTime", "Seconds", true}};
    const qix::Class* c = qix::findClass("FrameInformation");
    sdktest::expectMemberRows(c, members);
    for (int i = 0; i < c->getNumVariables(); ++i)
        EXPECT_EQ(c->getVariableDeclaration(i)->attributes.getState("default") != nullptr, i == 5) << members[i].name;
    const qix::Class* context = qix::findClass("RenderingContext");
    ASSERT_EQ(context->getNumVariables(), 1);
    EXPECT_EQ(context->getVariableDeclaration(0)->name, "frameInformation");
    EXPECT_EQ(qix::findClass("LocalElementRenderingContext")->getNumVariables(), 1);
}

TEST_F(EngineLibrary, TheProgramDeclaresItsTwoServicesAfterThoseOfItsBase)
{
    const qix::Class* c = qix::findClass("KavelProgram");
    ASSERT_NE(c, nullptr);
    const qix::Class* base = qix::findClass("Program");
    ASSERT_NE(base, nullptr);
    const sdktest::MemberRow members[] = {{"renderingService", "OwnedPointer(RenderingService)"},
                                          {"dataService", "OwnedPointer(DataService)"}};
    sdktest::expectMemberRows(c, members, base->getNumVariables());
    for (int i = base->getNumVariables(); i < c->getNumVariables(); ++i)
        EXPECT_EQ(c->getVariableDeclaration(i)->attributes.getState("default"), nullptr) << i;
    // The program's pointers are its declared members.
    EXPECT_EQ(program->getVariableByName("dataService"), &program->dataService);
    EXPECT_EQ(program->getVariableByName("renderingService"), &program->renderingService);
}

TEST_F(EngineLibrary, ALocalElementSpaceCreatedByNameIsAnEmptySpaceNamedData)
{
    qix::Ref<qix::Object> made = qix::findClass("LocalElementObjectSpace")->createObject();
    auto* space = dynamic_cast<kavel::LocalElementObjectSpace*>(made.get());
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->getName(), "data");
    EXPECT_FALSE(space->hasRootElement());
    EXPECT_EQ(space->getRootElement(), nullptr);
    EXPECT_EQ(space->getNumObjects(), 0);
    EXPECT_EQ(space->getParentSpace(), nullptr);
    EXPECT_EQ(space->getHistory(nullptr), nullptr);
}

TEST_F(EngineLibrary, ARenderingServiceCreatedByNameHasWindowsAndIsNamedRendering)
{
    qix::Ref<qix::Object> made = qix::findClass("RenderingService")->createObject();
    auto* service = dynamic_cast<kavel::RenderingService*>(made.get());
    ASSERT_NE(service, nullptr);
    EXPECT_FALSE(service->isWithoutWindows());
    EXPECT_EQ(service->getName(), "rendering");
    EXPECT_FALSE(service->isRunning());
}

// Notes the name of each observed class object as it goes.
class EngineLibraryUndeclaredClasses : public qix::View
{
public:
    void watch(qix::Class* c)
    {
        names[c] = c->getName();
        observe(c);
    }
    void objectDeleted(qix::Object* observed) override
    {
        order.add(names[observed]);
        unobserve(observed);
    }
    std::map<const qix::Object*, juce::String> names;
    juce::StringArray order;
};

// Teardown mirrors the declarations: the rendering-engine module goes where it
// was added, between the rendering-engine space and the proxy space; then
// nothing resolves.
TEST_F(EngineLibrary, NothingResolvesOnceTheModulesAreGone)
{
    juce::StringArray declared;
    for (const sdktest::CatalogueRow& row : engineRows)
    {
        declared.add(row.name);
        if (juce::String(row.name) == "ProxyEngineObjectSpace")
            for (const sdktest::CatalogueRow& inner : renderingEngineRows)
                declared.add(inner.name);
    }
    EngineLibraryUndeclaredClasses undeclared;
    for (const juce::String& name : declared)
    {
        qix::Class* c = qix::findClass(name);
        ASSERT_NE(c, nullptr) << name;
        undeclared.watch(c);
    }
    auto& top = qix::TopLevelLibrary::getInstance();
    top.releasePrototypes();
    top.removeSubLibrary("KavelSDKTest");

    juce::StringArray expected;
    for (int i = declared.size(); --i >= 0;)
        expected.add(declared[i]);
    EXPECT_EQ(undeclared.order.joinIntoString(" "), expected.joinIntoString(" "));

    for (const sdktest::CatalogueRow& row : engineRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
    for (const sdktest::CatalogueRow& row : renderingEngineRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
    // The formats went with the library that handed them to the class registry.
    EXPECT_EQ(kavel::RenderToFilesFormats::getInstanceIfExists(), nullptr);
    EXPECT_EQ(kavel::RenderingEngineObjectSpace::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::RenderingDataObjectSpace::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::ProxyEngineObjectSpace::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::RenderingPipeGraphicsOutput::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::ComputeFilePreviewsTask::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::FrameInformation::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::RenderingContext::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::FlushStrategy::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::EngineGeneralConfiguration::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::EngineConfiguration::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::Engine::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::LocalElementObjectSpace::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::LocalElementRenderingContext::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::RenderingService::getStaticClass(), nullptr);
    EXPECT_EQ(kavel::KavelProgram::getStaticClass(), nullptr);
}
} // namespace

TEST_F(EngineLibrary, EveryClassMatchesItsDeclaration)
{
    const qix::Library* library = qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDKTest/Engine");
    ASSERT_NE(library, nullptr);
    // Its sub-library's classes included.
    declarationtest::expectEveryClassMatchesItsDeclaration(*library);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
