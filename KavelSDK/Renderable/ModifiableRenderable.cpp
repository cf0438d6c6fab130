#include <KavelSDK/Renderable/ModifiableRenderable.h>

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/ReadScale.h>
#include <KavelSDK/Layer/LayerInterpreter.h>
#include <KavelSDK/VideoProcessor/VideoRasterizer.h>

#include <qix/core/VariableDependencies.h>

namespace kavel
{
namespace
{
// Whether the animation's launch mode follows the intensity, which the
// opacity then drives; the launch mode is declared either way.
bool launchFollowsIntensity(const Animation* animation, qix::VariableDependenciesDeclarator& declarator)
{
    AnimationPlayParameters* parameters = animation != nullptr ? animation->getPlayParameters() : nullptr;
    if (parameters == nullptr)
        return false;
    declarator.declare(&parameters->launchMode);
    const int32_t mode = parameters->launchMode.getValue();
    return mode == AnimationLaunchMode::restartWithIntensity || mode == AnimationLaunchMode::playWithIntensity;
}
} // namespace

bool ModifiableRenderable::isOpacityDrivingAnAnimation(qix::VariableDependenciesDeclarator& declarator) const
{
    // Every animation looked at is declared, even after the answer is known,
    // so that a change of any of them asks again.
    bool driving = false;
    declarator.declare(const_cast<qix::OwnedVector<Tool>*>(&tools));
    for (int i = 0; i < tools.size(); ++i)
    {
        auto* bank = qix::Object::castTo<AnimationBank>(tools[i]);
        if (bank == nullptr)
            continue;
        declarator.declare(&bank->animations);
        for (int j = 0; j < bank->animations.size(); ++j)
            driving = launchFollowsIntensity(bank->animations[j], declarator) || driving;
    }
    if (qix::Object* pointer = const_cast<qix::Object*>(getVariableByName("mainAnimation")))
        declarator.declare(pointer);
    driving = launchFollowsIntensity(Animation::getMainAnimation(this), declarator) || driving;
    return driving;
}

bool ModifiableRenderable::declareVariableDependencies(const qix::Object* variable,
                                                       qix::VariableDependenciesDeclarator& declarator) const
{
    const bool inherited = Renderable::declareVariableDependencies(variable, declarator);
    if (variable != &modifiers && variable != &opacity)
        return inherited;
    declarator.declare(const_cast<BlendingMode*>(&blendingMode));
    const bool passThrough = blendingMode.getValue() == BlendingMode::passThrough;
    if (variable == &modifiers)
        return inherited && !passThrough;
    const bool driving = isOpacityDrivingAnAnimation(declarator);
    return inherited && (!passThrough || driving);
}

Texture* ModifiableRenderable::modifyContent(Texture* content, DepthMap* depthMap, const Canvas* canvas)
{
    Texture* modified = applyLayerModifiers(modifiers, LayerTexture{content, depthMap, canvas});
    if (modified == nullptr)
        return nullptr;
    outputTexture.setDecoratedTexture(modified, false);
    outputTexture.addHelpersFrom(content);
    acceptModifierMaskVisitors(modifiers, outputTexture);
    return &outputTexture;
}

void ModifiableRenderable::drawOutput(GraphicsRenderer& renderer)
{
    renderer.pushBlendingMode(static_cast<int32_t>(blendingMode.getValue()));
    renderer.drawTexture(&outputTexture, opacity.getValue());
    renderer.popBlendingMode();
}

bool ModifiableRenderable::drawThroughModifiers(GraphicsRenderer& renderer, Texture* content, DepthMap* depthMap,
                                                const Canvas* canvas)
{
    if (modifyContent(content, depthMap, canvas) == nullptr)
        return false;
    drawOutput(renderer);
    return true;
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
    if (modifyContent(color, depth, rasterizer) == nullptr)
        return;
    // The picture has the target's size: unless the window matrix shrinks
    // it, it is read at its scale or magnified, where anisotropic filtering
    // changes nothing but the cost.
    const ScopedMagnifiedReads reads(
        renderer.getGraphicsContext(),
        !renderer.isInsideCamera()
            && textureDrawMagnifiesOrKeepsScale(outputTexture, renderer.getModelToWindowMatrix(),
                                                glm::vec2(renderer.getTargetResolution())));
    drawOutput(renderer);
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
