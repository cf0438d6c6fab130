#include <Plugins/Node/Mask/SurfaceVertexMasks.h>

#include <Plugins/Node/Mask/DeclaredDefaults.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>

#include <qix/core/VariableDependencies.h>

namespace kavel
{
// --- ColorVertexMask -----------------------------------------------------------------------------

ColorVertexMask::ColorVertexMask()
{
    loadMaskDeclaredDefaults(*this);
}

// --- FunctionVertexMask --------------------------------------------------------------------------

FunctionVertexMask::FunctionVertexMask()
{
    loadMaskDeclaredDefaults(*this);
}

bool FunctionVertexMask::checkValidity(qix::SuccessStatus& result)
{
    if (function.get() == nullptr)
    {
        result.setError("Missing function");
        return false;
    }
    if (mask.get() == nullptr)
    {
        result.setError("Missing mask");
        return false;
    }
    return VertexMask::checkValidity(result);
}

void FunctionVertexMask::addHelpers(GraphicsRenderer& renderer)
{
    VertexMask::addHelpers(renderer);
    if (VertexMask* inner = mask.get())
        inner->addHelpers(renderer);
}

bool FunctionVertexMask::checkGeometry(Geometry& geometry)
{
    if (!VertexMask::checkGeometry(geometry))
        return false;
    VertexMask* inner = mask.get();
    return inner != nullptr && inner->checkGeometry(geometry);
}

// --- NoiseVertexMask -----------------------------------------------------------------------------

NoiseVertexMask::NoiseVertexMask()
{
    loadMaskDeclaredDefaults(*this);
    noiseShader.set(&noise, false);
}

// --- LayerVertexMask -----------------------------------------------------------------------------

LayerVertexMask::LayerVertexMask()
{
    loadMaskDeclaredDefaults(*this);
}

bool LayerVertexMask::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (ColorSelector::upgradeLegacyMask(importer, name, colorSelector))
        return true;
    return VertexMask::loadVariable(importer, name);
}

Element* LayerVertexMask::getContentElement() const
{
    return generator.get();
}

void LayerVertexMask::declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const
{
    declarator.declare(const_cast<qix::OwnedPointer<LayerGenerator>*>(&generator));
    VertexMask::declareFriendlyNameDependencies(declarator);
}

bool LayerVertexMask::checkValidity(qix::SuccessStatus& result)
{
    const char* missing = generator.get() == nullptr       ? "Missing layer generator"
                          : colorSelector.get() == nullptr ? "Missing color selector"
                          : horizontal.get() == nullptr || vertical.get() == nullptr
                              ? "Missing horizontal or vertical mask"
                              : nullptr;
    if (missing != nullptr)
    {
        result.setError(missing);
        return false;
    }
    return VertexMask::checkValidity(result);
}

juce::String LayerVertexMask::getDefaultFriendlyName() const
{
    const juce::String name = VertexMask::getDefaultFriendlyName();
    if (const LayerGenerator* source = generator.get())
        return name + " " + source->getFriendlyName();
    return name;
}

void LayerVertexMask::onUnload()
{
    generatorTexture.set(nullptr, true);
    VertexMask::onUnload();
}

void LayerVertexMask::addHelpers(GraphicsRenderer& renderer)
{
    VertexMask::addHelpers(renderer);
    if (VertexMask* h = horizontal.get())
        h->addHelpers(renderer);
    if (VertexMask* v = vertical.get())
        v->addHelpers(renderer);
}

bool LayerVertexMask::checkGeometry(Geometry& geometry)
{
    if (!VertexMask::checkGeometry(geometry))
        return false;
    LayerGenerator* source = generator.get();
    if (source == nullptr || colorSelector.get() == nullptr)
        return false;
    VertexMask* h = horizontal.get();
    if (h == nullptr || !h->checkGeometry(geometry))
        return false;
    VertexMask* v = vertical.get();
    if (v == nullptr || !v->checkGeometry(geometry))
        return false;
    Texture* picture = source->updateTexture();
    if (generatorTexture.get() != picture)
        generatorTexture.set(picture, true);
    return generatorTexture.get() != nullptr;
}
} // namespace kavel
