#pragma once

// Content maps under test: a placement of a given homography with a
// position, a mask of one grey level, and a suite that keeps a tree of
// content maps and a scene live in the test's element space, shown through
// one rasterizer info map, frames stepped by hand.

#include "KavelSDK/VideoProcessor/ProcessorCompoTestSupport.h"

#include <KavelSDK/Layer/Mask.h>
#include <KavelSDK/Renderable/Scene.h>
#include <KavelSDK/Type/Canvas2d.h>
#include <KavelSDK/Type/VectorMath.h>
#include <KavelSDK/VideoProcessor/ContentArea.h>
#include <KavelSDK/VideoProcessor/ContentMap.h>

#include <graphics/Matrix.h>
#include <graphics/SamplingParameters.h>

#include <glm/mat3x3.hpp>

#include <memory>

namespace contentmaptest
{
// Places the unit square by a homography, moved by `position`.
class AreaTestPlacement : public kavel::Placement2d
{
public:
    graphics::Matrix3d homography;
    kavel::Canvas2dPosition position{glm::vec2(0.0f)};

    void setHomography(const glm::mat3& h)
    {
        homography.setMatrix(h);
        markDirty();
    }
    void setFromMatrix(const glm::mat4& m) override { setHomography(kavel::mat4ToXYHomography(m)); }
    void updateTransform(kavel::Transform2d& transform) override
    {
        glm::mat3 moved(1.0f);
        moved[2] = glm::vec3(position.getPoint(), 1.0f);
        if (auto* h = dynamic_cast<kavel::Homogeneous2dTransform*>(&transform))
            h->matrix.setMatrix(moved * homography.getMatrix());
    }
    qix::Class* getTransformClass() const override { return kavel::Homogeneous2dTransform::getStaticClass(); }

    QIX_CLASS(AreaTestPlacement, Placement2d,
              .members = {{QIX_MEMBER(homography)},
                          {QIX_MEMBER(position), .attributes = {{"default", "{x=0.0, y=0.0}"}}}})
};

// A mask of one grey level over the whole canvas.
class AreaTestMask : public kavel::Mask
{
public:
    AreaTestMask() { grey.color.setValue(1.0, 1.0, 1.0, 1.0); }

    kavel::UniformTexture grey;

    kavel::Texture* getMaskTexture(const kavel::LayerTexture& /*input*/) override { return &grey; }

    QIX_CLASS(AreaTestMask, Mask)
};

class ContentMapTestClasses : public qix::Library
{
public:
    ContentMapTestClasses()
    {
        declare<AreaTestPlacement>();
        declare<AreaTestMask>();
    }
    juce::String getName() const override { return "ContentMapTest"; }
};

// The homography that scales by (sx, sy), then moves by (tx, ty).
inline glm::mat3 placedBy(float sx, float sy, float tx = 0.0f, float ty = 0.0f)
{
    return glm::mat3(sx, 0.0f, 0.0f, 0.0f, sy, 0.0f, tx, ty, 1.0f);
}

using offscreentest::Rgba;

// A tree of the test's making under a root element live in the test's
// space; `scene` holds the layers, and one info map shows the maps with the
// scene as content.
class ContentMapTest : public processorcompotest::ProcessorCompoTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        ProcessorCompoTest::addLibraries(top);
        top.addSubLibrary(new ContentMapTestClasses());
    }

    void TearDown() override
    {
        shown.reset();
        task->space.clearRootElement();
        keptRoot = nullptr;
        ProcessorCompoTest::TearDown();
    }

    template <class T, class V>
    static T* append(V& vector)
    {
        auto* made = static_cast<T*>(T::getStaticClass()->createObject());
        vector.append(made, false);
        return made;
    }

    // A content map of width × height under the root; its root area has no
    // placement.
    kavel::ContentMap* addMap(const char* label, int width, int height)
    {
        auto* map = append<kavel::ContentMap>(root->children);
        map->label.setValue(label, false);
        map->processor.resolution.setResolution(width, height);
        map->rootArea.placement.set(nullptr, false);
        return map;
    }

    // A sub-area placed by the homography.
    static kavel::ContentArea* addArea(kavel::ContentArea& parent, const char* label, const glm::mat3& placement)
    {
        auto* area = append<kavel::ContentArea>(parent.areas);
        area->label.setValue(label, false);
        put<AreaTestPlacement>(area->placement)->setHomography(placement);
        return area;
    }

    // A layer of one colour drawn over the whole of its target.
    kavel::Layer* addLayer(const char* label, const glm::vec4& color, kavel::Element* target)
    {
        auto* added = append<kavel::Layer>(scene->renderables);
        added->label.setValue(label, false);
        auto* source = put<processorcompotest::ChainTestGenerator>(added->generator);
        source->picture.color.setValue(color.r, color.g, color.b, color.a);
        auto* drawer = put<kavel::SingleLayerRenderer>(added->renderer);
        drawer->placement.set(nullptr, false);
        drawer->target.set(target, false);
        return added;
    }

    // Makes the root and the scene; the test fills them before `start`.
    void makeRoot()
    {
        root = makeTree({});
        keptRoot = root;
        scene = append<kavel::Scene>(root->children);
        scene->label.setValue("scene", false);
    }

    // The tree live, shown through a new info map.
    void start()
    {
        setRoot(root);
        shown = std::make_unique<kavel::VideoRasterizerInfoMap>();
        shown->contentRenderable.set(scene, false);
        shown->setOwner(&gpu(), root);
    }

    // The next frame: the tree updated, then the info map.
    void nextFrame()
    {
        kavel::FrameInformation& frame = task->context.frameInformation;
        frame.number.setValue(frame.number.getValue() + 1, false);
        root->callUpdate(frame);
        shown->update(frame.number.getValue());
    }

    elementtest::TestElement* root = nullptr;
    // Holds the root of a test that does not start it.
    qix::Ref<elementtest::TestElement> keptRoot;
    kavel::Scene* scene = nullptr;
    std::unique_ptr<kavel::VideoRasterizerInfoMap> shown;
};
} // namespace contentmaptest
