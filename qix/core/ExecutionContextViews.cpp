#include <qix/core/ExecutionContextViews.h>

#include <platform/Process.h>

#include <cstdio>
#include <locale>
#include <sstream>

namespace qix
{
juce::String TextExecutionContextView::formatMilliseconds(double milliseconds)
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << milliseconds;
    return juce::String(stream.str());
}

double TextExecutionContextView::getCurrentMilliseconds() const
{
    return platform::getMillisecondCounterHiRes();
}

void TextExecutionContextView::endPendingLine()
{
    if (!linePending)
        return;
    write("\r\n");
    linePending = false;
}

void TextExecutionContextView::writeLine(const juce::String& text)
{
    endPendingLine();
    countLine();
    for (uint64_t i = 0; i < level; ++i)
        write("  ");
    write(text.replace("\n", "\r\n"));
    flush();
    linePending = true;
}

void TextExecutionContextView::enterScope(const juce::String& name)
{
    scopeNames.add(name);
    writeLine(name);
    ++level;
    lineCounts.push_back(0);
    startTimes.push_back(getCurrentMilliseconds());
}

void TextExecutionContextView::leaveScope()
{
    if (level == 0 || startTimes.empty())
        return;
    --level;
    const juce::String elapsed = formatMilliseconds(getCurrentMilliseconds() - startTimes.back());
    const juce::String name = scopeNames[scopeNames.size() - 1];
    if (lineCounts.back() == 0)
    {
        // The title line is still pending: the time goes at its end.
        write(" (" + elapsed + " ms)");
        flush();
    }
    else if (name.isNotEmpty())
        writeLine("Done " + name + " (" + elapsed + " ms)");
    else
        writeLine("Done (" + elapsed + " ms)");
    scopeNames.remove(scopeNames.size() - 1);
    startTimes.pop_back();
    lineCounts.pop_back();
}

void TextExecutionContextView::asked(const juce::String& question, const juce::String& answer, bool canceled)
{
    writeLine("Asked: " + question + " => " + (canceled ? juce::String("Canceled") : answer));
}

void TextExecutionContextView::warning(const juce::String& text)
{
    writeLine("Warning: " + text);
}

void TextExecutionContextView::error(const juce::String& text)
{
    writeLine("Error: " + text);
}

void TextExecutionContextView::information(const juce::String& text)
{
    writeLine("Information: " + text);
}

void StandardOutputExecutionContextView::write(const juce::String& text)
{
    const char* bytes = text.toRawUTF8();
    std::fwrite(bytes, 1, text.getNumBytesAsUTF8(), stdout);
}

void StandardOutputExecutionContextView::flush()
{
    std::fflush(stdout);
}

void DebugOutputExecutionContextView::writeLine(const juce::String& text)
{
    countLine();
    juce::String line;
    std::swap(line, pendingText);
    for (uint64_t i = 0; i < getLevel(); ++i)
        line << "  ";
    line << text;
    output(line);
}

void DebugOutputExecutionContextView::output(const juce::String& line)
{
    const juce::String withEnd = line + "\n";
    std::fwrite(withEnd.toRawUTF8(), 1, withEnd.getNumBytesAsUTF8(), stderr);
}
} // namespace qix
