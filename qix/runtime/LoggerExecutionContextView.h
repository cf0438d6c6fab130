#pragma once

#include <qix/core/ExecutionContextViews.h>

namespace qix
{
// A text view whose lines go, each prefixed with the time, into a log file of
// the program's data directory. The view never waits for the disk: it hands
// its text to the program, whose logger thread writes it.
class LoggerExecutionContextView : public TextExecutionContextView
{
public:
    // Fixes the file "<program> <branch> <name> <start time>.txt" in the
    // "logs" directory, deletes an older file of that name and writes the header.
    explicit LoggerExecutionContextView(const juce::String& name);
    // Writes the closing line and closes the file.
    ~LoggerExecutionContextView() override;

    void writeLine(const juce::String& text) override;
    void write(const juce::String& text) override;
    void flush() override;

    const juce::String& getFilePath() const noexcept { return filePath; }

    static constexpr const char* helloBanner = "-------------------------- hello ------------------------------";
    static constexpr const char* byeBanner = "------------------------- bye ---------------------------------";
    static constexpr const char* dashLine = "---------------------------------------------------------------";

private:
    juce::String filePath;
};
} // namespace qix
