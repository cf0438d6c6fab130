// Loads arbitrary state text into the layer module's classes under a canvas
// provider of a known extent: the first byte chooses a concrete class of the
// registry or one of its template families; for a family, the text up to
// the first line break is the argument class ("Family(argument)"). The rest
// is the state (a feather's border entries among what it may hold). The
// loaded object is then asked the canvas questions and, for a shader host,
// for its shader (a shape also under canvases of odd resolutions); whatever
// the text says, nothing crashes, hangs or leaks.
//
//   cp -r fuzz/corpus/KavelSDK_LayerDeclarationsFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_KavelSDK_LayerDeclarationsFuzzer -max_len=4096 /some/work/corpus
#include "FuzzState.h"

#include <KavelSDK/KavelSDKLibrary.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Layer/Shape2d.h>
#include <KavelSDK/Type/CanvasValue.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/State.h>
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
    static fuzzsupport::ModuleClasses setup("KavelSDK/Layer");
    const uint8_t* rest = data;
    size_t restSize = size;
    qix::Class* c = fuzzsupport::chooseModuleClass(setup.classes, setup.families, rest, restSize);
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
    const qix::StatePtr saved = qix::exportObjectToState(*loaded, 0);
    if (saved == nullptr)
        std::abort();
    return 0;
}
