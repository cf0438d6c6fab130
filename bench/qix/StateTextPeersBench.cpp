// The state text format against the two JSON libraries most often held up as
// the measure: RapidJSON (the fastest widely used DOM parser) and
// nlohmann::json (the most widely used convenient one). All three read and
// write the same generated tree of more than 10 MB, the state text once and
// the JSON once, in one run, so that their ratios come from one machine state.
//
// The memory figures count the heap as glibc lays it out (each block with its
// header, from malloc_usable_size), through a counting operator new and a
// counting RapidJSON allocator; buffer bytes, which all three hold alike, are
// small in the tree and left out.
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>
#include <qix/core/StateTextParser.h>
#include <qix/core/StateTextWriter.h>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <malloc.h>
#include <new>
#include <string>

//==============================================================================
// Heap accounting for the whole benchmark program.
namespace heap
{
std::atomic<int64_t> live{0};
std::atomic<int64_t> peak{0};
// Counting costs time: it is on only while memory is measured, so that the
// timed runs see the plain allocator.
std::atomic<bool> counting{false};

void added(void* block)
{
    if (block == nullptr || !counting.load(std::memory_order_relaxed))
        return;
    // The block as glibc holds it: its usable bytes and the size word in front.
    const auto bytes = static_cast<int64_t>(malloc_usable_size(block) + sizeof(size_t));
    const int64_t now = live.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    int64_t highest = peak.load(std::memory_order_relaxed);
    while (now > highest && !peak.compare_exchange_weak(highest, now, std::memory_order_relaxed))
    {
    }
}

void removed(void* block)
{
    if (block != nullptr && counting.load(std::memory_order_relaxed))
        live.fetch_sub(static_cast<int64_t>(malloc_usable_size(block) + sizeof(size_t)), std::memory_order_relaxed);
}

void* allocate(std::size_t size)
{
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr)
        throw std::bad_alloc();
    added(block);
    return block;
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    void* block =
        std::aligned_alloc(static_cast<std::size_t>(alignment), (size + static_cast<std::size_t>(alignment) - 1)
                                                                    & ~(static_cast<std::size_t>(alignment) - 1));
    if (block == nullptr)
        throw std::bad_alloc();
    added(block);
    return block;
}

void release(void* block) noexcept
{
    removed(block);
    std::free(block);
}

// The heap above what was live when a measurement began.
struct Span
{
    int64_t base = live.load();
    Span()
    {
        peak.store(base);
        counting.store(true);
    }
    ~Span() { counting.store(false); }
    Span(const Span&) = delete;
    Span& operator=(const Span&) = delete;
    int64_t peakAbove() const { return peak.load() - base; }
    int64_t liveAbove() const { return live.load() - base; }
};

// RapidJSON's base allocator, counted like operator new.
class CountingAllocator
{
public:
    static const bool kNeedFree = true;
    void* Malloc(size_t size)
    {
        if (size == 0)
            return nullptr;
        void* block = std::malloc(size);
        added(block);
        return block;
    }
    void* Realloc(void* original, size_t, size_t newSize)
    {
        if (newSize == 0)
        {
            Free(original);
            return nullptr;
        }
        removed(original);
        void* block = std::realloc(original, newSize);
        added(block != nullptr ? block : original);
        return block;
    }
    static void Free(void* block)
    {
        removed(block);
        std::free(block);
    }
};
} // namespace heap

void* operator new(std::size_t size)
{
    return heap::allocate(size);
}
void* operator new[](std::size_t size)
{
    return heap::allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return heap::allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return heap::allocateAligned(size, alignment);
}
void operator delete(void* block) noexcept
{
    heap::release(block);
}
void operator delete[](void* block) noexcept
{
    heap::release(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    heap::release(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    heap::release(block);
}
void operator delete(void* block, std::align_val_t) noexcept
{
    heap::release(block);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    heap::release(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    heap::release(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    heap::release(block);
}

namespace
{
using RapidDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<heap::CountingAllocator>,
                               heap::CountingAllocator>;
using RapidWriter = rapidjson::Writer<rapidjson::StringBuffer>;

//==============================================================================
// The generated tree: elements as documents hold them, each a tagged map with
// a uid and a version, holding reals in every form the writer produces,
// strings with escapes, nested maps and lists, a buffer, a weak pointer, an
// owned child and a void.
class Generator
{
public:
    qix::StatePtr makeTree(int elements)
    {
        qix::StatePtr items = new qix::State();
        items->reserveVariables(elements);
        for (int i = 0; i < elements; ++i)
        {
            qix::StatePtr pointer = new qix::State();
            pointer->setOwnedPointer(makeElement(i));
            items->addUnnamedVariable(pointer);
        }
        qix::StatePtr root = new qix::State();
        root->addVariable("format", new qix::State(int64_t(3)));
        root->addVariable("items", items);
        return root;
    }

    int64_t getBufferBytes() const noexcept { return static_cast<int64_t>(bufferBytes.size()); }
    const std::string& getBinary() const noexcept { return bufferBytes; }

private:
    uint64_t seed = 0x2545f4914f6cdd1dull;
    std::string bufferBytes;

    uint64_t next()
    {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    }
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }

    qix::StatePtr real(double value) { return new qix::State(value); }
    qix::StatePtr integer(int64_t value) { return new qix::State(value); }
    qix::StatePtr text(const juce::String& value) { return new qix::State(value); }

    qix::StatePtr makeElement(int i)
    {
        static const auto* elementTag = qix::readClassExpression("Element");
        static const auto* childTag = qix::readClassExpression("Placement");

        qix::StatePtr element = new qix::State();
        element->setClassExpression(elementTag);
        element->setUid(0x10000u + static_cast<uint64_t>(i));
        element->version = 2;
        element->addVariable(
            "name", text("Element \"" + juce::String(i) + "\" from C:\\media\\clip" + juce::String(i) + ".mov"));

        qix::StatePtr position = new qix::State();
        position->addVariable("x", real(std::round(unit() * 4000.0) / 4.0)); // 123.25
        position->addVariable("y", real((unit() - 0.5) * 1e-6));             // -2.5e-07
        position->addVariable("z", real(unit() * 1e15));                     // 1e+14 form
        element->addVariable("position", position);

        qix::StatePtr size = new qix::State();
        size->addVariable("width", integer(1280 + i % 640));
        size->addVariable("height", integer(-720 - i % 360));
        element->addVariable("size", size);

        element->addVariable("opacity", real(unit()));                   // twelve digits
        element->addVariable("scale", real(static_cast<double>(i % 7))); // "3." form
        element->addVariable("offset", real(-0.0));
        qix::StatePtr limits = new qix::State();
        limits->addUnnamedVariable(real(DBL_MAX));
        limits->addUnnamedVariable(real(-DBL_MAX));
        limits->addUnnamedVariable(real(i % 97 == 0 ? std::numeric_limits<double>::quiet_NaN() : 1e20));
        element->addVariable("limits", limits);
        element->addVariable("enabled", new qix::State(i % 3 != 0));

        qix::StatePtr weights = new qix::State();
        for (int w = 0; w < 6; ++w)
            weights->addUnnamedVariable(real(unit() * 2.0 - 1.0));
        element->addVariable("weights", weights);

        qix::StatePtr tags = new qix::State();
        tags->addUnnamedVariable(text("layer"));
        tags->addUnnamedVariable(text("path\\with \"quotes\"\tand a tab"));
        element->addVariable("tags", tags);

        const int bytes = 4 + i % 13;
        for (int b = 0; b < bytes; ++b)
            bufferBytes.push_back(static_cast<char>(next()));
        element->addVariable("samples", qix::StatePtr(new qix::State()));
        element->getVariableState(element->getNumVariables() - 1)
            .setBuffer(static_cast<uint64_t>(bytes), bufferBytes.data() + bufferBytes.size() - bytes, true);

        element->addVariable("previous", qix::State::makeWeakPointer(i > 0 ? element->getUid() - 1 : 0));

        qix::StatePtr placement = new qix::State();
        placement->setClassExpression(childTag);
        placement->setUid(0x900000u + static_cast<uint64_t>(i));
        placement->addVariable("level", integer(i % 5));
        placement->addVariable("ratio", real(-0.25));
        placement->addVariable("note", text(""));
        qix::StatePtr owned = new qix::State();
        owned->setOwnedPointer(placement);
        element->addVariable("placement", owned);
        element->addVariable("unused", qix::StatePtr(new qix::State()));
        return element;
    }
};

int64_t countNodes(const qix::State& state)
{
    int64_t count = 1;
    if (state.getKind() == qix::State::Kind::OwnedPointer && state.getPointedState() != nullptr)
        count += countNodes(*state.getPointedState());
    for (int i = 0; i < state.getNumVariables(); ++i)
        count += countNodes(state.getVariableState(i));
    return count;
}

// The same tree as JSON: a map as an object (its tag, uid and version as the
// first members), a list as an array, a buffer as [offset, size], pointers as
// texts; a real that the state text cannot hold (NaN) as 0.
class JsonConverter
{
public:
    explicit JsonConverter(RapidWriter& w) : writer(w) {}

    void write(const qix::State& state)
    {
        using Kind = qix::State::Kind;
        const bool labelled = state.getClassExpression() != nullptr || state.getUid() != 0 || state.version != 0;
        const bool named = state.getNumVariables() > 0 && state.getVariableEntry(0).name.isNotEmpty();
        if (labelled || (state.getKind() == Kind::Variables && named))
        {
            writer.StartObject();
            label(state);
            if (state.getKind() == Kind::Variables && named)
            {
                for (int i = 0; i < state.getNumVariables(); ++i)
                {
                    writer.Key(state.getVariableEntry(i).name.toRawUTF8());
                    write(state.getVariableState(i));
                }
            }
            else
            {
                writer.Key("value");
                value(state);
            }
            writer.EndObject();
            return;
        }
        value(state);
    }

private:
    RapidWriter& writer;
    uint64_t binaryPosition = 0;

    void label(const qix::State& state)
    {
        if (auto* tag = state.getClassExpression())
        {
            writer.Key("class");
            writer.String(qix::State(tag).toString().toRawUTF8());
        }
        if (state.getUid() != 0)
        {
            writer.Key("uid");
            writer.String(qix::formatStateUid(state.getUid()).toRawUTF8());
        }
        if (state.version != 0)
        {
            writer.Key("version");
            writer.Int(state.version);
        }
    }

    void value(const qix::State& state)
    {
        using Kind = qix::State::Kind;
        switch (state.getKind())
        {
            case Kind::Boolean: writer.Bool(state.getBoolean()); return;
            case Kind::Integer: writer.Int64(state.getInteger()); return;
            case Kind::Real: writer.Double(std::isfinite(state.getReal()) ? state.getReal() : 0.0); return;
            case Kind::String: {
                const auto& s = state.getString();
                writer.String(s.toRawUTF8(), static_cast<rapidjson::SizeType>(s.getNumBytesAsUTF8()));
                return;
            }
            case Kind::WeakPointer:
            case Kind::OwnedPointer:
                if (state.getKind() == Kind::OwnedPointer && state.getPointedState() != nullptr)
                    write(*state.getPointedState());
                else
                    writer.String(qix::formatStateUid(state.getWeakPointerUid()).toRawUTF8());
                return;
            case Kind::Variables:
                writer.StartArray();
                for (int i = 0; i < state.getNumVariables(); ++i)
                    write(state.getVariableState(i));
                writer.EndArray();
                return;
            case Kind::Buffer:
                writer.StartArray();
                writer.Uint64(binaryPosition);
                writer.Uint64(state.getBuffer().size);
                writer.EndArray();
                binaryPosition += state.getBuffer().size;
                return;
            case Kind::ClassExpression:
            case Kind::NativePointer:
            case Kind::Void: writer.Null(); return;
        }
    }
};

struct Corpus
{
    qix::StatePtr tree;
    int64_t nodes = 0;
    std::string stateText;
    // The same text as the string type of the code base: the parser reads it
    // where it lies.
    juce::String stateTextString;
    std::string binary;
    std::string json;

    Corpus()
    {
        // About 700 bytes of text per element: 15,000 elements pass 10 MB.
        Generator generator;
        tree = generator.makeTree(15000);
        nodes = countNodes(*tree);

        juce::MemoryOutputStream text, side;
        qix::StateTextWriter writer(text, &side);
        writer.write(*tree);
        text << "\n";
        stateText.assign(static_cast<const char*>(text.getData()), text.getDataSize());
        stateTextString = juce::String::fromUTF8(stateText.data(), static_cast<int>(stateText.size()));
        binary.assign(static_cast<const char*>(side.getData()), side.getDataSize());

        rapidjson::StringBuffer buffer;
        RapidWriter jsonWriter(buffer);
        JsonConverter(jsonWriter).write(*tree);
        json.assign(buffer.GetString(), buffer.GetSize());
    }
};

const Corpus& corpus()
{
    static const Corpus instance;
    return instance;
}

// The State that the parser reads from the corpus; the whole text is checked
// to have been read (the parser refuses a text with anything left over).
qix::StatePtr parseStateText(const juce::String& text, const std::string& binary)
{
    qix::ExecutionContext silent;
    juce::MemoryInputStream side(binary.data(), binary.size(), false);
    qix::StateTextParser parser(text, "Corpus", silent, &side);
    return parser.parseState(true);
}

int64_t poolBytes()
{
    const auto pool = qix::State::getPoolCounters();
    return static_cast<int64_t>((pool.chunksMade - pool.chunksReturned) * pool.chunkBytes);
}

void checkParsed(benchmark::State& state, bool complete)
{
    if (!complete)
        state.SkipWithError("the text did not parse completely");
}

void sizeCounters(benchmark::State& state, size_t textBytes)
{
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(textBytes));
    state.counters["nodes"] = static_cast<double>(corpus().nodes);
    state.counters["textMB"] = static_cast<double>(textBytes) / 1e6;
}

//==============================================================================
// One parse each, counting the heap: the peak above what was live before (the
// input text is already there for all three) and what the parsed tree keeps.
// These run first, before any other parse: States come from a pool that keeps
// its memory, and a later parse would find it there.
// The State pool takes its chunks from the system, past operator new: they
// are counted apart and added (`pooled`, the chunks made meanwhile).
void memoryCounters(benchmark::State& state, const heap::Span& span, int64_t kept, int64_t pooled = 0)
{
    kept += pooled;
    state.counters["peakMB"] = static_cast<double>(span.peakAbove() + pooled) / 1e6;
    state.counters["treeMB"] = static_cast<double>(kept) / 1e6;
    state.counters["bytesPerNode"] = static_cast<double>(kept) / static_cast<double>(corpus().nodes);
}

void stateTextParseMemory(benchmark::State& state)
{
    const auto& c = corpus();
    for (auto _ : state)
    {
        qix::StatePtr parsed;
        const auto poolBefore = poolBytes();
        heap::Span span;
        parsed = parseStateText(c.stateTextString, c.binary);
        checkParsed(state, parsed != nullptr);
        memoryCounters(state, span, span.liveAbove(), poolBytes() - poolBefore);
    }
}
BENCHMARK(stateTextParseMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void rapidjsonParseMemory(benchmark::State& state)
{
    const auto& c = corpus();
    for (auto _ : state)
    {
        RapidDocument document;
        heap::Span span;
        document.Parse<rapidjson::kParseFullPrecisionFlag>(c.json.data(), c.json.size());
        checkParsed(state, !document.HasParseError());
        memoryCounters(state, span, span.liveAbove());
    }
}
BENCHMARK(rapidjsonParseMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void nlohmannParseMemory(benchmark::State& state)
{
    const auto& c = corpus();
    for (auto _ : state)
    {
        nlohmann::json document;
        heap::Span span;
        document = nlohmann::json::parse(c.json, nullptr, false);
        checkParsed(state, !document.is_discarded());
        memoryCounters(state, span, span.liveAbove());
    }
}
BENCHMARK(nlohmannParseMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
//==============================================================================
void stateTextParse(benchmark::State& state)
{
    const auto& c = corpus();
    bool complete = true;
    qix::StatePtr parsed;
    for (auto _ : state)
    {
        // The tree of the previous round goes here, as RapidJSON's and
        // nlohmann's documents go at the end of theirs.
        parsed = parseStateText(c.stateTextString, c.binary);
        complete = complete && parsed != nullptr;
        benchmark::DoNotOptimize(parsed);
    }
    checkParsed(state, complete && countNodes(*parsed) == c.nodes);
    sizeCounters(state, c.stateText.size());
}
BENCHMARK(stateTextParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void rapidjsonParse(benchmark::State& state)
{
    const auto& c = corpus();
    bool complete = true;
    for (auto _ : state)
    {
        RapidDocument document;
        document.Parse<rapidjson::kParseFullPrecisionFlag>(c.json.data(), c.json.size());
        complete = complete && !document.HasParseError();
        benchmark::DoNotOptimize(document);
    }
    checkParsed(state, complete);
    sizeCounters(state, c.json.size());
}
BENCHMARK(rapidjsonParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void nlohmannParse(benchmark::State& state)
{
    const auto& c = corpus();
    bool complete = true;
    for (auto _ : state)
    {
        auto document = nlohmann::json::parse(c.json, nullptr, false);
        complete = complete && !document.is_discarded();
        benchmark::DoNotOptimize(document);
    }
    checkParsed(state, complete);
    sizeCounters(state, c.json.size());
}
BENCHMARK(nlohmannParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void stateTextWrite(benchmark::State& state)
{
    const auto& c = corpus();
    size_t written = 0;
    for (auto _ : state)
    {
        // Room for the whole text, as RapidJSON's buffer gets below: the
        // growth of an output buffer is no part of the writer.
        juce::MemoryOutputStream text(c.stateText.size() + 1), side;
        qix::StateTextWriter writer(text, &side);
        writer.write(*c.tree);
        text << "\n";
        written = text.getDataSize();
        benchmark::DoNotOptimize(text.getData());
    }
    if (written != c.stateText.size())
        state.SkipWithError("the writer wrote a different text");
    sizeCounters(state, c.stateText.size());
}
BENCHMARK(stateTextWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void rapidjsonWrite(benchmark::State& state)
{
    const auto& c = corpus();
    RapidDocument document;
    document.Parse<rapidjson::kParseFullPrecisionFlag>(c.json.data(), c.json.size());
    for (auto _ : state)
    {
        rapidjson::StringBuffer buffer(nullptr, c.json.size() + 1);
        RapidWriter writer(buffer);
        document.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
    sizeCounters(state, c.json.size());
}
BENCHMARK(rapidjsonWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void nlohmannWrite(benchmark::State& state)
{
    const auto& c = corpus();
    const auto document = nlohmann::json::parse(c.json);
    for (auto _ : state)
    {
        auto text = document.dump();
        benchmark::DoNotOptimize(text.data());
    }
    sizeCounters(state, c.json.size());
}
BENCHMARK(nlohmannWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
