#include "Plugins/Control/Midi/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
using MidiOpening = miditest::MidiPluginTest;

TEST_F(MidiOpening, TheStatusSaysWhichPortsOpened)
{
    struct Case
    {
        const char* what;
        juce::StringArray inputs;
        juce::StringArray outputs;
        juce::StringArray refused;
        const char* inName;
        const char* outName;
        bool answer;
        int64_t state;
        const char* message;
        juce::StringArray log;
    };
    constexpr int64_t success = qix::SuccessState::success;
    constexpr int64_t error = qix::SuccessState::error;
    const Case cases[] = {
        {"input and output",
         {"X", "Keys in 1"},
         {"Keys out 1"},
         {},
         "Keys in 1",
         "Keys out 1",
         true,
         success,
         "I/O started",
         {"open in 1", "open out 0", "start in 1"}},
        {"input only",
         {"Keys in 1"},
         {},
         {},
         "Keys in 1",
         "",
         true,
         success,
         "Input started",
         {"open in 0", "start in 0"}},
        {"output only", {}, {"Keys out 1"}, {}, "", "Keys out 1", true, success, "Output started", {"open out 0"}},
        {"no port named", {"Keys in 1"}, {"Keys out 1"}, {}, "", "", false, error, "no i/o", {}},
        {"an input gone since the listing",
         {},
         {"Keys out 1"},
         {},
         "Keys in 1",
         "Keys out 1",
         true,
         success,
         "Output started",
         {"open out 0"}},
        {"both gone", {}, {}, {}, "Keys in 1", "Keys out 1", false, error, "no i/o", {}},
        {"a port that cannot be opened",
         {"Keys in 1"},
         {"Keys out 1"},
         {"Keys out 1"},
         "Keys in 1",
         "Keys out 1",
         true,
         success,
         "Input started",
         {"open in 0", "start in 0"}},
        {"names compare exactly", {"keys in 1"}, {}, {}, "Keys in 1", "", false, error, "no i/o", {}},
        {"of two identical names the first",
         {"Twin", "Twin"},
         {},
         {},
         "Twin",
         "",
         true,
         success,
         "Input started",
         {"open in 0", "start in 0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ports->setPorts(c.inputs, c.outputs, c.refused);
        const qix::Ref<kavel::JuceMidiControlDevice> device = makeDevice(c.inName, c.outName);
        ASSERT_TRUE(device);
        EXPECT_EQ(device->initialize(), c.answer);
        EXPECT_EQ(device->status.getState(), c.state);
        EXPECT_EQ(device->status.message.getValue(), c.message);
        EXPECT_EQ(ports->log->take(), c.log);
        // The status stays at the next frame: it was the pending one too.
        kavel::FrameInformation frame;
        device->update(frame);
        EXPECT_EQ(device->status.message.getValue(), c.message);
        device->deinitialize();
        ports->log->take();
    }
}

TEST_F(MidiOpening, ASecondInitializeOpensOnlyWhatIsClosedAndStartsTheInputAgain)
{
    ports->setPorts({"Keys in 1"}, {});
    const qix::Ref<kavel::JuceMidiControlDevice> device = makeDevice("Keys in 1", "Keys out 1");
    ASSERT_TRUE(device);
    device->callInitialize();
    EXPECT_EQ(device->status.message.getValue(), "Input started");
    EXPECT_EQ(ports->log->take(), juce::StringArray({"open in 0", "start in 0"}));

    ports->setPorts({"Keys in 1"}, {"Keys out 1"});
    EXPECT_TRUE(device->initialize());
    EXPECT_EQ(device->status.message.getValue(), "I/O started");
    EXPECT_EQ(ports->log->take(), juce::StringArray({"open out 0", "start in 0"}));

    device->callDeinitialize();
    EXPECT_EQ(ports->log->take(), juce::StringArray({"stop in 0", "close in 0", "close out 0"}));
    EXPECT_EQ(device->status.getState(), int64_t{qix::SuccessState::success});
    EXPECT_EQ(device->status.message.getValue(), "Deinitialized");
    EXPECT_FALSE(device->isInitialized());

    // Opened again from nothing.
    device->callInitialize();
    EXPECT_EQ(ports->log->take(), juce::StringArray({"open in 0", "open out 0", "start in 0"}));
}

TEST_F(MidiOpening, MessagesSentGoOutOnTheOpenOutputOnly)
{
    ports->setPorts({"Keys in 1"}, {"Keys out 1"});
    const qix::Ref<kavel::JuceMidiControlDevice> device = makeDevice("Keys in 1", "Keys out 1");
    ASSERT_TRUE(device);
    device->sendMidiMessage(juce::MidiMessage::noteOn(1, 60, juce::uint8(100)));
    EXPECT_TRUE(ports->log->take().isEmpty()) << "not open yet";

    device->callInitialize();
    ports->log->take();
    device->sendMidiMessage(juce::MidiMessage::noteOn(1, 60, juce::uint8(100)));
    device->sendMidiMessage(juce::MidiMessage::controllerEvent(2, 7, 127));
    EXPECT_EQ(ports->log->take(), juce::StringArray({"send out 0: 90 3c 64", "send out 0: b1 07 7f"}));

    device->callDeinitialize();
    ports->log->take();
    device->sendMidiMessage(juce::MidiMessage::noteOn(1, 60, juce::uint8(100)));
    EXPECT_TRUE(ports->log->take().isEmpty());

    // A device with an input alone sends nothing.
    const qix::Ref<kavel::JuceMidiControlDevice> inputOnly = makeDevice("Keys in 1", "");
    inputOnly->callInitialize();
    ports->log->take();
    inputOnly->sendMidiMessage(juce::MidiMessage::noteOn(1, 60, juce::uint8(100)));
    EXPECT_TRUE(ports->log->take().isEmpty());
}

// The framework would go on calling a freed device from its MIDI thread.
TEST_F(MidiOpening, ADeviceDestroyedWhileOpenClosesItsPortsFirst)
{
    ports->setPorts({"Keys in 1"}, {"Keys out 1"});
    qix::Ref<kavel::JuceMidiControlDevice> device = makeDevice("Keys in 1", "Keys out 1");
    ASSERT_TRUE(device);
    device->callInitialize();
    ports->log->take();
    device = {};
    EXPECT_EQ(ports->log->take(), juce::StringArray({"stop in 0", "close in 0", "close out 0"}));
}

// A send on another thread never reaches an output that was closed.
TEST_F(MidiOpening, SendingBesideDeinitializeNeverReachesAClosedOutput)
{
    ports->setPorts({}, {"Keys out 1"});
    const qix::Ref<kavel::JuceMidiControlDevice> device = makeDevice("", "Keys out 1");
    ASSERT_TRUE(device);
    for (int round = 0; round < 20; ++round)
    {
        device->callInitialize();
        ASSERT_TRUE(device->isInitialized());
        std::atomic<bool> sending{true};
        std::atomic<int> sent{0};
        std::thread sender([&] {
            while (sending.load())
            {
                device->sendMidiMessage(juce::MidiMessage::controllerEvent(1, 7, round));
                sent.fetch_add(1);
            }
        });
        while (sent.load() < 3)
            std::this_thread::yield();
        device->callDeinitialize();
        const int afterClose = sent.load();
        while (sent.load() < afterClose + 3)
            std::this_thread::yield();
        sending = false;
        sender.join();

        const juce::StringArray log = ports->log->take();
        const int closed = log.indexOf("close out 0");
        ASSERT_GE(closed, 0);
        EXPECT_EQ(closed, log.size() - 1) << "nothing after the close: " << log.joinIntoString(", ");
        EXPECT_EQ(log[0], "open out 0");
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
