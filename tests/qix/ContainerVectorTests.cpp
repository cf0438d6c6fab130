#include "PointerTestSupport.h"

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace pointertest;

namespace
{
using OwnedVectors = PointerFixture;

struct DeletionWatch : qix::View
{
    int deleted = 0;
    void objectDeleted(qix::Object*) override { ++deleted; }
};

PtNode* valued(PtNode* node, int64_t value)
{
    node->value.set(value, false);
    return node;
}
} // namespace

TEST_F(OwnedVectors, ClearAndRemoveAtNotifyWhileTheElementsStillLive)
{
    auto node = make();
    for (int i = 0; i < 3; ++i)
        node->children.append(fresh(), false);
    PtNode* first = node->children[0];
    DeletionWatch watch;
    watch.observe(first);
    ChangeCounter counter;
    counter.observe(&node->children);
    int seenCount = -1;
    bool seenAlive = false;
    int deletedBefore = 0;
    counter.onChange = [&] {
        seenCount = node->children.size();
        seenAlive = watch.deleted == deletedBefore;
    };

    node->children.removeAt(0, true);
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(seenCount, 2) << "listeners see the vector without it";
    EXPECT_TRUE(seenAlive) << "while it is still alive";
    EXPECT_EQ(watch.deleted, 1);

    watch.observe(node->children[0]);
    deletedBefore = watch.deleted;
    node->children.clear(true);
    EXPECT_EQ(counter.count, 2);
    EXPECT_EQ(seenCount, 0);
    EXPECT_TRUE(seenAlive);
    EXPECT_EQ(watch.deleted, 2);

    node->children.clear(true);
    EXPECT_EQ(counter.count, 2) << "clearing an empty vector notifies nothing";
}

TEST_F(OwnedVectors, ShrinkingNotifiesAlwaysGrowingOnlyWhenAsked)
{
    auto node = make();
    ChangeCounter counter;
    counter.observe(&node->children);
    node->children.resize(3, false);
    EXPECT_EQ(counter.count, 0);
    ASSERT_EQ(node->children.size(), 3);
    EXPECT_EQ(node->children[2]->getClassName(), "PtNode") << "new instances of the element class";
    EXPECT_EQ(node->children[2]->getOwner(), &node->children);
    node->children.resize(4, true);
    EXPECT_EQ(counter.count, 1);
    node->children.resize(4, true);
    EXPECT_EQ(counter.count, 1);
    node->children.resize(1, false);
    EXPECT_EQ(counter.count, 2);
    EXPECT_EQ(node->children.size(), 1);
}

TEST_F(OwnedVectors, SetElementsKeepsReorderedElementsAlive)
{
    auto node = make();
    node->children.append(valued(fresh(), 1), false);
    node->children.append(valued(fresh(), 2), false);
    ChangeCounter counter;
    counter.observe(&node->children);
    const std::vector<qix::Object*> same = node->children.getElements();
    node->children.setElements(same, true);
    EXPECT_EQ(counter.count, 0);

    const std::vector<qix::Object*> reversed(same.rbegin(), same.rend());
    node->children.setElements(reversed, true);
    EXPECT_EQ(counter.count, 1);
    ASSERT_EQ(node->children.size(), 2);
    EXPECT_EQ(node->children[0]->value.get(), 2);
    EXPECT_EQ(node->children[1]->value.get(), 1);
    EXPECT_EQ(node->children[0]->getReferenceCount(), 1);

    node->children.setElements(node->children.getElements(), true);
    EXPECT_EQ(counter.count, 1);
}

TEST_F(OwnedVectors, MoveRemoveAndLookups)
{
    auto node = make();
    for (int i = 0; i < 4; ++i)
        node->children.append(valued(fresh(), i), false);
    node->children.move(0, 3, true);
    juce::StringArray order;
    for (int i = 0; i < node->children.size(); ++i)
        order.add(node->children[i]->value.toString());
    EXPECT_EQ(order.joinIntoString(","), "1,2,3,0");
    PtNode* two = node->children[1];
    EXPECT_EQ(node->children.indexOf(two), 1);
    EXPECT_EQ(node->children.findIf([](qix::Object* o) { return static_cast<PtNode*>(o)->value.get() == 3; }), 2);
    node->children.remove(two, true);
    EXPECT_FALSE(node->children.contains(two));
    EXPECT_EQ(node->children.size(), 3);
}

TEST_F(OwnedVectors, TextForms)
{
    auto node = make<PtOther>("PtOther");
    qix::ObjectOwnedVector values;
    values.setClass(qix::getOwnedVectorClass(qix::findClass("PtValue")));
    EXPECT_EQ(values.toString(), "[]");
    values.resize(2, false);
    EXPECT_EQ(values.toString(), "[0, 0]");
    values.resize(33, false);
    juce::String expected = "[";
    for (int i = 0; i < 30; ++i)
        expected += "0, ";
    expected += " and 3 others]";
    EXPECT_EQ(values.toString(), expected);
}

TEST_F(OwnedVectors, ElementLabelsComeFromTheVectorsName)
{
    auto node = make();
    node->children.resize(3, false);
    EXPECT_EQ(node->children.getFriendlyName(), "Children");
    EXPECT_EQ(node->children.getElementLabel(0), "Children 1") << "no trailing s to drop";
    EXPECT_EQ(node->children[2]->getFriendlyName(), "Children 3");

    qix::Class* pointsClass = qix::findClass("OwnedVector(PtNode)");
    ASSERT_NE(pointsClass, nullptr);
    struct Points : qix::ObjectOwnedVector
    {
        juce::String getFriendlyName() const override { return "Points"; }
    } points;
    EXPECT_EQ(points.getElementLabel(0), "Point 1");
}

TEST_F(OwnedVectors, CopyKeepsDestinationElementsOfTheSameClass)
{
    auto a = make();
    auto b = make();
    a->children.append(valued(fresh(), 5), false);
    a->children.append(valued(fresh<PtLeaf>("PtLeaf"), 6), false);
    b->children.append(fresh(), false);
    b->children.append(fresh(), false);
    b->children.append(fresh(), false);
    PtNode* kept = b->children[0];
    PtNode* replaced = b->children[1];
    DeletionWatch watch;
    watch.observe(replaced);
    ChangeCounter counter;
    counter.observe(&b->children);

    a->children.copyTo(b->children);
    EXPECT_EQ(b->children[0], kept);
    EXPECT_EQ(kept->value.get(), 5);
    EXPECT_EQ(watch.deleted, 1) << "an element of another class is replaced";
    EXPECT_EQ(b->children[1]->getClassName(), "PtLeaf");
    EXPECT_EQ(b->children.size(), 2);
    EXPECT_EQ(counter.count, 1) << "one notification when cut";
    EXPECT_TRUE(a->children.equals(b->children));

    a->children.copyTo(b->children);
    EXPECT_EQ(counter.count, 1) << "equal vectors: nothing happens";
}

TEST_F(OwnedVectors, LoadReportsNullEntriesAndCreatesNewElementsEachTime)
{
    auto node = make();
    node->children.append(valued(fresh(), 1), false);
    node->children.append(valued(fresh(), 2), false);
    const auto state = stateOf(node->children);
    ASSERT_EQ(state->getNumVariables(), 2);
    EXPECT_EQ(state->getVariableEntry(0).name, "");
    EXPECT_EQ(state->getVariable(1)->getKind(), qix::State::Kind::OwnedPointer);
    EXPECT_EQ(state->getVariable(1)->getPointedState()->getClassExpression(), nullptr)
        << "the element class is declared";

    auto copy = make();
    ChangeCounter counter;
    counter.observe(&copy->children);
    qix::ExecutionContext context;
    ASSERT_TRUE(copy->children.loadFromState(context, *state));
    EXPECT_EQ(counter.count, 1);
    PtNode* firstLoad = copy->children[0];
    ASSERT_TRUE(copy->children.loadFromState(context, *state));
    EXPECT_EQ(counter.count, 2) << "uid-less elements are created anew";
    EXPECT_NE(copy->children[0], firstLoad);

    auto withNil = stateOf(node->children);
    withNil->getVariable(0)->setWeakPointer(0);
    juce::String collected;
    qix::ToStringExecutionContext collecting(&collected);
    EXPECT_FALSE(copy->children.loadFromState(collecting, *withNil));
    EXPECT_EQ(collected, "Error: null pointer (in ObjectOwnedVector::load)\n");
    ASSERT_EQ(copy->children.size(), 1) << "the other entries load";
    EXPECT_EQ(copy->children[0]->value.get(), 2);
}

TEST_F(OwnedVectors, DetachingLeavesSharedElementsAttached)
{
    auto node = make();
    auto shared = make();
    node->children.append(fresh(), false);
    node->children.append(shared.get(), false);
    attach(node.get());
    EXPECT_TRUE(node->children[0]->isAttached());
    EXPECT_TRUE(shared->isAttached());
    EXPECT_EQ(node->children[0]->getVariablePath(), (std::vector<int>{3, 0}))
        << "an element's place is its index in the vector";
    node->detach();
    EXPECT_FALSE(node->children[0]->isAttached());
    EXPECT_TRUE(shared->isAttached());
    shared->detach();
}
} // namespace KAVEL_TEST_UNIT
} // namespace
