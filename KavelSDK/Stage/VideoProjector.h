#pragma once

#include <KavelSDK/Graphics/Geometry/HitTestable.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Node/Frustum.h>
#include <KavelSDK/Stage/StageElement.h>
#include <KavelSDK/Stage/StageRenderingOptions.h>
#include <KavelSDK/VideoProcessor/ProcessorCompo.h>

#include <qix/values/Number.h>
#include <qix/values/Rational.h>
#include <qix/values/Real.h>

#include <glm/mat4x4.hpp>

namespace kavel
{
class DepthMap;
class LightShader;
class Texture;
class VideoProjector;

// The optics of a video projector: a perspective whose angles follow the
// throw ratio (projection distance over picture width) and the aspect ratio
// of the picture it projects. Editing an angle sets the throw ratio instead;
// the clipping distances follow the focal distance while they are
// automatic, and the focal distance can follow the nearest surface ahead.
class VideoProjectorFrustum : public PerspectiveFrustum
{
public:
    VideoProjectorFrustum();

    qix::Rational displayAspectRatio{1, 1};
    qix::PositiveMeters throwRatio{2.0};
    // Both 2 atan(0.25), derived from the default throw ratio at aspect 1.
    qix::PositiveAngle horizontal{0.4899573262537283};
    qix::PositiveAngle vertical{0.4899573262537283};
    qix::PositiveMeters focalDistance{10.0};
    qix::Boolean autoFocalDistance{false};

    // p / q of the display aspect ratio; 0 when q is 0.
    float getAspectRatio() const override;
    bool affectsProjection(const qix::Object* variable) const override;
    // The requested aspect ratio is ignored: the picture is the projector's.
    // The identity when the picture has no usable aspect ratio or the
    // vertical angle no usable tangent.
    glm::mat4 computeBaseProjectionMatrix(float aspectRatio) const override;

    // Follows the projector's picture, then focuses when asked and needed.
    void update(const FrameInformation& frame) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;
    bool isTransactionUnit() const override { return true; }

    // The projector this frustum belongs to: the owner or the nearest
    // projector above it.
    VideoProjector* findProjector() const;
    // Asks for the automatic focus at the next update.
    void requestFocus() noexcept { focusNeeded = true; }
    bool isFocusRequested() const noexcept { return focusNeeded; }
    // The distance along the optical axis to the nearest active surface hit
    // ahead of the lens, written into `focalDistance` without an undo step;
    // nothing without a stage, a placed projector or a hit.
    void focusOnNearestSurface();

    // Its class object starts the angles at their derived values.
    class VideoProjectorFrustumClass;
    static qix::Class* createVideoProjectorFrustumClass();

    QIX_CLASS(VideoProjectorFrustum, PerspectiveFrustum, .attributes = {{"creatableInteractively", "False"}},
              .members = {{QIX_MEMBER(displayAspectRatio), .readOnly = true,
                           .attributes = {{"default", "{p=1,q=1}"}, {"advanced", "True"}}},
                          {QIX_MEMBER(throwRatio), .attributes = {{"default", "2.0"}}},
                          {QIX_MEMBER(horizontal), .attributes = {{"default", "0.4899573262537283"}}},
                          {QIX_MEMBER(vertical), .attributes = {{"default", "0.4899573262537283"}}},
                          {QIX_MEMBER(focalDistance), .attributes = {{"default", "10.0"}}},
                          {QIX_MEMBER(autoFocalDistance), .attributes = {{"default", "False"}, {"advanced", "True"}}}})

private:
    // Derives both angles from the throw ratio (and the aspect ratio).
    void applyThrowRatio();
    void keepOpticsConsistent(const qix::Object* variable);

    float lastAspectRatio = 0.0f;
    bool focusNeeded = true;
};

// How bright a projector is: its luminous flux in lumens, the gamma of its
// picture, a multiplier and the ratio of full white to black.
class VideoProjectorLuminance : public qix::Object
{
public:
    qix::LuminousPower intensity{5000.0};
    qix::PositiveReal gamma{2.2};
    qix::PositiveReal intensityMultiplier{1.0};
    qix::Rational contrast{500, 1};

    QIX_CLASS(VideoProjectorLuminance, Object,
              .members = {{QIX_MEMBER(intensity), .attributes = {{"default", "5000.0"}}},
                          {QIX_MEMBER(gamma), .attributes = {{"default", "2.2"}, {"advanced", "True"}}},
                          {QIX_MEMBER(intensityMultiplier), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(contrast), .attributes = {{"default", "{p=500,q=1}"}}}})
};

// The depth of the stage seen from a projector's lens, rendered at most
// once per frame: the shadows of the projector's light.
class VideoProjectorDepthRenderer : public DepthRenderer
{
public:
    // The projector's current frame number.
    int64_t getRenderStamp(qix::Object* projector) override;
    // The projector's stage, depth only, through its optics; nothing
    // without a stage.
    void renderContent(qix::Object* projector) override;

private:
    StageRenderingOptions options;
};

// A projector standing on the stage: it projects the picture of its
// processor composition, rendered from its own point of view through its
// optics. In the light simulation it lights the stage with that picture,
// shadowed by the depth map it renders of the stage.
class VideoProjector : public StageElement, public GeometryBasedHitTestable
{
public:
    VideoProjector();
    ~VideoProjector() override;

    VideoProjectorFrustum optics;
    VideoProjectorLuminance luminance;
    ProcessorCompo processor;

    // The light of the projector showing the image, shadowed by the depth
    // map, scaled against the maximum illumination; none without a
    // placement or while the light's classes are not registered.
    LightShader* getLightShader(Texture* image, DepthMap* depthMap, double maxIllumination);
    // The stage's depth seen from the lens, at the processor's resolution.
    DepthMap* getDepthMap();
    // The optics' projection for their own aspect ratio.
    glm::mat4 getProjectionMatrix();
    // The inverse of the world matrix; the identity without a placement.
    glm::mat4 getViewMatrix() const;
    // The width and height of the processor composition's canvas.
    glm::vec2 getProcessorResolution() const;

    // The stage-element render, then the optics as a helper under the world
    // matrix and the placement as one.
    void render(GraphicsRenderer& renderer, StageRenderArguments& arguments) override;
    // The class's helper model in white; selected, the optics' wireframe too.
    void renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected) override;

    void accept(ElementVisitor& visitor) override { visitor.visitVideoProjector(*this); }
    bool onPreload() override;
    void onUnload() override;
    void update(const FrameInformation& frame) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    // Older projectors kept the focal distance on the projector, their
    // processor under another name, or named a composition of the setup.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    bool isTransactionUnit() const override { return true; }

    // --- hit testing: the helper model under the placement ---
    Geometry* getGeometry(glm::mat4& worldMatrix) override;
    qix::Object* getPickedObject() override { return this; }

    // The light shader made so far; none before the first light.
    LightShader* getMadeLightShader() const { return lightShader.get(); }
    qix::Object* getAttenuationFunction() const { return attenuation.get(); }
    VideoProjectorDepthRenderer& getDepthRenderer() noexcept { return depthRenderer; }

    // Its class object orients the default placement in the order zxy.
    class VideoProjectorClass;
    static qix::Class* createVideoProjectorClass();

    QIX_CLASS(VideoProjector, StageElement,
              .members = {{QIX_MEMBER(optics)},
                          {QIX_MEMBER(luminance)},
                          {QIX_MEMBER(processor),
                           .attributes = {{"excludeFromPresets", "True"}, {"displayInElementTree", "True"}}}})

private:
    // Made on first use and kept.
    bool makeLightObjects();
    bool loadStoredProcessorReference(qix::ObjectImporter& importer);

    qix::Ref<LightShader> lightShader;
    qix::Ref<qix::Object> attenuation;
    VideoProjectorDepthRenderer depthRenderer;
};
} // namespace kavel
