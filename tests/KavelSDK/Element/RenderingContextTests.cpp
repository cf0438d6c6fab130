#include "ElementTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using elementtest::ElementTest;
using elementtest::TestElement;
using State = qix::ActivationState;

class FrameUpdates : public ElementTest
{
protected:
    void SetUp() override
    {
        ElementTest::SetUp();
        root = setRoot(makeTree({"a", "b", "c"}));
        journal.clear();
    }

    juce::String updatedLabels() const
    {
        juce::String labels;
        for (const auto& e : journal.events)
            if (e.startsWith("update "))
                labels << e.fromFirstOccurrenceOf(" ", false, false);
        return labels;
    }

    kavel::RenderingContext& context() { return task->context; }

    TestElement* root = nullptr;
};

TEST_F(FrameUpdates, ElementsActivatedWithRegistrationAreUpdatedEveryFrameInRegistrationOrder)
{
    // The space's own tree is never in the per-frame list.
    EXPECT_EQ(context().updatedElements.size(), 0);
    root->child(1)->preloadAndActivate(nullptr, true);
    root->child(0)->preloadAndActivate(nullptr, true);
    context().registerElement(root->child(1));
    ASSERT_EQ(context().updatedElements.size(), 3);
    context().frameInformation.number.setValue(3, false);
    context().updateElements();
    // Registered twice, updated twice.
    EXPECT_EQ(updatedLabels(), "bab");
    EXPECT_EQ(root->child(0)->getLastUpdatedFrame(), 3);

    root->child(1)->deactivateAndUnload();
    EXPECT_EQ(context().updatedElements.size(), 2);
    EXPECT_FALSE(root->child(1)->isLoaded());
}

TEST_F(FrameUpdates, OnlyElementsWhoseLoadingIsOnAreUpdated)
{
    for (int i = 0; i < 3; ++i)
        context().registerElement(root->child(i));
    root->child(1)->loading.setValue(State::inactive);
    root->child(2)->activation.setValue(State::inactive);
    context().updateElements();
    EXPECT_EQ(updatedLabels(), "a");
}

TEST_F(FrameUpdates, TheCountIsReadAgainAfterEveryElementAndGoneElementsAreDropped)
{
    context().registerElement(root->child(0));
    context().registerElement(root->child(1));
    TestElement* c = root->child(2);
    root->child(0)->onUpdate = [this, c]() { context().registerElement(c); };
    context().updateElements();
    EXPECT_EQ(updatedLabels(), "abc");

    root->child(0)->onUpdate = nullptr;
    root->children.remove(root->child(1), true);
    journal.clear();
    context().updateElements();
    EXPECT_EQ(updatedLabels(), "ac");
    EXPECT_EQ(context().updatedElements.size(), 2);
}

// The pass and the update read, in the element, copies of whether its
// `loading` and `activation` are "active": every way those values change
// reaches the next pass, off and on again, including a change made by
// another element's update during the pass before.
TEST_F(FrameUpdates, EveryWayLoadingOrActivationChangesReachesTheNextPass)
{
    for (int i = 0; i < 3; ++i)
        context().registerElement(root->child(i));
    TestElement* a = root->child(0);
    const auto fromState = [this](qix::ActivationState& variable, int64_t value) {
        qix::ActivationState source(value);
        const qix::StatePtr state = source.exportToState(false);
        EXPECT_TRUE(variable.loadFromState(program->getExecutionContext(), *state));
    };
    const auto copied = [](qix::ActivationState& variable, int64_t value) {
        const qix::ActivationState source(value);
        source.copyTo(variable);
    };
    // Written at every update of the first element, before the second's turn.
    const auto duringThePass = [a](qix::ActivationState& variable, int64_t value) {
        a->onUpdate = [&variable, value]() { variable.setValue(value); };
    };
    using Write = std::function<void(TestElement&, int64_t)>;
    const struct
    {
        const char* name;
        Write write;
    } cases[] = {
        {"loading set", [](TestElement& e, int64_t v) { e.loading.setValue(v); }},
        {"activation set", [](TestElement& e, int64_t v) { e.activation.setValue(v); }},
        {"loading set quietly", [](TestElement& e, int64_t v) { kavel::setQuietly(e.loading, v, false); }},
        {"activation set quietly under guard",
         [](TestElement& e, int64_t v) { kavel::setQuietly(e.activation, v, true); }},
        {"loading loaded from a state", [&](TestElement& e, int64_t v) { fromState(e.loading, v); }},
        {"activation loaded from a state", [&](TestElement& e, int64_t v) { fromState(e.activation, v); }},
        {"activation copied from a value", [&](TestElement& e, int64_t v) { copied(e.activation, v); }},
        {"activation converted from a yes/no value",
         [](TestElement& e, int64_t v) { e.activation.convertFrom(qix::Boolean(v == State::active)); }},
        {"activation through setActive", [](TestElement& e, int64_t v) { e.setActive(v == State::active); }},
        {"loading set by an earlier element's update", [&](TestElement& e, int64_t v) { duringThePass(e.loading, v); }},
        {"activation set by an earlier element's update",
         [&](TestElement& e, int64_t v) { duringThePass(e.activation, v); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestElement& b = *root->child(1);
        for (const int64_t value : {int64_t{State::inactive}, int64_t{State::active}})
        {
            c.write(b, value);
            // A write made during a pass counts from that pass on.
            for (int pass = 0; pass < 2; ++pass)
            {
                journal.clear();
                context().updateElements();
                EXPECT_EQ(updatedLabels(), value == State::active ? "abc" : "ac")
                    << "pass " << pass << " after the write of " << value;
            }
            EXPECT_EQ(b.isLoadingOn(), b.loading.getValue() == State::active);
            EXPECT_EQ(b.isActivationOn(), b.activation.getValue() == State::active);
            a->onUpdate = nullptr;
        }
    }
}

// What the pass reads as it is, not from a copy: a child appended without
// telling anyone is updated with its parent, and a status message written
// without notification is set back to an empty success by the next update.
TEST_F(FrameUpdates, ChildrenAndStatusAreReadAsTheyAre)
{
    TestElement* b = root->child(1);
    context().registerElement(b);
    context().updateElements();
    b->addChild("d", false);
    b->status.message.setValue("left over", false);
    journal.clear();
    context().updateElements();
    EXPECT_EQ(updatedLabels(), "db");
    EXPECT_TRUE(b->status.isSuccess());
    EXPECT_EQ(b->status.getMessage(), "");
}

// Once an element is being destroyed its variables change without telling
// anyone: the element then answers from the variables, not from its copies.
TEST_F(ElementTest, AnElementBeingDestroyedAnswersFromItsVariables)
{
    auto* element = new TestElement();
    ASSERT_TRUE(element->isLoadingOn());
    element->markDestroying();
    element->loading.setValue(State::inactive);
    element->activation.setValue(State::activationRequested);
    EXPECT_FALSE(element->isLoadingOn());
    EXPECT_FALSE(element->isActivationOn());
    element->activation.setValue(State::active);
    EXPECT_TRUE(element->isActivationOn());
    delete element;
}

// Many registered elements going one by one, in any order, with frames in
// between: each frame updates exactly the elements still registered, in
// registration order, an element registered twice still twice until its
// unload takes both its registrations.
TEST_F(ElementTest, UnregisteringManyElementsInAnyOrderLeavesTheOthersInOrder)
{
    constexpr int count = 64;
    std::vector<int> forward(count), backward(count), outsideIn;
    for (int i = 0; i < count; ++i)
    {
        forward[static_cast<size_t>(i)] = i;
        backward[static_cast<size_t>(i)] = count - 1 - i;
    }
    for (int i = 0; i < count / 2; ++i)
    {
        outsideIn.push_back(i);
        outsideIn.push_back(count - 1 - i);
    }
    const struct
    {
        const char* name;
        std::vector<int> order;
        int framesEvery;
    } cases[] = {
        {"first to last, one frame at the end", forward, count},
        {"last to first, a frame after each", backward, 1},
        {"from both ends inwards, a frame after every seventh", outsideIn, 7},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* root = new TestElement();
        root->label.setValue("root", false);
        root->journal = &journal;
        for (int i = 0; i < count; ++i)
            root->addChild(juce::String(i));
        setRoot(root);
        kavel::RenderingContext& context = task->context;
        std::vector<int> registered;
        for (int i = 0; i < count; ++i)
        {
            root->child(i)->preloadAndActivate(nullptr, true);
            registered.push_back(i);
        }
        // Registered twice: updated twice.
        context.registerElement(root->child(5));
        registered.push_back(5);
        const auto frame = [&](size_t step) {
            journal.clear();
            context.updateElements();
            juce::StringArray updated, expected;
            for (const auto& e : journal.events)
                if (e.startsWith("update "))
                    updated.add(e.fromFirstOccurrenceOf(" ", false, false));
            for (int i : registered)
                expected.add(juce::String(i));
            EXPECT_EQ(updated.joinIntoString(","), expected.joinIntoString(",")) << "after " << step << " removals";
            EXPECT_EQ(context.updatedElements.size(), static_cast<int>(registered.size()));
        };
        for (size_t step = 0; step < c.order.size(); ++step)
        {
            const int i = c.order[step];
            // The unload unregisters once; the element, unloaded, unregisters
            // nothing more, and its second registration stays until it goes.
            root->child(i)->deactivateAndUnload();
            registered.erase(std::find(registered.begin(), registered.end(), i));
            if ((step + 1) % static_cast<size_t>(c.framesEvery) == 0)
                frame(step + 1);
        }
        frame(c.order.size());
        task->space.clearRootElement();
        EXPECT_EQ(context.updatedElements.size(), 0);
    }
}

TEST_F(ElementTest, TheRootsActivationIsDecidedBeforeItEntersAndLoadingWaitsForTheWholeTree)
{
    TestElement* root = makeTree({"a"});
    bool treeRegisteredAtPreload = false;
    root->child(0)->whilePreloading = [this, root, &treeRegisteredAtPreload]() {
        treeRegisteredAtPreload = task->space.findObject(root->getUid()) == root
                                  && task->space.findObject(root->child(0)->getUid()) == root->child(0);
    };
    setRoot(root, false);
    EXPECT_TRUE(treeRegisteredAtPreload);
    EXPECT_STREQ(elementtest::stateName(root->activation), "inactive");
    EXPECT_TRUE(root->isLoaded());
    EXPECT_TRUE(root->child(0)->isLoaded());
    EXPECT_FALSE(root->isActive());
    EXPECT_FALSE(root->child(0)->isActive());
    EXPECT_EQ(root->getOwner(), &task->space);
    EXPECT_NE(root->getUid(), 1u);
}

TEST_F(ElementTest, WeakPointersOutsideTheCopyResolveThroughTheParentSpace)
{
    qix::ObjectSpace source("data");
    auto* original = new TestElement();
    original->setUid(0x77);
    source.setRootObject(original, false);

    TestElement* copy = makeTree({});
    copy->buddy.setAddress(qix::VariableAddress(uint64_t{0x77}), false);
    ASSERT_TRUE(task->space.setRootElement(copy, &source, true));
    EXPECT_EQ(task->space.getParentSpace(), &source);
    EXPECT_EQ(copy->buddy.get(), original);
    task->space.clearRootElement();
    task->space.setParentSpace(nullptr);
}

TEST_F(ElementTest, AClearedSpaceTakesAnotherRoot)
{
    TestElement* first = setRoot(makeTree({"a"}));
    ASSERT_TRUE(first->isActive());
    task->space.clearRootElement();
    EXPECT_FALSE(task->space.hasRootElement());
    // Clearing an empty space does nothing.
    task->space.clearRootElement();

    journal.clear();
    TestElement* second = makeTree({"b"});
    second->label.setValue("second", false);
    setRoot(second);
    EXPECT_EQ(task->space.getRootElement(), second);
    EXPECT_TRUE(second->child(0)->isActive());
    EXPECT_EQ(journal.events,
              (std::vector<juce::String>{"preload b", "preload second", "activate second", "activate b"}));
}

TEST_F(ElementTest, ARootCannotBeSetOffTheRenderingThread)
{
    qix::Ref<TestElement> element(makeTree({}));
    bool answer = true;
    std::vector<juce::String> offThread;
    std::thread other([&]() { answer = task->space.setRootElement(element.get(), nullptr, true); });
    other.join();
    EXPECT_FALSE(answer);
    EXPECT_FALSE(task->space.hasRootElement());
    EXPECT_FALSE(element->isLoaded());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
