#include <Plugins/Layer/RayTraced/SkyboxRenderable.h>

#include <qix/core/VariableDependencies.h>

namespace kavel
{
SkyboxRenderable::SkyboxRenderable()
{
    texture.setOwner(this);
}

RayTracedTexture* SkyboxRenderable::getRayTracedTexture(GraphicsRenderer& /*renderer*/)
{
    DirectionalMapGenerator* generator = map.get();
    DirectionalMap* directions = generator != nullptr ? generator->getDirectionalMap() : nullptr;
    if (directions == nullptr)
        return nullptr;
    texture.map.set(directions, true);
    return &texture;
}

void SkyboxRenderable::getDepthState(bool& test, bool& write) const
{
    test = true;
    write = false;
}

juce::String SkyboxRenderable::getDefaultFriendlyName() const
{
    if (const DirectionalMapGenerator* generator = map.get())
        return "Skybox " + generator->getFriendlyName();
    return RayTracedRenderable::getDefaultFriendlyName();
}

void SkyboxRenderable::declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const
{
    declarator.declare(const_cast<qix::OwnedPointer<DirectionalMapGenerator>*>(&map));
    RayTracedRenderable::declareFriendlyNameDependencies(declarator);
}
} // namespace kavel
