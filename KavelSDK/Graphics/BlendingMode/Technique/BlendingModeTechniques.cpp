#include <KavelSDK/Graphics/BlendingMode/Technique/BlendingModeTechniques.h>

#include <graphics/FrameBuffer.h>

namespace kavel
{
void MultiplyBlendingModeTechnique::begin(graphics::GraphicsContext& context, graphics::FrameBuffer* target)
{
    NativeBlendingModeTechnique::begin(context, target);
    // Dual-source blending allows one colour draw buffer: a draw into more
    // would be refused by OpenGL as a whole.
    if (target != nullptr && target->getNumRenderTargets() > 1)
    {
        target->drawFirstRenderTargetOnly(true);
        narrowedTarget = target;
    }
}

void MultiplyBlendingModeTechnique::end(graphics::GraphicsContext& context)
{
    if (narrowedTarget != nullptr)
        narrowedTarget->drawFirstRenderTargetOnly(false);
    narrowedTarget = nullptr;
    NativeBlendingModeTechnique::end(context);
}
} // namespace kavel
