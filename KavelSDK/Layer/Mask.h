#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Graphics/Geometry/HitTestable.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/ColorSelector.kglsl.h>
#include <KavelSDK/Layer/FullMaskTexture.h>
#include <KavelSDK/Layer/LayerTexture.h>
#include <KavelSDK/Layer/NormalizeMaskTexture.h>
#include <KavelSDK/Type/ImageResolution.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Enumeration.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

namespace qix
{
class ObjectImporter;
class ObjectOwnedPointer;
} // namespace qix

namespace kavel
{
class GraphicsRenderer;
class HelpersHost;

// The type colour of everything of a layer: generators, modifiers, masks.
constexpr uint32_t getLayerTypeColour()
{
    return 0xFF788CFFu;
}

// How a mask combines with the masks before it.
class MaskBlendingMode : public qix::Enumeration
{
public:
    enum : int32_t
    {
        add = 0,
        remove = 1,
        multiply = 2,
        replace = 3
    };

    // The BlendingMode the mask is drawn with; replace for unknown values.
    static int32_t getGraphicsBlendingMode(int64_t mode);

    QIX_ENUMERATION(MaskBlendingMode,
                    .elements = {{"add", add}, {"remove", remove}, {"multiply", multiply}, {"replace", replace}})
};

// A 2D mask: which part of a layer or modifier shows, and how strongly. It is
// the canvas of its own picture; the kinds of masks are plug-ins.
class Mask : public AnnotatedElement, public Canvas, public CanvasProvider, public HitTestable
{
public:
    InheritableImageResolution resolution;
    MaskBlendingMode blendingMode;
    qix::Percentage opacity{1.0};
    qix::Boolean inverse;

    // The size of the canvas the resolution is inherited from, (0, 0) until known.
    glm::vec2 sourceSize{0.0f};
    qix::WeakPointer<Texture> lastMaskTexture;

    // Hands the mask to the visitor: a helpers host then draws the mask's
    // helpers with the texture it masks.
    virtual void acceptMaskVisitor(HelpersHost& visitor);
    virtual bool isValid() const { return true; }
    // The mask's picture for that input, none without one.
    virtual Texture* getMaskTexture(const LayerTexture& input) = 0;
    // The mask over the whole target, at its opacity, combined by its
    // blending mode with what the masks before it drew.
    virtual void draw(GraphicsRenderer& renderer, const LayerTexture& input);
    // What the mask needs when the masks are rendered together.
    virtual int getMultiSampling() const { return 1; }

    // The canvas the resolution comes from, passing over enclosing masks:
    // the modifier's source, or a content area; none, with an empty name,
    // elsewhere.
    const Canvas* findResolutionSource(juce::String& name) const;
    void updateInheritedResolution();

    uint32_t getTypeColour() const override { return getLayerTypeColour(); }
    void accept(ElementVisitor& visitor) override;
    bool isProfiled() const override { return true; }
    void preUpdate(const FrameInformation& frame) override;
    bool onPreload() override;

    glm::vec2 getSize() const override;
    glm::vec2 getResolution() const override;
    qix::Object* getObject() const override { return const_cast<Mask*>(this); }
    // What the mask holds measures against the mask.
    const Canvas* getCanvas(const qix::Object* /*child*/) const override { return this; }
    const Canvas* getPlacementCanvas(const qix::Object* /*child*/) const override { return this; }

    // A mask is picked, never hit by a ray, and has no box to show.
    bool rayHitTest(const Ray& /*ray*/, glm::vec3& /*hitPosition*/) override { return false; }
    void drawBoundingBox(GraphicsRenderer& /*renderer*/, const glm::vec4& /*colour*/, bool /*cornersOnly*/) override {}
    qix::Object* getPickedObject() override { return this; }

    QIX_CLASS(Mask, AnnotatedElement, .abstract = true,
              .attributes = {{"friendlyName", "\"2D Mask\""},
                             {"keepNameInFriendlyNames", "True"},
                             {"mainValue", "\"opacity\""},
                             {"secondValue", "\"blendingMode\""},
                             {"presets", "{placementMask = 'PlacementMask void, polygonalMask = 'PolygonalMask void, "
                                         "linearMask = 'LinearMask void, radialMask = 'RadialMask void, "
                                         "noiseMask = 'NoiseMask void, layerMask = 'LayerMask void, "
                                         "colorMask = 'ColorMask void, depthMask = 'DepthMask void, "
                                         "functionMask = 'FunctionMask void}"}},
              .members = {{QIX_MEMBER(resolution), .attributes = {{"advanced", "True"}}},
                          {QIX_MEMBER(blendingMode), .attributes = {{"advanced", "True"}}},
                          {QIX_MEMBER(opacity), .attributes = {{"default", "1.0"}, {"oftenAnimated", "True"}}},
                          {QIX_MEMBER(inverse), .attributes = {{"default", "False"}}}})
};

int countActiveMasks(const qix::OwnedVector<Mask>& masks);
// The only active mask, none when there are none or several.
Mask* getSingleActiveMask(const qix::OwnedVector<Mask>& masks);
// The largest multi-sampling the active masks need, at least 1.
int getMasksMultiSampling(const qix::OwnedVector<Mask>& masks);

// The active masks drawn together, in their order, into the grayscale frame
// buffer at that resolution and multi-sampling; drawn again only when one of
// them or the vector changed since. None when the resolution has no pixels or
// is past any target the graphics card can make, or the frame buffer cannot
// be bound. Rendering-service thread.
Texture* drawMasksTogether(FrameBufferRenderer& frameBuffer, const glm::vec2& resolution, int multiSampling,
                           const LayerTexture& input, const qix::OwnedVector<Mask>& masks);

// Turns an ordered vector of masks into one mask texture: the full mask
// when nothing masks, a single simple mask directly, several through a
// grayscale frame buffer drawn again only when something changed.
// Rendering-service thread.
class MaskCompositor
{
public:
    MaskCompositor();

    // The mask at the opacity; the full mask when no mask applies or the
    // masks cannot be drawn.
    Texture* getCompositeTexture(const LayerTexture& input, const qix::OwnedVector<Mask>& masks, double opacity);
    // The active masks drawn together at that resolution; none when the
    // frame buffer cannot be bound.
    Texture* renderMasks(const glm::vec2& resolution, const LayerTexture& input, const qix::OwnedVector<Mask>& masks);

    FrameBufferRenderer frameBuffer;
    FullMaskTexture fullMask;
    NormalizeMaskTexture normalizeMask;

private:
    Texture* fullMaskAt(double opacity);
};

// How strongly a colour is selected, for the masks that select by colour.
class ColorSelector : public Element
{
public:
    // Reads an older state in which a colour mask stood where a selector
    // now stands: the state of "mask" holding a "ColorKeyMask" or a
    // "ChannelMask" becomes a new "KeyColorSelector" or
    // "ChannelColorSelector" in `selector`, loaded with the variables the
    // two share. False, with nothing changed, for anything else, also when
    // the selector class is not there.
    static bool upgradeLegacyMask(qix::ObjectImporter& importer, const juce::String& name,
                                  qix::ObjectOwnedPointer& selector);

    QIX_CLASS(ColorSelector, Element, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Layer_ColorSelector},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Layer/ColorSelector.kglsl\""}})
};
} // namespace kavel
