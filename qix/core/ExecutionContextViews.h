#pragma once

#include <qix/core/ExecutionContext.h>

#include <vector>

namespace qix
{
// Renders scopes and reports as indented lines: two spaces per open scope,
// "\r\n" line ends, and the time each scope took on its closing line (or on
// its title line when nothing was written inside it).
class TextExecutionContextView : public ExecutionContextView
{
public:
    TextExecutionContextView() = default;

    void enterScope(const juce::String& name) override;
    void leaveScope() override;
    void asked(const juce::String& question, const juce::String& answer, bool canceled) override;
    void warning(const juce::String& text) override;
    void error(const juce::String& text) override;
    void information(const juce::String& text) override;

    virtual void writeLine(const juce::String& text);
    virtual void write(const juce::String& text) = 0;
    virtual void flush() = 0;

    uint64_t getLevel() const noexcept { return level; }

    // Milliseconds the way a standard output stream writes a double by
    // default: 6 significant digits, the shorter notation, no trailing zeros.
    static juce::String formatMilliseconds(double milliseconds);

protected:
    // The monotonic clock behind the scope times.
    virtual double getCurrentMilliseconds() const;

    // Writes the line end that the last line still owes.
    void endPendingLine();
    void countLine() { ++lineCounts.back(); }

private:
    uint64_t level = 0;
    std::vector<uint64_t> lineCounts{0};
    std::vector<double> startTimes;
    juce::StringArray scopeNames;
    bool linePending = false;
};

// Text to the process's standard output.
class StandardOutputExecutionContextView : public TextExecutionContextView
{
public:
    void write(const juce::String& text) override;
    void flush() override;
};

// One debugger-output message per line (standard error on this platform).
class DebugOutputExecutionContextView : public TextExecutionContextView
{
public:
    void writeLine(const juce::String& text) override;
    void write(const juce::String& text) override { pendingText += text; }
    void flush() override {}

protected:
    // Where each finished line goes.
    virtual void output(const juce::String& line);

private:
    juce::String pendingText;
};
} // namespace qix
