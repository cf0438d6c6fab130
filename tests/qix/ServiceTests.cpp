#include "ProgramTestSupport.h"
#include "ServiceTestSupport.h"

#include <qix/runtime/CoreLibrary.h>
#include <qix/core/Library.h>
#include <qix/core/MTNotification.h>
#include <qix/core/Model.h>
#include <qix/core/ObjectExporter.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/state/ObjectSpace.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>
#include <qix/state/TransactionBuilder.h>
#include <qix/values/Trigger.h>

#include <platform/Process.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
using runtime_test::RecordingView;

namespace
{
// A service whose start, steps and stop do what the test asks and leave a trace.
class ScriptedService : public qix::Service
{
public:
    using Service::Service;

    std::atomic<bool> startAnswer{true};
    std::atomic<int> noAfterSteps{-1}; // never when negative
    std::atomic<bool> holdInStep{false};
    std::atomic<bool> insideStep{false};
    std::atomic<int> steps{0};
    std::atomic<bool> wasCurrentService{false};

    bool threadStarted(const qix::Object* configuration) override
    {
        Service::threadStarted(configuration);
        record("started " + (configuration != nullptr ? configuration->toString() : juce::String("none")));
        return startAnswer;
    }

    bool step() override
    {
        if (!Service::step())
            return false;
        wasCurrentService = qix::getCurrentService() == this;
        const int n = ++steps;
        insideStep = true;
        while (holdInStep)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        insideStep = false;
        if (noAfterSteps >= 0 && n > noAfterSteps)
        {
            record("said no");
            return false;
        }
        return true;
    }

    void threadStopping() override
    {
        record("stopping");
        Service::threadStopping();
    }

    std::vector<juce::String> takeEvents()
    {
        const std::lock_guard<std::mutex> guard(eventsLock);
        return std::move(events);
    }

private:
    std::mutex eventsLock;
    std::vector<juce::String> events;

    void record(const juce::String& event)
    {
        const std::lock_guard<std::mutex> guard(eventsLock);
        events.push_back(event);
    }
};

class Services : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new servicetest::ServiceTestLibrary());
        program = std::make_unique<qix::Program>("service tests");
        servicetest::probeLog().take();
    }

    void TearDown() override
    {
        for (auto& s : services)
            s->stop(20000);
        services.clear();
        program.reset();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("ServiceTest");
        qix::shutdownCoreLibraries();
    }

    ScriptedService& makeService(const juce::String& name)
    {
        services.push_back(std::make_unique<ScriptedService>(name));
        ScriptedService& s = *services.back();
        s.getExecutionContext().addView(new RecordingView(reports));
        program->addService(&s);
        return s;
    }

    std::vector<juce::String> errors() const
    {
        std::vector<juce::String> result;
        for (const auto& r : reports)
            if (r.startsWith("error "))
                result.push_back(r.substring(6));
        return result;
    }

    std::vector<juce::String> reports;
    std::unique_ptr<qix::Program> program;
    std::vector<std::unique_ptr<ScriptedService>> services;
    qix::Integer configuration{7};
};
} // namespace

TEST_F(Services, AServiceOnItsOwnThreadStartsStepsAndStops)
{
    ScriptedService& service = makeService("data");
    EXPECT_EQ(service.getFriendlyName(), "Data");
    EXPECT_EQ(service.getServiceThreadId(), qix::invalidThreadId);
    ASSERT_TRUE(service.start(&configuration));
    ASSERT_TRUE(servicetest::eventually([&] { return service.steps > 2; }));
    EXPECT_TRUE(service.isRunning());
    EXPECT_TRUE(service.wasCurrentService) << "the service thread finds its service";
    EXPECT_NE(service.getServiceThreadId(), platform::getCurrentThreadId());
    EXPECT_EQ(program->getServiceByThreadId(service.getServiceThreadId()), &service);

    service.stop(20000);
    EXPECT_FALSE(service.isRunning());
    EXPECT_EQ(service.takeEvents(), (std::vector<juce::String>{"started 7", "stopping"}));
    EXPECT_TRUE(errors().empty());
}

TEST_F(Services, StartAndStepAnswersDecideWhetherTheThreadStopsItself)
{
    struct Case
    {
        bool startAnswer;
        int noAfterSteps;
        std::vector<juce::String> events;
    };
    const Case cases[] = {
        {false, -1, {"started 7"}},                      // no start: no stopping either
        {true, 0, {"started 7", "said no", "stopping"}}, // the first step ends the loop
        {true, 3, {"started 7", "said no", "stopping"}}, // a later one too
    };
    for (const auto& c : cases)
    {
        ScriptedService& service = makeService("worker");
        service.startAnswer = c.startAnswer;
        service.noAfterSteps = c.noAfterSteps;
        ASSERT_TRUE(service.start(&configuration));
        ASSERT_TRUE(servicetest::eventually([&] { return !service.isRunning(); }));
        service.stop(20000);
        EXPECT_EQ(service.takeEvents(), c.events);
        if (c.noAfterSteps >= 0)
        {
            EXPECT_EQ(service.steps, c.noAfterSteps + 1);
        }
    }
}

TEST_F(Services, StopWithoutAThreadDoesNothingAndStartNeedsAConfiguration)
{
    ScriptedService& service = makeService("rendering");
    service.stop(1000);
    service.setServiceThreadToCurrent();
    service.stop(1000);
    EXPECT_TRUE(reports.empty());

    EXPECT_FALSE(service.start(nullptr));
    EXPECT_EQ(errors(), (std::vector<juce::String>{"Service: rendering cannot start without a configuration"}));
    EXPECT_FALSE(service.isRunning());
}

TEST_F(Services, AThreadThatOutlivesItsTimeOutIsReportedAndLeftAlone)
{
    ScriptedService& service = makeService("data");
    service.holdInStep = true;
    ASSERT_TRUE(service.start(&configuration));
    ASSERT_TRUE(servicetest::eventually([&] { return service.insideStep.load(); }));

    service.stop(20);
    EXPECT_EQ(errors(), (std::vector<juce::String>{"Service: data killed by force"}));
    EXPECT_TRUE(service.hasUnfinishedThread()) << "the thread is never killed";
    EXPECT_TRUE(service.threadShouldExit());

    service.holdInStep = false;
    service.stop(20000);
    EXPECT_FALSE(service.hasUnfinishedThread());
    EXPECT_EQ(service.takeEvents(), (std::vector<juce::String>{"started 7", "stopping"}))
        << "a thread left alone still ends in order";
}

TEST_F(Services, StoppingReleasesRootsClosesTriggersAndEndsTheScope)
{
    ScriptedService& service = makeService("data");
    qix::ObjectSpace space("data");
    space.setOwner(&service);
    service.addObjectSpace(&space);
    space.setRootObject(new qix::Integer(3), true);

    ASSERT_TRUE(service.start(&configuration));
    ASSERT_TRUE(servicetest::eventually([&] { return service.steps > 0; }));
    service.stop(20000);
    EXPECT_EQ(space.getRootObject(), nullptr);
    EXPECT_EQ(reports.front(), "enter [data]");
    EXPECT_EQ(reports.back(), "leave") << "the views are then deleted";

    qix::AsyncTrigger trigger;
    service.queueTrigger(&trigger);
    EXPECT_EQ(service.getNumPendingTriggers(), 0) << "closed lists take no more triggers";
}

TEST_F(Services, PostersKeepTheirOrderAndLoseNothing)
{
    ScriptedService& service = makeService("data");
    ASSERT_TRUE(service.start(&configuration));

    constexpr int posters = 4;
    constexpr int batches = 50;
    constexpr int perBatch = 5;
    std::vector<std::thread> threads;
    for (int p = 0; p < posters; ++p)
        threads.emplace_back([&service, p] {
            for (int b = 0; b < batches; ++b)
            {
                qix::MessageBatch batch;
                for (int i = 0; i < perBatch; ++i)
                    batch.push_back(qix::exportObjectToState(servicetest::ProbeMessage(p, b * perBatch + i), 0));
                service.processMessages(batch, nullptr);
            }
        });
    for (auto& t : threads)
        t.join();
    ASSERT_TRUE(servicetest::eventually([&] { return service.getNumQueuedMessages() == 0; }));
    service.stop(20000);

    const auto applied = servicetest::probeLog().take();
    ASSERT_EQ(applied.size(), static_cast<size_t>(posters * batches * perBatch));
    std::map<int, int> next;
    for (size_t i = 0; i < applied.size(); ++i)
    {
        const auto [poster, sequence] = applied[i];
        EXPECT_EQ(sequence, next[poster]++) << "poster " << poster;
        if (sequence % perBatch != 0)
        {
            EXPECT_EQ(applied[i - 1], std::make_pair(poster, sequence - 1)) << "a batch stays together";
        }
    }
}

namespace
{
// Notes the thread on which it was told.
struct ThreadNotingView : qix::MTView
{
    std::atomic<qix::ThreadId> toldOn{0};
};

class Ping : public qix::MTNotification
{
public:
    void notify(qix::MTView* view) override
    {
        static_cast<ThreadNotingView*>(view)->toldOn = platform::getCurrentThreadId();
    }
};
} // namespace

TEST_F(Services, NotificationsStillQueuedAreDeliveredWhenTheThreadStops)
{
    ScriptedService& service = makeService("data");
    ASSERT_TRUE(service.start(&configuration));
    qix::Model model;
    ThreadNotingView view;
    service.runOnServiceThread([&] { view.observe(&model); });
    const qix::ThreadId serviceThread = service.getServiceThreadId();

    model.postNotification(new Ping());
    qix::MTNotificationCenter* center = qix::MTNotificationCenter::getInstance();
    EXPECT_EQ(center->getNumPendingNotifications(), 1u) << "nothing processes the queue while the service steps";
    service.stop(20000);
    EXPECT_EQ(view.toldOn, serviceThread);
    EXPECT_EQ(center->getNumPendingNotifications(), 0u);
    view.stopObservingAll();
}

TEST_F(Services, CallsRunOnTheServiceThreadBetweenSteps)
{
    ScriptedService& service = makeService("data");
    qix::ThreadId ranOn = 0;
    service.runOnServiceThread([&] { ranOn = platform::getCurrentThreadId(); });
    EXPECT_EQ(ranOn, platform::getCurrentThreadId()) << "without a thread the call runs at once";

    ASSERT_TRUE(service.start(&configuration));
    service.runOnServiceThread([&] { ranOn = platform::getCurrentThreadId(); });
    EXPECT_EQ(ranOn, service.getServiceThreadId());
    EXPECT_NE(ranOn, platform::getCurrentThreadId());

    service.noAfterSteps = 0;
    ASSERT_TRUE(servicetest::eventually([&] { return !service.isRunning(); }));
    service.runOnServiceThread([&] { ranOn = 1; });
    EXPECT_EQ(ranOn, 1u) << "a service whose thread has ended runs the call on the caller's thread";
}

// --- a service stepped on the test's own thread ----------------------------------------------------

namespace
{
// Holds after a given number of questions.
class HoldsAfter : public qix::ObjectPredicate
{
public:
    explicit HoldsAfter(int n) : remaining(n) {}
    bool test(qix::Object*) const override { return remaining-- <= 0; }

private:
    mutable int remaining;
};
} // namespace

TEST_F(Services, WaitForStepsUntilThePredicateHoldsOrReportsWhyNot)
{
    ScriptedService& other = makeService("data");
    other.getStatus().setError("disk full");

    struct Case
    {
        const char* what;
        int holdsAfter;
        uint32_t timeOut;
        int noAfterSteps;
        bool withOther;
        bool answer;
        int steps;
        std::vector<juce::String> errors;
    };
    const Case cases[] = {
        {"already true", 0, 1000, -1, false, true, 0, {}},
        {"true after two steps", 2, 20000, -1, false, true, 2, {}},
        {"no time at all", 1, 0, -1, false, false, 0, {"Time-out while waiting for the thing"}},
        {"step says no", 5, 20000, 0, false, false, 1, {"the thing interupted by service stop"}},
        {"other service gone", 5, 20000, -1, true, false, 1, {"data has exited prematurely - error: disk full"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        reports.clear();
        ScriptedService& service = makeService("rendering");
        service.setServiceThreadToCurrent();
        service.noAfterSteps = c.noAfterSteps;
        const bool answer =
            service.waitFor("the thing", HoldsAfter(c.holdsAfter), nullptr, c.timeOut, c.withOther ? &other : nullptr);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(service.steps, c.steps);
        EXPECT_EQ(errors(), c.errors);
        service.setThreadId(qix::invalidThreadId);
    }
}

TEST_F(Services, WaitsOnASpaceRootAreDescribedByTheSpaceName)
{
    ScriptedService& service = makeService("rendering");
    service.setServiceThreadToCurrent();
    qix::ObjectSpace space("renderingData");

    EXPECT_FALSE(service.waitForMirroring(space, 0));
    EXPECT_TRUE(service.waitUntilReset(space, 0)) << "an empty root is already reset";
    space.setRootObject(new qix::Integer(1), true);
    EXPECT_TRUE(service.waitForMirroring(space, 0));
    EXPECT_FALSE(service.waitUntilReset(space, 0));
    EXPECT_EQ(errors(), (std::vector<juce::String>{"Time-out while waiting for RenderingData mirroring",
                                                   "Time-out while waiting for RenderingData"}));
    space.clear();
}

namespace
{
// Fires another trigger from its own notification.
class ChainedTrigger : public qix::AsyncTrigger
{
public:
    qix::AsyncTrigger* next = nullptr;
    void onChanged() override
    {
        if (next != nullptr)
            next->trigger();
    }
};
} // namespace

TEST_F(Services, StepsFireTriggersExceptInsideAModalLoop)
{
    ScriptedService& service = makeService("data");
    service.setServiceThreadToCurrent();
    qix::ObjectSpace space("data");
    space.setOwner(&service);
    service.addObjectSpace(&space);
    qix::StoreMessageProcessor store;
    space.enableTransactions(&store);
    const int levels = space.getTransactionMaker()->getNumEntries();

    ChainedTrigger first;
    qix::AsyncTrigger second;
    first.next = &second;
    first.trigger();
    service.step();
    EXPECT_EQ(first.getNumChanges(), 1u);
    EXPECT_TRUE(second.isPending()) << "fired during the flush, it waits for the next step";
    {
        qix::ServiceModalLoopScope outer;
        EXPECT_TRUE(service.insideModalLoop.getValue());
        EXPECT_EQ(space.getTransactionMaker()->getNumEntries(), levels + 1);
        {
            qix::ServiceModalLoopScope nested;
            EXPECT_EQ(space.getTransactionMaker()->getNumEntries(), levels + 1) << "a nested guard does nothing";
        }
        EXPECT_TRUE(service.insideModalLoop.getValue());
        service.step();
        EXPECT_TRUE(second.isPending()) << "no triggers inside a modal loop";
    }
    EXPECT_FALSE(service.insideModalLoop.getValue());
    EXPECT_EQ(space.getTransactionMaker()->getNumEntries(), levels);
    service.step();
    EXPECT_FALSE(second.isPending());
    EXPECT_EQ(second.getNumChanges(), 1u);
    service.setThreadId(qix::invalidThreadId);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
