#pragma once

#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Node/Light.h>
#include <KavelSDK/Node/Placed3dElement.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>
#include <KavelSDK/VideoProcessor/ContentArea.h>

#include <graphics/Matrix.h>

#include <qix/containers/ObjectWeakPointer.h>

#include <glm/mat4x4.hpp>

namespace kavel
{
class GraphicsRenderer;
class StageRenderingOptions;
class Texture;
class VideoRasterizerInfoMap;

// What the stage render hands to every element it renders.
struct StageRenderArguments
{
    StageRenderingOptions* options = nullptr;
    // Where content pictures come from; none when the render shows none.
    VideoRasterizerInfoMap* rasterizerInfoMap = nullptr;
    // Only depth is written, without lights.
    bool depthOnly = false;
    // Geometry is drawn in plain white instead of with its content.
    bool uniformWhite = false;
};

// Everything that stands on a stage: an element with a 3D placement whose
// world matrix the stage's per-frame walk keeps (the parent node's world
// matrix times the placement's matrix).
class StageElement : public Placed3dElement
{
public:
    StageElement();

    graphics::Matrix4d worldMatrix;

    // The light the stage falls back on when it is rendered from this
    // element and no element casts one.
    DefaultLightShader defaultLightShader;

    // The element's part of a stage render: it adds itself as a helper under
    // its parent's world matrix, and its active tools their helpers. The
    // concrete elements call it first.
    virtual void render(GraphicsRenderer& renderer, StageRenderArguments& arguments);

    // The world matrix the element would have with its placement in the
    // given state.
    glm::mat4 computeWorldMatrix(qix::Object* placementState) const;
    // The nearest owner that is a stage element; none at the top of a stage.
    StageElement* findParentStageElement() const;

    void accept(ElementVisitor& visitor) override { visitor.visitStageElement(*this); }
    bool isProfiled() const override { return true; }
    uint64_t getChangeCount() const override;
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    // Places new elements by position and orientation.
    class StageElementClass;
    static qix::Class* createStageElementClass();

    QIX_CLASS(
        StageElement, Placed3dElement, .abstract = true,
        .attributes =
            {{"presets",
              "{surface = 'Surface {placement = => 'PositionOrientation3dPlacement {orientation = {x = 1.57079632679, "
              "y = 0.0, z = 0.0}}, geometry = => 'PlaneNodeGenerator {size = {width=10.0, height=10.0}, precision = "
              "{x = 2, y = 2, uniform=True}}}, "
              "videoProjector = 'VideoProjector {placement = => 'PositionOrientation3dPlacement {position = {z = "
              "10.0}}}, "
              "sep1 = void, "
              "planarLed = 'PlanarLedScreen {placement = => 'PositionOrientation3dPlacement {orientation = {x = "
              "1.57079632679, y = 0.0, z = 0.0}}}, "
              "tilesLed = 'TilesLedScreen {placement = => 'PositionOrientation3dPlacement {orientation = {x = "
              "1.57079632679, y = 0.0, z = 0.0}}}, "
              "stripLed = 'StripLedScreen void, "
              "freeShapeLed = 'SurfaceLedScreen {placement = => 'PositionOrientation3dPlacement {orientation = {x = "
              "0.0, y = 0.0, z = 0.0}}, geometry = => 'SphereNodeGenerator void}, "
              "sep2 = void, "
              "camera = 'StageCamera {frustum = => 'FieldOfViewPerspectiveFrustum void}, "
              "mapping = 'MappingStageElement {mapping = => 'OrthographicFrustum void}, "
              "oculus = 'OculusStageElement void, "
              "sep3 = void, "
              "group = 'StageNode void}"}},
        .members = {{QIX_MEMBER(worldMatrix), .readOnly = true, .attributes = {{"displayInParameters", "False"}}}})
};

// A stage element that shows the picture of a content area.
class StageElementWithSource : public StageElement
{
public:
    // Added to the element's change count with the area's while connected.
    static constexpr uint64_t connectedSourceTerm = 166451;

    qix::WeakPointer<ContentArea> source;

    // The area's picture through the map; none while disconnected.
    Texture* getSourceTexture(VideoRasterizerInfoMap& map, bool pixelized) const;

    uint64_t getChangeCount() const override;

    QIX_CLASS(StageElementWithSource, StageElement, .abstract = true, .attributes = {{"mainValue", "\"source\""}},
              .members = {{QIX_MEMBER(source),
                           .attributes = {{"excludeFromPresets", "True"}, {"textWhenEmpty", "\"< Disconnected >\""}}}})
};
} // namespace kavel
