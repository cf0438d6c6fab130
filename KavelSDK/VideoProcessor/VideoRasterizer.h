#pragma once

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Type/ImageResolution.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <qix/values/Number.h>

#include <cstdint>

namespace kavel
{
class DepthMap;
class GraphicsRenderer;
class Renderable;
class Texture;
class VideoRasterizerInfoMap;

// Renders a renderable into a picture of its own resolution and rendering
// quality, then post-processes it. The render target belongs to whoever
// shows the picture (its rasterizer info map), not to the rasterizer.
class VideoRasterizer : public Element, public Canvas, public CanvasProvider
{
public:
    InheritableImageResolution resolution;
    RenderingQuality quality;
    qix::Boolean alphaLayer;

    // Counts the changes that call for a new render: 0 when made.
    uint64_t changeCounter = 0;

    // True for the composition rasterizer only.
    virtual bool isCompositionRasterizer() const { return false; }
    // Whether the render target needs a depth buffer for the content.
    virtual bool writesDepth(Renderable* /*content*/) const { return false; }
    // The texture that consumers see.
    virtual Texture* postProcess(Texture* color, DepthMap* /*depth*/) { return color; }
    // Draws the content into the render target that the map has bound.
    virtual bool rasterize(VideoRasterizerInfoMap& map, GraphicsRenderer& renderer) = 0;

    void accept(ElementVisitor& visitor) override { visitor.visitVideoRasterizer(*this); }
    // Named after the compo or content map that owns it.
    juce::String getFriendlyName() const override;
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    uint64_t getChangeCount() const override { return changeCounter; }
    void preUpdate(const FrameInformation& frame) override;

    // As a canvas: the pixels of `resolution`, no physical size.
    glm::vec2 getSize() const override { return glm::vec2(0.0f); }
    glm::vec2 getResolution() const override { return glm::vec2(resolution.getResolution()); }
    qix::Object* getObject() const override { return const_cast<VideoRasterizer*>(this); }
    // What the rasterizer owns measures against its picture and is placed on it.
    const Canvas* getCanvas(const qix::Object* /*child*/) const override { return this; }
    const Canvas* getPlacementCanvas(const qix::Object* /*child*/) const override { return this; }

    QIX_CLASS(VideoRasterizer, Element, .abstract = true,
              .attributes = {{"canHavePresets", "False"}, {"creatableInteractively", "False"}},
              .members = {{QIX_MEMBER(resolution)},
                          {QIX_MEMBER(quality), .attributes = {{"advanced", "True"}}},
                          {QIX_MEMBER(alphaLayer), .attributes = {{"default", "False"}}}})
};
} // namespace kavel
