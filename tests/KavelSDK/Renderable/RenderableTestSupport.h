#pragma once

// The element tests' fixture with the renderable module's test classes
// declared ahead of the SDK's modules (the node registry, whose placements,
// fields and cameras the 3D group holds, is one of them).

#include "KavelSDK/Element/ElementTestSupport.h"
#include "KavelSDK/Type/RecordingRenderer.h"

#include <KavelSDK/Graphics/Geometry/VertexModifier.h>
#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Layer/LayerInterpreter.h>
#include <KavelSDK/Layer/LayerModifier.h>
#include <KavelSDK/Layer/Placement2d.h>
#include <KavelSDK/Node/Camera.h>
#include <KavelSDK/Node/Field.h>
#include <KavelSDK/Node/Light.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>
#include <KavelSDK/Renderable/Renderable.h>
#include <KavelSDK/Renderable/Scene.h>
#include <KavelSDK/Type/VectorMath.h>
#include <KavelSDK/VideoProcessor/SceneTarget.h>

#include <graphics/Matrix.h>

#include <glm/gtc/matrix_transform.hpp>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/values/Color.h>
#include <qix/values/Real.h>

#include <stdexcept>

namespace renderabletest
{
// A renderable with no category and no drawing of its own: it answers as
// the base does.
class PlainTestRenderable : public kavel::Renderable
{
public:
    QIX_CLASS(PlainTestRenderable, Renderable)
};

// A renderable whose declarations do not parse: one member default and one
// class attribute, beside a member and an attribute that do.
class BrokenDeclarationsRenderable : public kavel::Renderable
{
public:
    qix::Percentage broken;
    qix::Percentage intact{0.25};

    QIX_CLASS(BrokenDeclarationsRenderable, Renderable,
              .attributes = {{"extension", "{unclosed"}, {"friendlyName", "\"Broken\""}},
              .members = {{QIX_MEMBER(broken), .attributes = {{"default", "{half"}}},
                          {QIX_MEMBER(intact), .attributes = {{"default", "0.25"}}}})
};

// A renderable that writes down what a pass asks of it: its renders (with
// whether its frame timing is open) on the recording renderer's pass list,
// and its depth and scene-target questions in a journal.
class PassTestRenderable : public kavel::Renderable
{
public:
    elementtest::Journal* journal = nullptr;
    bool depth = false;
    bool throws = false;
    kavel::SceneTarget* target = nullptr;

    void render3d(kavel::GraphicsRenderer& renderer, kavel::LayerInterpreter& /*interpreter*/) override
    {
        if (auto* recording = dynamic_cast<typetest::RecordingRenderer*>(&renderer))
            recording->passCalls.add("render " + label.getValue() + (getTimingDepth() > 0 ? " timed" : ""));
        if (throws)
            throw std::runtime_error("the render failed");
    }
    void collectSceneTargets(kavel::SceneTargetSet& targets, bool /*activeOnly*/) override
    {
        record("collect");
        if (target != nullptr)
            targets.add(*target);
    }
    bool writesDepth() const override
    {
        record("depth");
        return depth;
    }

private:
    void record(const char* what) const
    {
        if (journal != nullptr)
            journal->add(juce::String(what) + " " + label.getValue());
    }

    QIX_CLASS(PassTestRenderable, Renderable)
};

// A new pass renderable of that name, on the journal, appended to the list.
inline PassTestRenderable* addPassChild(qix::OwnedVector<kavel::Renderable>& renderables, const char* name,
                                        elementtest::Journal& journal, bool active = true)
{
    auto* child = new PassTestRenderable();
    child->label.setValue(name, false);
    child->journal = &journal;
    if (!active)
        child->setActivation(qix::ActivationState::inactive);
    renderables.append(child, false);
    return child;
}

// A renderable that a visitor takes for a layer.
class TestLayer : public kavel::Renderable
{
public:
    void accept(kavel::ElementVisitor& visitor) override { visitor.visitLayer(*this); }

    QIX_CLASS(TestLayer, Renderable)
};

// A renderable named after what its generator holds.
class GeneratedTestRenderable : public kavel::Renderable
{
public:
    qix::OwnedPointer<kavel::Element> generator;

    QIX_CLASS(GeneratedTestRenderable, Renderable, .members = {{QIX_MEMBER(generator)}})
};

// The shader of a test light, named after its light.
class TestLightShader : public kavel::LightShader
{
public:
    juce::String getFriendlyName() const override
    {
        const auto* light = castTo<kavel::Element>(getOwner());
        return light != nullptr ? light->label.getValue() : juce::String("no light");
    }

    QIX_CLASS(TestLightShader, LightShader)
};

// A light that may hold lights, as group lights do, and may have no shader.
class TestLight : public kavel::Light
{
public:
    TestLight() { shader.setOwner(this); }

    qix::OwnedVector<kavel::Renderable> lights;
    TestLightShader shader;
    bool hasShader = true;

    kavel::LightShader* getLightShader() override { return hasShader ? &shader : nullptr; }

    QIX_CLASS(TestLight, Light, .members = {{QIX_MEMBER(lights)}})
};

// A scene with a background, and a placement that its own world matrix leaves out.
class TestScene : public kavel::Scene
{
public:
    qix::ColorWithAlpha background;
    qix::OwnedPointer<kavel::Placement3d> placement;

    QIX_CLASS(TestScene, Scene, .members = {{QIX_MEMBER(background)}, {QIX_MEMBER(placement)}})
};

// A target of no extent, known by its name.
class TestSceneTarget : public kavel::SceneTarget
{
public:
    explicit TestSceneTarget(juce::String targetName = {}) : name(std::move(targetName)) {}

    glm::vec2 getResolution() const override { return glm::vec2(0.0f); }
    glm::vec2 getSize() const override { return glm::vec2(0.0f); }
    kavel::RenderingQuality* getRenderingQuality() const override { return nullptr; }
    qix::Object* getObject() const override { return nullptr; }
    juce::String getTargetName() const override { return name; }
    bool belongsTo(const qix::Object* /*owner*/) const override { return false; }
    void collectContentMaps(kavel::ContentMapSet& /*maps*/) override {}
    bool drawLayer(kavel::GraphicsRenderer& /*renderer*/, qix::Object* /*owner*/,
                   kavel::SingleLayerRenderer& /*layerRenderer*/, kavel::Texture* /*texture*/,
                   double /*opacity*/) override
    {
        return false;
    }

    juce::String name;
};

// A renderable that fills its target with opaque red and counts its renders.
class FillTestRenderable : public kavel::Renderable
{
public:
    FillTestRenderable() { red.color.setValue(1.0, 0.0, 0.0, 1.0); }

    kavel::UniformTexture red;
    int renders = 0;

    void render3d(kavel::GraphicsRenderer& renderer, kavel::LayerInterpreter& /*interpreter*/) override
    {
        ++renders;
        renderer.drawTexture(&red, 1.0);
    }

    QIX_CLASS(FillTestRenderable, Renderable)
};

// Fills the target with opaque red, halved towards the origin by a modifier
// pushed as a decorating geometry places what it draws.
class HalvedFillTestRenderable : public kavel::Renderable
{
public:
    HalvedFillTestRenderable()
    {
        red.color.setValue(1.0, 0.0, 0.0, 1.0);
        halving.matrix.setMatrix(glm::scale(glm::mat4(1.0f), glm::vec3(0.5f)));
    }

    kavel::UniformTexture red;
    kavel::HomogeneousVertexModifier halving;

    void render3d(kavel::GraphicsRenderer& renderer, kavel::LayerInterpreter& /*interpreter*/) override
    {
        renderer.pushDecoratorVertexModifier(halving);
        renderer.drawTexture(&red, 1.0);
        renderer.popDecoratorVertexModifier();
    }

    QIX_CLASS(HalvedFillTestRenderable, Renderable)
};

// Fills the target with opaque red as a quad moved to z = -0.4 before any
// window matrix the caller pushed, written into the depth buffer.
class DepthQuadTestRenderable : public kavel::Renderable
{
public:
    DepthQuadTestRenderable() { red.color.setValue(1.0, 0.0, 0.0, 1.0); }

    static constexpr float z = -0.4f;
    kavel::UniformTexture red;

    void render3d(kavel::GraphicsRenderer& renderer, kavel::LayerInterpreter& /*interpreter*/) override
    {
        renderer.pushDepthState(true, true);
        renderer.pushWindowMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, z)));
        renderer.drawTexture(&red, 1.0);
        renderer.popWindowMatrix();
        renderer.popDepthState();
    }

    QIX_CLASS(DepthQuadTestRenderable, Renderable)
};

// A renderable holding another one in an owned pointer, for references to
// point at; it draws what it holds only when asked to.
class PartHolderTestRenderable : public kavel::Renderable
{
public:
    qix::OwnedPointer<kavel::Renderable> part;
    bool drawsPart = false;

    void render3d(kavel::GraphicsRenderer& renderer, kavel::LayerInterpreter& interpreter) override
    {
        if (kavel::Renderable* held = part.get(); drawsPart && held != nullptr)
            kavel::renderElement(interpreter, renderer, *held);
    }

    QIX_CLASS(PartHolderTestRenderable, Renderable, .members = {{QIX_MEMBER(part)}})
};

// A modifier answering a uniform texture of its colour, or none.
class UniformTestModifier : public kavel::LayerModifier
{
public:
    UniformTestModifier() { picture.color.setValue(0.0, 1.0, 0.0, 1.0); }

    kavel::UniformTexture picture;
    bool answers = true;

    kavel::Texture* modify(const kavel::LayerTexture& /*input*/) override { return answers ? &picture : nullptr; }

    QIX_CLASS(UniformTestModifier, LayerModifier)
};

// A 2D placement by a plane homography, seen as its 4 x 4 matrix.
class HomographyTestPlacement : public kavel::Placement2d
{
public:
    graphics::Matrix3d homography;

    void setFromMatrix(const glm::mat4& m) override { homography.setMatrix(kavel::mat4ToXYHomography(m)); }
    void updateTransform(kavel::Transform2d& transform) override
    {
        if (auto* h = dynamic_cast<kavel::Homogeneous2dTransform*>(&transform))
            h->matrix.setMatrix(homography.getMatrix());
    }
    qix::Class* getTransformClass() const override { return kavel::Homogeneous2dTransform::getStaticClass(); }

    QIX_CLASS(HomographyTestPlacement, Placement2d, .members = {{QIX_MEMBER(homography)}})
};

// A force field with nothing of its own.
class TestField : public kavel::Field
{
public:
    QIX_CLASS(TestField, Field)
};

// A camera that hands itself to the helpers host.
class HelperTestCamera : public kavel::AffineCamera
{
public:
    void addHelpers(kavel::GraphicsRenderer& renderer) override { renderer.addHelper(*this); }

    QIX_CLASS(HelperTestCamera, AffineCamera)
};

// A placement by position and a turn about y, made for a test tree.
inline kavel::Placement3d* makePlacement(const glm::vec3& position, double turn = 0.0)
{
    auto* placement = new kavel::PositionOrientation3dPlacement();
    placement->position.setValues(position.x, position.y, position.z);
    placement->orientation.y.setValue(turn, false);
    return placement;
}

class RenderableTestClasses : public qix::Library
{
public:
    RenderableTestClasses()
    {
        declare<PlainTestRenderable>();
        declare<BrokenDeclarationsRenderable>();
        declare<PassTestRenderable>();
        declare<TestLayer>();
        declare<GeneratedTestRenderable>();
        declare<TestLightShader>();
        declare<TestLight>();
        declare<TestScene>();
        declare<FillTestRenderable>();
        declare<DepthQuadTestRenderable>();
        declare<HalvedFillTestRenderable>();
        declare<PartHolderTestRenderable>();
        declare<UniformTestModifier>();
        declare<HomographyTestPlacement>();
        declare<TestField>();
        declare<HelperTestCamera>();
    }
    juce::String getName() const override { return "RenderableTest"; }
};

class RenderableTest : public elementtest::ElementTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new RenderableTestClasses(); }

    static qix::Library* renderableLibrary()
    {
        return qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDKTest/Renderable");
    }
};
} // namespace renderabletest
