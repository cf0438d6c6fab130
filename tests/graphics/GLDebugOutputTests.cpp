#include "FakeGL.h"
#include "GraphicsTestSupport.h"

#include <graphics/GLDebugOutput.h>
#include <graphics/GLFunctions.h>

#include <qix/core/ExecutionContext.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using graphicstest::FakeGL;

namespace
{
struct ParseCase
{
    const char* line;
    int result;
    bool isError;
    const char* lineNumber;
    const char* message;
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.line;
}

ParseCase rejected(const char* line)
{
    return {line, -1, false, "", ""};
}

class InfoLogParseTest : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(InfoLogParseTest, ReadsTheDriverForm)
{
    const ParseCase& c = GetParam();
    const graphics::InfoLogLine parsed = graphics::parseInfoLogLine(c.line);
    EXPECT_EQ(parsed.result, c.result);
    if (c.result < 0)
        return;
    EXPECT_EQ(parsed.isError, c.isError);
    EXPECT_EQ(parsed.lineNumberText, juce::String(c.lineNumber));
    EXPECT_EQ(parsed.message, juce::String(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, InfoLogParseTest,
    ::testing::Values(ParseCase{"0(12) : error C0000: syntax error, unexpected '}'", 0, true, "12",
                                "Syntax error, unexpected '}' (C0000)"},
                      ParseCase{"0(3) : warning W7: implicit cast", 0, false, "3", "Implicit cast (W7)"},
                      ParseCase{"0(8) : error C1008: undefined variable \"y\"", 1008, true, "8",
                                "Undefined variable \"y\" (C1008)"},
                      ParseCase{"0(40) : warning C7527: OpenGL requires constant indexes", 7527, false, "40",
                                "OpenGL requires constant indexes (C7527)"},
                      ParseCase{"0(1) : error Cx: odd code", 0, true, "1", "Odd code (Cx)"},
                      // Not the driver form.
                      rejected("0:3(36): error: `y' undeclared"), rejected("0:5(2): warning: `x' used uninitialized"),
                      rejected("error: linking with uncompiled/unsuccessfully compiled shader"),
                      rejected("1(12) : error C0000: other file"), rejected("0(12 : error C0000: no bracket"),
                      rejected("0(12) : fatal C0000: unknown kind"), rejected("0(12) : error C0000 no separator"),
                      rejected("0(12) : error : empty code"), rejected("0(12) : error C0000: "), rejected("")));

class InfoLogReportTest : public ::testing::Test
{
protected:
    InfoLogReportTest() { context.addView(new graphicstest::Messages(errors, warnings)); }

    juce::StringArray errors;
    juce::StringArray warnings;
    qix::ExecutionContext context;
};

TEST_F(InfoLogReportTest, ReportsEachLineAsErrorOrWarning)
{
    graphics::reportInfoLog("0(12) : error C0000: syntax error\n"
                            "0(3) : warning W7: implicit cast\n"
                            "0(4) : warning C7530: driver chatter\n"
                            "0(5) : error C7527: more chatter\n"
                            "0(6) : error C1503: undefined variable\n"
                            "\n"
                            "Fragment info\n"
                            "-------------\n",
                            context);
    EXPECT_EQ(errors, juce::StringArray(
                          {"Syntax error (C0000) at line 12", "Undefined variable (C1503) code: 1503 at line 6"}));
    EXPECT_EQ(warnings, juce::StringArray({"Implicit cast (W7) at line 3"}));
}

// Mesa writes "0:line(column): error: text": none of it is lost, every line
// goes out word for word as an error, its warnings too.
TEST_F(InfoLogReportTest, LinesOfOtherDriversAreReportedWordForWordAsErrors)
{
    const juce::StringArray mesaLines{
        "0:3(36): error: `y' undeclared", "0:3(2): error: operands to arithmetic operators must be numeric",
        "0:7(14): warning: `v' used uninitialized", "error: linking with uncompiled/unsuccessfully compiled shader"};
    graphics::reportInfoLog(mesaLines.joinIntoString("\n"), context);
    EXPECT_EQ(errors, mesaLines);
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(InfoLogReportTest, ReportsAtMostAHundredLines)
{
    struct Case
    {
        int lines;
        bool endsWithNewLine;
        int reported;
        const char* truncation;
    };
    for (const Case& c : {Case{150, true, 100, "[Truncated 50 other error message lines...]"},
                          Case{150, false, 100, "[Truncated 50 other error message lines...]"},
                          Case{101, false, 100, "[Truncated 1 other error message lines...]"},
                          Case{100, true, 100, nullptr}, Case{3, false, 3, nullptr}})
    {
        errors.clear();
        juce::StringArray lines;
        for (int i = 0; i < c.lines; ++i)
            lines.add("line " + juce::String(i));
        graphics::reportInfoLog(lines.joinIntoString("\n") + (c.endsWithNewLine ? "\n" : ""), context);
        const int expected = c.reported + (c.truncation != nullptr ? 1 : 0);
        ASSERT_EQ(errors.size(), expected) << c.lines;
        EXPECT_EQ(errors[0], "line 0");
        EXPECT_EQ(errors[c.reported - 1], "line " + juce::String(c.reported - 1));
        if (c.truncation != nullptr)
        {
            EXPECT_EQ(errors[expected - 1], c.truncation);
        }
    }
}

TEST_F(InfoLogReportTest, HeadersAndEmptyLogsReportNothing)
{
    for (const char* log : {"", "\n", "Fragment info\n----------\n", "Fragment info\r\n-----------------\r\n"})
        graphics::reportInfoLog(log, context);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(warnings.isEmpty());
}

struct DebugMessageCase
{
    GLenum source;
    GLenum type;
    GLenum severity;
    const char* text;
};

TEST(GLDebugOutput, NamesSourcesTypesAndSeverities)
{
    for (const DebugMessageCase& c : {
             DebugMessageCase{GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_ERROR, GL_DEBUG_SEVERITY_HIGH, "OpenGL Error High m"},
             DebugMessageCase{GL_DEBUG_SOURCE_WINDOW_SYSTEM, GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR,
                              GL_DEBUG_SEVERITY_MEDIUM, "Windows Deprecated behavior Medium m"},
             DebugMessageCase{GL_DEBUG_SOURCE_SHADER_COMPILER, GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR, GL_DEBUG_SEVERITY_LOW,
                              "Shader Compiler Undefined behavior Low m"},
             DebugMessageCase{GL_DEBUG_SOURCE_THIRD_PARTY, GL_DEBUG_TYPE_PORTABILITY, GL_DEBUG_SEVERITY_NOTIFICATION,
                              "Third Party Portability Other m"},
             DebugMessageCase{GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_PERFORMANCE, 0,
                              "Application Performance Other m"},
             DebugMessageCase{GL_DEBUG_SOURCE_OTHER, GL_DEBUG_TYPE_MARKER, GL_DEBUG_SEVERITY_HIGH,
                              "Other Other High m"},
         })
        EXPECT_EQ(graphics::formatDebugMessage(c.source, c.type, c.severity, "m"), juce::String(c.text));
}

// The debugger output of this platform is standard error; no execution
// context hears of it (the callback may run on a driver thread).
TEST(GLDebugOutput, TheCallbackWritesOneLineToStandardError)
{
    juce::StringArray errors, warnings;
    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    auto* view = new graphicstest::Messages(errors, warnings);
    context.addView(view);
    ::testing::internal::CaptureStderr();
    graphics::debugMessageCallback(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_PERFORMANCE, 7, GL_DEBUG_SEVERITY_MEDIUM, 5,
                                   "slow path", nullptr);
    graphics::debugMessageCallback(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_ERROR, 8, GL_DEBUG_SEVERITY_HIGH, 0, nullptr,
                                   nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "OpenGL Performance Medium slow path\nOpenGL Error High \n");
    context.removeView(view); // deletes it
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(warnings.isEmpty());
}

TEST(GLDebugOutput, InstalledOnlyWithTheExtension)
{
    FakeGL fake;
    graphics::GLFunctions table(fake.entries);
    graphics::enableDebugOutput(table);
    graphics::disableDebugOutput(table);
    EXPECT_EQ(fake.count("DebugMessageControl") + fake.count("DebugMessageCallbackARB"), 0u);

    fake.extensions.insert("GL_ARB_debug_output");
    table.resetStateCache();
    fake.calls.clear();
    graphics::enableDebugOutput(table);
    ASSERT_EQ(fake.calls.size(), 3u);
    EXPECT_EQ(fake.calls[1].name, "DebugMessageControl");
    EXPECT_EQ(fake.calls[1].arguments, (std::vector<double>{GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, 0, GL_TRUE}));
    EXPECT_EQ(fake.calls[2].name, "DebugMessageCallbackARB");
    EXPECT_EQ(fake.debugCallback, &graphics::debugMessageCallback);

    graphics::disableDebugOutput(table);
    EXPECT_EQ(fake.debugCallback, nullptr);
}

// Drivers before OpenGL 4.3 may lack the core control entry point: the
// extension's own one enables the messages, and the callback is installed
// in any case.
TEST(GLDebugOutput, InstallsTheCallbackWithoutTheCoreControlEntryPoint)
{
    FakeGL fake;
    fake.extensions.insert("GL_ARB_debug_output");
    graphics::GLEntryPoints entries = fake.entries;
    entries.DebugMessageControl = nullptr;
    graphics::GLFunctions table(entries);
    graphics::enableDebugOutput(table);
    EXPECT_EQ(fake.count("DebugMessageControlARB"), 1u);
    EXPECT_EQ(fake.debugCallback, &graphics::debugMessageCallback);

    entries.DebugMessageControlARB = nullptr;
    table.setEntryPoints(entries);
    fake.debugCallback = nullptr;
    graphics::enableDebugOutput(table);
    EXPECT_EQ(fake.debugCallback, &graphics::debugMessageCallback);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
