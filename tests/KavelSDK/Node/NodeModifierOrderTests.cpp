// Vertex node modifiers chained as a node generator chains them, each
// applied to the geometry the one before answered, over a placed points
// geometry on Mesa: the captured points show the placement first, then the
// modifiers in list order.

#include "KavelSDK/Graphics/Renderer/ConcreteRendererTestSupport.h"
#include "KavelSDK/Graphics/SdkShaderTestSupport.h"

#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>
#include <KavelSDK/Graphics/Geometry/DecoratorGeometry.h>
#include <KavelSDK/Graphics/Geometry/RenderedGeometry.h>
#include <KavelSDK/Graphics/Geometry/VertexModifier.h>
#include <KavelSDK/Node/NodeModifier.h>

#include <graphics/GraphicsEnumerations.h>
#include <graphics/ShaderSourceCode.h>

#include <qix/core/Class.h>
#include <qix/core/Library.h>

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

// Moves the vertex along x by 1, in full whatever its weight.
class NodeOrderShiftTestModifier : public kavel::VertexModifier
{
    QIX_CLASS(NodeOrderShiftTestModifier, VertexModifier, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "VertexModifier.kglsl"
struct NodeOrderShiftTestModifier : VertexModifier
{
    void compute(inout VertexAttributes attributes, float intensity, vec2 intensityDerivatives)
    {
        attributes.position.x += 1.0;
    }
};
)")}})
};

// Doubles the vertex's position, in full whatever its weight.
class NodeOrderScaleTestModifier : public kavel::VertexModifier
{
    QIX_CLASS(NodeOrderScaleTestModifier, VertexModifier, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "VertexModifier.kglsl"
struct NodeOrderScaleTestModifier : VertexModifier
{
    void compute(inout VertexAttributes attributes, float intensity, vec2 intensityDerivatives)
    {
        attributes.position *= 2.0;
    }
};
)")}})
};

// Hands each point on as the vertex stage left it.
class NodeOrderCaptureTestPass : public graphics::GeometryShader
{
    QIX_CLASS(NodeOrderCaptureTestPass, GeometryShader,
              .attributes = {{"inputGeometryType", "\"points\""},
                             {"outputGeometryType", "\"points\""},
                             {"shaderSourceCode", shaderSourceLiteral(R"(
#include "BaseGeometryAttributes.kglsl"
layout(points) in;
layout(points, max_vertices = 1) out;
struct NodeOrderCaptureTestPass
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

class NodeOrderTestLibrary : public qix::Library
{
public:
    NodeOrderTestLibrary()
    {
        declare<NodeOrderShiftTestModifier>();
        declare<NodeOrderScaleTestModifier>();
        declare<NodeOrderCaptureTestPass>();
    }
    juce::String getName() const override { return "NodeOrderTest"; }
};

const std::vector<glm::vec3> nodeOrderInput = {{0.25f, 0.5f, 0.0f}, {-1.0f, 2.0f, 0.5f}, {3.0f, -0.5f, 1.0f}};

class NodeModifierOrderOnMesa : public renderertest::ConcreteRendererTest
{
protected:
    qix::Library* createTestLibrary() override { return new NodeOrderTestLibrary(); }

    void SetUp() override
    {
        renderertest::ConcreteRendererTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        qix::Class* meshClass = qix::findClass("OwnedBufferArrayGeometry");
        ASSERT_NE(meshClass, nullptr);
        mesh = qix::Ref<kavel::OwnedBufferArrayGeometry>(
            dynamic_cast<kavel::OwnedBufferArrayGeometry*>(meshClass->createObject()));
        ASSERT_TRUE(mesh);
        mesh->addPrimitive("points", graphics::PrimitiveType::points, nodeOrderInput.size());
        for (const glm::vec3& p : nodeOrderInput)
            mesh->addIndex(mesh->addVertex(p, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f}));
        mesh->endPrimitive();
    }

    void TearDown() override
    {
        if (context != nullptr && mesh)
            mesh->releaseGraphicsResources(*context);
        mesh = {};
        renderertest::ConcreteRendererTest::TearDown();
    }

    static qix::Ref<kavel::ShaderVertexNodeModifier> makeModifier(const char* shader)
    {
        qix::Class* c = qix::findClass(juce::String("ShaderVertexNodeModifier(") + shader + ")");
        return qix::Ref<kavel::ShaderVertexNodeModifier>(
            c != nullptr ? qix::Object::castTo<kavel::ShaderVertexNodeModifier>(c->createObject()) : nullptr);
    }

    // The positions the geometry's points reach through the vertex stage.
    std::vector<glm::vec3> captured(kavel::Geometry& geometry)
    {
        std::vector<glm::vec3> positions;
        kavel::PointsRenderedGeometry points;
        juce::String message;
        std::vector<kavel::RenderedVertex> records;
        if (points.preRenderPoints(*renderer, geometry, 1, nodeOrderInput.size(), pass, message))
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
    NodeOrderCaptureTestPass pass;
};

TEST_F(NodeModifierOrderOnMesa, ThePlacementActsFirstThenTheModifiersInListOrder)
{
    // Placed three times larger, then moved up by 3.
    const glm::vec3 up(0.0f, 3.0f, 0.0f);
    kavel::HomogeneousTransformGeometry placed;
    placed.geometry.set(mesh.get(), false);
    placed.localMatrix.setMatrix(glm::translate(glm::mat4(1.0f), up) * glm::scale(glm::mat4(1.0f), glm::vec3(3.0f)));
    const glm::vec3 s(1.0f, 0.0f, 0.0f);
    struct Case
    {
        const char* name;
        std::vector<const char*> shaders;
        std::function<glm::vec3(glm::vec3)> expected;
    };
    const Case cases[] = {
        {"shift, then scale",
         {"NodeOrderShiftTestModifier", "NodeOrderScaleTestModifier"},
         [&](glm::vec3 p) { return (3.0f * p + up + s) * 2.0f; }},
        {"scale, then shift",
         {"NodeOrderScaleTestModifier", "NodeOrderShiftTestModifier"},
         [&](glm::vec3 p) { return (3.0f * p + up) * 2.0f + s; }},
        {"scale, shift, scale",
         {"NodeOrderScaleTestModifier", "NodeOrderShiftTestModifier", "NodeOrderScaleTestModifier"},
         [&](glm::vec3 p) { return ((3.0f * p + up) * 2.0f + s) * 2.0f; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<qix::Ref<kavel::ShaderVertexNodeModifier>> modifiers;
        kavel::Geometry* g = &placed;
        for (const char* shader : c.shaders)
        {
            modifiers.push_back(makeModifier(shader));
            ASSERT_TRUE(modifiers.back()) << shader;
            g = modifiers.back()->applyToGeometry(*renderer, *g, nullptr);
            ASSERT_NE(g, nullptr) << shader;
        }
        const std::vector<glm::vec3> positions = captured(*g);
        ASSERT_EQ(positions.size(), nodeOrderInput.size());
        for (size_t i = 0; i < positions.size(); ++i)
        {
            const glm::vec3 expected = c.expected(nodeOrderInput[i]);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(positions[i][k], expected[k], 1e-5f) << "point " << i << ", component " << k;
        }
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
