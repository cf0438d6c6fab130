#include <KavelSDK/Node/SurfaceComponent.h>

#include <KavelSDK/Layer/DeclaredDefault.h>

#include <qix/core/ClassRegistry.h>

#include <algorithm>

namespace kavel
{
// --- SurfaceComponent ----------------------------------------------------------------------------

SurfaceComponent::SurfaceComponent()
{
    compositeMask.setOwner(this);
}

SurfaceComponentShader* SurfaceComponent::getShader(GraphicsRenderer& /*renderer*/, Geometry& geometry)
{
    SurfaceComponentShader* shader = getShader();
    if (shader == nullptr)
        return nullptr;
    accepted.clear();
    collectAcceptingMasks(masks, geometry, accepted);
    if (accepted.empty())
    {
        if (!fullMask)
            if (qix::Class* fullClass = qix::findClass("FullVertexMask"))
                fullMask = castTo<VertexMask>(qix::Ref<qix::Object>(fullClass->createObject()).get());
        if (fullMask)
            accepted.push_back(fullMask.get());
    }
    compositeMask.setMasks(accepted);
    compositeMask.opacity.setValue(std::clamp(level.getValue(), 0.0, 1.0), true);
    shader->mask.set(&compositeMask, true);
    return shader;
}

// --- LayerBasedSurfaceComponentShader ------------------------------------------------------------

LayerBasedSurfaceComponentShader::LayerBasedSurfaceComponentShader() : scale(qix::Real::getStaticClass(), 1.0, 1.0)
{
    scale.linked.setValue(true, false);
    wrapModes.setAll(FrameWrapMode::repeat);
}

// --- LayerBasedSurfaceComponent ------------------------------------------------------------------

// The class object of the layer-based components: its `scale` and
// `wrapModes` are the shader object's members of those names, owned by the
// component so that their changes reach it as its own members' do.
class LayerBasedSurfaceComponent::LayerBasedSurfaceComponentClass
    : public qix::DeclaredClass<LayerBasedSurfaceComponent>,
      public HostedShaderMembers
{
public:
    qix::Object* getVariable(qix::Object* instance, int index) const override
    {
        qix::Object* own = qix::DeclaredClass<LayerBasedSurfaceComponent>::getVariable(instance, index);
        const qix::VariableSignature* declaration = getVariableDeclaration(index);
        if (own != nullptr || instance == nullptr || declaration == nullptr || !isHosted(declaration->name))
            return own;
        auto* component = static_cast<LayerBasedSurfaceComponent*>(instance);
        // A component being destroyed makes no shader object any more.
        qix::Object* shader = instance->hasFlag(qix::Object::Destroying)
                                  ? static_cast<qix::Object*>(component->getShaderIfMade())
                                  : static_cast<qix::Object*>(component->getShader());
        return shader != nullptr ? shader->getVariableByName(declaration->name) : nullptr;
    }

    void adoptHostedMembers(qix::Object& host, qix::Object& shader) const override
    {
        for (const char* name : hostedNames)
            if (qix::Object* member = shader.getVariableByName(name))
                member->setOwner(&host);
    }

private:
    static constexpr const char* hostedNames[] = {"scale", "wrapModes"};

    static bool isHosted(const juce::String& name)
    {
        return std::any_of(std::begin(hostedNames), std::end(hostedNames),
                           [&name](const char* hosted) { return name == hosted; });
    }
};

qix::Class* LayerBasedSurfaceComponent::createLayerBasedSurfaceComponentClass()
{
    return new LayerBasedSurfaceComponentClass();
}

LayerBasedSurfaceComponent::LayerBasedSurfaceComponent()
{
    loadDeclaredDefault(getStaticClass(), "map", map);
}

SurfaceComponentShader* LayerBasedSurfaceComponent::getShader(GraphicsRenderer& renderer, Geometry& geometry)
{
    LayerGenerator* generator = map.get();
    if (generator == nullptr)
        return nullptr;
    Texture* picture = generator->updateTexture();
    auto* shader = castTo<LayerBasedSurfaceComponentShader>(getShader());
    if (picture == nullptr || shader == nullptr)
        return nullptr;
    shader->texture.set(picture, true);
    return SurfaceComponent::getShader(renderer, geometry);
}

// --- DirectionalMapBasedSurfaceComponent ---------------------------------------------------------

DirectionalMapBasedSurfaceComponent::DirectionalMapBasedSurfaceComponent()
{
    loadDeclaredDefault(getStaticClass(), "map", map);
}

SurfaceComponentShader* DirectionalMapBasedSurfaceComponent::getShader(GraphicsRenderer& renderer, Geometry& geometry)
{
    DirectionalMapGenerator* generator = map.get();
    if (generator == nullptr)
        return nullptr;
    DirectionalMap* directional = generator->getDirectionalMap();
    auto* shader = castTo<DirectionalMapBasedSurfaceComponentShader>(getShader());
    if (directional == nullptr || shader == nullptr)
        return nullptr;
    shader->map.set(directional, true);
    return SurfaceComponent::getShader(renderer, geometry);
}
} // namespace kavel
