// Cameras: their world, view and projection matrices, their names, what they
// answer the compositions and the viewports, rendering through them and
// their helper, drawn for real on the element tests' whole start.

#include "KavelSDK/Element/ElementTestSupport.h"
#include "KavelSDK/Graphics/Renderer/PixelReadBackTestSupport.h"
#include "KavelSDK/Layer/LayerInterpreterTestSupport.h"
#include "KavelSDK/Type/RecordingRenderer.h"

#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Node/Camera.h>
#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>
#include <KavelSDK/Renderable/GroupRenderable.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <graphics/GraphicsEnumerations.h>

#include <qix/core/VariableDependencies.h>
#include <qix/core/View.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <numbers>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
constexpr double degree = std::numbers::pi / 180.0;
const glm::mat4 identity(1.0f);

kavel::PositionOrientation3dPlacement* placedAt(const glm::vec3& position, double turnAboutY = 0.0)
{
    auto* placement = new kavel::PositionOrientation3dPlacement();
    placement->position.setValues(position.x, position.y, position.z);
    placement->orientation.y.setValue(turnAboutY, false);
    return placement;
}

// A camera class of the tests' own, so that a helper model stored for it
// reaches no other camera.
class HelperTestCamera : public kavel::AffineCamera
{
public:
    QIX_CLASS(HelperTestCamera, AffineCamera)
};

// A helper model: the unit plane, made by the generator itself.
class HelperTestGenerator : public kavel::OwnedNodeGenerator
{
public:
    qix::Ref<kavel::PlaneGeometry> plane{
        qix::Object::castTo<kavel::PlaneGeometry>(qix::findClass("PlaneGeometry")->createObject())};

    kavel::Geometry* createGeometry(kavel::GraphicsRenderer& /*renderer*/) override { return plane.get(); }

    QIX_CLASS(HelperTestGenerator, OwnedNodeGenerator)
};

// Writes down the renderer's matrices and camera while it renders.
class SeenRenderable : public kavel::Renderable
{
public:
    glm::mat4 projection{0.0f};
    glm::mat4 view{0.0f};
    kavel::Camera* camera = nullptr;

    void render3d(kavel::GraphicsRenderer& renderer, kavel::LayerInterpreter& /*interpreter*/) override
    {
        projection = renderer.getProjectionMatrix();
        view = renderer.getViewMatrix();
        camera = renderer.getCamera();
    }

    QIX_CLASS(SeenRenderable, Renderable)
};

class CameraTestLibrary : public qix::Library
{
public:
    CameraTestLibrary()
    {
        declare<HelperTestCamera>();
        declare<HelperTestGenerator>();
        declare<SeenRenderable>();
    }
    juce::String getName() const override { return "CameraTest"; }
};

class Cameras : public elementtest::ElementTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override { top.addSubLibrary(new CameraTestLibrary()); }

    template <class T>
    static qix::Ref<T> make(const char* className)
    {
        qix::Class* c = qix::findClass(className);
        EXPECT_NE(c, nullptr) << className;
        return qix::Ref<T>(c != nullptr ? qix::Object::castTo<T>(c->createObject()) : nullptr);
    }

    // The helper model of the tests' camera class, stored once per suite.
    static HelperTestGenerator* helperModel()
    {
        kavel::GraphicsStandardResources* resources = kavel::GraphicsStandardResources::getInstance();
        EXPECT_NE(resources, nullptr);
        if (resources == nullptr)
            return nullptr;
        const qix::Class* cameraClass = qix::findClass("HelperTestCamera");
        const auto& stored = resources->getHelperGeometries();
        if (const auto found = stored.find(cameraClass); found != stored.end())
            return static_cast<HelperTestGenerator*>(found->second);
        auto* generator = new HelperTestGenerator();
        EXPECT_TRUE(resources->storeHelperGeometry(cameraClass, generator));
        return generator;
    }

    // Draws for real: a frame-buffer renderer's concrete renderer of 16 x 16
    // pixels whose camera looks down at the unit plane from above, through
    // an orthographic projection twice its size.
    void startDrawing()
    {
        context = program->rendering()->graphicsContext.get();
        ASSERT_NE(context, nullptr);
        kavel::RenderingQuality quality;
        quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
        target.configure(quality, {static_cast<float>(side), static_cast<float>(side)}, true, false);
        target.initialize(context, nullptr, "camera test", false);
        ASSERT_TRUE(target.bindFrameBuffer());
        context->resetRenderState();
        target.beginRender(glm::vec4(0.0f), false);
        renderer = target.renderer.get();
        ASSERT_NE(renderer, nullptr);
    }

    void TearDown() override
    {
        if (context != nullptr)
            target.release();
        ElementTest::TearDown();
    }

    static glm::mat4 lookingDown()
    {
        return glm::lookAt(glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f));
    }
    static glm::mat4 twiceThePlane()
    {
        const glm::mat4 toUnitSquare =
            glm::scale(glm::translate(identity, glm::vec3(0.5f, 0.5f, 0.0f)), glm::vec3(0.5f, 0.5f, 1.0f));
        return toUnitSquare * glm::ortho(-1.0f, 1.0f, -1.0f, 1.0f, -10.0f, 10.0f);
    }

    static constexpr int side = 16;
    graphics::GraphicsContext* context = nullptr;
    kavel::FrameBufferRenderer target;
    kavel::ConcreteGraphicsRenderer* renderer = nullptr;
};

TEST_F(Cameras, ACameraInAPlacedGroupSeesFromTheGroupsPlaceAndItsOwn)
{
    auto* group = new kavel::Group3d();
    group->placement.set(placedAt({1.0f, 0.0f, 0.0f}), false);
    auto* camera = new kavel::AffineCamera(placedAt({0.0f, 0.0f, 2.0f}), new kavel::FieldOfViewPerspectiveFrustum());
    group->cameras.append(camera, false);
    ASSERT_TRUE(task->space.setRootElement(group, nullptr, true));
    group->executePrePass(identity);

    const glm::mat4 world = camera->getWorldMatrix();
    EXPECT_EQ(glm::vec3(world[3]), glm::vec3(1.0f, 0.0f, 2.0f));
    const glm::mat4 view = camera->getViewMatrix();
    EXPECT_EQ(glm::vec3(view * glm::vec4(1.0f, 0.0f, 2.0f, 1.0f)), glm::vec3(0.0f));
    const glm::mat4 product = view * world;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(product[c][r], identity[c][r], 1e-6f) << c << "," << r;
    EXPECT_EQ(camera->getViewProjectionMatrix(1.0f), camera->getProjectionMatrix(1.0f) * view);

    // Its mapping is its frustum, seen from that place; a plain element has none.
    glm::mat4 mappingWorld(0.0f);
    EXPECT_EQ(kavel::getElementMapping(camera, mappingWorld), camera->frustum.get());
    EXPECT_EQ(mappingWorld, world);
    glm::mat4 untouched(2.0f);
    EXPECT_EQ(kavel::getElementMapping(group, untouched), nullptr);
    EXPECT_EQ(untouched, glm::mat4(2.0f));
    EXPECT_EQ(kavel::getElementMapping(nullptr, untouched), nullptr);

    // Outside any renderable, the placement alone.
    const auto alone = make<kavel::AffineCamera>("AffineCamera");
    EXPECT_EQ(alone->getWorldMatrix(), alone->placement.get()->getMatrix());
    EXPECT_EQ(glm::vec3(alone->getWorldMatrix()[3]), glm::vec3(0.0f, 0.0f, 3.5f));
    task->space.clearRootElement();
}

TEST_F(Cameras, TheFrustumNamesTheCameraAndWithoutOneTheProjectionIsTheIdentity)
{
    const auto camera = make<kavel::AffineCamera>("AffineCamera");
    ASSERT_NE(camera.get(), nullptr);
    EXPECT_EQ(camera->getDefaultFriendlyName(), "Perspective Camera");
    EXPECT_EQ(camera->getProjectionMatrix(1.0f), camera->frustum.get()->getProjectionMatrix(1.0f));
    EXPECT_TRUE(camera->isPerspective());

    camera->frustum.set(new kavel::OrthographicFrustum(), true);
    EXPECT_EQ(camera->getDefaultFriendlyName(), "Orthographic Camera");
    EXPECT_FALSE(camera->isPerspective());

    camera->frustum.set(nullptr, true);
    EXPECT_EQ(camera->getProjectionMatrix(1.0f), identity);
    EXPECT_EQ(camera->getProjectionMatrix(2.0f), identity);
    EXPECT_EQ(camera->getDefaultFriendlyName(), camera->getClassFriendlyName());
    EXPECT_EQ(camera->getDefaultFriendlyName(), "Camera");
    EXPECT_FALSE(camera->isPerspective());
    EXPECT_FALSE(camera->isAxisAlignedOrthographic());

    // The name follows the frustum: the camera declares it first.
    struct Recording : qix::VariableDependenciesDeclarator
    {
        std::vector<qix::Object*> variables;
        void declare(qix::Object* object) override { variables.push_back(object); }
    } declared;
    camera->declareFriendlyNameDependencies(declared);
    ASSERT_FALSE(declared.variables.empty());
    EXPECT_EQ(declared.variables.front(), &camera->frustum);
}

TEST_F(Cameras, AnOrthographicCameraTurnedByRightAnglesIsAxisAligned)
{
    struct Case
    {
        const char* what;
        bool orthographic;
        double turn;
        bool aligned;
    };
    const Case cases[] = {
        {"orthographic, unturned", true, 0.0, true},
        {"orthographic, 90 degrees", true, 90.0 * degree, true},
        {"orthographic, 45 degrees", true, 45.0 * degree, false},
        {"perspective, unturned", false, 0.0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        kavel::Frustum* frustum = c.orthographic ? static_cast<kavel::Frustum*>(new kavel::OrthographicFrustum())
                                                 : new kavel::FieldOfViewPerspectiveFrustum();
        const qix::Ref<kavel::AffineCamera> camera(
            new kavel::AffineCamera(placedAt({3.0f, 1.0f, 2.0f}, c.turn), frustum));
        EXPECT_EQ(camera->isAxisAlignedOrthographic(), c.aligned);
    }
    const qix::Ref<kavel::AffineCamera> unplaced(new kavel::AffineCamera(nullptr, new kavel::OrthographicFrustum()));
    EXPECT_FALSE(unplaced->isAxisAlignedOrthographic());
    EXPECT_EQ(unplaced->getWorldMatrix(), identity);
}

TEST_F(Cameras, TheCompositionCountIsHiddenAndACopyStartsWithNone)
{
    const auto camera = make<kavel::AffineCamera>("AffineCamera");
    camera->numComposReferencingThisAsCurrentCamera.setValue(2);
    EXPECT_FALSE(camera->numComposReferencingThisAsCurrentCamera.isVisible());
    EXPECT_TRUE(camera->frustum.isVisible());
    camera->label.setValue("main");
    const qix::Ref<qix::Object> copied(camera->clone());
    const auto* copy = qix::Object::castTo<kavel::AffineCamera>(copied.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->numComposReferencingThisAsCurrentCamera.getValue(), 0);
    EXPECT_EQ(copy->label.getValue(), "main");
    EXPECT_EQ(camera->numComposReferencingThisAsCurrentCamera.getValue(), 2);

    // What an affine camera answers the compositions and the viewports.
    EXPECT_TRUE(camera->isAffine());
    EXPECT_TRUE(camera->canDisplayFlatLayers());
    qix::Rational recommended(7, 5);
    EXPECT_FALSE(camera->getRecommendedAspectRatio(recommended));
    kavel::Texture* unwrapper = nullptr;
    EXPECT_FALSE(camera->getCubeMapUnwrapper(unwrapper));
    EXPECT_EQ(unwrapper, nullptr);
    EXPECT_EQ(camera->getTypeColour(), 0xFFAAAAAAu);
    EXPECT_EQ(camera->getPickedObject(), camera.get());
}

TEST_F(Cameras, AnActiveCameraAddsItsFrustumUnderItsPlacementAndThenItself)
{
    auto* camera = new kavel::AffineCamera(placedAt({1.0f, 2.0f, 3.0f}), new kavel::OrthographicFrustum());
    typetest::RecordingRenderer renderer;
    camera->addHelpers(renderer);
    EXPECT_TRUE(renderer.helpers.isEmpty()) << "not active";
    EXPECT_TRUE(renderer.passCalls.isEmpty());

    ASSERT_TRUE(task->space.setRootElement(camera, nullptr, true));
    ASSERT_TRUE(camera->isActive());
    camera->addHelpers(renderer);
    EXPECT_EQ(renderer.passCalls, (juce::StringArray{"pushModel (1,2,3)", "popModel"}));
    EXPECT_EQ(renderer.helpers, (juce::StringArray{"OrthographicFrustum at (1,2,3)", "AffineCamera at (0,0,0)"}));

    // Without a frustum or a placement, the camera alone.
    camera->frustum.set(nullptr, true);
    camera->placement.set(nullptr, true);
    renderer.passCalls.clear();
    renderer.helpers.clear();
    camera->addHelpers(renderer);
    EXPECT_TRUE(renderer.passCalls.isEmpty());
    EXPECT_EQ(renderer.helpers, (juce::StringArray{"AffineCamera at (0,0,0)"}));
    task->space.clearRootElement();
}

// Counts the changes a camera's observers hear of.
struct CameraChanges : qix::View
{
    int heard = 0;
    void objectChanged(qix::Object* /*observed*/, qix::Object* /*origin*/) override { ++heard; }
};

TEST_F(Cameras, EditingTheFrustumOrThePlacementChangesTheCamera)
{
    const auto camera = make<kavel::AffineCamera>("AffineCamera");
    CameraChanges changes;
    changes.observe(camera.get());
    static_cast<kavel::FieldOfViewPerspectiveFrustum*>(camera->frustum.get())->vertical.setValue(0.5);
    EXPECT_GT(changes.heard, 0);
    const int moved = changes.heard;
    camera->placement.get()->setPosition({1.0f, 2.0f, 3.0f});
    EXPECT_GT(changes.heard, moved);
    changes.unobserve(camera.get());
}

TEST_F(Cameras, HitTestingUsesTheHelperModelOfTheCamerasClassWhereThePlacementPutsIt)
{
    const auto plain = make<kavel::AffineCamera>("AffineCamera");
    glm::mat4 world(0.0f);
    EXPECT_EQ(plain->getGeometry(world), nullptr) << "no model for the class";
    EXPECT_EQ(world, plain->placement.get()->getMatrix());

    HelperTestGenerator* model = helperModel();
    ASSERT_NE(model, nullptr);
    const auto camera = make<kavel::AffineCamera>("HelperTestCamera");
    camera->placement.set(placedAt({4.0f, 0.0f, 1.0f}, 30.0 * degree), true);
    kavel::Geometry* drawn = model->getGeometry();
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(camera->getGeometry(world), drawn) << "the model's final geometry";
    EXPECT_EQ(world, camera->placement.get()->getMatrix());
    EXPECT_EQ(camera->getPickedObject(), camera.get());
    EXPECT_EQ(plain->getGeometry(world), nullptr) << "the model is the class's alone";
}

TEST_F(Cameras, RenderingThroughACameraRestoresTheRenderersMatrices)
{
    ASSERT_NO_FATAL_FAILURE(startDrawing());
    renderer->setCamera(twiceThePlane(), lookingDown(), nullptr);
    const glm::mat4 projectionBefore = renderer->getProjectionMatrix();
    const glm::mat4 viewBefore = renderer->getViewMatrix();
    const auto camera = make<kavel::AffineCamera>("AffineCamera");
    const auto seen = make<SeenRenderable>("SeenRenderable");
    layertest::StubLayerInterpreter interpreter;

    camera->renderThroughCamera(*seen, *renderer, interpreter, 2.0f);
    EXPECT_EQ(seen->projection, camera->getProjectionMatrix(2.0f));
    EXPECT_EQ(seen->view, camera->getViewMatrix());
    EXPECT_EQ(seen->camera, camera.get());
    EXPECT_EQ(renderer->getProjectionMatrix(), projectionBefore);
    EXPECT_EQ(renderer->getViewMatrix(), viewBefore);
    EXPECT_EQ(renderer->getCamera(), camera.get()) << "the camera argument stays this camera";
    target.endRenderToTexture(1);
}

TEST_F(Cameras, TheHelperIsPinkWhileACompositionLooksThroughTheCameraAndWhiteOtherwise)
{
    ASSERT_NO_FATAL_FAILURE(startDrawing());
    HelperTestGenerator* model = helperModel();
    ASSERT_NE(model, nullptr);
    const qix::Ref<kavel::AffineCamera> camera(
        qix::Object::castTo<kavel::AffineCamera>(qix::findClass("HelperTestCamera")->createObject()));
    ASSERT_NE(camera.get(), nullptr);
    camera->placement.set(placedAt({0.0f, 0.0f, 0.0f}), true);
    struct Case
    {
        int compositions;
        offscreentest::Rgba colour;
    };
    for (const Case& c : {Case{0, {255, 255, 255, 255}}, Case{2, {255, 128, 128, 255}}})
    {
        SCOPED_TRACE(c.compositions);
        ASSERT_TRUE(target.bindFrameBuffer());
        context->resetRenderState();
        target.beginRender(glm::vec4(0.0f), false);
        renderer->setCamera(twiceThePlane(), lookingDown(), nullptr);
        camera->numComposReferencingThisAsCurrentCamera.setValue(c.compositions);
        renderer->enterCamera();
        camera->renderBuiltinHelpers(*renderer, false);
        renderer->leaveCamera();
        const std::vector<offscreentest::Rgba> pixels = offscreentest::readBackPixels(target.endRenderToTexture(1));
        offscreentest::expectPixels(
            pixels, side,
            [&](int x, int y) {
                const bool inside = x >= side / 4 && x < 3 * side / 4 && y >= side / 4 && y < 3 * side / 4;
                return inside ? c.colour : offscreentest::Rgba{0, 0, 0, 0};
            },
            1);
    }
    model->plane->releaseGraphicsResources(*context);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
