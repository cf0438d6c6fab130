#pragma once

#include <graphics/GLEntryPoints.h>

#include <juce_core/juce_core.h>

namespace qix
{
class ExecutionContext;
}

namespace graphics
{
class GLFunctions;

// The driver's debug messages, one line each on the debugger output
// (standard error on this platform). Both do nothing without
// GL_ARB_debug_output.
void enableDebugOutput(GLFunctions& functions);
void disableDebugOutput(GLFunctions& functions);

// The callback enableDebugOutput installs. It may run on a driver thread: it
// touches no shared state and writes only to standard error.
void GLAPIENTRY debugMessageCallback(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                                     const GLchar* message, const void* userParameter);
// The line the callback writes, without its end of line.
juce::String formatDebugMessage(GLenum source, GLenum type, GLenum severity, const char* message);

// One line of a shader compile or program link log, in the driver form
// "0(<line>) : error <code>: <text>" (or " : warning ").
struct InfoLogLine
{
    // Negative when the line is not in that form; 0 for a code that does not
    // start with "C"; otherwise the number after the "C".
    int result = -1;
    bool isError = false;
    // The line number as the log writes it, and its value.
    juce::String lineNumberText;
    int lineNumber = 0;
    // The text with its first letter in upper case, then " (<code>)".
    juce::String message;
};
InfoLogLine parseInfoLogLine(const juce::String& line);

// Reports a compile or link log line by line, at most 100 lines.
void reportInfoLog(const juce::String& log, qix::ExecutionContext& context);
} // namespace graphics
