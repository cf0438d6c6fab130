#include "PointerTestSupport.h"

#include <qix/containers/ObjectMap.h>
#include <qix/containers/ObjectSharedPointer.h>
#include <qix/core/StateObject.h>

#include <functional>
#include <map>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace pointertest;

namespace
{
using Maps = PointerFixture;

struct DeletionWatch : qix::View
{
    int deleted = 0;
    void objectDeleted(qix::Object*) override { ++deleted; }
};

PtValue* value(int64_t v)
{
    auto* o = static_cast<PtValue*>(qix::findClass("PtValue")->createObject());
    o->set(v, false);
    return o;
}

qix::ObjectMap* valueMap()
{
    auto* map = new qix::ObjectMap();
    map->setClass(qix::findClass("Map({key=PtValue,value=PtNode})"));
    return map;
}
} // namespace

TEST_F(Maps, KeysMatchByContent)
{
    std::unique_ptr<qix::ObjectMap> map(valueMap());
    ASSERT_EQ(map->getKeyClass(), qix::findClass("PtValue"));
    ASSERT_EQ(map->getValueClass(), qix::findClass("PtNode"));
    PtValue* firstKey = value(7);
    PtNode* firstValue = fresh();
    DeletionWatch watch;
    watch.observe(firstKey);
    watch.observe(firstValue);
    map->set(firstKey, firstValue, true);
    const qix::Ref<PtValue> probe(value(7));
    EXPECT_EQ(map->find(probe.get()), firstValue);

    map->set(value(7), fresh(), true);
    EXPECT_EQ(map->getNumElements(), 1u);
    EXPECT_EQ(watch.deleted, 2) << "the second key replaces the entry, releasing the first key and the old value";
    EXPECT_NE(map->find(probe.get()), nullptr);

    qix::Object* created = map->getOrCreate(value(8), true);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->getClassName(), "PtNode");
    EXPECT_EQ(map->getOrCreate(value(8), true), created) << "the spare key goes, the entry stays";
    map->remove(probe.get(), true);
    EXPECT_EQ(map->getNumElements(), 1u);
    EXPECT_EQ(map->toString(), "{8 = " + created->toString() + "}");
    map->clear(true);
    EXPECT_EQ(map->toString(), "{}");
}

TEST_F(Maps, LoadingReusesOldValuesAndReportsDuplicateKeys)
{
    std::unique_ptr<qix::ObjectMap> map(valueMap());
    map->set(value(1), fresh(), false);
    map->set(value(2), fresh(), false);
    qix::Object* one = map->find(qix::Ref<PtValue>(value(1)).get());
    static_cast<PtNode*>(one)->value.set(10);
    const auto state = stateOf(*map);
    ASSERT_EQ(state->getNumVariables(), 2);

    ChangeCounter counter;
    counter.observe(map.get());
    qix::ExecutionContext context;
    ASSERT_TRUE(map->loadFromState(context, *state));
    EXPECT_EQ(map->find(qix::Ref<PtValue>(value(1)).get()), one) << "old values load in place";
    EXPECT_EQ(counter.count, 0);

    auto duplicated = stateOf(*map);
    duplicated->addUnnamedVariable(new qix::State(*duplicated->getVariable(0)));
    std::unique_ptr<qix::ObjectMap> copy(valueMap());
    ASSERT_TRUE(copy->loadFromState(context, *duplicated));
    EXPECT_EQ(copy->getNumElements(), 2u);
    ASSERT_EQ(allErrors().size(), 1);
    EXPECT_TRUE(allErrors()[0].startsWith("FATAL Error: key is not unique!! Friendly name = ")) << allErrors()[0];
    EXPECT_TRUE(allErrors()[0].endsWith(", toString = 1") || allErrors()[0].endsWith(", toString = 2"));
    EXPECT_TRUE(copy->equals(*map));
}

TEST_F(Maps, CopyGoesThroughState)
{
    std::unique_ptr<qix::ObjectMap> map(valueMap());
    map->set(value(3), fresh(), false);
    qix::ObjectMap copy;
    map->copyTo(copy);
    EXPECT_EQ(copy.getClass(), map->getClass());
    EXPECT_TRUE(copy.equals(*map));
    EXPECT_EQ(copy.getNumElements(), 1u);
}

TEST_F(Maps, WeakPointerKeysWithoutAddressAreNotSaved)
{
    qix::ObjectMap map;
    auto target = make();
    auto* key = new qix::ObjectWeakPointer(target.get());
    map.set(key, value(1), false);
    EXPECT_EQ(stateOf(map)->getNumVariables(), 0);
}

TEST_F(Maps, SharedPointersFollowTheFirstHolder)
{
    qix::ObjectSharedPointer first;
    qix::ObjectSharedPointer second;
    PtNode* shared = fresh();
    first.set(shared, true);
    EXPECT_EQ(shared->getOwner(), &first);
    first.copyTo(second);
    EXPECT_EQ(second.get(), shared);
    EXPECT_EQ(shared->getOwner(), &first) << "later holders only reference";
    EXPECT_EQ(shared->getReferenceCount(), 2);
    EXPECT_TRUE(first.equals(second));
    first.set(nullptr, true);
    EXPECT_EQ(shared->getReferenceCount(), 1) << "alive through the second holder";
    EXPECT_EQ(shared->getOwner(), nullptr);
    EXPECT_EQ(first.toString(), "nil");

    qix::ObjectSharedPointer attached;
    attached.attach(space.get(), nullptr, nullptr);
    auto owned = make();
    owned->setOwner(nullptr);
    attached.set(owned.get(), true);
    EXPECT_TRUE(owned->isAttached());
    EXPECT_EQ(owned->getOwner(), &attached);
    attached.detach();
    owned->detach();
}

TEST_F(Maps, ASharedPointeeIsAnnouncedToTheSpaceOnce)
{
    struct CreationCounter : qix::ObjectSpaceView
    {
        std::map<qix::Object*, int> created;
        void objectCreated(qix::Object* object) override { ++created[object]; }
        void objectChanged(qix::Object*) override {}
    };
    struct Case
    {
        const char* what;
        std::function<void(qix::ObjectSharedPointer&, qix::ObjectSharedPointer&, qix::ObjectSpace&)> steps;
    };
    const Case cases[] = {
        {"a second holder attached after the first",
         [](auto& first, auto& second, auto& s) {
             first.attach(&s, nullptr, nullptr);
             second.attach(&s, nullptr, nullptr);
         }},
        {"the holder detached and attached again",
         [](auto& first, auto&, auto& s) {
             first.attach(&s, nullptr, nullptr);
             first.detach();
             first.attach(&s, nullptr, nullptr);
         }},
    };
    for (const auto& c : cases)
    {
        auto* counter = new CreationCounter();
        space->addView(counter);
        qix::ObjectSharedPointer first;
        qix::ObjectSharedPointer second;
        PtNode* shared = fresh();
        first.set(shared, false);
        second.set(shared, false);
        c.steps(first, second, *space);
        EXPECT_TRUE(shared->isAttached()) << c.what;
        EXPECT_EQ(counter->created[shared], 1) << c.what;
        first.detach();
        second.detach();
        shared->detach();
        space->removeView(counter);
        delete counter;
    }
}

TEST_F(Maps, StateObjectsShareTheirState)
{
    qix::StatePtr s = new qix::State(int64_t{4});
    qix::StateObject a(s);
    qix::StateObject b;
    a.copyTo(b);
    EXPECT_EQ(b.getState(), s);
    EXPECT_TRUE(a.equals(b));
    b.setState(new qix::State(int64_t{4}), true);
    EXPECT_EQ(a.getState(), s);
    EXPECT_FALSE(a.equals(b)) << "equal content is not the same State";
    EXPECT_EQ(qix::StateObject().toString(), "<null>");
    EXPECT_EQ(a.toString(), "4");

    ChangeCounter counter;
    counter.observe(&a);
    a.setState(s, true);
    EXPECT_EQ(counter.count, 0);

    qix::ExecutionContext context;
    EXPECT_FALSE(a.loadFromState(context, qix::State(int64_t{1})));
    EXPECT_EQ(a.getState(), s);
    EXPECT_EQ(stateOf(qix::StateObject())->getKind(), qix::State::Kind::Void);
    ASSERT_TRUE(a.loadFromState(context, qix::State()));
    EXPECT_EQ(a.getState(), nullptr);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
