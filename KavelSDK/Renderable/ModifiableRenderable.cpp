#include <KavelSDK/Renderable/ModifiableRenderable.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Layer/LayerInterpreter.h>
#include <KavelSDK/VideoProcessor/VideoRasterizer.h>

#include <qix/core/VariableDependencies.h>

namespace kavel
{
bool ModifiableRenderable::declareVariableDependencies(const qix::Object* variable,
                                                       qix::VariableDependenciesDeclarator& declarator) const
{
    const bool inherited = Renderable::declareVariableDependencies(variable, declarator);
    if (variable != &modifiers && variable != &opacity)
        return inherited;
    declarator.declare(const_cast<BlendingMode*>(&blendingMode));
    return inherited && blendingMode.getValue() != BlendingMode::passThrough;
}

class RenderableModifiableRenderable::RenderableModifiableRenderableClass
    : public qix::DeclaredClass<RenderableModifiableRenderable>
{
public:
    void declareVariables(qix::ExecutionContext& context) override
    {
        DeclaredClass::declareVariables(context);
        // The copy of the inherited declaration is this class's own: the base
        // keeps "normal".
        setVariableAttribute("blendingMode", "default",
                             parseDeclarationLiteral(context, "\"passThrough\"", "default", "blendingMode"));
        setVariableAttribute("blendingMode", "enablePassThrough",
                             parseDeclarationLiteral(context, "True", "enablePassThrough", "blendingMode"));
    }
};

qix::Class* RenderableModifiableRenderable::createRenderableModifiableRenderableClass()
{
    return new RenderableModifiableRenderableClass();
}

RenderableModifiableRenderable::RenderableModifiableRenderable() : ModifiableRenderable(BlendingMode::passThrough)
{
}

RenderableModifiableRenderable::~RenderableModifiableRenderable()
{
    rasterizerInfos.releaseAll();
}

void RenderableModifiableRenderable::render3d(GraphicsRenderer& renderer, LayerInterpreter& interpreter)
{
    Renderable* content = rasterizerInfos.contentRenderable.get();
    if (content == nullptr)
        return;
    if (blendingMode.getValue() == BlendingMode::passThrough || !interpreter.drawsFlatRenderers())
    {
        content->render3d(renderer, interpreter);
        return;
    }
    VideoRasterizer* rasterizer = interpreter.getOwner();
    if (rasterizer == nullptr)
        return;
    FrameBufferRenderer& target = rasterizerInfos.renderToTarget(*rasterizer, true);
    if (target.outputTextures.empty() || target.outputTextures.front() == nullptr)
        return;
    Texture* color = target.outputTextures.front().get();
    DepthMap* depth = target.depthMap.sampler.getPixelBuffer() != nullptr ? &target.depthMap : nullptr;
    Texture* modified = applyLayerModifiers(modifiers, LayerTexture{color, depth, rasterizer});
    if (modified == nullptr)
        return;
    outputTexture.setDecoratedTexture(modified, false);
    outputTexture.addHelpersFrom(color);
    acceptModifierMaskVisitors(modifiers, outputTexture);
    renderer.pushBlendingMode(static_cast<int32_t>(blendingMode.getValue()));
    renderer.drawTexture(&outputTexture, opacity.getValue());
    renderer.popBlendingMode();
}

bool RenderableModifiableRenderable::writesDepth() const
{
    const Renderable* content = rasterizerInfos.contentRenderable.get();
    return content != nullptr && content->writesDepth();
}

bool RenderableModifiableRenderable::checkValidity(qix::SuccessStatus& result)
{
    if (blendingMode.getValue() == BlendingMode::passThrough && hasEffectiveModifier(modifiers))
    {
        result.setWarning("Modifiers are ignored with pass-through blending");
        return false;
    }
    return ModifiableRenderable::checkValidity(result);
}

bool RenderableModifiableRenderable::onPreload()
{
    rasterizerInfos.setOwner(getGraphicsContext(), this);
    return true;
}

void RenderableModifiableRenderable::onUnload()
{
    rasterizerInfos.releaseAll();
}
} // namespace kavel
