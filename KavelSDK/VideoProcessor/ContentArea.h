#pragma once

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Graphics/Geometry/HitTestable.h>
#include <KavelSDK/Graphics/Geometry/VertexModifier.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Layer/ExtractorCanvas.h>
#include <KavelSDK/Layer/Mask.h>
#include <KavelSDK/Layer/Placement2d.h>
#include <KavelSDK/Type/ImageResolution.h>
#include <KavelSDK/VideoProcessor/ContentAreaTargetFragmentModifier.h>
#include <KavelSDK/VideoProcessor/InteractivelyMovable.h>
#include <KavelSDK/VideoProcessor/SceneTarget.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/values/Number.h>

#include <vector>

namespace kavel
{
class StageElementWithSource;
class VideoRasterizerInfoMap;

// A placed region of a content map's canvas. The root area covers the whole
// map; every area holds sub-areas placed in its unit square. Layers of the
// scene that name an area as their target are drawn into its region, clipped
// to it and multiplied by its masks; consumers take the area's part of the
// map's picture as an extracted texture.
class ContentArea : public Element,
                    public ExtractorCanvas<SceneTarget>,
                    public CanvasProvider,
                    public InteractivelyMovable,
                    public HitTestable
{
public:
    ContentArea();
    ~ContentArea() override;

    InheritableImageResolution resolution;
    qix::Boolean displayHelperWireframe{true};
    qix::OwnedPointer<Placement2d> placement;
    qix::OwnedVector<Mask> masks;
    // The sub-areas, in drawing order.
    qix::OwnedVector<ContentArea> areas;

    // Where the masks are composed for each layer drawn into the area.
    MaskCompositor maskRenderer;
    // The area's part of its parent's picture.
    ExtractedTexture extractedTexture;
    // From the area's unit square to the content map's.
    Homogeneous2dTransform areaTransform;
    ContentAreaTargetFragmentModifier targetModifier;
    RenderToUVVertexModifier uvVertexModifier;

    // The area whose `areas` hold this one; none for the root area.
    ContentArea* getParentArea() const;
    // The content map the area lies in, none outside any.
    ContentMap* getContentMap() const;
    bool isRootArea() const;
    // The parent's transform times the placement's x/y homography: from the
    // area's unit square to the content map's.
    glm::mat3 computeAreaTransform() const;

    // The area's picture for consumers; none when the area is inactive or
    // lies in no content map.
    Texture* getTexture(VideoRasterizerInfoMap& map, bool pixelized);
    // Registers the active masks, the active sub-areas and the area itself
    // as helpers of the renderer.
    void draw(GraphicsRenderer& renderer);

    // --- scene target ---
    juce::String getTargetName() const override;
    bool belongsTo(const qix::Object* owner) const override;
    void collectContentMaps(ContentMapSet& maps) override;
    bool drawLayer(GraphicsRenderer& renderer, qix::Object* owner, SingleLayerRenderer& layerRenderer, Texture* texture,
                   double opacity) override;

    // --- canvas: the own resolution, the extent cut out of the parent's ---
    qix::Ref<Transform2d> getExtractorTransform() const override;
    const Canvas* getSourceCanvas() const override;
    glm::vec2 getResolution() const override;
    qix::Object* getObject() const override { return const_cast<ContentArea*>(this); }

    // --- canvas provider: the placement measures in the parent's canvas ---
    const Canvas* getCanvas(const qix::Object* child) const override;
    const Canvas* getPlacementCanvas(const qix::Object* child) const override;

    // --- interactive moving and hit testing ---
    bool isMovable() const override { return true; }
    void moveBy(const glm::vec2& delta) override;
    bool rayHitTest(const Ray& ray, glm::vec3& hitPosition) override;
    bool hasBoundingBox() const override { return true; }
    BoundingBox getBoundingBox() override;

    // --- element ---
    uint64_t getChangeCount() const override;
    void preUpdate(const FrameInformation& frame) override;
    void update(const FrameInformation& frame) override;
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;
    bool isVariableVisible(const qix::Object* variable) const override;
    bool onPreload() override;
    void onUnload() override;
    void renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected) override;

    QIX_CLASS(ContentArea, Element,
              .members = {{QIX_MEMBER(resolution)},
                          {QIX_MEMBER(displayHelperWireframe), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(placement), .attributes = {{"default", "=> 'Parametric2dPlacement void"}}},
                          {QIX_MEMBER(masks)},
                          {QIX_MEMBER(areas)}})

private:
    // The placement's matrix, pushed as window matrix when there is a placement.
    bool pushPlacementWindowMatrix(GraphicsRenderer& renderer);
    // The connected elements' geometries at their texture coordinates, in
    // translucent grey.
    void drawFootprints(GraphicsRenderer& renderer, const std::vector<StageElementWithSource*>& connected);
};
} // namespace kavel
