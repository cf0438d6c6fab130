// Loads arbitrary state text into the layer module's classes under a canvas
// provider of a known extent: the first byte chooses a concrete class of the
// registry or one of its template families; for a family, the text up to
// the first line break is the argument class ("Family(argument)"). The rest
// is the state (a feather's border entries among what it may hold). The
// loaded object is then asked the canvas questions and, for a shader host,
// for its shader (a shape also under canvases of odd resolutions). Then every
// object of the loaded tree is asked for its resolution source and every
// provider for the canvases of what it holds; each single renderer's target is
// pointed at an element of the tree chosen by the input (itself among them),
// and every provider is invalidated; the placements (the layer plug-in's
// parametric one, which the defaults name, among them) answer their matrix
// and containment. Whatever the text says, nothing crashes, hangs or leaks.
//
//   cp -r fuzz/corpus/KavelSDK_LayerDeclarationsFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_KavelSDK_LayerDeclarationsFuzzer -max_len=4096 /some/work/corpus
#include "FuzzState.h"

#include <Plugins/Layer/LayerLibrary.h>

#include <KavelSDK/KavelSDKLibrary.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Layer/LayerRenderer.h>
#include <KavelSDK/Layer/Placement2d.h>
#include <KavelSDK/Layer/ResolutionSource.h>
#include <KavelSDK/Layer/Shape2d.h>
#include <KavelSDK/Type/CanvasValue.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/State.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/runtime/CoreLibrary.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace
{
// The owner of the loaded object: a 1920 × 1080 canvas of 2 × 1 metres.
class FuzzCanvasProvider : public qix::Object, public kavel::CanvasProvider
{
public:
    FuzzCanvasProvider()
    {
        canvas.resolution = {1920.0f, 1080.0f};
        canvas.size = {2.0f, 1.0f};
    }
    const kavel::Canvas* getCanvas(const qix::Object* /*child*/) const override { return &canvas; }
    const kavel::Canvas* getPlacementCanvas(const qix::Object* /*child*/) const override { return &canvas; }

    kavel::SimpleCanvas canvas;
};

void askCanvas(const kavel::Canvas& canvas)
{
    volatile float sink = canvas.getAspectRatio();
    for (int64_t unit = -1; unit <= 3; ++unit)
    {
        sink = canvas.convertUnit(50.0f, kavel::CanvasUnit::percents, unit, 0);
        sink = canvas.toUnitFraction(960.0f, unit, 1);
        sink = canvas.fromUnitFraction(0.5f, unit, 0);
    }
    sink = static_cast<float>(kavel::getRenderResolution(canvas).x);
    sink = canvas.getPhysicalSize().y + canvas.getPixelSize().x;
    juce::ignoreUnused(sink);
}

// The module's classes, then the layer plug-in, whose parametric placement
// the layer classes' defaults name.
struct Setup
{
    Setup() : module("KavelSDK/Layer")
    {
        kavel::PluginLibrary* layer = kavel::createLayerLibrary();
        if (layer == nullptr)
            std::abort();
        layer->initialize();
        qix::TopLevelLibrary::getInstance().addSubLibrary(layer);
    }
    fuzzsupport::ModuleClasses module;
};

// Every object of the tree: variables, pointees and elements, a bounded count.
void collectTree(qix::Object* object, std::vector<qix::Object*>& objects)
{
    constexpr size_t limit = 4096;
    if (object == nullptr || objects.size() >= limit)
        return;
    objects.push_back(object);
    for (int i = 0; i < object->getNumVariables(); ++i)
        collectTree(object->getVariable(i), objects);
    if (auto* pointer = dynamic_cast<qix::ObjectOwnedPointer*>(object))
        collectTree(pointer->get(), objects);
    if (auto* vector = dynamic_cast<qix::ObjectOwnedVector*>(object))
        for (unsigned i = 0; i < vector->getNumElements(); ++i)
            collectTree(vector->getElement(static_cast<int>(i)), objects);
}

void askTree(const std::vector<qix::Object*>& objects, const uint8_t* data, size_t size)
{
    std::vector<kavel::Element*> elements;
    for (qix::Object* o : objects)
        if (auto* e = qix::Object::castTo<kavel::Element>(o))
            elements.push_back(e);
    size_t choice = 0;
    for (qix::Object* o : objects)
    {
        juce::String name;
        if (const kavel::Canvas* source = kavel::findResolutionSource(o, name))
            askCanvas(*source);
        if (auto* provider = dynamic_cast<kavel::CanvasProvider*>(o->getOwner()))
        {
            if (const kavel::Canvas* canvas = provider->getCanvas(o))
                askCanvas(*canvas);
            if (const kavel::Canvas* placed = provider->getPlacementCanvas(o))
                askCanvas(*placed);
        }
        if (auto* renderer = qix::Object::castTo<kavel::SingleLayerRenderer>(o); renderer != nullptr && size > 0)
        {
            const uint8_t pick = data[choice++ % size];
            renderer->target.set(pick % 4 == 0 || elements.empty() ? nullptr : elements[pick % elements.size()], true);
        }
    }
    for (qix::Object* o : objects)
        if (auto* provider = dynamic_cast<kavel::CanvasProvider*>(o))
            provider->invalidateCanvas();
    for (qix::Object* o : objects)
        if (auto* placement = qix::Object::castTo<kavel::Placement2d>(o))
        {
            const glm::mat4& matrix = placement->getMatrix();
            volatile bool inside = placement->contains(glm::vec3(matrix[3]));
            inside = placement->contains(glm::vec3(0.5f, 0.5f, 0.0f));
            juce::ignoreUnused(inside, placement->snapToPixels(glm::vec2(0.5f)));
        }
}

// A shape's shader under the canvas as it is and under canvases a document
// can compute (fractions, negative, not a number, too large, infinite): its
// resolution stays a pixel count. The canvas is given back as it was.
void askShape(kavel::ShaderBased2dShape& shape, FuzzCanvasProvider& provider)
{
    const glm::vec2 kept = provider.canvas.resolution;
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();
    for (const glm::vec2& resolution :
         {kept, glm::vec2(99.9f, -5.0f), glm::vec2(nan, 1e12f), glm::vec2(-infinity, infinity)})
    {
        provider.canvas.resolution = resolution;
        const kavel::Shape2dSdf* sdf = shape.getShape2dSdf();
        if (sdf != nullptr && (sdf->resolution.width.getValue() < 0 || sdf->resolution.height.getValue() < 0))
            std::abort();
    }
    provider.canvas.resolution = kept;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    const uint8_t* rest = data;
    size_t restSize = size;
    qix::Class* c = fuzzsupport::chooseModuleClass(setup.module.classes, setup.module.families, rest, restSize);
    if (c == nullptr)
        return 0;
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const qix::StatePtr state = fuzzsupport::parseFuzzState(context, rest, restSize);
    if (state == nullptr)
        return 0;
    FuzzCanvasProvider provider;
    const qix::Ref<qix::Object> loaded(c->createObject(&provider));
    if (!loaded)
        return 0;
    loaded->loadFromState(context, *state);
    const kavel::Canvas* placement = nullptr;
    askCanvas(kavel::CanvasProvider::findCanvas(loaded.get(), &placement));
    askCanvas(*placement);
    if (auto* own = dynamic_cast<kavel::Canvas*>(loaded.get()))
        askCanvas(*own);
    if (auto* ownProvider = dynamic_cast<kavel::CanvasProvider*>(loaded.get()))
        ownProvider->invalidateCanvas();
    if (auto* shape = qix::Object::castTo<kavel::ShaderBased2dShape>(loaded.get()))
        askShape(*shape, provider);
    if (auto* generator = qix::Object::castTo<kavel::ShaderBasedLayerGenerator>(loaded.get()))
        juce::ignoreUnused(generator->getShader());
    std::vector<qix::Object*> tree;
    collectTree(loaded.get(), tree);
    askTree(tree, data, size);
    const qix::StatePtr saved = qix::exportObjectToState(*loaded, 0);
    if (saved == nullptr)
        std::abort();
    return 0;
}
