// Video projectors, mapping elements and stage cameras without a graphics
// card: the optics' angles, clipping and projection, the automatic focus on
// plane surfaces, the values of the projector light, the element mappings,
// older documents, what each draws in a stage render (recorded), and the
// mapping element's choice of surfaces.

#include "KavelSDK/Stage/ProjectorTestSupport.h"
#include "KavelSDK/Stage/StageTestSupport.h"
#include "KavelSDK/Stage/SurfaceTestSupport.h"
#include "qix/EditingTestSupport.h"

#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Node/Camera.h>
#include <KavelSDK/Project/Setup.h>
#include <KavelSDK/Stage/MappingStageElement.h>
#include <KavelSDK/Stage/StageCamera.h>
#include <KavelSDK/Stage/StageRendering.h>
#include <KavelSDK/Stage/Surface.h>
#include <KavelSDK/Stage/VideoProjector.h>
#include <KavelSDK/Type/VectorMath.h>
#include <KavelSDK/VideoProcessor/ContentMap.h>

#include <Plugins/Tool/Function/ToolFunctionLibrary.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace
{
namespace KAVEL_TEST_UNIT
{
using stagetest::translation;
using surfacetest::makeByClass;
using surfacetest::SurfaceDrawRecorder;

constexpr double degree = std::numbers::pi / 180.0;

bool allFinite(const glm::mat4& m)
{
    return kavel::isFiniteMatrix(m);
}

void expectMatrixNear(const glm::mat4& actual, const glm::mat4& expected, float tolerance = 1e-5f)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(actual[c][r], expected[c][r], tolerance) << "[" << c << "][" << r << "]";
}

class Projectors : public stagetest::StageRootTest
{
protected:
    void SetUp() override
    {
        StageRootTest::SetUp();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(new surfacetest::SurfaceTestClasses());
        top.addSubLibrary(kavel::createToolFunctionLibrary());
        top.addSubLibrary(new projectortest::ProjectorTestClasses());
    }
    void TearDown() override
    {
        setup = nullptr;
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("ProjectorTest");
        top.removeSubLibrary("Function");
        top.removeSubLibrary("SurfaceTest");
        StageRootTest::TearDown();
    }

    // A projector made by its class whose processor is width × height.
    static qix::Ref<kavel::VideoProjector> makeProjector(int width, int height)
    {
        qix::Ref<kavel::VideoProjector> projector(makeByClass<kavel::VideoProjector>("VideoProjector"));
        projector->processor.processor.resolution.setResolution(width, height);
        return projector;
    }

    void updateOptics(kavel::VideoProjector& projector)
    {
        frame.number.setValue(frame.number.getValue() + 1, false);
        projector.optics.update(frame);
    }

    // A setup whose stage holds the element.
    template <class T>
    T* onStage(T* element)
    {
        if (setup.get() == nullptr)
            setup = new kavel::Setup();
        setup->stage.elements.append(element, false);
        return element;
    }

    // A plane surface of 2 × 2 m standing at the offset, facing +z.
    kavel::Surface* addPlane(const glm::vec3& offset)
    {
        auto* surface = onStage(makeByClass<kavel::Surface>("Surface"));
        surface->placement.set(nullptr, false);
        surface->geometry.set(surfacetest::makePlane(2.0, 2.0), false);
        surface->worldMatrix.setMatrix(translation(offset));
        return surface;
    }

    kavel::FrameInformation frame;
    qix::Ref<kavel::Setup> setup;
};

// --- optics ------------------------------------------------------------------------------------------

TEST_F(Projectors, TheOpticsFollowTheThrowRatioAndThePictureAndEditedAnglesSetTheThrowRatio)
{
    struct Case
    {
        const char* name;
        int width;
        int height;
        std::function<void(kavel::VideoProjectorFrustum&)> edit;
        int p;
        int q;
        double horizontal;
        double vertical;
        double throwRatio;
    };
    const double tan85 = std::tan(85.0 * degree);
    const Case cases[] = {
        {"default optics", 64, 64, nullptr, 1, 1, 2.0 * std::atan(0.25), 2.0 * std::atan(0.25), 2.0},
        {"16:9 at throw ratio 1", 1920, 1080, [](auto& o) { o.throwRatio.setValue(1.0); }, 16, 9, 2.0 * std::atan(0.5),
         2.0 * std::atan(0.28125), 1.0},
        {"horizontal clamped to 170 degrees", 64, 64, [](auto& o) { o.horizontal.setValue(175.0 * degree); }, 1, 1,
         170.0 * degree, 2.0 * std::atan(0.5 * 2.0 * tan85), 1.0 / (2.0 * tan85)},
        {"vertical edited at 16:9", 1920, 1080, [](auto& o) { o.vertical.setValue(30.0 * degree); }, 16, 9,
         2.0 * std::atan(std::tan(15.0 * degree) * 16.0 / 9.0), 30.0 * degree,
         1.0 / (2.0 * 16.0 / 9.0 * std::tan(15.0 * degree))},
        {"vertical clamped to 1 degree", 64, 64, [](auto& o) { o.vertical.setValue(0.1 * degree); }, 1, 1, 1.0 * degree,
         1.0 * degree, 1.0 / (2.0 * std::tan(0.5 * degree))},
        // No height: no aspect ratio, the angles stay and the projection is none.
        {"a height of 0", 1920, 0, [](auto& o) { o.throwRatio.setValue(1.0); }, 0, 1, 2.0 * std::atan(0.5),
         2.0 * std::atan(0.25), 1.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qix::Ref<kavel::VideoProjector> projector = makeProjector(c.width, c.height);
        kavel::VideoProjectorFrustum& optics = projector->optics;
        updateOptics(*projector);
        if (c.edit)
            c.edit(optics);
        updateOptics(*projector);
        EXPECT_EQ(optics.displayAspectRatio.p.getValue(), c.p);
        EXPECT_EQ(optics.displayAspectRatio.q.getValue(), c.q);
        // The aspect ratio is taken in single precision.
        EXPECT_NEAR(optics.horizontal.getValue(), c.horizontal, 1e-6);
        EXPECT_NEAR(optics.vertical.getValue(), c.vertical, 1e-6);
        EXPECT_NEAR(optics.throwRatio.getValue(), c.throwRatio, 1e-6);
        const glm::mat4 projection = projector->getProjectionMatrix();
        EXPECT_TRUE(allFinite(projection));
        if (c.height == 0)
        {
            EXPECT_EQ(optics.getAspectRatio(), 0.0f);
            EXPECT_EQ(projection, glm::mat4(1.0f));
            continue;
        }
        // tan(h / 2) / tan(v / 2) is the aspect ratio (a float) after every edit.
        EXPECT_NEAR(std::tan(optics.horizontal.getValue() / 2.0) / std::tan(optics.vertical.getValue() / 2.0),
                    static_cast<double>(c.p) / c.q, 1e-6);
    }
}

TEST_F(Projectors, APictureThatLosesItsHeightLosesItsProjection)
{
    const qix::Ref<kavel::VideoProjector> projector = makeProjector(1920, 1080);
    updateOptics(*projector);
    ASSERT_NE(projector->getProjectionMatrix(), glm::mat4(1.0f));
    const double vertical = projector->optics.vertical.getValue();
    projector->processor.processor.resolution.setResolution(1920, 0);
    updateOptics(*projector);
    EXPECT_EQ(projector->getProjectionMatrix(), glm::mat4(1.0f));
    EXPECT_EQ(projector->optics.vertical.getValue(), vertical);
    EXPECT_EQ(projector->optics.getProjectionMatrix(2.0f), glm::mat4(1.0f));

    // A vertical angle of 0 or pi, as a document can hold it, has no tangent
    // to project with either.
    projector->processor.processor.resolution.setResolution(1920, 1080);
    updateOptics(*projector);
    for (const bool flat : {true, false})
    {
        const char* text = flat ? "{vertical = 0.0}" : "{vertical = 3.141592653589793}";
        SCOPED_TRACE(text);
        qix::ExecutionContext context;
        const qix::StatePtr state = qix::State::parse(context, text, "test");
        ASSERT_NE(state, nullptr);
        ASSERT_TRUE(projector->optics.loadFromState(context, *state));
        const glm::mat4 projection = projector->optics.computeBaseProjectionMatrix(1.0f);
        if (flat)
            EXPECT_EQ(projection, glm::mat4(1.0f));
        EXPECT_TRUE(allFinite(projection));
        EXPECT_TRUE(allFinite(projector->getProjectionMatrix()));
    }
}

TEST_F(Projectors, AutomaticClippingFollowsTheFocalDistance)
{
    const qix::Ref<kavel::VideoProjector> projector = makeProjector(64, 64);
    kavel::VideoProjectorFrustum& optics = projector->optics;
    EXPECT_DOUBLE_EQ(optics.getNearDistance(), 0.1);
    EXPECT_DOUBLE_EQ(optics.getFarDistance(), 100.0);
    const qix::Ref<kavel::VideoProjectorFrustum> made(
        makeByClass<kavel::VideoProjectorFrustum>("VideoProjectorFrustum"));
    EXPECT_DOUBLE_EQ(made->getNearDistance(), 0.1);
    EXPECT_DOUBLE_EQ(made->getFarDistance(), 100.0);

    optics.focalDistance.setValue(20.0);
    EXPECT_NEAR(optics.getNearDistance(), 0.2, 1e-12);
    EXPECT_NEAR(optics.getFarDistance(), 200.0, 1e-9);

    optics.clippingDistances.automatic.setValue(false);
    optics.focalDistance.setValue(5.0);
    EXPECT_NEAR(optics.getFarDistance(), 200.0, 1e-9) << "fixed distances stay";
    optics.focalDistance.setValue(20.0);
    optics.clippingDistances.setBounds(1.0, 2.0);
    optics.clippingDistances.automatic.setValue(true);
    EXPECT_NEAR(optics.getNearDistance(), 0.2, 1e-12) << "switching automatic on takes them at once";
    EXPECT_NEAR(optics.getFarDistance(), 200.0, 1e-9);
}

TEST_F(Projectors, TheBaseProjectionHasItsSevenElementsAndThenShiftAndRotationApply)
{
    const qix::Ref<kavel::VideoProjector> projector = makeProjector(1920, 1080);
    kavel::VideoProjectorFrustum& optics = projector->optics;
    updateOptics(*projector);
    optics.clippingDistances.automatic.setValue(false);
    optics.clippingDistances.setBounds(0.5, 50.0);
    const float n = 0.5f;
    const float f = 50.0f;
    const float e = 16.0f / 9.0f;
    const float t = std::tan(static_cast<float>(optics.vertical.getValue()) / 2.0f);
    glm::mat4 expected(0.0f);
    expected[0][0] = 0.5f / (t * e);
    expected[1][1] = -0.5f / t;
    expected[2][0] = -0.5f;
    expected[2][1] = -0.5f;
    expected[2][2] = -(f + n) / (f - n);
    expected[2][3] = -1.0f;
    expected[3][2] = -2.0f * f * n / (f - n);
    // Whatever aspect ratio is asked for.
    for (const float asked : {e, 1.0f, 3.0f})
        expectMatrixNear(optics.computeBaseProjectionMatrix(asked), expected);
    expectMatrixNear(projector->getProjectionMatrix(), expected);

    optics.shift.setPoint(glm::vec2(0.1f, -0.2f), true);
    optics.rotation.setValue(0.3);
    const glm::mat4 id(1.0f);
    const glm::mat4 turn = glm::mat4_cast(glm::quat(std::cos(0.15f), 0.0f, 0.0f, std::sin(0.15f)));
    const glm::mat4 full =
        glm::translate(id, glm::vec3(0.5f, 0.5f, 0.0f)) * glm::scale(id, glm::vec3(1.0f / e, 1.0f, 1.0f)) * turn
        * glm::scale(id, glm::vec3(e, 1.0f, 1.0f)) * glm::translate(id, glm::vec3(-0.5f, -0.5f, 0.0f))
        * glm::translate(id, glm::vec3(-0.1f, 0.2f, 0.0f)) * expected;
    expectMatrixNear(projector->getProjectionMatrix(), full);
}

TEST_F(Projectors, TheFocalDistanceIsNotEditableWhileAutomaticAndAStoredWindowVanishes)
{
    const qix::Ref<kavel::VideoProjector> projector = makeProjector(64, 64);
    kavel::VideoProjectorFrustum& optics = projector->optics;
    EXPECT_TRUE(optics.focalDistance.isEditable());
    optics.autoFocalDistance.setValue(true);
    EXPECT_FALSE(optics.focalDistance.isEditable());
    EXPECT_TRUE(optics.throwRatio.isEditable());
    optics.autoFocalDistance.setValue(false);
    EXPECT_TRUE(optics.focalDistance.isEditable());

    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const qix::StatePtr state = qix::State::parse(context, "{window = {x = 1.0, y = 2.0}, throwRatio = 3.0}", "test");
    ASSERT_NE(state, nullptr);
    const qix::Ref<kavel::VideoProjectorFrustum> loaded(
        makeByClass<kavel::VideoProjectorFrustum>("VideoProjectorFrustum"));
    EXPECT_TRUE(loaded->loadFromState(context, *state));
    EXPECT_EQ(report, "");
    EXPECT_DOUBLE_EQ(loaded->throwRatio.getValue(), 3.0);
    EXPECT_EQ(loaded->getVariableByName("window"), nullptr);
}

// --- automatic focus ---------------------------------------------------------------------------------

TEST_F(Projectors, AutomaticFocusTakesTheNearestSurfaceAheadOfTheLens)
{
    // The projector stands at the origin looking along -z; planes stand
    // across the axis at z = -8 and -5 ahead and +3 behind.
    auto* projector = onStage(makeByClass<kavel::VideoProjector>("VideoProjector"));
    projector->processor.processor.resolution.setResolution(64, 64);
    addPlane({0.0f, 0.0f, -8.0f});
    addPlane({0.0f, 0.0f, 3.0f});
    kavel::Surface* near = addPlane({0.0f, 0.0f, -5.0f});
    // A plane faces +z in its own space once turned up: the plane generator
    // lies in its xz-plane.
    for (int i = 0; i < setup->stage.elements.size(); ++i)
        if (auto* surface = qix::Object::castTo<kavel::Surface>(setup->stage.elements.getElement(i)))
            surface->worldMatrix.setMatrix(surface->worldMatrix.getMatrix()
                                           * glm::rotate(glm::mat4(1.0f), 1.5707963f, glm::vec3(1.0f, 0.0f, 0.0f)));
    kavel::VideoProjectorFrustum& optics = projector->optics;
    optics.autoFocalDistance.setValue(true);
    projector->worldMatrix.setMatrix(glm::mat4(1.0f));
    updateOptics(*projector);
    EXPECT_NEAR(optics.focalDistance.getValue(), 5.0, 1e-4);
    EXPECT_NEAR(optics.getFarDistance(), 50.0, 1e-3) << "automatic clipping follows";
    EXPECT_FALSE(optics.isFocusRequested());

    // Moved 2 m back: refocused at the next update only.
    projector->worldMatrix.setMatrix(translation({0.0f, 0.0f, 2.0f}));
    EXPECT_TRUE(optics.isFocusRequested());
    EXPECT_NEAR(optics.focalDistance.getValue(), 5.0, 1e-4);
    updateOptics(*projector);
    EXPECT_NEAR(optics.focalDistance.getValue(), 7.0, 1e-4);

    // Without the near plane and looking away from the others, nothing is
    // hit ahead: the focal distance stays.
    near->activation.setValue(qix::ActivationState::inactive);
    projector->worldMatrix.setMatrix(translation({0.0f, 0.0f, 2.0f})
                                     * glm::rotate(glm::mat4(1.0f), 1.5707963f, glm::vec3(0.0f, 1.0f, 0.0f)));
    updateOptics(*projector);
    EXPECT_NEAR(optics.focalDistance.getValue(), 7.0, 1e-4);

    // Without automatic focus a move changes nothing.
    optics.autoFocalDistance.setValue(false);
    projector->worldMatrix.setMatrix(glm::mat4(1.0f));
    updateOptics(*projector);
    EXPECT_NEAR(optics.focalDistance.getValue(), 7.0, 1e-4);
}

// --- light -------------------------------------------------------------------------------------------

TEST_F(Projectors, TheLightCarriesTheOpticsTheLuminanceAndThePicture)
{
    const qix::Ref<kavel::VideoProjector> projector = makeProjector(1920, 1080);
    updateOptics(*projector);
    const glm::mat4 world = translation({1.0f, 2.0f, 3.0f});
    projector->worldMatrix.setMatrix(world);
    kavel::UniformTexture picture;
    kavel::Sampler2dDepthMap depth;
    auto* light =
        qix::Object::castTo<projectortest::ProjectorTestLight>(projector->getLightShader(&picture, &depth, 500.0));
    ASSERT_NE(light, nullptr);
    // 2² × 16/9 × 5000 lm / 500 lx.
    const double r = 4.0 * 16.0 / 9.0 * 5000.0 / 500.0;
    EXPECT_NEAR(r, 71.1, 0.02);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(light->diffuseColor.getValue(k), r, 1e-4) << k;
    expectMatrixNear(light->frustumMatrix.getMatrix(), projector->getProjectionMatrix());
    expectMatrixNear(light->lightWorldMatrix.getMatrix(), world);
    expectMatrixNear(light->inverseLightWorldMatrix.getMatrix(), glm::inverse(world));
    EXPECT_DOUBLE_EQ(light->influenceRadius.getValue(), 100.0);
    EXPECT_DOUBLE_EQ(light->shadowParameters.bias.getValue(), 0.1);
    EXPECT_DOUBLE_EQ(light->shadowParameters.intensity.getValue(), 1.0);
    EXPECT_DOUBLE_EQ(light->gamma.getValue(), 2.2);
    EXPECT_DOUBLE_EQ(light->contrast.getValue(), 500.0);
    EXPECT_EQ(light->colorTexture.get(), &picture);
    EXPECT_EQ(light->depthMap.get(), &depth);
    kavel::Function* attenuation = light->attenuation.get();
    ASSERT_NE(attenuation, nullptr);
    EXPECT_EQ(attenuation->getClass(), qix::findClass("ConstantFunction({input=PositiveMeters,output=Percentage})"));
    auto* value = qix::Object::castTo<qix::Number>(attenuation->getVariableByName("value"));
    ASSERT_NE(value, nullptr);
    EXPECT_DOUBLE_EQ(value->getNumericValue(), 1.0);

    // Made once: the next frame rewrites the same objects.
    projector->luminance.intensityMultiplier.setValue(0.5);
    EXPECT_EQ(projector->getLightShader(&picture, &depth, 500.0), light);
    EXPECT_EQ(light->attenuation.get(), attenuation);
    EXPECT_NEAR(light->diffuseColor.getValue(0), r / 2.0, 1e-4);
    // A maximum illumination of 0 lights nothing rather than without bound.
    projector->getLightShader(&picture, &depth, 0.0);
    EXPECT_EQ(light->diffuseColor.getValue(0), 0.0);
}

TEST_F(Projectors, NoLightWithoutAPlacementOrWhileTheLightClassIsMissing)
{
    const qix::Ref<kavel::VideoProjector> projector = makeProjector(64, 64);
    kavel::UniformTexture picture;
    kavel::Sampler2dDepthMap depth;
    projector->placement.set(nullptr, false);
    EXPECT_EQ(projector->getLightShader(&picture, &depth, 500.0), nullptr);
    EXPECT_EQ(projector->getViewMatrix(), glm::mat4(1.0f));
    EXPECT_EQ(projector->getMadeLightShader(), nullptr);

    const qix::Ref<kavel::VideoProjector> placed = makeProjector(64, 64);
    auto& top = qix::TopLevelLibrary::getInstance();
    top.releasePrototypes();
    top.removeSubLibrary("ProjectorTest");
    EXPECT_EQ(placed->getLightShader(&picture, &depth, 500.0), nullptr);
    top.addSubLibrary(new projectortest::ProjectorTestClasses());
    EXPECT_NE(placed->getLightShader(&picture, &depth, 500.0), nullptr);
}

// --- mappings of elements ------------------------------------------------------------------------------

TEST_F(Projectors, StageElementsGiveTheirMappingWithTheirWorldMatrix)
{
    const qix::Ref<kavel::MappingStageElement> mapping(makeByClass<kavel::MappingStageElement>("MappingStageElement"));
    auto* orthographic = makeByClass<kavel::Frustum>("OrthographicFrustum");
    mapping->mapping.set(orthographic, false);
    const qix::Ref<kavel::VideoProjector> projector = makeProjector(64, 64);
    const qix::Ref<kavel::StageCamera> camera(makeByClass<kavel::StageCamera>("StageCamera"));
    auto* perspective = makeByClass<kavel::Frustum>("FieldOfViewPerspectiveFrustum");
    camera->frustum.set(perspective, false);
    const qix::Ref<kavel::StageCamera> bareCamera(makeByClass<kavel::StageCamera>("StageCamera"));
    const qix::Ref<kavel::Surface> surface(makeByClass<kavel::Surface>("Surface"));
    const qix::Ref<kavel::StageNode> node(makeByClass<kavel::StageNode>("StageNode"));
    struct Case
    {
        const char* name;
        kavel::StageElement* element;
        const kavel::Mapping3d* expected;
    };
    const Case cases[] = {{"mapping element", mapping.get(), orthographic},
                          {"projector", projector.get(), &projector->optics},
                          {"stage camera", camera.get(), perspective},
                          {"stage camera without frustum", bareCamera.get(), nullptr},
                          {"surface", surface.get(), nullptr},
                          {"node", node.get(), nullptr}};
    float offset = 1.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const glm::mat4 world = translation({offset, 0.0f, -offset});
        offset += 1.0f;
        c.element->worldMatrix.setMatrix(world);
        glm::mat4 given(2.0f);
        EXPECT_EQ(kavel::getElementMapping(c.element, given), c.expected);
        if (c.expected != nullptr)
            EXPECT_EQ(given, world);
    }
    glm::mat4 untouched(2.0f);
    EXPECT_EQ(kavel::getElementMapping(&projector->processor, untouched), nullptr);
    EXPECT_EQ(untouched, glm::mat4(2.0f));
}

// --- older documents ---------------------------------------------------------------------------------

TEST_F(Projectors, OlderProjectorsAndCamerasLoadIntoTheirPresentMembers)
{
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const auto load = [&context](qix::Object& target, const char* text) {
        const qix::StatePtr state = qix::State::parse(context, text, "test");
        return state != nullptr && target.loadFromState(context, *state);
    };
    const qix::Ref<kavel::VideoProjector> projector = makeProjector(64, 64);
    EXPECT_TRUE(load(*projector, "{focalDistance = 7.5, videoTarget = {label = \"old output\", opacity = 0.5}}"));
    EXPECT_DOUBLE_EQ(projector->optics.focalDistance.getValue(), 7.5);
    EXPECT_EQ(projector->processor.label.getValue(), "old output");
    EXPECT_DOUBLE_EQ(projector->processor.opacity.getValue(), 0.5);
    EXPECT_EQ(report, "");

    const qix::Ref<kavel::StageCamera> camera(makeByClass<kavel::StageCamera>("StageCamera"));
    EXPECT_TRUE(load(*camera, "{processor = {label = \"x\"}, renderingOptions = {ledLights = True}, label = \"cam\"}"));
    EXPECT_EQ(camera->label.getValue(), "cam");
    EXPECT_EQ(camera->getVariableByName("processor"), nullptr);
    EXPECT_EQ(report, "");
}

// --- stage renders -----------------------------------------------------------------------------------

TEST_F(Projectors, AProjectorAddsItsOpticsAndPlacementAsHelpersAndDrawsNothing)
{
    auto* projector = onStage(makeByClass<kavel::VideoProjector>("VideoProjector"));
    projector->worldMatrix.setMatrix(translation({1.0f, 2.0f, 3.0f}));
    SurfaceDrawRecorder recorder;
    kavel::StageRenderingOptions options;
    options.ledLights.setValue(false);
    options.videoProjectorLights.setValue(false);
    kavel::renderStage(setup->stage, recorder, options, nullptr, false, false);
    EXPECT_EQ(recorder.helpers.joinIntoString(", "),
              "VideoProjector at (0,0,0), VideoProjectorFrustum at (1,2,3), PositionOrientation3dPlacement at (0,0,0)");
    EXPECT_FALSE(recorder.passCalls.contains("beginDraw")) << recorder.passCalls.joinIntoString("; ");

    // Selected: the optics' wireframe, whose red axis ends at the focal distance.
    recorder.calls.clear();
    projector->optics.focalDistance.setValue(6.0);
    projector->renderBuiltinHelpers(recorder, true);
    const int red = recorder.calls.indexOf("begin 1 0 0 1");
    ASSERT_GE(red, 0) << recorder.calls.joinIntoString("; ");
    EXPECT_EQ(recorder.calls[red + 1], "line (0,0,0) (0,0,-6)");
    recorder.calls.clear();
    projector->renderBuiltinHelpers(recorder, false);
    EXPECT_EQ(recorder.calls.size(), 0);
}

TEST_F(Projectors, AStageCameraRegistersItsFrustumOnlyWhenItHasOne)
{
    auto* camera = onStage(makeByClass<kavel::StageCamera>("StageCamera"));
    camera->worldMatrix.setMatrix(translation({0.0f, 1.0f, 0.0f}));
    SurfaceDrawRecorder recorder;
    kavel::StageRenderingOptions options;
    options.ledLights.setValue(false);
    options.videoProjectorLights.setValue(false);
    kavel::renderStage(setup->stage, recorder, options, nullptr, false, false);
    EXPECT_EQ(recorder.helpers.joinIntoString(", "), "StageCamera at (0,0,0)");
    camera->renderBuiltinHelpers(recorder, true);
    EXPECT_EQ(recorder.calls.size(), 0);

    camera->frustum.set(makeByClass<kavel::Frustum>("FieldOfViewPerspectiveFrustum"), false);
    recorder.helpers.clear();
    kavel::renderStage(setup->stage, recorder, options, nullptr, false, false);
    EXPECT_EQ(recorder.helpers.joinIntoString(", "),
              "StageCamera at (0,0,0), FieldOfViewPerspectiveFrustum at (0,1,0)");
    camera->renderBuiltinHelpers(recorder, false);
    EXPECT_EQ(recorder.calls.size(), 0);
    camera->renderBuiltinHelpers(recorder, true);
    EXPECT_GT(recorder.calls.size(), 0);
}

// --- mapping elements --------------------------------------------------------------------------------

// Counts the draws of each surface by the mapping shader and notes its
// cut-off then.
class MappingDrawRecorder : public SurfaceDrawRecorder
{
public:
    bool beginDraw(kavel::FragmentColorShader& colorShader, graphics::GeometryShader* geometryShader) override
    {
        if (auto* mapping = qix::Object::castTo<kavel::Surface3dMappingFragmentColorShader>(&colorShader))
        {
            draws.add(point(glm::vec3(modelMatrix[3])) + " cutoff "
                      + juce::String(mapping->cutoffThreshold.getValue(), 4) + " exponent "
                      + juce::String(mapping->cutoffExponent.getValue(), 1));
            return canBeginDraw;
        }
        return SurfaceDrawRecorder::beginDraw(colorShader, geometryShader);
    }
    juce::StringArray draws;
};

TEST_F(Projectors, AMappingElementProjectsOnTheSurfacesItChoosesInPreviewOnly)
{
    kavel::Surface* first = addPlane({1.0f, 0.0f, 0.0f});
    kavel::Surface* hollow = addPlane({2.0f, 0.0f, 0.0f});
    hollow->geometry.set(nullptr, false);
    kavel::Surface* third = addPlane({3.0f, 0.0f, 0.0f});
    third->cutoffParameters.enable.setValue(true);
    third->cutoffParameters.threshold.setValue(0.5);
    third->cutoffParameters.exponent.setValue(3.0);
    kavel::Surface* off = addPlane({4.0f, 0.0f, 0.0f});
    off->activation.setValue(qix::ActivationState::inactive);
    auto* element = onStage(makeByClass<kavel::MappingStageElement>("MappingStageElement"));
    element->mapping.set(makeByClass<kavel::Frustum>("OrthographicFrustum"), false);
    element->worldMatrix.setMatrix(translation({0.0f, 5.0f, 0.0f}));
    kavel::UniformTexture picture;

    const juce::String pi = juce::String(std::numbers::pi, 4);
    struct Case
    {
        const char* name;
        bool exclude;
        std::vector<kavel::StageElement*> selected;
        juce::String drawn;
    };
    const juce::String all = "(1,0,0) cutoff " + pi + " exponent 2.0, (3,0,0) cutoff 0.5000 exponent 3.0";
    const Case cases[] = {{"every surface", true, {}, all},
                          {"none", false, {}, ""},
                          {"all but the first", true, {first}, "(3,0,0) cutoff 0.5000 exponent 3.0"},
                          {"the first only", false, {first}, "(1,0,0) cutoff " + pi + " exponent 2.0"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        element->exclude.setValue(c.exclude);
        element->elements.setElements(std::vector<qix::Object*>(c.selected.begin(), c.selected.end()), false);
        for (kavel::Surface* s : {first, third})
            EXPECT_EQ(element->isTargetedSurface(*s), c.exclude != (!c.selected.empty() && c.selected[0] == s));
        MappingDrawRecorder recorder;
        EXPECT_TRUE(element->projectOnSurfaces(recorder, &picture, glm::mat4(1.0f)));
        EXPECT_EQ(recorder.draws.joinIntoString(", "), c.drawn);
    }
    EXPECT_EQ(element->getMappingShader().texture.get(), &picture);
    expectMatrixNear(element->getMappingShader().mappingInverseModelMatrix.getMatrix(),
                     translation({0.0f, -5.0f, 0.0f}));

    // In the light simulation only the mapping's helper is added.
    MappingDrawRecorder recorder;
    kavel::StageRenderingOptions options;
    options.ledLights.setValue(false);
    options.videoProjectorLights.setValue(false);
    element->exclude.setValue(true);
    element->elements.setElements({}, false);
    kavel::StageRenderArguments arguments;
    arguments.options = &options;
    element->render(recorder, arguments);
    EXPECT_EQ(recorder.draws.size(), 0);
    EXPECT_TRUE(recorder.helpers.contains("OrthographicFrustum at (0,5,0)")) << recorder.helpers.joinIntoString(", ");

    // Without a mapping nothing is projected.
    element->mapping.set(nullptr, false);
    EXPECT_FALSE(element->projectOnSurfaces(recorder, &picture, glm::mat4(1.0f)));
}

TEST_F(Projectors, AMappingElementIsNamedAfterItsMapping)
{
    const qix::Ref<kavel::MappingStageElement> element(makeByClass<kavel::MappingStageElement>("MappingStageElement"));
    const juce::String plain = element->getDefaultFriendlyName();
    EXPECT_FALSE(plain.isEmpty());
    element->mapping.set(makeByClass<kavel::Frustum>("OrthographicFrustum"), false);
    EXPECT_EQ(element->getDefaultFriendlyName(), plain + " Orthographic");
    EXPECT_EQ(element->getFriendlyName(), plain + " Orthographic");
}
// --- edits and undo ----------------------------------------------------------------------------------

// A setup holding a projector and a plane 4 m ahead of it, in a space with
// its history.
class ProjectorEditing : public editing::EditingFixture
{
protected:
    qix::Library* createModuleLibrary() override
    {
        qix::TopLevelLibrary::getInstance().addSubLibrary(graphics::createGraphicsLibrary());
        return kavel::createKavelSDKLibrary();
    }
    qix::Object* createRootObject() override
    {
        setup = make<kavel::Setup>("Setup");
        projector = make<kavel::VideoProjector>("VideoProjector");
        setup->stage.elements.append(projector, false);
        auto* surface = make<kavel::Surface>("Surface");
        surface->placement.set(nullptr, false);
        auto* plane = make<kavel::PlaneNodeGenerator>("PlaneNodeGenerator");
        plane->size.setSize(2.0, 2.0, true);
        surface->geometry.set(plane, false);
        surface->worldMatrix.setMatrix(glm::rotate(translation({0.0f, 0.0f, -4.0f}), 1.5707963f, {1.0f, 0.0f, 0.0f}));
        setup->stage.elements.append(surface, false);
        return setup;
    }
    kavel::Setup* setup = nullptr;
    kavel::VideoProjector* projector = nullptr;
};

TEST_F(ProjectorEditing, AThrowRatioEditWithTheAnglesThatFollowIsOneUndoStepAndFocusingIsNone)
{
    ASSERT_NE(projector, nullptr);
    kavel::VideoProjectorFrustum& optics = projector->optics;
    const double horizontal = optics.horizontal.getValue();
    const int steps = numSteps();
    qix::PositiveMeters shorter(1.0);
    service->accessor.assign(optics.throwRatio, shorter, "Set throw ratio", nullptr);
    EXPECT_NEAR(optics.horizontal.getValue(), 2.0 * std::atan(0.5), 1e-12) << "the angles followed";
    EXPECT_EQ(numSteps(), steps + 1);
    history->undo();
    EXPECT_DOUBLE_EQ(optics.throwRatio.getValue(), 2.0);
    EXPECT_NEAR(optics.horizontal.getValue(), horizontal, 1e-12);
    history->redo();
    EXPECT_DOUBLE_EQ(optics.throwRatio.getValue(), 1.0);

    // The automatic focus writes the focal distance and the distances that
    // follow it without an undo step.
    {
        const qix::ScopedVolatileTransaction quiet(projector);
        optics.autoFocalDistance.setValue(true);
    }
    const int before = numSteps();
    const qix::Ref<kavel::FrameInformation> frame(new kavel::FrameInformation());
    optics.update(*frame);
    EXPECT_NEAR(optics.focalDistance.getValue(), 4.0, 1e-4);
    EXPECT_NEAR(optics.getFarDistance(), 40.0, 1e-3);
    EXPECT_EQ(numSteps(), before);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
