#include "TestClasses.h"

#include <qix/state/ObjectSpace.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>

#include <platform/Process.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace kerneltest;

namespace
{
class SpaceUids : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new KernelTestLibrary());
        program = std::make_unique<qix::Program>("test program");
        service = std::make_unique<qix::Service>("data");
        service->setThreadId(platform::getCurrentThreadId());
        program->addService(service.get());
    }

    void TearDown() override
    {
        program->removeService(service.get());
        service.reset();
        program.reset();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("KernelTest");
        qix::shutdownCoreLibraries();
    }

    std::unique_ptr<qix::Program> program;
    std::unique_ptr<qix::Service> service;
};

// Uids that share their low bits land on one place of the table whatever its
// size; those whose low bits are all set land on its last place, so their
// run wraps around to the first.
struct UidMix
{
    const char* name;
    uint64_t (*uid)(uint64_t i, std::mt19937_64& random);
};

const UidMix uidMixes[] = {
    {"random", [](uint64_t, std::mt19937_64& random) { return random() | 2; }},
    {"one low part", [](uint64_t i, std::mt19937_64&) { return ((i + 1) << 24) | 5; }},
    {"low bits all set", [](uint64_t i, std::mt19937_64&) { return ((i + 1) << 24) | 0xffffff; }},
    {"mixed",
     [](uint64_t i, std::mt19937_64& random) {
         switch (i % 4)
         {
             case 0: return ((i + 1) << 24) | 0xffffff;
             case 1: return ((i + 1) << 24) | 3;
             case 2: return i + 2; // neighbours of each other and of the runs above
             default: return random() | 2;
         }
     }},
};
} // namespace

TEST_F(SpaceUids, EveryRegisteredUidIsFoundAndEveryForgottenOneIsNot)
{
    for (const UidMix& mix : uidMixes)
    {
        SCOPED_TRACE(mix.name);
        std::mt19937_64 random(36);
        qix::ObjectSpace space("data");
        std::map<uint64_t, qix::Ref<Toy>> registered;
        for (uint64_t i = 0; i < 3000; ++i)
        {
            qix::Ref<Toy> toy(static_cast<Toy*>(qix::findClass("Toy")->createObject()));
            toy->setUid(mix.uid(i, random));
            toy->attach(&space, nullptr, nullptr);
            ASSERT_EQ(registered.count(toy->getUid()), 0u);
            registered[toy->getUid()] = toy;
        }
        ASSERT_EQ(space.getNumObjects(), 3000);

        // Forgotten in a random order, in rounds: after each round every uid
        // left is still found, and none of those forgotten.
        std::vector<uint64_t> order;
        for (const auto& [uid, toy] : registered)
            order.push_back(uid);
        std::shuffle(order.begin(), order.end(), random);
        std::vector<uint64_t> forgotten;
        for (size_t round = 0; round < 6; ++round)
        {
            for (size_t i = round * 400; i < (round + 1) * 400; ++i)
            {
                registered[order[i]]->detach();
                registered.erase(order[i]);
                forgotten.push_back(order[i]);
            }
            ASSERT_EQ(space.getNumObjects(), static_cast<int>(registered.size()));
            for (const auto& [uid, toy] : registered)
                ASSERT_EQ(space.findObject(uid), toy.get()) << round;
            for (const uint64_t uid : forgotten)
                ASSERT_EQ(space.findObject(uid), nullptr) << round;
        }

        // Forgotten uids can be registered again, among those still there.
        for (size_t i = 0; i < 200; ++i)
        {
            qix::Ref<Toy> toy(static_cast<Toy*>(qix::findClass("Toy")->createObject()));
            toy->setUid(forgotten[i]);
            toy->attach(&space, nullptr, nullptr);
            ASSERT_EQ(toy->getUid(), forgotten[i]);
            registered[toy->getUid()] = toy;
        }
        for (const auto& [uid, toy] : registered)
            ASSERT_EQ(space.findObject(uid), toy.get());
        EXPECT_EQ(space.getNumObjects(), static_cast<int>(registered.size()));
        for (auto& [uid, toy] : registered)
            toy->detach();
        EXPECT_EQ(space.getNumObjects(), 0);
        for (const auto& [uid, toy] : registered)
            EXPECT_EQ(space.findObject(uid), nullptr);
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
