#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"
#include "qix/DeclarationTestSupport.h"

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Engine/LocalElementObjectSpace.h>
#include <KavelSDK/Engine/RenderingContext.h>
#include <KavelSDK/Engine/RenderingService.h>

#include <qix/core/ClassRegistry.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using EngineLibrary = sdktest::SdkTest;

// The rows of the module's catalogue built so far, in catalogue order.
const sdktest::CatalogueRow engineRows[] = {{"FrameInformation", "Object"},
                                            {"FlushStrategy", "Enumeration"},
                                            {"EngineGeneralConfiguration", "Object"},
                                            {"EngineConfiguration", "Object"},
                                            {"RenderingContext", "Object"},
                                            {"Engine", "Object"},
                                            {"LocalElementObjectSpace", "ObjectSpace"},
                                            {"LocalElementRenderingContext", "RenderingContext"},
                                            {"RenderingService", "Service"},
                                            {"DynamicallyLinkedPluginLibrary", "Library"},
                                            {"KavelProgram", "Program", true}};

TEST_F(EngineLibrary, DeclaresItsRowsInCatalogueOrderEachOnItsBase)
{
    qix::Library* library = qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDKTest/Engine");
    ASSERT_NE(library, nullptr);
    sdktest::expectCatalogueRows(*library, engineRows);
    EXPECT_EQ(kavel::FrameInformation::getStaticClass(), qix::findClass("FrameInformation"));
    EXPECT_EQ(kavel::RenderingService::getStaticClass(), qix::findClass("RenderingService"));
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

TEST_F(EngineLibrary, NothingResolvesOnceTheModulesAreGone)
{
    auto& top = qix::TopLevelLibrary::getInstance();
    top.releasePrototypes();
    top.removeSubLibrary("KavelSDKTest");
    for (const sdktest::CatalogueRow& row : engineRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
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
    declarationtest::expectEveryClassMatchesItsDeclaration(*library);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
