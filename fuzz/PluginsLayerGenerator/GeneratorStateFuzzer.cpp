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
// The plug-in's converters too: the generator, loaded anew each time, is
// converted through the object model into a layer (and the layer back into
// a generator), a mask, a vertex mask, a composition and a document (the
// two last refused, with no service to draw duplicates' uids from). A first
// byte from 0xF0 on chooses a layer or a colour buffer instead, whose state
// (the text up to the first zero byte, the rest its side file, where the
// buffer's bytes are) is converted into a generator or an owned image; a
// cube map converts into nothing, its generator class missing.
//
//   cp -r fuzz/corpus/PluginsLayerGenerator_GeneratorStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsLayerGenerator_GeneratorStateFuzzer -max_len=4096 /some/work/corpus
#include "../KavelSDK/FuzzState.h"
#include "../PluginsLayerFuzzSupport.h"

#include <Plugins/Layer/Generator/CpuDrawnGenerators.h>
#include <Plugins/Layer/Generator/LensFlares.h>
#include <Plugins/Layer/LayerLibrary.h>

#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Layer/LayerModifier.h>

#include <graphics/ColorBuffer.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/State.h>
#include <qix/values/SuccessStatus.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
qix::Class* findOrAbort(const char* name)
{
    qix::Class* c = qix::findClass(name);
    if (c == nullptr)
        std::abort();
    return c;
}

struct Setup
{
    Setup() : module("KavelSDK/Layer"), classes(fuzzsupport::addLayerPluginAndListModule("Layer/Generator", 61))
    {
        for (const char* name : {"Layer", "Mask", "VertexMask", "Compo", "Document"})
            generatorTargets.push_back(findOrAbort(name));
        pairSources = {findOrAbort("Layer"), findOrAbort("OwnedColor2dBuffer")};
        pairTargets = {findOrAbort("LayerGenerator"), findOrAbort("OwnedImageLayerGenerator")};
    }
    fuzzsupport::ModuleClasses module;
    std::vector<qix::Class*> classes;
    // What a generator is converted into.
    std::vector<qix::Class*> generatorTargets;
    // Chosen by a first byte from 0xF0 on, each converted into its target.
    std::vector<qix::Class*> pairSources;
    std::vector<qix::Class*> pairTargets;
};

// The source's value put into a new owned pointer to objects of the class,
// through the object model's converters.
void convertInto(const qix::Object& source, qix::Class* pointedClass, qix::ExecutionContext& context,
                 qix::ObjectOwnedPointer& target)
{
    target.setTargetClass(pointedClass);
    juce::ignoreUnused(qix::ObjectConverters::getInstance().convertWithContext(source, context, target));
}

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

void checkAndEvaluate(qix::Object* object);

// A layer or a colour buffer loaded from the state, converted into a
// generator or an owned image.
void convertPair(Setup& setup, size_t choice, const uint8_t* data, size_t size, qix::ExecutionContext& context)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t zero = input.find('\0');
    const std::string text = input.substr(0, zero);
    const std::string sideBytes = zero == std::string::npos ? std::string() : input.substr(zero + 1);
    juce::MemoryInputStream side(sideBytes.data(), sideBytes.size(), false);
    qix::StateTextParser parser(qix::decodeStateText(text.data(), text.size()), "fuzz", context, &side);
    const qix::StatePtr state = parser.parseState(true);
    if (state == nullptr)
        return;
    qix::ObjectOwnedPointer source;
    source.setTargetClass(choice == 0 ? kavel::Layer::getStaticClass() : graphics::Color2dBuffer::getStaticClass());
    source.set(setup.pairSources[choice]->createObject(), false);
    if (source.get() == nullptr)
        std::abort();
    source.get()->loadFromState(context, *state);
    qix::ObjectOwnedPointer target;
    convertInto(source, setup.pairTargets[choice], context, target);
    checkAndEvaluate(target.get());
    source.set(nullptr, false);
    target.set(nullptr, false);
}

// The generator's state loaded into a new generator for each target, each
// converted; the layer is converted back into a generator.
void convertGenerator(Setup& setup, qix::Class* chosen, const qix::State& state, qix::ExecutionContext& context)
{
    for (qix::Class* pointed : setup.generatorTargets)
    {
        qix::ObjectOwnedPointer source;
        source.setTargetClass(kavel::LayerGenerator::getStaticClass());
        source.set(chosen->createObject(), false);
        if (source.get() == nullptr)
            std::abort();
        source.get()->loadFromState(context, state);
        qix::ObjectOwnedPointer target;
        convertInto(source, pointed, context, target);
        if (pointed == kavel::Layer::getStaticClass() && target.get() != nullptr)
        {
            qix::ObjectOwnedPointer back;
            convertInto(target, kavel::LayerGenerator::getStaticClass(), context, back);
            checkAndEvaluate(back.get());
        }
        source.set(nullptr, false);
    }
    const qix::Ref<kavel::CubeMapFile> cubeMap(new kavel::CubeMapFile());
    qix::ObjectOwnedPointer skybox;
    convertInto(*cubeMap, findOrAbort("SkyboxRenderable"), context, skybox);
}

void checkAndEvaluate(qix::Object* object)
{
    if (auto* element = qix::Object::castTo<kavel::Element>(object))
    {
        qix::SuccessStatus status;
        juce::ignoreUnused(element->checkValidity(status));
    }
    if (auto* generator = qix::Object::castTo<kavel::LayerGenerator>(object))
        evaluate(*generator);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    constexpr uint8_t firstPairSource = 0xF0;
    if (size > 0 && data[0] >= firstPairSource)
    {
        convertPair(setup, (data[0] - firstPairSource) % setup.pairSources.size(), data + 1, size - 1, context);
        return 0;
    }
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
    if (qix::Object::castTo<kavel::LayerGenerator>(loaded.get()) != nullptr)
        if (const qix::StatePtr state = fuzzsupport::parseFuzzState(context, data + 1, size - 1))
            convertGenerator(setup, loaded->getClass(), *state, context);
    return 0;
}
