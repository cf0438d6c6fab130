// Arbitrary bytes as an ".svg" file through the SVG format; when it gives a
// content, the SVG spline flattens its path (coarsely, then finely with
// edges cut and one primitive per sub-path). A refused file is reported and
// gives nothing; our code neither crashes, hangs nor leaks, and nothing the
// text names is opened: "@BAIT@" in the input stands for the path of a file
// of the harness's own folder, watched for opens, which an image link or an
// external DTD or entity may name.
//
//   cp -r fuzz/corpus/PluginsNodeFileFormat_SvgReaderFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsNodeFileFormat_SvgReaderFuzzer -max_len=16384 /some/work/corpus
#include "../KavelSDK/FuzzFolder.h"
#include "../KavelSDK/FuzzState.h"

#include <Plugins/Node/FileFormat/SvgFileFormat.h>
#include <Plugins/Node/Generator/Spline/SvgSplineGeometry.h>
#include <Plugins/Node/NodeLibrary.h>

#include <KavelSDK/File/DataFile.h>

#include <qix/core/ExecutionContext.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
// Counts the errors told to the context.
class CountingReports : public qix::ExecutionContextView
{
public:
    explicit CountingReports(int& target) : errors(target) {}
    void error(const juce::String& /*text*/) override { ++errors; }

private:
    int& errors;
};

struct Setup
{
    Setup() : module("KavelSDK/Node")
    {
        kavel::PluginLibrary* node = kavel::createNodeLibrary();
        node->initialize();
        qix::TopLevelLibrary::getInstance().addSubLibrary(node);
        if (!bait.replaceWithText("<!ENTITY bait \"opened\">") || watcher < 0
            || inotify_add_watch(watcher, bait.getFullPathName().toRawUTF8(), IN_OPEN) < 0)
            std::abort();
    }
    ~Setup() { close(watcher); }

    // Whether the bait was opened since the last call.
    bool baitOpened() const
    {
        alignas(inotify_event) char buffer[4096];
        bool opened = false;
        while (read(watcher, buffer, sizeof(buffer)) > 0)
            opened = true;
        return opened;
    }

    fuzzsupport::ModuleClasses module;
    fuzzsupport::FuzzFolder folder{"kavel-svg-fuzz-"};
    const juce::File bait = folder.folder.getChildFile("bait.dtd");
    const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
};

// The input with "@BAIT@" standing for the bait's path.
std::string withBait(const uint8_t* data, size_t size, const juce::File& bait)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    const std::string mark = "@BAIT@";
    const std::string path = bait.getFullPathName().toStdString();
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + path.size()))
        text.replace(at, mark.size(), path);
    return text;
}

void flatten(kavel::SvgContent& content, double scale, double deviation, double distance, bool grouped)
{
    const qix::Ref<kavel::SvgSplineGeometry> geometry(new kavel::SvgSplineGeometry());
    geometry->content.set(&content, false);
    geometry->importScaleFactor.setValue(scale, false);
    geometry->maxDeviation.setValue(deviation, false);
    geometry->maxDistance.setValue(distance, false);
    geometry->enableGroupId.setValue(grouped, false);
    geometry->setPathDirty();
    geometry->ensureUpToDate();
    if (geometry->getPolylines().size() > 0 && geometry->getNumVertices() == 0)
        std::abort();
    size_t points = 0;
    for (const auto& polyline : geometry->getPolylines())
        points += polyline.points.size();
    if (points > kavel::JucePathSplineGeometry::maximumPathPoints)
        std::abort();
    geometry->content.set(nullptr, false);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    const juce::File native = setup.folder.folder.getChildFile("fuzz.svg");
    native.deleteFile();
    const std::string text = withBait(data, size, setup.bait);
    if (!text.empty() && !native.replaceWithData(text.data(), text.size()))
        std::abort();
    const qix::Ref<kavel::SvgFile> file(new kavel::SvgFile());
    file->nativeFile.setValue(native, false);
    kavel::SvgFileFormat format;
    int errors = 0;
    qix::ExecutionContext context;
    context.addView(new CountingReports(errors));
    std::unique_ptr<qix::Object> read;
    {
        kavel::FileFormatInput input(*file, &context);
        read.reset(format.read(input));
    }
    auto* content = dynamic_cast<kavel::SvgContent*>(read.get());
    if ((content == nullptr) != (errors > 0) || (read != nullptr && content == nullptr))
        std::abort();
    if (content != nullptr)
    {
        flatten(*content, 1.0, 0.6, 1.0, false);
        flatten(*content, 0.01, 0.001, 0.01, true);
    }
    if (setup.baitOpened())
        std::abort();
    return 0;
}
