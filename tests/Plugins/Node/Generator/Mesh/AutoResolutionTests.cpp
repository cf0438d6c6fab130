// The plane and frustum that size themselves to the canvas of their
// composition: the plane's grid from the spacing, its size from the pitch,
// when each follows a change; the frustum's extent, its fit to a target
// ratio, its blend from orthographic to perspective, and where the canvas's
// corners land in the image.

#include "Plugins/Node/Generator/Mesh/MeshTestSupport.h"
#include "Plugins/Node/NodePluginTestSupport.h"

#include <Plugins/Node/Generator/Mesh/AutoResolution.h>

#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Layer/Compo.h>

#include <qix/core/ClassRegistry.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::AutoResolutionFrustum;
using kavel::AutoResolutionPlaneNodeGenerator;

// A renderer whose target resolution the test sets.
class TargetSizedTestRenderer : public kavel::DummyGraphicsRenderer
{
public:
    glm::ivec2 target{0, 0};
    glm::ivec2 getTargetResolution() const override { return target; }
};

glm::mat4 diagonal(float x, float y, float z)
{
    return glm::scale(glm::mat4(1.0f), glm::vec3(x, y, z));
}

void expectMatrixNear(const glm::mat4& actual, const glm::mat4& expected, float tolerance)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            EXPECT_NEAR(actual[column][row], expected[column][row], tolerance) << "column " << column << " row " << row;
}

class AutoResolution : public nodeplugintest::NodePluginTest
{
protected:
    void SetUp() override
    {
        NodePluginTest::SetUp();
        startServices();
        compo = new kavel::Compo();
        compo->processor.resolution.setSize(1920, 1080, true);
        ASSERT_EQ(compo->getResolution(), glm::vec2(1920.0f, 1080.0f));
    }

    void TearDown() override
    {
        if (plane)
            plane->setOwner(nullptr);
        if (frustum)
            frustum->setOwner(nullptr);
        plane = {};
        frustum = {};
        compo = {};
        NodePluginTest::TearDown();
    }

    // A plane generator, in the composition unless told otherwise.
    AutoResolutionPlaneNodeGenerator& makePlane(bool inCompo = true)
    {
        plane = plugintest::makeByName<AutoResolutionPlaneNodeGenerator>("AutoResolutionPlaneNodeGenerator");
        EXPECT_TRUE(plane);
        if (inCompo)
            plane->setOwner(compo.get());
        return *plane;
    }

    AutoResolutionFrustum& makeFrustum(bool inCompo = true)
    {
        frustum = plugintest::makeByName<AutoResolutionFrustum>("AutoResolutionFrustum");
        EXPECT_TRUE(frustum);
        if (inCompo)
            frustum->setOwner(compo.get());
        return *frustum;
    }

    kavel::PlaneGeometry* planeGeometry()
    {
        return qix::Object::castTo<kavel::PlaneGeometry>(plane->getGeometryObject(true));
    }

    // The grid's vertices: one point each.
    size_t gridPoints()
    {
        const std::vector<uint32_t> points =
            meshtest::indices(*planeGeometry(), "Points", graphics::PrimitiveType::points);
        const std::set<uint32_t> distinct(points.begin(), points.end());
        EXPECT_EQ(distinct.size(), points.size());
        EXPECT_EQ(*distinct.rbegin() + 1, points.size()) << "the grid's vertices come first";
        return points.size();
    }

    glm::ivec2 planePrecision()
    {
        kavel::PlaneGeometry* g = planeGeometry();
        return {static_cast<int>(g->precision.x.getValue()), static_cast<int>(g->precision.y.getValue())};
    }

    qix::Ref<kavel::Compo> compo;
    qix::Ref<AutoResolutionPlaneNodeGenerator> plane;
    qix::Ref<AutoResolutionFrustum> frustum;
};

TEST_F(AutoResolution, ThePlaneHasOneVertexEverySpacingAndTheCanvasSizeTimesThePitch)
{
    ASSERT_TRUE(kavel::isRenderingServiceThread());
    AutoResolutionPlaneNodeGenerator& p = makePlane();
    EXPECT_EQ(p.pixelsSpacing.getVector(), glm::vec2(10.0f));
    EXPECT_EQ(p.pitch.getVector(), glm::vec2(1.0f));
    EXPECT_TRUE(p.pixelsSpacing.linked.getValue());
    EXPECT_EQ(planePrecision(), glm::ivec2(10, 10)) << "the plane's own until the spacing changes";
    expectMatrixNear(p.getBaseMatrix(), diagonal(1.92f, 1.0f, 1.08f), 1e-6f);

    struct Case
    {
        glm::vec2 spacing;
        glm::ivec2 precision;
    };
    // The spacing 1 asks for 1920 x 1080: bounded as every plane is.
    for (const Case& c : {Case{{20, 20}, {96, 54}}, Case{{10, 10}, {192, 108}}, Case{{4000, 4000}, {1, 1}},
                          Case{{7, 13}, {274, 83}}, Case{{1, 1}, {1024, 1024}}})
    {
        SCOPED_TRACE(testing::Message() << c.spacing.x << " x " << c.spacing.y);
        p.pixelsSpacing.linked.setValue(false, true);
        p.pixelsSpacing.setSize(c.spacing.x, c.spacing.y, true);
        EXPECT_EQ(planePrecision(), c.precision);
        EXPECT_FALSE(planeGeometry()->precision.uniform.getValue());
        EXPECT_EQ(gridPoints(), static_cast<size_t>((c.precision.x + 1) * (c.precision.y + 1)));
    }
    p.pixelsSpacing.setSize(10, 10, true);
    EXPECT_EQ(gridPoints(), 21037u);
    expectMatrixNear(p.getPlacementTransform().localMatrix.getMatrix(), diagonal(1.92f, 1.0f, 1.08f), 1e-6f);

    // A spacing of no width changes the matrix but not the grid.
    p.pixelsSpacing.setSize(0, 10, true);
    EXPECT_EQ(planePrecision(), glm::ivec2(192, 108));
}

TEST_F(AutoResolution, APitchChangesTheSizeOnlyAndNothingChangesOffTheRenderingThreadOrWhileInactive)
{
    AutoResolutionPlaneNodeGenerator& p = makePlane();
    p.pixelsSpacing.setSize(20, 20, true);
    ASSERT_EQ(planePrecision(), glm::ivec2(96, 54));
    p.pitch.setSize(2.0, 2.0, true);
    EXPECT_EQ(planePrecision(), glm::ivec2(96, 54));
    expectMatrixNear(p.getPlacementTransform().localMatrix.getMatrix(), diagonal(3.84f, 1.0f, 2.16f), 1e-6f);

    // Off the rendering thread: neither the grid nor the placed size follow.
    std::thread other([&p] {
        EXPECT_FALSE(kavel::isRenderingServiceThread());
        p.pixelsSpacing.setSize(40, 40, true);
        p.pitch.setSize(1.0, 1.0, true);
    });
    other.join();
    EXPECT_EQ(planePrecision(), glm::ivec2(96, 54));
    expectMatrixNear(p.getPlacementTransform().localMatrix.getMatrix(), diagonal(3.84f, 1.0f, 2.16f), 1e-6f);

    // Inactive: the same.
    p.activation.setValue(qix::ActivationState::inactive);
    p.pixelsSpacing.setSize(10, 10, true);
    p.pitch.setSize(3.0, 3.0, true);
    EXPECT_EQ(planePrecision(), glm::ivec2(96, 54));
    expectMatrixNear(p.getPlacementTransform().localMatrix.getMatrix(), diagonal(3.84f, 1.0f, 2.16f), 1e-6f);
    p.activation.setValue(qix::ActivationState::active);
    p.pixelsSpacing.setSize(20, 20, true);
    EXPECT_EQ(planePrecision(), glm::ivec2(96, 54));
    expectMatrixNear(p.getPlacementTransform().localMatrix.getMatrix(), diagonal(5.76f, 1.0f, 3.24f), 1e-5f);
}

TEST_F(AutoResolution, ANewTargetResolutionOfTheAskingRendererPlacesThePlaneAgain)
{
    AutoResolutionPlaneNodeGenerator& p = makePlane();
    TargetSizedTestRenderer renderer;
    renderer.target = {1920, 1080};
    EXPECT_EQ(p.createGeometry(renderer), planeGeometry());
    EXPECT_EQ(p.getLastTargetResolution(), glm::ivec2(1920, 1080));
    expectMatrixNear(p.getPlacementTransform().localMatrix.getMatrix(), diagonal(1.92f, 1.0f, 1.08f), 1e-6f);

    // The canvas alone changes nothing until the renderer's target does.
    compo->processor.resolution.setSize(1280, 720, true);
    p.createGeometry(renderer);
    expectMatrixNear(p.getPlacementTransform().localMatrix.getMatrix(), diagonal(1.92f, 1.0f, 1.08f), 1e-6f);
    renderer.target = {1280, 720};
    p.createGeometry(renderer);
    expectMatrixNear(p.getPlacementTransform().localMatrix.getMatrix(), diagonal(1.28f, 1.0f, 0.72f), 1e-6f);
}

TEST_F(AutoResolution, OutsideACompositionThePlaneIsFlatAndItsGridOneCell)
{
    AutoResolutionPlaneNodeGenerator& p = makePlane(false);
    expectMatrixNear(p.getBaseMatrix(), diagonal(0.0f, 1.0f, 0.0f), 0.0f);
    p.pixelsSpacing.setSize(20, 20, true);
    EXPECT_EQ(planePrecision(), glm::ivec2(1, 1));

    // Held deeper in a composition: found among the owner's owners.
    const qix::Ref<AutoResolutionPlaneNodeGenerator> holder =
        plugintest::makeByName<AutoResolutionPlaneNodeGenerator>("AutoResolutionPlaneNodeGenerator");
    holder->setOwner(compo.get());
    p.setOwner(holder.get());
    expectMatrixNear(p.getBaseMatrix(), diagonal(1.92f, 1.0f, 1.08f), 1e-6f);
    p.setOwner(nullptr);
    holder->setOwner(nullptr);
}

TEST_F(AutoResolution, TheFrustumCoversTheCanvasAndBlendsFromOrthographicToPerspective)
{
    AutoResolutionFrustum& f = makeFrustum();
    EXPECT_EQ(f.clippingDistances.getBeginValue(), -100.0);
    EXPECT_EQ(f.clippingDistances.getEndValue(), 100.0);
    EXPECT_EQ(f.perspectiveAmount.getValue(), 0.5);
    const glm::vec2 size = f.getSize();
    EXPECT_NEAR(size.x, 1.92f, 1e-6f);
    EXPECT_NEAR(size.y, 1.08f, 1e-6f);
    EXPECT_NEAR(f.getAspectRatio(), 16.0f / 9.0f, 1e-6f);
    const glm::mat4 bias = kavel::Frustum::getImageBiasMatrix();

    struct Case
    {
        double amount;
        float ratio;
        // The fitted extent.
        float width, height;
        bool perspective, orthographic;
    };
    const Case cases[] = {
        {0.0, 16.0f / 9.0f, 1.92f, 1.08f, false, true}, {0.004, 16.0f / 9.0f, 1.92f, 1.08f, true, true},
        {0.5, 16.0f / 9.0f, 1.92f, 1.08f, true, false}, {0.0, 1.0f, 1.92f, 1.92f, false, true},
        {0.0, 4.0f, 4.32f, 1.08f, false, true},         {0.5, 1.0f, 1.92f, 1.92f, true, false},
        {1.0, 4.0f, 4.32f, 1.08f, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "amount " << c.amount << " ratio " << c.ratio);
        f.perspectiveAmount.setValue(c.amount, true);
        EXPECT_EQ(f.isPerspective(), c.perspective);
        const glm::mat4 m = f.computeProjectionMatrix(c.ratio);
        if (c.orthographic)
        {
            glm::mat4 p(0.0f);
            p[0][0] = 2.0f / c.width;
            p[1][1] = 2.0f / c.height;
            p[2][2] = -0.01f;
            p[3][3] = 1.0f;
            expectMatrixNear(m, bias * p, 1e-5f);
        }
        else
        {
            const double fov = 3.141592653589793 * c.amount * 170.0 / 180.0;
            const double distance = c.height / (2.0 * std::tan(fov / 2.0));
            // The eye at that distance sees the plane z = 0 through the angle.
            EXPECT_NEAR(m[3][3], distance, 1e-4 * distance);
            if (c.amount == 0.5)
                EXPECT_NEAR(distance, c.height / (2.0 * std::tan(42.5 * 3.141592653589793 / 180.0)), 1e-9);
        }
        // The corners of the plane z = 0 of the fitted extent: (0, 0) at the
        // top left, (1, 1) at the bottom right; its centre in the middle.
        const auto project = [&m](float x, float y) {
            const glm::vec4 p = m * glm::vec4(x, y, 0.0f, 1.0f);
            return glm::vec2(p.x / p.w, p.y / p.w);
        };
        const glm::vec2 topLeft = project(-c.width / 2.0f, c.height / 2.0f);
        const glm::vec2 bottomRight = project(c.width / 2.0f, -c.height / 2.0f);
        EXPECT_NEAR(topLeft.x, 0.0f, 1e-5f);
        EXPECT_NEAR(topLeft.y, 0.0f, 1e-5f);
        EXPECT_NEAR(bottomRight.x, 1.0f, 1e-5f);
        EXPECT_NEAR(bottomRight.y, 1.0f, 1e-5f);
        const glm::vec2 centre = project(0.0f, 0.0f);
        EXPECT_NEAR(centre.x, 0.5f, 1e-6f);
        EXPECT_NEAR(centre.y, 0.5f, 1e-6f);
    }

    // The clipping distances change nothing in the projection.
    f.perspectiveAmount.setValue(0.5, true);
    const glm::mat4 before = f.computeProjectionMatrix(1.5f);
    f.clippingDistances.setBounds(1.0, 5.0);
    EXPECT_EQ(f.computeProjectionMatrix(1.5f), before);
    EXPECT_TRUE(f.affectsProjection(&f.clippingDistances));
    EXPECT_TRUE(f.affectsProjection(&f.pitch));
    EXPECT_TRUE(f.affectsProjection(&f.perspectiveAmount));
    EXPECT_FALSE(f.affectsProjection(&f.clippingDistances.automatic));
    // A target ratio a projection cannot be built for.
    EXPECT_EQ(f.computeProjectionMatrix(0.0f), glm::mat4(1.0f));
    EXPECT_EQ(f.computeProjectionMatrix(INFINITY), glm::mat4(1.0f));

    const qix::Class* c = qix::findClass("AutoResolutionFrustum");
    ASSERT_NE(c, nullptr);
    const qix::VariableSignature* clipping = c->findVariableDeclaration("clippingDistances");
    const qix::VariableSignature* orthographic =
        qix::findClass("OrthographicFrustum")->findVariableDeclaration("clippingDistances");
    ASSERT_NE(clipping, nullptr);
    ASSERT_NE(orthographic, nullptr);
    ASSERT_NE(clipping->attributes.getState("default"), nullptr);
    EXPECT_EQ(clipping->attributes.getState("default")->toText(),
              orthographic->attributes.getState("default")->toText())
        << "-100 to 100";
}

TEST_F(AutoResolution, TheFrustumsKeptProjectionFollowsTheCanvasAtTheNextUpdate)
{
    AutoResolutionFrustum& f = makeFrustum();
    const kavel::FrameInformation frame;
    f.update(frame);
    EXPECT_EQ(f.projectionMatrix.getMatrix(), f.computeProjectionMatrix(16.0f / 9.0f));
    const glm::mat4 before = f.projectionMatrix.getMatrix();
    // The same ratio, a smaller canvas: a closer eye.
    compo->processor.resolution.setSize(1280, 720, true);
    f.update(frame);
    EXPECT_NE(f.projectionMatrix.getMatrix(), before);
    EXPECT_EQ(f.projectionMatrix.getMatrix(), f.computeProjectionMatrix(16.0f / 9.0f));
    EXPECT_EQ(f.getProjectionMatrix(f.getAspectRatio()), f.computeProjectionMatrix(f.getAspectRatio()));
}

TEST_F(AutoResolution, AFrustumOutsideACompositionKeepsAProjectionOfTheSmallestExtent)
{
    AutoResolutionFrustum& f = makeFrustum(false);
    EXPECT_EQ(f.getSize(), glm::vec2(0.0f));
    EXPECT_EQ(f.getAspectRatio(), 1.0f);
    f.perspectiveAmount.setValue(0.0, true);
    const glm::mat4 m = f.computeProjectionMatrix(1.0f);
    const float smallest = std::ldexp(1.0f, -23);
    EXPECT_FLOAT_EQ(m[0][0], 0.5f * 2.0f / smallest);
    EXPECT_FLOAT_EQ(m[1][1], -0.5f * 2.0f / smallest);
    f.perspectiveAmount.setValue(0.5, true);
    const glm::mat4 perspective = f.computeProjectionMatrix(1.0f);
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            EXPECT_TRUE(std::isfinite(perspective[column][row])) << column << " " << row;
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
