#pragma once

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Element/ElementBaker.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Layer/BakableElement.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Layer/LayerInterpreter.h>
#include <KavelSDK/Node/Camera.h>
#include <KavelSDK/Renderable/Renderable.h>
#include <KavelSDK/Renderable/RenderableVectorScene.h>
#include <KavelSDK/VideoProcessor/VideoRasterizer.h>
#include <KavelSDK/VideoProcessor/VideoRasterizerInfoMap.h>

#include <graphics/Matrix.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Color.h>

namespace kavel
{
class Compo;
class FrameBufferRenderer;

// The rasterizer of a composition: renders the composition's content
// through its current camera, with the lights of the enclosing compositions;
// its pictures keep their alpha unless told otherwise.
class CompoVideoRasterizer : public VideoRasterizer
{
public:
    CompoVideoRasterizer() { alphaLayer.setValue(true, false); }

    // The lights met inside the composition by this frame's pre-pass.
    LightShaderList lightShaders;

    // The composition's camera matrices, written by each frame's update.
    glm::mat4 projection{1.0f};
    glm::mat4 view{1.0f};
    // Projection times view; its changes call for a new render.
    graphics::Matrix4d projectionView;
    // What a processor composition's chain shows: its picture at its opacity.
    HelpersTextureWithOpacity textureWithOpacity;

    // The composition that owns the rasterizer; none outside one.
    Compo* getOwnerCompo() const;
    // Stores both; a product within 1e-9 of the last is no change.
    void setCameraMatrices(const glm::mat4& newProjection, const glm::mat4& newView);

    bool isCompositionRasterizer() const override { return true; }
    bool writesDepth(Renderable* content) const override;
    bool rasterize(VideoRasterizerInfoMap& map, GraphicsRenderer& renderer) override;
    // A processor composition's chain; any other composition's picture as it is.
    Texture* postProcess(Texture* color, DepthMap* depth) override;

    // The element that holds a processor composition, else the
    // composition's name without square brackets.
    juce::String getFriendlyName() const override;
    // The camera matrices, the rasterizer's own changes and every light of
    // the enclosing compositions that lights this one.
    uint64_t getChangeCount() const override;
    void preUpdate(const FrameInformation& frame) override;
    // The quality of the composition whose resolution it follows, else the
    // setup's default content quality.
    RenderingQuality* getRenderingQuality() const override;

    // Its class object gives the inherited `alphaLayer` the default True.
    class CompoVideoRasterizerClass;
    static qix::Class* createCompoVideoRasterizerClass();

    QIX_CLASS(CompoVideoRasterizer, VideoRasterizer)

private:
    // The lights of the enclosing compositions that light this one, in the
    // order they are pushed.
    template <class Visit>
    void forEachInheritedLight(Visit&& visit) const;
};

// Bakes a composition; nothing of the system starts a bake.
class CompoBaker : public ElementBaker
{
public:
    // The baked composition.
    Compo* getCompo() const;

    QIX_CLASS(CompoBaker, ElementBaker, .abstract = true)
};

// A composition: renderables drawn by its rasterizer over its background,
// seen through its current camera. As a canvas it is its rasterizer's
// picture. It can show a baked proxy and owns its main animation.
class Compo : public BakableElementWithMainAnimation<CompoBaker, LayerGenerator>
{
public:
    Compo();
    ~Compo() override;

    CompoVideoRasterizer processor;
    qix::ColorWithAlpha background{0.0, 0.0, 0.0, 0.0};
    qix::WeakPointer<Element> currentCamera;
    qix::OwnedVector<Camera> cameras;
    qix::OwnedVector<Renderable> renderables;
    // Draws `renderables` with the composition's lights and cameras' helpers.
    RenderableVectorScene renderableScene;
    // The render targets of the rasterizers this composition shows.
    VideoRasterizerInfoMap rasterizerInfos;
    // Seen from the front at 3.5 m, a little from above and the side.
    AffineCamera defaultCamera;
    // Stands for a current camera that is an element of the stage.
    AffineCamera elementCamera;

    // The camera that renders this composition: never none.
    Camera* getCurrentCamera();
    void computeCameraMatrices(glm::mat4& projection, glm::mat4& view);
    // Keeps the current camera's count of compositions looking through it.
    void updateCameraReferences();
    // The picture of the baked copy; none without one.
    Texture* getProxyTexture();
    FrameBufferRenderer* getLastFrameBuffer() const noexcept { return lastFrameBuffer; }
    Camera* getCountedCamera() const { return castTo<Camera>(countedCamera.get()); }

    Texture* getTexture() override;
    bool hasDepthMap() const override;
    DepthMap* getDepthMap() override;
    void updateUnbaked(const FrameInformation& frame) override;
    bool preloadUnbaked() override;
    bool unloadUnbaked() override;

    glm::vec2 getSize() const override { return processor.getSize(); }
    glm::vec2 getResolution() const override { return processor.getResolution(); }
    float getAspectRatio() const override { return processor.getAspectRatio(); }
    void invalidateCanvas() override;

    void accept(ElementVisitor& visitor) override { visitor.visitCompo(*this); }
    qix::Percentage* getIntensityVariable() const override;
    uint64_t getChangeCount() const override;
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool load(qix::ObjectImporter& importer) override;
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    bool checkValidity(qix::SuccessStatus& result) override;

private:
    qix::WeakPointer<Element> countedCamera;
    FrameBufferRenderer* lastFrameBuffer = nullptr;

    bool isTopLevel() const;

public:
    QIX_CLASS(Compo, LayerGenerator,
              .members = {{QIX_MEMBER(processor)},
                          {QIX_MEMBER(background), .attributes = {{"default", "{red = 0.0, green = 0.0, blue = 0.0, "
                                                                              "alpha = 0.0}"},
                                                                  {"oftenAnimated", "True"}}},
                          {QIX_MEMBER(currentCamera),
                           .attributes = {{"textWhenEmpty", "\"< Inherited >\""},
                                          {"defaultValueWidget", "ElementWithMappingWeakPointerDefaultWidget"}}},
                          {.name = "mainAnimation",
                           .member = static_cast<MainAnimationOwnedPointer Compo::*>(&Compo::mainAnimation)},
                          {QIX_MEMBER(cameras)},
                          {QIX_MEMBER(renderables)},
                          {.name = "baker",
                           .member = static_cast<qix::OwnedPointer<CompoBaker> Compo::*>(&Compo::baker),
                           .attributes = {{"advanced", "True"}}}})
};

// A pass of a composition's rasterizer: layers blend into the composition
// in their renderer's blending mode.
class CompoLayerInterpreter : public LayerInterpreter
{
public:
    CompoLayerInterpreter(VideoRasterizer* owner, bool drawsFlatLayers) : rasterizer(owner), drawsFlat(drawsFlatLayers)
    {
    }

    bool drawsFlatRenderers() const override { return drawsFlat; }
    bool acceptsSceneTarget(SceneTarget& /*target*/) const override { return true; }
    bool drawLayer(GraphicsRenderer& renderer, SingleLayerRenderer& layerRenderer, Texture* texture,
                   double opacity) override;
    VideoRasterizer* getOwner() const override { return rasterizer; }
    bool draws3dRenderers() const override { return true; }

private:
    VideoRasterizer* rasterizer;
    bool drawsFlat;
};

// A pass of a content map's rasterizer: layers bound to the map's targets
// are drawn by their target.
class SceneLayerInterpreter : public LayerInterpreter
{
public:
    SceneLayerInterpreter(qix::Object* map, bool drawsIn3d, bool withoutBlending)
        : contentMap(map), draws3d(drawsIn3d), noBlending(withoutBlending)
    {
    }

    bool drawsFlatRenderers() const override { return true; }
    bool acceptsSceneTarget(SceneTarget& target) const override;
    bool drawLayer(GraphicsRenderer& renderer, SingleLayerRenderer& layerRenderer, Texture* texture,
                   double opacity) override;
    // The content map's rasterizer.
    VideoRasterizer* getOwner() const override;
    bool draws3dRenderers() const override { return draws3d; }

private:
    qix::Object* contentMap;
    bool draws3d;
    bool noBlending;
};

// A 3D-only pass (depth renders of lights, stage views): no flat layer, no
// layer texture; optionally depth only, or every geometry in opaque white.
class Pure3dLayerInterpreter : public LayerInterpreter
{
public:
    Pure3dLayerInterpreter(bool depthOnlyPass, bool compositionsIn3dPass)
        : depthOnly(depthOnlyPass), compositionsIn3d(compositionsIn3dPass)
    {
    }

    bool uniformWhite = false;

    bool drawsFlatRenderers() const override { return false; }
    bool acceptsSceneTarget(SceneTarget& /*target*/) const override { return false; }
    bool drawLayer(GraphicsRenderer& /*renderer*/, SingleLayerRenderer& /*layerRenderer*/, Texture* /*texture*/,
                   double /*opacity*/) override
    {
        return false;
    }
    VideoRasterizer* getOwner() const override { return nullptr; }
    bool rendersCompositionsIn3d() const override { return compositionsIn3d; }
    bool draws3dRenderers() const override { return true; }
    bool isDepthOnly() const override { return depthOnly; }
    bool drawGeometry(GraphicsRenderer& renderer, Geometry& geometry, int32_t pass, FragmentColorShader& colorShader,
                      graphics::GeometryShader* geometryShader, int32_t side) override;

private:
    bool depthOnly;
    bool compositionsIn3d;
};
} // namespace kavel
