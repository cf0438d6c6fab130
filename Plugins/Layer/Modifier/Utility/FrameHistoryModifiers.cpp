#include <Plugins/Layer/Modifier/Utility/FrameHistoryModifiers.h>

#include <Plugins/Layer/Effect/EmbeddedMembersClass.h>

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Layer/Canvas.h>

#include <qix/core/ClassRegistry.h>
#include <qix/state/TransactionBuilder.h>
#include <qix/values/SuccessStatus.h>

#include <glm/vec2.hpp>

#include <algorithm>

namespace kavel
{
// --- FrameDelayBasedLayerModifier -------------------------------------------------------------

void FrameDelayBasedLayerModifier::initializeFrameRenderers()
{
    // The frame buffers are made at the first draw, at the canvas's size.
    for (FrameBufferRenderer& renderer : frameRenderers)
        renderer.initialize(getGraphicsContext(), this, juce::String(), false);
}

void FrameDelayBasedLayerModifier::releaseFrameRenderers()
{
    for (FrameBufferRenderer& renderer : frameRenderers)
        renderer.release();
}

void FrameDelayBasedLayerModifier::restartHistoryIfLoaded()
{
    if (getLoadTime() == -1.0)
        return;
    releaseFrameRenderers();
    initializeFrameRenderers();
}

bool FrameDelayBasedLayerModifier::onPreload()
{
    initializeFrameRenderers();
    return LayerModifier::onPreload();
}

void FrameDelayBasedLayerModifier::onUnload()
{
    LayerModifier::onUnload();
    // The stored frame goes with its target: the next call after loading
    // again answers none.
    releaseFrameRenderers();
}

void FrameDelayBasedLayerModifier::variableChanged(qix::Object* variable, qix::Object* origin)
{
    // A change inside the quality reaches here as a change of the quality.
    if (variable == &rasterizeQuality)
        restartHistoryIfLoaded();
    LayerModifier::variableChanged(variable, origin);
}

Texture* FrameDelayBasedLayerModifier::modify(const LayerTexture& input)
{
    FrameBufferRenderer& stored = frameRenderers[static_cast<size_t>(currentIndex)];
    Sampler2dTexture* previous = stored.outputTextures.empty() ? nullptr : stored.outputTextures.front().get();
    Texture* mask = applyMasks(input);
    // Without input the stored frame stays for the next call.
    if (input.texture == nullptr)
        return nullptr;
    const int next = 1 - currentIndex;
    FrameBufferRenderer& target = frameRenderers[static_cast<size_t>(next)];
    const glm::vec2 size(input.canvas != nullptr ? getRenderResolution(*input.canvas) : glm::ivec2(1024));
    target.configure(rasterizeQuality, size, true, false);
    Sampler2dTexture* current = target.renderTexture(input.texture);
    currentIndex = next;
    // A frame that could not be drawn shows nothing, even with a previous
    // one: there is no current frame to combine it with.
    if (previous == nullptr || current == nullptr)
        return nullptr;
    return combineFrames(*current, *previous, mask);
}

// --- FrameDelayLayerModifier ------------------------------------------------------------------

FrameDelayLayerModifier::FrameDelayLayerModifier()
{
    frameDelay.setOwner(this);
}

Texture* FrameDelayLayerModifier::combineFrames(Sampler2dTexture& current, Sampler2dTexture& previous, Texture* mask)
{
    BlendingModeTechnique* technique = nullptr;
    if (GraphicsStandardResources* resources = GraphicsStandardResources::getInstance())
    {
        technique = resources->getBlendingModeTechnique(static_cast<int>(blendingMode.getValue()));
        // A mode without technique (pass-through) blends as the normal one:
        // the block cannot be compiled without one.
        if (technique == nullptr)
            technique = resources->getBlendingModeTechnique(BlendingMode::normal);
    }
    if (technique == nullptr)
        return nullptr;
    frameDelay.previousTexture.set(&previous, true);
    frameDelay.inputTexture.set(&current, true);
    frameDelay.maskTexture.set(mask, true);
    frameDelay.blendingMode.set(technique, true);
    return &frameDelay;
}

// --- OpticalFlowLayerModifier -----------------------------------------------------------------

OpticalFlowLayerModifier::OpticalFlowLayerModifier()
{
    // The block stays unowned by the modifier's tree but its parameters are
    // the modifier's: their changes reach the modifier.
    opticalFlow.setOwner(this);
    for (int i = OpticalFlowModifiedTexture::firstParameterIndex; i < opticalFlow.getNumVariables(); ++i)
        if (qix::Object* member = opticalFlow.getVariable(i))
            member->setOwner(this);
}

OpticalFlowLayerModifier::~OpticalFlowLayerModifier()
{
    for (int i = OpticalFlowModifiedTexture::firstParameterIndex; i < opticalFlow.getNumVariables(); ++i)
        if (qix::Object* member = opticalFlow.getVariable(i))
            member->setOwner(&opticalFlow);
}

qix::Class* OpticalFlowLayerModifier::createOpticalFlowLayerModifierClass()
{
    return new EmbeddedMembersClass<OpticalFlowLayerModifier>(OpticalFlowModifiedTexture::getClassExpression(),
                                                              OpticalFlowModifiedTexture::firstParameterIndex);
}

int OpticalFlowLayerModifier::getNumLevels() const
{
    return std::clamp(numIterations.getValue(), 1, maximumLevels);
}

void OpticalFlowLayerModifier::setupLevelRenderers()
{
    const int levels = getNumLevels();
    for (int k = 0; k < maximumLevels; ++k)
    {
        if (k < levels)
            levelRenderers[static_cast<size_t>(k)].initialize(getGraphicsContext(), this, juce::String(), false);
        else
            levelRenderers[static_cast<size_t>(k)].release();
    }
}

bool OpticalFlowLayerModifier::onPreload()
{
    qix::Class* uniformClass = qix::findClass("UniformTexture");
    zeroFlow.set(uniformClass != nullptr ? castTo<UniformTexture>(uniformClass->createObject()) : nullptr, false);
    // Mid grey decodes as no motion.
    if (UniformTexture* start = zeroFlow.get())
        start->color.setValue(0.5, 0.5, 0.5, 1.0);
    setupLevelRenderers();
    return FrameDelayBasedLayerModifier::onPreload();
}

void OpticalFlowLayerModifier::onUnload()
{
    opticalFlow.previousIterationTexture.set(nullptr, false);
    zeroFlow.set(nullptr, false);
    for (FrameBufferRenderer& renderer : levelRenderers)
        renderer.release();
    FrameDelayBasedLayerModifier::onUnload();
}

void OpticalFlowLayerModifier::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &numIterations && isRenderingServiceThread())
    {
        // The coarser levels read the frames' mip levels: an automatic
        // quality makes them as soon as there is more than one level. A
        // programmatic edit, no undo step of its own.
        if (rasterizeQuality.automatic.getValue())
        {
            const qix::ScopedVolatileTransaction volatileEdit(&rasterizeQuality.enableMipMapping);
            rasterizeQuality.enableMipMapping.setValue(numIterations.getValue() > 1, true);
        }
        setupLevelRenderers();
    }
    FrameDelayBasedLayerModifier::variableChanged(variable, origin);
}

bool OpticalFlowLayerModifier::checkValidity(qix::SuccessStatus& result)
{
    const bool valid = FrameDelayBasedLayerModifier::checkValidity(result);
    if (numIterations.getValue() >= 2 && !rasterizeQuality.enableMipMapping.getValue())
    {
        result.setWarning("Using multiple iterations is useless if mipmap are not enabled!");
        return false;
    }
    return valid;
}

Texture* OpticalFlowLayerModifier::combineFrames(Sampler2dTexture& current, Sampler2dTexture& previous, Texture* mask)
{
    if (zeroFlow.get() == nullptr)
        return nullptr;
    opticalFlow.inputTexture.set(&current.sampler, true);
    opticalFlow.previousTexture.set(&previous.sampler, true);
    opticalFlow.maskTexture.set(mask, true);
    opticalFlow.previousIterationTexture.set(zeroFlow.get(), true);
    const int width = current.resolution.width.getValue();
    const int height = current.resolution.height.getValue();
    // From the coarsest level to level 1, each on the frames' mip level of
    // its number and on the flow of the level before; the finest level is
    // the block itself, drawn by what draws the modifier.
    for (int k = getNumLevels() - 1; k >= 1; --k)
    {
        FrameBufferRenderer& level = levelRenderers[static_cast<size_t>(k)];
        opticalFlow.currentLod.setValue(k, true);
        level.configure(rasterizeQuality,
                        glm::vec2(static_cast<float>(width / (2 * k)), static_cast<float>(height / (2 * k))), true,
                        false);
        // Read by the next pass of the same frame.
        level.skipFlush = true;
        // A level that could not be drawn leaves the flow found so far.
        if (Sampler2dTexture* made = level.renderTexture(&opticalFlow))
            opticalFlow.previousIterationTexture.set(made, true);
    }
    opticalFlow.currentLod.setValue(0, true);
    return &opticalFlow;
}
} // namespace kavel
