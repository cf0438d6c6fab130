#include <Plugins/Layer/Generator/ParentInputLayerGenerator.h>

#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Layer/LayerModifier.h>

#include <qix/containers/ObjectOwnedPointer.h>

namespace kavel
{
namespace
{
// The canvas of the composition a composition-based modifier draws, held
// by value or through a pointer; none without one.
const Canvas* findCompoCanvas(const qix::Object& modifier)
{
    qix::Object* compo = modifier.getVariableByName("compo");
    if (const auto* pointer = dynamic_cast<const qix::ObjectOwnedPointer*>(compo))
        compo = pointer->get();
    return qix::Object::castTo<LayerGenerator>(compo);
}
} // namespace

Texture* ParentInputLayerGenerator::getSourceTexture()
{
    const CurrentModifierInput& input = CurrentModifierInput::get();
    if (input.canvasResolution.x != 0.0f && input.canvasResolution.y != 0.0f)
    {
        const int width = truncatedPixels(input.canvasResolution.x);
        const int height = truncatedPixels(input.canvasResolution.y);
        if (width != sourceResolution.width.getValue() || height != sourceResolution.height.getValue())
            setSourceResolution(width, height);
    }
    inputMissing = input.texture == nullptr;
    return input.texture;
}

bool ParentInputLayerGenerator::hasDepthMap() const
{
    return CurrentModifierInput::get().depthMap != nullptr;
}

DepthMap* ParentInputLayerGenerator::getDepthMap()
{
    return CurrentModifierInput::get().depthMap;
}

uint64_t ParentInputLayerGenerator::getChangeCount() const
{
    const int64_t frame = CurrentModifierInput::get().frameNumber;
    return frame > 0 ? static_cast<uint64_t>(frame) : 0;
}

bool ParentInputLayerGenerator::checkValidity(qix::SuccessStatus& result)
{
    if (inputMissing)
    {
        result.setError("Could not find parent input texture");
        return false;
    }
    return ExternalResolutionLayerGenerator::checkValidity(result);
}

bool ParentInputLayerGenerator::onPreload()
{
    inputMissing = false;
    return true;
}

bool ParentInputLayerGenerator::onActivate()
{
    inputMissing = false;
    return true;
}

void ParentInputLayerGenerator::onDeactivate()
{
    inputMissing = false;
}

void ParentInputLayerGenerator::attachVariables()
{
    if (sourceResolution.width.getValue() == 0 || sourceResolution.height.getValue() == 0)
        if (const qix::Object* modifier = findSelfOrAncestorOfClassNamed(getOwner(), "CompoBasedLayerModifier"))
            if (const Canvas* canvas = findCompoCanvas(*modifier))
            {
                const glm::vec2 resolution = canvas->getResolution();
                setSourceResolution(truncatedPixels(resolution.x), truncatedPixels(resolution.y));
            }
    ExternalResolutionLayerGenerator::attachVariables();
}
} // namespace kavel
