#pragma once

// Test classes for the layer module's canvas rules: generators, a modifier,
// placements on a homogeneous transform, stand-ins under names of their own
// for classes the module finds by name, and a composition → layer →
// generator and renderer tree built from them. The plug-in classes the
// module makes by name (the parametric placement and its scales) are the
// layer plug-in's own.

#include "KavelSDK/SdkTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <KavelSDK/Device/VideoOutputDevice.h>
#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Layer/LayerRenderer.h>
#include <KavelSDK/Layer/Placement2d.h>
#include <KavelSDK/Node/NodeUser.h>
#include <KavelSDK/Node/SurfaceComponent.h>
#include <KavelSDK/Tool/SharedElement.h>
#include <KavelSDK/Type/Canvas2d.h>
#include <KavelSDK/Type/VectorMath.h>
#include <KavelSDK/VideoProcessor/ContentMap.h>
#include <KavelSDK/VideoProcessor/SceneTarget.h>
#include <KavelSDK/VideoProcessor/VideoRasterizer.h>

#include <graphics/Matrix.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/Library.h>
#include <qix/values/Real.h>

#include <vector>

namespace layertest
{
// A generator of a set extent; when `placesOn` is set, what it places
// (its anchor among them) measures against that canvas.
class TreeTestGenerator : public kavel::LayerGenerator
{
public:
    kavel::Canvas2dPosition anchor{glm::vec2(0.5f)};
    kavel::Canvas2dPosition position;

    glm::vec2 resolution{640.0f, 480.0f};
    glm::vec2 size{0.0f};
    const kavel::Canvas* placesOn = nullptr;

    kavel::Texture* getTexture() override { return nullptr; }
    glm::vec2 getResolution() const override { return resolution; }
    glm::vec2 getSize() const override { return size; }
    const kavel::Canvas* getPlacementCanvas(const qix::Object* child) const override
    {
        const kavel::Canvas* own = LayerGenerator::getPlacementCanvas(child);
        return own != nullptr ? own : placesOn;
    }

    QIX_CLASS(TreeTestGenerator, LayerGenerator, .members = {{QIX_MEMBER(anchor)}, {QIX_MEMBER(position)}})
};

class TreeTestExternalGenerator : public kavel::ExternalResolutionLayerGenerator
{
public:
    kavel::Texture* getSourceTexture() override { return nullptr; }

    QIX_CLASS(TreeTestExternalGenerator, ExternalResolutionLayerGenerator, .abstract = false)
};

// A modifier with a position of its own and modifiers nested in it.
class TreeTestModifier : public kavel::LayerModifier
{
public:
    kavel::Canvas2dPosition position;
    qix::OwnedVector<kavel::LayerModifier> inner;

    kavel::Texture* modify(const kavel::LayerTexture& input) override { return input.texture; }

    QIX_CLASS(TreeTestModifier, LayerModifier, .members = {{QIX_MEMBER(position)}, {QIX_MEMBER(inner)}})
};

// A placement whose transform is its writable homography; it counts its
// rebuilds and has a read-only member of its own.
class TreeTestPlacement : public kavel::Placement2d
{
public:
    graphics::Matrix3d homography;
    qix::Real measured;
    int rebuilds = 0;
    qix::Class* transformClass = kavel::Homogeneous2dTransform::getStaticClass();

    void setFromMatrix(const glm::mat4& m) override { homography.setMatrix(kavel::mat4ToXYHomography(m)); }
    void updateTransform(kavel::Transform2d& transform) override
    {
        ++rebuilds;
        if (auto* h = dynamic_cast<kavel::Homogeneous2dTransform*>(&transform))
            h->matrix.setMatrix(homography.getMatrix());
    }
    qix::Class* getTransformClass() const override { return transformClass; }

    QIX_CLASS(TreeTestPlacement, Placement2d,
              .members = {{QIX_MEMBER(homography)}, {QIX_MEMBER(measured), .readOnly = true}})
};

class TreeTestRasterizer : public kavel::VideoRasterizer
{
public:
    bool rasterize(kavel::VideoRasterizerInfoMap&, kavel::GraphicsRenderer&) override { return true; }

    QIX_CLASS(TreeTestRasterizer, VideoRasterizer)
};

// A content map, with its rasterizer and modifiers.
class TreeTestContentMap : public kavel::ContentMap
{
public:
    QIX_CLASS(TreeTestContentMap, ContentMap)
};

class TreeTestOutput : public kavel::VideoOutputDevice
{
public:
    void present(kavel::GraphicsRenderer&, kavel::Texture&) override {}

    QIX_CLASS(TreeTestOutput, VideoOutputDevice)
};

class TreeTestNodeRenderer : public kavel::NodeRenderer
{
public:
    glm::vec2 getSize() const override { return {0.0f, 0.0f}; }
    glm::vec2 getResolution() const override { return {800.0f, 600.0f}; }
    qix::Object* getObject() const override { return const_cast<TreeTestNodeRenderer*>(this); }
    bool drawGeometry(kavel::GraphicsRenderer&, kavel::LayerInterpreter&, kavel::Geometry&,
                      kavel::FragmentColorShader&) override
    {
        return false;
    }
    kavel::FragmentColorShader* prepareShader(kavel::GraphicsRenderer&, kavel::Geometry&, double) override
    {
        return nullptr;
    }

    qix::OwnedPointer<kavel::SurfaceComponent> component;

    QIX_CLASS(TreeTestNodeRenderer, NodeRenderer, .members = {{QIX_MEMBER(component)}})
};

class TreeTestSurfaceComponent : public kavel::SurfaceComponent
{
public:
    QIX_CLASS(TreeTestSurfaceComponent, SurfaceComponent, .abstract = false)
};

class TreeTestSceneTarget : public kavel::SceneTarget
{
public:
    glm::vec2 getSize() const override { return {0.0f, 0.0f}; }
    glm::vec2 getResolution() const override { return {1024.0f, 768.0f}; }
    qix::Object* getObject() const override { return nullptr; }
    juce::String getTargetName() const override { return "test target"; }
    bool belongsTo(const qix::Object*) const override { return false; }
    void collectContentMaps(kavel::ContentMapSet&) override {}
    bool drawLayer(kavel::GraphicsRenderer&, qix::Object*, kavel::SingleLayerRenderer&, kavel::Texture*,
                   double) override
    {
        return false;
    }
};

// A layer drawn into the scene targets a test gives it.
class TreeTestLayer : public kavel::Layer
{
public:
    std::vector<kavel::SceneTarget*> sceneTargets;

    void collectSceneTargets(kavel::SceneTargetSet& targets, bool /*activeOnly*/) override
    {
        for (kavel::SceneTarget* t : sceneTargets)
            targets.add(*t);
    }

    QIX_CLASS(TreeTestLayer, Layer)
};

class LayerTreeTestClasses : public qix::Library
{
public:
    LayerTreeTestClasses()
    {
        declare<TreeTestGenerator>();
        declare<TreeTestExternalGenerator>();
        declare<TreeTestModifier>();
        declare<TreeTestPlacement>();
        declare<TreeTestRasterizer>();
        declare<TreeTestContentMap>();
        declare<TreeTestOutput>();
        declare<TreeTestNodeRenderer>();
        declare<TreeTestSurfaceComponent>();
        declare<TreeTestLayer>();
    }
    juce::String getName() const override { return "LayerTreeTest"; }
};

// The SDK's modules with the tree's test classes ahead of them, then the
// layer plug-in, whose parametric placement the layer classes' defaults name.
class LayerTreeTest : public layerplugintest::LayerPluginTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new LayerTreeTestClasses(); }
};

// Puts a new object into the pointer and answers it.
template <class T, class Pointer>
T* put(Pointer& pointer)
{
    T* object = new T();
    pointer.set(object, true);
    return object;
}

template <class T, class Vector>
T* append(Vector& vector)
{
    T* object = new T();
    vector.append(object, true);
    return object;
}

// A composition of 1920 × 1080 holding a layer: its generator (640 × 480)
// with one modifier, its single renderer with one modifier and a test
// placement; a second layer drawn by a group of two single renderers (the
// second inactive); a third layer whose generator takes an external source
// through an extractor; a fourth drawn by a 3D renderer.
struct LayerTree
{
    LayerTree()
    {
        compo->processor.resolution.width.setValue(1920);
        compo->processor.resolution.height.setValue(1080);

        layer = append<TreeTestLayer>(compo->renderables);
        generator = put<TreeTestGenerator>(layer->generator);
        generatorModifier = append<TreeTestModifier>(generator->modifiers);
        single = put<kavel::SingleLayerRenderer>(layer->renderer);
        rendererModifier = append<TreeTestModifier>(single->modifiers);
        placement = put<TreeTestPlacement>(single->placement);

        groupLayer = append<TreeTestLayer>(compo->renderables);
        groupGenerator = put<TreeTestGenerator>(groupLayer->generator);
        groupGenerator->resolution = {320.0f, 200.0f};
        group = put<kavel::GroupLayerRenderer>(groupLayer->renderer);
        groupPlacement = put<TreeTestPlacement>(group->placement);
        child = append<kavel::SingleLayerRenderer>(group->renderers);
        childPlacement = put<TreeTestPlacement>(child->placement);
        inactiveChild = append<kavel::SingleLayerRenderer>(group->renderers);
        inactiveChild->setActivation(qix::ActivationState::inactive);
        inactivePlacement = put<TreeTestPlacement>(inactiveChild->placement);

        externalLayer = append<TreeTestLayer>(compo->renderables);
        external = put<TreeTestExternalGenerator>(externalLayer->generator);
        external->sourceResolution.width.setValue(1920);
        external->sourceResolution.height.setValue(1080);
        extractor = put<TreeTestPlacement>(external->extractor);
        externalModifier = append<TreeTestModifier>(external->modifiers);

        layer3d = append<TreeTestLayer>(compo->renderables);
        generator3d = put<TreeTestGenerator>(layer3d->generator);
        renderer3d = put<kavel::Single3dLayerRenderer>(layer3d->renderer);
    }

    qix::Ref<kavel::Compo> compo{new kavel::Compo()};
    TreeTestLayer* layer;
    TreeTestGenerator* generator;
    TreeTestModifier* generatorModifier;
    kavel::SingleLayerRenderer* single;
    TreeTestModifier* rendererModifier;
    TreeTestPlacement* placement;
    TreeTestLayer* groupLayer;
    TreeTestGenerator* groupGenerator;
    kavel::GroupLayerRenderer* group;
    TreeTestPlacement* groupPlacement;
    kavel::SingleLayerRenderer* child;
    TreeTestPlacement* childPlacement;
    kavel::SingleLayerRenderer* inactiveChild;
    TreeTestPlacement* inactivePlacement;
    TreeTestLayer* externalLayer;
    TreeTestExternalGenerator* external;
    TreeTestPlacement* extractor;
    TreeTestModifier* externalModifier;
    TreeTestLayer* layer3d;
    TreeTestGenerator* generator3d;
    kavel::Single3dLayerRenderer* renderer3d;
};
} // namespace layertest
