#include <KavelSDK/Node/NodeModifier.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Layer/DeclaredDefault.h>

#include <algorithm>

namespace kavel
{
// --- NodeModifier --------------------------------------------------------------------------------

NodeModifier::NodeModifier()
{
    fullMask.setOwner(this);
    multiplyMask.setOwner(this);
    compositeMask.setOwner(this);
}

void NodeModifier::addHelpers(GraphicsRenderer& renderer)
{
    for (int i = 0; i < masks.size(); ++i)
        if (auto* mask = masks.getElement(i); mask != nullptr && mask->isActivationOn())
            mask->addHelpers(renderer);
    renderer.addHelper(*this);
}

VertexMask* NodeModifier::computeMask(Geometry& geometry, VertexMask* inputMask)
{
    accepted.clear();
    collectAcceptingMasks(masks, geometry, accepted);
    if (accepted.empty())
    {
        fullMask.opacity.setValue(1.0, true);
        accepted.push_back(&fullMask);
    }
    compositeMask.setMasks(accepted);
    compositeMask.opacity.setValue(std::clamp(intensity.getValue(), 0.0, 1.0), true);
    if (inputMask == nullptr)
        return &compositeMask;
    multiplyMask.first.set(&compositeMask, true);
    multiplyMask.second.set(inputMask, true);
    return &multiplyMask;
}

GeometryRequirement& NodeModifier::getGeometryRequirement()
{
    if (const qix::Class* c = getClass(); c != requirement.getLoadedClass())
        requirement.load(c);
    return requirement;
}

void NodeModifier::setClass(qix::Class* classObject)
{
    AnnotatedElement::setClass(classObject);
    requirement.load(getClass());
}

bool NodeModifier::checkValidity(qix::SuccessStatus& result)
{
    if (requirement.getMessage().isNotEmpty())
    {
        result.setError(requirement.getMessage());
        return false;
    }
    return AnnotatedElement::checkValidity(result);
}

// --- VertexNodeModifier --------------------------------------------------------------------------

VertexNodeModifier::VertexNodeModifier()
{
    applyMask.setOwner(this);
    modifiedGeometry.setOwner(this);
    modifiedGeometry.modifier.set(&applyMask, false);
}

Geometry* VertexNodeModifier::applyToGeometry(GraphicsRenderer& /*renderer*/, Geometry& geometry, VertexMask* inputMask)
{
    VertexModifier* vertexModifier = getVertexModifier(geometry);
    if (vertexModifier == nullptr)
        return nullptr;
    applyMask.modifier.set(vertexModifier, true);
    applyMask.mask.set(computeMask(geometry, inputMask), true);
    modifiedGeometry.geometry.set(&geometry, true);
    modifiedGeometry.modifier.set(&applyMask, true);
    return &modifiedGeometry;
}

// --- ShaderVertexNodeModifier --------------------------------------------------------------------

VertexModifier* ShaderVertexNodeModifier::getVertexModifier(Geometry& geometry)
{
    for (qix::ObjectOwnedPointer* member : maskMembers)
        if (auto* mask = castTo<VertexMask>(member->get()); mask != nullptr && mask->isActivationOn())
            mask->checkGeometry(geometry);
    return getShader();
}

bool ShaderVertexNodeModifier::onPreload()
{
    if (!maskMembers.empty())
        return true;
    const qix::Class* maskClass = VertexMask::getStaticClass();
    for (int i = 0; i < getNumVariables(); ++i)
        if (auto* pointer = dynamic_cast<qix::ObjectOwnedPointer*>(getVariable(i));
            pointer != nullptr && pointer->getTargetClass() == maskClass)
            maskMembers.push_back(pointer);
    return true;
}

// --- LayerBasedVertexNodeModifier ----------------------------------------------------------------

LayerBasedVertexNodeModifier::LayerBasedVertexNodeModifier()
{
    loadDeclaredDefault(getStaticClass(), "horizontal", horizontal);
    loadDeclaredDefault(getStaticClass(), "vertical", vertical);
    loadDeclaredDefault(getStaticClass(), "map", map);
}

VertexModifier* LayerBasedVertexNodeModifier::getVertexModifier(Geometry& geometry)
{
    VertexMask* h = horizontal.get();
    VertexMask* v = vertical.get();
    LayerGenerator* generator = map.get();
    if (h == nullptr || v == nullptr || generator == nullptr)
        return nullptr;
    // Both masks are checked, so that each records its own refusal.
    const bool horizontalAccepts = h->checkGeometry(geometry);
    if (!v->checkGeometry(geometry) || !horizontalAccepts)
        return nullptr;
    Texture* texture = generator->updateTexture();
    if (texture == nullptr)
        return nullptr;
    TextureBasedVertexModifier* hosted = getShader();
    if (hosted == nullptr)
        return nullptr;
    hosted->horizontal.set(h, true);
    hosted->vertical.set(v, true);
    hosted->texture.set(texture, true);
    return hosted;
}

bool LayerBasedVertexNodeModifier::checkValidity(qix::SuccessStatus& result)
{
    if (map.get() == nullptr)
    {
        result.setError("Missing layer generator");
        return false;
    }
    if (horizontal.get() == nullptr || vertical.get() == nullptr)
    {
        result.setError("Missing horizontal or vertical mask");
        return false;
    }
    return ShaderHost::checkValidity(result);
}
} // namespace kavel
