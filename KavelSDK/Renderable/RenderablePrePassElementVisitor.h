#pragma once

#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Renderable/RenderableVectorScene.h>

namespace kavel
{
// One pre-pass over a tree of renderables: writes each renderable's world
// matrix and gives each scene and composition the lights met inside it with
// their shaders.
// A light inside another light gets its matrix, but only the outermost light
// is listed: its shader stands for those inside it.
class RenderablePrePassElementVisitor : public PlacementAwareElementVisitor
{
public:
    explicit RenderablePrePassElementVisitor(const glm::mat4& initialMatrix);

    void visitRenderable(Element& element) override;
    void visitLayer(Element& element) override;
    void placementPushed(Element& element) override;
    void visitScene(Element& element) override;
    void visitCompo(Element& element) override;
    void visitLight(Element& element) override;

private:
    // The list of the scene or composition being walked, none outside any.
    LightShaderList* lights = nullptr;
    bool insideLight = false;

    // The top of the stack: a placed element's own placement included.
    void writeWorldMatrix(Element& element);
};
} // namespace kavel
