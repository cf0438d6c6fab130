#include <KavelSDK/Renderable/RenderablePrePassElementVisitor.h>

#include <KavelSDK/Node/Light.h>
#include <KavelSDK/Renderable/Scene.h>

namespace kavel
{
RenderablePrePassElementVisitor::RenderablePrePassElementVisitor(const glm::mat4& initialMatrix)
    : PlacementAwareElementVisitor(initialMatrix)
{
}

void RenderablePrePassElementVisitor::writeWorldMatrix(Element& element)
{
    // An unchanged matrix is not written again, so the element does not
    // count as changed.
    if (auto* renderable = qix::Object::castTo<Renderable>(&element))
        renderable->worldMatrix.setMatrix(getCurrentMatrix());
}

void RenderablePrePassElementVisitor::visitRenderable(Element& element)
{
    writeWorldMatrix(element);
    PlacementAwareElementVisitor::visitRenderable(element);
}

void RenderablePrePassElementVisitor::visitLayer(Element& element)
{
    writeWorldMatrix(element);
    PlacementAwareElementVisitor::visitLayer(element);
}

// The placement-aware traversals of groups and nodes, with the world matrix
// written once the placement is pushed: the matrix the children start from
// is the element's own, computed once for both.
void RenderablePrePassElementVisitor::visitGroup3d(Element& element)
{
    visitTools(element);
    pushPlacement(findPlacementOf(element));
    writeWorldMatrix(element);
    visitMember(element, "fields");
    visitMember(element, "cameras");
    visitMember(element, "renderables");
    popPlacement();
}

void RenderablePrePassElementVisitor::visitNode(Element& element)
{
    pushPlacement(findPlacementOf(element));
    writeWorldMatrix(element);
    visitMember(element, "generator");
    visitTools(element);
    visitMember(element, "users");
    popPlacement();
}

void RenderablePrePassElementVisitor::visitScene(Element& element)
{
    LightShaderList* const enclosing = lights;
    auto* scene = qix::Object::castTo<Scene>(&element);
    lights = scene != nullptr ? &scene->lightShaders : nullptr;
    if (lights != nullptr)
        lights->clear();
    // A scene's own placement is its rasterizer's business, not its content's.
    writeWorldMatrix(element);
    PlacementAwareElementVisitor::visitScene(element);
    lights = enclosing;
}

void RenderablePrePassElementVisitor::visitLight(Element& element)
{
    const bool wasInsideLight = insideLight;
    insideLight = true;
    pushPlacement(findPlacementOf(element));
    writeWorldMatrix(element);
    // The lights a group or reference light holds.
    visitMember(element, "lights");
    popPlacement();
    if (!wasInsideLight && lights != nullptr)
        if (auto* light = qix::Object::castTo<Light>(&element))
            if (LightShader* shader = light->getLightShader())
                lights->push_back({light, shader});
    insideLight = wasInsideLight;
}
} // namespace kavel
