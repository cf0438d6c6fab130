#include "kedid/FakeEnvironment.h"

#include <kedid/GraphicsEnvironment.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace kedid;
using kedid::test::FakeEnvironment;
using kedid::test::FakeFactories;

namespace
{
std::unique_ptr<FakeEnvironment> twoCards()
{
    auto environment = std::make_unique<FakeEnvironment>();
    environment->addCard("Intel(R) UHD Graphics 630", 128).addOutput("eDP-1", true);
    environment->addCard("NVIDIA GeForce RTX 3080", 10).addOutput("DP-1", false);
    return environment;
}

std::unique_ptr<FakeEnvironment> failing(const char* message)
{
    auto environment = std::make_unique<FakeEnvironment>();
    environment->initializeSucceeds = false;
    environment->initializeFailure = message;
    return environment;
}

juce::String nameOf(GraphicsCard* card)
{
    juce::String name;
    return card != nullptr ? card->getName(name) : juce::String("<none>");
}
} // namespace

TEST(GraphicsEnvironment, PlatformOnlyNeverMakesTheVendorEnvironment)
{
    FakeFactories factories{twoCards, twoCards};
    GraphicsEnvironment holder(factories.get());
    juce::String error = "left from before";
    ASSERT_TRUE(holder.initialize(error, true));
    EXPECT_EQ(factories.vendorMade, 0);
    EXPECT_EQ(factories.platformMade, 1);
    EXPECT_EQ(error, "");
    EXPECT_EQ(holder.getNumGraphicsCards(), 2u);
    EXPECT_TRUE(holder.deinitialize());
}

TEST(GraphicsEnvironment, TheVendorEnvironmentIsTriedFirstAndItsFailureForgotten)
{
    FakeFactories factories{[] { return failing("No Support of AMD Display Library (for Station Outputs)"); },
                            twoCards};
    GraphicsEnvironment holder(factories.get());
    juce::String error;
    ASSERT_TRUE(holder.initialize(error, false));
    EXPECT_EQ(factories.vendorMade, 1);
    EXPECT_EQ(factories.platformMade, 1);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(holder.deinitialize());

    // A working vendor environment is kept, and the error text left alone.
    FakeFactories vendorWorks{twoCards, twoCards};
    GraphicsEnvironment vendorHolder(vendorWorks.get());
    error = "left from before";
    ASSERT_TRUE(vendorHolder.initialize(error, false));
    EXPECT_EQ(vendorWorks.platformMade, 0);
    EXPECT_EQ(error, "left from before");
    EXPECT_TRUE(vendorHolder.deinitialize());
}

TEST(GraphicsEnvironment, WhenEveryAttemptFailsNothingIsHeld)
{
    FakeFactories factories{[] { return failing("vendor says no"); }, [] { return failing(""); }};
    GraphicsEnvironment holder(factories.get());
    juce::String error;
    EXPECT_FALSE(holder.initialize(error, false));
    EXPECT_EQ(error, "vendor says no");
    EXPECT_FALSE(holder.isInitialized());
    EXPECT_EQ(holder.getNumGraphicsCards(), 0u);
    EXPECT_EQ(holder.getGraphicsCard(0), nullptr);
    EXPECT_EQ(holder.findGraphicsCard("", true), nullptr);
    EXPECT_EQ(holder.findGraphicsCardIndex("anything"), -1);
    EXPECT_FALSE(holder.printDisplayInformation());
    EXPECT_FALSE(holder.deinitialize());
}

TEST(GraphicsEnvironment, ASecondInitializeChangesNothing)
{
    FakeFactories factories{nullptr, twoCards};
    GraphicsEnvironment holder(factories.get());
    juce::String error;
    ASSERT_TRUE(holder.initialize(error, true));
    EXPECT_FALSE(holder.initialize(error, true));
    EXPECT_EQ(error, "already initialized");
    EXPECT_EQ(factories.platformMade, 1);
    EXPECT_EQ(holder.getNumGraphicsCards(), 2u);
    EXPECT_TRUE(holder.deinitialize());
    EXPECT_FALSE(holder.deinitialize());
}

TEST(GraphicsEnvironment, CardsAreFoundByTheirExactName)
{
    FakeFactories factories{nullptr, twoCards};
    GraphicsEnvironment holder(factories.get());
    juce::String error;
    ASSERT_TRUE(holder.initialize(error, true));
    EXPECT_EQ(nameOf(holder.findGraphicsCard("NVIDIA GeForce RTX 3080", false)), "NVIDIA GeForce RTX 3080");
    EXPECT_EQ(holder.findGraphicsCardIndex("NVIDIA GeForce RTX 3080"), 1);
    EXPECT_EQ(holder.findGraphicsCard("nvidia geforce rtx 3080", false), nullptr);
    EXPECT_EQ(holder.findGraphicsCardIndex("nvidia geforce rtx 3080"), -1);
    EXPECT_EQ(nameOf(holder.findGraphicsCard("", true)), "Intel(R) UHD Graphics 630");
    EXPECT_EQ(holder.findGraphicsCard("", false), nullptr);
    EXPECT_EQ(holder.getGraphicsCard(2), nullptr);
    EXPECT_TRUE(holder.printDisplayInformation());
    EXPECT_TRUE(holder.deinitialize());

    // A card named by the empty text is found by it.
    FakeFactories unnamed{nullptr, [] {
                              auto environment = twoCards();
                              environment->addCard("");
                              return environment;
                          }};
    GraphicsEnvironment unnamedHolder(unnamed.get());
    ASSERT_TRUE(unnamedHolder.initialize(error, true));
    EXPECT_EQ(unnamedHolder.findGraphicsCardIndex(""), 2);
    EXPECT_EQ(nameOf(unnamedHolder.findGraphicsCard("", true)), "");
    EXPECT_TRUE(unnamedHolder.deinitialize());

    FakeFactories none{nullptr, [] { return std::make_unique<FakeEnvironment>(); }};
    GraphicsEnvironment emptyHolder(none.get());
    ASSERT_TRUE(emptyHolder.initialize(error, true));
    EXPECT_EQ(emptyHolder.findGraphicsCard("", true), nullptr);
    EXPECT_TRUE(emptyHolder.deinitialize());
}

// Code that opens holders of its own (the card choice) runs over the factories
// set for every holder.
TEST(GraphicsEnvironment, HoldersMadeLaterUseTheFactoriesSetForAll)
{
    FakeFactories factories{nullptr, twoCards};
    {
        const ScopedEnvironmentFactories scope(factories.get());
        GraphicsEnvironment holder;
        juce::String error;
        ASSERT_TRUE(holder.initialize(error, true));
        EXPECT_EQ(holder.findGraphicsCardIndex("NVIDIA GeForce RTX 3080"), 1);
        GraphicsCard* card = holder.findGraphicsCard("Intel(R) UHD Graphics 630", false);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->getVideoMemory(), 128u);
        EXPECT_TRUE(card->getOutput(0)->isPlugged());
        EXPECT_FALSE(holder.getGraphicsCard(1)->getOutput(0)->isActive());
        EXPECT_TRUE(holder.deinitialize());
    }
    EXPECT_EQ(factories.platformMade, 1);
    // The real factories are back.
    const auto restored = GraphicsEnvironment::getDefaultFactories();
    EXPECT_TRUE(restored.vendor != nullptr);
    EXPECT_TRUE(restored.platform != nullptr);
}

TEST(GraphicsEnvironment, FactoriesCanBeReadWhileAnotherThreadSetsThem)
{
    std::atomic<bool> done{false};
    std::thread reader([&done] {
        while (!done)
        {
            GraphicsEnvironment holder;
            (void)holder;
        }
    });
    for (int i = 0; i < 200; ++i)
    {
        const ScopedEnvironmentFactories scope({nullptr, twoCards});
    }
    done = true;
    reader.join();
}

TEST(GraphicsEnvironment, ForgettingToDeinitializeStillReleasesTheEnvironment)
{
    auto* released = new int(0);
    {
        GraphicsEnvironment holder({nullptr, [released] {
                                        struct Counting : FakeEnvironment
                                        {
                                            int* count = nullptr;
                                            bool deinitialize() override
                                            {
                                                ++*count;
                                                return true;
                                            }
                                        };
                                        auto environment = std::make_unique<Counting>();
                                        environment->count = released;
                                        return std::unique_ptr<ConcreteGraphicsEnvironment>(std::move(environment));
                                    }});
        juce::String error;
        ASSERT_TRUE(holder.initialize(error, true));
    }
    EXPECT_EQ(*released, 1);
    delete released;
}
} // namespace KAVEL_TEST_UNIT
} // namespace
