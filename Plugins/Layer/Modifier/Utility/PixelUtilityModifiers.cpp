#include <Plugins/Layer/Modifier/Utility/PixelUtilityModifiers.h>

#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Layer/DeclaredDefault.h>

#include <qix/core/ClassDeclaration.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kavel
{
namespace
{
// The block on the input texture itself (none when there is none: the
// shading chain refuses to draw it) and the modifier's mask.
Texture* applyOnInput(LayerModifier& modifier, ModifiedTexture* texture, const LayerTexture& input)
{
    if (texture == nullptr)
        return nullptr;
    texture->maskTexture.set(modifier.applyMasks(input), true);
    texture->inputTexture.set(input.texture, true);
    return texture;
}
} // namespace

// --- AlphaChoker ------------------------------------------------------------------------------

AlphaChokerModifiedTexture::AlphaChokerModifiedTexture()
{
    loadDeclaredDefault(getStaticClass(), "size", size);
}

void AlphaChokerModifiedTexture::computeLookupInfo()
{
    ModifiedTexture::computeLookupInfo();
    // The largest count of iterations still makes a count of reads.
    const int reads = static_cast<int>(
        std::min<int64_t>(std::max<int64_t>(iterations.getValue(), 0) + 1, std::numeric_limits<int>::max()));
    for (LookupEntry& entry : getLookupEntries())
    {
        const qix::Object* member = getVariable(entry.memberIndex);
        if (member == &inputTexture)
            entry.lookupCount = reads;
        else if (member == &maskTexture)
            entry.lookupCount = 0;
    }
}

Texture* AlphaChokerLayerModifier::modify(const LayerTexture& input)
{
    return applyOnInput(*this, getShader(), input);
}

// --- DepthToNormal ----------------------------------------------------------------------------

Texture* DepthToNormalLayerModifier::modify(const LayerTexture& input)
{
    return applyOnInput(*this, getShader(), input);
}

// --- Overlay ----------------------------------------------------------------------------------

// The class object of the overlay: its levels and blending order are the
// members of its block.
class OverlayLayerModifier::OverlayLayerModifierClass : public qix::DeclaredClass<OverlayLayerModifier>
{
public:
    void declareVariables(qix::ExecutionContext& context) override
    {
        qix::DeclaredClass<OverlayLayerModifier>::declareVariables(context);
        inputLevelIndex = findVariableIndex("inputLevel");
    }

    qix::Object* getVariable(qix::Object* instance, int index) const override
    {
        if (instance != nullptr && inputLevelIndex >= 0 && index >= inputLevelIndex && index < inputLevelIndex + 3)
        {
            OverlayModifiedTexture& overlay = static_cast<OverlayLayerModifier*>(instance)->overlay;
            qix::Object* const members[] = {&overlay.inputLevel, &overlay.modifiedLevel, &overlay.invertBlendingOrder};
            return members[index - inputLevelIndex];
        }
        return qix::DeclaredClass<OverlayLayerModifier>::getVariable(instance, index);
    }

private:
    int inputLevelIndex = -1;
};

qix::Class* OverlayLayerModifier::createOverlayLayerModifierClass()
{
    return new OverlayLayerModifierClass();
}

OverlayLayerModifier::OverlayLayerModifier()
{
    overlay.setOwner(this);
    overlay.inputLevel.setOwner(this);
    overlay.modifiedLevel.setOwner(this);
    overlay.invertBlendingOrder.setOwner(this);
}

Texture* OverlayLayerModifier::modify(const LayerTexture& input)
{
    Texture* source = preRasterizeIfNeeded(input);
    if (source == nullptr)
        return nullptr;
    Texture* mask = applyMasks(input);
    Texture* modified = applyLayerModifiers(modifiers, input);
    BlendingModeTechnique* technique = nullptr;
    if (GraphicsStandardResources* resources = GraphicsStandardResources::getInstance())
    {
        technique = resources->getBlendingModeTechnique(static_cast<int>(blendingMode.getValue()));
        // A mode without technique (pass-through) blends as the normal one:
        // the block cannot be compiled without one.
        if (technique == nullptr)
            technique = resources->getBlendingModeTechnique(BlendingMode::normal);
    }
    overlay.blendingMode.set(technique, true);
    overlay.maskTexture.set(mask, true);
    overlay.inputTexture.set(source, true);
    overlay.modifiedTexture.set(modified != nullptr ? modified : source, true);
    return &overlay;
}
} // namespace kavel
