// The queries over a setup: the processors of its projectors and
// compositions, whether one holds a master-scene renderable, its active
// rasterizers and its scene targets in order.

#include "KavelSDK/Project/ProjectTestSupport.h"

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/VideoProcessor/ContentArea.h>
#include <KavelSDK/VideoProcessor/VideoRasterizer.h>

#include <qix/core/VariableDependencies.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::ProcessorCompo;
using projecttest::ProjectTestProjector;

class SetupQueries : public projecttest::ProjectRootTest
{
protected:
    qix::Ref<kavel::Setup> setup = nullptr;

    void SetUp() override
    {
        ProjectRootTest::SetUp();
        setup = make<kavel::Setup>("Setup");
    }
    void TearDown() override
    {
        setup = nullptr;
        ProjectRootTest::TearDown();
    }

    ProcessorCompo* addCompo(const char* name)
    {
        auto* compo = make<ProcessorCompo>("ProcessorCompo");
        compo->label.setValue(name, false);
        setup->compos.append(compo, false);
        return compo;
    }
    ProjectTestProjector* addProjector(kavel::StageNode& node, ProcessorCompo* processor)
    {
        auto* projector = make<ProjectTestProjector>("ProjectTestProjector");
        projector->processor.set(processor, false);
        node.elements.append(projector, false);
        return projector;
    }
    static void setActive(kavel::Element& element, bool active)
    {
        kavel::setQuietly(element.activation, active ? qix::ActivationState::active : qix::ActivationState::inactive,
                          true);
    }
};

// Notes what is declared to it.
class DeclaredList : public qix::VariableDependenciesDeclarator
{
public:
    void declare(qix::Object* object) override { declared.push_back(object); }
    std::vector<qix::Object*> declared;
};

juce::String labelsOf(const kavel::ProcessorCompoSelection& selection)
{
    juce::StringArray labels;
    for (int i = 0; i < selection.size(); ++i)
        labels.add(selection.getElement(i)->label.getValue());
    return labels.joinIntoString(" ");
}

TEST_F(SetupQueries, TheProcessorsOfProjectorsAndCompositionsAreCollectedOnceWhereFirstMet)
{
    ProcessorCompo* a = addCompo("a");
    ProcessorCompo* b = addCompo("b");
    auto* group = make<kavel::StageNode>("StageNode");
    setup->stage.elements.append(group, false);
    addProjector(*group, b);
    ProjectTestProjector* off = addProjector(setup->stage, a);
    setActive(*off, false);
    setActive(*group, false);

    struct Case
    {
        const char* name;
        bool fromStage;
        bool fromCompos;
        const char* labels;
    };
    const Case cases[] = {{"both", true, true, "b a"},
                          {"stage only, inactive projectors too", true, false, "b a"},
                          {"compositions only", false, true, "a b"},
                          {"neither", false, false, ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        kavel::ProcessorCompoSelection selection;
        DeclaredList declarator;
        kavel::getVideoProjectorProcessors(*setup, selection, c.fromStage, c.fromCompos, &declarator);
        EXPECT_EQ(labelsOf(selection), c.labels);
        std::vector<qix::Object*> expected;
        if (c.fromStage)
            expected = {&setup->stage.elements, &group->elements};
        if (c.fromCompos)
            expected.push_back(&setup->compos);
        EXPECT_EQ(declarator.declared, expected);
    }
    kavel::ProcessorCompoSelection noDeclarator;
    kavel::getVideoProjectorProcessors(*setup, noDeclarator, true, true, nullptr);
    EXPECT_EQ(labelsOf(noDeclarator), "b a");
}

TEST_F(SetupQueries, AMasterSceneRenderableCountsByItsExactClassNameAndOnlyWhileActive)
{
    struct Case
    {
        const char* name;
        const char* className;
        bool inProjectorsProcessor;
        bool active;
        bool found;
    };
    const Case cases[] = {{"the class", "MasterScene3dRenderable", false, true, true},
                          {"in a projector's processor", "MasterScene3dRenderable", true, true, true},
                          {"a derived class", "ProjectTestDerivedRenderable", false, true, false},
                          {"inactive", "MasterScene3dRenderable", false, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        setup = make<kavel::Setup>("Setup");
        EXPECT_FALSE(kavel::hasMasterScene3dRenderable(*setup)) << "an empty setup";
        // A composition of the setup with an active renderable of a derived
        // class, which never counts.
        ProcessorCompo* plain = addCompo("plain");
        auto* derived = make<kavel::Renderable>("ProjectTestDerivedRenderable");
        plain->renderables.append(derived, false);
        setActive(*derived, true);
        // The composition tested, in the setup's list or, as a projector's
        // processor, in another setup's.
        const qix::Ref<kavel::Setup> other = make<kavel::Setup>("Setup");
        auto* holder = make<ProcessorCompo>("ProcessorCompo");
        (c.inProjectorsProcessor ? other : setup)->compos.append(holder, false);
        if (c.inProjectorsProcessor)
            addProjector(setup->stage, holder);
        auto* renderable = make<kavel::Renderable>(c.className);
        holder->renderables.append(renderable, false);
        setActive(*renderable, c.active);
        EXPECT_EQ(kavel::hasMasterScene3dRenderable(*setup), c.found);
    }
}

TEST_F(SetupQueries, TheActiveRasterizersOfMapsAndCompositionsAreListed)
{
    auto* on = make<kavel::ContentMap>("ContentMap");
    auto* off = make<kavel::ContentMap>("ContentMap");
    setup->contentMaps.append(on, false);
    setup->contentMaps.append(off, false);
    ProcessorCompo* compo = addCompo("c");
    ProcessorCompo* offCompo = addCompo("d");
    for (kavel::Element* element : std::initializer_list<kavel::Element*>{on, compo, &on->processor, &compo->processor})
        setActive(*element, true);
    setActive(*off, false);
    setActive(*offCompo, false);
    setActive(off->processor, true);
    setActive(offCompo->processor, true);

    std::vector<kavel::VideoRasterizer*> rasterizers;
    kavel::collectActiveVideoRasterizers(*setup, rasterizers);
    const std::vector<kavel::VideoRasterizer*> expected{&on->processor, &compo->processor};
    EXPECT_EQ(rasterizers, expected);
}

TEST_F(SetupQueries, SceneTargetsAreEachMapsAreasDepthFirstThenTheVirtualScreens)
{
    auto area = [](kavel::ContentArea& parent, const char* name) {
        auto* child = make<kavel::ContentArea>("ContentArea");
        child->label.setValue(name, false);
        parent.areas.append(child, false);
        return child;
    };
    auto* first = make<kavel::ContentMap>("ContentMap");
    auto* second = make<kavel::ContentMap>("ContentMap");
    setup->contentMaps.append(first, false);
    setup->contentMaps.append(second, false);
    first->rootArea.label.setValue("root1", false);
    second->rootArea.label.setValue("root2", false);
    kavel::ContentArea* a = area(first->rootArea, "a");
    area(*a, "a1");
    area(first->rootArea, "b");
    area(second->rootArea, "c");
    auto* screen = make<projecttest::ProjectTestScreen>("ProjectTestScreen");
    screen->label.setValue("screen", false);
    setup->virtualScreens.append(screen, false);

    std::vector<kavel::SceneTarget*> targets;
    setup->collectSceneTargets(targets);
    juce::StringArray names;
    for (kavel::SceneTarget* target : targets)
    {
        const auto* element = dynamic_cast<const kavel::Element*>(target);
        names.add(element != nullptr ? element->label.getValue() : juce::String("?"));
    }
    EXPECT_EQ(names.joinIntoString(" "), "root1 a a1 b root2 c screen");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
