#include "GraphicsTestSupport.h"
#include "kedid/FakeEnvironment.h"

#include <graphics/GraphicsCardChoice.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
using graphics::GraphicsCardChoice;
using kedid::test::FakeEnvironment;

namespace
{
// A machine of fake cards; every question builds its environment anew from
// the description, as a real one enumerates the adapters again.
class CardChoiceTest : public ::testing::Test
{
protected:
    struct Output
    {
        bool plugged;
        bool forced;
        kedid::Position position;
        kedid::Resolution resolution;
    };
    struct Card
    {
        juce::String name;
        uint64_t videoMemory;
        std::vector<Output> outputs;
    };

    CardChoiceTest() : scope(makeFactories()) { qix::getCurrentExecutionContext().addView(messages); }
    ~CardChoiceTest() override { qix::getCurrentExecutionContext().removeView(messages); }

    kedid::GraphicsEnvironment::EnvironmentFactories makeFactories()
    {
        kedid::GraphicsEnvironment::EnvironmentFactories factories;
        factories.vendor = [this]() -> std::unique_ptr<kedid::ConcreteGraphicsEnvironment> {
            ++vendorMade;
            return nullptr;
        };
        factories.platform = [this]() -> std::unique_ptr<kedid::ConcreteGraphicsEnvironment> {
            ++platformMade;
            auto environment = std::make_unique<CountingEnvironment>(*this);
            environment->initializeSucceeds = initializeSucceeds;
            environment->initializeFailure = "no displays here";
            for (const Card& card : cards)
            {
                auto& fakeCard = environment->addCard(card.name, card.videoMemory);
                for (const Output& output : card.outputs)
                    fakeCard.addOutput("output", output.plugged, output.position, output.resolution).forced =
                        output.forced;
            }
            return environment;
        };
        return factories;
    }

    struct CountingEnvironment : FakeEnvironment
    {
        explicit CountingEnvironment(CardChoiceTest& t) : test(t) {}
        ~CountingEnvironment() override { ++test.environmentsDestroyed; }
        bool deinitialize() override
        {
            ++test.deinitialized;
            return FakeEnvironment::deinitialize();
        }
        CardChoiceTest& test;
    };

    std::vector<Card> cards;
    bool initializeSucceeds = true;
    // Counted from every thread that asks.
    std::atomic<int> vendorMade = 0;
    std::atomic<int> platformMade = 0;
    std::atomic<int> deinitialized = 0;
    std::atomic<int> environmentsDestroyed = 0;
    juce::StringArray errors;
    juce::StringArray warnings;
    graphicstest::Messages* messages = new graphicstest::Messages(errors, warnings);
    kedid::ScopedEnvironmentFactories scope;
};

TEST_F(CardChoiceTest, OffersTheCardsWithAnActiveOutputInOrder)
{
    cards = {{"Radeon", 0, {{false, false, {}, {1920, 1080}}, {true, false, {}, {1920, 1080}}}},
             {"Unused", 0, {{false, false, {}, {1920, 1080}}}},
             {"Bare", 0, {}},
             {"Forced", 0, {{false, true, {}, {1920, 1080}}}}};
    GraphicsCardChoice choice;
    juce::StringArray choices{"kept"};
    choice.getChoices(choices);
    EXPECT_EQ(choices, juce::StringArray({"kept", "Radeon", "Forced"}));
    // Only the platform's own environment, opened and closed for the question.
    EXPECT_EQ(vendorMade.load(), 0);
    EXPECT_EQ(platformMade.load(), 1);
    EXPECT_EQ(deinitialized.load(), 1);
    EXPECT_EQ(environmentsDestroyed.load(), 1);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(CardChoiceTest, OnlyTheChoicesReportAnEnvironmentThatCannotBeOpened)
{
    cards = {{"Radeon", 0, {{true, false, {}, {1920, 1080}}}}};
    initializeSucceeds = false;
    GraphicsCardChoice choice("Radeon");
    juce::StringArray choices{"kept"};
    choice.getChoices(choices);
    EXPECT_EQ(choices, juce::StringArray({"kept"}));
    EXPECT_EQ(errors, juce::StringArray({"no displays here"}));

    int32_t x = 5, y = 6;
    uint64_t width = 7, height = 8;
    EXPECT_FALSE(choice.getChosenOutputArea(x, y, width, height));
    EXPECT_EQ(choice.getChosenCardIndex(), -1);
    EXPECT_FALSE(choice.isChosenCardActive());
    EXPECT_FALSE(choice.selectDefaultCard());
    EXPECT_EQ(choice.getValue(), "Radeon");
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(deinitialized.load(), 0);
    EXPECT_EQ((std::array<int64_t, 4>{x, y, int64_t(width), int64_t(height)}), (std::array<int64_t, 4>{5, 6, 7, 8}));
}

TEST_F(CardChoiceTest, TheEmptyTextAnswersWithoutOpeningTheEnvironment)
{
    cards = {{"", 0, {{true, false, {}, {1920, 1080}}}}};
    GraphicsCardChoice choice;
    int32_t x = 0, y = 0;
    uint64_t width = 0, height = 0;
    EXPECT_FALSE(choice.getChosenOutputArea(x, y, width, height));
    EXPECT_EQ(choice.getChosenCardIndex(), -1);
    EXPECT_FALSE(choice.isChosenCardActive());
    EXPECT_EQ(platformMade.load(), 0);
}

struct ChosenCase
{
    const char* name;
    int index;
    bool active;
    bool hasArea;
    int32_t x;
    uint64_t width;
};

TEST_F(CardChoiceTest, AnswersForTheChosenCardByItsExactName)
{
    cards = {{"Radeon", 0, {{false, false, {0, 0}, {800, 600}}, {true, false, {1920, -40}, {1280, 1024}}}},
             {"Quadro", 0, {{false, false, {}, {1920, 1080}}}},
             {"Forced", 0, {{false, true, {-1024, 0}, {1024, 768}}}}};
    for (const ChosenCase& c :
         {ChosenCase{"Radeon", 0, true, true, 1920, 1280}, ChosenCase{"radeon", -1, false, false, 0, 0},
          ChosenCase{"Radeon ", -1, false, false, 0, 0}, ChosenCase{"Quadro", 1, false, false, 0, 0},
          ChosenCase{"Forced", 2, true, true, -1024, 1024}, ChosenCase{"None", -1, false, false, 0, 0}})
    {
        SCOPED_TRACE(c.name);
        GraphicsCardChoice choice(c.name);
        EXPECT_EQ(choice.getChosenCardIndex(), c.index);
        EXPECT_EQ(choice.isChosenCardActive(), c.active);
        int32_t x = 0, y = 0;
        uint64_t width = 0, height = 0;
        EXPECT_EQ(choice.getChosenOutputArea(x, y, width, height), c.hasArea);
        if (c.hasArea)
        {
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(width, c.width);
        }
    }
    EXPECT_EQ(platformMade.load(), deinitialized.load());
    EXPECT_EQ(platformMade.load(), environmentsDestroyed.load());
}

struct DefaultCase
{
    const char* name;
    std::vector<std::pair<const char*, uint64_t>> cards;
    const char* before;
    const char* expected;
};

void PrintTo(const DefaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class DefaultCardTest : public CardChoiceTest, public ::testing::WithParamInterface<DefaultCase>
{
};

TEST_P(DefaultCardTest, PicksTheLargestMemoryOutsideIntel)
{
    const DefaultCase& c = GetParam();
    for (const auto& [name, memory] : c.cards)
        cards.push_back({name, memory, {{true, false, {}, {1920, 1080}}}});
    GraphicsCardChoice choice(c.before);
    uint64_t changes = choice.getNumChanges();
    EXPECT_TRUE(choice.selectDefaultCard());
    EXPECT_EQ(choice.getValue(), juce::String(c.expected));
    EXPECT_EQ(choice.getNumChanges() - changes, juce::String(c.before) == c.expected ? 0u : 1u);
    EXPECT_EQ(deinitialized.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, DefaultCardTest,
    ::testing::Values(
        DefaultCase{"intelSkippedForLessMemory", {{"Intel(R) UHD Graphics 630", 1024}, {"Radeon", 512}}, "", "Radeon"},
        DefaultCase{"everyCaseOfIntel", {{"INTEL HD", 1}, {"Mobile inTeL", 2}}, "old", "old"},
        DefaultCase{"firstOfEquals", {{"A", 256}, {"B", 256}}, "", "A"},
        DefaultCase{"strictlyLarger", {{"A", 256}, {"B", 257}}, "", "B"},
        DefaultCase{"noMemoryKnown", {{"llvmpipe", 0}}, "", "llvmpipe"}, DefaultCase{"noCards", {}, "old", "old"},
        DefaultCase{"unchangedNotifiesNothing", {{"A", 1}}, "A", "A"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each question opens its own environment: questions asked on two threads
// at once share no display-environment state.
TEST_F(CardChoiceTest, QuestionsOnTwoThreadsShareNothing)
{
    cards = {{"Intel HD", 4096, {{true, false, {}, {1920, 1080}}}},
             {"Radeon", 2048, {{false, false, {}, {1920, 1080}}, {true, false, {1920, 0}, {1280, 720}}}}};
    constexpr int rounds = 100;
    auto ask = [](bool& allRight) {
        for (int i = 0; i < rounds; ++i)
        {
            GraphicsCardChoice choice;
            int32_t x = 0, y = 0;
            uint64_t width = 0, height = 0;
            allRight = allRight && choice.selectDefaultCard() && choice.getValue() == "Radeon"
                       && choice.getChosenCardIndex() == 1 && choice.getChosenOutputArea(x, y, width, height)
                       && x == 1920 && width == 1280;
        }
    };
    bool first = true, second = true;
    std::thread other(ask, std::ref(second));
    ask(first);
    other.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(platformMade.load(), 6 * rounds);
    EXPECT_EQ(deinitialized.load(), 6 * rounds);
    EXPECT_EQ(environmentsDestroyed.load(), 6 * rounds);
}

TEST(CardChoiceOutputs, AnOutputIsActiveWhenPluggedOrForced)
{
    std::vector<std::string> log;
    kedid::test::FakeGraphicsCard card(log, "card", 0);
    EXPECT_FALSE(GraphicsCardChoice::hasActiveOutput(card));
    card.addOutput("a", false);
    EXPECT_FALSE(GraphicsCardChoice::hasActiveOutput(card));
    card.addOutput("b", false).forced = true;
    EXPECT_TRUE(GraphicsCardChoice::hasActiveOutput(card));
    card.outputs[1]->forced = false;
    card.outputs[0]->plugged = true;
    EXPECT_TRUE(GraphicsCardChoice::hasActiveOutput(card));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
