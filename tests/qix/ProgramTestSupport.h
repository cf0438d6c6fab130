#pragma once

#include <qix/core/ExecutionContext.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace runtime_test
{
// A per-user data directory of its own for as long as it lives.
class TemporaryDataHome
{
public:
    TemporaryDataHome()
    {
        directory = juce::File::getSpecialLocation(juce::File::tempDirectory)
                        .getChildFile("kavel-runtime-test-" + juce::String::toHexString(juce::Random().nextInt64()));
        directory.createDirectory();
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            previous = old, hadPrevious = true;
        setenv("XDG_DATA_HOME", directory.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryDataHome()
    {
        if (hadPrevious)
            setenv("XDG_DATA_HOME", previous.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        directory.deleteRecursively();
    }

    TemporaryDataHome(const TemporaryDataHome&) = delete;
    TemporaryDataHome& operator=(const TemporaryDataHome&) = delete;

    juce::File directory;

private:
    std::string previous;
    bool hadPrevious = false;
};

// Every event a context passes on, as one text each.
struct RecordingView : qix::ExecutionContextView
{
    explicit RecordingView(std::vector<juce::String>& target, bool* deletedFlag = nullptr)
        : events(target), deleted(deletedFlag)
    {
    }
    ~RecordingView() override
    {
        if (deleted != nullptr)
            *deleted = true;
    }

    void enterScope(const juce::String& name) override { events.push_back("enter " + name); }
    void leaveScope() override { events.push_back("leave"); }
    void asked(const juce::String& q, const juce::String& a, bool canceled) override
    {
        events.push_back("asked " + q + " " + a + (canceled ? " canceled" : ""));
    }
    void warning(const juce::String& text) override { events.push_back("warning " + text); }
    void error(const juce::String& text) override { events.push_back("error " + text); }
    void information(const juce::String& text) override { events.push_back("information " + text); }

    std::vector<juce::String>& events;
    bool* deleted = nullptr;
};

// Whether the text starts with a time prefix "yyyy/mm/dd hh:mm:ss\t".
inline bool hasTimePrefix(const std::string& line)
{
    static const std::string shape = "0000/00/00 00:00:00\t";
    if (line.size() < shape.size())
        return false;
    for (size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == '0' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != shape[i])
            return false;
    return true;
}

// The lines of a log file without their time prefixes; fails the test when a
// line lacks its prefix or a line end is not "\r\n".
inline std::vector<std::string> readLogLines(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    const std::string text(static_cast<const char*>(bytes.getData()), bytes.getSize());
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;)
    {
        const size_t end = text.find("\r\n", start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        EXPECT_EQ(line.find('\n'), std::string::npos) << "bare line end in: " << line;
        if (hasTimePrefix(line))
            line = line.substr(20);
        else
            ADD_FAILURE() << "no time prefix: " << line;
        lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    return lines;
}

// "Name (1.234 ms)" -> "Name (# ms)", so that timed lines compare exactly.
inline std::string maskTimes(const std::string& line)
{
    const std::string end = " ms)";
    if (line.size() < end.size() || line.compare(line.size() - end.size(), end.size(), end) != 0)
        return line;
    const size_t open = line.rfind(" (");
    if (open == std::string::npos)
        return line;
    return line.substr(0, open) + " (#" + end;
}

inline std::vector<std::string> maskTimes(std::vector<std::string> lines)
{
    for (auto& l : lines)
        l = maskTimes(l);
    return lines;
}
} // namespace runtime_test
