#include <KavelSDK/Renderable/RenderablePrePassElementVisitor.h>

#include <KavelSDK/Layer/Compo.h>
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

// A group's or node's world matrix is the top once its placement is pushed:
// the matrix its children start from, computed once for both.
void RenderablePrePassElementVisitor::placementPushed(Element& element)
{
    writeWorldMatrix(element);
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

void RenderablePrePassElementVisitor::visitCompo(Element& element)
{
    LightShaderList* const enclosing = lights;
    auto* compo = qix::Object::castTo<Compo>(&element);
    lights = compo != nullptr ? &compo->processor.lightShaders : nullptr;
    if (lights != nullptr)
        lights->clear();
    // A composition is a picture, not a place: it writes no world matrix.
    PlacementAwareElementVisitor::visitCompo(element);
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
