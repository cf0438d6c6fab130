#include <KavelSDK/VideoProcessor/ProcessorCompo.h>

#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerModifier.h>
#include <KavelSDK/Layer/LayerRenderer.h>
#include <KavelSDK/Layer/Placement2d.h>
#include <KavelSDK/Node/InheritedDefaultClass.h>
#include <KavelSDK/Project/Setup.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/VariableDependencies.h>

namespace kavel
{
namespace
{
// The rasterizer a layer must show: the target itself, its owner, or the
// nearest rasterizer above it.
const VideoRasterizer* findTargetRasterizer(const qix::Object* target)
{
    if (target == nullptr)
        return nullptr;
    if (const auto* rasterizer = qix::Object::castTo<VideoRasterizer>(target))
        return rasterizer;
    for (const qix::Object* o = target->getOwner(); o != nullptr; o = o->getOwner())
        if (const auto* rasterizer = qix::Object::castTo<VideoRasterizer>(o))
            return rasterizer;
    return nullptr;
}

// Whether the layer's generator exposes a "processor" that points at the rasterizer.
bool showsRasterizer(const Layer& layer, const VideoRasterizer& rasterizer)
{
    const LayerGenerator* generator = layer.generator.get();
    if (generator == nullptr)
        return false;
    const auto* pointer = dynamic_cast<const qix::ObjectWeakPointer*>(generator->getVariableByName("processor"));
    return pointer != nullptr && pointer->get() == &rasterizer;
}
} // namespace

class ProcessorCompo::ProcessorCompoClass : public InheritedDefaultClass<ProcessorCompo>
{
public:
    ProcessorCompoClass() : InheritedDefaultClass("processor", "{alphaLayer=False}") {}
};

qix::Class* ProcessorCompo::createProcessorCompoClass()
{
    return new ProcessorCompoClass();
}

ProcessorCompo::ProcessorCompo()
{
    processor.alphaLayer.setValue(false, false);
}

bool ProcessorCompo::findRasterizerPlacement(const qix::Object* target, glm::mat4& matrix) const
{
    const VideoRasterizer* rasterizer = findTargetRasterizer(target);
    if (rasterizer == nullptr)
        return false;
    for (int i = 0; i < renderables.size(); ++i)
    {
        const auto* layer = castTo<Layer>(renderables[i]);
        if (layer == nullptr || !showsRasterizer(*layer, *rasterizer))
            continue;
        const auto* placed = castTo<Placement2dLayerRenderer>(layer->renderer.get());
        Placement2d* placement = placed != nullptr ? placed->placement.get() : nullptr;
        matrix = placement != nullptr ? placement->getMatrix() : glm::mat4(1.0f);
        return true;
    }
    return false;
}

Texture* ProcessorCompo::postProcess(CompoVideoRasterizer& rasterizer, Texture* color, DepthMap* depth)
{
    Texture* texture = modifyTexture(modifiers, rasterizer, color, depth);
    // A post-processor that answers none leaves the picture as it was.
    if (VideoPostProcessor* custom = customPostProcessor.get(); custom != nullptr && texture != nullptr)
        if (Texture* processed = custom->process(rasterizer, texture, depth))
            texture = processed;
    if (texture == nullptr)
        texture = color;
    HelpersTextureWithOpacity& shown = rasterizer.textureWithOpacity;
    shown.setDecoratedTextureWithOpacity(texture, opacity.getValue(), false);
    if (color != nullptr)
        shown.addHelpersFrom(color);
    acceptModifierMaskVisitors(modifiers, shown);
    return signalMonitor.process(rasterizer.getGraphicsContext(), &shown);
}

bool ProcessorCompo::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    // Older documents kept the rasterizer's settings on the composition and
    // had ways of showing it that are gone.
    if (name == "resolution" || name == "quality" || name == "alphaLayer")
        if (qix::Object* variable = processor.getVariableByName(name))
            return importer.importVariable(name, *variable);
    if (name == "renderedToTexture" || name == "rasterized" || name == "perspectiveQuad")
        return true;
    return Compo::loadVariable(importer, name);
}

juce::String ProcessorCompo::getDefaultFriendlyName() const
{
    if (const Setup* setup = findEnclosingSetup(getOwner()))
        for (const auto& [key, value] : setup->outputs.getEntries())
            if (const auto* pointer = dynamic_cast<const qix::ObjectWeakPointer*>(value);
                pointer != nullptr && pointer->get() == &processor)
                if (const auto* output = dynamic_cast<const qix::StringObject*>(key))
                    return output->getValue() + " Compo";
    return Compo::getDefaultFriendlyName();
}

void ProcessorCompo::declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const
{
    Compo::declareFriendlyNameDependencies(declarator);
    if (const Setup* setup = findEnclosingSetup(getOwner()))
        declarator.declare(const_cast<Setup::OutputMap*>(&setup->outputs));
}

bool ProcessorCompo::isVariableVisible(const qix::Object* variable) const
{
    if (variable == &customPostProcessor || variable == &mainAnimation || variable == &baker)
        return false;
    if (variable == &currentCamera && isOfClassNamed(getOwner(), "VideoProjector"))
        return false;
    return Compo::isVariableVisible(variable);
}

void ProcessorCompo::onDeactivate()
{
    Compo::onDeactivate();
    signalMonitor.release();
}
} // namespace kavel
