#include <Plugins/Node/Modifier/Attribute/TextureCoordinateModifiers.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Layer/DeclaredDefault.h>
#include <KavelSDK/Node/Camera.h>
#include <KavelSDK/Node/NodeUser.h>
#include <KavelSDK/Renderable/Renderable.h>
#include <KavelSDK/Stage/StageElement.h>

#include <qix/core/ObjectImporter.h>
#include <qix/values/SuccessStatus.h>

#include <glm/matrix.hpp>

namespace kavel
{
// --- GenerateUVNodeModifier ----------------------------------------------------------------------

GenerateUVNodeModifier::GenerateUVNodeModifier()
{
    generateUV.setOwner(this);
}

GenerateUVNodeModifier::~GenerateUVNodeModifier() = default;

VertexModifier* GenerateUVNodeModifier::useMapping(Mapping3d& mapping, const glm::mat4& inverseMatrix)
{
    generateUV.mapping.set(&mapping, true);
    generateUV.inverseMatrix.setMatrix(inverseMatrix);
    return &generateUV;
}

// --- UVMappingNodeModifier -----------------------------------------------------------------------

UVMappingNodeModifier::UVMappingNodeModifier()
{
    placement.setFlag(PropagateChildrenChanges);
    mapping.setFlag(PropagateChildrenChanges);
    loadDeclaredDefault(getStaticClass(), "placement", placement);
    loadDeclaredDefault(getStaticClass(), "mapping", mapping);
}

VertexModifier* UVMappingNodeModifier::getVertexModifier(Geometry& /*geometry*/)
{
    Mapping3d* projecting = mapping.get();
    if (projecting == nullptr)
        return nullptr;
    const Placement3d* placed = placement.get();
    return useMapping(*projecting, placed != nullptr ? glm::inverse(placed->getMatrix()) : glm::mat4(1.0f));
}

void UVMappingNodeModifier::addHelpers(GraphicsRenderer& renderer)
{
    GenerateUVNodeModifier::addHelpers(renderer);
    Placement3d* placed = placement.get();
    if (placed != nullptr)
        renderer.pushModelMatrix(placed->getMatrix());
    if (Mapping3d* projecting = mapping.get())
        renderer.addHelper(*projecting);
    if (placed != nullptr)
        renderer.popModelMatrix();
}

void UVMappingNodeModifier::renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected)
{
    if (!selected)
        return;
    Placement3d* placed = placement.get();
    if (placed != nullptr)
        renderer.pushModelMatrix(placed->getMatrix());
    if (Mapping3d* projecting = mapping.get())
        projecting->drawHelper(renderer);
    if (placed != nullptr)
        renderer.popModelMatrix();
}

// --- UVCameraMappingNodeModifier -----------------------------------------------------------------

bool UVCameraMappingNodeModifier::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "referencedCamera")
        return importer.importVariable(name, camera);
    return GenerateUVNodeModifier::loadVariable(importer, name);
}

bool UVCameraMappingNodeModifier::checkValidity(qix::SuccessStatus& result)
{
    if (camera.get() == nullptr)
    {
        result.setError("No selected camera");
        return false;
    }
    return GenerateUVNodeModifier::checkValidity(result);
}

VertexModifier* UVCameraMappingNodeModifier::getVertexModifier(Geometry& /*geometry*/)
{
    Element* element = camera.get();
    if (element == nullptr)
        return nullptr;
    glm::mat4 cameraMatrix(1.0f);
    Mapping3d* projecting = getElementMapping(element, cameraMatrix);
    if (projecting == nullptr)
        return nullptr;
    return useMapping(*projecting, glm::inverse(cameraMatrix) * getNodeMatrix());
}

void UVCameraMappingNodeModifier::renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected)
{
    Element* element = camera.get();
    if (!selected || element == nullptr)
        return;
    glm::mat4 cameraMatrix(1.0f);
    Mapping3d* projecting = getElementMapping(element, cameraMatrix);
    if (projecting == nullptr)
        return;
    // Back to the world first: the camera is not under the node.
    renderer.pushModelMatrix(glm::inverse(renderer.getModelMatrix()));
    renderer.pushModelMatrix(cameraMatrix);
    projecting->drawHelper(renderer);
    renderer.popModelMatrix();
    renderer.popModelMatrix();
}

glm::mat4 UVCameraMappingNodeModifier::getNodeMatrix() const
{
    glm::mat4 placed(1.0f);
    if (const qix::Object* nodeRenderer = findParentOfClass(NodeRenderer::getStaticClass()))
        if (const auto* pointer =
                dynamic_cast<const qix::ObjectOwnedPointer*>(nodeRenderer->getVariableByName("placement")))
            if (const auto* rendererPlacement = castTo<Placement3d>(pointer->get()))
                placed = rendererPlacement->getMatrix();
    if (const auto* renderable = castTo<Renderable>(findParentOfClass(Renderable::getStaticClass())))
        return renderable->worldMatrix.getMatrix() * placed;
    if (const auto* stageElement = castTo<StageElement>(findParentOfClass(StageElement::getStaticClass())))
        return stageElement->worldMatrix.getMatrix() * placed;
    return placed;
}

// --- UVTransformNodeModifier ---------------------------------------------------------------------

UVTransformNodeModifier::UVTransformNodeModifier()
{
    loadDeclaredDefault(getStaticClass(), "frame", frame);
}

UVTransformNodeModifier::~UVTransformNodeModifier() = default;

VertexModifier* UVTransformNodeModifier::getVertexModifier(Geometry& geometry)
{
    Placement2d* placed = frame.get();
    if (placed == nullptr)
        return nullptr;
    qix::Ref<Transform2d> shading;
    {
        const qix::Ref<Transform2d> transform = placed->getTransform2d();
        if (transform)
            shading = transform->getShaderTransform();
    }
    if (!shading)
        return nullptr;
    auto* hosted = dynamic_cast<UVTransformVertexModifier*>(getShader());
    if (hosted == nullptr)
        return nullptr;
    hosted->transform.set(shading.get(), true);
    return ShaderVertexNodeModifier::getVertexModifier(geometry);
}

const Canvas* UVTransformNodeModifier::getCanvas(const qix::Object* /*child*/) const
{
    return &EmptyCanvas::getInstance();
}

const Canvas* UVTransformNodeModifier::getPlacementCanvas(const qix::Object* /*child*/) const
{
    return &EmptyCanvas::getInstance();
}
} // namespace kavel
