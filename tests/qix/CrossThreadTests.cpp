// Shared objects used from two threads at once, as the data and rendering
// services use them. Run under ThreadSanitizer too (tools/test.sh).

#include "TestClasses.h"

#include <qix/core/ClassRegistry.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/state/Message.h>
#include <qix/state/ObjectSpace.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/runtime/Service.h>
#include <qix/core/State.h>
#include <qix/core/View.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace kerneltest;

namespace
{
class CrossThread : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new KernelTestLibrary());
    }

    void TearDown() override
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("KernelTest");
        qix::shutdownCoreLibraries();
    }
};

// Counts what its object tells it, from whichever thread.
class CountingView : public qix::View
{
public:
    ~CountingView() override { unobserveAll(); }
    void objectChanged(qix::Object*, qix::Object*) override { ++changes; }
    std::atomic<int> changes{0};
};
} // namespace

// A history on the rendering side points its message processor (a weak
// pointer) at the data service and lets it go again, while the data service's
// own thread replaces its space's root, which walks the service's observers.
TEST_F(CrossThread, AWeakPointerComesAndGoesWhileTheServiceItWatchesChangesOnItsThread)
{
    constexpr int rounds = 400;
    qix::Service service("data");
    qix::ObjectSpace space("data");
    space.setOwner(&service);
    service.addObjectSpace(&space);
    qix::Ref<Toy> warmUp(static_cast<Toy*>(qix::findClass("Toy")->createObject()));

    std::atomic<bool> started{false};
    std::thread serviceThread([&] {
        started = true;
        for (int i = 0; i < rounds; ++i)
        {
            space.setRootObject(qix::findClass("Toy")->createObject(), true);
            space.clear();
        }
    });
    while (!started)
        std::this_thread::yield();
    for (int i = 0; i < rounds; ++i)
    {
        auto pointer = std::make_unique<qix::WeakPointer<qix::MessageProcessor>>();
        pointer->set(&service, false);
        if (i % 2 == 0)
            pointer->set(nullptr, false);
    }
    serviceThread.join();
    EXPECT_EQ(service.getNumObservers(), 0) << "every pointer left the service's observers";
}

// A view on one thread adds itself and leaves while the object's thread keeps
// changing it; while it observes, it is told on the object's thread.
TEST_F(CrossThread, AViewObservingFromAnotherThreadIsToldAndLeavesCleanly)
{
    qix::Ref<Settings> settings(static_cast<Settings*>(qix::findClass("Settings")->createObject()));
    std::atomic<bool> stop{false};
    std::thread objectThread([&] {
        for (int i = 0; !stop; ++i)
            settings->plain.set(i % 1000);
    });
    for (int i = 0; i < 200; ++i)
    {
        CountingView view;
        view.observe(settings.get());
        while (view.changes == 0)
            std::this_thread::yield();
        view.unobserve(settings.get());
        const int told = view.changes;
        std::this_thread::yield();
        EXPECT_EQ(view.changes, told) << "not called once removed";
        if (view.changes != told)
            break;
    }
    stop = true;
    objectThread.join();
    EXPECT_EQ(settings->getNumObservers(), 0);
}

// Views removed from another thread while a walk is calling them: the removal
// waits for the call, and the walk never calls a removed view again.
TEST_F(CrossThread, RemovingAViewThatAnotherThreadIsCallingWaitsForTheCall)
{
    struct SlowView : qix::View
    {
        ~SlowView() override { unobserveAll(); }
        void objectChanged(qix::Object*, qix::Object*) override
        {
            inside = true;
            while (!released)
                std::this_thread::yield();
            inside = false;
            ++calls;
        }
        std::atomic<bool> inside{false}, released{false};
        std::atomic<int> calls{0};
    };
    qix::Ref<Toy> toy(static_cast<Toy*>(qix::findClass("Toy")->createObject()));
    SlowView view;
    view.observe(&toy->count);

    std::thread objectThread([&] { toy->count.set(42); });
    while (!view.inside)
        std::this_thread::yield();
    std::atomic<bool> removed{false};
    std::thread remover([&] {
        view.unobserve(&toy->count);
        removed = true;
    });
    for (int i = 0; i < 100; ++i)
        std::this_thread::yield();
    EXPECT_FALSE(removed) << "the removal waits while the view is being called";
    view.released = true;
    remover.join();
    objectThread.join();
    EXPECT_TRUE(removed);
    EXPECT_EQ(view.calls, 1);
    toy->count.set(43);
    EXPECT_EQ(view.calls, 1);
}

// Two threads ask one shared State for its classes at once.
TEST_F(CrossThread, TwoThreadsAskOneStateForItsClassAtOnce)
{
    auto& registry = qix::ClassRegistry::getInstance();
    const qix::Class* integer = qix::findClass("Integer");
    ASSERT_NE(integer, nullptr);
    for (int round = 0; round < 20; ++round)
    {
        qix::StatePtr tagged = new qix::State(int64_t{round});
        tagged->setClassExpression(registry.internName("Integer"));
        const qix::StatePtr classValue = new qix::State(registry.internName("Integer"));
        const qix::Class* seen[2][2] = {};
        std::atomic<int> ready{0};
        const auto ask = [&](int who) {
            ++ready;
            while (ready < 2)
                std::this_thread::yield();
            seen[who][0] = tagged->getClass();
            seen[who][1] = classValue->getClassValue();
        };
        std::thread first(ask, 0), second(ask, 1);
        first.join();
        second.join();
        for (const auto& answers : seen)
        {
            EXPECT_EQ(answers[0], integer);
            EXPECT_EQ(answers[1], integer);
        }
    }
}

// An object made without its class (a member, a plain C++ object) finds it on
// first use: two threads asking first at once, one of them by name, must
// both get it and neither may see a half-kept one.
TEST_F(CrossThread, TwoThreadsAskAnObjectMadeWithoutItsClassForItAtOnce)
{
    const qix::Class* toyClass = qix::findClass("Toy");
    ASSERT_NE(toyClass, nullptr);
    for (int round = 0; round < 20; ++round)
    {
        Toy toy;
        ASSERT_EQ(toy.getClassIfKnown(), nullptr);
        const qix::Class* seen = nullptr;
        juce::String name;
        std::atomic<int> ready{0};
        const auto waitForBoth = [&ready] {
            ++ready;
            while (ready < 2)
                std::this_thread::yield();
        };
        std::thread first([&] {
            waitForBoth();
            seen = toy.getClass();
        });
        std::thread second([&] {
            waitForBoth();
            name = toy.getClassName();
            toy.getClass();
        });
        first.join();
        second.join();
        EXPECT_EQ(seen, toyClass);
        EXPECT_EQ(name, "Toy");
        EXPECT_EQ(toy.getClassIfKnown(), toyClass);
    }
}

// Trees made on one thread are released on others, as transactions and
// messages carry them: a producer parses trees and hands them over; two
// consumers check and drop them, one of them ending its thread with States
// it released still cached. Every tree must arrive whole, and what the
// producer makes later must not meet what the consumers still hold.
TEST_F(CrossThread, StatesMadeOnOneThreadAreReleasedOnOthers)
{
    qix::ExecutionContext silent;
    const juce::String text = "{a = 1, b = {x = 2.5, y = \"two\"}, c = => @7 {d = {1, 2, 3}}, e = -> @7}";
    // Lists grown one variable at a time as exporters grow them, past the
    // sizes that share the pool of States and out of it again.
    const auto grow = [](qix::State& tree) {
        for (const int size : {3, 4, 5, 9})
        {
            qix::StatePtr list = new qix::State();
            for (int i = 0; i < size; ++i)
                list->addUnnamedVariable(new qix::State(int64_t(i)));
            tree.addVariable("n" + juce::String(size), list);
        }
    };
    const qix::StatePtr expected = qix::State::parse(silent, text, "expected");
    ASSERT_NE(expected, nullptr);
    grow(*expected);

    constexpr int trees = 3000;
    std::mutex lock;
    std::vector<qix::StatePtr> handed;
    std::atomic<bool> producing{true};
    std::atomic<int> checked{0}, wrong{0};

    const auto consume = [&](int limit) {
        for (int taken = 0; taken < limit;)
        {
            qix::StatePtr tree;
            {
                const std::lock_guard<std::mutex> guard(lock);
                if (!handed.empty())
                {
                    tree = std::move(handed.back());
                    handed.pop_back();
                }
            }
            if (tree == nullptr)
            {
                if (!producing)
                    return;
                std::this_thread::yield();
                continue;
            }
            if (!tree->equals(*expected))
                ++wrong;
            ++checked;
            ++taken;
        }
    };

    std::thread producer([&] {
        qix::ExecutionContext context;
        for (int i = 0; i < trees; ++i)
        {
            auto tree = qix::State::parse(context, text, "produced");
            if (tree != nullptr)
                grow(*tree);
            const std::lock_guard<std::mutex> guard(lock);
            handed.push_back(std::move(tree));
        }
        producing = false;
    });
    // A short-lived consumer that ends while its thread still caches States.
    std::thread brief(consume, 100);
    std::thread steady(consume, trees);
    producer.join();
    brief.join();
    steady.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(checked, trees);
}

namespace
{
// Holds States in a thread's storage. Made on its thread before any State is,
// it is destroyed after the thread has given back what it cached: States are
// then released, and made, on a thread on its way out.
struct LateHolder
{
    std::vector<qix::StatePtr> states;
    std::atomic<int>* madeAtExit = nullptr;
    ~LateHolder()
    {
        states.clear();
        for (int i = 0; i < 600; ++i)
        {
            qix::StatePtr made = new qix::State(int64_t(i));
            if (made->getInteger() == i)
                ++*madeAtExit;
        }
    }
};
} // namespace

// Many States made and released on short threads, some of them after their
// thread gave its cache back; the blocks they leave behind are used again on
// the other threads, whose trees keep their values.
TEST_F(CrossThread, StatesReleasedAndMadeWhileTheirThreadEndsAreUsedAgainElsewhere)
{
    std::atomic<int> madeAtExit{0};
    const auto shortLife = [&] {
        thread_local LateHolder holder;
        holder.madeAtExit = &madeAtExit;
        for (int i = 0; i < 1500; ++i)
            holder.states.push_back(new qix::State(juce::String(i)));
        std::vector<qix::StatePtr> dropped;
        for (int i = 0; i < 1500; ++i)
            dropped.push_back(new qix::State(double(i)));
    };
    for (int round = 0; round < 4; ++round)
    {
        std::thread first(shortLife), second(shortLife);
        first.join();
        second.join();
    }
    EXPECT_EQ(madeAtExit, 8 * 600);

    std::vector<qix::StatePtr> kept;
    for (int i = 0; i < 20000; ++i)
        kept.push_back(new qix::State(int64_t(i)));
    std::thread other([&] {
        std::vector<qix::StatePtr> own;
        for (int i = 0; i < 20000; ++i)
            own.push_back(new qix::State(juce::String(i)));
        for (int i = 0; i < 20000; ++i)
            EXPECT_EQ(own[static_cast<size_t>(i)]->getString(), juce::String(i));
    });
    other.join();
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(kept[static_cast<size_t>(i)]->getInteger(), i);
}

// A large tree made on one thread and released on another: the pool hands the
// chunks that are left wholly free back to the system and keeps a few. Small
// trees made and released over and over reuse the pool's memory and hand
// nothing back. Only a build with the pool counts (none under
// AddressSanitizer, where States come from the heap).
TEST_F(CrossThread, ReleasingALargeTreeHandsWholeChunksBack)
{
    if (!qix::State::getPoolCounters().pooled)
        GTEST_SKIP() << "States come from the ordinary heap in this build";

    const auto makeTree = [](int lists, int values) {
        qix::StatePtr tree = new qix::State();
        for (int i = 0; i < lists; ++i)
        {
            qix::StatePtr list = new qix::State();
            for (int j = 0; j < values; ++j)
                list->addVariable("v", new qix::State(int64_t(j)));
            tree->addUnnamedVariable(list);
        }
        return tree;
    };

    const auto atStart = qix::State::getPoolCounters();
    // Ordinary trees, over and over.
    {
        qix::StatePtr warmUp = makeTree(100, 100);
    }
    const auto beforeSmall = qix::State::getPoolCounters();
    for (int round = 0; round < 50; ++round)
    {
        qix::StatePtr tree = makeTree(100, 100);
        ASSERT_EQ(tree->getNumVariables(), 100);
    }
    const auto afterSmall = qix::State::getPoolCounters();
    EXPECT_EQ(afterSmall.chunksReturned, beforeSmall.chunksReturned);
    EXPECT_LE(afterSmall.chunksMade, beforeSmall.chunksMade + 1);

    // 600,000 States and their lists: about 38 MB.
    const auto before = qix::State::getPoolCounters();
    qix::StatePtr large = makeTree(600, 1000);
    const auto built = qix::State::getPoolCounters();
    const auto made = built.chunksMade - before.chunksMade;
    EXPECT_GE(made * built.chunkBytes, uint64_t(600000) * sizeof(qix::State) / 2);
    std::thread releasing([&large] { large = nullptr; });
    releasing.join();
    const auto released = qix::State::getPoolCounters();

    const auto heldBefore = before.chunksMade - before.chunksReturned;
    const auto heldAfter = released.chunksMade - released.chunksReturned;
    EXPECT_GT(released.chunksReturned, before.chunksReturned);
    // Of the chunks the tree took, one kept whole for the next tree and the
    // one the building thread still hands out from; one more partly free at
    // most. A count made now and then, not at the end of the release, left
    // up to half the free blocks' chunks behind.
    EXPECT_LE(heldAfter, heldBefore + 3) << "made " << made << ", handed back "
                                         << released.chunksReturned - before.chunksReturned;

    // What is left serves the next tree, and chunks are made again as needed.
    qix::StatePtr again = makeTree(600, 1000);
    EXPECT_EQ(again->getVariable(599)->getVariable(999)->getInteger(), 999);

    // Released on the thread that built it, a large tree leaves no chunk of
    // its own behind, not even one kept for the next tree (its huge pages
    // would stay resident whole): the blocks of it that the thread still
    // holds, and the rest of the chunk it hands out from, go back as well.
    again = nullptr;
    const auto releasedHere = qix::State::getPoolCounters();
    EXPECT_LE(releasedHere.chunksMade - releasedHere.chunksReturned, atStart.chunksMade - atStart.chunksReturned)
        << "made " << releasedHere.chunksMade << ", handed back " << releasedHere.chunksReturned;
}

// A thread that ends hands back every block it held but for the States it
// made, the blocks of the chunk it was handing out that it had not brought
// into memory yet among them: none is lost to the pool.
TEST_F(CrossThread, AThreadThatEndsLeavesNoBlockBehind)
{
    if (!qix::State::getPoolCounters().pooled)
        GTEST_SKIP() << "States come from the ordinary heap in this build";

    for (const size_t made : {size_t(1), size_t(2000), size_t(100000)})
    {
        SCOPED_TRACE(made);
        const auto before = qix::State::getPoolCounters();
        std::vector<qix::StatePtr> states(made);
        std::thread making([&states] {
            for (auto& state : states)
                state = new qix::State(int64_t(1));
        });
        making.join();
        const auto after = qix::State::getPoolCounters();
        const uint64_t blocksPerChunk = after.chunkBytes / sizeof(qix::State) - 1;
        EXPECT_EQ(after.freeBlocks + made, before.freeBlocks + (after.chunksMade - before.chunksMade) * blocksPerChunk);
        states.clear();
    }
}

// States given back in any order are handed out again in address order: a
// tree built in a process that made and released many others lies as close
// together as one built from fresh memory, and walking it (writing it,
// copying it) runs through memory instead of jumping about it. Every
// thousandth State stays, so that no chunk goes back wholly free and the
// next States come from the ones given back.
TEST_F(CrossThread, StatesGivenBackInAnyOrderComeBackInAddressOrder)
{
    if (!qix::State::getPoolCounters().pooled)
        GTEST_SKIP() << "States come from the ordinary heap in this build";

    constexpr size_t made = 200000;
    std::vector<qix::StatePtr> states(made);
    for (auto& state : states)
        state = new qix::State(int64_t(1));
    std::vector<qix::StatePtr> kept;
    for (size_t i = 0; i < made; i += 1000)
        kept.push_back(states[i]);
    std::mt19937 shuffle(7);
    std::shuffle(states.begin(), states.end(), shuffle);
    for (auto& state : states)
        state = nullptr;

    constexpr size_t again = 100000;
    std::vector<qix::StatePtr> next(again);
    for (auto& state : next)
        state = new qix::State(int64_t(2));
    // Next to each other: at most a few blocks apart, forwards. The first
    // ones come from the thread's own cache, in the order it was given them.
    size_t near = 0;
    for (size_t i = 1; i < again; ++i)
    {
        const auto step = reinterpret_cast<intptr_t>(next[i].get()) - reinterpret_cast<intptr_t>(next[i - 1].get());
        near += step > 0 && step <= 4 * static_cast<intptr_t>(sizeof(qix::State)) ? 1 : 0;
    }
    EXPECT_GE(near, again * 9 / 10) << near << " of " << again - 1 << " States next to the one made before";
    EXPECT_EQ(next.back()->getInteger(), 2);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
