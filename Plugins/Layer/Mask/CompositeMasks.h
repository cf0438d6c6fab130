#pragma once

#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Layer/Mask.h>
#include <KavelSDK/Layer/Placement2d.h>

#include <Plugins/Layer/Mask/ColorSelectors.h>
#include <Plugins/Layer/Mask/GroupMaskTexture.kglsl.h>
#include <Plugins/Layer/Mask/LayerMaskTexture.kglsl.h>
#include <Plugins/Layer/Mask/MaskTexture.h>

#include <graphics/Matrix.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectWeakPointer.h>

#include <glm/glm.hpp>

namespace kavel
{
// A generator's picture read through a colour selector where the transform
// takes the canvas point onto the placed unit square; 0 elsewhere.
class LayerMaskTexture : public MaskTexture
{
public:
    qix::WeakPointer<Texture> generatorTexture;
    qix::WeakPointer<ColorSelector> colorSelector;
    graphics::Matrix4d transform;

    QIX_CLASS(LayerMaskTexture, MaskTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerMask_LayerMaskTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Mask/LayerMaskTexture.kglsl\""},
                             {"baseLookupCost", "0.1"}},
              .members = {{QIX_MEMBER(generatorTexture)},
                          {QIX_MEMBER(colorSelector)},
                          {QIX_MEMBER(transform), .attributes = {{"dynamic", "True"}}}})
};

// A generator of its own, rendered each frame, placed on the canvas and read
// through a colour selector. Not inverted, it draws only its placed area.
class LayerMask : public Mask
{
public:
    LayerMask();

    qix::OwnedPointer<LayerGenerator> generator;
    qix::OwnedPointer<ColorSelector> colorSelector;
    qix::OwnedPointer<Placement2d> placement;

    // None without a generator, a selector or the generator's picture.
    Texture* getMaskTexture(const LayerTexture& input) override;
    void draw(GraphicsRenderer& renderer, const LayerTexture& input) override;
    Element* getContentElement() const override { return generator.get(); }
    // The placement measures against the generator's picture.
    const Canvas* getPlacementCanvas(const qix::Object* child) const override;
    // Whether the canvas point lies on the placed unit square, edges
    // included; `hitPoint` is then the point on the square.
    bool hitTest(const glm::vec3& point, glm::vec3& hitPoint);
    // Older documents kept the selector's channel on the mask as "channel",
    // a "level" now the selector's function's, and an older colour mask as
    // "mask", which becomes the selector.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    LayerMaskTexture& getEmbeddedTexture() noexcept { return texture; }

private:
    // Canvas onto the placed square; the identity without placement.
    glm::mat4 getCanvasToSquare() const;

    LayerMaskTexture texture;

    QIX_CLASS(LayerMask, Mask,
              .members = {
                  {QIX_MEMBER(generator),
                   .attributes = {{"default", "=> 'UniformLayerGenerator {color = {red = 1., green = 1., blue = 1.}}"},
                                  {"displayInElementTree", "True"}}},
                  {QIX_MEMBER(colorSelector), .attributes = {{"default", "=> 'ChannelColorSelector void"}}},
                  {QIX_MEMBER(placement),
                   .attributes = {{"default", "=> 'Parametric2dPlacement {scale = {stretch = True, size = "
                                              "{width=1.0,height=1.0,linked=True}}}"},
                                  {"advanced", "True"}}}})
};

// The red of the group's own rendered frame.
class GroupMaskTexture : public MaskTexture
{
public:
    qix::WeakPointer<Texture> texture;

    QIX_CLASS(GroupMaskTexture, MaskTexture,
              .attributes = {{"shaderSourceCode", shadersource::LayerMask_GroupMaskTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Mask/GroupMaskTexture.kglsl\""},
                             {"baseLookupCost", "0.1"}},
              .members = {{QIX_MEMBER(texture)}})
};

// Its active masks drawn in order, each with its own blending mode and
// opacity, into a grayscale frame of its own, drawn again only when one of
// them or the frame changed.
class GroupMask : public Mask
{
public:
    qix::OwnedVector<Mask> masks;

    // None when the frame cannot be drawn.
    Texture* getMaskTexture(const LayerTexture& input) override;
    // The children in order, then the group.
    void acceptMaskVisitor(HelpersHost& visitor) override;
    bool onPreload() override;
    void onUnload() override;
    // The largest the active children need, at least 1.
    int getMultiSampling() const override;

    FrameBufferRenderer& getFrameBufferRenderer() noexcept { return frameBuffer; }
    GroupMaskTexture& getEmbeddedTexture() noexcept { return texture; }

private:
    FrameBufferRenderer frameBuffer;
    GroupMaskTexture texture;

    QIX_CLASS(GroupMask, Mask, .members = {{QIX_MEMBER(masks)}})
};
} // namespace kavel
