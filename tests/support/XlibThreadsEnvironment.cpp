#include <platform/XlibThreads.h>

#include <gtest/gtest.h>

namespace
{
// Test programs link GoogleTest's own main, so the call that a program makes
// first thing in main happens here, while the program is being initialized:
// before any test, and before JUCE, opens an X connection.
class XlibThreadsEnvironment : public ::testing::Environment
{
public:
    XlibThreadsEnvironment() { platform::initializeXlibThreads(); }
};

[[maybe_unused]] ::testing::Environment* const xlibThreads =
    ::testing::AddGlobalTestEnvironment(new XlibThreadsEnvironment());
} // namespace
