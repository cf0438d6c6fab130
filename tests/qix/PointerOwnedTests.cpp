#include "PointerTestSupport.h"

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace pointertest;

namespace
{
using OwnedPointers = PointerFixture;

// Tells when the object it watches is deleted.
struct DeletionWatch : qix::View
{
    bool deleted = false;
    void objectDeleted(qix::Object*) override { deleted = true; }
};

// Loads state text into the object, its reports collected in `report`.
bool loadText(qix::Object& object, const juce::String& text, juce::String& report)
{
    qix::ToStringExecutionContext context(&report);
    const qix::StatePtr state = qix::State::parse(context, text, {});
    return state != nullptr && object.loadFromState(context, *state);
}
} // namespace

TEST_F(OwnedPointers, SettingTheCurrentPointeeChangesNothing)
{
    auto node = make();
    ChangeCounter counter;
    counter.observe(&node->child);
    node->child.set(nullptr, true);
    EXPECT_EQ(counter.count, 0);

    auto leaf = make();
    node->child.set(leaf.get(), true);
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(leaf->getReferenceCount(), 2);
    EXPECT_EQ(leaf->getOwner(), &node->child);
    node->child.set(leaf.get(), true);
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(leaf->getReferenceCount(), 2);
}

TEST_F(OwnedPointers, ReplacingReleasesTheOldPointee)
{
    auto node = make();
    DeletionWatch watch;
    {
        auto first = make();
        watch.observe(first.get());
        node->child.set(first.get(), true);
    }
    node->child.set(make().get(), true);
    EXPECT_TRUE(watch.deleted) << "referenced only by the pointer";

    auto shared = make();
    node->child.set(shared.get(), true);
    node->child.set(nullptr, true);
    EXPECT_EQ(shared->getReferenceCount(), 1) << "something else still holds it";
    EXPECT_EQ(shared->getOwner(), nullptr);
}

TEST_F(OwnedPointers, ReplacingWithAnObjectHeldByTheOldPointeeKeepsItAlive)
{
    auto node = make();
    node->child.set(make().get(), true);
    PtNode* grandChild = fresh();
    node->child.get()->child.set(grandChild, false);
    grandChild->value.set(7);
    node->child.set(grandChild, true);
    ASSERT_EQ(node->child.get(), grandChild);
    EXPECT_EQ(grandChild->value.get(), 7);
    EXPECT_EQ(grandChild->getReferenceCount(), 1);
    EXPECT_EQ(grandChild->getOwner(), &node->child);
}

TEST_F(OwnedPointers, TakeHandsThePointeeOverIntact)
{
    qix::Ref<PtNode> taken;
    {
        auto node = make();
        EXPECT_EQ(node->child.take(), nullptr);
        node->child.set(make().get(), false);
        ChangeCounter counter;
        counter.observe(&node->child);
        taken = node->child.take();
        EXPECT_EQ(counter.count, 1);
        EXPECT_FALSE(node->child.isSet());
    }
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->getOwner(), nullptr);
    EXPECT_EQ(taken->getReferenceCount(), 1);
}

TEST_F(OwnedPointers, CopyKeepsTheDestinationPointeeWhenClassesMatch)
{
    auto a = make();
    auto b = make();
    a->child.set(make().get(), false);
    a->child.get()->value.set(5);
    PtNode* kept = fresh();
    b->child.set(kept, false);
    a->child.copyTo(b->child);
    EXPECT_EQ(b->child.get(), kept);
    EXPECT_EQ(kept->value.get(), 5);

    DeletionWatch watch;
    watch.observe(kept);
    a->child.set(make<PtLeaf>("PtLeaf").get(), false);
    a->child.copyTo(b->child);
    EXPECT_TRUE(watch.deleted) << "a pointee of another class replaces the old one";
    ASSERT_NE(b->child.get(), nullptr);
    EXPECT_NE(b->child.get(), a->child.get());
    EXPECT_EQ(b->child.get()->getClassName(), "PtLeaf");

    a->child.set(nullptr, false);
    a->child.copyTo(b->child);
    EXPECT_FALSE(b->child.isSet());
}

TEST_F(OwnedPointers, EqualsComparesIdentityAndEqualsIgnoringComparesContent)
{
    auto a = make();
    auto b = make();
    EXPECT_TRUE(a->child.equals(b->child)) << "both empty";
    a->child.set(make().get(), false);
    EXPECT_FALSE(a->child.equals(b->child));
    EXPECT_FALSE(a->child.equalsIgnoring(b->child, [](const qix::Object&) { return false; }));
    b->child.set(make().get(), false);
    const auto nothing = [](const qix::Object&) { return false; };
    EXPECT_FALSE(a->child.equals(b->child)) << "equal but distinct pointees";
    EXPECT_TRUE(a->child.equalsIgnoring(b->child, nothing));
    b->child.get()->value.set(3);
    EXPECT_FALSE(a->child.equalsIgnoring(b->child, nothing));
    EXPECT_TRUE(a->child.equalsIgnoring(b->child, [](const qix::Object& o) { return o.getClassName() == "PtNode"; }));
}

TEST_F(OwnedPointers, TextForms)
{
    auto node = make();
    EXPECT_EQ(node->child.toString(), "nil");
    auto value = make<PtValue>("PtValue");
    value->set(12);
    qix::ObjectOwnedPointer pointer(value.get());
    EXPECT_EQ(pointer.toString(), "<12>");
}

TEST_F(OwnedPointers, TargetClassComesFromTheClassAttribute)
{
    auto node = make();
    EXPECT_EQ(node->child.getClass()->getName(), "OwnedPointer(PtNode)");
    EXPECT_EQ(node->child.getTargetClass(), qix::findClass("PtNode"));
    qix::ObjectOwnedPointer plain;
    EXPECT_EQ(plain.getTargetClass(), qix::findClass("Object"));
    plain.setTargetClass(qix::findClass("PtValue"));
    EXPECT_EQ(plain.getClass()->getName(), "OwnedPointer(PtValue)");
    EXPECT_EQ(plain.getTargetClass(), qix::findClass("PtValue"));
    plain.setTargetClass(nullptr);
    EXPECT_EQ(plain.getClass()->getName(), "OwnedPointer(PtValue)") << "a class keeps its narrower class";
    EXPECT_TRUE(plain.hasTypeSelector());
    EXPECT_FALSE(plain.isDisplayedInElementTree());
    EXPECT_FALSE(qix::ObjectOwnedPointer::getStaticClass()->getBooleanAttribute("animatable", true));
}

TEST_F(OwnedPointers, SaveAndLoadRoundTrip)
{
    auto node = make();
    node->child.set(make<PtLeaf>("PtLeaf").get(), false);
    node->child.get()->value.set(4);
    const auto state = stateOf(*node);
    EXPECT_EQ(state->findVariable("child")->getKind(), qix::State::Kind::OwnedPointer);
    EXPECT_EQ(state->findVariable("child")->getPointedState()->getClass()->getName(), "PtLeaf")
        << "a pointee of another class than the declared one carries its class";

    auto copy = make();
    qix::ExecutionContext context;
    ASSERT_TRUE(copy->loadFromState(context, *state));
    ASSERT_NE(copy->child.get(), nullptr);
    EXPECT_EQ(copy->child.get()->getClassName(), "PtLeaf");
    EXPECT_EQ(copy->child.get()->getOwner(), &copy->child);
    EXPECT_TRUE(stateOf(*copy)->equals(*state));
}

TEST_F(OwnedPointers, LoadingTheSameClassKeepsAUidLessPointee)
{
    auto node = make();
    PtNode* pointee = fresh();
    node->child.set(pointee, false);

    auto source = make();
    source->child.set(make().get(), false);
    source->child.get()->value.set(9);
    qix::ExecutionContext context;
    ASSERT_TRUE(node->loadFromState(context, *stateOf(*source)));
    EXPECT_EQ(node->child.get(), pointee);
    EXPECT_EQ(pointee->value.get(), 9);

    // A pointed State with a uid always goes through the importer's reading.
    auto withUid = stateOf(*source);
    withUid->findVariable("child")->getPointedState()->setUid(0x77);
    ASSERT_TRUE(node->loadFromState(context, *withUid));
    EXPECT_NE(node->child.get(), pointee);
}

TEST_F(OwnedPointers, LoadFailureLeavesThePointeeAndNilEmptiesIt)
{
    auto node = make();
    PtNode* pointee = fresh();
    node->child.set(pointee, false);
    auto bad = stateOf(*node);
    bad->findVariable("child")->setInteger(3);
    qix::ExecutionContext context;
    EXPECT_FALSE(node->loadFromState(context, *bad));
    EXPECT_EQ(node->child.get(), pointee);

    auto nil = stateOf(*node);
    nil->findVariable("child")->setWeakPointer(0);
    EXPECT_TRUE(node->loadFromState(context, *nil));
    EXPECT_FALSE(node->child.isSet());
}

TEST_F(OwnedPointers, AttachmentFollowsThePointer)
{
    auto node = make();
    auto shared = make();
    node->child.set(make().get(), false);
    PtNode* owned = node->child.get();
    attach(node.get());
    EXPECT_TRUE(owned->isAttached());
    EXPECT_NE(owned->getUid(), 0u);
    EXPECT_EQ(space->findObject(owned->getUid()), owned);

    // A pointee set while attached is attached at once.
    owned->child.set(shared.get(), true);
    EXPECT_TRUE(shared->isAttached());
    EXPECT_NE(shared->getUid(), 0u);

    node->detach();
    EXPECT_FALSE(owned->isAttached()) << "solely owned";
    EXPECT_TRUE(shared->isAttached()) << "referenced elsewhere too";
    shared->detach();
}

TEST_F(OwnedPointers, DestroyingTheOwnerDestroysTheTreeAndMarksItFirst)
{
    auto node = make();
    attach(node.get());
    node->child.set(make().get(), true);
    PtNode* owned = node->child.get();
    DeletionWatch watch;
    watch.observe(owned);
    struct DestroyedSeen : qix::ObjectSpaceView
    {
        int destroyed = 0;
        void objectCreated(qix::Object*) override {}
        void objectChanged(qix::Object*) override {}
        void objectDestroyed(qix::Object*) override { ++destroyed; }
    };
    auto* seen = new DestroyedSeen();
    space->addView(seen);
    node = {};
    EXPECT_TRUE(watch.deleted);
    EXPECT_EQ(seen->destroyed, 1) << "the owner's destruction is reported; the pointee is marked with it";
    EXPECT_EQ(space->getNumObjects(), 0);
}

TEST_F(OwnedPointers, AssignObjectGivesTheClassAndCopies)
{
    auto source = make<PtLeaf>("PtLeaf");
    source->weight.set(2);
    PtLeaf bare;
    qix::assignObject(bare, *source);
    EXPECT_EQ(bare.getClassName(), "PtLeaf");
    EXPECT_EQ(bare.weight.get(), 2);
}

TEST_F(OwnedPointers, MissingReferenceNamesThePointerOnceInTheOwnerChain)
{
    auto root = make();
    root->child.set(fresh(), false);
    auto state = stateOf(root->child.get()->children);
    state->addUnnamedVariable(qix::State::makeWeakPointer(0x99));
    juce::String collected;
    qix::ToStringExecutionContext context(&collected);
    EXPECT_FALSE(root->child.get()->children.loadFromState(context, *state));
    EXPECT_EQ(collected, "Error: Could not find object with uid -> @99 in " + root->getFriendlyName()
                             + " -> Child -> Children [Service: data] (in StateObjectImporter::readObject)\n");
}
TEST_F(OwnedPointers, APointeeOutsideTheDeclaredClassIsRefusedAndTheMemberKeepsWhatItHad)
{
    struct Case
    {
        const char* text;
        bool loads;
        const char* childClass; // the pointee afterwards; "kept" for the one from before
        int numChildren;
        const char* member; // named in the report, none when the load is clean
    };
    const Case cases[] = {
        {"{child = => 'PtOther {value = 5}}", false, "kept", 0, "Child"},
        {"{child = => 'PtLeaf {weight = 2}}", true, "PtLeaf", 0, nullptr},
        {"{children = {=> 'PtLeaf {}, => 'PtOther {}, => 'PtNode {}}}", false, "kept", 2, "Children"},
        {"{children = {=> 'PtPosition {}}}", false, "kept", 0, "Children"},
    };
    for (const auto& c : cases)
    {
        auto node = make();
        PtNode* before = fresh();
        node->child.set(before, false);
        juce::String report;
        EXPECT_EQ(loadText(*node, c.text, report), c.loads) << c.text;
        ASSERT_NE(node->child.get(), nullptr) << c.text;
        if (juce::String(c.childClass) == "kept")
            EXPECT_EQ(node->child.get(), before) << c.text;
        else
            EXPECT_EQ(node->child.get()->getClassName(), c.childClass) << c.text;
        ASSERT_EQ(node->children.size(), c.numChildren) << c.text;
        for (int i = 0; i < node->children.size(); ++i)
            EXPECT_TRUE(qix::Object::isInstanceOf<PtNode>(node->children.getElement(i))) << c.text;
        if (c.member == nullptr)
            EXPECT_EQ(report, "") << c.text;
        else
            EXPECT_TRUE(report.startsWith("Error: Invalid pointee class in " + node->getFriendlyName() + " -> "
                                          + c.member + ": expected PtNode found Pt"))
                << report;
    }
}

TEST_F(OwnedPointers, AReferenceToAnObjectOutsideTheDeclaredClassIsRefused)
{
    auto other = make<PtOther>("PtOther");
    attach(other.get());
    auto node = make();
    attach(node.get());
    juce::String report;
    const juce::String uid = juce::String::toHexString(static_cast<juce::int64>(other->getUid()));
    EXPECT_FALSE(loadText(*node, "{children = {-> @" + uid + "}}", report));
    EXPECT_TRUE(node->children.isEmpty());
    EXPECT_TRUE(report.contains("expected PtNode found PtOther")) << report;
    node->detach();
    other->detach();
}

TEST_F(OwnedPointers, AFaultDeepInsideAPointeeMakesTheWholeLoadAnswerFalse)
{
    // The pointee stays as far as it loaded, as it always did; the load that
    // reported an error no longer answers true.
    struct Case
    {
        const char* text;
        const char* report;
    };
    const Case cases[] = {
        {"{children = {=> 'PtNode {value = 3, child = => 'Nope {}}}}", "Could not find class \"Nope\""},
        {"{children = {=> {value = 3, child = => 'PtOther {}}}}", "expected PtNode found PtOther"},
        {"{child = => 'PtNode {value = 3, children = {=> 'PtOther {}}}}", "expected PtNode found PtOther"},
        {"{child = => {value = 3, child = => 'PtPosition {}}}", "expected PtNode found PtPosition"},
    };
    for (const auto& c : cases)
    {
        auto node = make();
        juce::String report;
        EXPECT_FALSE(loadText(*node, c.text, report)) << c.text;
        EXPECT_TRUE(report.contains(c.report)) << report;
        const PtNode* loaded = node->children.isEmpty() ? node->child.get() : node->children.getElement(0);
        ASSERT_NE(loaded, nullptr) << c.text;
        EXPECT_EQ(loaded->value.get(), 3) << c.text;
    }
}

TEST_F(OwnedPointers, ANestedObjectClaimingUidOneLeavesTheRootInPlace)
{
    // Loaded into a space's root, an element that carries the root's uid
    // (taken: it moves on) or uid 1 (free) must not become the root, nor be
    // the root itself: either would free or loop the tree mid-load.
    for (const char* element : {"'PtLeaf @1 {value = 4}", "'PtNode @1 {value = 4}"})
        for (const bool withRootUid : {true, false})
        {
            PtNode* root = fresh();
            space->setRootObject(root, withRootUid);
            messages->errors.clear();
            messages2->errors.clear();
            juce::String report;
            loadText(*root, "{children = {=> " + juce::String(element) + ", => 'PtNode {value = 5}}}", report);
            EXPECT_EQ(space->getRootObject(), root) << element << withRootUid;
            ASSERT_EQ(root->children.size(), 2) << element << withRootUid;
            EXPECT_NE(root->children.getElement(0), root);
            EXPECT_EQ(root->children.getElement(0)->value.get(), 4);
            EXPECT_EQ(root->children.getElement(1)->value.get(), 5);
            EXPECT_EQ(allErrors().joinIntoString("\n").contains("UID Conflict"), withRootUid) << element;
            space->clear();
            EXPECT_EQ(space->getNumObjects(), 0) << element << withRootUid;
        }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
