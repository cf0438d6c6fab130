#include <graphics/GLDebugOutput.h>

#include <graphics/GLFunctions.h>

#include <qix/ExecutionContext.h>

#include <cstdio>

namespace graphics
{
namespace
{
const char* getSourceName(GLenum source)
{
    switch (source)
    {
        case GL_DEBUG_SOURCE_API: return "OpenGL";
        case GL_DEBUG_SOURCE_WINDOW_SYSTEM: return "Windows";
        case GL_DEBUG_SOURCE_SHADER_COMPILER: return "Shader Compiler";
        case GL_DEBUG_SOURCE_THIRD_PARTY: return "Third Party";
        case GL_DEBUG_SOURCE_APPLICATION: return "Application";
        default: return "Other";
    }
}

const char* getTypeName(GLenum type)
{
    switch (type)
    {
        case GL_DEBUG_TYPE_ERROR: return "Error";
        case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR: return "Deprecated behavior";
        case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR: return "Undefined behavior";
        case GL_DEBUG_TYPE_PORTABILITY: return "Portability";
        case GL_DEBUG_TYPE_PERFORMANCE: return "Performance";
        default: return "Other";
    }
}

const char* getSeverityName(GLenum severity)
{
    switch (severity)
    {
        case GL_DEBUG_SEVERITY_HIGH: return "High";
        case GL_DEBUG_SEVERITY_MEDIUM: return "Medium";
        case GL_DEBUG_SEVERITY_LOW: return "Low";
        default: return "Other";
    }
}

constexpr int maxReportedLogLines = 100;
// Lines the driver writes for itself, never for the shader's author.
constexpr int ignoredCodes[] = {7527, 7530};
} // namespace

void enableDebugOutput(GLFunctions& functions)
{
    if (!functions.hasDebugOutput())
        return;
    const GLEntryPoints& gl = functions.getEntryPoints();
    // Drivers offer the core control entry point only from OpenGL 4.3 (or
    // with KHR_debug); the extension's own one does the same before that.
    if (gl.DebugMessageControl != nullptr)
        gl.DebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    else if (gl.DebugMessageControlARB != nullptr)
        gl.DebugMessageControlARB(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    if (gl.DebugMessageCallbackARB != nullptr)
        gl.DebugMessageCallbackARB(&debugMessageCallback, nullptr);
}

void disableDebugOutput(GLFunctions& functions)
{
    if (!functions.hasDebugOutput())
        return;
    const GLEntryPoints& gl = functions.getEntryPoints();
    if (gl.DebugMessageCallbackARB != nullptr)
        gl.DebugMessageCallbackARB(nullptr, nullptr);
}

juce::String formatDebugMessage(GLenum source, GLenum type, GLenum severity, const char* message)
{
    return juce::String(getSourceName(source)) + " " + getTypeName(type) + " " + getSeverityName(severity) + " "
           + juce::String(juce::CharPointer_UTF8(message != nullptr ? message : ""));
}

void GLAPIENTRY debugMessageCallback(GLenum source, GLenum type, GLuint /*id*/, GLenum severity, GLsizei /*length*/,
                                     const GLchar* message, const void* /*userParameter*/)
{
    const juce::String line = formatDebugMessage(source, type, severity, message) + "\n";
    // One write per message, so that lines of several threads do not mix.
    std::fwrite(line.toRawUTF8(), 1, line.getNumBytesAsUTF8(), stderr);
}

InfoLogLine parseInfoLogLine(const juce::String& line)
{
    InfoLogLine parsed;
    if (!line.startsWith("0("))
        return parsed;
    const int close = line.indexOf(2, ")");
    if (close < 0)
        return parsed;
    parsed.lineNumberText = line.substring(2, close);
    parsed.lineNumber = parsed.lineNumberText.getIntValue();

    juce::String rest = line.substring(close + 1);
    if (rest.startsWith(" : error "))
    {
        parsed.isError = true;
        rest = rest.substring(9);
    }
    else if (rest.startsWith(" : warning "))
    {
        parsed.isError = false;
        rest = rest.substring(11);
    }
    else
    {
        return parsed;
    }

    const int separator = rest.indexOf(": ");
    if (separator < 0)
        return parsed;
    const juce::String code = rest.substring(0, separator);
    const juce::String text = rest.substring(separator + 2);
    if (code.isEmpty() || text.isEmpty())
        return parsed;

    parsed.message = text.substring(0, 1).toUpperCase() + text.substring(1) + " (" + code + ")";
    parsed.result = code.startsWith("C") ? code.substring(1).getIntValue() : 0;
    return parsed;
}

void reportInfoLog(const juce::String& log, qix::ExecutionContext& context)
{
    juce::StringArray lines;
    lines.addTokens(log, "\n", "");
    // A final end of line ends the last line; it does not start another.
    if (log.endsWith("\n"))
        lines.remove(lines.size() - 1);

    const int count = juce::jmin(lines.size(), maxReportedLogLines);
    for (int i = 0; i < count; ++i)
    {
        const juce::String& line = lines[i];
        if (line.isEmpty() || line.contains("Fragment info") || line.contains("----------"))
            continue;
        const InfoLogLine parsed = parseInfoLogLine(line);
        if (std::find(std::begin(ignoredCodes), std::end(ignoredCodes), parsed.result) != std::end(ignoredCodes))
            continue;
        if (parsed.result < 0)
        {
            // Never lost: a line in another driver's form goes out as it is.
            context.error(line);
            continue;
        }
        juce::String text = parsed.message;
        if (parsed.result > 0)
            text += " code: " + juce::String(parsed.result);
        text += " at line " + parsed.lineNumberText;
        if (parsed.isError)
            context.error(text);
        else
            context.warning(text);
    }
    if (lines.size() > maxReportedLogLines)
        context.error("[Truncated " + juce::String(lines.size() - maxReportedLogLines)
                      + " other error message lines...]");
}
} // namespace graphics
