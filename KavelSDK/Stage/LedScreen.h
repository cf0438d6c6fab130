#pragma once

#include <KavelSDK/Graphics/Geometry/HitTestable.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Stage/StageElement.h>
#include <KavelSDK/Type/ImageResolution.h>

#include <qix/containers/ObjectOwnedPointer.h>

namespace kavel
{
class LightShader;
class Texture;
class VideoRasterizerInfoMap;

// A light-emitting screen of the stage that shows the picture of its content
// area itself. Its content is rendered for the screen's own canvas, whose
// resolution follows the area while `resolution` inherits; in the light
// simulation the screen lights the stage near it. Each kind of screen gives
// its geometry, its size and its light.
class LedScreen : public DefaultCanvasProvider<StageElementWithSource>, public Canvas, public GeometryBasedHitTestable
{
public:
    LedScreen();
    ~LedScreen() override;

    InheritableImageResolution resolution;

    // The screen's shape; the kinds of screen that have one expose and fill it.
    qix::OwnedPointer<NodeGenerator> geometry;

    // Left to each kind of screen.
    virtual void updateScreenLayout() = 0;
    // The light the screen casts while it shows the texture; none when it
    // casts none.
    virtual LightShader* getLightShader(Texture* texture) = 0;

    // The area's picture through the map while connected; else, and
    // without a map, plain white.
    Texture* getScreenTexture(VideoRasterizerInfoMap* map) const;
    // The generator's geometry; none without a generator.
    Geometry* getScreenGeometry() const;

    // --- canvas provider: what the screen holds measures against the screen ---
    const Canvas* getCanvas(const qix::Object* child) const override;

    // --- canvas: the resolution and the setup's content quality ---
    glm::vec2 getResolution() const override;
    RenderingQuality* getRenderingQuality() const override;
    qix::Object* getObject() const override { return const_cast<LedScreen*>(this); }

    // --- hit testing ---
    Geometry* getGeometry(glm::mat4& worldMatrix) override;
    qix::Object* getPickedObject() override { return this; }

    // --- element ---
    void accept(ElementVisitor& visitor) override { visitor.visitLedScreen(*this); }
    // The resolution follows the source area's canvas while it inherits.
    void preUpdate(const FrameInformation& frame) override;
    bool checkValidity(qix::SuccessStatus& result) override;
    // Older screens kept their resolution in a processor of their own.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    QIX_CLASS(LedScreen, StageElementWithSource, .abstract = true, .attributes = {{"nameForFriendlyNames", "\"Led\""}},
              .members = {{QIX_MEMBER(resolution)}})
};
} // namespace kavel
