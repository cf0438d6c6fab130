#include "PointerTestSupport.h"

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace pointertest;

namespace
{
using WeakPointers = PointerFixture;
} // namespace

TEST_F(WeakPointers, SettingTheCurrentTargetOrNullOnEmptyNotifiesNothing)
{
    auto holder = make();
    auto target = make();
    ChangeCounter counter;
    counter.observe(&holder->link);
    holder->link.set(nullptr, true);
    EXPECT_EQ(counter.count, 0);
    holder->link.set(target.get(), true);
    EXPECT_EQ(counter.count, 1);
    holder->link.set(target.get(), true);
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(target->getReferenceCount(), 1) << "a weak pointer takes no reference";
    EXPECT_EQ(holder->link.get(), target.get());
    holder->link.set(nullptr, true);
    EXPECT_EQ(counter.count, 2);
    EXPECT_TRUE(holder->link.isEmpty());
}

TEST_F(WeakPointers, DeletedTargetEmptiesThePointerAndNotifiesIt)
{
    auto holder = make();
    ChangeCounter counter;
    counter.observe(&holder->link);
    {
        auto target = make();
        holder->link.set(target.get(), false);
    }
    EXPECT_EQ(holder->link.get(), nullptr);
    EXPECT_EQ(counter.count, 1);
    EXPECT_TRUE(holder->link.hasEmptyAddress()) << "the target never had an address";
}

TEST_F(WeakPointers, DetachedTargetIsFoundAgainAfterReattach)
{
    auto holder = make();
    auto target = make();
    attach(holder.get());
    attach(target.get());
    const uint64_t uid = target->getUid();
    holder->link.set(target.get(), true);

    ChangeCounter counter;
    counter.observe(&holder->link);
    target->detach();
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(holder->link.get(), nullptr);
    EXPECT_EQ(holder->link.getAddress().toString(), "data @" + juce::String::toHexString(static_cast<juce::int64>(uid)))
        << "the address stays";

    target->setUid(uid);
    attach(target.get());
    EXPECT_EQ(holder->link.get(), target.get());
    EXPECT_TRUE(holder->link.isObserving(target.get()));

    holder->detach();
    target->detach();
}

TEST_F(WeakPointers, EmbeddedTargetsAreFoundByPath)
{
    auto owner = make();
    attach(owner.get());
    qix::ObjectWeakPointer pointer;
    pointer.attach(space.get(), nullptr, nullptr);
    pointer.setAddress(qix::VariableAddress("data", owner->getUid(), {"position", "x"}), true);
    EXPECT_EQ(pointer.get(), &owner->position.x);
    EXPECT_EQ(pointer.toString(),
              "data @" + juce::String::toHexString(static_cast<juce::int64>(owner->getUid())) + ".position.x");

    // Through a pointer the address is rebuilt from the object found.
    owner->child.set(fresh(), true);
    pointer.setAddress(qix::VariableAddress("data", owner->getUid(), {"child"}), true);
    EXPECT_EQ(pointer.get(), &owner->child);
    pointer.detach();
    owner->detach();
}

TEST_F(WeakPointers, WrongClassWarnsOnceAndEmptiesThePointer)
{
    auto holder = make();
    auto other = make<PtOther>("PtOther");
    attach(holder.get());
    attach(other.get());
    holder->link.setAddress(qix::VariableAddress("data", other->getUid()), true);
    EXPECT_EQ(holder->link.get(), nullptr);
    EXPECT_EQ(holder->link.get(), nullptr);
    EXPECT_EQ(
        allWarnings(),
        juce::StringArray("Warning: wrong type in weak pointer, expected PtNode, found PtOther => reseting pointer"));
    EXPECT_TRUE(holder->link.isEmpty());
    holder->detach();
    other->detach();
}

TEST_F(WeakPointers, TargetWithoutUidSavesAsNativePointer)
{
    auto holder = make();
    auto target = make();
    holder->link.set(target.get(), false);
    EXPECT_TRUE(holder->link.hasEmptyAddress());
    EXPECT_EQ(holder->link.toString(), "nil");
    const auto state = stateOf(holder->link);
    EXPECT_EQ(state->getKind(), qix::State::Kind::NativePointer);

    auto copy = make();
    qix::ExecutionContext context;
    ASSERT_TRUE(copy->link.loadFromState(context, *state));
    EXPECT_EQ(copy->link.get(), target.get()) << "usable within the running process";
}

TEST_F(WeakPointers, EqualityComparesTargetsThenAddresses)
{
    auto target = make();
    attach(target.get());
    qix::ObjectWeakPointer byTarget(target.get());
    qix::ObjectWeakPointer byAddress;
    byAddress.setAddress(qix::VariableAddress(target.get()), false);
    EXPECT_FALSE(byTarget.equals(byAddress)) << "a held target without address and an address only";
    qix::ObjectWeakPointer second(target.get());
    EXPECT_TRUE(byTarget.equals(second));
    qix::ObjectWeakPointer empty1, empty2;
    EXPECT_TRUE(empty1.equals(empty2));
    EXPECT_FALSE(empty1.equals(second));
    target->detach();
}

TEST_F(WeakPointers, LoadingVoidNilAndAddresses)
{
    auto target = make();
    attach(target.get());
    qix::ObjectWeakPointer pointer;
    pointer.attach(space.get(), nullptr, nullptr);
    ChangeCounter counter;
    counter.observe(&pointer);
    qix::ExecutionContext context;

    ASSERT_TRUE(pointer.loadFromState(context, *qix::State::makeWeakPointer(target->getUid())));
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(pointer.get(), target.get());

    ASSERT_TRUE(pointer.loadFromState(context, *qix::State::makeWeakPointer(0)));
    EXPECT_EQ(counter.count, 2) << "a stored address becomes empty";
    EXPECT_TRUE(pointer.isEmpty());

    pointer.set(target.get(), false);
    ASSERT_TRUE(pointer.loadFromState(context, *qix::State::makeWeakPointer(0)));
    EXPECT_EQ(counter.count, 2) << "two empty addresses are equal";
    EXPECT_EQ(pointer.get(), target.get());

    ASSERT_TRUE(pointer.loadFromState(context, qix::State()));
    EXPECT_EQ(counter.count, 3);
    EXPECT_TRUE(pointer.isEmpty());

    // An address naming the held target is stored silently.
    pointer.set(target.get(), false);
    pointer.setAddress(qix::VariableAddress(target.get()), true);
    EXPECT_EQ(counter.count, 3);
    EXPECT_EQ(pointer.getStoredAddress(), qix::VariableAddress(target.get()));

    EXPECT_FALSE(pointer.loadFromState(context, qix::State(int64_t{4})));
    EXPECT_EQ(pointer.get(), target.get());
    pointer.detach();
    target->detach();
}

TEST_F(WeakPointers, CopyTakesTargetAndAddressWithoutResolving)
{
    auto target = make();
    attach(target.get());
    qix::ObjectWeakPointer source(target.get());
    qix::ObjectWeakPointer destination;
    ChangeCounter counter;
    counter.observe(&destination);
    source.copyTo(destination);
    EXPECT_EQ(destination.get(), target.get());
    EXPECT_EQ(counter.count, 1);
    source.copyTo(destination);
    EXPECT_EQ(counter.count, 1) << "same target and address";

    qix::ObjectWeakPointer copied(source);
    EXPECT_EQ(copied.get(), target.get());
    target->detach();
}

TEST_F(WeakPointers, TypedPointerClasses)
{
    auto holder = make();
    EXPECT_EQ(holder->link.getClassName(), "WeakPointer(PtNode)");
    EXPECT_EQ(holder->link.getTargetClass(), qix::findClass("PtNode"));
    qix::ObjectWeakPointer plain;
    EXPECT_EQ(plain.getTargetClass(), qix::findClass("Object"));
    qix::WeakPointer<PtValue> typed;
    EXPECT_EQ(typed.getClassName(), "WeakPointer(PtValue)");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
