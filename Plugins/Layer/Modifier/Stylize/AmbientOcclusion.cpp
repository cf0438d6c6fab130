#include <Plugins/Layer/Modifier/Stylize/AmbientOcclusion.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/LayerTexture.h>
#include <KavelSDK/Type/Font.h>

#include <graphics/GLFunctions.h>
#include <graphics/GLGraphicsContext.h>

#include <qix/core/ClassDeclaration.h>
#include <qix/core/ClassRegistry.h>
#include <qix/state/TransactionBuilder.h>

#include <algorithm>
#include <cstddef>

namespace kavel
{
AmbientOcclusionTexture::AmbientOcclusionTexture() : shadowRange(qix::findClass("PositiveMeters"), 1.1, 2.0, 0.1, 2.1)
{
}

double AmbientOcclusionBlurMergerTexture::getLookupCost()
{
    const double taps = static_cast<double>(blurComplexity.getValue());
    Texture* input = inputTexture.get();
    const double inputCost = input != nullptr && input != this ? input->getLookupCost() : 0.0;
    return 1.5 * taps + 1.0 + inputCost * (taps + 1.0);
}

// The class object of the ambient occlusion: after `sourceLevel` and
// `quality`, the occlusion block's parameters (its members from
// `shadowRange` on, five of them), whose objects are the block's own; the
// merge's parameters are the merge block's.
class AmbientOcclusionLayerModifier::AmbientOcclusionLayerModifierClass
    : public qix::DeclaredClass<AmbientOcclusionLayerModifier>
{
public:
    static constexpr int copiedFirst = 2;
    static constexpr int copiedCount = 5;
    // The own members before the copied ones.
    static constexpr int leadingCount = 2;

    void declareVariables(qix::ExecutionContext& context) override
    {
        ownStart = getNumVariables();
        const auto& members = AmbientOcclusionLayerModifier::getClassDeclaration().members;
        for (size_t i = 0; i < members.size(); ++i)
        {
            if (i == static_cast<size_t>(leadingCount))
            {
                if (qix::Class* block = resolveClassExpression("AmbientOcclusionTexture"))
                    block->initialize();
                copyVariableDeclarations("AmbientOcclusionTexture", copiedFirst, copiedCount);
                copied = getNumVariables() - ownStart - leadingCount;
            }
            const auto& m = members[i];
            qix::StateMap attributeMap;
            for (const auto& a : m.attributes)
                if (auto s = parseDeclarationLiteral(context, a.literal, a.name, m.name))
                    attributeMap.set(a.name, s);
            declareVariable(context, m.getClassExpression(), m.name, m.readOnly, attributeMap);
        }
    }

    qix::Object* getVariable(qix::Object* instance, int index) const override
    {
        if (index < ownStart)
            return qix::Class::getVariable(instance, index);
        if (instance == nullptr || index >= getNumVariables())
            return nullptr;
        auto& modifier = *static_cast<AmbientOcclusionLayerModifier*>(instance);
        const int k = index - ownStart;
        if (k >= leadingCount && k < leadingCount + copied)
            return modifier.occlusion.getVariable(copiedFirst + k - leadingCount);
        switch (k < leadingCount ? k : k - copied)
        {
            case 0: return &modifier.merger.sourceLevel;
            case 1: return &modifier.quality;
            case 2: return &modifier.merger.blurRadius;
            case 3: return &modifier.merger.blurPrecision;
            case 4: return &modifier.merger.blurComplexity;
            case 5: return &modifier.merger.color;
            case 6: return &modifier.blendingMode;
            default: return nullptr;
        }
    }

    bool isVariableAtFixedPlace(int index) const override
    {
        if (index < ownStart)
        {
            const qix::Class* base = getBaseClassIfKnown();
            return index >= 0 && base != nullptr && base->isVariableAtFixedPlace(index);
        }
        return false;
    }

private:
    int ownStart = 0;
    int copied = 0;
};

qix::Class* AmbientOcclusionLayerModifier::createAmbientOcclusionLayerModifierClass()
{
    return new AmbientOcclusionLayerModifierClass();
}

AmbientOcclusionLayerModifier::AmbientOcclusionLayerModifier()
{
    merger.setOwner(this);
    occlusion.setOwner(this);
    // The parameters the blocks hold are edited, animated and saved as the
    // modifier's.
    for (qix::Object* member :
         {static_cast<qix::Object*>(&merger.sourceLevel), static_cast<qix::Object*>(&merger.blurRadius),
          static_cast<qix::Object*>(&merger.blurPrecision), static_cast<qix::Object*>(&merger.blurComplexity),
          static_cast<qix::Object*>(&merger.color), static_cast<qix::Object*>(&occlusion.shadowRange),
          static_cast<qix::Object*>(&occlusion.projectInHemisphere), static_cast<qix::Object*>(&occlusion.radius),
          static_cast<qix::Object*>(&occlusion.luminance), static_cast<qix::Object*>(&occlusion.complexity)})
        member->setOwner(this);
    // The occlusion is read again within the frame.
    occlusionRenderer.skipFlush = true;
}

glm::ivec2 AmbientOcclusionLayerModifier::computeTargetSize(const glm::ivec2& resolution,
                                                            const RenderingQuality& quality, int largestSide)
{
    // The number of samples scales the size as a plain factor; each side
    // stays within what a frame buffer can have.
    const double samples = static_cast<double>(quality.multiSampling.getValue());
    const double sx = getDownSamplingRatio(quality.downSampling.width.getValue()) * samples;
    const double sy = getDownSamplingRatio(quality.downSampling.height.getValue()) * samples;
    const int side = std::max(largestSide, 1);
    return {std::clamp(roundedPixels(resolution.x * sx), 1, side),
            std::clamp(roundedPixels(resolution.y * sy), 1, side)};
}

bool AmbientOcclusionLayerModifier::onPreload()
{
    occlusionRenderer.initialize(getGraphicsContext(), this, juce::String(), false);
    return LayerModifier::onPreload();
}

void AmbientOcclusionLayerModifier::onUnload()
{
    LayerModifier::onUnload();
    occlusionRenderer.release();
}

void AmbientOcclusionLayerModifier::update(const FrameInformation& frame)
{
    quality.updateFromCanvas();
    LayerModifier::update(frame);
}

Texture* AmbientOcclusionLayerModifier::modify(const LayerTexture& input)
{
    if (input.texture == nullptr)
        return nullptr;
    if (input.depthMap == nullptr)
        return input.texture;

    int largestSide = largestResolutionSide;
    if (auto* gl = dynamic_cast<graphics::GLGraphicsContext*>(occlusionRenderer.context))
        if (graphics::GLFunctions* functions = gl->getCurrentFunctions())
            if (const int largest = functions->getMaxTextureSize(); largest > 0)
                largestSide = largest;
    const glm::ivec2 resolution = input.canvas != nullptr ? getRenderResolution(*input.canvas) : glm::ivec2(1024);
    const glm::ivec2 size = computeTargetSize(resolution, quality, largestSide);
    occlusionRenderer.setResolution(size.x, size.y);
    graphics::FrameBufferParameters& parameters = occlusionRenderer.parameters;
    // The occlusion is its own alpha: a premultiplied draw would keep its
    // square in a grey target, which has no alpha to divide it by again.
    // The pixel type counts when the target is first made.
    if (parameters.renderTargets.isEmpty())
        parameters.addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer, graphics::PixelComponents::grayscale,
                                        quality.pixelType.getValue(), false, true, graphics::CubeFace::positiveX);

    occlusion.resolution.width.setValue(resolution.x, true);
    occlusion.resolution.height.setValue(resolution.y, true);
    occlusion.depthMap.set(input.depthMap, true);
    if (occlusion.complexity.getValue() < 1)
    {
        // The modifier's own correction is no edit of the user's.
        const qix::ScopedVolatileTransaction edit(&occlusion.complexity);
        occlusion.complexity.setValue(1, true);
    }
    Texture* occlusionTexture = occlusionRenderer.renderTexture(&occlusion);

    merger.inputTexture.set(input.texture, true);
    merger.depthMap.set(input.depthMap, true);
    merger.occlusionTexture.set(occlusionTexture, true);
    GraphicsStandardResources* resources =
        occlusionRenderer.renderer.get() != nullptr ? occlusionRenderer.renderer->getStandardResources() : nullptr;
    if (resources == nullptr)
        resources = GraphicsStandardResources::getInstance();
    BlendingModeTechnique* technique = nullptr;
    if (resources != nullptr)
    {
        technique = resources->getBlendingModeTechnique(static_cast<int>(blendingMode.getValue()));
        // A mode without technique (pass-through) blends as the normal one:
        // the block cannot be compiled without one.
        if (technique == nullptr)
            technique = resources->getBlendingModeTechnique(BlendingMode::normal);
    }
    merger.blendingMode.set(technique, true);
    merger.maskTexture.set(applyMasks(input), true);
    const glm::vec2 canvasResolution = input.canvas != nullptr ? input.canvas->getResolution() : glm::vec2(0.0f);
    merger.resolution.width.setValue(truncatedPixels(canvasResolution.x), true);
    merger.resolution.height.setValue(truncatedPixels(canvasResolution.y), true);
    merger.clearHelpers();
    return &merger;
}
} // namespace kavel
