// Loads arbitrary bytes as the directory cache ".kavel/cache.dat" of a folder
// holding two files and a subfolder, then lists the folder as its up-to-date
// check would and writes the cache back. Whatever the cache says, every
// restored child lies directly inside the folder, and a listing leaves
// exactly the folder's three entries.
//
//   cp -r fuzz/corpus/KavelSDK_DirectoryCacheFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_KavelSDK_DirectoryCacheFuzzer -max_len=4096 /some/work/corpus
#include "FuzzFolder.h"

#include <KavelSDK/File/CompositeFile.h>
#include <KavelSDK/File/KavelSDKFileLibrary.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
struct Setup
{
    Setup()
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(graphics::createGraphicsLibrary());
        qix::TopLevelLibrary::getInstance().addSubLibrary(new kavel::KavelSDKFileLibrary());
        folder.getChildFile("sub").createDirectory();
        folder.getChildFile("a.txt").replaceWithText("text");
        folder.getChildFile("b.bin2").replaceWithText("data");
        folder.getChildFile(".kavel").createDirectory();
    }
    fuzzsupport::FuzzFolder run{"kavel-cache-fuzz-"};
    const juce::File& folder = run.folder;
};

Setup& setup()
{
    static Setup s;
    return s;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const juce::File& folder = setup().folder;
    const juce::File cache = folder.getChildFile(".kavel/cache.dat");
    const juce::Time time = folder.getLastModificationTime();
    cache.replaceWithData(data, size);
    cache.getSiblingFile("cache.dat.bin").deleteFile();
    folder.setLastModificationTime(time);

    qix::ExecutionContext silent;
    {
        kavel::Directory directory(folder);
        directory.getCache().ensureLoaded(silent);
        for (int i = 0; i < directory.getNumChildren(); ++i)
            if (kavel::File* child = directory.getChild(i);
                child == nullptr || child->nativeFile.getValue().getParentDirectory() != folder)
                std::abort();
        directory.populate(silent);
        if (directory.getNumChildren() != 3)
            std::abort();
        directory.getCache().save(silent);
    }
    return 0;
}
