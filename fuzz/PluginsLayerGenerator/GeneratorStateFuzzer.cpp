// Loads arbitrary state text into a class of the layer generator registry:
// the first byte chooses the class among the registry's, in its order; the
// rest is its state (the uniform generator's `color`, which lives in its
// hosted texture, and names no class knows among what it may hold). The
// loaded object is saved and loaded again into a new one; an element is
// checked, a generator evaluated outside any modifier and inside a published
// modifier input, its picture drawn on a renderer that draws nothing. A
// picture drawn on the processor is also drawn into a small image after an
// update, and each flare of a lens flare draws its copies along the segment.
// Whatever the text says, nothing crashes, hangs or leaks.
//
//   cp -r fuzz/corpus/PluginsLayerGenerator_GeneratorStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsLayerGenerator_GeneratorStateFuzzer -max_len=4096 /some/work/corpus
#include "../KavelSDK/FuzzState.h"
#include "../PluginsLayerFuzzSupport.h"

#include <Plugins/Layer/Generator/CpuDrawnGenerators.h>
#include <Plugins/Layer/Generator/LensFlares.h>
#include <Plugins/Layer/LayerLibrary.h>

#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Layer/LayerModifier.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/State.h>
#include <qix/values/SuccessStatus.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
struct Setup
{
    Setup() : module("KavelSDK/Layer"), classes(fuzzsupport::addLayerPluginAndListModule("Layer/Generator", 61)) {}
    fuzzsupport::ModuleClasses module;
    std::vector<qix::Class*> classes;
};

void evaluate(kavel::LayerGenerator& generator)
{
    kavel::DummyGraphicsRenderer renderer;
    if (kavel::Texture* texture = generator.getTexture())
        renderer.drawTexture(texture, 1.0);
    kavel::UniformTexture input;
    kavel::CurrentModifierInput published;
    published.texture = &input;
    published.canvasResolution = {1920.5f, 1080.25f};
    published.frameNumber = 7;
    {
        const kavel::CurrentModifierInputScope scope(published);
        if (kavel::Texture* texture = generator.getTexture())
            renderer.drawTexture(texture, 0.5);
        juce::ignoreUnused(generator.getChangeCount(), generator.hasDepthMap(), generator.getDepthMap(),
                           generator.getResolution(), generator.getAspectRatio());
    }
    if (auto* external = qix::Object::castTo<kavel::ExternalResolutionLayerGenerator>(&generator))
        external->updateInheritedResolution();
    if (auto* drawn = qix::Object::castTo<kavel::JuceBasedLayerGenerator>(&generator))
    {
        drawn->update(kavel::FrameInformation());
        juce::Image image(juce::Image::ARGB, 48, 32, true);
        juce::Graphics graphics(image);
        drawn->drawImage(graphics, {48.0f, 32.0f});
        if (auto* pattern = qix::Object::castTo<kavel::TestPatternLayerGenerator>(drawn))
            juce::ignoreUnused(pattern->getBarPosition(), pattern->getChangeCount());
    }
    if (auto* lensFlare = qix::Object::castTo<kavel::LensFlareLayerGenerator>(&generator))
    {
        kavel::UniformTexture image;
        for (int i = 0; i < lensFlare->flares.size(); ++i)
            if (kavel::LensFlare* flare = lensFlare->flares[i])
                flare->drawFlare(renderer, image, lensFlare->segment.begin.getPoint(),
                                 lensFlare->segment.end.getPoint());
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    fuzzsupport::FuzzCanvasProvider provider;
    const qix::Ref<qix::Object> loaded = fuzzsupport::loadChosenClass(setup.classes, data, size, context, provider);
    if (!loaded)
        return 0;

    const qix::StatePtr saved = qix::exportObjectToState(*loaded, 0);
    if (saved == nullptr)
        std::abort();
    const qix::Ref<qix::Object> reloaded(loaded->getClass()->createObject(&provider));
    if (!reloaded)
        std::abort();
    reloaded->loadFromState(context, *saved);

    for (qix::Object* object : {loaded.get(), reloaded.get()})
    {
        if (auto* element = qix::Object::castTo<kavel::Element>(object))
        {
            qix::SuccessStatus status;
            juce::ignoreUnused(element->checkValidity(status));
        }
        if (auto* generator = qix::Object::castTo<kavel::LayerGenerator>(object))
        {
            evaluate(*generator);
            qix::SuccessStatus status;
            juce::ignoreUnused(generator->checkValidity(status));
        }
    }
    return 0;
}
