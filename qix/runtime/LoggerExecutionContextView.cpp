#include <qix/runtime/LoggerExecutionContextView.h>

#include <qix/runtime/LoggerThread.h>
#include <qix/runtime/Program.h>
#include <qix/values/Time.h>

namespace qix
{
LoggerExecutionContextView::LoggerExecutionContextView(const juce::String& name)
{
    Program* program = getProgram();
    if (program == nullptr)
        return;
    const juce::File directory = program->getDataDirectory("logs");
    const juce::File file = directory.getChildFile(program->getName() + " " + program->getBranchText() + " " + name
                                                   + " " + Time::now().toFileNameText() + ".txt");
    filePath = file.getFullPathName();
    // A run that starts in the same minute as an earlier one replaces its file.
    file.deleteFile();

    const SoftwareVersion& version = program->getSoftwareVersion();
    writeLine(helloBanner);
    writeLine("Program: " + program->getName() + ", launched at " + program->getStartTimeText());
    writeLine("Branch: " + program->getBranchText() + " version: " + version.toString() + "."
              + version.revisionString.getValue());
    writeLine(dashLine);
}

LoggerExecutionContextView::~LoggerExecutionContextView()
{
    writeLine(byeBanner);
    if (Program* program = getProgram())
        program->closeLog(filePath);
}

void LoggerExecutionContextView::writeLine(const juce::String& text)
{
    endPendingLine();
    if (Program* program = getProgram())
        program->writeLog(filePath, Time::now().toString() + "\t");
    TextExecutionContextView::writeLine(text);
}

void LoggerExecutionContextView::write(const juce::String& text)
{
    if (Program* program = getProgram())
        program->writeLog(filePath, text);
}

void LoggerExecutionContextView::flush()
{
    if (Program* program = getProgram())
        program->flushLog(filePath);
}
} // namespace qix
