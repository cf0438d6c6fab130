// What a running program adds to finding an element's project: the project
// its rendering context renders for, and the data root's current project
// when asked; and the undo step that an older project's main animation makes
// when it needs a new animation bank in a document with a history.

#include "KavelSDK/Element/ElementTestSupport.h"
#include "qix/EditingTestSupport.h"

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/KavelSDKLibrary.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Project/Project.h>
#include <KavelSDK/Project/ProjectDocument.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/State.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::Project;

template <class T>
qix::Ref<T> makeHeld()
{
    return qix::Ref<T>(static_cast<T*>(T::getStaticClass()->createObject()));
}

// The suite's one whole start: the test's element space renders for the
// project of its task's rendering context.
class StartedSetupLookup : public elementtest::ElementTest
{
protected:
    void TearDown() override
    {
        if (task != nullptr)
        {
            task->context.project.set(nullptr, false);
            task->space.clearRootElement();
        }
        ElementTest::TearDown();
    }

    kavel::RenderingService& rendering() { return *program->rendering(); }
};

TEST_F(StartedSetupLookup, AnElementInNoProjectTakesItsRenderingContextsProject)
{
    const qix::Ref<Project> rendered = makeHeld<Project>();
    elementtest::TestElement* root = setRoot(makeTree({}), false);
    // A project inside the space: what lies in it keeps it.
    auto* held = static_cast<Project*>(Project::getStaticClass()->createObject());
    root->children.append(held, false);
    auto* compo = static_cast<kavel::ProcessorCompo*>(kavel::ProcessorCompo::getStaticClass()->createObject());
    held->setup.compos.append(compo, false);
    ASSERT_EQ(root->getRenderingContext(), &task->context);

    EXPECT_EQ(kavel::findProject(root), nullptr) << "the context renders for no project yet";
    EXPECT_EQ(kavel::findSetup(root), nullptr);
    task->context.project.set(rendered.get(), false);

    struct Case
    {
        const char* name;
        const qix::Object* object;
        const Project* project;
    };
    const Case cases[] = {{"the root of the space", root, rendered.get()},
                          {"a variable of the root", &root->label, rendered.get()},
                          {"inside the space's project", compo, held},
                          {"the master scene of the space's project", &held->masterScene, held}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kavel::findProject(c.object), c.project);
        EXPECT_EQ(kavel::findSetup(c.object), &c.project->setup);
    }
}

TEST_F(StartedSetupLookup, TheDataRootsCurrentProjectServesOnlyWhenAsked)
{
    auto* root = new kavel::DataRootDirectory();
    rendering().dataSpace.setRootObject(root, false);
    auto* document = new kavel::ProjectDocument(juce::File("/nowhere/Show.project"));
    root->unsavedDocuments.append(document, true);
    auto* current = static_cast<Project*>(Project::getStaticClass()->createObject());
    document->content.set(current, true);
    const qix::Ref<Project> other = makeHeld<Project>();
    auto* inOther = static_cast<kavel::ContentMap*>(kavel::ContentMap::getStaticClass()->createObject());
    other->setup.contentMaps.append(inOther, false);
    const qix::Ref<kavel::ContentMap> loose = makeHeld<kavel::ContentMap>();
    const qix::Ref<kavel::Compo> looseCompo = makeHeld<kavel::Compo>();

    EXPECT_EQ(kavel::findProject(loose.get(), true), nullptr) << "no current project yet";
    root->setCurrentProjectFile(document);
    ASSERT_EQ(root->getCurrentProject(), current);

    struct Case
    {
        const char* name;
        const qix::Object* object;
        const Project* asked;
        const Project* notAsked;
    };
    const Case cases[] = {{"an element outside every project", loose.get(), current, nullptr},
                          {"an element of another project", inOther, other.get(), other.get()},
                          {"the current project's own setup", &current->setup, current, current}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kavel::findProject(c.object, true), c.asked);
        EXPECT_EQ(kavel::findProject(c.object), c.notAsked);
        EXPECT_EQ(kavel::findSetup(c.object, true), &c.asked->setup);
        EXPECT_EQ(kavel::findSetup(c.object), c.notAsked != nullptr ? &c.notAsked->setup : nullptr);
    }
    // The rasterizers outside every project take their quality from the
    // current project's setup.
    EXPECT_EQ(loose->processor.getRenderingQuality(), &current->setup.parameters.defaultContentQuality);
    EXPECT_EQ(looseCompo->processor.getRenderingQuality(), &current->setup.parameters.defaultContentQuality);

    rendering().dataSpace.clear();
}

// A project as the root of a document space with a history.
class ProjectEditingModules : public qix::Library
{
public:
    ProjectEditingModules()
    {
        addSubLibrary(graphics::createGraphicsLibrary());
        addSubLibrary(kavel::createKavelSDKLibrary());
    }
    juce::String getName() const override { return "ProjectEditing"; }
};

class OlderProjectsInADocument : public editing::EditingFixture
{
protected:
    qix::Library* createModuleLibrary() override { return new ProjectEditingModules(); }
    qix::Object* createRootObject() override
    {
        project = make<Project>("Project");
        return project;
    }

    bool loadOlder(const char* text)
    {
        juce::String report;
        qix::ToStringExecutionContext context(&report);
        const qix::StatePtr state = qix::State::parse(context, text, "old project");
        EXPECT_NE(state, nullptr) << text;
        const bool ok = state != nullptr && project->loadFromState(context, *state);
        EXPECT_EQ(report, "");
        return ok;
    }

    int numBanks() const
    {
        int banks = 0;
        for (int i = 0; i < project->masterScene.tools.size(); ++i)
            if (qix::Object::castTo<kavel::AnimationBank>(project->masterScene.tools.getElement(i)) != nullptr)
                ++banks;
        return banks;
    }

    Project* project = nullptr;
};

TEST_F(OlderProjectsInADocument, TheMainAnimationsNewBankIsMadeInOneUndoStepNamedAfterTheBank)
{
    const juce::String friendly = kavel::AnimationBank::getStaticClass()->getFriendlyName();
    EXPECT_EQ(friendly, "Animations");
    const int steps = numSteps();
    EXPECT_TRUE(loadOlder("'Project {animation = => 'TimelineCue {}}"));
    EXPECT_EQ(numBanks(), 1);
    EXPECT_EQ(numSteps(), steps + 1);
    EXPECT_EQ(lastStepName(), "Create " + friendly);

    // A second older animation finds the bank: no step of its own.
    EXPECT_TRUE(loadOlder("'Project {animation = => 'TimelineCue {label = \"Intro\"}}"));
    EXPECT_EQ(numBanks(), 1);
    EXPECT_EQ(numSteps(), steps + 1);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
