// The state text as a user meets it, against RapidJSON and nlohmann::json on
// documents of mixed content (names, short and long strings, integers, short
// and 17-digit reals, nesting) of 1 MB and 10 MB, generated the same way on
// every run:
//
// - warm: parsed over and over in this process, from a text in memory and
//   through the file (qix::loadStateFile; the peers read the file into a
//   string and parse that). The parse alone is timed, as in the cold case;
//   the release of each tree before the next parse is reported beside it
//   (releaseMs);
// - cold: the first parse of a new process. Each case runs in processes of
//   its own (this program started again with the case in its environment);
//   the benchmark reports the median of their times as its own, the median
//   of the processor time the parse took them (cpuMs: on a loaded machine
//   the time on the clock counts waits for the processor too), and their
//   peak resident memory above where it stood before the parse (peakMB) and
//   what stays resident once the tree is released (afterReleaseMB, and of
//   that the State pool's chunks, afterReleasePoolMB);
// - writing the parsed tree, the peers writing their parsed document with
//   the same indentation.
//
// Compare ratios within one run: the machine may be shared.
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>
#include <qix/core/StateTextParser.h>
#include <qix/core/StateTextWriter.h>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
//==============================================================================
// The documents: one tree spelled twice, as state text and as JSON, token for
// token the same values.
class MixedDocument
{
public:
    explicit MixedDocument(size_t targetBytes)
    {
        open('{');
        name("elements");
        openList();
        for (int element = 0; stateText.size() < targetBytes; ++element)
        {
            separator(element);
            writeElement(element, 0);
        }
        --depth;
        newLine();
        stateText += '}';
        json += ']';
        first = false;
        close('}');
        stateText += '\n';
        json += '\n';
        stateTextString = juce::String::fromUTF8(stateText.data(), static_cast<int>(stateText.size()));
    }

    std::string stateText;
    // The same text as the string type of the code base: the parser reads it
    // where it lies, as the peers read theirs.
    juce::String stateTextString;
    std::string json;

private:
    uint64_t seed = 0x9e3779b97f4a7c15ull;
    int depth = 0;
    bool first = true;

    uint64_t next()
    {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    }
    int below(int limit) { return static_cast<int>(next() % static_cast<uint64_t>(limit)); }

    void newLine()
    {
        stateText += '\n';
        json += '\n';
        stateText.append(static_cast<size_t>(2 * depth), ' ');
        json.append(static_cast<size_t>(2 * depth), ' ');
    }
    void open(char)
    {
        stateText += '{';
        json += '{';
        ++depth;
        first = true;
    }
    void openList()
    {
        stateText += '{';
        json += '[';
        ++depth;
        first = true;
    }
    void close(char)
    {
        --depth;
        newLine();
        stateText += '}';
        json += '}';
        first = false;
    }
    void closeList()
    {
        --depth;
        stateText += '}';
        json += ']';
        first = false;
    }
    void separator(int index)
    {
        if (index > 0)
        {
            stateText += ',';
            json += ',';
        }
        newLine();
    }
    void name(const std::string& text)
    {
        if (!first)
        {
            stateText += ',';
            json += ',';
        }
        first = false;
        newLine();
        stateText += text + " = ";
        json += "\"" + text + "\": ";
    }
    void both(const std::string& text)
    {
        stateText += text;
        json += text;
    }
    void string(const std::string& text) { both("\"" + text + "\""); }

    std::string word()
    {
        static const char* const words[] = {"layer",  "opacity", "blend",  "camera", "light", "shadow", "mesh",
                                            "colour", "texture", "motion", "scene",  "cue",   "output", "screen"};
        return words[below(14)];
    }
    std::string fieldName()
    {
        static const char* const names[] = {"enabled", "label",    "mode",   "width",  "height", "angle",
                                            "speed",   "offset",   "gain",   "index",  "weight", "phase",
                                            "source",  "fallback", "target", "origin", "radius", "pivot"};
        return names[below(18)] + std::to_string(below(4));
    }
    std::string shortReal()
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%d.%d", below(2000) - 1000, below(100) * 5 % 100);
        return text;
    }
    std::string preciseReal()
    {
        // Seventeen significant digits, no exponent.
        const double value = static_cast<double>(next() >> 11) * 0x1.0p-53 * 1000.0 + 0.001;
        char text[40];
        std::snprintf(text, sizeof(text), "%.17g", value);
        std::string result = text;
        if (result.find('.') == std::string::npos)
            result += ".0";
        return result;
    }
    std::string longText()
    {
        std::string text;
        const int words = 20 + below(300);
        for (int i = 0; i < words; ++i)
        {
            if (i > 0)
                text += ' ';
            text += word();
        }
        return text;
    }

    void scalar()
    {
        switch (below(7))
        {
            case 0: both(std::to_string(static_cast<int64_t>(next() % 4000000000ull) - 2000000000)); break;
            case 1: both(std::to_string(below(100))); break;
            case 2: both(shortReal()); break;
            case 3: both(preciseReal()); break;
            case 4: string(word()); break;
            case 5: {
                const bool value = below(2) == 0;
                stateText += value ? "True" : "False";
                json += value ? "true" : "false";
                break;
            }
            default: string(word() + " " + std::to_string(below(1000))); break;
        }
    }

    void writeElement(int index, int level)
    {
        open('{');
        name("name");
        string("element " + std::to_string(index));
        name("id");
        both(std::to_string(next() % 1000000000ull));
        name("visible");
        const bool visible = below(2) == 0;
        stateText += visible ? "True" : "False";
        json += visible ? "true" : "false";
        name("position");
        open('{');
        for (const char* axis : {"x", "y", "z"})
        {
            name(axis);
            both(below(2) == 0 ? shortReal() : preciseReal());
        }
        close('}');
        name("matrix");
        openList();
        for (int i = 0; i < 16; ++i)
        {
            if (i > 0)
            {
                stateText += ", ";
                json += ", ";
            }
            both(i % 5 == 0 ? preciseReal() : shortReal());
        }
        closeList();
        const int fields = 3 + below(8);
        for (int i = 0; i < fields; ++i)
        {
            name(fieldName());
            scalar();
        }
        if (below(4) == 0)
        {
            name("description");
            string(longText());
        }
        name("tags");
        openList();
        const int tags = 1 + below(5);
        for (int i = 0; i < tags; ++i)
        {
            if (i > 0)
            {
                stateText += ", ";
                json += ", ";
            }
            string(word());
        }
        closeList();
        if (level < 3 && below(3) == 0)
        {
            name("children");
            openList();
            const int children = 1 + below(3);
            for (int i = 0; i < children; ++i)
            {
                separator(i);
                writeElement(index * 10 + i, level + 1);
            }
            --depth;
            newLine();
            stateText += '}';
            json += ']';
            first = false;
        }
        close('}');
    }
};

constexpr size_t megabyte = 1000000;

const MixedDocument& document(int megabytes)
{
    static const MixedDocument small(1 * megabyte);
    static const MixedDocument large(10 * megabyte);
    return megabytes == 1 ? small : large;
}

// The documents as files, written once per process in a directory of its own.
std::string documentFile(int megabytes, bool json)
{
    // Removed with its files when the program ends.
    struct Directory
    {
        std::string path;
        Directory()
        {
            char pattern[] = "/tmp/kavel-state-bench-XXXXXX";
            if (const char* made = ::mkdtemp(pattern))
                path = made;
        }
        ~Directory()
        {
            if (!path.empty())
                std::filesystem::remove_all(path);
        }
    };
    static const Directory made;
    const std::string directory = made.path.empty() ? std::string(".") : made.path;
    const std::string path = directory + "/document-" + std::to_string(megabytes) + (json ? "MB.json" : "MB.state");
    if (::access(path.c_str(), F_OK) != 0)
    {
        const auto& d = document(megabytes);
        std::ofstream(path, std::ios::binary) << (json ? d.json : d.stateText);
    }
    return path;
}

std::string readFile(const std::string& path)
{
    std::string content;
    if (FILE* file = std::fopen(path.c_str(), "rb"))
    {
        std::fseek(file, 0, SEEK_END);
        content.resize(static_cast<size_t>(std::ftell(file)));
        std::fseek(file, 0, SEEK_SET);
        content.resize(std::fread(content.data(), 1, content.size(), file));
        std::fclose(file);
    }
    return content;
}

//==============================================================================
// The cases, each one parse that keeps its tree until `release` is called.
enum class Reader
{
    qix,
    rapidjson,
    nlohmann
};

struct Parsed
{
    qix::StatePtr state;
    rapidjson::Document rapid;
    nlohmann::json lohmann;
    bool ok = false;
    void release()
    {
        state = nullptr;
        rapidjson::Document().Swap(rapid);
        lohmann = nlohmann::json();
    }
};

void parseStateText(const juce::String& text, Parsed& parsed)
{
    qix::ExecutionContext silent;
    qix::StateTextParser parser(text, "document", silent);
    parsed.state = parser.parseState(true);
    parsed.ok = parsed.state != nullptr;
}

void parseText(Reader reader, const std::string& text, Parsed& parsed)
{
    switch (reader)
    {
        case Reader::qix:
            parseStateText(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())), parsed);
            return;
        case Reader::rapidjson:
            parsed.rapid.Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
            parsed.ok = !parsed.rapid.HasParseError();
            return;
        case Reader::nlohmann:
            parsed.lohmann = nlohmann::json::parse(text, nullptr, false);
            parsed.ok = !parsed.lohmann.is_discarded();
            return;
    }
}

void parseFile(Reader reader, const std::string& path, Parsed& parsed)
{
    if (reader == Reader::qix)
    {
        qix::ExecutionContext silent;
        parsed.state = qix::loadStateFile(silent, juce::File(path));
        parsed.ok = parsed.state != nullptr;
        return;
    }
    parseText(reader, readFile(path), parsed);
}

//==============================================================================
// Warm: the same parse over and over. Each tree is released before the next
// parse, on the same thread, so that the next one reuses its memory; the
// release is timed apart.
void warmParse(benchmark::State& state, Reader reader, bool throughFile)
{
    const int megabytes = static_cast<int>(state.range(0));
    const bool json = reader != Reader::qix;
    const auto& text = json ? document(megabytes).json : document(megabytes).stateText;
    const auto path = documentFile(megabytes, json);
    bool ok = true;
    double releaseSeconds = 0.0;
    for (auto _ : state)
    {
        Parsed parsed;
        const auto start = std::chrono::steady_clock::now();
        if (throughFile)
            parseFile(reader, path, parsed);
        else if (reader == Reader::qix)
            parseStateText(document(megabytes).stateTextString, parsed);
        else
            parseText(reader, text, parsed);
        const auto parsedAt = std::chrono::steady_clock::now();
        ok = ok && parsed.ok;
        benchmark::DoNotOptimize(parsed);
        parsed.release();
        releaseSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - parsedAt).count();
        state.SetIterationTime(std::chrono::duration<double>(parsedAt - start).count());
    }
    if (!ok)
        state.SkipWithError("the document did not parse");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["releaseMs"] = releaseSeconds * 1e3 / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}

#define WARM_PARSE(name, reader, file)                                                                                 \
    BENCHMARK_CAPTURE(warmParse, name, reader, file)->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)
WARM_PARSE(stateTextMemory, Reader::qix, false);
WARM_PARSE(rapidjsonMemory, Reader::rapidjson, false);
WARM_PARSE(nlohmannMemory, Reader::nlohmann, false);
WARM_PARSE(stateTextFile, Reader::qix, true);
WARM_PARSE(rapidjsonFile, Reader::rapidjson, true);
WARM_PARSE(nlohmannFile, Reader::nlohmann, true);

//==============================================================================
// Cold: each case in processes of their own.
constexpr const char* coldCaseVariable = "KAVEL_STATE_COLD_CASE";
constexpr const char* coldFileVariable = "KAVEL_STATE_COLD_FILE";
constexpr const char* coldOutputVariable = "KAVEL_STATE_COLD_OUTPUT";
constexpr int coldProcesses = 5;

// Kilobytes of a line of /proc/self/status.
double statusMegabytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::strtod(line.c_str() + prefix.size(), nullptr) / 1000.0;
    return 0.0;
}

// The processor time of the whole process, in milliseconds.
double processorMilliseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double poolMegabytes()
{
    const auto pool = qix::State::getPoolCounters();
    return static_cast<double>((pool.chunksMade - pool.chunksReturned) * pool.chunkBytes) / 1e6;
}

// Runs in the child: "reader throughFile" and the file, one parse, its figures written
// to the output file as "milliseconds cpuMilliseconds peakMB afterReleaseMB afterReleasePoolMB".
void coldChild(benchmark::State& state)
{
    const char* caseText = std::getenv(coldCaseVariable);
    const char* file = std::getenv(coldFileVariable);
    const char* output = std::getenv(coldOutputVariable);
    for (auto _ : state)
    {
        if (caseText == nullptr || file == nullptr || output == nullptr)
            continue;
        int reader = 0, throughFile = 0;
        std::istringstream(caseText) >> reader >> throughFile;
        const std::string path = file;
        std::string text;
        juce::String stateText;
        if (throughFile == 0)
            text = readFile(path);
        // The file's bytes stay until the end, as for the peers: freeing a
        // block that large would change how the C library keeps the memory
        // freed later, the tree's among it.
        if (throughFile == 0 && static_cast<Reader>(reader) == Reader::qix)
            stateText = juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
        const double before = statusMegabytes("VmRSS");
        const double poolBefore = poolMegabytes();
        Parsed parsed;
        const double cpuStart = processorMilliseconds();
        const auto start = std::chrono::steady_clock::now();
        if (throughFile != 0)
            parseFile(static_cast<Reader>(reader), path, parsed);
        else if (static_cast<Reader>(reader) == Reader::qix)
            parseStateText(stateText, parsed);
        else
            parseText(static_cast<Reader>(reader), text, parsed);
        const double milliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const double cpu = processorMilliseconds() - cpuStart;
        const double peak = statusMegabytes("VmHWM") - before;
        parsed.release();
        const double after = statusMegabytes("VmRSS") - before;
        std::ofstream(output) << (parsed.ok || parsed.state != nullptr ? milliseconds : -1.0) << ' ' << cpu << ' '
                              << peak << ' ' << after << ' ' << poolMegabytes() - poolBefore << '\n';
    }
}
BENCHMARK(coldChild)->Iterations(1);

std::string ownPath()
{
    char path[4096];
    const auto length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return std::string(path, length > 0 ? static_cast<size_t>(length) : 0);
}

void coldParse(benchmark::State& state, Reader reader, bool throughFile)
{
    const int megabytes = static_cast<int>(state.range(0));
    // The files exist before the children start.
    const auto path = documentFile(megabytes, reader != Reader::qix);
    const std::string output = path + ".cold";
    std::vector<double> times, cpus, peaks, afters, poolAfters;
    for (auto _ : state)
    {
        for (int run = 0; run < coldProcesses; ++run)
        {
            std::ostringstream command;
            command << coldCaseVariable << "='" << static_cast<int>(reader) << ' ' << (throughFile ? 1 : 0) << "' "
                    << coldFileVariable << "='" << path << "' " << coldOutputVariable << "='" << output << "' '"
                    << ownPath() << "' --benchmark_filter='^coldChild/' > /dev/null 2>&1";
            std::remove(output.c_str());
            if (std::system(command.str().c_str()) != 0)
            {
                state.SkipWithError("a cold process failed");
                return;
            }
            double milliseconds = -1, cpu = 0, peak = 0, after = 0, poolAfter = 0;
            std::ifstream(output) >> milliseconds >> cpu >> peak >> after >> poolAfter;
            if (milliseconds < 0)
            {
                state.SkipWithError("the document did not parse in a cold process");
                return;
            }
            times.push_back(milliseconds);
            cpus.push_back(cpu);
            peaks.push_back(peak);
            afters.push_back(after);
            poolAfters.push_back(poolAfter);
        }
        const auto median = [](std::vector<double> values) {
            std::sort(values.begin(), values.end());
            return values[values.size() / 2];
        };
        state.SetIterationTime(median(times) / 1000.0);
        state.counters["cpuMs"] = median(cpus);
        state.counters["peakMB"] = median(peaks);
        state.counters["afterReleaseMB"] = median(afters);
        state.counters["afterReleasePoolMB"] = median(poolAfters);
    }
    std::remove(output.c_str());
}

#define COLD_PARSE(name, reader, file)                                                                                 \
    BENCHMARK_CAPTURE(coldParse, name, reader, file)                                                                   \
        ->Arg(1)                                                                                                       \
        ->Arg(10)                                                                                                      \
        ->Iterations(1)                                                                                                \
        ->UseManualTime()                                                                                              \
        ->Unit(benchmark::kMillisecond)
COLD_PARSE(stateTextMemory, Reader::qix, false);
COLD_PARSE(rapidjsonMemory, Reader::rapidjson, false);
COLD_PARSE(nlohmannMemory, Reader::nlohmann, false);
COLD_PARSE(stateTextFile, Reader::qix, true);
COLD_PARSE(rapidjsonFile, Reader::rapidjson, true);
COLD_PARSE(nlohmannFile, Reader::nlohmann, true);

//==============================================================================
// A parse error at the end of a long line: its cost must grow with the text
// alone (time per byte the same at every size), and its message stays short.
// The text is made once, in the string type the parser holds without a copy:
// copying it for each parse would time the system's page faults (a block
// above the C library's mapping threshold is mapped afresh every time), not
// the parse.
class LongestError : public qix::ExecutionContextView
{
public:
    explicit LongestError(size_t& l) : longest(l) {}
    void error(const juce::String& text) override
    {
        longest = std::max(longest, static_cast<size_t>(text.getNumBytesAsUTF8()));
    }

private:
    size_t& longest;
};

void errorAfterSiblings(benchmark::State& state)
{
    std::string text = "{";
    for (int64_t i = 0; i < state.range(0); ++i)
        text += "1, ";
    text += "1 ?}";
    const auto held = juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
    size_t longest = 0;
    for (auto _ : state)
    {
        qix::ExecutionContext counted;
        counted.addView(new LongestError(longest));
        qix::StateTextParser parser(held, "siblings", counted);
        benchmark::DoNotOptimize(parser.parseState(true));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["messageBytes"] = static_cast<double>(longest);
}
BENCHMARK(errorAfterSiblings)->Arg(1000000)->Arg(2000000)->Arg(4000000)->Unit(benchmark::kMillisecond);

void errorInUnendedString(benchmark::State& state)
{
    const std::string text = "{a = \"" + std::string(static_cast<size_t>(state.range(0)), 'x');
    const auto held = juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
    for (auto _ : state)
    {
        qix::ExecutionContext silent;
        qix::StateTextParser parser(held, "string", silent);
        benchmark::DoNotOptimize(parser.parseState(true));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(errorInUnendedString)->Arg(25000000)->Arg(50000000)->Arg(100000000)->Unit(benchmark::kMillisecond);

//==============================================================================
// Writing the parsed tree, indented as the state text is.
void writeStateText(benchmark::State& state)
{
    const auto& text = document(static_cast<int>(state.range(0))).stateText;
    Parsed parsed;
    parseStateText(document(static_cast<int>(state.range(0))).stateTextString, parsed);
    // Each side's output has room for what it writes (the writers indent
    // differently from the generated texts): growing an output buffer is no
    // part of a writer, and whether it grows in place depends on the heap.
    size_t room = 0;
    {
        juce::MemoryOutputStream out;
        qix::StateTextWriter writer(out, nullptr);
        writer.write(*parsed.state);
        room = out.getDataSize() + 1;
    }
    for (auto _ : state)
    {
        juce::MemoryOutputStream out(room);
        qix::StateTextWriter writer(out, nullptr);
        writer.write(*parsed.state);
        benchmark::DoNotOptimize(out.getData());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(writeStateText)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void writeRapidjson(benchmark::State& state)
{
    const auto& text = document(static_cast<int>(state.range(0))).json;
    Parsed parsed;
    parseText(Reader::rapidjson, text, parsed);
    size_t room = 0;
    {
        rapidjson::StringBuffer buffer;
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        writer.SetIndent(' ', 2);
        parsed.rapid.Accept(writer);
        room = buffer.GetSize() + 1;
    }
    for (auto _ : state)
    {
        rapidjson::StringBuffer buffer(nullptr, room);
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        writer.SetIndent(' ', 2);
        parsed.rapid.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(writeRapidjson)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void writeNlohmann(benchmark::State& state)
{
    const auto& text = document(static_cast<int>(state.range(0))).json;
    Parsed parsed;
    parseText(Reader::nlohmann, text, parsed);
    for (auto _ : state)
    {
        auto written = parsed.lohmann.dump(2);
        benchmark::DoNotOptimize(written.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(writeNlohmann)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
} // namespace
