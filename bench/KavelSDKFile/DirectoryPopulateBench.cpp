// A media folder of many files brought up to date, as the data thread does at
// start: listed and typed file by file without a directory cache, restored
// from a valid cache (the folder's time unchanged) with one.
#include "common/SharedLibraries.h"

#include <KavelSDK/File/CompositeFile.h>
#include <KavelSDK/File/KavelSDKFileLibrary.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>

#include <sys/stat.h>

namespace
{
struct Libraries
{
    Libraries()
    {
        benchlibraries::declareTopLibraryOnce("Graphics", graphics::createGraphicsLibrary);
        benchlibraries::declareTopLibraryOnce("File", [] { return new kavel::KavelSDKFileLibrary(); });
    }
};

// A folder of n files of a few kinds, with its cache folder already made
// (making it would change the folder's time), and a valid cache beside it.
struct MediaFolder
{
    explicit MediaFolder(int n)
    {
        static Libraries libraries;
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-populate-bench-" + juce::String(n));
        folder.deleteRecursively();
        folder.getChildFile(".kavel").createDirectory();
        const char* extensions[] = {".txt", ".png", ".wav", ".mov", ".dat"};
        for (int i = 0; i < n; ++i)
            folder.getChildFile("file" + juce::String(i).paddedLeft('0', 6) + extensions[i % 5]).replaceWithText("x");
        time = folder.getLastModificationTime();
        qix::ExecutionContext silent;
        kavel::Directory directory(folder);
        directory.ensureIsUpToDate();
        directory.getCache().save(silent);
        folder.setLastModificationTime(time);
        cache = folder.getChildFile(".kavel/cache.dat");
        cache.loadFileAsData(cacheBytes);
    }
    ~MediaFolder() { folder.deleteRecursively(); }

    void useCache(bool with)
    {
        if (with)
            cache.replaceWithData(cacheBytes.getData(), cacheBytes.getSize());
        else
            cache.deleteFile();
        folder.setLastModificationTime(time);
    }

    juce::File folder, cache;
    juce::Time time;
    juce::MemoryBlock cacheBytes;
};

MediaFolder& folderOf(int n)
{
    static std::map<int, std::unique_ptr<MediaFolder>> folders;
    auto& entry = folders[n];
    if (entry == nullptr)
        entry = std::make_unique<MediaFolder>(n);
    return *entry;
}

void bringUpToDate(benchmark::State& state, bool withCache)
{
    MediaFolder& media = folderOf(static_cast<int>(state.range(0)));
    media.useCache(withCache);
    for (auto _ : state)
    {
        kavel::Directory directory(media.folder);
        directory.ensureIsUpToDate();
        if (directory.getNumChildren() != state.range(0))
            state.SkipWithError("wrong number of children");
        benchmark::DoNotOptimize(directory.getNumChildren());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The baseline: the same folder walked with the standard library, each entry
// looked at with stat, as any listing must do at least.
void RawWalkWithStat(benchmark::State& state)
{
    MediaFolder& media = folderOf(static_cast<int>(state.range(0)));
    const std::filesystem::path path(media.folder.getFullPathName().toStdString());
    for (auto _ : state)
    {
        int64_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(path))
        {
            struct stat info
            {
            };
            if (::stat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode))
                ++files;
        }
        benchmark::DoNotOptimize(files);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void PopulateWithoutCache(benchmark::State& state)
{
    bringUpToDate(state, false);
}

void PopulateFromValidCache(benchmark::State& state)
{
    bringUpToDate(state, true);
}
} // namespace

BENCHMARK(RawWalkWithStat)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(PopulateWithoutCache)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(PopulateFromValidCache)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
