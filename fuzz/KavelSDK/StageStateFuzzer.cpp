// Loads arbitrary state text as a stage, as documents and older versions
// carry it: the first byte (from "0") chooses a root stage, a stage node,
// rendering options (shown on a stage of the harness's), a point calibration
// element (on a stage element of the harness's), a surface or an LED screen
// of the harness's (each on a stage of its own, with their older forms: a
// surface's "side" and "renderables", a screen's "processor"), a video
// projector, a mapping element or a stage camera (each on the stage of a
// setup, beside a plane surface ahead, with their older forms: a projector's
// "focalDistance", "videoTarget" and "processor", its optics' "window", a
// camera's "processor" and "renderingOptions"); the rest is the state.
// Projectors update their optics (and focus on the stage), answer their
// projection, view, light and depth-free light values, every element its
// mapping, mapping elements project onto the stage's surfaces; every matrix
// and colour element they answer is finite.
// The stage's world matrices are then walked twice, its elements pre-updated
// and validated, it is rendered on a dummy renderer in preview and simulation,
// plain, depth only and uniform white, with the default and the loaded
// options, surfaces and screens are hit-tested, and every element of it is
// captured in a placements snapshot that is compared, evaluated at each
// calibration point and restored. Loading reports and returns, and nothing
// crashes, hangs or leaks.
//
//   cp -r fuzz/corpus/KavelSDK_StageStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_KavelSDK_StageStateFuzzer -max_len=4096 /some/work/corpus
#include "FuzzState.h"

#include <KavelSDK/Calibration/CalibrationStageElement.h>
#include <KavelSDK/Calibration/PlacementsState.h>
#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/Geometry/BoundingVolumes.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Node/Camera.h>
#include <KavelSDK/Node/NodeUser.h>
#include <KavelSDK/Node/Placement3d.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>
#include <KavelSDK/Project/Setup.h>
#include <KavelSDK/Stage/MappingStageElement.h>
#include <KavelSDK/Stage/StageCamera.h>
#include <KavelSDK/Stage/LedScreen.h>
#include <KavelSDK/Stage/StageNode.h>
#include <KavelSDK/Stage/StageRendering.h>
#include <KavelSDK/Stage/StageRenderingOptions.h>
#include <KavelSDK/Stage/StageVisitors.h>
#include <KavelSDK/Stage/Surface.h>
#include <KavelSDK/Stage/SurfaceShaders.h>
#include <KavelSDK/Stage/VideoProjector.h>
#include <KavelSDK/Type/Position3d.h>
#include <KavelSDK/Type/VectorMath.h>

#include <Plugins/Tool/Function/ToolFunctionLibrary.h>

#include <graphics/Matrix.h>
#include <graphics/Vector.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/values/SuccessStatus.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
// A placement that keeps its pose in a member "state", as the free
// placements of the plug-ins do; in documents as "FuzzStatePlacement".
class FuzzStatePlacement : public kavel::Placement3d
{
public:
    kavel::Position3d state;

    void setFromMatrix(const glm::mat4& matrix) override { state.setVector(glm::vec3(matrix[3]), true); }
    void computeMatrix(glm::mat4& result, qix::Object* given) const override
    {
        const auto* position = qix::Object::castTo<kavel::Position3d>(given);
        result = position != nullptr ? glm::translate(glm::mat4(1.0f), position->getVector()) : glm::mat4(1.0f);
    }

    QIX_CLASS(FuzzStatePlacement, Placement3d, .members = {{QIX_MEMBER(state)}})
};

// A stage element holding calibration points, as a surface does; in
// documents as "FuzzStageLeaf".
class FuzzStageLeaf : public kavel::StageElement
{
public:
    qix::OwnedVector<kavel::CalibrationStageElement> calibrationElements;

    void accept(kavel::ElementVisitor& visitor) override { visitor.visitSurface(*this); }
    void render(kavel::GraphicsRenderer& renderer, kavel::StageRenderArguments& arguments) override
    {
        kavel::StageElement::render(renderer, arguments);
        for (int i = 0; i < calibrationElements.size(); ++i)
            if (kavel::CalibrationStageElement* point = calibrationElements[i])
                point->render(renderer, arguments);
    }

    QIX_CLASS(FuzzStageLeaf, StageElement, .members = {{QIX_MEMBER(calibrationElements)}})
};

// The surfaces' default renderer comes from a plug-in; the harness stands in
// for it under its name, with a side, drawing nothing.
class SurfaceNodeRenderer : public kavel::NodeRenderer
{
public:
    kavel::SurfaceSide side;

    kavel::FragmentColorShader* prepareShader(kavel::GraphicsRenderer& /*renderer*/, kavel::Geometry& /*geometry*/,
                                              double /*opacity*/) override
    {
        return nullptr;
    }
    bool drawGeometry(kavel::GraphicsRenderer& /*renderer*/, kavel::LayerInterpreter& /*interpreter*/,
                      kavel::Geometry& /*geometry*/, kavel::FragmentColorShader& /*shader*/) override
    {
        return false;
    }

    QIX_CLASS(SurfaceNodeRenderer, NodeRenderer, .members = {{QIX_MEMBER(side)}})
};

// An LED screen with its geometry exposed and the surface light as its own;
// in documents as "FuzzLedScreen".
class FuzzLedScreen : public kavel::LedScreen
{
public:
    FuzzLedScreen() { light.setOwner(this); }

    kavel::SurfaceLightShader light;

    void updateScreenLayout() override {}
    kavel::LightShader* getLightShader(kavel::Texture* texture) override
    {
        light.texture.set(texture, false);
        return &light;
    }
    glm::vec2 getSize() const override { return {2.0f, 1.0f}; }

    QIX_CLASS(FuzzLedScreen, LedScreen,
              .members = {{.name = "geometry",
                           .member = static_cast<qix::OwnedPointer<kavel::NodeGenerator> FuzzLedScreen::*>(
                               &FuzzLedScreen::geometry)}})
};

// The light plug-ins' projector light, as far as projectors fill it in; the
// harness stands in for it under its name.
class FuzzProjectorLight : public kavel::StandardLightShader
{
public:
    graphics::Matrix4d frustumMatrix;
    qix::Real influenceRadius{0.0};
    qix::Real gamma{1.0};
    qix::Real contrast{1.0};
    qix::WeakPointer<kavel::Texture> colorTexture;
    qix::WeakPointer<kavel::Function> attenuation;

    QIX_CLASS(FuzzProjectorLight, StandardLightShader, .name = "VideoProjectorLightShader",
              .members = {{QIX_MEMBER(frustumMatrix)},
                          {QIX_MEMBER(influenceRadius)},
                          {QIX_MEMBER(gamma)},
                          {QIX_MEMBER(contrast)},
                          {QIX_MEMBER(colorTexture)},
                          {QIX_MEMBER(attenuation)}})
};

class StageFuzzClasses : public qix::Library
{
public:
    StageFuzzClasses()
    {
        declare<FuzzStatePlacement>();
        declare<FuzzStageLeaf>();
        declare<SurfaceNodeRenderer>();
        declare<FuzzLedScreen>();
        declare<FuzzProjectorLight>();
    }
    juce::String getName() const override { return "StageFuzz"; }
};

struct StageFuzzSetup
{
    StageFuzzSetup()
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(graphics::createGraphicsLibrary());
        qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
        qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createToolFunctionLibrary());
        qix::TopLevelLibrary::getInstance().addSubLibrary(new StageFuzzClasses());
        for (const char* name : {"RootStageNode", "StageNode", "StageRenderingOptions", "PointCalibrationElement",
                                 "Surface", "FuzzLedScreen", "VideoProjector", "MappingStageElement", "StageCamera"})
        {
            qix::Class* c = qix::findClass(name);
            if (c == nullptr)
                std::abort();
            classes.push_back(c);
        }
    }
    std::vector<qix::Class*> classes;
};

// Every element of the tree with its helpers drawn, and the calibration points apart.
class StageFuzzCollector : public kavel::AllElementVisitor
{
public:
    explicit StageFuzzCollector(kavel::GraphicsRenderer& helperRenderer) : renderer(helperRenderer) {}

    bool visitsInactiveElements() const override { return true; }
    void visitAnyElement(kavel::Element& element) override
    {
        elements.push_back(&element);
        element.renderBuiltinHelpers(renderer, true);
        if (auto* point = qix::Object::castTo<kavel::PointCalibrationElement>(&element))
            points.push_back(point);
    }

    kavel::GraphicsRenderer& renderer;
    std::vector<kavel::Element*> elements;
    std::vector<kavel::PointCalibrationElement*> points;
};

// Rays down the axes and across, through and beside the origin.
void hitTest(kavel::GeometryBasedHitTestable& shape)
{
    glm::vec3 hit(0.0f);
    for (const glm::vec3& direction :
         {glm::vec3(0.0f, -1.0f, 0.0f), glm::vec3(0.0f, 0.0f, -1.0f), glm::vec3(1.0f, 1.0f, 1.0f)})
        shape.rayHitTest(kavel::makeRay(glm::vec3(0.1f, 20.0f, 0.2f) - 20.0f * direction, direction), hit);
    shape.getBoundingBox();
    shape.getBoundingSphere();
    shape.getPickedObject();
}

// What a projection, a view or a light answers must be finite, whatever the
// document held.
void requireFinite(const glm::mat4& matrix)
{
    if (!kavel::isFiniteMatrix(matrix))
        std::abort();
}

void requireFinite(double value)
{
    if (!std::isfinite(value))
        std::abort();
}

void exerciseProjector(kavel::VideoProjector& projector, kavel::FrameInformation& frame)
{
    kavel::VideoProjectorFrustum& optics = projector.optics;
    for (int i = 0; i < 2; ++i)
    {
        optics.requestFocus();
        optics.update(frame);
    }
    for (const float aspect : {optics.getAspectRatio(), 0.0f, 1.0f, 1.7777778f, -2.0f})
        requireFinite(optics.getProjectionMatrix(aspect));
    requireFinite(projector.getProjectionMatrix());
    requireFinite(projector.getViewMatrix());
    optics.focusOnNearestSurface();
    requireFinite(projector.getProjectionMatrix());
    const qix::Ref<kavel::UniformTexture> picture(new kavel::UniformTexture());
    for (const double maxIllumination : {500.0, 0.0, -1.0, 1e-300})
        if (kavel::LightShader* light = projector.getLightShader(picture.get(), nullptr, maxIllumination))
        {
            auto* fuzzLight = qix::Object::castTo<FuzzProjectorLight>(light);
            if (fuzzLight == nullptr)
                std::abort();
            requireFinite(fuzzLight->frustumMatrix.getMatrix());
            requireFinite(fuzzLight->lightWorldMatrix.getMatrix());
            requireFinite(fuzzLight->inverseLightWorldMatrix.getMatrix());
            for (int k = 0; k < 3; ++k)
                requireFinite(fuzzLight->diffuseColor.getValue(k));
            requireFinite(fuzzLight->influenceRadius.getValue());
            requireFinite(fuzzLight->gamma.getValue());
            requireFinite(fuzzLight->contrast.getValue());
        }
    projector.getFriendlyName();
    hitTest(projector);
}

void exerciseStage(kavel::RootStageNode& root, kavel::StageRenderingOptions* loadedOptions)
{
    kavel::updateStageWorldMatrices(root);
    kavel::updateStageWorldMatrices(root);
    const qix::Ref<kavel::DummyGraphicsRenderer> renderer(new kavel::DummyGraphicsRenderer());

    StageFuzzCollector collector(*renderer);
    root.accept(collector);
    const qix::Ref<kavel::FrameInformation> frame(new kavel::FrameInformation());
    for (kavel::Element* element : collector.elements)
    {
        if (auto* screen = qix::Object::castTo<kavel::LedScreen>(element))
        {
            screen->preUpdate(*frame);
            qix::SuccessStatus status;
            screen->checkValidity(status);
            screen->getResolution();
            screen->getRenderingQuality();
            screen->getScreenTexture(nullptr);
            hitTest(*screen);
        }
        if (auto* surface = qix::Object::castTo<kavel::Surface>(element))
        {
            surface->getSide();
            surface->getFriendlyName();
            hitTest(*surface);
        }
        if (auto* projector = qix::Object::castTo<kavel::VideoProjector>(element))
            exerciseProjector(*projector, *frame);
        if (auto* mapping = qix::Object::castTo<kavel::MappingStageElement>(element))
        {
            mapping->getFriendlyName();
            mapping->projectOnSurfaces(*renderer, nullptr, glm::mat4(1.0f));
            mapping->findSourceContentMap();
        }
        glm::mat4 world(1.0f);
        if (auto* frustum = qix::Object::castTo<kavel::Frustum>(kavel::getElementMapping(element, world)))
        {
            frustum->update(*frame);
            requireFinite(frustum->getProjectionMatrix(frustum->getAspectRatio()));
            requireFinite(frustum->getProjectionMatrix(1.0f));
        }
    }

    const qix::Ref<kavel::StageRenderingOptions> defaults(new kavel::StageRenderingOptions());
    const qix::Ref<kavel::StageRenderingOptions> preview(new kavel::StageRenderingOptions());
    preview->renderingMode.setValue(kavel::StageRenderingMode::preview);
    for (kavel::StageRenderingOptions* options : {defaults.get(), preview.get(), loadedOptions})
        if (options != nullptr)
            for (const bool depthOnly : {false, true})
                for (const bool uniformWhite : {false, true})
                    kavel::renderStage(root, *renderer, *options, nullptr, depthOnly, uniformWhite);

    const qix::Ref<kavel::PlacementsState> snapshot(new kavel::PlacementsState());
    for (kavel::Element* element : collector.elements)
    {
        snapshot->capture(element);
        if (auto* stageElement = qix::Object::castTo<kavel::StageElement>(element))
        {
            stageElement->computeWorldMatrix(nullptr);
            stageElement->getChangeCount();
        }
    }
    snapshot->matchesCurrentPlacements();
    for (kavel::PointCalibrationElement* point : collector.points)
    {
        point->getWorldPosition();
        point->getWorldPositionForPlacements(*snapshot);
    }
    snapshot->restore();
    // Stored values need not equal themselves (a NaN does not): the
    // comparison is only asked.
    snapshot->matchesCurrentPlacements();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static StageFuzzSetup setup;
    if (size == 0)
        return 0;
    // "0" chooses the first class.
    qix::Class* chosen = setup.classes[(data[0] + 6u) % setup.classes.size()];
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const qix::StatePtr state = fuzzsupport::parseFuzzState(context, data + 1, size - 1);
    if (state == nullptr)
        return 0;
    const qix::Ref<qix::Object> loaded(chosen->createObject());
    if (loaded.get() == nullptr)
        std::abort();
    loaded->loadFromState(context, *state);

    if (auto* root = qix::Object::castTo<kavel::RootStageNode>(loaded.get()))
    {
        exerciseStage(*root, nullptr);
        return 0;
    }
    const qix::Ref<kavel::RootStageNode> stage(new kavel::RootStageNode());
    if (auto* node = qix::Object::castTo<kavel::StageNode>(loaded.get()))
    {
        stage->elements.append(node, false);
        exerciseStage(*stage, nullptr);
        stage->elements.remove(node, false);
        return 0;
    }
    if (auto* options = qix::Object::castTo<kavel::StageRenderingOptions>(loaded.get()))
    {
        auto* leaf = new FuzzStageLeaf();
        leaf->calibrationElements.append(new kavel::PointCalibrationElement(glm::vec3(1.0f, 0.0f, 0.0f)), false);
        stage->elements.append(leaf, false);
        exerciseStage(*stage, options);
        return 0;
    }
    auto* element = qix::Object::castTo<kavel::StageElement>(loaded.get());
    if (qix::Object::castTo<kavel::VideoProjector>(element) != nullptr
        || qix::Object::castTo<kavel::MappingStageElement>(element) != nullptr
        || qix::Object::castTo<kavel::StageCamera>(element) != nullptr)
    {
        // On a setup's stage, with a plane 5 m down the default axis.
        const qix::Ref<kavel::Setup> setup(new kavel::Setup());
        auto* plane = qix::Object::castTo<kavel::Surface>(qix::findClass("Surface")->createObject());
        if (plane == nullptr)
            std::abort();
        if (auto* placed = qix::Object::castTo<kavel::PositionOrientation3dPlacement>(plane->placement.get()))
        {
            placed->position.setValues(0.0, 0.0, -5.0);
            placed->orientation.x.setValue(1.5707963267948966);
        }
        if (qix::Class* generator = qix::findClass("PlaneNodeGenerator"))
            plane->geometry.set(qix::Object::castTo<kavel::NodeGenerator>(generator->createObject()), false);
        setup->stage.elements.append(plane, false);
        setup->stage.elements.append(element, false);
        exerciseStage(setup->stage, nullptr);
        setup->stage.elements.remove(element, false);
        return 0;
    }
    if (auto* sourced = qix::Object::castTo<kavel::StageElementWithSource>(loaded.get()))
    {
        stage->elements.append(sourced, false);
        exerciseStage(*stage, nullptr);
        stage->elements.remove(sourced, false);
        return 0;
    }
    if (auto* point = qix::Object::castTo<kavel::PointCalibrationElement>(loaded.get()))
    {
        auto* leaf = new FuzzStageLeaf();
        auto* placement = new FuzzStatePlacement();
        placement->state.setVector(glm::vec3(0.0f, 0.0f, 5.0f), false);
        leaf->placement.set(placement, false);
        leaf->calibrationElements.append(point, false);
        stage->elements.append(leaf, false);
        exerciseStage(*stage, nullptr);
        leaf->calibrationElements.remove(point, false);
        return 0;
    }
    std::abort();
}
