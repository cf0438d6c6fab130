// Arbitrary bytes as a ".mat" file read through the ".mat" format, then
// played as a curve at a few positions. Our code neither crashes, hangs nor
// leaks; an empty text is refused with its message, any other text gives one
// value per line (a line break more gives a line more).
//
//   cp -r fuzz/corpus/PluginsToolParameter_MatFileFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsToolParameter_MatFileFuzzer -max_len=4096 /some/work/corpus
#include <Plugins/Tool/Parameter/MatFiles.h>
#include <Plugins/Tool/Parameter/ToolParameterLibrary.h>

#include <KavelSDK/KavelSDKLibrary.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
struct MatFuzzSetup
{
    MatFuzzSetup()
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
        qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createToolParameterLibrary());
        native = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-mat-fuzz-" + juce::String(juce::Time::currentTimeMillis()) + ".mat");
    }
    ~MatFuzzSetup() { native.deleteFile(); }
    juce::File native;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MatFuzzSetup setup;
    // JUCE deletes the file it is to fill with no bytes.
    if (size == 0 ? !setup.native.deleteFile() || !setup.native.create().wasOk()
                  : !setup.native.replaceWithData(data, size))
        return 0;
    const qix::Ref<kavel::MatFile> file(new kavel::MatFile(setup.native));
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    kavel::FileFormatInput input(*file, &context);
    const kavel::MatFileFormat format;
    const qix::Ref<qix::Object> read(format.read(input));
    auto* content = dynamic_cast<kavel::MatFileContent*>(read.get());
    if (content == nullptr)
    {
        if (!report.contains("file is empty or not a text file"))
            std::abort();
        return 0;
    }
    if (content->values.empty())
        std::abort();

    const qix::Ref<kavel::ReferencedMatFileParameter> parameter(new kavel::ReferencedMatFileParameter());
    parameter->loadedContent.set(content, true);
    const double length = parameter->transport.length.getValue();
    if (length != static_cast<double>(content->values.size()) / 50.0)
        std::abort();
    for (double position : {0.0, 0.01, length * 0.5, length - 0.01, length, length + 1.0, -1.0})
    {
        const float value = parameter->getValueAt(position);
        const double index = position * 50.0;
        if (index < 0.0 || index >= static_cast<double>(content->values.size()))
        {
            if (value != 0.0f)
                std::abort();
        }
        else if (!(value == content->values[static_cast<size_t>(index)]) && value == value)
            std::abort();
    }
    return 0;
}
