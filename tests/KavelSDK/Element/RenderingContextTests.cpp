#include "ElementTestSupport.h"

#include <gtest/gtest.h>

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
