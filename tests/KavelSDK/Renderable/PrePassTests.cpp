// The pre-pass of every frame: world matrices down a tree of renderables,
// the lights of each scene, and the project's update that runs it.

#include "KavelSDK/Renderable/RenderableTestSupport.h"

#include <KavelSDK/Node/Node.h>
#include <KavelSDK/Project/Project.h>
#include <KavelSDK/Renderable/GroupRenderable.h>
#include <KavelSDK/Renderable/Scene.h>

#include <qix/core/VariableDependencies.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using renderabletest::makePlacement;
using renderabletest::RenderableTest;
using renderabletest::TestLight;
using State = qix::ActivationState;

template <class T>
T* named(T* element, const char* label)
{
    element->label.setValue(label, false);
    return element;
}

// A scene placed away from the origin (which its content must not see),
// holding in order:
//   plain, a renderable of no category;
//   group (placed), with node (placed), layer, inner (a scene placed apart)
//     holding innerLight, and an inactive node, off;
//   lamp, a light; cluster, a light holding the light nested (whose shader
//   the cluster's stands for); dark, a light without shader; unlit, an
//   inactive light; late, a light after the group.
struct PrePassTree
{
    qix::Ref<renderabletest::TestScene> scene{named(new renderabletest::TestScene(), "scene")};
    kavel::Renderable* plain = named(new renderabletest::PlainTestRenderable(), "plain");
    kavel::Group3d* group = named(new kavel::Group3d(), "group");
    kavel::Node* node = named(new kavel::Node(), "node");
    kavel::Node* off = named(new kavel::Node(), "off");
    kavel::Renderable* layer = named(new renderabletest::TestLayer(), "layer");
    renderabletest::TestScene* inner = named(new renderabletest::TestScene(), "inner");
    TestLight* innerLight = named(new TestLight(), "innerLight");
    TestLight* lamp = named(new TestLight(), "lamp");
    TestLight* cluster = named(new TestLight(), "cluster");
    TestLight* nested = named(new TestLight(), "nested");
    TestLight* dark = named(new TestLight(), "dark");
    TestLight* unlit = named(new TestLight(), "unlit");
    TestLight* late = named(new TestLight(), "late");

    PrePassTree()
    {
        scene->placement.set(makePlacement({5.0f, 5.0f, 5.0f}), false);
        group->placement.set(makePlacement({0.0f, 2.0f, 0.0f}, 30.0), false);
        node->placement.set(makePlacement({0.0f, 0.0f, 3.0f}, 10.0), false);
        off->placement.set(makePlacement({7.0f, 0.0f, 0.0f}), false);
        inner->placement.set(makePlacement({9.0f, 9.0f, 9.0f}), false);
        lamp->placement.set(makePlacement({1.0f, 1.0f, 0.0f}), false);
        cluster->placement.set(makePlacement({0.0f, 4.0f, 0.0f}, 45.0), false);
        nested->placement.set(makePlacement({2.0f, 0.0f, 0.0f}), false);
        innerLight->placement.set(makePlacement({0.0f, 0.0f, 1.0f}), false);
        dark->hasShader = false;
        off->setActivation(State::inactive);
        unlit->setActivation(State::inactive);

        scene->renderables.append(plain, false);
        scene->renderables.append(group, false);
        group->renderables.append(node, false);
        group->renderables.append(layer, false);
        group->renderables.append(inner, false);
        group->renderables.append(off, false);
        inner->renderables.append(innerLight, false);
        scene->renderables.append(lamp, false);
        scene->renderables.append(cluster, false);
        cluster->lights.append(nested, false);
        scene->renderables.append(dark, false);
        scene->renderables.append(unlit, false);
        scene->renderables.append(late, false);
    }

    static glm::mat4 placementOf(const kavel::Placement3d* placement) { return placement->getMatrix(); }
};

juce::StringArray listed(const kavel::LightShaderList& lights)
{
    juce::StringArray names;
    for (const kavel::LightWithShader& lit : lights)
        names.add(lit.light->label.getValue() + ":" + lit.shader->getFriendlyName());
    return names;
}

void expectMatrix(const glm::mat4& actual, const glm::mat4& expected, const char* what)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(actual[c][r], expected[c][r], 1e-5f) << what << " [" << c << "][" << r << "]";
}

// Each world matrix is the initial matrix times the placements of the
// groups, nodes and lights above the element, its own included; a scene's
// placement is no part of what it or its content sees; an inactive child
// keeps the identity it was made with.
TEST_F(RenderableTest, ThePrePassWritesEachWorldMatrixFromThePlacementsAboveIt)
{
    PrePassTree tree;
    const glm::mat4 initial = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 0.0f, 0.0f));
    tree.scene->executePrePass(initial);

    const glm::mat4 group = initial * PrePassTree::placementOf(tree.group->placement.get());
    const glm::mat4 cluster = initial * PrePassTree::placementOf(tree.cluster->placement.get());
    const struct
    {
        const char* what;
        const kavel::Renderable* element;
        glm::mat4 expected;
    } cases[] = {
        {"the scene leaves its placement out", tree.scene.get(), initial},
        {"a renderable of no category", tree.plain, initial},
        {"a group includes its placement", tree.group, group},
        {"a node in a group", tree.node, group * PrePassTree::placementOf(tree.node->placement.get())},
        {"a layer in a group", tree.layer, group},
        {"a scene in a group", tree.inner, group},
        {"a light in that scene", tree.innerLight, group * PrePassTree::placementOf(tree.innerLight->placement.get())},
        {"a light", tree.lamp, initial * PrePassTree::placementOf(tree.lamp->placement.get())},
        {"a light holding lights", tree.cluster, cluster},
        {"a light inside a light", tree.nested, cluster * PrePassTree::placementOf(tree.nested->placement.get())},
        {"an inactive node", tree.off, glm::mat4(1.0f)},
        {"an inactive light", tree.unlit, glm::mat4(1.0f)},
    };
    for (const auto& c : cases)
        expectMatrix(c.element->worldMatrix.getMatrix(), c.expected, c.what);
}

// Only lights with a shader are listed, the outer one for those it holds,
// each in the list of the nearest scene around it, in the order met; every
// pre-pass starts its scenes' lists again.
TEST_F(RenderableTest, EachSceneListsTheOutermostLightsMetInsideItWithTheirShaders)
{
    PrePassTree tree;
    tree.scene->lightShaders.push_back({tree.dark, &tree.dark->shader});
    tree.scene->executePrePass(glm::mat4(1.0f));
    const juce::StringArray expected{"lamp:lamp", "cluster:cluster", "late:late"};
    EXPECT_EQ(listed(tree.scene->lightShaders), expected);
    EXPECT_EQ(listed(tree.inner->lightShaders), juce::StringArray{"innerLight:innerLight"});

    tree.scene->executePrePass(glm::mat4(1.0f));
    EXPECT_EQ(listed(tree.scene->lightShaders), expected) << "cleared and filled again, not appended to";

    tree.lamp->setActivation(State::inactive);
    tree.unlit->setActivation(State::active);
    tree.scene->executePrePass(glm::mat4(1.0f));
    EXPECT_EQ(listed(tree.scene->lightShaders), (juce::StringArray{"cluster:cluster", "unlit:unlit", "late:late"}));

    // Lights outside any scene are met, but go to no list.
    tree.cluster->executePrePass(glm::mat4(1.0f));
    EXPECT_EQ(listed(tree.scene->lightShaders), (juce::StringArray{"cluster:cluster", "unlit:unlit", "late:late"}));
}

// A world matrix written again with what it holds is no change: whatever
// caches on the element's change count keeps its result.
TEST_F(RenderableTest, AnUnchangedWorldMatrixLeavesTheChangeCountAlone)
{
    PrePassTree tree;
    tree.scene->executePrePass(glm::mat4(1.0f));
    const uint64_t nodeMatrixChanges = tree.node->worldMatrix.getNumChanges();
    const uint64_t nodeChanges = tree.node->getChangeCount();
    const uint64_t sceneChanges = tree.scene->getChangeCount();
    tree.scene->executePrePass(glm::mat4(1.0f));
    EXPECT_EQ(tree.node->worldMatrix.getNumChanges(), nodeMatrixChanges);
    EXPECT_EQ(tree.node->getChangeCount(), nodeChanges);
    EXPECT_EQ(tree.scene->getChangeCount(), sceneChanges);

    // A group moved moves what it holds.
    tree.scene->executePrePass(glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, 1.0f)));
    EXPECT_GT(tree.node->worldMatrix.getNumChanges(), nodeMatrixChanges);
    EXPECT_NE(tree.node->getChangeCount(), nodeChanges);
}

TEST_F(RenderableTest, AProjectsUpdateWritesTheWorldMatricesOfItsMasterScene)
{
    auto* project = dynamic_cast<kavel::Project*>(qix::findClass("Project")->createObject());
    ASSERT_NE(project, nullptr);
    auto* group = named(new kavel::Group3d(), "group");
    group->placement.set(makePlacement({0.0f, 2.0f, 0.0f}, 30.0), false);
    auto* node = named(new kavel::Node(), "node");
    node->placement.set(makePlacement({0.0f, 0.0f, 3.0f}), false);
    auto* light = named(new TestLight(), "light");
    group->renderables.append(node, false);
    project->masterScene.renderables.append(group, false);
    project->masterScene.renderables.append(light, false);
    ASSERT_TRUE(task->space.setRootElement(project, nullptr, true));

    project->update(task->context.frameInformation);
    expectMatrix(node->worldMatrix.getMatrix(),
                 group->placement.get()->getMatrix() * node->placement.get()->getMatrix(), "the node");
    EXPECT_EQ(listed(project->masterScene.lightShaders), juce::StringArray{"light:light"});
    task->space.clearRootElement();
}

// Records the objects declared to it, in order.
struct RecordingDeclarator : qix::VariableDependenciesDeclarator
{
    std::vector<qix::Object*> declared;
    void declare(qix::Object* object) override { declared.push_back(object); }
};

// A renderable made by a generator is named after it, and follows its
// renames; one whose generator holds no annotated element, or that has no
// generator, is named as any element.
TEST_F(RenderableTest, ARenderableTakesTheNameOfTheAnnotatedElementItsGeneratorHolds)
{
    const qix::Ref<renderabletest::GeneratedTestRenderable> renderable(new renderabletest::GeneratedTestRenderable());
    const juce::String byDefault = renderable->getFriendlyName();
    EXPECT_EQ(byDefault, renderable->getClassFriendlyName());

    auto* generator = named(new elementtest::TestPlainAnnotated(), "Clouds");
    renderable->generator.set(generator, false);
    EXPECT_EQ(renderable->getFriendlyName(), "Clouds");
    generator->label.setValue("Rain", false);
    EXPECT_EQ(renderable->getFriendlyName(), "Rain");

    RecordingDeclarator declarator;
    renderable->declareFriendlyNameDependencies(declarator);
    ASSERT_FALSE(declarator.declared.empty());
    EXPECT_EQ(declarator.declared.front(), &renderable->generator) << "the generator first, then the element's";
    EXPECT_EQ(declarator.declared.at(1), &renderable->label);

    renderable->generator.set(named(new elementtest::TestElement(), "not annotated"), false);
    EXPECT_EQ(renderable->getFriendlyName(), byDefault);

    const qix::Ref<kavel::Renderable> plain(new renderabletest::PlainTestRenderable());
    RecordingDeclarator plainDeclarator;
    plain->declareFriendlyNameDependencies(plainDeclarator);
    ASSERT_FALSE(plainDeclarator.declared.empty());
    EXPECT_EQ(plainDeclarator.declared.front(), &plain->label);
    EXPECT_TRUE(plain->isProfiled());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
