#include "kedid/EdidTestSupport.h"
#include "kedid/FakeEnvironment.h"

#include <kedid/GraphicsEnvironment.h>

#include <gtest/gtest.h>

#include <sstream>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace kedid;
using kedid::test::FakeDeviceOutput;
using kedid::test::FakeEnvironment;

namespace
{
// Two cards: card 0 with two displays side by side and one unused connector,
// card 1 with one display.
class OutputConfigurationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The arrangement search reports what it finds on the standard output.
        testing::internal::CaptureStdout();
        auto made = std::make_unique<FakeEnvironment>();
        environment = made.get();
        auto& first = made->addCard("first");
        first.addOutput("left", true, {0, 0});
        first.addOutput("right", true, {1920, 0});
        first.addOutput("unused", false, {0, 0}, {0, 0});
        made->addCard("second").addOutput("projector", true, {3840, 0});
        holder = std::make_unique<GraphicsEnvironment>(GraphicsEnvironment::EnvironmentFactories{
            nullptr, [&made]() -> std::unique_ptr<ConcreteGraphicsEnvironment> { return std::move(made); }});
        juce::String error;
        ASSERT_TRUE(holder->initialize(error, true));
    }
    void TearDown() override
    {
        holder->deinitialize();
        testing::internal::GetCapturedStdout();
    }

    FakeDeviceOutput& output(size_t card, size_t index) { return *environment->cards[card]->outputs[index]; }

    std::vector<OutputConfiguration> currentConfigurations()
    {
        std::vector<OutputConfiguration> configurations;
        for (size_t c = 0; c < environment->cards.size(); ++c)
            for (size_t o = 0; o < environment->cards[c]->outputs.size(); ++o)
                configurations.emplace_back(static_cast<int32_t>(c), static_cast<int32_t>(o), output(c, o));
        return configurations;
    }

    std::vector<std::string> callsTo(const std::string& what) const
    {
        std::vector<std::string> calls;
        for (const auto& entry : environment->log)
            if (entry.find(what) != std::string::npos)
                calls.push_back(entry);
        return calls;
    }

    FakeEnvironment* environment = nullptr;
    std::unique_ptr<GraphicsEnvironment> holder;
};

std::string textOf(const OutputConfiguration& configuration)
{
    std::ostringstream stream;
    stream << configuration;
    return stream.str();
}
} // namespace

TEST_F(OutputConfigurationTest, AnEmptyListChangesNothing)
{
    std::vector<OutputConfiguration> configurations;
    juce::String error = "as it was";
    EXPECT_TRUE(holder->applyOutputConfigurations(configurations, error, 1));
    EXPECT_EQ(error, "as it was");
    EXPECT_TRUE(environment->log.empty());
}

TEST_F(OutputConfigurationTest, ActiveOutputsAreArrangedAndTheOneAtTheOriginIsPrimary)
{
    auto configurations = currentConfigurations();
    juce::String error;
    ASSERT_TRUE(holder->applyOutputConfigurations(configurations, error, 1)) << error;
    // Three 1920 x 1080 outputs: a full column beats a row that is too wide
    // and a grid with a hole.
    const Arrangement& arrangement = holder->getCurrentArrangement();
    EXPECT_EQ(arrangement.width, 1920u);
    EXPECT_EQ(arrangement.height, 3240u);
    ASSERT_EQ(arrangement.bounds.size(), 3u);
    EXPECT_EQ(arrangement.bounds[0].id, 0);
    EXPECT_EQ(arrangement.bounds[1].id, 1);
    EXPECT_EQ(arrangement.bounds[2].id, 10);
    EXPECT_EQ(output(0, 1).position, (Position{0, 1080}));
    EXPECT_EQ(output(1, 0).position, (Position{0, 2160}));
    EXPECT_EQ(callsTo("setPrimary"), (std::vector<std::string>{"card0/output0 setPrimary"}));
    // The unused connector gets no bound and no move.
    EXPECT_TRUE(callsTo("card0/output2").empty());
    // Every configuration of an active output is read back.
    EXPECT_EQ(configurations[3].position, (Position{0, 2160}));
    EXPECT_EQ(callsTo("applyDisplaySettings").size(), 2u);
    EXPECT_EQ(callsTo("updateOutputs").size(), 2u);
}

TEST_F(OutputConfigurationTest, ApplyingTheSameListTwiceMovesNothingTheSecondTime)
{
    auto configurations = currentConfigurations();
    juce::String error;
    ASSERT_TRUE(holder->applyOutputConfigurations(configurations, error, 1));
    environment->log.clear();
    ASSERT_TRUE(holder->applyOutputConfigurations(configurations, error, 1));
    EXPECT_TRUE(callsTo("setPosition").empty());
    EXPECT_TRUE(callsTo("applyDisplaySettings").empty());
    // Still read back from the outputs.
    configurations[3].position = {5, 5};
    ASSERT_TRUE(holder->applyOutputConfigurations(configurations, error, 1));
    EXPECT_EQ(configurations[3].position, (Position{0, 2160}));
}

TEST_F(OutputConfigurationTest, OutputsOfAnExcludedCardAreMovedAwayAndItsFirstOutputMadePrimary)
{
    environment->cards[1]->excludeFromArrangement();
    auto configurations = currentConfigurations();
    juce::String error;
    ASSERT_TRUE(holder->applyOutputConfigurations(configurations, error, 1));
    EXPECT_EQ(output(1, 0).position, (Position{-(3840 + 1920), -1080}));
    ASSERT_EQ(holder->getCurrentArrangement().bounds.size(), 2u);
    // The arranged outputs first, the excluded card's primary last.
    const auto primaries = callsTo("setPrimary");
    ASSERT_EQ(primaries.size(), 2u);
    EXPECT_EQ(primaries.back(), "card1/output0 setPrimary");
    // Display settings: included cards first.
    EXPECT_EQ(callsTo("applyDisplaySettings"),
              (std::vector<std::string>{"card0 applyDisplaySettings", "card1 applyDisplaySettings"}));
}

TEST_F(OutputConfigurationTest, EdidsAreForcedWithTheirConnectionAndReleased)
{
    auto configurations = currentConfigurations();
    configurations[0].forcedEdid = true;
    configurations[0].edid = kedid::test::monitorEdid();
    configurations[0].connectionType = 12;
    output(0, 1).forced = true;
    configurations[1].forcedEdid = false;
    juce::String error;
    ASSERT_TRUE(holder->applyOutputConfigurations(configurations, error, 1));
    EXPECT_EQ(callsTo("setConnectionType"), (std::vector<std::string>{"card0/output0 setConnectionType 12"}));
    EXPECT_EQ(callsTo("forceEdid"), (std::vector<std::string>{"card0/output0 forceEdid KAVEL TEST 3"}));
    EXPECT_EQ(callsTo("removeForcedEdid"), (std::vector<std::string>{"card0/output1 removeForcedEdid"}));
    EXPECT_TRUE(configurations[0].forcedEdid);
    EXPECT_EQ(configurations[0].edid.getName(), "KAVEL TEST");

    // Nothing to do the second time.
    environment->log.clear();
    ASSERT_TRUE(holder->applyOutputConfigurations(configurations, error, 1));
    EXPECT_TRUE(callsTo("forceEdid").empty());
    EXPECT_TRUE(callsTo("removeForcedEdid").empty());
}

TEST_F(OutputConfigurationTest, AFailingOutputStepFailsTheWholeButTheOthersGoOn)
{
    auto configurations = currentConfigurations();
    configurations[0].resolution = {1280, 720};
    configurations[3].resolution = {1280, 720};
    output(0, 0).failure = "mode refused";
    juce::String error;
    EXPECT_FALSE(holder->applyOutputConfigurations(configurations, error, 1));
    EXPECT_EQ(output(1, 0).resolution, (Resolution{1280, 720}));
    EXPECT_FALSE(holder->getCurrentArrangement().bounds.empty());
    // The unused connector is neither plugged nor forced: no mode change.
    configurations[2].resolution = {800, 600};
    configurations[2].refreshRate = 60.0f;
    environment->log.clear();
    holder->applyOutputConfigurations(configurations, error, 1);
    EXPECT_TRUE(callsTo("card0/output2").empty());
}

TEST_F(OutputConfigurationTest, AFailedDisplaySettingsStepRecordsNoArrangement)
{
    environment->cards[1]->applyFailure = "settings refused";
    auto configurations = currentConfigurations();
    juce::String error;
    EXPECT_FALSE(holder->applyOutputConfigurations(configurations, error, 1));
    EXPECT_EQ(error, "settings refused");
    // The arrangement the outputs had before, not the one found.
    EXPECT_EQ(holder->getCurrentArrangement().width, 5760u);
    EXPECT_EQ(holder->getCurrentArrangement().boundsSorted, 0);
}

TEST_F(OutputConfigurationTest, ASearchThatFindsNothingIsNoFailure)
{
    output(0, 0).resolution = {9000, 1080};
    auto configurations = currentConfigurations();
    juce::String error;
    EXPECT_TRUE(holder->applyOutputConfigurations(configurations, error, 1));
    EXPECT_EQ(error, ArrangementMessages::tooWide);
    EXPECT_TRUE(callsTo("setPosition").empty());
}

TEST_F(OutputConfigurationTest, SameOutputSizesIgnoreOrderAndPlace)
{
    auto configurations = currentConfigurations();
    juce::String error;
    ASSERT_TRUE(holder->applyOutputConfigurations(configurations, error, 1));
    Arrangement other;
    other.bounds = {Bound(uint64_t{1920}, uint64_t{1080}, 5, nullptr),
                    Bound(uint64_t{1920}, uint64_t{1080}, 6, nullptr),
                    Bound(uint64_t{1920}, uint64_t{1080}, 7, nullptr)};
    EXPECT_TRUE(holder->hasSameOutputSizes(other));
    other.bounds.push_back(Bound(uint64_t{1280}, uint64_t{720}, 8, nullptr));
    EXPECT_FALSE(holder->hasSameOutputSizes(other));
}

TEST(OutputConfiguration, TextFormHasFourLinesUnlessPluggedOrForced)
{
    OutputConfiguration configuration;
    configuration.adapterIndex = 1;
    configuration.outputIndex = 2;
    EXPECT_EQ(textOf(configuration), "Adapter Index: 1\nOutput Index: 2\nPlugged: 0\nForced Edid: 0\n");
    configuration.plugged = true;
    configuration.refreshRate = 59.94f;
    configuration.resolution = {1920, 1080};
    configuration.position = {-1920, 0};
    configuration.connectionType = 12;
    EXPECT_EQ(textOf(configuration), "Adapter Index: 1\nOutput Index: 2\nPlugged: 1\nForced Edid: 0\n"
                                     "Frequency: 59.94\nResolution: 1920 x 1080\nPosition: -1920 : 0\n"
                                     "Edid Name: <Bad EDID>\nConnetion Type: 12\n");
    EXPECT_EQ(configuration.getBoundId(), 12);
    EXPECT_EQ(OutputConfiguration().getBoundId(), -11);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
