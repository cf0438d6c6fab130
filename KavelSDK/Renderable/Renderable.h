#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementVisitor.h>

#include <graphics/Matrix.h>

#include <glm/vec4.hpp>

namespace kavel
{
class GraphicsRenderer;
class LayerInterpreter;
class SceneTargetSet;

// The base of everything that draws itself into a render pass: scenes,
// layers, groups, nodes and lights. A pass hands the top of a tree of
// renderables a renderer and the interpreter that says what the pass draws.
class Renderable : public AnnotatedElement
{
public:
    // Written by the pre-pass of each frame; the identity until then.
    graphics::Matrix4d worldMatrix;

    virtual void render3d(GraphicsRenderer& /*renderer*/, LayerInterpreter& /*interpreter*/) {}
    virtual void collectSceneTargets(SceneTargetSet& /*targets*/, bool /*activeOnly*/) {}
    virtual bool writesDepth() const { return false; }
    // Straight RGBA, transparent unless the renderable paints a background.
    virtual glm::vec4 getBackgroundColor() const { return glm::vec4(0.0f); }

    void accept(ElementVisitor& visitor) override { visitor.visitRenderable(*this); }

    QIX_CLASS(Renderable, AnnotatedElement, .abstract = true, .attributes = {{"extension", "\"layer\""}},
              .members = {
                  {QIX_MEMBER(worldMatrix), .readOnly = true, .attributes = {{"displayInParameters", "False"}}}})
};
} // namespace kavel
