// What older projects load as: their main animation in an animation bank of
// the master scene, their rendering stack as references in it, their setup
// names without a word.

#include "KavelSDK/Project/ProjectTestSupport.h"

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Element/ElementReferencer.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Renderable/ReferenceRenderable.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::AnimationBank;
using kavel::Project;

class OlderProjects : public projecttest::ProjectRootTest
{
protected:
    static std::vector<AnimationBank*> banksOf(const Project& project)
    {
        std::vector<AnimationBank*> banks;
        for (int i = 0; i < project.masterScene.tools.size(); ++i)
            if (auto* bank = qix::Object::castTo<AnimationBank>(project.masterScene.tools.getElement(i)))
                banks.push_back(bank);
        return banks;
    }
};

TEST_F(OlderProjects, TheMainAnimationGoesToTheMasterScenesAnimationBank)
{
    struct Case
    {
        const char* name;
        const char* animation;
        bool bankBefore;
        const char* label;
    };
    const Case cases[] = {{"no label, no bank", "=> 'TimelineCue {}", false, "Main Animation"},
                          {"no label, a bank", "=> 'TimelineCue {}", true, "Main Animation"},
                          {"a label", "=> 'TimelineCue {label = \"Intro\"}", false, "Intro"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qix::Ref<Project> project = make<Project>("Project");
        AnimationBank* existing = nullptr;
        if (c.bankBefore)
        {
            existing = make<AnimationBank>("AnimationBank");
            project->masterScene.tools.append(existing, false);
        }
        const qix::StatePtr state =
            qix::State::parse(context, juce::String("'Project {animation = ") + c.animation + "}", "old project");
        ASSERT_NE(state, nullptr);
        EXPECT_TRUE(project->loadFromState(context, *state));
        EXPECT_EQ(report, "");
        const std::vector<AnimationBank*> banks = banksOf(*project);
        ASSERT_EQ(banks.size(), 1u);
        if (existing != nullptr)
            EXPECT_EQ(banks[0], existing);
        ASSERT_EQ(banks[0]->animations.size(), 1);
        EXPECT_EQ(banks[0]->animations.getElement(0)->label.getValue(), c.label);
    }

    const qix::Ref<Project> project = make<Project>("Project");
    const qix::StatePtr none = qix::State::parse(context, "'Project {animation = => 'Layer {}}", "old project");
    ASSERT_NE(none, nullptr);
    project->loadFromState(context, *none);
    EXPECT_TRUE(banksOf(*project).empty()) << "no animation, no bank";
}

TEST_F(OlderProjects, ARenderingStacksSceneItemBecomesAReferenceToItsFile)
{
    const qix::Ref<Project> project = make<Project>("Project");
    const qix::StatePtr state = qix::State::parse(
        context,
        "'Project {renderingStack = {renderables = {=> 'SceneRenderingStackItem {file = \"P.scene\"}, => "
        "'OtherRenderingStackItem {file = \"R.scene\"}, 3}}, currentSetup = \"Setup.setup\", setupContent = 4}",
        "old project");
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(project->loadFromState(context, *state));
    EXPECT_EQ(report, "");
    ASSERT_EQ(project->masterScene.renderables.size(), 1) << "the other item is skipped";
    auto* reference = qix::Object::castTo<kavel::ReferenceRenderable>(project->masterScene.renderables.getElement(0));
    ASSERT_NE(reference, nullptr);
    EXPECT_TRUE(reference->referencer.address.isExternal());
    EXPECT_EQ(reference->referencer.address.file.path.getValue(), "P.scene");
}

// The generator's class comes with the layer plug-ins, which this program
// does not load: the layer comes without its generator, which is reported.
TEST_F(OlderProjects, ARenderingStacksCompositionItemBecomesALayerDrawnByOneSingleRenderer)
{
    const qix::Ref<Project> project = make<Project>("Project");
    const qix::StatePtr state = qix::State::parse(
        context, "'Project {renderingStack = {renderables = {=> 'CompoRenderingStackItem {file = \"Q.compo\"}}}}",
        "old project");
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(project->loadFromState(context, *state));
    ASSERT_EQ(project->masterScene.renderables.size(), 1);
    auto* layer = qix::Object::castTo<kavel::Layer>(project->masterScene.renderables.getElement(0));
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->renderer.get(), nullptr);
    EXPECT_EQ(layer->renderer.get()->getClassName(), "SingleLayerRenderer");
    EXPECT_EQ(layer->generator.get(), nullptr);
    EXPECT_TRUE(report.contains("ReferenceLayerGenerator")) << report;
}

TEST_F(OlderProjects, TheSetupsOlderEntriesLoadQuietlyAndOtherNamesAsAnyElements)
{
    const qix::Ref<Project> project = make<Project>("Project");
    const qix::StatePtr state = qix::State::parse(
        context, "'Project {currentSetup = \"Setup.setup\", setupContent = {a = 1}, label = \"Show\"}", "old project");
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(project->loadFromState(context, *state));
    EXPECT_EQ(report, "");
    EXPECT_EQ(project->label.getValue(), "Show");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
