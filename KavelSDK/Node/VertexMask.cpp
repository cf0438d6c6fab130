#include <KavelSDK/Node/VertexMask.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>

#include <qix/core/ClassDeclaration.h>

namespace kavel
{
// --- VertexMask ----------------------------------------------------------------------------------

void VertexMask::addHelpers(GraphicsRenderer& renderer)
{
    renderer.addHelper(*this);
}

bool VertexMask::checkGeometry(Geometry& geometry)
{
    GeometryRequirement& required = getGeometryRequirement();
    if (required.check(geometry))
        return true;
    status.setError(required.getMessage());
    return false;
}

GeometryRequirement& VertexMask::getGeometryRequirement()
{
    // The class may be found after construction, from the run-time type.
    if (const qix::Class* c = getClass(); c != requirement.getLoadedClass())
        requirement.load(c);
    return requirement;
}

void VertexMask::setClass(qix::Class* classObject)
{
    AnnotatedElement::setClass(classObject);
    requirement.load(getClass());
}

bool VertexMask::checkValidity(qix::SuccessStatus& result)
{
    if (requirement.getMessage().isNotEmpty())
    {
        result.setError(requirement.getMessage());
        return false;
    }
    return AnnotatedElement::checkValidity(result);
}

// --- CompositeVertexMask -------------------------------------------------------------------------

class CompositeVertexMask::CompositeVertexMaskClass : public qix::DeclaredClass<CompositeVertexMask>
{
public:
    void declareVariables(qix::ExecutionContext& context) override
    {
        DeclaredClass::declareVariables(context);
        setVariableAttribute("opacity", "dynamic", parseDeclarationLiteral(context, "True", "dynamic", "opacity"));
    }
};

qix::Class* CompositeVertexMask::createCompositeVertexMaskClass()
{
    return new CompositeVertexMaskClass();
}

void CompositeVertexMask::addHelpers(GraphicsRenderer& renderer)
{
    VertexMask::addHelpers(renderer);
    for (int i = 0; i < masks.size(); ++i)
        if (VertexMask* mask = masks.getElement(i); mask != nullptr && mask->isActivationOn())
            mask->addHelpers(renderer);
}

bool CompositeVertexMask::checkGeometry(Geometry& geometry)
{
    bool accepted = true;
    for (int i = 0; i < masks.size(); ++i)
        if (VertexMask* mask = masks.getElement(i); mask != nullptr && mask->isActivationOn())
            accepted = mask->checkGeometry(geometry) && accepted;
    return accepted;
}

void collectAcceptingMasks(const qix::OwnedVector<VertexMask>& masks, Geometry& geometry,
                           std::vector<VertexMask*>& accepted)
{
    for (int i = 0; i < masks.size(); ++i)
        if (auto* mask = masks.getElement(i);
            mask != nullptr && mask->isActivationOn() && mask->checkGeometry(geometry))
            accepted.push_back(mask);
}

void CompositeVertexMask::setMasks(const std::vector<VertexMask*>& list)
{
    // Compared with what the entries hold now, not with the held targets of
    // the last update: a mask that went since may have left its address to
    // the new one in the list.
    bool same = masks.size() == static_cast<int>(list.size());
    for (size_t i = 0; same && i < list.size(); ++i)
        same = masks.getElement(static_cast<int>(i)) == list[i];
    if (!same)
        masks.setElements(std::vector<qix::Object*>(list.begin(), list.end()), true);
}
} // namespace kavel
