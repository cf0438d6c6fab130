#include "ElementTestSupport.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using elementtest::ElementTest;
using elementtest::stateName;
using elementtest::TestElement;
using State = qix::ActivationState;

std::vector<juce::String> events(std::initializer_list<const char*> list)
{
    return {list.begin(), list.end()};
}

TEST_F(ElementTest, TheChildListKeepsDeclarationOrderAndLooksOneLevelIntoPlainValues)
{
    qix::Ref<elementtest::TestClassifiedElement> element(new elementtest::TestClassifiedElement());
    const auto& slots = element->getChildSlots();
    ASSERT_EQ(slots.size(), 4u);
    EXPECT_EQ(slots[0].holder, &element->list);
    EXPECT_EQ(slots[0].kind, kavel::Element::ChildKind::ownedVector);
    EXPECT_EQ(slots[1].holder, &element->pointer);
    EXPECT_EQ(slots[1].kind, kavel::Element::ChildKind::ownedPointer);
    // One level down is found; the value two levels down is not.
    EXPECT_EQ(slots[2].holder, &element->plain.inner);
    EXPECT_EQ(slots[2].kind, kavel::Element::ChildKind::embedded);
    EXPECT_EQ(slots[3].holder, &element->embedded);
    EXPECT_EQ(slots[3].kind, kavel::Element::ChildKind::embedded);

    // The holders are kept: what is added later is seen by the next pass.
    auto* added = new TestElement();
    element->list.append(added, false);
    std::vector<kavel::Element*> seen;
    element->forEachChild([&seen](kavel::Element& child) { seen.push_back(&child); });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], added);
    EXPECT_EQ(seen[1], &element->plain.inner);
}

TEST_F(ElementTest, SettingTheRootPreloadsChildrenFirstThenActivatesParentFirst)
{
    TestElement* root = setRoot(makeTree({"a", "b"}));
    EXPECT_EQ(journal.events,
              events({"preload a", "preload b", "preload root", "activate root", "activate a", "activate b"}));
    for (TestElement* e : {root, root->child(0), root->child(1)})
    {
        EXPECT_TRUE(e->isLoaded()) << e->label.getValue();
        EXPECT_TRUE(e->isActive()) << e->label.getValue();
        EXPECT_EQ(e->getLoadTime(), 12.5);
        EXPECT_EQ(e->getActivationTime(), 12.5);
    }
    // The rendering context is the task's, found through the space's owner.
    EXPECT_EQ(root->child(0)->getRenderingContext(), &task->context);
    EXPECT_EQ(root->getTimeSinceActivation(), 0.0);

    journal.clear();
    task->context.frameInformation.number.setValue(7, false);
    root->callUpdate(task->context.frameInformation);
    EXPECT_EQ(journal.events, events({"update a", "update b", "update root"}));
    EXPECT_EQ(root->getLastUpdatedFrame(), 7);

    journal.clear();
    task->space.clearRootElement();
    EXPECT_EQ(journal.events,
              events({"deactivate a", "deactivate b", "deactivate root", "unload root", "unload a", "unload b"}));
    EXPECT_FALSE(task->space.hasRootElement());
}

TEST_F(ElementTest, SwitchingLoadingOffUnloadsTheSubtreeAndOnReloadsWhatWasWanted)
{
    TestElement* root = setRoot(makeTree({"a", "b"}));
    TestElement* a = root->child(0);
    TestElement* b = root->child(1);
    b->loading.setValue(State::inactive);
    EXPECT_FALSE(b->isLoaded());
    EXPECT_STREQ(stateName(b->activation), "activationRequested");

    journal.clear();
    root->loading.setValue(State::inactive);
    EXPECT_EQ(journal.events, events({"deactivate a", "deactivate root", "unload root", "unload a"}));
    EXPECT_STREQ(stateName(a->loading), "activationRequested");
    EXPECT_STREQ(stateName(b->loading), "inactive");
    EXPECT_STREQ(stateName(root->activation), "activationRequested");

    journal.clear();
    root->loading.setValue(State::active);
    EXPECT_EQ(journal.events, events({"preload a", "preload root", "activate root", "activate a"}));
    EXPECT_TRUE(a->isActive());
    EXPECT_FALSE(b->isLoaded());
    EXPECT_STREQ(stateName(a->loading), "active");
    EXPECT_STREQ(stateName(root->activation), "active");
}

TEST_F(ElementTest, SwitchingActivationOffAndOnDeactivatesAndReactivatesAListedElement)
{
    TestElement* root = setRoot(makeTree({"a"}));
    TestElement* a = root->child(0);
    journal.clear();
    a->activation.setValue(State::inactive);
    EXPECT_FALSE(a->isActive());
    EXPECT_TRUE(a->isLoaded());
    EXPECT_EQ(a->getLastUpdatedFrame(), -1);
    a->setActive(true);
    EXPECT_TRUE(a->isActive());
    EXPECT_EQ(journal.events, events({"deactivate a", "activate a"}));
    // The user's switch off is kept as it was written.
    a->setActive(false);
    EXPECT_STREQ(stateName(a->activation), "inactive");
}

// An element held by an owned pointer follows its parent whatever its own
// activation holds.
TEST_F(ElementTest, ADependentElementIgnoresInactiveAndFollowsItsParent)
{
    TestElement* root = makeTree({});
    auto* part = new TestElement();
    part->label.setValue("part", false);
    root->part.set(part, false);
    setRoot(root);
    ASSERT_FALSE(part->hasIndependentActivation());
    ASSERT_TRUE(part->isActive());

    part->activation.setValue(State::inactive);
    EXPECT_TRUE(part->isActive());
    // Switching off on its own is switching on.
    part->setActive(false);
    EXPECT_STREQ(stateName(part->activation), "active");

    root->activation.setValue(State::inactive);
    EXPECT_FALSE(part->isActive());
    EXPECT_STREQ(stateName(part->activation), "activationRequested");
    root->activation.setValue(State::active);
    EXPECT_TRUE(part->isActive());
    EXPECT_STREQ(stateName(part->activation), "active");
}

TEST_F(ElementTest, SoloElementsOfAListAreTheOnlyActiveOnes)
{
    TestElement* root = setRoot(makeTree({"a", "b", "c"}));
    const auto activeNames = [root]() {
        juce::String names;
        for (int i = 0; i < root->children.size(); ++i)
            if (root->child(i)->isActive())
                names << root->child(i)->label.getValue();
        return names;
    };
    root->child(0)->solo.setValue(true);
    EXPECT_EQ(activeNames(), "a");
    root->child(2)->solo.setValue(true);
    EXPECT_EQ(activeNames(), "ac");
    root->child(0)->solo.setValue(false);
    root->child(2)->solo.setValue(false);
    EXPECT_EQ(activeNames(), "abc");
}

// Activating a list asks each sibling in turn whether one of the others is
// solo; what a sibling's activation changes must be seen by the ones after it.
TEST_F(ElementTest, ASoloChangeDuringAnActivationPassIsSeenByTheLaterSiblings)
{
    struct Case
    {
        const char* what;
        std::function<void(TestElement& root)> whileActivatingA;
        const char* laterActive;
    };
    const auto appendSolo = [](TestElement& root, bool notify) {
        auto* e = new TestElement();
        e->label.setValue("e", false);
        e->solo.setValue(true, false);
        root.children.append(e, notify);
    };
    const std::vector<Case> cases = {
        {"a later sibling turns solo", [](TestElement& root) { root.child(2)->solo.setValue(true); }, "c"},
        {"the next sibling turns solo", [](TestElement& root) { root.child(1)->solo.setValue(true); }, "b"},
        {"a solo element is appended and announced", [&](TestElement& root) { appendSolo(root, true); }, "e"},
        // Not announced, it is not loaded and stays inactive, but it is solo.
        {"a solo element is appended silently", [&](TestElement& root) { appendSolo(root, false); }, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestElement* root = makeTree({"a", "b", "c", "d"});
        TestElement* a = root->child(0);
        bool done = false;
        a->whileActivating = [root, &c, &done]() {
            if (!std::exchange(done, true))
                c.whileActivatingA(*root);
        };
        setRoot(root);
        juce::String names;
        for (int i = 1; i < root->children.size(); ++i)
            if (root->child(i)->isActive())
                names << root->child(i)->label.getValue();
        EXPECT_EQ(names, c.laterActive);
        task->space.clearRootElement();
    }
}

TEST_F(ElementTest, EditabilityTravelsDownAndAChildCannotBeEditableUnderAFixedParent)
{
    TestElement* root = setRoot(makeTree({"a"}));
    TestElement* a = root->child(0);
    TestElement* grandchild = a->addChild("g", true);
    grandchild->editable.setValue(State::inactive);

    root->editable.setValue(State::inactive);
    EXPECT_STREQ(stateName(a->editable), "activationRequested");
    EXPECT_STREQ(stateName(grandchild->editable), "inactive");
    EXPECT_FALSE(a->label.isEditable());

    a->editable.setValue(State::active);
    EXPECT_STREQ(stateName(a->editable), "activationRequested");

    root->editable.setValue(State::active);
    EXPECT_STREQ(stateName(a->editable), "active");
    EXPECT_STREQ(stateName(grandchild->editable), "inactive");
    EXPECT_TRUE(a->label.isEditable());
    // An element's own switches follow its parent, not itself.
    a->editable.setValue(State::inactive);
    EXPECT_TRUE(a->activation.isEditable());
    EXPECT_FALSE(a->label.isEditable());
}

// The life cycle's own writes never form an undo step: each is made inside a
// volatile transaction of the space.
TEST_F(ElementTest, TheLifeCycleWritesItsStatesQuietly)
{
    qix::StoreMessageProcessor target;
    task->space.enableTransactions(&target);
    auto* view = new elementtest::QuietnessView();
    task->space.addView(view);
    TestElement* root = setRoot(makeTree({"a", "b"}));

    root->editable.setValue(State::inactive);
    root->child(0)->solo.setValue(true);
    root->child(0)->editable.setValue(State::active);

    std::vector<std::pair<juce::String, bool>> systemWrites;
    for (const auto& w : view->writes)
        if (!w.first.startsWith("root."))
            systemWrites.push_back(w);
    const std::vector<std::pair<juce::String, bool>> expected = {{"a.editable", true},
                                                                 {"b.editable", true},
                                                                 {"b.activation", true},
                                                                 // the refusal lands before
                                                                 // the user's write is seen
                                                                 {"a.editable", true},
                                                                 {"a.editable", false}};
    EXPECT_EQ(systemWrites, expected);
    task->space.removeView(view);
    delete view;
    task->space.clearRootElement();
    task->space.enableTransactions(nullptr);
}

TEST_F(ElementTest, AFailingPreloadReportsOnceAndIsNotRetriedUntilLoadingIsAskedAgain)
{
    TestElement* root = makeTree({"a", "b"});
    root->child(1)->failPreload = true;
    setRoot(root);
    TestElement* b = root->child(1);
    const juce::String line = "error Preload failure on " + b->getClassFriendlyName() + " root -> b";
    const std::vector<juce::String> expected = {"enter LocalElementObjectSpace callInitializeObject", "leave",
                                                "enter LocalElementObjectSpace callPreloadAndActivate", line, "leave"};
    EXPECT_EQ(reported, expected);
    EXPECT_FALSE(b->isLoaded());
    EXPECT_STREQ(stateName(b->loading), "activationRequested");
    EXPECT_TRUE(root->isActive());
    EXPECT_TRUE(root->child(0)->isActive());

    journal.clear();
    root->callUpdate(task->context.frameInformation);
    b->callUpdate(task->context.frameInformation);
    EXPECT_EQ(journal.events, events({"update a", "update root"}));
    EXPECT_EQ(reportedStartingWith("error").size(), 1u);

    b->failPreload = false;
    b->loading.setValue(State::active);
    EXPECT_TRUE(b->isActive());
    EXPECT_STREQ(stateName(b->activation), "active");
}

TEST_F(ElementTest, AFailingActivationLeavesTheElementLoadedAndWaiting)
{
    TestElement* root = makeTree({"a"});
    root->child(0)->failActivate = true;
    setRoot(root);
    TestElement* a = root->child(0);
    EXPECT_TRUE(a->isLoaded());
    EXPECT_FALSE(a->isActive());
    EXPECT_STREQ(stateName(a->activation), "activationRequested");
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ElementTest, AnElementAddedToALoadedParentIsLoadedAndActivatedAtOnce)
{
    TestElement* root = setRoot(makeTree({"a"}));
    journal.clear();
    TestElement* late = root->addChild("late", true);
    EXPECT_TRUE(late->isActive());
    EXPECT_EQ(journal.events, events({"preload late", "activate late"}));
}

TEST_F(ElementTest, ActivationMovesASeedOn)
{
    auto* element = new elementtest::TestSeededElement();
    element->seed.value.setValue(5, false);
    element->seed.incrementAtActivation.setValue(true, false);
    ASSERT_TRUE(task->space.setRootElement(element, nullptr, true));
    EXPECT_EQ(element->seed.value.getValue(), 6);
    element->activation.setValue(State::inactive);
    element->activation.setValue(State::active);
    EXPECT_EQ(element->seed.value.getValue(), 7);
    EXPECT_EQ(element->getIntensityVariable(), &element->opacity);
}

// Off the rendering side nothing reacts: the data side's copies never load.
TEST_F(ElementTest, ElementsOutsideASpaceOrOffTheRenderingThreadDoNotReact)
{
    qix::Ref<TestElement> loose(makeTree({"a"}));
    loose->loading.setValue(State::inactive);
    loose->loading.setValue(State::active);
    EXPECT_FALSE(loose->isLoaded());

    TestElement* root = setRoot(makeTree({"a"}));
    std::thread other([root]() { root->child(0)->loading.setValue(State::inactive); });
    other.join();
    EXPECT_TRUE(root->child(0)->isLoaded());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
