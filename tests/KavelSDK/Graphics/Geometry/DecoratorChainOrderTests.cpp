// The order in which a chain of decorating geometries moves vertices, on
// Mesa: points drawn through chains of vertex-modified and transformed
// geometries are captured and read back. Each decorator acts on what the
// geometry it decorates draws, so the innermost acts first; a modifier pushed
// before the draw acts before them all, and one that a decorated geometry
// pushes itself acts before the decorators around it.

#include "KavelSDK/Graphics/Geometry/GeometryTestSupport.h"
#include "KavelSDK/Graphics/Renderer/ConcreteRendererTestSupport.h"

#include <KavelSDK/Graphics/Geometry/DecoratorGeometry.h>
#include <KavelSDK/Graphics/Geometry/RenderedGeometry.h>
#include <KavelSDK/Graphics/Geometry/VertexModifier.h>

#include <graphics/ShaderSourceCode.h>

#include <qix/core/Class.h>
#include <qix/core/Library.h>
#include <qix/values/Real.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using sdkshadertest::shaderSourceLiteral;

// Moves the vertex along x by `shift`.
class ChainOrderShiftTestModifier : public kavel::VertexModifier
{
public:
    qix::Real shift;

    QIX_CLASS(ChainOrderShiftTestModifier, VertexModifier, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "VertexModifier.kglsl"
struct ChainOrderShiftTestModifier : VertexModifier
{
    float shift;

    void compute(inout VertexAttributes attributes, float intensity, vec2 intensityDerivatives)
    {
        attributes.position.x += shift;
    }
};
)")}},
              .members = {{QIX_MEMBER(shift)}})
};

// Scales the vertex's position by `factor`.
class ChainOrderScaleTestModifier : public kavel::VertexModifier
{
public:
    qix::Real factor;

    QIX_CLASS(ChainOrderScaleTestModifier, VertexModifier, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "VertexModifier.kglsl"
struct ChainOrderScaleTestModifier : VertexModifier
{
    float factor;

    void compute(inout VertexAttributes attributes, float intensity, vec2 intensityDerivatives)
    {
        attributes.position *= factor;
    }
};
)")}},
              .members = {{QIX_MEMBER(factor)}})
};

// Hands each point on as the vertex stage left it.
class ChainOrderCaptureTestPass : public graphics::GeometryShader
{
    QIX_CLASS(ChainOrderCaptureTestPass, GeometryShader,
              .attributes = {{"inputGeometryType", "\"points\""},
                             {"outputGeometryType", "\"points\""},
                             {"shaderSourceCode", shaderSourceLiteral(R"(
#include "BaseGeometryAttributes.kglsl"
layout(points) in;
layout(points, max_vertices = 1) out;
struct ChainOrderCaptureTestPass
{
    BaseGeometryAttributes kglslMain(const VertexAttributes vertices[])
    {
        BaseGeometryAttributes o;
        o.position = vertices[0].position;
        o.texCoord = vertices[0].texCoord;
        o.color = vertices[0].color;
        o.normal = vertices[0].normal;
        o.tangent = vertices[0].tangent;
        o.bitangent = vertices[0].bitangent;
        emitVertex(o);
    }
};
)")}})
};

// A geometry that pushes a modifier of its own, plainly, around the draw of
// the geometry it stands for.
class ChainOrderPushingTestGeometry : public kavel::DecoratorGeometry
{
public:
    kavel::VertexModifier* own = nullptr;

    bool render(kavel::GraphicsRenderer& renderer, int32_t geometryType, int instanceCount) override
    {
        renderer.pushVertexModifier(*own);
        const bool drawn = DecoratorGeometry::render(renderer, geometryType, instanceCount);
        renderer.popVertexModifier();
        return drawn;
    }

    QIX_CLASS(ChainOrderPushingTestGeometry, DecoratorGeometry)
};

class ChainOrderTestLibrary : public qix::Library
{
public:
    ChainOrderTestLibrary()
    {
        declare<ChainOrderShiftTestModifier>();
        declare<ChainOrderScaleTestModifier>();
        declare<ChainOrderCaptureTestPass>();
        declare<ChainOrderPushingTestGeometry>();
    }
    juce::String getName() const override { return "ChainOrderTests"; }
};

const std::vector<glm::vec3> chainOrderInput = {{0.25f, 0.5f, 0.0f}, {-1.0f, 2.0f, 0.5f}, {3.0f, -0.5f, 1.0f}};

class DecoratorChainOnMesa : public renderertest::ConcreteRendererTest
{
protected:
    qix::Library* createTestLibrary() override { return new ChainOrderTestLibrary(); }

    void SetUp() override
    {
        renderertest::ConcreteRendererTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        mesh = geometrytest::makeMesh();
        ASSERT_TRUE(mesh);
        mesh->addPrimitive("points", graphics::PrimitiveType::points, chainOrderInput.size());
        for (const glm::vec3& p : chainOrderInput)
            mesh->addIndex(mesh->addVertex(p, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f}));
        mesh->endPrimitive();
        shift.shift.setValue(1.0, false);
        scale.factor.setValue(2.0, false);
    }

    void TearDown() override
    {
        if (context != nullptr && mesh)
            mesh->releaseGraphicsResources(*context);
        mesh = {};
        renderertest::ConcreteRendererTest::TearDown();
    }

    // The positions the geometry's points reach through the vertex stage of
    // this test's renderer; none, with the failure reported, when the pass
    // fails.
    std::vector<glm::vec3> captured(kavel::Geometry& geometry)
    {
        std::vector<glm::vec3> positions;
        kavel::PointsRenderedGeometry points;
        juce::String message;
        std::vector<kavel::RenderedVertex> records;
        const bool passed = points.preRenderPoints(*renderer, geometry, 1, chainOrderInput.size(), pass, message);
        if (passed)
        {
            points.update(*context);
            EXPECT_TRUE(points.downloadVertices(*context, records, message)) << message;
        }
        else
            ADD_FAILURE() << message << reports.joinIntoString("\n");
        points.releaseGraphicsResources(*context);
        for (const kavel::RenderedVertex& r : records)
            positions.push_back(r.position);
        return positions;
    }

    qix::Ref<kavel::OwnedBufferArrayGeometry> mesh;
    ChainOrderShiftTestModifier shift;
    ChainOrderScaleTestModifier scale;
    ChainOrderCaptureTestPass pass;
};

TEST_F(DecoratorChainOnMesa, EachDecoratorMovesWhatTheGeometryItDecoratesDraws)
{
    const glm::vec3 s(1.0f, 0.0f, 0.0f);
    const float f = 2.0f;
    // Placed three times larger, then moved up by 3.
    const glm::vec3 up(0.0f, 3.0f, 0.0f);
    kavel::HomogeneousTransformGeometry placed;
    placed.geometry.set(mesh.get(), false);
    placed.localMatrix.setMatrix(glm::translate(glm::mat4(1.0f), up) * glm::scale(glm::mat4(1.0f), glm::vec3(3.0f)));

    kavel::VertexModifiedGeometry shifted(mesh.get(), &shift);
    kavel::VertexModifiedGeometry shiftedThenScaled(&shifted, &scale);
    kavel::VertexModifiedGeometry scaled(mesh.get(), &scale);
    kavel::VertexModifiedGeometry scaledThenShifted(&scaled, &shift);
    kavel::VertexModifiedGeometry placedThenScaled(&placed, &scale);
    kavel::VertexModifiedGeometry placedThenShifted(&placed, &shift);
    kavel::VertexModifiedGeometry placedShiftedThenScaled(&placedThenShifted, &scale);
    ChainOrderPushingTestGeometry pushing;
    pushing.geometry.set(mesh.get(), false);
    pushing.own = &shift;
    kavel::VertexModifiedGeometry pushedThenScaled(&pushing, &scale);

    struct Case
    {
        const char* name;
        kavel::Geometry* geometry;
        // Pushed plainly around the draw, when set.
        kavel::VertexModifier* before;
        std::function<glm::vec3(glm::vec3)> expected;
    };
    const Case cases[] = {
        {"shifted, then scaled", &shiftedThenScaled, nullptr, [&](glm::vec3 p) { return (p + s) * f; }},
        {"scaled, then shifted", &scaledThenShifted, nullptr, [&](glm::vec3 p) { return p * f + s; }},
        {"placed, then scaled", &placedThenScaled, nullptr, [&](glm::vec3 p) { return (3.0f * p + up) * f; }},
        {"placed, shifted, then scaled", &placedShiftedThenScaled, nullptr,
         [&](glm::vec3 p) { return (3.0f * p + up + s) * f; }},
        {"a modifier pushed before the draw acts first", &scaled, &shift, [&](glm::vec3 p) { return (p + s) * f; }},
        {"one the decorated geometry pushes acts before the decorator's", &pushedThenScaled, nullptr,
         [&](glm::vec3 p) { return (p + s) * f; }},
        // Run last: the draws before it left nothing pushed behind.
        {"the bare points afterwards", mesh.get(), nullptr, [](glm::vec3 p) { return p; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.before != nullptr)
            renderer->pushVertexModifier(*c.before);
        const std::vector<glm::vec3> positions = captured(*c.geometry);
        if (c.before != nullptr)
            renderer->popVertexModifier();
        ASSERT_EQ(positions.size(), chainOrderInput.size());
        for (size_t i = 0; i < positions.size(); ++i)
        {
            const glm::vec3 expected = c.expected(chainOrderInput[i]);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(positions[i][k], expected[k], 1e-5f) << "point " << i << ", component " << k;
        }
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
