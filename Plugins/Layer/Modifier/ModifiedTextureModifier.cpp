#include <Plugins/Layer/Modifier/ModifiedTextureModifier.h>

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Layer/Canvas.h>

#include <qix/core/VariableDependencies.h>
#include <qix/state/TransactionBuilder.h>

namespace kavel
{
void ModifiedTexture::computeLookupInfo()
{
    Texture::computeLookupInfo();
    const qix::Class* ownClass = getClass();
    const int64_t count = ownClass != nullptr ? ownClass->getIntegerAttribute("inputTextureNumLookups", 1) : 1;
    for (LookupEntry& entry : getLookupEntries())
        if (getVariable(entry.memberIndex) == &inputTexture)
            entry.lookupCount = static_cast<int>(count);
}

// --- PreRasterizableLayerModifier ------------------------------------------------------------

void PreRasterizableLayerModifier::initializePreRasterizer()
{
    // The frame buffer is made at the first draw, at the canvas's size.
    preRasterizer.initialize(getGraphicsContext(), this, juce::String(), false);
}

Texture* PreRasterizableLayerModifier::preRasterizeIfNeeded(const LayerTexture& input)
{
    if (input.texture == nullptr)
        return nullptr;
    if (autoPreRasterize.getValue())
    {
        const bool wanted = input.texture->getLookupCost() > preRasterizeCost;
        if (wanted != preRasterize.getValue())
        {
            // The modifier's own decision is no edit of the user's.
            const qix::ScopedVolatileTransaction edit(&preRasterize);
            preRasterize.setValue(wanted, true);
        }
    }
    if (!preRasterize.getValue())
        return input.texture;
    if (input.canvas != nullptr)
        preRasterizeQuality.updateFromCanvas(*input.canvas);
    const glm::ivec2 size = input.canvas != nullptr ? getRenderResolution(*input.canvas) : glm::ivec2(1024);
    preRasterizer.configure(preRasterizeQuality, glm::vec2(size), true, false);
    return preRasterizer.renderTexture(input.texture);
}

bool PreRasterizableLayerModifier::onPreload()
{
    if (autoPreRasterize.getValue() || preRasterize.getValue())
        initializePreRasterizer();
    return LayerModifier::onPreload();
}

void PreRasterizableLayerModifier::onUnload()
{
    LayerModifier::onUnload();
    preRasterizer.release();
}

void PreRasterizableLayerModifier::variableChanged(qix::Object* variable, qix::Object* origin)
{
    // The frame buffer belongs to the rendering thread: a change seen on
    // another thread leaves it to the next frame there.
    if (variable == &preRasterize && isRenderingServiceThread())
    {
        if (preRasterize.getValue())
            initializePreRasterizer();
        else
            preRasterizer.release();
    }
    LayerModifier::variableChanged(variable, origin);
}

bool PreRasterizableLayerModifier::declareVariableDependencies(const qix::Object* variable,
                                                               qix::VariableDependenciesDeclarator& declarator) const
{
    const bool allowed = LayerModifier::declareVariableDependencies(variable, declarator);
    if (variable == &preRasterize)
    {
        declarator.declare(const_cast<qix::Boolean*>(&autoPreRasterize));
        return allowed && !autoPreRasterize.getValue();
    }
    if (variable == &preRasterizeQuality)
    {
        declarator.declare(const_cast<qix::Boolean*>(&preRasterize));
        return allowed && preRasterize.getValue();
    }
    return allowed;
}

bool PreRasterizableLayerModifier::isVariableVisible(const qix::Object* variable) const
{
    if (variable == &preRasterizeQuality)
        return preRasterize.getValue();
    return LayerModifier::isVariableVisible(variable);
}

// --- ModifiedTextureLayerModifier ------------------------------------------------------------

Texture* ModifiedTextureLayerModifier::modify(const LayerTexture& input)
{
    Texture* source = preRasterizeIfNeeded(input);
    if (source == nullptr)
        return nullptr;
    ModifiedTexture* texture = getShader();
    if (texture == nullptr)
        return nullptr;
    texture->inputTexture.set(source, true);
    texture->maskTexture.set(applyMasks(input), true);
    return texture;
}
} // namespace kavel
