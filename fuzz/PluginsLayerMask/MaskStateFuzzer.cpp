// Loads arbitrary state text into a mask of the mask registry: the first
// byte chooses the mask among the registry's mask classes, in its order; the
// rest is its state (older "begin", "end" and "path" included, point lists
// of any length; the colour and depth masks' "customColorMap",
// "useCustomColorMap", "customDepthMap" and "useCustomDepthMap"; the layer
// mask's "channel", "level" and "mask" holding a "ColorKeyMask" or a
// "ChannelMask"; group masks nesting masks, "ColorSelectorMask" among
// them), under a 1920 × 1080 canvas. The loaded mask is checked, asked for
// its texture over a current picture and depth map, for its
// multisampling, hit-tested and drawn with its helpers on a renderer that
// draws nothing. Whatever the text says, nothing crashes, hangs or leaks.
//
//   cp -r fuzz/corpus/PluginsLayerMask_MaskStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsLayerMask_MaskStateFuzzer -max_len=4096 /some/work/corpus
#include "../KavelSDK/FuzzState.h"
#include "../PluginsLayerFuzzSupport.h"

#include <Plugins/Layer/LayerLibrary.h>
#include <Plugins/Layer/Mask/CompositeMasks.h>
#include <Plugins/Layer/Mask/GeometricMasks.h>
#include <Plugins/Layer/Mask/PolygonalMask.h>
#include <Plugins/Layer/Mask/ShapeMask.h>

#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/Texture/TextureMaps.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/Mask.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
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
    Setup() : module("KavelSDK/Layer")
    {
        qix::Class* maskClass = qix::findClass("Mask");
        if (maskClass == nullptr)
            std::abort();
        for (qix::Class* c : fuzzsupport::addLayerPluginAndListModule("Layer/Mask", 27))
            if (c->inheritsFrom(maskClass))
                classes.push_back(c);
    }
    fuzzsupport::ModuleClasses module;
    std::vector<qix::Class*> classes;
};

bool hitTest(kavel::Mask& mask, const glm::vec3& point, glm::vec3& out)
{
    if (auto* placement = qix::Object::castTo<kavel::PlacementMask>(&mask))
        return placement->hitTest(point, out);
    if (auto* radial = qix::Object::castTo<kavel::RadialMask>(&mask))
        return radial->hitTest(point, out);
    if (auto* polygonal = qix::Object::castTo<kavel::PolygonalMask>(&mask))
        return polygonal->hitTest(point, out);
    if (auto* shape = qix::Object::castTo<kavel::ShapeMask>(&mask))
        return shape->hitTest(point, out);
    if (auto* layer = qix::Object::castTo<kavel::LayerMask>(&mask))
        return layer->hitTest(point, out);
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    fuzzsupport::FuzzCanvasProvider provider;
    const qix::Ref<qix::Object> loaded = fuzzsupport::loadChosenClass(setup.classes, data, size, context, provider);
    if (loaded.get() == nullptr)
        return 0;
    auto* mask = qix::Object::castTo<kavel::Mask>(loaded.get());
    if (mask == nullptr)
        std::abort();

    qix::SuccessStatus status;
    juce::ignoreUnused(mask->checkValidity(status), mask->isValid(), mask->getChangeCount());
    kavel::SimpleCanvas canvas;
    canvas.resolution = {640.0f, 360.0f};
    kavel::UniformTexture picture;
    kavel::EmptyDepthMap depth;
    kavel::DummyGraphicsRenderer renderer;
    for (const kavel::LayerTexture& input :
         {kavel::LayerTexture{nullptr, nullptr, &canvas}, kavel::LayerTexture{&picture, &depth, &canvas}})
    {
        if (kavel::Texture* texture = mask->getMaskTexture(input))
            juce::ignoreUnused(texture->getLookupCost());
        mask->draw(renderer, input);
    }
    juce::ignoreUnused(mask->getMultiSampling(), mask->checkValidity(status));
    for (const glm::vec3& point : {glm::vec3(0.5f, 0.5f, 0.0f), glm::vec3(0.0f), glm::vec3(1.0f, 0.25f, 0.0f)})
    {
        glm::vec3 out(0.0f);
        juce::ignoreUnused(hitTest(*mask, point, out));
    }
    mask->renderBuiltinHelpers(renderer, true);
    return 0;
}
