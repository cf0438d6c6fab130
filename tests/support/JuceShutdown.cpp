#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

namespace
{
// Text rendering warms up JUCE's font caches, which an application deletes at
// its shutdown; the test program does the same once every test has run.
class JuceShutdown : public ::testing::Environment
{
public:
    void TearDown() override { juce::DeletedAtShutdown::deleteAll(); }
};

[[maybe_unused]] ::testing::Environment* const juceShutdown = ::testing::AddGlobalTestEnvironment(new JuceShutdown());
} // namespace
