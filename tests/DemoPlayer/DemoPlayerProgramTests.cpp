#include <DemoPlayer/Application.h>
#include <DemoPlayer/KavelDemoPlayerProgram.h>

#include <qix/runtime/CrashHandler.h>
#include <qix/runtime/LoggerExecutionContextView.h>
#include <qix/runtime/LoggerThread.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// Exceptions that escape a message callback are caught by the framework and
// recorded next to the executable; the process goes on.
TEST(DemoPlayerApplication, RecordsAnExceptionTheFrameworkCaught)
{
    const juce::File crashLog = qix::getCrashLogFile();
    const bool existed = crashLog.existsAsFile();
    const juce::String before = existed ? crashLog.loadFileAsString() : juce::String();
    // The shell is made as the framework's main routine makes it.
    const auto previousCreate = juce::JUCEApplicationBase::createInstance;
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    {
        auto application = std::make_unique<kavel::Application>(new kavel::KavelDemoPlayerProgram());
        EXPECT_EQ(application->getApplicationName(), "Kavel Demo Player");
        EXPECT_EQ(application->getApplicationVersion(), "0.0.0");
        auto* messages = juce::MessageManager::getInstance();
        juce::MessageManager::callAsync([] { throw std::runtime_error("boom"); });
        bool ranAfter = false;
        juce::MessageManager::callAsync([&] { ranAfter = true; });
        for (int i = 0; i < 100 && !ranAfter; ++i)
            messages->runDispatchLoopUntil(10);
        EXPECT_TRUE(ranAfter);
    }
    juce::MessageManager::deleteInstance();
    juce::DeletedAtShutdown::deleteAll();
    juce::JUCEApplicationBase::createInstance = previousCreate;

    const juce::String added = crashLog.loadFileAsString().substring(before.length());
    EXPECT_TRUE(added.startsWith("exception at ")) << added;
    // "exception at <framework source>:<line> 'boom'"
    EXPECT_TRUE(added.startsWith("exception at ")) << added;
    EXPECT_TRUE(added.endsWith(" 'boom'\n")) << added;
    EXPECT_TRUE(added.upToFirstOccurrenceOf(" 'boom'", false, false)
                    .fromLastOccurrenceOf(":", false, false)
                    .containsOnly("0123456789"))
        << added;
    EXPECT_EQ(added.indexOfChar('\n'), added.length() - 1) << added;
    if (existed)
        crashLog.replaceWithText(before);
    else
        crashLog.deleteFile();
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
