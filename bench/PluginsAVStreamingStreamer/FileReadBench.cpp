// Reading a 64 MiB media file in the demultiplexer's 32 KiB requests through
// the unbuffered reader, its blocks read ahead by the volume's thread, beside
// a plain loop of positioned reads over the same file.
#include <Plugins/AVStreaming/Streamer/FileReader.h>
#include <Plugins/AVStreaming/Streamer/StorageDeviceManager.h>

#include <platform/BlockFiles.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr uint64_t fileSize = 64 * 1048576;
constexpr uint64_t blockSize = 1048576;
constexpr int32_t requestSize = 32768;

// The file, made once for the run in the system's temporary folder and
// removed at its end.
struct BenchmarkFile
{
    BenchmarkFile() : file(juce::File::createTempFile(".bin"))
    {
        std::vector<char> bytes(blockSize);
        juce::Random random(64);
        juce::FileOutputStream out(file);
        for (uint64_t written = 0; written < fileSize; written += blockSize)
        {
            random.fillBitsRandomly(bytes.data(), bytes.size());
            out.write(bytes.data(), bytes.size());
        }
    }
    ~BenchmarkFile() { file.deleteFile(); }

    juce::File file;
};

const juce::File& benchmarkFile()
{
    static const BenchmarkFile made;
    return made.file;
}

void UnbufferedReaderWithReadAhead(benchmark::State& state)
{
    const juce::File& file = benchmarkFile();
    std::vector<char> bytes(requestSize);
    for (auto _ : state)
    {
        auto buffer =
            std::make_shared<kavel::FileBlockStreamBuffer>(file, blockSize, fileSize / blockSize, 10, 20, false);
        kavel::UnbufferedFileReader reader(buffer);
        if (!reader.open(file.getFullPathName()))
        {
            state.SkipWithError("the file does not open");
            return;
        }
        kavel::StorageDeviceManagers::getInstance().registerBuffer(buffer);
        int64_t total = 0;
        for (int32_t got; (got = reader.read(bytes.data(), requestSize)) > 0;)
            total += got;
        reader.close();
        benchmark::DoNotOptimize(total);
    }
    kavel::StorageDeviceManagers::deleteInstance();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize));
}
BENCHMARK(UnbufferedReaderWithReadAhead)->Unit(benchmark::kMillisecond)->UseRealTime();

void PlainPositionedReads(benchmark::State& state)
{
    const juce::File& file = benchmarkFile();
    std::vector<char> bytes(requestSize);
    for (auto _ : state)
    {
        const int fd = platform::openBlockFile(file.getFullPathName().toStdString(), false);
        int64_t total = 0;
        for (int64_t got; (got = platform::readBlockFileAt(fd, bytes.data(), requestSize, total)) > 0;)
            total += got;
        platform::closeBlockFile(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize));
}
BENCHMARK(PlainPositionedReads)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
