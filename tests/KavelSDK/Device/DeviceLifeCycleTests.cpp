#include "KavelSDK/Device/DeviceTestSupport.h"

#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Engine/RenderingService.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using devicetest::TestDevice;
using DeviceLifeCycle = devicetest::DeviceTest;

qix::Ref<TestDevice> makeTestDevice()
{
    return qix::Ref<TestDevice>(dynamic_cast<TestDevice*>(TestDevice::getStaticClass()->createObject()));
}

struct LifeCycleCase
{
    const char* what;
    juce::String failureMessage;
    int initializeCalls;    // calls of callInitialize
    bool deinitializeAfter; // then callDeinitialize
    bool initialized;
    int64_t state;
    const char* message;
    int deinitializeCallsSeen;
};

TEST_F(DeviceLifeCycle, TheEngineEntriesMoveTheDeviceThroughItsStates)
{
    const LifeCycleCase cases[] = {
        {"constructed", {}, 0, false, false, qix::SuccessState::success, "Inactive", 0},
        {"initialised", {}, 1, false, true, qix::SuccessState::success, "Initialized", 0},
        {"initialised twice", {}, 2, false, true, qix::SuccessState::success, "Initialized", 0},
        {"failed", "Port busy", 1, false, false, qix::SuccessState::error, "Port busy", 0},
        {"de-initialised", {}, 1, true, false, qix::SuccessState::success, "Deinitialized", 1},
        {"de-initialised, never initialised", {}, 0, true, false, qix::SuccessState::success, "Inactive", 0},
        {"de-initialised after failing", "Port busy", 1, true, false, qix::SuccessState::error, "Port busy", 0},
    };
    for (const LifeCycleCase& c : cases)
    {
        const qix::Ref<TestDevice> device = makeTestDevice();
        ASSERT_TRUE(device) << c.what;
        device->failureMessage = c.failureMessage;
        for (int i = 0; i < c.initializeCalls; ++i)
            device->callInitialize();
        if (c.deinitializeAfter)
            device->callDeinitialize();
        EXPECT_EQ(device->isInitialized(), c.initialized) << c.what;
        EXPECT_EQ(device->status.getState(), c.state) << c.what;
        EXPECT_EQ(device->status.getMessage(), c.message) << c.what;
        EXPECT_EQ(device->initializeCalls, std::min(c.initializeCalls, 1))
            << c.what << ": initialise runs once at most";
        EXPECT_EQ(device->deinitializeCalls, c.deinitializeCallsSeen) << c.what;
    }
}

TEST_F(DeviceLifeCycle, ADeviceKeepsACopyOfItsIdentifierAndIsNamedAfterIt)
{
    const kavel::StringDeviceIdentifier id("Null Control", "Null Control");
    TestDevice named(id);
    ASSERT_NE(named.getIdentifier(), nullptr);
    EXPECT_NE(named.getIdentifier(), &id);
    EXPECT_TRUE(named.getIdentifier()->equals(id));
    EXPECT_EQ(named.getFriendlyName(), "Null Control");
    EXPECT_EQ(named.status.getMessage(), "Inactive");
    EXPECT_FALSE(named.isMuted());

    const qix::Ref<TestDevice> anonymous = makeTestDevice();
    EXPECT_EQ(anonymous->getIdentifier(), nullptr);
    EXPECT_EQ(anonymous->getFriendlyName(), TestDevice::getStaticClass()->getFriendlyName());
}

TEST_F(DeviceLifeCycle, StatusSetOnTheRenderingThreadIsNotUndoneByTheNextUpdate)
{
    const qix::Ref<TestDevice> device = makeTestDevice();
    device->setStatusFromDeviceThread(qix::SuccessStatus(int64_t{qix::SuccessState::warning}, "Old news"));
    device->setStatus(qix::SuccessStatus(int64_t{qix::SuccessState::success}, "Running"));
    device->update(kavel::FrameInformation());
    EXPECT_EQ(device->status.getMessage(), "Running");
    EXPECT_TRUE(device->status.isSuccess());
}

// The rendering service runs on the test thread; device threads are threads
// of the test. Reports are recorded on the rendering service's context and on
// the program's, where reports of other threads would go.
class DeviceStatusReports : public devicetest::DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        startFullServices();
        ASSERT_TRUE(kavel::isRenderingServiceThread());
        program->rendering()->getExecutionContext().addView(new runtime_test::RecordingView(renderingEvents));
        program->getExecutionContext().addView(new runtime_test::RecordingView(otherEvents));
        device = qix::Ref<TestDevice>(new TestDevice(kavel::StringDeviceIdentifier("Null Control", "Pad")));
        device->callInitialize();
    }

    void TearDown() override
    {
        device = {};
        program->rendering()->getExecutionContext().clearViews();
        program->getExecutionContext().clearViews();
        DeviceTest::TearDown();
    }

    // Leaves the status from a thread of its own, as a device's callback does.
    void leaveFromDeviceThread(int64_t state, const juce::String& message)
    {
        std::thread deviceThread(
            [this, state, message] { device->setStatusFromDeviceThread(qix::SuccessStatus(state, message)); });
        deviceThread.join();
    }

    void nextFrame() { device->update(frame); }

    std::vector<juce::String> renderingEvents;
    std::vector<juce::String> otherEvents;
    qix::Ref<TestDevice> device;
    kavel::FrameInformation frame;
};

TEST_F(DeviceStatusReports, AWarningLeftByADeviceThreadIsReportedOnceAtTheNextUpdate)
{
    leaveFromDeviceThread(qix::SuccessState::warning, "Signal lost");
    EXPECT_EQ(device->status.getMessage(), "Initialized") << "not published before the update";
    EXPECT_TRUE(renderingEvents.empty());

    nextFrame();
    EXPECT_TRUE(device->status.isWarning());
    EXPECT_EQ(device->status.getMessage(), "Signal lost");
    EXPECT_EQ(renderingEvents, std::vector<juce::String>{"warning Pad Signal lost"});

    leaveFromDeviceThread(qix::SuccessState::warning, "Signal lost");
    nextFrame();
    nextFrame();
    EXPECT_EQ(renderingEvents.size(), 1u) << "the same message again is no news";

    leaveFromDeviceThread(qix::SuccessState::error, "Port closed");
    nextFrame();
    EXPECT_EQ(renderingEvents, (std::vector<juce::String>{"warning Pad Signal lost", "error Pad Port closed"}));
    EXPECT_TRUE(otherEvents.empty()) << "nothing reaches another context";
}

TEST_F(DeviceStatusReports, AnErrorWithoutMessageIsPublishedButNotReported)
{
    leaveFromDeviceThread(qix::SuccessState::error, "");
    nextFrame();
    EXPECT_TRUE(device->status.isError());
    EXPECT_EQ(device->status.getMessage(), "");
    EXPECT_TRUE(renderingEvents.empty());
    EXPECT_TRUE(otherEvents.empty());
}

TEST_F(DeviceStatusReports, SuccessMessagesAreNotReported)
{
    leaveFromDeviceThread(qix::SuccessState::success, "Connected");
    nextFrame();
    EXPECT_EQ(device->status.getMessage(), "Connected");
    device->callDeinitialize();
    EXPECT_EQ(device->status.getMessage(), "Deinitialized");
    EXPECT_TRUE(renderingEvents.empty());
}

TEST_F(DeviceStatusReports, AStatusPublishedOffTheRenderingThreadIsNeverReported)
{
    leaveFromDeviceThread(qix::SuccessState::warning, "Overrun");
    std::thread elsewhere([this] { nextFrame(); });
    elsewhere.join();
    EXPECT_EQ(device->status.getMessage(), "Overrun") << "published all the same";
    EXPECT_TRUE(renderingEvents.empty());
    EXPECT_TRUE(otherEvents.empty());

    nextFrame();
    EXPECT_TRUE(renderingEvents.empty()) << "the message did not change again";
}

TEST_F(DeviceStatusReports, DeviceThreadsLeavingStatusesWhileFramesRunLoseNothing)
{
    // Two device threads leave statuses while the rendering thread updates;
    // the last status left is the one published at the end.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([this, t, &go] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < 500; ++i)
                device->setStatusFromDeviceThread(qix::SuccessStatus(
                    int64_t{qix::SuccessState::warning}, "Thread " + juce::String(t) + " message " + juce::String(i)));
        });
    go = true;
    for (int i = 0; i < 200; ++i)
        nextFrame();
    for (auto& t : threads)
        t.join();
    nextFrame();
    EXPECT_TRUE(device->status.getMessage().endsWith("message 499")) << device->status.getMessage();
    for (const juce::String& e : renderingEvents)
        EXPECT_TRUE(e.startsWith("warning Pad Thread ")) << e;
    EXPECT_TRUE(otherEvents.empty());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
