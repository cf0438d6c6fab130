// The map keyed by weak pointers, used where the rendering service uses it:
// on a service running on a thread of its own, with targets that may go on
// another thread. Run under ThreadSanitizer too (tools/test.sh).

#include "PointerTestSupport.h"
#include "ServiceTestSupport.h"

#include <qix/containers/WeakPointerMap.h>
#include <qix/values/Integer.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace pointertest;

namespace
{
using NodeMap = qix::WeakPointerMap<PtNode, PtNode>;

// A new node that nothing references yet: the first holder takes it.
PtNode* freshNode(int64_t value)
{
    auto* n = static_cast<PtNode*>(qix::findClass("PtNode")->createObject());
    n->value.set(value, false);
    return n;
}

qix::Ref<PtNode> node(int64_t value)
{
    return qix::Ref<PtNode>(freshNode(value));
}

// A program whose service "rendering" steps on its own thread; each test
// body runs there, between two of its steps.
class WeakMaps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new PointerTestLibrary());
        program = std::make_unique<qix::Program>("weak map tests");
        service = std::make_unique<qix::Service>("rendering");
        program->addService(service.get());
        ASSERT_TRUE(service->start(&configuration));
    }

    void TearDown() override
    {
        service->stop(20000);
        program->removeService(service.get());
        service.reset();
        program.reset();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("PointerTest");
        qix::shutdownCoreLibraries();
    }

    void onService(const std::function<void()>& body) { service->runOnServiceThread(body); }

    // The values of the entries in the map's order.
    static std::vector<int64_t> valuesOf(const NodeMap& map)
    {
        std::vector<int64_t> values;
        for (int i = 0; i < static_cast<int>(map.getNumElements()); ++i)
            values.push_back(map.getValue(i)->value.get());
        return values;
    }

    std::unique_ptr<qix::Program> program;
    std::unique_ptr<qix::Service> service;
    qix::Integer configuration{1};
};

// Counts the deletions of the objects it watches, from whichever thread.
struct DeletionWatch : qix::View
{
    std::atomic<int> deleted{0};
    void objectDeleted(qix::Object*) override { ++deleted; }
};

// Counts the map's own change notifications, from whichever thread.
struct MapChanges : qix::View
{
    std::atomic<int> count{0};
    void objectChanged(qix::Object* observed, qix::Object* origin) override
    {
        if (observed == origin)
            ++count;
    }
};

// A map of `size` entries, key i holding the value 100 + i.
void fill(NodeMap& map, std::vector<qix::Ref<PtNode>>& keys, size_t size)
{
    keys.clear();
    for (size_t i = 0; i < size; ++i)
    {
        keys.push_back(node(static_cast<int64_t>(i)));
        map.set(keys.back().get(), freshNode(100 + static_cast<int64_t>(i)), false);
    }
}
} // namespace

TEST_F(WeakMaps, EntriesAreFoundByTheirTargetAndReplacedInPlace)
{
    onService([&] {
        NodeMap map;
        std::vector<qix::Ref<PtNode>> keys;
        fill(map, keys, 3);
        const qix::Ref<PtNode> stranger = node(9);
        EXPECT_EQ(map.find(keys[1].get())->value.get(), 101);
        EXPECT_EQ(map.find(stranger.get()), nullptr);
        EXPECT_EQ(map.find(nullptr), nullptr);

        DeletionWatch watch;
        watch.observe(map.find(keys[1].get()));
        MapChanges changes;
        changes.observe(&map);
        map.set(keys[1].get(), freshNode(111), true);
        EXPECT_EQ(watch.deleted, 1) << "the replaced value is released";
        EXPECT_EQ(changes.count, 1);
        EXPECT_EQ(valuesOf(map), (std::vector<int64_t>{100, 111, 102})) << "the entry keeps its place";
        EXPECT_EQ(map.getKey(1), keys[1].get());
        EXPECT_EQ(map.getKey(3), nullptr);
        EXPECT_EQ(map.getValue(-1), nullptr);
    });
}

// Keys whose targets went stay until the next read, which drops them all in
// one purge that keeps the others' order, releases their keys and values
// and tells once; reads with nothing to purge tell nothing.
TEST_F(WeakMaps, APurgeWaitsForTheNextReadAndTellsOnceWhenEntriesWent)
{
    onService([&] {
        NodeMap map;
        std::vector<qix::Ref<PtNode>> keys;
        fill(map, keys, 5);
        DeletionWatch watch;
        for (int i = 0; i < 5; ++i)
            watch.observe(map.getValue(i));
        MapChanges changes;
        changes.observe(&map);

        keys[1] = {};
        keys[3] = {};
        EXPECT_TRUE(map.getPurgeTrigger().isPending()) << "queued on the service, not run";
        EXPECT_EQ(watch.deleted, 0) << "the dead entries are still held";
        EXPECT_EQ(changes.count, 0);

        EXPECT_EQ(map.getNumElements(), 3u);
        EXPECT_FALSE(map.getPurgeTrigger().isPending());
        EXPECT_EQ(watch.deleted, 2);
        EXPECT_EQ(changes.count, 1);
        EXPECT_EQ(valuesOf(map), (std::vector<int64_t>{100, 102, 104}));
        EXPECT_EQ(map.find(keys[4].get())->value.get(), 104) << "found again after the entries moved";
        EXPECT_EQ(changes.count, 1);

        map.clear(true);
        EXPECT_EQ(watch.deleted, 5) << "clear releases every value";
        EXPECT_EQ(changes.count, 2);
        map.clear(true);
        EXPECT_EQ(changes.count, 2) << "nothing to clear, nothing told";
    });
}

// Each read purges first: a find, a count, and each step of a walk whose
// own work lets a target go.
TEST_F(WeakMaps, EveryKindOfReadPurgesFirst)
{
    const struct
    {
        const char* read;
        std::function<void(NodeMap&, PtNode*)> call;
    } reads[] = {
        {"find", [](NodeMap& map, PtNode* alive) { EXPECT_NE(map.find(alive), nullptr); }},
        {"count", [](NodeMap& map, PtNode*) { EXPECT_EQ(map.getNumElements(), 2u); }},
        {"step", [](NodeMap& map, PtNode*) { EXPECT_EQ(map.getValue(1)->value.get(), 102); }},
    };
    for (const auto& r : reads)
        onService([&] {
            NodeMap map;
            std::vector<qix::Ref<PtNode>> keys;
            fill(map, keys, 3);
            MapChanges changes;
            changes.observe(&map);
            keys[1] = {};
            r.call(map, keys[2].get());
            EXPECT_EQ(changes.count, 1) << r.read;
            EXPECT_FALSE(map.getPurgeTrigger().isPending()) << r.read;
        });

    onService([&] {
        NodeMap map;
        std::vector<qix::Ref<PtNode>> keys;
        fill(map, keys, 4);
        std::vector<int64_t> seen;
        for (int i = 0; i < static_cast<int>(map.getNumElements()); ++i)
        {
            seen.push_back(map.getValue(i)->value.get());
            if (i == 0)
                keys[1] = {};
        }
        EXPECT_EQ(seen, (std::vector<int64_t>{100, 102, 103})) << "the next step met no dead entry";
    });
}

// Left alone, the map is purged when its service fires the trigger.
TEST_F(WeakMaps, TheServiceFiresThePurge)
{
    NodeMap* map = nullptr;
    MapChanges changes;
    std::vector<qix::Ref<PtNode>> keys;
    onService([&] {
        map = new NodeMap();
        fill(*map, keys, 2);
        changes.observe(map);
        keys[0] = {};
    });
    EXPECT_TRUE(servicetest::eventually([&] { return changes.count == 1; }));
    onService([&] {
        EXPECT_EQ(map->getNumElements(), 1u);
        EXPECT_EQ(changes.count, 1);
        changes.unobserve(map);
        delete map;
        keys.clear();
    });
}

// A target that goes on a thread without a service cannot queue the purge
// there; the map still drops the entry at its next read on its own thread.
TEST_F(WeakMaps, ATargetGoneOnAThreadWithoutServiceIsDroppedAtTheNextRead)
{
    NodeMap map;
    std::vector<qix::Ref<PtNode>> keys;
    DeletionWatch watch;
    MapChanges changes;
    onService([&] {
        fill(map, keys, 3);
        watch.observe(map.getValue(1));
        changes.observe(&map);
    });
    qix::Ref<PtNode> leaving = std::move(keys[1]);
    std::thread other([&] {
        EXPECT_EQ(qix::getCurrentService(), nullptr);
        leaving = {};
    });
    other.join();
    onService([&] {
        EXPECT_EQ(map.getNumElements(), 2u);
        EXPECT_EQ(watch.deleted, 1);
        EXPECT_EQ(changes.count, 1);
        EXPECT_EQ(valuesOf(map), (std::vector<int64_t>{100, 102}));
        changes.unobserve(&map);
        map.clear(false);
        keys.clear();
    });
}
} // namespace KAVEL_TEST_UNIT
} // namespace
