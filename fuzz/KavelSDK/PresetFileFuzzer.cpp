// Loads arbitrary text as the ".preset" file of an element class in a preset
// library, checks each preset it holds against an element of that class,
// applies it, and saves the class's presets back into the library folder.
//
//   cp -r fuzz/corpus/KavelSDK_PresetFileFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_KavelSDK_PresetFileFuzzer -max_len=4096 /some/work/corpus
#include "FuzzFolder.h"

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementPresetLibraries.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/values/Integer.h>
#include <qix/values/Real.h>
#include <qix/values/StringObject.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
class PresetFuzzElement : public kavel::AnnotatedElement
{
public:
    qix::Integer amount;
    qix::StringObject title;
    qix::Real gain;

    QIX_CLASS(PresetFuzzElement, AnnotatedElement,
              .members = {{QIX_MEMBER(amount)}, {QIX_MEMBER(title)}, {QIX_MEMBER(gain)}})
};

class PresetFuzzLibrary : public qix::Library
{
public:
    PresetFuzzLibrary() { declare<PresetFuzzElement>(); }
    juce::String getName() const override { return "PresetFuzz"; }
};

struct Setup
{
    Setup()
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(graphics::createGraphicsLibrary());
        qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
        qix::TopLevelLibrary::getInstance().addSubLibrary(new PresetFuzzLibrary());
        elementClass = qix::findClass("PresetFuzzElement");
        if (elementClass == nullptr)
            std::abort();
    }
    fuzzsupport::FuzzFolder run{"kavel-preset-fuzz-"};
    const juce::File folder = run.folder.getChildFile("Fuzz.presets");
    qix::Class* elementClass = nullptr;
};

Setup& setup()
{
    static Setup s;
    return s;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup& s = setup();
    s.folder.createDirectory();
    const juce::File presetFile = s.folder.getChildFile("PresetFuzzElement.preset");
    presetFile.replaceWithData(data, size);
    presetFile.getSiblingFile("PresetFuzzElement.preset.bin").deleteFile();

    juce::String report;
    qix::ToStringExecutionContext context(&report);
    kavel::ElementPresetLibrary library(s.folder);
    kavel::ElementPresets* presets = library.getPresets(context, s.elementClass);
    if (presets == nullptr)
        return 0;
    const qix::Ref<qix::Object> element(s.elementClass->createObject());
    auto* target = qix::Object::castTo<kavel::Element>(element.get());
    if (target == nullptr)
        std::abort();
    std::vector<qix::Preset*> all;
    presets->collectPresets(all);
    for (qix::Preset* preset : all)
    {
        if (preset == nullptr)
            continue;
        presets->canApply(*target, *preset);
        preset->apply(*target, nullptr);
    }
    library.savePresets(*presets, true);
    if (presets->elementClass.get() != nullptr && !library.hasPresetsFor(presets->elementClass.get()))
        std::abort();
    return 0;
}
