// Which setup and which project serve an element: itself, its owner, an
// ancestor, the project found for it, and none outside all of them.

#include "KavelSDK/Project/ProjectTestSupport.h"

#include <KavelSDK/Project/ProjectDocument.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::Project;

class SetupLookup : public projecttest::ProjectRootTest
{
};

TEST_F(SetupLookup, TheSetupAndProjectOfAnElementComeFromWhereItLies)
{
    // A document holding a project, and a free setup with a map in it.
    const qix::Ref<kavel::ProjectDocument> document = make<kavel::ProjectDocument>("ProjectDocument");
    auto* project = make<Project>("Project");
    document->content.set(project, false);
    const qix::Ref<kavel::Setup> freeSetup = make<kavel::Setup>("Setup");
    auto* map = make<kavel::ContentMap>("ContentMap");
    freeSetup->contentMaps.append(map, false);
    auto* compo = make<kavel::ProcessorCompo>("ProcessorCompo");
    project->setup.compos.append(compo, false);
    auto* sceneElement = make<projecttest::MasterScene3dRenderable>("MasterScene3dRenderable");
    project->masterScene.renderables.append(sceneElement, false);
    const qix::Ref<kavel::ContentMap> loose = make<kavel::ContentMap>("ContentMap");

    struct Case
    {
        const char* name;
        const qix::Object* object;
        const kavel::Setup* setup;
        const Project* project;
    };
    const Case cases[] = {{"the setup itself", freeSetup.get(), freeSetup.get(), nullptr},
                          {"the setup's owner", map, freeSetup.get(), nullptr},
                          {"an ancestor", &map->rootArea, freeSetup.get(), nullptr},
                          {"a project's setup", &project->setup, &project->setup, project},
                          {"inside a project's setup", compo, &project->setup, project},
                          {"the master scene, owned by the project", &project->masterScene, &project->setup, project},
                          {"an ancestor project", sceneElement, &project->setup, project},
                          {"the project, in its document", project, &project->setup, project},
                          {"outside everything", loose.get(), nullptr, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kavel::findSetup(c.object), c.setup);
        EXPECT_EQ(kavel::findSetup(c.object, true), c.setup) << "no data root to give a current project";
        EXPECT_EQ(kavel::findProject(c.object), c.project);
    }
    EXPECT_EQ(kavel::findSetup(nullptr), nullptr);
    EXPECT_EQ(kavel::findProject(nullptr), nullptr);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
