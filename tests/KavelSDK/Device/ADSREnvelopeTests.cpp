#include "KavelSDK/SdkTestSupport.h"

#include <KavelSDK/Device/ADSREnvelope.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::ADSRState;
using Envelopes = sdktest::SdkTest;

TEST_F(Envelopes, TheLevelOfEachPhase)
{
    kavel::ADSREnvelope envelope;
    envelope.attack.setValue(0.1, false);
    envelope.decay.setValue(0.2, false);
    envelope.sustainLevel.setValue(0.8, false);
    envelope.release.setValue(0.3, false);
    const struct
    {
        const char* what;
        int state;
        float time;
        float releaseLevel;
        float expected;
    } cases[] = {
        {"half the attack", ADSRState::attack, 0.05f, 0.3f, 0.5f},
        {"the attack's end", ADSRState::attack, 0.1f, 0.0f, 1.0f},
        {"half the decay", ADSRState::decay, 0.1f, 0.3f, 0.9f},
        {"the decay's end", ADSRState::decay, 0.2f, 0.0f, 0.8f},
        {"sustain at any time", ADSRState::sustain, 12.0f, 0.2f, 0.8f},
        {"half the release from 0.8", ADSRState::release, 0.15f, 0.8f, 0.4f},
        {"the release's end", ADSRState::release, 0.3f, 0.8f, 0.0f},
        {"no note", ADSRState::noteOff, 0.05f, 0.8f, 0.0f},
        {"an unknown state", 9, 0.05f, 0.8f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(envelope.computeLevel(c.state, c.time, c.releaseLevel), c.expected, 1e-6f);
    }
}

// A phase of no length is over at once: its end level, never a division by 0.
TEST_F(Envelopes, PhasesOfNoLengthGiveTheirEndLevel)
{
    kavel::ADSREnvelope envelope;
    envelope.attack.setValue(0.0, false);
    envelope.decay.setValue(0.0, false);
    envelope.release.setValue(0.0, false);
    envelope.sustainLevel.setValue(0.7, false);
    const struct
    {
        int state;
        float expected;
    } cases[] = {{ADSRState::attack, 1.0f}, {ADSRState::decay, 0.7f}, {ADSRState::release, 0.0f}};
    for (const auto& c : cases)
        for (const float time : {0.0f, 0.5f})
        {
            SCOPED_TRACE(testing::Message() << "state " << c.state << " at " << time);
            const float level = envelope.computeLevel(c.state, time, 0.6f);
            EXPECT_FALSE(std::isnan(level));
            EXPECT_FLOAT_EQ(level, c.expected);
        }
}

TEST_F(Envelopes, TheHundredAndTwentyEightNoteNames)
{
    const juce::StringArray& names = kavel::getMidiNoteNames();
    ASSERT_EQ(names.size(), 128);
    const struct
    {
        int number;
        const char* name;
    } cases[] = {{0, "C-2"},  {1, "C#-2"}, {21, "A-1"}, {24, "C0"}, {60, "C3"},
                 {61, "C#3"}, {70, "A#3"}, {108, "C7"}, {127, "G8"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names[c.number], c.name);
        EXPECT_EQ(kavel::findMidiNoteNumber(c.name), c.number);
        const kavel::MidiNote note(c.name);
        EXPECT_EQ(note.getNoteNumber(), c.number);
    }
    EXPECT_FALSE(names.joinIntoString(" ").containsChar('b')) << "sharps only";
    EXPECT_EQ(kavel::findMidiNoteNumber("H2"), -1);

    const kavel::MidiNote empty;
    EXPECT_EQ(empty.getValue(), "");
    EXPECT_EQ(empty.getNoteNumber(), -1);
    juce::StringArray offered;
    empty.getChoices(offered);
    EXPECT_EQ(offered, names);
}

TEST_F(Envelopes, ARangeOffersOnlyTheNotesOnItsSideOfTheOtherEnd)
{
    kavel::MidiNoteRange range;
    int first = 0;
    int last = 0;
    range.getRange(first, last);
    EXPECT_EQ(first, 21);
    EXPECT_EQ(last, 108);
    EXPECT_EQ(range.getFirstNote(), 21);
    EXPECT_EQ(range.getNoteCount(), 88);
    EXPECT_EQ(range.from.getChoiceList().size(), 109) << "notes 0 to 108";
    EXPECT_EQ(range.to.getChoiceList()[0], "A-1");

    range.from.setValue("C0", true);
    ASSERT_EQ(range.to.getChoiceList().size(), 104) << "notes 24 to 127";
    EXPECT_EQ(range.to.getChoiceList()[0], "C0");
    EXPECT_EQ(range.to.getChoiceList()[103], "G8");
    range.getRange(first, last);
    EXPECT_EQ(first, 24);
    EXPECT_EQ(last, 108);
    EXPECT_EQ(range.getNoteCount(), 85);

    range.to.setValue("C3", true);
    EXPECT_EQ(range.from.getChoiceList().size(), 61) << "notes 0 to 60";
    EXPECT_EQ(range.getNoteCount(), 37);
}

TEST_F(Envelopes, ALoadedRangeCountsItsLoadedEnds)
{
    const qix::Ref<qix::Object> made(qix::findClass("MidiNoteRange")->createObject());
    auto* range = dynamic_cast<kavel::MidiNoteRange*>(made.get());
    ASSERT_NE(range, nullptr);
    qix::ExecutionContext context;
    const qix::StatePtr state = qix::State::parse(context, "{from = \"C0\", to = \"C1\"}", "range");
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(range->loadFromState(context, *state));
    int first = 0;
    int last = 0;
    range->getRange(first, last);
    EXPECT_EQ(first, 24);
    EXPECT_EQ(last, 36);

    // Ends that are no note names still make a range within the keyboard.
    range->from.setValue("nothing", false);
    range->to.setValue("else", false);
    range->getRange(first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 127);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
