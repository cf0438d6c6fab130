#include <Plugins/Layer/Modifier/Stylize/StylizeModifiers.h>

#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Layer/DeclaredDefault.h>

#include <qix/core/Class.h>
#include <qix/core/State.h>
#include <qix/core/ObjectImporter.h>

#include <cmath>

namespace kavel
{
namespace
{
// The cost of what the member points at, 0 when it points at nothing or
// when the cost is already being computed further up (a cycle).
double pointedCost(qix::WeakPointer<Texture>& pointer, bool& costing)
{
    Texture* pointed = pointer.get();
    if (pointed == nullptr || costing)
        return 0.0;
    costing = true;
    const double cost = pointed->getLookupCost();
    costing = false;
    return cost;
}
} // namespace

SharpenModifiedTexture::SharpenModifiedTexture()
{
    loadDeclaredDefault(getStaticClass(), "size", size);
}

EmbossModifiedTexture::EmbossModifiedTexture()
{
    loadDeclaredDefault(getStaticClass(), "size", size);
}

SobelModifiedTexture::SobelModifiedTexture()
{
    loadDeclaredDefault(getStaticClass(), "size", size);
}

RGBSeparateModifiedTexture::RGBSeparateModifiedTexture()
{
    for (const char* name : {"size", "radius", "greenAngle", "blueAngle"})
        if (qix::Object* member = getVariableByName(name))
            loadDeclaredDefault(getStaticClass(), name, *member);
}

ChromaticAberrationModifiedTexture::ChromaticAberrationModifiedTexture()
{
    iteration.setValue(3, false);
    loadDeclaredDefault(getStaticClass(), "center", center);
}

double ChromaticAberrationModifiedTexture::getLookupCost()
{
    const double input = pointedCost(inputTexture, costing);
    return (static_cast<double>(iteration.getValue()) + 1.0) * input + 2.0;
}

TilesModifiedTexture::TilesModifiedTexture()
{
    for (const char* name : {"patternScale", "scaleMin", "scaleMax"})
        if (qix::Object* member = getVariableByName(name))
            loadDeclaredDefault(getStaticClass(), name, *member);
}

double TilesModifiedTexture::getLookupCost()
{
    const double input = pointedCost(inputTexture, costing);
    return (neighborhoodOverlap.getValue() ? 11.0 : 2.0) * input + 3.0;
}

// --- Sobel ------------------------------------------------------------------------------------

Texture* SobelLayerModifier::modify(const LayerTexture& input)
{
    auto* texture = dynamic_cast<SobelModifiedTexture*>(ModifiedTextureLayerModifier::modify(input));
    if (texture == nullptr)
        return nullptr;
    BlendingModeTechnique* technique = nullptr;
    if (GraphicsStandardResources* resources = GraphicsStandardResources::getInstance())
    {
        technique = resources->getBlendingModeTechnique(static_cast<int>(blendingMode.getValue()));
        // A mode without technique (pass-through) blends as the normal one:
        // the block cannot be compiled without one.
        if (technique == nullptr)
            technique = resources->getBlendingModeTechnique(BlendingMode::normal);
    }
    texture->blendingMode.set(technique, true);
    return texture;
}

bool SobelLayerModifier::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    const qix::StatePtr stored = name == "blendingMode" ? importer.getCurrentState().findVariable(name) : nullptr;
    if (stored == nullptr || stored->getKind() != qix::State::Kind::OwnedPointer)
        return ModifiedTextureLayerModifier::loadVariable(importer, name);
    const qix::StatePtr& pointed = stored->getPointedState();
    const qix::Class* storedClass = pointed != nullptr ? pointed->getUpgradedClass() : nullptr;
    const auto* modes = dynamic_cast<const qix::EnumerationClass*>(BlendingMode::getStaticClass());
    if (storedClass == nullptr || modes == nullptr)
        return true;
    const juce::String friendlyName = storedClass->getFriendlyName();
    for (int i = 0; i < modes->getNumElements(); ++i)
        if (modes->getElementDisplayText(i) == friendlyName)
        {
            blendingMode.setValue(modes->getElementValue(i));
            break;
        }
    return true;
}

// --- Tiles ------------------------------------------------------------------------------------

TilesLayerModifier::TilesLayerModifier()
{
    loadDeclaredDefault(getStaticClass(), "pattern", pattern);
}

Texture* TilesLayerModifier::modify(const LayerTexture& input)
{
    LayerGenerator* generator = pattern.get();
    if (generator == nullptr)
        return nullptr;
    Texture* patternTexture = generator->updateTexture();
    if (patternTexture == nullptr)
        return nullptr;
    auto* texture = dynamic_cast<TilesModifiedTexture*>(getShader());
    if (texture == nullptr)
        return nullptr;
    texture->patternTexture.set(patternTexture, true);
    return ModifiedTextureLayerModifier::modify(input);
}

const Canvas* TilesLayerModifier::getPlacementCanvas(const qix::Object* child) const
{
    const auto* texture = dynamic_cast<const TilesModifiedTexture*>(getShaderIfMade());
    if (texture != nullptr && child == &texture->patternScale)
        return pattern.get();
    return DefaultCanvasProvider<ModifiedTextureLayerModifier>::getPlacementCanvas(child);
}

// --- Pixelate ---------------------------------------------------------------------------------

Texture* PixelateLayerModifier::modify(const LayerTexture& input)
{
    Texture* source = preRasterizeIfNeeded(input);
    if (source == nullptr)
        return nullptr;
    auto* texture = dynamic_cast<PixelateModifiedTexture*>(getShader());
    if (texture == nullptr)
        return nullptr;
    texture->inputTexture.set(source, true);
    texture->maskTexture.set(applyMasks(input), true);

    const glm::vec2 resolution = input.canvas != nullptr ? input.canvas->getResolution() : glm::vec2(0.0f);
    const float width = resolution.x, height = resolution.y;
    double x = 0.0, y = 0.0;
    switch (mode.getValue())
    {
        case PixelateMode::downscaleFactor: {
            const auto v = static_cast<float>(value.getValue());
            x = width / v;
            y = height / v;
            break;
        }
        case PixelateMode::numPixelsWidth:
            x = value.getValue();
            y = value.getValue() * static_cast<double>(height / width);
            break;
        case PixelateMode::numPixelsHeight:
            x = value.getValue() * static_cast<double>(width / height);
            y = value.getValue();
            break;
        default: return texture;
    }
    // No grid to divide by (no value yet, or a canvas with a zero side):
    // the input shows as it is.
    const auto cellsX = static_cast<float>(x), cellsY = static_cast<float>(y);
    if (!(value.getValue() > 0.0) || !std::isfinite(cellsX) || !std::isfinite(cellsY) || !(cellsX > 0.0f)
        || !(cellsY > 0.0f))
        return source;
    texture->downscaledResolution.x.setValue(cellsX, true);
    texture->downscaledResolution.y.setValue(cellsY, true);
    return texture;
}
} // namespace kavel
