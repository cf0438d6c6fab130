#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementVisitor.h>

#include <graphics/Matrix.h>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

namespace qix
{
class State;
}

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

    // Writes the world matrices of this renderable's tree, the initial
    // matrix at the top, and refills the lights lists of its scenes.
    void executePrePass(const glm::mat4& initialMatrix);

    void accept(ElementVisitor& visitor) override { visitor.visitRenderable(*this); }
    // Every renderable's frame time is measured.
    bool isProfiled() const override { return true; }
    // The name of the annotated element that its "generator" holds, if any.
    juce::String getDefaultFriendlyName() const override;
    void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const override;

    // Older documents kept sound tracks in a list of their own: each stored
    // entry that holds an object is appended to the stored renderables.
    static void appendStoredSoundTracks(const qix::State& soundTracks, qix::State& renderables);

    QIX_CLASS(Renderable, AnnotatedElement, .abstract = true, .attributes = {{"extension", "\"layer\""}},
              .members = {
                  {QIX_MEMBER(worldMatrix), .readOnly = true, .attributes = {{"displayInParameters", "False"}}}})
};
} // namespace kavel
