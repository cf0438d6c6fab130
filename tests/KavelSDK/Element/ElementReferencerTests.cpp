// Element referencers inside one space: shared targets and private copies,
// the dynamic variables of the target's exposed tools, the validity checks,
// reference cycles, and the reference-element template that forwards an
// element's life cycle to its referencer.

#include "ElementTestSupport.h"

#include <KavelSDK/Element/ElementReferencer.h>
#include <KavelSDK/Element/ReferenceElement.h>
#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Tool/Bank.h>

#include <qix/core/VariableDependencies.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <type_traits>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using elementtest::Journal;
using elementtest::TestElement;
using elementtest::TestPlainAnnotated;
using kavel::ElementReferencer;

// A parameter tool that shows a percentage to its owner.
class Slider : public kavel::ExposableTool
{
public:
    qix::Percentage value;

    qix::Object* getExposedObject() const override { return const_cast<qix::Percentage*>(&value); }

    QIX_CLASS(Slider, ExposableTool, .members = {{QIX_MEMBER(value)}})
};

// A bank of any tools, other banks among them.
class ReferenceTestBank : public kavel::Bank
{
public:
    qix::OwnedVector<kavel::Tool> tools;

    qix::ObjectOwnedVector& getBankElements() override { return tools; }

    QIX_CLASS(ReferenceTestBank, Bank, .members = {{QIX_MEMBER(tools)}})
};

// A parameter tool that shows an element slot to its owner.
class ElementSlot : public kavel::ExposableTool
{
public:
    qix::OwnedPointer<TestPlainAnnotated> element;

    qix::Object* getExposedObject() const override
    {
        return const_cast<qix::OwnedPointer<TestPlainAnnotated>*>(&element);
    }

    QIX_CLASS(ElementSlot, ExposableTool, .members = {{QIX_MEMBER(element)}})
};

// A timeline, with the transport every cue has.
class TransportTimeline : public elementtest::TestTimelineCue
{
public:
    QIX_CLASS(TransportTimeline, TestTimelineCue)
};

// What references point at: tools, a main animation, children, and a change
// count that a test may set.
class Target : public TestPlainAnnotated
{
public:
    qix::OwnedPointer<kavel::Animation> mainAnimation;
    qix::OwnedVector<kavel::Element> children;
    qix::OwnedPointer<kavel::Element> part;
    // When set, the change count answered.
    uint64_t fixedChangeCount = 0;

    uint64_t getChangeCount() const override
    {
        return fixedChangeCount != 0 ? fixedChangeCount : TestPlainAnnotated::getChangeCount();
    }

    QIX_CLASS(Target, TestPlainAnnotated,
              .members = {{QIX_MEMBER(mainAnimation)}, {QIX_MEMBER(children)}, {QIX_MEMBER(part)}})
};

using PlainReferencer = kavel::Referencer<TestPlainAnnotated>;

// The reference class of the test targets, one of them itself: shared
// references allowed.
class ReferenceTestPlainAnnotated : public kavel::ReferenceElement<TestPlainAnnotated, TestPlainAnnotated>
{
public:
    QIX_CLASS(ReferenceTestPlainAnnotated, TestPlainAnnotated, .attributes = {{"canShareReferences", "True"}},
              .members = {{.name = "referencer",
                           .member = static_cast<PlainReferencer ReferenceTestPlainAnnotated::*>(
                               &ReferenceTestPlainAnnotated::referencer),
                           .type = "Referencer(TestPlainAnnotated)"}})
};

// A referencer that writes what it is asked to a journal, and whose preload
// can fail.
class JournalReferencer : public ElementReferencer
{
public:
    Journal* journal = nullptr;
    bool failPreload = false;

    bool preload() override
    {
        record("referencer preload");
        return !failPreload && ElementReferencer::preload();
    }
    bool activate() override
    {
        record("referencer activate");
        return ElementReferencer::activate();
    }
    void deactivate() override
    {
        record("referencer deactivate");
        ElementReferencer::deactivate();
    }
    double update(const kavel::FrameInformation& frame) override
    {
        record("referencer update");
        return ElementReferencer::update(frame);
    }
    bool checkValidity(qix::SuccessStatus& result) override
    {
        record("referencer check");
        return ElementReferencer::checkValidity(result);
    }

private:
    void record(const char* what)
    {
        if (journal != nullptr)
            journal->add(what);
    }
};

// A reference element over the journaled test element.
class RecordingReference : public kavel::ReferenceElement<TestPlainAnnotated, TestElement, JournalReferencer>
{
public:
    bool checkValidity(qix::SuccessStatus& result) override
    {
        const bool ok = ReferenceElement::checkValidity(result);
        if (journal != nullptr && ok)
            journal->add("element check");
        return ok;
    }

    QIX_CLASS(RecordingReference, TestElement,
              .members = {
                  {.name = "referencer",
                   .member = static_cast<JournalReferencer RecordingReference::*>(&RecordingReference::referencer),
                   .type = "Referencer(TestPlainAnnotated)"}})
};

// An element class whose reference class does not allow sharing.
class Unshared : public TestPlainAnnotated
{
public:
    QIX_CLASS(Unshared, TestPlainAnnotated)
};

class ReferenceUnshared : public kavel::ReferenceElement<Unshared, kavel::AnnotatedElement>
{
public:
    QIX_CLASS(ReferenceUnshared, AnnotatedElement,
              .members = {{.name = "referencer",
                           .member = static_cast<kavel::Referencer<Unshared> ReferenceUnshared::*>(
                               &ReferenceUnshared::referencer),
                           .type = "Referencer(Unshared)"}})
};

class ReferencerTestLibrary : public qix::Library
{
public:
    ReferencerTestLibrary()
    {
        declare<Slider>();
        declare<ReferenceTestBank>();
        declare<ElementSlot>();
        declare<TransportTimeline>();
        declare<Target>();
        declare<ReferenceTestPlainAnnotated>();
        declare<RecordingReference>();
        declare<Unshared>();
        declare<ReferenceUnshared>();
    }
    juce::String getName() const override { return "ReferencerTest"; }
};

template <class T>
T* make(const juce::String& className, const juce::String& label = {})
{
    qix::Class* c = qix::findClass(className);
    auto* made = c != nullptr ? dynamic_cast<T*>(c->createObject()) : nullptr;
    if constexpr (std::is_base_of_v<kavel::Element, T>)
        if (made != nullptr && label.isNotEmpty())
            made->label.setValue(label, false);
    return made;
}

Slider* addSlider(kavel::AnnotatedElement& owner, const juce::String& name, double value = 0.5)
{
    auto* slider = make<Slider>("Slider", name);
    slider->value.setValue(value, false);
    owner.tools.append(slider, true);
    return slider;
}

juce::StringArray variableNames(const ElementReferencer& referencer)
{
    juce::StringArray names;
    for (int i = 0; i < referencer.dynamicVariables.size(); ++i)
        names.add(referencer.dynamicVariables.getElement(i)->getFriendlyName());
    return names;
}

std::vector<juce::String> events(std::initializer_list<const char*> list)
{
    return {list.begin(), list.end()};
}

class Referencers : public elementtest::ElementTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override { top.addSubLibrary(new ReferencerTestLibrary()); }

    // A root holding the target by its `part`, and a reference to it among
    // the root's children; nothing is in the space yet.
    struct Scene
    {
        TestElement* root = nullptr;
        Target* target = nullptr;
        ReferenceTestPlainAnnotated* reference = nullptr;
        ElementReferencer& referencer() const { return reference->referencer; }
    };

    Scene makeScene(bool shared, bool referenceInsideTarget = false)
    {
        Scene scene;
        scene.root = makeTree({});
        scene.target = make<Target>("Target", "Lamp");
        scene.root->part.set(scene.target, false);
        scene.reference = make<ReferenceTestPlainAnnotated>("ReferenceTestPlainAnnotated");
        scene.reference->referencer.shared.setValue(shared, false);
        scene.reference->referencer.address.setInternalElement(&scene.root->part);
        if (referenceInsideTarget)
            scene.target->children.append(scene.reference, false);
        else
            scene.root->children.append(scene.reference, false);
        return scene;
    }

    // Every uid of the element and of what it holds.
    static void collectUids(const qix::Object& object, std::set<uint64_t>& uids, std::vector<uint64_t>& all)
    {
        if (object.getUid() != 0)
        {
            uids.insert(object.getUid());
            all.push_back(object.getUid());
        }
        if (const auto* element = qix::Object::castTo<kavel::Element>(&object))
            element->forEachChild([&](kavel::Element& child) { collectUids(child, uids, all); });
    }
};

// --- the classes ---------------------------------------------------------------------------------

TEST_F(Referencers, TheTypedFormAddsTheAddressAndSharedIsEditableOnlyWhereTheReferenceClassAllowsIt)
{
    qix::Class* typed = qix::findClass("Referencer(TestPlainAnnotated)");
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->getBaseClass(), qix::findClass("ElementReferencer"));
    EXPECT_EQ(typed->getClassAttribute("element"), qix::findClass("TestPlainAnnotated"));
    EXPECT_EQ(kavel::findReferenceClass(qix::findClass("Target")), qix::findClass("ReferenceTestPlainAnnotated"));
    EXPECT_EQ(kavel::findReferenceClass(qix::findClass("TestAnnotated")), nullptr);

    struct EditableCase
    {
        const char* referenceClass;
        bool sharedEditable;
    };
    const EditableCase cases[] = {{"ReferenceTestPlainAnnotated", true}, {"ReferenceUnshared", false}};
    for (const EditableCase& c : cases)
    {
        SCOPED_TRACE(c.referenceClass);
        const qix::Ref<kavel::Element> reference(make<kavel::Element>(c.referenceClass));
        ASSERT_NE(reference.get(), nullptr);
        auto* referencer = dynamic_cast<ElementReferencer*>(reference->getVariableByName("referencer"));
        ASSERT_NE(referencer, nullptr);
        qix::IgnoreVariableDependenciesDeclarator ignore;
        EXPECT_EQ(referencer->declareVariableDependencies(&referencer->shared, ignore), c.sharedEditable);
        EXPECT_TRUE(referencer->declareVariableDependencies(&referencer->reloadInstance, ignore));
    }
    const qix::Ref<ElementReferencer> plain(make<ElementReferencer>("ElementReferencer"));
    ASSERT_NE(plain.get(), nullptr);
    qix::IgnoreVariableDependenciesDeclarator ignore;
    EXPECT_FALSE(plain->declareVariableDependencies(&plain->shared, ignore));
}

// --- shared and private modes ------------------------------------------------------------------

TEST_F(Referencers, ASharedReferenceInsideItsTargetReportsTheCycleOnceThenTheFlagIsClear)
{
    Scene scene = makeScene(true, true);
    setRoot(scene.root);
    ASSERT_TRUE(scene.reference->isActive());
    EXPECT_EQ(scene.referencer().getCopy(), nullptr);

    // Counting the target's changes reaches the reference again through the target.
    scene.target->getChangeCount();
    EXPECT_TRUE(scene.referencer().hasCyclicReference());
    EXPECT_FALSE(scene.referencer().isTargetLocked());
    qix::SuccessStatus status;
    EXPECT_FALSE(scene.referencer().checkValidity(status));
    EXPECT_EQ(status.message.getValue(), "Cyclic reference dependencies");
    EXPECT_FALSE(scene.referencer().hasCyclicReference());
    qix::SuccessStatus again;
    EXPECT_TRUE(scene.referencer().checkValidity(again));
    EXPECT_TRUE(again.isSuccess());
}

TEST_F(Referencers, APrivateCopyHasNewUidsLivesInTheLocalSpaceAndIsActiveWithTheReferencer)
{
    Scene scene = makeScene(false);
    auto* inner = make<Target>("Target", "Bulb");
    scene.target->part.set(inner, false);
    addSlider(*scene.target, "Size");
    setRoot(scene.root);
    ASSERT_TRUE(scene.reference->isActive());

    ElementReferencer& referencer = scene.referencer();
    auto* copy = qix::Object::castTo<Target>(referencer.getCopy());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, scene.target);
    EXPECT_EQ(copy->label.getValue(), "Lamp");
    EXPECT_EQ(copy->getSpace(), &referencer.getLocalSpace());
    EXPECT_TRUE(copy->isActive());
    ASSERT_NE(copy->part.get(), nullptr);
    EXPECT_EQ(copy->part.get()->getSpace(), &referencer.getLocalSpace());

    std::set<uint64_t> originalUids, copyUids;
    std::vector<uint64_t> all;
    collectUids(*scene.target, originalUids, all);
    collectUids(*copy, copyUids, all);
    EXPECT_FALSE(originalUids.empty());
    EXPECT_EQ(originalUids.size() + copyUids.size(), all.size()) << "no uid is shared between the copy and the target";

    // The copy's elements find the referencer's own rendering context,
    // which shows the frame handed to the update.
    EXPECT_EQ(copy->part.get()->getRenderingContext(), &referencer.getCopyRenderingContext());
    task->context.frameInformation.number.setValue(9, false);
    referencer.update(task->context.frameInformation);
    EXPECT_EQ(referencer.getCopyRenderingContext().frameInformation.number.getValue(), 9);
    EXPECT_EQ(copy->getLastUpdatedFrame(), 9);

    // Switched off, the referencer switches its copy off; on, on again.
    scene.reference->activation.setValue(qix::ActivationState::inactive);
    EXPECT_FALSE(scene.reference->isActive());
    EXPECT_FALSE(referencer.isActivated());
    EXPECT_FALSE(copy->isActive());
    EXPECT_TRUE(scene.target->isActive()) << "the original is left alone";
    scene.reference->activation.setValue(qix::ActivationState::active);
    EXPECT_TRUE(referencer.isActivated());
    EXPECT_TRUE(copy->isActive());

    // A reload makes a new copy, with uids of its own again.
    const uint64_t firstCopyUid = referencer.getCopy()->getUid();
    scene.reference->referencer.reloadInstance.trigger();
    ASSERT_NE(referencer.getCopy(), nullptr);
    EXPECT_NE(referencer.getCopy()->getUid(), firstCopyUid);
    EXPECT_NE(referencer.getCopy()->getUid(), scene.target->getUid());
    copy = qix::Object::castTo<Target>(referencer.getCopy());

    // Shared: the copy goes at once.
    scene.reference->referencer.shared.setValue(true);
    EXPECT_EQ(referencer.getCopy(), nullptr);
    scene.reference->referencer.shared.setValue(false);
    EXPECT_NE(referencer.getCopy(), nullptr);

    // Unloaded, it lets its copy go.
    scene.reference->loading.setValue(qix::ActivationState::inactive);
    EXPECT_FALSE(scene.reference->isLoaded());
    EXPECT_FALSE(referencer.isPreloaded());
    EXPECT_EQ(referencer.getCopy(), nullptr);
}

TEST_F(Referencers, TheChangeCountIsTheTargetsPlusOneAndOneWithoutTargetOrWhileLocked)
{
    Scene scene = makeScene(true);
    scene.target->fixedChangeCount = 41;
    setRoot(scene.root);
    ElementReferencer& referencer = scene.referencer();
    EXPECT_EQ(referencer.getChangeCount(), 42u);

    ASSERT_EQ(referencer.lockTarget(true), scene.target);
    EXPECT_EQ(referencer.getChangeCount(), 1u);
    EXPECT_EQ(referencer.lockTarget(true), nullptr);
    referencer.unlockTarget();
    EXPECT_EQ(referencer.getChangeCount(), 42u);

    // Private: the copy's count, which is its own.
    scene.reference->referencer.shared.setValue(false);
    ASSERT_NE(referencer.getCopy(), nullptr);
    EXPECT_EQ(referencer.getChangeCount(), referencer.getCopy()->getChangeCount() + 1);

    const qix::Ref<ReferenceTestPlainAnnotated> lost(make<ReferenceTestPlainAnnotated>("ReferenceTestPlainAnnotated"));
    EXPECT_EQ(lost->referencer.getChangeCount(), 1u);
    lost->referencer.shared.setValue(true, false);
    EXPECT_EQ(lost->referencer.getChangeCount(), 1u);
}

TEST_F(Referencers, TheTextShowsTheAddressInSingleOrDoubleBrackets)
{
    Scene scene = makeScene(false);
    setRoot(scene.root);
    EXPECT_EQ(scene.referencer().toString(), "[Lamp]");
    EXPECT_EQ(scene.reference->getFriendlyName(), "[Lamp]");
    scene.reference->referencer.shared.setValue(true);
    EXPECT_EQ(scene.referencer().toString(), "[[Lamp]]");
    EXPECT_EQ(scene.reference->getFriendlyName(), "[[Lamp]]");
    scene.reference->label.setValue("Mine");
    EXPECT_EQ(scene.reference->getFriendlyName(), "Mine");
}

// --- dynamic variables ---------------------------------------------------------------------------

TEST_F(Referencers, TheTargetsExposedToolsBecomeTheReferencersVariables)
{
    struct VariablesCase
    {
        const char* what;
        std::function<void(Target&)> equip;
        juce::StringArray names;
    };
    const VariablesCase cases[] = {
        {"an exposed active tool", [](Target& t) { addSlider(t, "Size"); }, {"Size"}},
        {"two tools in order",
         [](Target& t) {
             addSlider(t, "Size");
             addSlider(t, "Hue");
         },
         {"Size", "Hue"}},
        {"a tool not exposed", [](Target& t) { addSlider(t, "Size")->expose.setValue(false, false); }, {}},
        {"an inactive tool",
         [](Target& t) { addSlider(t, "Size")->setActivation(qix::ActivationState::inactive); },
         {}},
        {"a tool waiting for its parent",
         [](Target& t) { addSlider(t, "Size")->setActivation(qix::ActivationState::activationRequested); },
         {"Size"}},
        {"tools inside banks, inside banks",
         [](Target& t) {
             auto* bank = make<ReferenceTestBank>("ReferenceTestBank", "Params");
             auto* inner = make<ReferenceTestBank>("ReferenceTestBank", "More");
             auto* deep = make<Slider>("Slider", "Deep");
             inner->tools.append(deep, false);
             auto* shallow = make<Slider>("Slider", "Shallow");
             bank->tools.append(shallow, false);
             bank->tools.append(inner, false);
             t.tools.append(bank, false);
         },
         {"Shallow", "Deep"}},
        {"an exposed cue in an animation bank",
         [](Target& t) {
             auto* bank = make<kavel::AnimationBank>("AnimationBank");
             auto* intro = make<elementtest::TestCue>("TestCue", "Intro");
             intro->expose.setValue(true, false);
             bank->animations.append(intro, false);
             auto* hidden = make<elementtest::TestCue>("TestCue", "Hidden");
             bank->animations.append(hidden, false);
             t.tools.append(bank, false);
         },
         {"Intro"}},
        {"a timeline cue's transport",
         [](Target& t) { t.mainAnimation.set(make<TransportTimeline>("TransportTimeline", "Show"), false); },
         {"Transport"}},
    };
    for (const VariablesCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Scene scene = makeScene(true);
        c.equip(*scene.target);
        const qix::Ref<TestElement> root(scene.root);
        scene.referencer().dynamicVariables.updateVariables();
        EXPECT_EQ(variableNames(scene.referencer()).joinIntoString(","), c.names.joinIntoString(","));
    }
}

TEST_F(Referencers, TheTransportVariablesFindTheTransportAndTheIntensityIsNamedExactly)
{
    Scene scene = makeScene(true);
    const qix::Ref<TestElement> root(scene.root);
    auto* timeline = make<TransportTimeline>("TransportTimeline", "Show");
    scene.target->mainAnimation.set(timeline, false);
    addSlider(*scene.target, "Intensity");
    ElementReferencer& referencer = scene.referencer();
    referencer.dynamicVariables.updateVariables();
    ASSERT_EQ(referencer.dynamicVariables.size(), 2);
    EXPECT_EQ(referencer.dynamicVariables.getElement(0)->getClassName(), "CueTransportDynamicVariable");
    EXPECT_EQ(ElementReferencer::findVariableSource(*referencer.dynamicVariables.getElement(0), *scene.target),
              &timeline->transport);
    EXPECT_NE(referencer.findTransport(), nullptr);
    EXPECT_EQ(scene.reference->findTransport(), referencer.findTransport()) << "the reference has none of its own";
    EXPECT_EQ(referencer.getIntensityVariable(), nullptr) << "\"Intensity\" is not the intensity";

    struct IntensityCase
    {
        const char* name;
        bool isIntensity;
    };
    for (const IntensityCase& c : {IntensityCase{"intensity", true}, IntensityCase{"opacity", true},
                                   IntensityCase{"Opacity", false}, IntensityCase{"intensity ", false}})
    {
        SCOPED_TRACE(c.name);
        Scene other = makeScene(true);
        const qix::Ref<TestElement> otherRoot(other.root);
        addSlider(*other.target, c.name, 0.25);
        other.referencer().dynamicVariables.updateVariables();
        qix::Percentage* intensity = other.referencer().getIntensityVariable();
        EXPECT_EQ(intensity != nullptr, c.isIntensity);
        if (intensity != nullptr)
        {
            EXPECT_EQ(intensity->getValue(), 0.25);
            EXPECT_EQ(other.reference->getIntensityVariable(), intensity);
        }
    }
}

TEST_F(Referencers, ABoundVariableFollowsItsSourceBothWaysAndAPrivateOnePushesAtOnce)
{
    Scene scene = makeScene(true);
    Slider* size = addSlider(*scene.target, "Size", 0.5);
    scene.referencer().dynamicVariables.updateVariables();
    setRoot(scene.root);
    ElementReferencer& referencer = scene.referencer();
    ASSERT_EQ(referencer.dynamicVariables.size(), 1);
    qix::DynamicVariable* variable = referencer.dynamicVariables.getElement(0);
    referencer.mirrorVariables();
    EXPECT_EQ(variable->getTarget(), &size->value);
    auto* value = qix::Object::castTo<qix::Percentage>(variable->getValue());
    ASSERT_NE(value, nullptr);
    size->value.setValue(0.3);
    EXPECT_DOUBLE_EQ(value->getValue(), 0.3);
    value->setValue(0.7);
    EXPECT_DOUBLE_EQ(size->value.getValue(), 0.7);

    // Private: the copy's slider takes the variable's value as it is bound.
    value->setValue(0.9);
    scene.reference->referencer.shared.setValue(false);
    auto* copy = qix::Object::castTo<Target>(referencer.getCopy());
    ASSERT_NE(copy, nullptr);
    // Bound at the next frame.
    referencer.update(task->context.frameInformation);
    auto* copied = dynamic_cast<Slider*>(copy->tools[0]);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(variable->getTarget(), &copied->value);
    EXPECT_DOUBLE_EQ(copied->value.getValue(), 0.9);
    EXPECT_DOUBLE_EQ(size->value.getValue(), 0.9) << "the original is bound no more, and kept what it had";
    value->setValue(0.2);
    EXPECT_DOUBLE_EQ(copied->value.getValue(), 0.2);
    EXPECT_DOUBLE_EQ(size->value.getValue(), 0.9);

    // Without a target every variable is let go.
    scene.root->part.set(nullptr, true);
    referencer.mirrorVariables();
    EXPECT_EQ(variable->getTarget(), nullptr);
}

TEST_F(Referencers, AnElementSourceOfAPrivateCopyGetsASharedReferenceToTheVariablesElement)
{
    Scene scene = makeScene(false);
    auto* slot = make<ElementSlot>("ElementSlot", "Slot");
    slot->element.set(make<TestPlainAnnotated>("TestPlainAnnotated", "Held"), false);
    scene.target->tools.append(slot, false);
    scene.referencer().dynamicVariables.updateVariables();
    setRoot(scene.root);
    ElementReferencer& referencer = scene.referencer();
    ASSERT_EQ(referencer.dynamicVariables.size(), 1);
    auto* value = dynamic_cast<qix::ObjectOwnedPointer*>(referencer.dynamicVariables.getElement(0)->getValue());
    ASSERT_NE(value, nullptr);

    referencer.mirrorVariables();
    auto* copy = qix::Object::castTo<Target>(referencer.getCopy());
    ASSERT_NE(copy, nullptr);
    auto* copiedSlot = dynamic_cast<ElementSlot*>(copy->tools[0]);
    ASSERT_NE(copiedSlot, nullptr);
    auto* made = qix::Object::castTo<ReferenceTestPlainAnnotated>(copiedSlot->element.get());
    ASSERT_NE(made, nullptr) << "the copy's slot holds a reference element";
    EXPECT_TRUE(made->referencer.shared.getValue());
    EXPECT_FALSE(made->referencer.address.isExternal());
    EXPECT_EQ(made->referencer.address.elementPointer.get(), value);
    EXPECT_EQ(qix::Object::castTo<ReferenceTestPlainAnnotated>(slot->element.get()), nullptr)
        << "the original slot is not the one replaced";
}

TEST_F(Referencers, EditingTheObservedToolListsDeclaresTheVariablesAgain)
{
    Scene scene = makeScene(true);
    const qix::Ref<TestElement> root(scene.root);
    auto* bank = make<ReferenceTestBank>("ReferenceTestBank", "Params");
    scene.target->tools.append(bank, false);
    ElementReferencer& referencer = scene.referencer();
    referencer.observeTargetTools();
    EXPECT_EQ(referencer.getInvalidator().getNumObserved(), 2) << "the tools and the bank's list";

    Slider* size = addSlider(*scene.target, "Size");
    EXPECT_EQ(variableNames(referencer).joinIntoString(","), "Size");
    EXPECT_EQ(referencer.getInvalidator().getNumObserved(), 4) << "and the slider's two switches";
    bank->tools.append(make<Slider>("Slider", "Inner"), true);
    EXPECT_EQ(variableNames(referencer).joinIntoString(","), "Inner,Size");
    // Hidden, switched off, shown again.
    size->expose.setValue(false);
    EXPECT_EQ(variableNames(referencer).joinIntoString(","), "Inner");
    size->expose.setValue(true);
    EXPECT_EQ(variableNames(referencer).joinIntoString(","), "Inner,Size");
    size->setActivation(qix::ActivationState::inactive);
    EXPECT_EQ(variableNames(referencer).joinIntoString(","), "Inner");
    size->setActivation(qix::ActivationState::active);
    scene.target->tools.remove(bank, true);
    EXPECT_EQ(variableNames(referencer).joinIntoString(","), "Size");
    EXPECT_EQ(referencer.getInvalidator().getNumObserved(), 3);
}

// --- validity ------------------------------------------------------------------------------------

TEST_F(Referencers, TheValidityCheckNamesTheFirstCause)
{
    struct ValidityCase
    {
        const char* what;
        // Prepares the reference; answers whether the holder is to be active.
        std::function<bool(Scene&)> prepare;
        const char* message;
        // Reported by the first check only.
        bool once = false;
    };
    const ValidityCase cases[] = {
        {"an external address without a path",
         [](Scene& s) {
             s.reference->referencer.address.setExternalFile(nullptr);
             return true;
         },
         "No selected file"},
        {"an external address whose file is not found",
         [](Scene& s) {
             s.reference->referencer.address.setExternalFile(nullptr);
             s.reference->referencer.address.file.setPath("Media/missing.compo");
             return true;
         },
         "Could not find file Media/missing.compo"},
        {"an internal address that designates nothing",
         [](Scene& s) {
             s.reference->referencer.address.setInternalElement(nullptr);
             return false;
         },
         "Unspecified reference"},
        {"a pointer holding nothing, active",
         [](Scene& s) {
             s.root->part.set(nullptr, true);
             return true;
         },
         "Could not find reference target"},
        {"a pointer holding nothing, inactive",
         [](Scene& s) {
             s.root->part.set(nullptr, true);
             return false;
         },
         ""},
        {"a designated pointer gone, active",
         [](Scene& s) {
             auto* holder = s.root->addChild("holder");
             s.reference->referencer.address.setInternalElement(&holder->part);
             s.root->children.remove(holder, true);
             return true;
         },
         "Could not find target element"},
        {"a cycle met",
         [](Scene& s) {
             s.reference->referencer.lockTarget(true);
             s.reference->referencer.lockTarget(true);
             s.reference->referencer.unlockTarget();
             return true;
         },
         "Cyclic reference dependencies", true},
        {"a target in place", [](Scene&) { return true; }, ""},
    };
    for (const ValidityCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Scene scene = makeScene(true);
        scene.reference->setActivation(qix::ActivationState::inactive);
        setRoot(scene.root);
        if (c.prepare(scene))
            scene.reference->activation.setValue(qix::ActivationState::active);
        qix::SuccessStatus status;
        const bool ok = scene.referencer().checkValidity(status);
        EXPECT_EQ(ok, juce::String(c.message).isEmpty());
        EXPECT_EQ(status.message.getValue(), c.message);
        if (!ok)
        {
            EXPECT_TRUE(status.isError());
        }
        // The element's own check reports the same.
        scene.reference->update(task->context.frameInformation);
        EXPECT_EQ(scene.reference->status.message.getValue(), c.once ? "" : c.message);
        task->space.clearRootElement();
    }
}

// --- the mend: copies that would copy themselves ---------------------------------------------------

TEST_F(Referencers, APrivateReferenceToItsOwnContainerMakesOneCopyAndReportsTheCycleOnce)
{
    Scene scene = makeScene(false, true);
    setRoot(scene.root);
    ElementReferencer& referencer = scene.referencer();
    auto* copy = qix::Object::castTo<Target>(referencer.getCopy());
    ASSERT_NE(copy, nullptr) << "the first level is copied";
    ASSERT_EQ(copy->children.size(), 1);
    auto* inner = qix::Object::castTo<ReferenceTestPlainAnnotated>(copy->children.getElement(0));
    ASSERT_NE(inner, nullptr);

    // The copy's reference finds its target at its first frame, the
    // original, which the referencer above copies already: no copy, one
    // report, and no new attempt at the next frames.
    for (int frame = 0; frame < 4; ++frame)
    {
        task->context.frameInformation.number.setValue(20 + frame, false);
        scene.root->callUpdate(task->context.frameInformation);
        EXPECT_EQ(inner->referencer.getCopy(), nullptr) << frame;
        EXPECT_FALSE(inner->referencer.getLocalSpace().hasRootElement()) << frame;
    }
    EXPECT_EQ(inner->referencer.address.getTarget(), scene.target) << "the copy's reference points at the original";
    EXPECT_FALSE(inner->referencer.hasCyclicReference());
    EXPECT_EQ(inner->status.message.getValue(), "") << "reported by the first frame's check, then clear";
    int reports = 0;
    for (const juce::String& line : reported)
        reports += line.contains("Cyclic reference dependencies") ? 1 : 0;
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(referencer.getCopy(), copy);

    // Reloading asks again, and is refused again.
    inner->referencer.reloadInstance.trigger();
    scene.root->callUpdate(task->context.frameInformation);
    EXPECT_EQ(inner->referencer.getCopy(), nullptr);
}

// --- the reference-element template -------------------------------------------------------------

TEST_F(Referencers, TheTemplateReachesTheReferencerFirstAndSumsTheChangeCounts)
{
    auto* root = makeTree({});
    auto* target = make<Target>("Target", "Lamp");
    target->fixedChangeCount = 41;
    root->part.set(target, false);
    auto* reference = make<RecordingReference>("RecordingReference", "ref");
    reference->journal = &journal;
    reference->referencer.journal = &journal;
    reference->referencer.shared.setValue(true, false);
    reference->referencer.address.setInternalElement(&root->part);
    root->children.append(reference, false);
    setRoot(root);
    EXPECT_EQ(journal.events, events({"referencer preload", "preload ref", "preload root", "activate root",
                                      "referencer activate", "activate ref"}));

    journal.clear();
    reference->callUpdate(task->context.frameInformation);
    EXPECT_EQ(journal.events, events({"referencer update", "update ref", "referencer check", "element check"}));

    EXPECT_EQ(reference->getChangeCount(), 42u + reference->TestElement::getChangeCount());
    EXPECT_EQ(reference->getDefaultFriendlyName(), "[[Lamp]]");
    EXPECT_EQ(reference->getIntensityVariable(), nullptr);

    journal.clear();
    reference->activation.setValue(qix::ActivationState::inactive);
    EXPECT_EQ(journal.events, events({"referencer deactivate", "deactivate ref"}));

    // A failing check of the referencer stops the element's own.
    journal.clear();
    reference->referencer.address.setInternalElement(nullptr);
    reference->referencer.address.refresh();
    qix::SuccessStatus status;
    EXPECT_FALSE(reference->checkValidity(status));
    EXPECT_EQ(journal.events, events({"referencer check"}));
    EXPECT_EQ(status.message.getValue(), "Unspecified reference");
    EXPECT_EQ(reference->getDefaultFriendlyName(), "[[<detached>]]");
}

TEST_F(Referencers, APreloadThatFailsInTheReferencerSkipsTheElementsPreload)
{
    auto* root = makeTree({});
    auto* reference = make<RecordingReference>("RecordingReference", "ref");
    reference->journal = &journal;
    reference->referencer.journal = &journal;
    reference->referencer.failPreload = true;
    root->children.append(reference, false);
    setRoot(root);
    EXPECT_FALSE(reference->isLoaded());
    EXPECT_EQ(std::count(journal.events.begin(), journal.events.end(), "preload ref"), 0);
    EXPECT_EQ(journal.events.front(), "referencer preload");
    EXPECT_EQ(reportedStartingWith("error Preload failure on").size(), 1u);
}

TEST_F(Referencers, TheFriendlyNameDependsOnTheAddressTheModeAndTheTarget)
{
    Scene scene = makeScene(true);
    const qix::Ref<TestElement> root(scene.root);
    struct Recording : qix::VariableDependenciesDeclarator
    {
        std::vector<qix::Object*> declared;
        void declare(qix::Object* object) override { declared.push_back(object); }
    } recording;
    scene.reference->declareFriendlyNameDependencies(recording);
    const auto declared = [&recording](const qix::Object* object) {
        return std::find(recording.declared.begin(), recording.declared.end(), object) != recording.declared.end();
    };
    kavel::ElementAddress& address = scene.reference->referencer.address;
    for (const qix::Object* expected :
         std::initializer_list<const qix::Object*>{&scene.reference->label, &address.location, &address.elementPointer,
                                                   &address.file, &scene.reference->referencer.shared, scene.target})
        EXPECT_TRUE(declared(expected)) << (expected != nullptr ? expected->getClassName() : "none");
}

// --- names of references that lead to each other ----------------------------------------------------

// References in a ring, each held by a pointer of its own and addressing the
// pointer of the next one; the last addresses the first.
struct ReferenceRing
{
    std::vector<std::unique_ptr<qix::OwnedPointer<TestPlainAnnotated>>> holders;
    std::vector<ReferenceTestPlainAnnotated*> references;

    ReferenceRing(int length, bool shared)
    {
        for (int i = 0; i < length; ++i)
        {
            auto* reference = make<ReferenceTestPlainAnnotated>("ReferenceTestPlainAnnotated");
            reference->referencer.shared.setValue(shared, false);
            holders.push_back(std::make_unique<qix::OwnedPointer<TestPlainAnnotated>>());
            holders.back()->set(reference, false);
            references.push_back(reference);
        }
        for (int i = 0; i < length; ++i)
        {
            kavel::ElementAddress& address = references[i]->referencer.address;
            address.setInternalElement(holders[(i + 1) % length].get());
            address.refresh();
        }
    }
    ~ReferenceRing()
    {
        // The addresses let go of the pointers before the pointers let go of the references.
        for (ReferenceTestPlainAnnotated* reference : references)
            reference->referencer.address.setInternalElement(nullptr);
        holders.clear();
    }
};

// `depth` brackets of the mode round the text.
juce::String bracketed(const juce::String& text, int depth, bool shared)
{
    const juce::String open = shared ? "[[" : "[", close = shared ? "]]" : "]";
    juce::String result = text;
    for (int i = 0; i < depth; ++i)
        result = open + result + close;
    return result;
}

TEST_F(Referencers, ReferencesInARingAreNamedRoundItOnceAndTheOneMetAgainByItsClass)
{
    const juce::String className = qix::findClass("ReferenceTestPlainAnnotated")->getFriendlyName();
    const struct
    {
        int length;
        bool shared;
    } cases[] = {{1, false}, {2, false}, {3, false}, {2, true}, {3, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.length) + (c.shared ? " shared" : " private"));
        ReferenceRing ring(c.length, c.shared);
        for (int i = 0; i < c.length; ++i)
        {
            ReferenceTestPlainAnnotated* reference = ring.references[i];
            ASSERT_EQ(reference->referencer.address.getTarget(), ring.references[(i + 1) % c.length]);
            // Each reference shows every other one once, then itself by its class.
            const juce::String expected = bracketed(className, c.length, c.shared);
            EXPECT_EQ(reference->getFriendlyName(), expected) << i;
            EXPECT_EQ(reference->getDefaultFriendlyName(), expected) << i;
            // Asked from the address, the ring is named from the next
            // reference round to this one; the referencer's text is that in
            // brackets.
            EXPECT_EQ(reference->referencer.address.toString(), expected) << i;
            EXPECT_EQ(reference->referencer.toString(), bracketed(expected, 1, c.shared)) << i;
        }
        // A label anywhere on the ring is where the names stop.
        ring.references[0]->label.setValue("Lamp", false);
        if (c.length > 1)
            EXPECT_EQ(ring.references[c.length - 1]->getFriendlyName(), bracketed("Lamp", 1, c.shared));
        EXPECT_EQ(ring.references[0]->getFriendlyName(), "Lamp");
        EXPECT_EQ(ring.references[0]->referencer.toString(), bracketed("Lamp", c.length, c.shared));
    }
}

TEST_F(Referencers, AChainOfReferencesWithoutARingIsNamedAsBefore)
{
    auto* root = makeTree({});
    const qix::Ref<TestElement> keep(root);
    root->part.set(make<Target>("Target", "Lamp"), false);
    // outer (shared) -> middle (private) -> the target, "Lamp".
    auto* middle = make<ReferenceTestPlainAnnotated>("ReferenceTestPlainAnnotated");
    qix::OwnedPointer<TestPlainAnnotated> holdsMiddle;
    holdsMiddle.set(middle, false);
    middle->referencer.address.setInternalElement(&root->part);
    middle->referencer.address.refresh();
    auto* outer = make<ReferenceTestPlainAnnotated>("ReferenceTestPlainAnnotated");
    outer->referencer.shared.setValue(true, false);
    qix::OwnedPointer<TestPlainAnnotated> holdsOuter;
    holdsOuter.set(outer, false);
    outer->referencer.address.setInternalElement(&holdsMiddle);
    outer->referencer.address.refresh();

    EXPECT_EQ(middle->getFriendlyName(), "[Lamp]");
    EXPECT_EQ(outer->getFriendlyName(), "[[[Lamp]]]");
    EXPECT_EQ(outer->referencer.address.toString(), "[Lamp]");
    // One link more is one bracket more.
    auto* further = make<ReferenceTestPlainAnnotated>("ReferenceTestPlainAnnotated");
    qix::OwnedPointer<TestPlainAnnotated> holdsFurther;
    holdsFurther.set(further, false);
    further->referencer.address.setInternalElement(&holdsOuter);
    further->referencer.address.refresh();
    EXPECT_EQ(further->getFriendlyName(), "[[[[Lamp]]]]");
    for (ReferenceTestPlainAnnotated* reference : {further, outer, middle})
        reference->referencer.address.setInternalElement(nullptr);
}

// Two threads name the same ring and the same chain at once: each finds the
// ring where it comes back to a reference it is naming itself, never where
// the other thread is.
TEST_F(Referencers, TwoThreadsNamingTheSameReferencesAtOnceGetTheSameNames)
{
    ReferenceRing ring(3, false);
    ReferenceRing sharedRing(2, true);
    const std::vector<juce::String> expected{ring.references[0]->getFriendlyName(),
                                             sharedRing.references[1]->getFriendlyName()};
    constexpr int rounds = 2000;
    std::atomic<int> wrong{0};
    const auto name = [&] {
        for (int i = 0; i < rounds; ++i)
            if (ring.references[0]->getFriendlyName() != expected[0]
                || sharedRing.references[1]->getFriendlyName() != expected[1])
                ++wrong;
    };
    std::thread other(name);
    name();
    other.join();
    EXPECT_EQ(wrong.load(), 0);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
