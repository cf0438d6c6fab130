#include "KavelSDK/Device/ControlEventTestSupport.h"
#include "KavelSDK/Device/DeviceTestSupport.h"

#include <KavelSDK/Device/ControlDevice.h>
#include <KavelSDK/Device/ControllerIdentifier.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Engine/RenderingService.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/MTNotification.h>
#include <qix/core/ObjectExporter.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using devicetest::TestControlDevice;
using kavel::MidiControllerIdentifier;
using kavel::MidiMessageKind;

using devicetest::ControlEventRecorder;
using devicetest::pointedEventMember;
using devicetest::readControlEventState;
using devicetest::ReceivedControlEvent;

MidiControllerIdentifier controlChange(int controller, int channel = 1)
{
    return MidiControllerIdentifier(MidiMessageKind::controlChange, channel, controller);
}

// A control device on the test thread, its frames and arrivals timed by one
// counter that the test steps, and a view of the test thread.
class ControlDeviceQueue : public devicetest::DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        frame.setCounter([this] { return clockMilliseconds.load(); });
        makeDevice();
    }

    // A new device, not initialised, observed by the recorder, which forgets
    // what it was told; the clock starts again.
    void makeDevice()
    {
        recorder.stopObservingAll();
        recorder.events.clear();
        clockMilliseconds = 1000.0;
        device =
            qix::Ref<TestControlDevice>(new TestControlDevice(kavel::StringDeviceIdentifier("Null Control", "Pad")));
        device->setCounter([this] { return clockMilliseconds.load(); });
        recorder.observe(device.get());
    }

    void TearDown() override
    {
        recorder.stopObservingAll();
        device = {};
        DeviceTest::TearDown();
    }

    void arrive(double milliseconds, const kavel::ControllerIdentifier& id, int value)
    {
        clockMilliseconds = milliseconds;
        device->receiveControllerValue(id, qix::Integer(value));
    }

    void nextFrame(double milliseconds)
    {
        clockMilliseconds = milliseconds;
        frame.update(false);
        device->update(frame);
    }

    std::vector<ReceivedControlEvent> received() const { return devicetest::readControlEvents(recorder); }

    std::atomic<double> clockMilliseconds{1000.0};
    kavel::FrameInformation frame;
    qix::Ref<TestControlDevice> device;
    ControlEventRecorder recorder;
};

// A value for the controller (kind, channel, number) with a device choice.
struct QueuedValue
{
    int64_t kind;
    int channel;
    int controller;
    const char* deviceChoice;
    int value;
    double milliseconds;
};

struct ExpectedRecord
{
    const char* identifier;
    const char* value;
    double seconds;
    int32_t mergedCount;
    const char* deviceChoice;
};

struct CoalescingCase
{
    const char* what;
    std::vector<QueuedValue> queued;
    std::vector<ExpectedRecord> expected; // the pending records, then the events in that order
    const char* lastReceivedMessage;
};

TEST_F(ControlDeviceQueue, BetweenTwoFramesEachControllerKeepsItsLatestValueInFirstArrivalOrder)
{
    constexpr int64_t cc = MidiMessageKind::controlChange;
    constexpr int64_t on = MidiMessageKind::noteOn;
    const CoalescingCase cases[] = {
        {"two values of one controller",
         {{cc, 1, 7, "", 10, 1000.0}, {cc, 1, 7, "", 20, 1500.0}},
         {{"Channel 1 - Control Change 7", "20", 1.5, 1, ""}},
         "Channel 1 - Control Change 7 = 20"},
        {"A, B, A",
         {{cc, 1, 7, "", 1, 1000.0}, {cc, 1, 8, "", 2, 1100.0}, {cc, 1, 7, "", 3, 1200.0}},
         {{"Channel 1 - Control Change 7", "3", 1.2, 1, ""}, {"Channel 1 - Control Change 8", "2", 1.1, 0, ""}},
         "Channel 1 - Control Change 8 = 2"},
        {"the device choice is not compared: the first identifier stays",
         {{cc, 1, 7, "Input 1", 1, 1000.0}, {cc, 1, 7, "Input 2", 2, 1250.0}},
         {{"Channel 1 - Control Change 7", "2", 1.25, 1, "Input 1"}},
         "Channel 1 - Control Change 7 = 2"},
        {"another channel or kind is another controller",
         {{cc, 1, 7, "", 1, 1000.0}, {cc, 2, 7, "", 2, 1001.0}, {on, 1, 7, "", 3, 1002.0}, {cc, 1, 7, "", 4, 1003.0}},
         {{"Channel 1 - Control Change 7", "4", 1.003, 1, ""},
          {"Channel 2 - Control Change 7", "2", 1.001, 0, ""},
          {"Channel 1 - Note On 7", "3", 1.002, 0, ""}},
         "Channel 1 - Note On 7 = 3"},
        {"many values of one controller",
         {{cc, 1, 7, "", 1, 1000.0}, {cc, 1, 7, "", 2, 1001.0}, {cc, 1, 7, "", 3, 1002.0}, {cc, 1, 7, "", 4, 1003.0}},
         {{"Channel 1 - Control Change 7", "4", 1.003, 3, ""}},
         "Channel 1 - Control Change 7 = 4"},
    };
    for (const CoalescingCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        makeDevice();
        device->callInitialize();
        for (const QueuedValue& q : c.queued)
        {
            MidiControllerIdentifier id(q.kind, q.channel, q.controller);
            id.deviceChoice.setValue(q.deviceChoice);
            arrive(q.milliseconds, id, q.value);
        }
        const auto pending = device->describePendingMessages();
        ASSERT_EQ(pending.size(), c.expected.size());
        for (size_t i = 0; i < pending.size(); ++i)
        {
            EXPECT_EQ(pending[i].identifier, c.expected[i].identifier) << i;
            EXPECT_EQ(pending[i].value, c.expected[i].value) << i;
            EXPECT_DOUBLE_EQ(pending[i].timestamp, c.expected[i].seconds) << i;
            EXPECT_EQ(pending[i].mergedCount, c.expected[i].mergedCount) << i;
        }
        EXPECT_TRUE(recorder.events.empty()) << "nothing before the frame";

        nextFrame(2000.0);
        const auto events = received();
        ASSERT_EQ(events.size(), c.expected.size());
        for (size_t i = 0; i < events.size(); ++i)
        {
            EXPECT_EQ(events[i].identifier, c.expected[i].identifier) << i;
            EXPECT_EQ(events[i].value, c.expected[i].value) << i;
            EXPECT_DOUBLE_EQ(events[i].timestamp, c.expected[i].seconds) << i;
            EXPECT_EQ(events[i].deviceChoice, c.expected[i].deviceChoice) << i;
        }
        EXPECT_EQ(device->lastReceivedMessage.getValue(), c.lastReceivedMessage);
        EXPECT_TRUE(device->describePendingMessages().empty()) << "the frame took the whole queue";

        nextFrame(2016.0);
        EXPECT_EQ(recorder.events.size(), c.expected.size()) << "delivered once";
    }
}

// One step of a statistics scenario: an arrival, or a frame after which the
// shown figures are checked.
struct StatisticsStep
{
    bool frame;
    double milliseconds;
    int count = 0;
    double rate = 0.0;
    double variance = 0.0;
    int intervals = 0;
};

struct StatisticsCase
{
    const char* what;
    int messageHistorySize;
    std::vector<StatisticsStep> steps;
};

TEST_F(ControlDeviceQueue, TheCountAndRateFollowTheArrivalsAndStartAgainAfterThreeSilentSeconds)
{
    const StatisticsCase cases[] = {
        {"two messages half a second apart",
         256,
         {{false, 1000.0}, {false, 1500.0}, {true, 1600.0, 2, 4.0, 0.0625, 2}}},
        {"silence of more than 3 seconds drops the rate, keeps the count",
         256,
         {{false, 1000.0},
          {false, 1500.0},
          {true, 4400.0, 2, 4.0, 0.0625, 2},
          {true, 4600.0, 2, 0.0, 0.0, 0},
          {false, 5000.0},
          {true, 5100.0, 3, 0.0, 0.0, 1},
          {false, 5250.0},
          {true, 5300.0, 4, 1.0 / 0.125, 0.25 * 0.25 / 2.0 - 0.125 * 0.125, 2}}},
        {"exactly 3 seconds is not yet silence",
         256,
         {{false, 1000.0}, {false, 1500.0}, {true, 4500.0, 2, 4.0, 0.0625, 2}}},
        {"a history of 0 keeps no interval but counts",
         0,
         {{true, 900.0, 0, 0.0, 0.0, 0},
          {false, 1000.0},
          {false, 1500.0},
          {false, 1700.0},
          {true, 1800.0, 3, 0.0, 0.0, 0}}},
        {"a history of 2 keeps the last two intervals",
         2,
         {{true, 900.0, 0, 0.0, 0.0, 0},
          {false, 1000.0},
          {false, 1500.0},
          {false, 1750.0},
          {true, 1800.0, 3, 1.0 / 0.375, (0.25 + 0.0625) / 2.0 - 0.375 * 0.375, 2}}},
    };
    const MidiControllerIdentifier a = controlChange(1);
    for (const StatisticsCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        makeDevice();
        device->callInitialize();
        device->messageHistorySize.setValue(c.messageHistorySize);
        int value = 0;
        for (const StatisticsStep& step : c.steps)
        {
            if (!step.frame)
            {
                arrive(step.milliseconds, a, ++value);
                continue;
            }
            nextFrame(step.milliseconds);
            SCOPED_TRACE(step.milliseconds);
            const kavel::CountAndRate& shown = device->messageCountAndRate;
            EXPECT_EQ(shown.count.getValue(), step.count);
            EXPECT_NEAR(shown.rate.getValue(), step.rate, 1e-9);
            EXPECT_NEAR(shown.variance.getValue(), step.variance, 1e-9);
            EXPECT_EQ(shown.values.values.getNumElements(), static_cast<uint64_t>(step.intervals));
        }
    }
}

TEST_F(ControlDeviceQueue, AMutedDeviceEmptiesItsQueueAndPostsNothingButStillCounts)
{
    device->callInitialize();
    arrive(1000.0, controlChange(1), 5);
    nextFrame(1100.0);
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(device->lastReceivedMessage.getValue(), "Channel 1 - Control Change 1 = 5");

    device->mute.setValue(true);
    arrive(1200.0, controlChange(2), 6);
    arrive(1450.0, controlChange(2), 7);
    nextFrame(1500.0);
    EXPECT_EQ(recorder.events.size(), 1u) << "no event while muted";
    EXPECT_EQ(device->lastReceivedMessage.getValue(), "Channel 1 - Control Change 1 = 5");
    EXPECT_EQ(device->messageCountAndRate.count.getValue(), 3);
    EXPECT_TRUE(device->describePendingMessages().empty()) << "dropped, not kept";

    device->mute.setValue(false);
    nextFrame(1600.0);
    EXPECT_EQ(recorder.events.size(), 1u) << "what came while muted is gone";
}

TEST_F(ControlDeviceQueue, MessagesQueuedBeforeInitialisationWaitForTheFirstUpdateAfterIt)
{
    arrive(1000.0, controlChange(1), 5);
    nextFrame(1100.0);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(device->describePendingMessages().size(), 1u);
    EXPECT_EQ(device->messageCountAndRate.count.getValue(), 0) << "nothing is updated";

    device->callInitialize();
    arrive(1150.0, controlChange(1), 6);
    nextFrame(1200.0);
    const auto events = received();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].value, "6");
    EXPECT_EQ(device->messageCountAndRate.count.getValue(), 2);

    // And again once de-initialised.
    device->callDeinitialize();
    arrive(1300.0, controlChange(1), 7);
    nextFrame(1400.0);
    EXPECT_EQ(recorder.events.size(), 1u);
    device->callInitialize();
    nextFrame(1500.0);
    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_EQ(readControlEventState(*recorder.events[1]).value, "7");
}

TEST_F(ControlDeviceQueue, AValueOfAnotherClassReplacesTheOneKeptAndMissingPairsAreSkipped)
{
    device->callInitialize();
    const MidiControllerIdentifier a = controlChange(7);
    arrive(1000.0, a, 5);
    clockMilliseconds = 1100.0;
    device->receiveControllerValue(a, qix::Real(0.25));
    const auto pending = device->describePendingMessages();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].value, "0.25") << "not copied into the integer kept";
    EXPECT_EQ(pending[0].mergedCount, 1);

    // A call with missing pairs queues the others and is one arrival.
    const qix::Integer six(6);
    const kavel::ControllerIdentifier* ids[] = {nullptr, &a, &a};
    const qix::Object* values[] = {&six, nullptr, &six};
    device->receiveControllerValues(ids, values, 3);
    nextFrame(1200.0);
    const auto events = received();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].value, "6");
    ASSERT_NE(pointedEventMember(*recorder.events[0], "value"), nullptr);
    EXPECT_EQ(pointedEventMember(*recorder.events[0], "value")->getClass()->getName(), "Integer");
    EXPECT_EQ(device->messageCountAndRate.count.getValue(), 3);
    EXPECT_FALSE(device->sendValues(ids, values, 3)) << "a missing pair is refused";
    EXPECT_TRUE(device->sent.empty());
}

TEST_F(ControlDeviceQueue, TheEventStateNamesTheDeviceInTheEngineSpaceAndCarriesCopies)
{
    device->callInitialize();
    MidiControllerIdentifier id = controlChange(74, 3);
    id.deviceChoice.setValue("Keys");
    const qix::Real value(0.25);
    clockMilliseconds = 2500.0;
    device->receiveControllerValue(id, value);
    id.controller.setValue(1);
    nextFrame(2600.0);

    ASSERT_EQ(recorder.events.size(), 1u);
    const qix::State& event = *recorder.events[0];
    ASSERT_NE(event.getClass(), nullptr);
    EXPECT_EQ(event.getClass()->getName(), "ControlEvent");
    ASSERT_EQ(event.getNumVariables(), 4);
    EXPECT_EQ(event.getVariableEntry(0).name, "device");
    EXPECT_EQ(event.getVariableEntry(1).name, "controllerIdentifier");
    EXPECT_EQ(event.getVariableEntry(2).name, "value");
    EXPECT_EQ(event.getVariableEntry(3).name, "timestamp");

    const qix::State& reference = event.getVariableState(0);
    ASSERT_EQ(reference.getNumVariables(), 2);
    EXPECT_EQ(reference.getVariableState(0).getString(), "engine");
    EXPECT_EQ(reference.getVariableState(1).getKind(), qix::State::Kind::WeakPointer);
    EXPECT_EQ(reference.getVariableState(1).getWeakPointerUid(), device->getUid());

    ASSERT_NE(pointedEventMember(event, "controllerIdentifier"), nullptr) << "held as its owner holds it";
    const qix::State& identifierState = *pointedEventMember(event, "controllerIdentifier");
    ASSERT_NE(identifierState.getClass(), nullptr);
    EXPECT_EQ(identifierState.getClass()->getName(), "MidiControllerIdentifier");
    MidiControllerIdentifier given = controlChange(74, 3);
    given.deviceChoice.setValue("Keys");
    EXPECT_TRUE(identifierState.equals(*qix::exportObjectToState(given, 0)))
        << identifierState.toString() << ": the identifier as it was given, with its own device choice";
    ASSERT_NE(pointedEventMember(event, "value"), nullptr);
    const qix::State& valueState = *pointedEventMember(event, "value");
    ASSERT_NE(valueState.getClass(), nullptr);
    EXPECT_EQ(valueState.getClass()->getName(), "Real");
    EXPECT_DOUBLE_EQ(valueState.getReal(), 0.25);
    EXPECT_DOUBLE_EQ(event.getVariableState(3).getReal(), 2.5);

    // The State loads as a control event.
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const qix::Ref<qix::Object> loaded(qix::Object::createObjectFromState(context, event, nullptr, 0, nullptr));
    EXPECT_EQ(report, "");
    auto* controlEvent = dynamic_cast<kavel::ControlEvent*>(loaded.get());
    ASSERT_NE(controlEvent, nullptr);
    EXPECT_EQ(controlEvent->toString(), "Channel 3 - Control Change 74=0.25");
    EXPECT_DOUBLE_EQ(controlEvent->timestamp.getValue(), 2.5);
}

TEST_F(ControlDeviceQueue, AViewOfAnotherThreadReceivesTheEventThroughItsThreadsQueue)
{
    device->callInitialize();
    std::promise<void> registered;
    std::promise<void> frameDone;
    std::shared_future<void> frameDoneSeen = frameDone.get_future().share();
    std::vector<ReceivedControlEvent> seenBeforeDispatch;
    std::vector<ReceivedControlEvent> seenAfterDispatch;
    std::thread viewThread([&] {
        ControlEventRecorder elsewhere;
        elsewhere.observe(device.get());
        registered.set_value();
        frameDoneSeen.wait();
        for (const qix::StatePtr& e : elsewhere.events)
            seenBeforeDispatch.push_back(readControlEventState(*e));
        qix::MTNotificationCenter::getInstance()->dispatchNotifications();
        for (const qix::StatePtr& e : elsewhere.events)
            seenAfterDispatch.push_back(readControlEventState(*e));
        elsewhere.stopObservingAll();
        if (qix::MTNotificationCenter* center = qix::MTNotificationCenter::getInstanceIfExists())
            center->removeQueue(qix::getCurrentThreadId());
    });
    registered.get_future().wait();
    arrive(1000.0, controlChange(9), 42);
    nextFrame(1100.0);
    EXPECT_EQ(recorder.events.size(), 1u) << "the rendering thread's view at once";
    frameDone.set_value();
    viewThread.join();

    EXPECT_TRUE(seenBeforeDispatch.empty());
    ASSERT_EQ(seenAfterDispatch.size(), 1u);
    EXPECT_EQ(seenAfterDispatch[0].identifier, "Channel 1 - Control Change 9");
    EXPECT_EQ(seenAfterDispatch[0].value, "42");
}

TEST_F(ControlDeviceQueue, SendingValuesStopsAtTheFirstRefusal)
{
    const MidiControllerIdentifier ids[] = {controlChange(1), controlChange(2), controlChange(3)};
    const qix::Integer values[] = {qix::Integer(10), qix::Integer(20), qix::Integer(30)};
    const kavel::ControllerIdentifier* idList[] = {&ids[0], &ids[1], &ids[2]};
    const qix::Object* valueList[] = {&values[0], &values[1], &values[2]};
    const struct
    {
        int acceptedSends;
        int count;
        bool answer;
        size_t sent;
    } cases[] = {{-1, 3, true, 3}, {1, 3, false, 1}, {0, 3, false, 0}, {0, 0, true, 0}, {2, 2, true, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.acceptedSends << " accepted of " << c.count);
        device->acceptedSends = c.acceptedSends;
        device->sent.clear();
        EXPECT_EQ(device->sendValues(idList, valueList, c.count), c.answer);
        EXPECT_EQ(device->sent.size(), c.sent);
    }
    device->acceptedSends = -1;
    device->sent.clear();
    EXPECT_TRUE(device->sendValues(idList, valueList, 2));
    EXPECT_EQ(device->sent,
              (std::vector<juce::String>{"Channel 1 - Control Change 1=10", "Channel 1 - Control Change 2=20"}))
        << "in index order";
}

TEST_F(ControlDeviceQueue, DeactivationIsReportedAsAScopeWithTheMessageCount)
{
    startFullServices();
    ASSERT_TRUE(kavel::isRenderingServiceThread());
    std::vector<juce::String> events;
    program->rendering()->getExecutionContext().addView(new runtime_test::RecordingView(events));
    device->callInitialize();
    for (int i = 0; i < 3; ++i)
        arrive(1000.0 + i, controlChange(i), i);
    nextFrame(1100.0);
    device->callDeinitialize();
    program->rendering()->getExecutionContext().clearViews();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "enter Pad deactivation with message(s) count: 3");
    EXPECT_EQ(events.back(), "leave");
    EXPECT_EQ(device->status.getMessage(), "Deinitialized");
}

TEST_F(ControlDeviceQueue, AnEventReadsAsTheDeviceTheIdentifierAndTheValue)
{
    const struct
    {
        bool withDevice;
        bool withIdentifier;
        const char* value; // none: no value
        const char* text;
    } cases[] = {{true, true, "5", "Pad Channel 1 - Control Change 7=5"},
                 {false, true, "5", "Channel 1 - Control Change 7=5"},
                 {false, true, "", "Channel 1 - Control Change 7"},
                 {false, true, nullptr, "Channel 1 - Control Change 7"},
                 {false, false, "5", "5"},
                 {true, false, nullptr, "Pad "}};
    for (const auto& c : cases)
    {
        kavel::ControlEvent event;
        if (c.withDevice)
            event.device.set(device.get(), false);
        if (c.withIdentifier)
            event.controllerIdentifier.set(new MidiControllerIdentifier(MidiMessageKind::controlChange, 1, 7), false);
        if (c.value != nullptr)
            event.value.set(new qix::StringObject(c.value), false);
        EXPECT_EQ(event.toString(), c.text);
    }
}

// Values for distinct controllers queued by a device thread while the
// rendering thread takes the queue: each reaches exactly one event.
TEST_F(ControlDeviceQueue, ADeviceThreadQueueingWhileFramesRunLosesAndRepeatsNothing)
{
    device->callInitialize();
    constexpr int valueCount = 2048;
    constexpr int valuesPerCall = 4;
    std::atomic<bool> done{false};
    std::thread deviceThread([&] {
        for (int first = 0; first < valueCount; first += valuesPerCall)
        {
            MidiControllerIdentifier ids[valuesPerCall];
            qix::Integer values[valuesPerCall];
            const kavel::ControllerIdentifier* idList[valuesPerCall];
            const qix::Object* valueList[valuesPerCall];
            for (int k = 0; k < valuesPerCall; ++k)
            {
                const int i = first + k;
                ids[k].kind.setValue(MidiMessageKind::controlChange);
                ids[k].channel.setValue(i / 128 + 1);
                ids[k].controller.setValue(i % 128);
                values[k].setValue(i);
                idList[k] = &ids[k];
                valueList[k] = &values[k];
            }
            device->receiveControllerValues(idList, valueList, valuesPerCall);
            if (first % 64 == 0)
                std::this_thread::yield();
        }
        done = true;
    });
    double now = 1000.0;
    while (!done.load())
        nextFrame(now += 1.0);
    deviceThread.join();
    nextFrame(now += 1.0);

    std::multiset<int> delivered;
    for (const qix::StatePtr& e : recorder.events)
        delivered.insert(readControlEventState(*e).value.getIntValue());
    EXPECT_EQ(delivered.size(), static_cast<size_t>(valueCount));
    for (int i = 0; i < valueCount; ++i)
        ASSERT_EQ(delivered.count(i), 1u) << i;
    EXPECT_EQ(device->messageCountAndRate.count.getValue(), valueCount / valuesPerCall);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
