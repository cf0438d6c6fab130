#include <qix/core/Library.h>
#include <qix/core/MTNotification.h>
#include <qix/core/Model.h>
#include <qix/core/View.h>

#include <platform/Process.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cxxabi.h>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using namespace std::chrono_literals;

// Safety net for waits on other threads; never a way to synchronise.
constexpr auto generousTimeout = 30s;

uint64_t currentThread()
{
    return platform::getCurrentThreadId();
}

qix::MTNotificationCenter& center()
{
    return *qix::MTNotificationCenter::getInstance();
}

// A thread that runs what it is given, in order, so that a test can decide
// what happens on which thread and when.
class Worker
{
public:
    Worker() : thread([this] { loop(); })
    {
        threadId = call([] { return currentThread(); });
    }

    ~Worker()
    {
        {
            const std::lock_guard<std::mutex> guard(mutex);
            stopping = true;
        }
        wake.notify_one();
        thread.join();
    }

    std::future<void> start(std::function<void()> task)
    {
        auto packaged = std::make_shared<std::packaged_task<void()>>(std::move(task));
        auto result = packaged->get_future();
        {
            const std::lock_guard<std::mutex> guard(mutex);
            tasks.push_back([packaged] { (*packaged)(); });
        }
        wake.notify_one();
        return result;
    }

    template <class Function>
    auto call(Function function) -> decltype(function())
    {
        using Result = decltype(function());
        auto packaged = std::make_shared<std::packaged_task<Result()>>(std::move(function));
        auto result = packaged->get_future();
        {
            const std::lock_guard<std::mutex> guard(mutex);
            tasks.push_back([packaged] { (*packaged)(); });
        }
        wake.notify_one();
        return result.get();
    }

    void processQueue()
    {
        call([] { center().processCurrentThread(); });
    }

    uint64_t id() const noexcept { return threadId; }

private:
    void loop()
    {
        for (;;)
        {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> guard(mutex);
                wake.wait(guard, [this] { return stopping || !tasks.empty(); });
                if (tasks.empty())
                    return;
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            task();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
    std::thread thread;
    uint64_t threadId = 0;
};

// A one-shot signal between threads.
class Latch
{
public:
    void open()
    {
        {
            const std::lock_guard<std::mutex> guard(mutex);
            opened = true;
        }
        changed.notify_all();
    }

    bool wait()
    {
        std::unique_lock<std::mutex> guard(mutex);
        return changed.wait_for(guard, generousTimeout, [this] { return opened; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false;
};

struct Delivery
{
    std::string label;
    std::string view;
    uint64_t thread;

    bool operator==(const Delivery&) const = default;
};

void PrintTo(const Delivery& d, std::ostream* os)
{
    *os << "{" << d.label << " to " << d.view << " on " << d.thread << "}";
}

// Every notify, from whichever thread, in the order they happened.
class DeliveryLog
{
public:
    void add(Delivery delivery)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        deliveries.push_back(std::move(delivery));
    }

    std::vector<Delivery> take()
    {
        const std::lock_guard<std::mutex> guard(mutex);
        return std::exchange(deliveries, {});
    }

private:
    std::mutex mutex;
    std::vector<Delivery> deliveries;
};

class TestModel : public qix::Model
{
};

struct RecordingMTView : qix::MTView
{
    explicit RecordingMTView(std::string n) : name(std::move(n)) {}
    std::string name;
};

struct OtherMTView : qix::MTView
{
};

class LabelledNotification : public qix::MTNotification
{
public:
    LabelledNotification(DeliveryLog& target, std::string text, uint64_t coalescingValue = 0,
                         std::atomic<int>* destroyedCount = nullptr)
        : qix::MTNotification(coalescingValue), log(target), label(std::move(text)), destroyed(destroyedCount)
    {
    }

    ~LabelledNotification() override
    {
        if (destroyed != nullptr)
            ++*destroyed;
    }

    void notify(qix::MTView* view) override
    {
        if (auto* recording = dynamic_cast<RecordingMTView*>(view))
            log.add({label, recording->name, currentThread()});
        if (onNotify)
            onNotify(view);
    }

    DeliveryLog& log;
    std::string label;
    std::atomic<int>* destroyed;
    std::function<void(qix::MTView*)> onNotify;
};

juce::String printed(const qix::Model& model)
{
    juce::MemoryOutputStream stream;
    model.printViews(stream);
    return stream.toString();
}

juce::String threadBlock(uint64_t thread, const std::vector<const char*>& typeNames)
{
    juce::String text = "Thread 0x" + juce::String::toHexString(static_cast<juce::int64>(thread)) + ": "
                        + juce::String(static_cast<int>(typeNames.size())) + " views.\n\t";
    for (const char* name : typeNames)
        text << name << " ";
    return text + "\n";
}

// A view is printed by the name of its own class, whatever the type through
// which it was registered.
std::string demangledName(const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
    std::free(demangled);
    return name;
}

const std::string recordingViewName = demangledName(typeid(RecordingMTView));
const std::string otherViewName = demangledName(typeid(OtherMTView));
const char* const recordingViewType = recordingViewName.c_str();
const char* const otherViewType = otherViewName.c_str();

class ModelNotifications : public ::testing::Test
{
protected:
    void SetUp() override { qix::initializeCoreLibraries(); }
    void TearDown() override { qix::shutdownCoreLibraries(); }

    LabelledNotification* notification(const std::string& label, uint64_t coalescing = 0)
    {
        return new LabelledNotification(log, label, coalescing, &destroyed);
    }

    DeliveryLog log;
    std::atomic<int> destroyed{0};
};

// --- registrations -----------------------------------------------------------------

TEST_F(ModelNotifications, RegisteringTwiceForOneThreadLeavesOneRegistrationThatOneRemovalUndoes)
{
    TestModel model;
    RecordingMTView view("v");
    view.observe(&model);
    model.addView(&view);
    EXPECT_EQ(printed(model), threadBlock(currentThread(), {recordingViewType}));
    EXPECT_TRUE(model.hasView(&view));

    view.stopObserving(&model);
    EXPECT_FALSE(model.hasView(&view));
    EXPECT_EQ(printed(model), "");
}

TEST_F(ModelNotifications, RemovingAViewThatNeverRegisteredChangesNothing)
{
    TestModel model, other;
    RecordingMTView registered("r");
    OtherMTView stranger;
    registered.observe(&model);
    stranger.observe(&other);

    model.removeView(&stranger);
    EXPECT_EQ(printed(model), threadBlock(currentThread(), {recordingViewType}));
    EXPECT_TRUE(model.hasView(&registered));
    EXPECT_TRUE(stranger.isObserving(&other));
    EXPECT_FALSE(stranger.isObserving(&model));
}

TEST_F(ModelNotifications, InvalidThreadIdStandsForTheCallingThread)
{
    TestModel model;
    RecordingMTView view("v");
    Worker worker;
    worker.call([&] { model.addView(&view, qix::invalidThreadId); });
    EXPECT_EQ(printed(model), threadBlock(worker.id(), {recordingViewType}));
}

TEST_F(ModelNotifications, PrintsOneBlockPerThreadUntilTheLastViewOfAThreadGoes)
{
    TestModel model;
    RecordingMTView first("first");
    OtherMTView second;
    model.addView(&first, 0x1111);
    model.addView(&second, 0x2222);
    const juce::String both = printed(model);
    EXPECT_TRUE(both.contains(threadBlock(0x1111, {recordingViewType})));
    EXPECT_TRUE(both.contains(threadBlock(0x2222, {otherViewType})));
    EXPECT_EQ(both.length(),
              threadBlock(0x1111, {recordingViewType}).length() + threadBlock(0x2222, {otherViewType}).length());

    model.removeView(&first);
    EXPECT_EQ(printed(model), threadBlock(0x2222, {otherViewType}));
}

TEST_F(ModelNotifications, DestroyingEitherSideEndsTheRegistration)
{
    TestModel model;
    RecordingMTView survivor("survivor");
    auto dying = std::make_unique<RecordingMTView>("dying");
    survivor.observe(&model);
    dying->observe(&model);

    auto doomed = std::make_unique<TestModel>();
    const TestModel* doomedAddress = doomed.get();
    survivor.observe(doomed.get());
    dying->observe(doomed.get());
    doomed->addView(&survivor, 0x3333);
    doomed.reset();
    EXPECT_FALSE(survivor.isObserving(doomedAddress));
    EXPECT_FALSE(dying->isObserving(doomedAddress));
    EXPECT_TRUE(survivor.isObserving(&model));

    dying.reset();
    EXPECT_EQ(printed(model), threadBlock(currentThread(), {recordingViewType}));
}

TEST_F(ModelNotifications, StopObservingAllExceptKeepsExactlyThatModel)
{
    TestModel a, b, c;
    RecordingMTView view("v");
    for (auto* model : {&a, &b, &c})
        view.observe(model);

    view.stopObservingAllExcept(&b);
    EXPECT_FALSE(a.hasView(&view));
    EXPECT_TRUE(b.hasView(&view));
    EXPECT_FALSE(c.hasView(&view));
    EXPECT_EQ(printed(a), "");
    EXPECT_EQ(printed(b), threadBlock(currentThread(), {recordingViewType}));

    view.stopObservingAll();
    EXPECT_EQ(printed(b), "");
}

// --- posting and delivery ------------------------------------------------------------

TEST_F(ModelNotifications, CoreLibrariesCreateAndDeleteTheCenter)
{
    EXPECT_NE(qix::MTNotificationCenter::getInstanceIfExists(), nullptr);
    qix::shutdownCoreLibraries();
    EXPECT_EQ(qix::MTNotificationCenter::getInstanceIfExists(), nullptr);
    qix::MTNotificationCenter* created = qix::MTNotificationCenter::getInstance();
    EXPECT_NE(created, nullptr);
    EXPECT_EQ(qix::MTNotificationCenter::getInstance(), created);
    qix::initializeCoreLibraries();
    EXPECT_EQ(qix::MTNotificationCenter::getInstanceIfExists(), created);
}

TEST_F(ModelNotifications, ANotificationNobodyWaitsForIsDestroyedBeforePostReturns)
{
    TestModel model;
    model.postNotification(notification("lonely"));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(center().getNumPendingNotifications(), 0u);
    EXPECT_TRUE(log.take().empty());
}

TEST_F(ModelNotifications, ViewsOfThePostingThreadAreToldBeforePostReturns)
{
    TestModel model;
    RecordingMTView a("a"), b("b");
    a.observe(&model);
    b.observe(&model);
    model.postNotification(notification("n"));

    auto deliveries = log.take();
    ASSERT_EQ(deliveries.size(), 2u);
    std::sort(deliveries.begin(), deliveries.end(), [](auto& x, auto& y) { return x.view < y.view; });
    EXPECT_EQ(deliveries, (std::vector<Delivery>{{"n", "a", currentThread()}, {"n", "b", currentThread()}}));
    EXPECT_EQ(center().getNumPendingNotifications(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(ModelNotifications, ViewsOfAnotherThreadAreToldWhenThatThreadProcessesItsQueue)
{
    TestModel model;
    RecordingMTView local("local"), remote("remote");
    Worker worker;
    local.observe(&model);
    worker.call([&] { remote.observe(&model); });

    auto* n = notification("n");
    uint64_t pendingWhenLocalWasTold = 0;
    n->onNotify = [&](qix::MTView*) { pendingWhenLocalWasTold = center().getNumPendingNotifications(); };
    model.postNotification(n);
    EXPECT_EQ(pendingWhenLocalWasTold, 1u) << "queued for the other thread before the poster's views are told";
    EXPECT_EQ(log.take(), (std::vector<Delivery>{{"n", "local", currentThread()}}));

    center().processCurrentThread();
    EXPECT_TRUE(log.take().empty()) << "another thread's queue is not processed here";

    worker.processQueue();
    EXPECT_EQ(log.take(), (std::vector<Delivery>{{"n", "remote", worker.id()}}));
    EXPECT_EQ(center().getNumPendingNotifications(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(ModelNotifications, AThreadReceivesTheNotificationsOfAllModelsInPostingOrder)
{
    TestModel first, second;
    RecordingMTView view("v");
    Worker receiver, poster;
    receiver.call([&] {
        view.observe(&first);
        view.observe(&second);
    });

    first.postNotification(notification("1"));
    poster.call([&] { second.postNotification(notification("2")); });
    second.postNotification(notification("3"));
    poster.call([&] { first.postNotification(notification("4")); });
    EXPECT_EQ(center().getNumPendingNotifications(), 4u);

    receiver.processQueue();
    const uint64_t r = receiver.id();
    EXPECT_EQ(log.take(), (std::vector<Delivery>{{"1", "v", r}, {"2", "v", r}, {"3", "v", r}, {"4", "v", r}}));
}

TEST_F(ModelNotifications, ANotificationQueuedDuringProcessingWaitsForTheNextRun)
{
    TestModel model;
    RecordingMTView view("v");
    Worker receiver, poster;
    receiver.call([&] { view.observe(&model); });

    auto* first = notification("first");
    first->onNotify = [&](qix::MTView*) { poster.call([&] { model.postNotification(notification("second")); }); };
    model.postNotification(first);

    receiver.processQueue();
    EXPECT_EQ(log.take(), (std::vector<Delivery>{{"first", "v", receiver.id()}}));
    EXPECT_EQ(center().getNumPendingNotifications(), 1u);

    receiver.processQueue();
    EXPECT_EQ(log.take(), (std::vector<Delivery>{{"second", "v", receiver.id()}}));
}

// A notification that answers the queue's question the same way every time.
class CoalescingNotification : public LabelledNotification
{
public:
    CoalescingNotification(DeliveryLog& target, uint64_t coalescing, bool replaces, bool stopAtOnce, int& askedCount)
        : LabelledNotification(target, "new", coalescing), answer(replaces), stop(stopAtOnce), asked(askedCount)
    {
    }

    bool supersedes(const qix::MTNotification&, bool& stopFlag) override
    {
        ++asked;
        if (stop)
            stopFlag = true;
        return answer;
    }

    bool answer, stop;
    int& asked;
};

struct CoalescingCase
{
    const char* name;
    uint64_t coalescing;
    bool replaces;
    bool stopAtOnce;
    int expectedQuestions;
    std::vector<std::string> expectedDelivered;
};

class QueueCoalescing : public ModelNotifications, public ::testing::WithParamInterface<CoalescingCase>
{
};

TEST_P(QueueCoalescing, AsksTheNewNotificationFromTheNewestQueuedOne)
{
    const CoalescingCase& c = GetParam();
    TestModel model;
    RecordingMTView view("v");
    Worker receiver;
    receiver.call([&] { view.observe(&model); });
    for (const char* label : {"old1", "old2", "old3"})
        model.postNotification(notification(label));

    int questions = 0;
    model.postNotification(new CoalescingNotification(log, c.coalescing, c.replaces, c.stopAtOnce, questions));
    EXPECT_EQ(questions, c.expectedQuestions);

    receiver.processQueue();
    std::vector<std::string> delivered;
    for (const auto& d : log.take())
        delivered.push_back(d.label);
    EXPECT_EQ(delivered, c.expectedDelivered);
}

INSTANTIATE_TEST_SUITE_P(
    ModelNotifications, QueueCoalescing,
    ::testing::Values(CoalescingCase{"ZeroNeverAsks", 0, true, false, 0, {"old1", "old2", "old3", "new"}},
                      CoalescingCase{"ReplacingEverythingLeavesOnlyTheNewOne", 7, true, false, 3, {"new"}},
                      CoalescingCase{"ReplacingNothingKeepsAll", 7, false, false, 3, {"old1", "old2", "old3", "new"}},
                      CoalescingCase{"StopEndsTheWalkAfterTheNewest", 7, true, true, 1, {"old1", "old2", "new"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModelNotifications, RemovingAQueueDiscardsItsNotificationsAndTheNextPostMakesANewOne)
{
    TestModel model;
    RecordingMTView view("v");
    Worker receiver;
    receiver.call([&] { view.observe(&model); });
    model.postNotification(notification("dropped1"));
    model.postNotification(notification("dropped2"));

    center().removeQueue(receiver.id());
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(center().getNumPendingNotifications(), 0u);
    receiver.processQueue();
    EXPECT_TRUE(log.take().empty());

    model.postNotification(notification("kept"));
    EXPECT_EQ(center().getNumPendingNotifications(), 1u);
    receiver.processQueue();
    EXPECT_EQ(log.take(), (std::vector<Delivery>{{"kept", "v", receiver.id()}}));
}

TEST_F(ModelNotifications, DispatchingDeliversWhatWasQueuedForTheCallingThread)
{
    TestModel model;
    RecordingMTView view("v");
    Worker receiver, idle;
    receiver.call([&] { view.observe(&model); });
    model.postNotification(notification("n"));

    idle.call([] { center().dispatchNotifications(); });
    EXPECT_TRUE(log.take().empty()) << "a thread without a queue";
    receiver.call([] { center().dispatchNotifications(); });
    EXPECT_EQ(log.take(), (std::vector<Delivery>{{"n", "v", receiver.id()}}));
    EXPECT_EQ(center().getNumPendingNotifications(), 0u);
}

TEST_F(ModelNotifications, ProcessingOnAThreadWithoutAQueueDoesNothing)
{
    TestModel model;
    RecordingMTView view("v");
    Worker receiver, idle;
    receiver.call([&] { view.observe(&model); });
    model.postNotification(notification("n"));

    idle.processQueue();
    EXPECT_TRUE(log.take().empty());
    EXPECT_EQ(center().getNumPendingNotifications(), 1u);
}

TEST_F(ModelNotifications, RemoveNotificationsOfTouchesOnlyThatModel)
{
    TestModel kept, removed;
    RecordingMTView view("v");
    Worker first, second;
    first.call([&] {
        view.observe(&kept);
        view.observe(&removed);
    });
    RecordingMTView secondView("w");
    second.call([&] { secondView.observe(&removed); });
    kept.postNotification(notification("kept"));
    removed.postNotification(notification("removed"));
    EXPECT_EQ(center().getNumPendingNotifications(), 3u);

    center().removeNotificationsOf(&removed);
    EXPECT_EQ(center().getNumPendingNotifications(), 1u);
    first.processQueue();
    second.processQueue();
    EXPECT_EQ(log.take(), (std::vector<Delivery>{{"kept", "v", first.id()}}));
}

TEST_F(ModelNotifications, ADestroyedModelWithdrawsItsQueuedNotifications)
{
    RecordingMTView view("v");
    Worker receiver;
    auto model = std::make_unique<TestModel>();
    receiver.call([&] { view.observe(model.get()); });
    model->postNotification(notification("a"));
    model->postNotification(notification("b"));

    model.reset();
    EXPECT_EQ(center().getNumPendingNotifications(), 0u);
    EXPECT_EQ(destroyed, 2);
    receiver.processQueue();
    EXPECT_TRUE(log.take().empty());
}

TEST_F(ModelNotifications, AViewMayStopObservingAndPostFromItsNotify)
{
    TestModel model;
    RecordingMTView first("first"), second("second");
    Worker receiver;
    receiver.call([&] {
        first.observe(&model);
        second.observe(&model);
    });
    bool posted = false;
    auto* n = notification("n");
    n->onNotify = [&](qix::MTView* view) {
        view->stopObservingAll();
        if (!std::exchange(posted, true))
            model.postNotification(notification("from notify"));
    };
    model.postNotification(n);

    receiver.processQueue();
    // The view told first posts on its own thread, so the other, still
    // registered, hears of it at once; then it gets the first notification too,
    // having been in the set when the delivery began.
    const auto deliveries = log.take();
    ASSERT_EQ(deliveries.size(), 3u);
    EXPECT_EQ(deliveries[0].label, "n");
    EXPECT_EQ(deliveries[1].label, "from notify");
    EXPECT_EQ(deliveries[2].label, "n");
    EXPECT_NE(deliveries[0].view, deliveries[1].view);
    EXPECT_EQ(deliveries[1].view, deliveries[2].view);
    EXPECT_EQ(printed(model), "");
    EXPECT_EQ(center().getNumPendingNotifications(), 0u);
    EXPECT_EQ(destroyed, 2);
}

// --- views that go while a delivery runs ---------------------------------------------

TEST_F(ModelNotifications, AViewDeletedByAnotherViewsNotifyIsNotCalled)
{
    TestModel model;
    auto a = std::make_unique<RecordingMTView>("a");
    auto b = std::make_unique<RecordingMTView>("b");
    a->observe(&model);
    b->observe(&model);
    // Whichever is told first deletes the other: the order of a thread's views
    // is not settled. Only addresses are compared once a view is gone.
    qix::MTView* gone = nullptr;
    int toldOnceGone = 0;
    auto* n = notification("n");
    n->onNotify = [&](qix::MTView* told) {
        if (told == gone)
            ++toldOnceGone;
        else if (told == a.get() || told == b.get())
        {
            auto& other = told == a.get() ? b : a;
            gone = other.get();
            other.reset();
        }
    };
    model.postNotification(n);
    EXPECT_EQ(toldOnceGone, 0);
    EXPECT_EQ(log.take().size(), 1u);
    EXPECT_EQ(printed(model), threadBlock(currentThread(), {recordingViewType}));
}

TEST_F(ModelNotifications, AViewDestroyedOnAnotherThreadDuringADeliveryIsNotCalledAfterwards)
{
    TestModel model;
    auto a = std::make_unique<RecordingMTView>("a");
    auto b = std::make_unique<RecordingMTView>("b");
    Worker receiver;
    receiver.call([&] {
        a->observe(&model);
        b->observe(&model);
    });
    Latch entered, deleted;
    std::atomic<qix::MTView*> first{nullptr};
    std::atomic<qix::MTView*> gone{nullptr};
    std::atomic<int> toldOnceGone{0};
    auto* n = notification("n");
    n->onNotify = [&](qix::MTView* told) {
        qix::MTView* none = nullptr;
        if (first.compare_exchange_strong(none, told))
        {
            entered.open();
            deleted.wait();
        }
        else if (told == gone)
            ++toldOnceGone;
    };
    model.postNotification(n);
    auto delivery = receiver.start([] { center().processCurrentThread(); });
    ASSERT_TRUE(entered.wait());
    // The view not being told goes here, on this thread, while the receiver's
    // delivery is inside the other one.
    auto& other = first == a.get() ? b : a;
    gone = other.get();
    other.reset();
    deleted.open();
    ASSERT_EQ(delivery.wait_for(generousTimeout), std::future_status::ready);
    EXPECT_EQ(toldOnceGone, 0);
    EXPECT_EQ(log.take().size(), 1u);
}

// Stops observing in its own destructor, before its members go, as a view
// destroyed on another thread than the one it is told on must.
struct GuardedView : RecordingMTView
{
    GuardedView(std::string n, std::atomic<bool>& goneFlag) : RecordingMTView(std::move(n)), gone(goneFlag) {}
    ~GuardedView() override
    {
        stopObservingAll();
        gone = true;
    }
    std::atomic<bool>& gone;
};

TEST_F(ModelNotifications, DestroyingAViewThatAnotherThreadIsTellingWaitsForThatCall)
{
    TestModel model;
    std::atomic<bool> gone{false};
    auto view = std::make_unique<GuardedView>("v", gone);
    Worker receiver, destroyer;
    receiver.call([&] { view->observe(&model); });
    Latch entered, destroying;
    std::atomic<bool> goneWhileTold{false};
    auto* n = notification("n");
    n->onNotify = [&](qix::MTView*) {
        entered.open();
        destroying.wait();
        // Gives the destruction a while to get through, which it must not.
        const auto until = std::chrono::steady_clock::now() + 100ms;
        while (!gone && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        goneWhileTold = gone.load();
    };
    model.postNotification(n);
    auto delivery = receiver.start([] { center().processCurrentThread(); });
    ASSERT_TRUE(entered.wait());
    auto destruction = destroyer.start([&] {
        destroying.open();
        view.reset();
    });
    ASSERT_EQ(delivery.wait_for(generousTimeout), std::future_status::ready);
    ASSERT_EQ(destruction.wait_for(generousTimeout), std::future_status::ready);
    EXPECT_FALSE(goneWhileTold) << "the view's destruction waits until its notify has returned";
    EXPECT_TRUE(gone);
    EXPECT_EQ(printed(model), "");
}

TEST_F(ModelNotifications, AViewRegisteredUnderTwoThreadsLeavesNoRegistrationWhenDestroyed)
{
    TestModel model;
    auto view = std::make_unique<RecordingMTView>("v");
    model.addView(view.get(), 0x1111);
    model.addView(view.get(), 0x2222);
    EXPECT_TRUE(printed(model).contains(threadBlock(0x1111, {recordingViewType})));
    EXPECT_TRUE(printed(model).contains(threadBlock(0x2222, {recordingViewType})));

    model.removeView(view.get());
    EXPECT_EQ(printed(model).length(), threadBlock(0x2222, {recordingViewType}).length())
        << "one removal undoes one registration";
    EXPECT_TRUE(model.hasView(view.get())) << "the other registration still stands";

    model.addView(view.get(), 0x3333);
    view.reset();
    EXPECT_EQ(printed(model), "") << "the destroyed view left no registration on any thread";
}

// --- one model, several threads at once -----------------------------------------------

// Sees its own deletion through the object's ordinary observers, which are told
// only once the model part has finished tearing down.
struct DeletionWatcher : qix::View
{
    void objectDeleted(qix::Object*) override { deleted = true; }
    std::atomic<bool> deleted{false};
};

TEST_F(ModelNotifications, AModelWaitsForADeliveryThatAnotherThreadHasAlreadyTakenOffItsQueue)
{
    auto* model = new TestModel();
    DeletionWatcher watcher;
    watcher.observe(model);
    RecordingMTView view("v"), local("local");
    Worker receiver, destroyer;
    receiver.call([&] { view.observe(model); });
    local.observe(model);

    Latch entered, release;
    std::atomic<bool> sawDestroying{false};
    std::atomic<bool> modelStillRegistered{false};
    auto* n = notification("slow");
    n->onNotify = [&](qix::MTView* told) {
        if (told != &view)
            return;
        entered.open();
        release.wait();
        sawDestroying = model->isDestroying();
        modelStillRegistered = model->hasView(&view);
        model->postNotification(notification("too late"));
    };
    model->postNotification(n);
    ASSERT_EQ(log.take(), (std::vector<Delivery>{{"slow", "local", currentThread()}}));

    auto processing = receiver.start([] { center().processCurrentThread(); });
    ASSERT_TRUE(entered.wait());
    auto destruction = destroyer.start([model] { delete model; });

    // Polls a flag that the destroyer sets; the safety net only bounds the test.
    const auto deadline = std::chrono::steady_clock::now() + generousTimeout;
    while (!model->isDestroying() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(model->isDestroying());
    EXPECT_FALSE(watcher.deleted) << "the model part is not torn down while a delivery about it runs";

    release.open();
    ASSERT_EQ(processing.wait_for(generousTimeout), std::future_status::ready);
    ASSERT_EQ(destruction.wait_for(generousTimeout), std::future_status::ready);
    EXPECT_TRUE(watcher.deleted);
    EXPECT_TRUE(sawDestroying);
    EXPECT_TRUE(modelStillRegistered);
    EXPECT_FALSE(view.isObserving(model));
    EXPECT_FALSE(local.isObserving(model));
    center().processCurrentThread();
    EXPECT_EQ(log.take(), (std::vector<Delivery>{{"slow", "v", receiver.id()}}));
    EXPECT_EQ(center().getNumPendingNotifications(), 0u);
    EXPECT_EQ(destroyed, 2) << "what a dying model posts is dropped";
}

TEST_F(ModelNotifications, ModelsDestroyedWhileTheirViewsThreadProcessesItsQueue)
{
    RecordingMTView view("v");
    Worker receiver;
    std::atomic<bool> running{true};
    auto processing = receiver.start([&] {
        while (running)
            center().processCurrentThread();
    });

    for (int round = 0; round < 200; ++round)
    {
        auto model = std::make_unique<TestModel>();
        model->addView(&view, receiver.id());
        for (int i = 0; i < 3; ++i)
            model->postNotification(notification("n"));
        if (round % 2 == 0)
            std::this_thread::yield();
        model.reset();
    }
    running = false;
    ASSERT_EQ(processing.wait_for(generousTimeout), std::future_status::ready);

    EXPECT_EQ(destroyed, 600);
    EXPECT_EQ(center().getNumPendingNotifications(), 0u);
    for (const auto& d : log.take())
        EXPECT_EQ(d.thread, receiver.id());
}

TEST_F(ModelNotifications, AViewStopsObservingOnOneThreadWhileItsModelDiesOnAnother)
{
    Worker modelSide, viewSide;
    for (int round = 0; round < 300; ++round)
    {
        auto* model = new TestModel();
        auto* other = new TestModel();
        auto* view = new RecordingMTView("v");
        view->observe(model);
        view->observe(other);

        Latch go;
        auto killModel = modelSide.start([&] {
            go.wait();
            delete model;
        });
        auto stopView = viewSide.start([&] {
            go.wait();
            if (round % 2 == 0)
                view->stopObservingAll();
            else
                delete std::exchange(view, nullptr);
        });
        go.open();
        ASSERT_EQ(killModel.wait_for(generousTimeout), std::future_status::ready);
        ASSERT_EQ(stopView.wait_for(generousTimeout), std::future_status::ready);

        if (view != nullptr)
        {
            EXPECT_FALSE(view->isObserving(model));
            EXPECT_FALSE(view->isObserving(other));
            delete view;
        }
        EXPECT_EQ(printed(*other), "");
        delete other;
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
