#pragma once

#include <KavelSDK/Device/VideoOutputDevice.h>
#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/LayerModifier.h>
#include <KavelSDK/VideoProcessor/ContentArea.h>
#include <KavelSDK/VideoProcessor/VideoRasterizer.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/values/Real.h>

namespace kavel
{
class ContentMap;

// Renders the scene of whoever shows a content map once per frame, each
// layer into the content area it targets, then runs the picture through the
// map's modifiers, its opacity and its signal monitor.
class ContentMapVideoRasterizer : public VideoRasterizer
{
public:
    // The modified picture at the map's opacity.
    HelpersTextureWithOpacity opacityTexture;

    ContentMap* getContentMap() const;

    // The content quality of the setup that serves the map; none without.
    RenderingQuality* getRenderingQuality() const override;
    // A content map counts as changed every frame.
    uint64_t getChangeCount() const override;
    bool writesDepth(Renderable* content) const override;
    Texture* postProcess(Texture* color, DepthMap* depth) override;
    bool rasterize(VideoRasterizerInfoMap& map, GraphicsRenderer& renderer) override;

    QIX_CLASS(ContentMapVideoRasterizer, VideoRasterizer)
};

// A flat canvas of its own resolution onto which the layers of a scene are
// drawn area by area: each layer names one of the map's content areas as its
// target. The root area covers the whole canvas and holds the other areas.
class ContentMap : public AnnotatedElement, public CanvasProvider
{
public:
    ContentMapVideoRasterizer processor;
    ContentArea rootArea;
    qix::OwnedVector<LayerModifier> modifiers;
    qix::Percentage opacity{1.0};
    VideoSignalMonitor signalMonitor;
    qix::Boolean prepassRendering{false};

    void accept(ElementVisitor& visitor) override { visitor.visitContentMap(*this); }
    uint64_t getChangeCount() const override;
    void onDeactivate() override;
    // Reads older forms of a map too.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    // What the map owns measures against its rasterizer's picture.
    const Canvas* getCanvas(const qix::Object* /*child*/) const override { return &processor; }
    const Canvas* getPlacementCanvas(const qix::Object* /*child*/) const override { return &processor; }

private:
    bool loadMapper(qix::ObjectImporter& importer);

public:
    QIX_CLASS(ContentMap, AnnotatedElement,
              .members = {{QIX_MEMBER(processor)},
                          {QIX_MEMBER(rootArea)},
                          {QIX_MEMBER(modifiers), .attributes = {{"showAtBottom", "True"}}},
                          {QIX_MEMBER(opacity),
                           .attributes = {{"default", "1.0"}, {"advanced", "True"}, {"oftenAnimated", "True"}}},
                          {QIX_MEMBER(signalMonitor)},
                          {QIX_MEMBER(prepassRendering), .attributes = {{"default", "False"}, {"advanced", "True"}}}})
};
} // namespace kavel
