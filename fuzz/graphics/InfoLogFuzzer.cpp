// Feeds arbitrary text to the reader of shader compile and link logs, as a
// driver's log would reach it: line by line through the parser, then the
// whole log through the report, which must stay within its line limit.
//
//   cp -r fuzz/corpus/graphics_InfoLogFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_graphics_InfoLogFuzzer -max_len=8192 /some/work/corpus
#include <graphics/GLDebugOutput.h>

#include <qix/ExecutionContext.h>

#include <cstdint>
#include <cstdlib>

namespace
{
// Counts what the report sends, so that a report beyond its limit shows.
class Counter : public qix::ExecutionContextView
{
public:
    explicit Counter(int& count) : entries(count) {}
    void information(const juce::String&) override { ++entries; }
    void warning(const juce::String&) override { ++entries; }
    void error(const juce::String&) override { ++entries; }

private:
    int& entries;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* bytes = reinterpret_cast<const char*>(data);
    if (size > 1 << 20 || !juce::CharPointer_UTF8::isValidString(bytes, static_cast<int>(size)))
        return 0;
    const juce::String log = juce::String::fromUTF8(bytes, static_cast<int>(size));

    juce::StringArray lines;
    lines.addTokens(log, "\n", "");
    for (const auto& line : lines)
    {
        const graphics::InfoLogLine parsed = graphics::parseInfoLogLine(line);
        if (parsed.result >= 0 && parsed.message.isEmpty() && parsed.lineNumberText.isEmpty())
            std::abort();
    }

    int entries = 0;
    qix::ExecutionContext context;
    context.addView(new Counter(entries));
    graphics::reportInfoLog(log, context);
    // At most 100 lines, and one note of the lines left out.
    if (entries > 101)
        std::abort();
    return 0;
}
