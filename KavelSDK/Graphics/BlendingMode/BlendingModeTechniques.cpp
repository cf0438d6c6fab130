#include <KavelSDK/Graphics/BlendingMode/BlendingModeTechniques.h>

#include <graphics/FrameBuffer.h>
#include <graphics/FrameBufferParameters.h>
#include <graphics/GraphicsContext.h>
#include <graphics/PixelBuffer.h>

#include <qix/core/ExecutionContext.h>

namespace kavel
{
// --- replace -------------------------------------------------------------------------------------------

void ReplaceBlendingModeTechnique::begin(graphics::GraphicsContext& context, graphics::FrameBuffer* target)
{
    // A window shows premultiplied colour; a frame buffer holds what its
    // first render target's format says.
    outputPremultiplied = target == nullptr;
    if (target != nullptr && target->getNumRenderTargets() != 0)
    {
        const auto& parameters = target->getParameters();
        if (parameters.renderTargets.size() > 0)
        {
            const graphics::PixelBuffer* buffer = nullptr;
            const int64_t type = parameters.renderTargets[0]->targetType.getValue();
            if (type == graphics::RenderTargetType::pixel2dBuffer)
                buffer = target->getRenderTargetPixel2dBuffer(0);
            else if (type == graphics::RenderTargetType::cubeMap)
                buffer = target->getRenderTargetPixelCubeMapBuffer(0);
            if (buffer != nullptr)
                outputPremultiplied = buffer->hasPremultipliedAlpha();
        }
    }
    context.disableBlending();
}

BlendFragmentShader* ReplaceBlendingModeTechnique::getBlendFragmentShader()
{
    if (outputPremultiplied)
        return &premultipliedShader;
    return &straightShader;
}

// --- native --------------------------------------------------------------------------------------------

void NativeBlendingModeTechnique::begin(graphics::GraphicsContext& context, graphics::FrameBuffer* /*target*/)
{
    int32_t equationRgb = graphics::BlendingEquation::add;
    int32_t equationAlpha = graphics::BlendingEquation::add;
    int32_t sourceRgb = unsetFactor;
    int32_t destinationRgb = unsetFactor;
    int32_t sourceAlpha = graphics::BlendingFactor::one;
    int32_t destinationAlpha = graphics::BlendingFactor::oneMinusSourceAlpha;
    getBlendingFunction(equationRgb, equationAlpha, sourceRgb, destinationRgb, sourceAlpha, destinationAlpha);
    context.setBlending(equationRgb, equationAlpha, sourceRgb, destinationRgb, sourceAlpha, destinationAlpha);
}

// --- shader --------------------------------------------------------------------------------------------

ShaderBlendingModeTechnique::ShaderBlendingModeTechnique() : blendShader(new CustomBlendFragmentShader())
{
    blendShader->blendingMode.set(this, false);
    transparentTexture.color.setValue(0.0, 0.0, 0.0, 0.0);
}

// The copy frame buffer belongs to the graphics context, which may be gone
// by now: release hands it back while the context lives.
ShaderBlendingModeTechnique::~ShaderBlendingModeTechnique() = default;

void ShaderBlendingModeTechnique::begin(graphics::GraphicsContext& context, graphics::FrameBuffer* target)
{
    drawingIntoFrameBuffer = target != nullptr;
    if (target != nullptr)
    {
        const graphics::FrameBufferParameters& parameters = target->getParameters();
        if (targetCopy == nullptr || !targetCopy->getParameters().equals(parameters))
        {
            context.destroyResampledFrameBuffer(targetCopy);
            graphics::FrameBufferParameters copyParameters;
            parameters.copyTo(copyParameters);
            juce::String errorText;
            targetCopy = context.createResampledFrameBuffer(copyParameters, errorText, getFriendlyName());
            if (targetCopy != nullptr)
                targetCopy->setOwnerObject(this);
            else if (!copyFailureReported)
            {
                copyFailureReported = true;
                qix::getCurrentExecutionContext().error(errorText);
            }
        }
        if (targetCopy != nullptr)
            target->blitColorTo(0, *targetCopy, 0, 0);
    }
    context.disableBlending();
}

BlendFragmentShader* ShaderBlendingModeTechnique::getBlendFragmentShader()
{
    graphics::Pixel2dBuffer* buffer = nullptr;
    if (targetCopy != nullptr && drawingIntoFrameBuffer)
        buffer = targetCopy->getRenderTargetPixel2dBuffer(0);
    targetCopyTexture.setPixelBuffer(buffer);
    if (buffer != nullptr)
        blendShader->previousTarget.set(&targetCopyTexture, false);
    else
        blendShader->previousTarget.set(&transparentTexture, false);
    return blendShader.get();
}

void ShaderBlendingModeTechnique::end(graphics::GraphicsContext& /*context*/)
{
    targetCopyTexture.setPixelBuffer(nullptr);
}

void ShaderBlendingModeTechnique::release(graphics::GraphicsContext& context)
{
    targetCopyTexture.setPixelBuffer(nullptr);
    context.destroyResampledFrameBuffer(targetCopy);
}
} // namespace kavel
