#include "KavelSDK/Animation/FootageTestSupport.h"

#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Node/Node.h>
#include <KavelSDK/Tool/SharedElement.h>

#include <qix/containers/ObjectSelection.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using footagetest::create;
using footagetest::FootageTestHolder;
using kavel::ElementAutomationTarget;

class AutomationTargets : public footagetest::FootageTest
{
protected:
    qix::Ref<ElementAutomationTarget> automation;

    void SetUp() override
    {
        FootageTest::SetUp();
        automation = animationtest::make<ElementAutomationTarget>();
    }

    void TearDown() override
    {
        automation = nullptr;
        FootageTest::TearDown();
    }

    // What the five derived pointers hold.
    struct Derived
    {
        const qix::Object* element;
        const qix::Object* loading;
        const qix::Object* activation;
        const qix::Object* intensity;
        const qix::Object* transport;
    };

    void expectDerived(const Derived& expected) const
    {
        EXPECT_EQ(automation->element.get(), expected.element);
        EXPECT_EQ(automation->loading.get(), expected.loading);
        EXPECT_EQ(automation->activation.get(), expected.activation);
        EXPECT_EQ(automation->intensity.get(), expected.intensity);
        EXPECT_EQ(automation->transport.get(), expected.transport);
    }
};

// A tree built for one case: its root, what is automated and what the
// target should derive from it.
struct Tree
{
    qix::Ref<qix::Object> root;
    qix::Object* automated = nullptr;
    const qix::Object* element = nullptr;
    const qix::Object* loading = nullptr;
    const qix::Object* activation = nullptr;
    const qix::Object* intensity = nullptr;
    const qix::Object* transport = nullptr;
};

Tree bareTransport(qix::Object* root, kavel::CueTransport& clock, const qix::Object* owner)
{
    return {qix::Ref<qix::Object>(root), &clock, owner, nullptr, nullptr, nullptr, &clock};
}

TEST_F(AutomationTargets, TheTargetDerivesTheElementsVariablesOrTheElementThatOwnsABareTransport)
{
    struct Case
    {
        const char* what;
        std::function<Tree()> build;
    };
    const Case cases[] = {
        {"an element with neither intensity nor transport",
         [] {
             auto* plain = create<footagetest::FootageTestPlain>("FootageTestPlain");
             return Tree{qix::Ref<qix::Object>(plain), plain, plain, &plain->loading, &plain->activation};
         }},
        {"an element with both",
         [] {
             auto* lamp = create<footagetest::FootageTestLamp>("FootageTestLamp");
             return Tree{qix::Ref<qix::Object>(lamp),
                         lamp,
                         lamp,
                         &lamp->loading,
                         &lamp->activation,
                         &lamp->opacity,
                         &lamp->transport};
         }},
        {"a layer generator's transport belongs to its layer",
         [] {
             auto* layer = create<kavel::Layer>("Layer");
             auto* source = new footagetest::FootageTestLayerSource();
             layer->generator.set(source, true);
             return bareTransport(layer, source->clock, layer);
         }},
        {"a node generator's transport belongs to its node",
         [] {
             auto* node = create<kavel::Node>("Node");
             auto* source = new footagetest::FootageTestNodeSource();
             node->generator.set(source, true);
             return bareTransport(node, source->clock, node);
         }},
        {"what a shared element holds is the shared element",
         [] {
             auto* shared = create<kavel::SharedElement>("SharedElement({content=FootageTestHolder})");
             auto* holder = new FootageTestHolder();
             shared->content.set(holder, true);
             return bareTransport(shared, holder->clock, shared);
         }},
        {"an element at the top of its space owns its transport",
         [] {
             auto* holder = create<FootageTestHolder>("FootageTestHolder");
             return bareTransport(holder, holder->clock, holder);
         }},
        {"an element inside another plain element owns its transport",
         [] {
             auto* outer = create<FootageTestHolder>("FootageTestHolder");
             auto* inner = new FootageTestHolder();
             outer->elements.append(inner, true);
             return bareTransport(outer, inner->clock, inner);
         }},
        {"a layer generator outside a layer owns its transport",
         [] {
             auto* outer = create<FootageTestHolder>("FootageTestHolder");
             auto* source = new footagetest::FootageTestLayerSource();
             outer->elements.append(source, true);
             return bareTransport(outer, source->clock, source);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Tree tree = c.build();
        automation->target.set(tree.automated, true);
        expectDerived({tree.element, tree.loading, tree.activation, tree.intensity, tree.transport});
        automation->target.set(nullptr, true);
        expectDerived({nullptr, nullptr, nullptr, nullptr, nullptr});
    }
    auto* transport = create<kavel::CueTransport>("CueTransport");
    const qix::Ref<qix::Object> keep(transport);
    automation->target.set(transport, true);
    expectDerived({nullptr, nullptr, nullptr, nullptr, transport});
    EXPECT_EQ(ElementAutomationTarget::findTransportElement(transport), nullptr) << "a transport of no element";
}

TEST_F(AutomationTargets, TheTargetIsResolvedAgainWhenItsVariablesAreAttached)
{
    auto* lamp = new footagetest::FootageTestLamp();
    auto* root = new FootageTestHolder();
    root->elements.append(lamp, true);
    run(root);
    auto cue = animationtest::make<kavel::FootageCue>();
    cue->target.target.set(lamp, false);
    EXPECT_EQ(cue->target.element.get(), nullptr) << "not resolved yet";
    root->elements.append(cue.get(), true);
    EXPECT_EQ(cue->target.element.get(), lamp);
    EXPECT_EQ(cue->target.intensity.get(), &lamp->opacity);
}

TEST_F(AutomationTargets, TheLabelNamesTheElementAndAnyTransportButOneNamedTransport)
{
    auto* lamp = create<footagetest::FootageTestLamp>("FootageTestLamp");
    auto* holder = create<FootageTestHolder>("FootageTestHolder");
    const qix::Ref<qix::Object> keepLamp(lamp), keepHolder(holder);
    lamp->label.setValue("Spot", true);
    holder->label.setValue("Deck", true);
    auto* bare = create<kavel::CueTransport>("CueTransport");
    const qix::Ref<qix::Object> keepBare(bare);
    struct Case
    {
        const char* what;
        qix::Object* automated;
        const char* label;
    };
    const Case cases[] = {
        {"an element and its transport", &holder->clock, "Deck Clock"},
        {"an element whose transport is named Transport", lamp, "Spot"},
        {"a transport without element", bare, "Cue Transport"},
        {"nothing", nullptr, ""},
    };
    for (const Case& c : cases)
    {
        automation->target.set(c.automated, true);
        EXPECT_EQ(automation->getLabel(), c.label) << c.what;
    }
}

TEST_F(AutomationTargets, TheAnimatedVariablesAreTheSetOnesAskedForEachOnce)
{
    auto* lamp = create<footagetest::FootageTestLamp>("FootageTestLamp");
    auto* plain = create<footagetest::FootageTestPlain>("FootageTestPlain");
    const qix::Ref<qix::Object> keepLamp(lamp), keepPlain(plain);
    struct Case
    {
        qix::Object* automated;
        bool activation, intensity, transport;
        std::vector<qix::Object*> collected;
    };
    const Case cases[] = {
        {lamp, true, true, true, {&lamp->activation, &lamp->opacity, &lamp->transport}},
        {lamp, false, true, false, {&lamp->opacity}},
        {lamp, true, false, true, {&lamp->activation, &lamp->transport}},
        {plain, true, true, true, {&plain->activation}},
        {nullptr, true, true, true, {}},
    };
    for (const Case& c : cases)
    {
        automation->target.set(c.automated, true);
        qix::ObjectSelection selection;
        automation->collectAnimatedVariables(c.activation, c.intensity, c.transport, selection);
        automation->collectAnimatedVariables(c.activation, c.intensity, c.transport, selection);
        EXPECT_EQ(selection.getTargets(), c.collected) << c.activation << c.intensity << c.transport;
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
