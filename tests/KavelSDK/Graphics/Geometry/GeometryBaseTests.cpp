// The geometry interface: what a class requires of a geometry and the message
// naming what is missing, the data-less dummy geometry, the base answers of a
// geometry, and drawing triangles on one face or both.

#include "KavelSDK/Graphics/Geometry/GeometryTestSupport.h"
#include "graphics/GLContextTestSupport.h"

#include <KavelSDK/Graphics/Geometry/Geometry.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <graphics/GLFunctions.h>

#include <qix/core/Class.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using geometrytest::DrawRecordingRenderer;
using kavel::GeometryProperty;
using GeometryBase = geometrytest::GeometryTest;

// A geometry that answers everything as the base does.
class BaseAnswersGeometry : public kavel::Geometry
{
public:
    bool hasProperty(int32_t) override { return false; }
    bool render(kavel::GraphicsRenderer&, int32_t, int) override { return false; }
    uint64_t getNumPoints() override { return 0; }
    uint64_t getNumLines() override { return 0; }
    uint64_t getNumTriangles() override { return 0; }
};

qix::Ref<kavel::DummyGeometry> dummyWith(std::initializer_list<int32_t> properties)
{
    qix::Ref<kavel::DummyGeometry> dummy(new kavel::DummyGeometry());
    for (const int32_t p : properties)
        dummy->addProperty(p);
    return dummy;
}

TEST_F(GeometryBase, ARequirementNamesWhatTheGeometryLacks)
{
    const struct
    {
        const char* attribute; // state literal, or none
        std::vector<int32_t> offered;
        bool accepted;
        const char* message;
    } cases[] = {
        {nullptr, {}, true, ""},
        {"\"triangles\"", {GeometryProperty::lines}, false, "No triangles information in geometry"},
        {"\"triangles\"", {GeometryProperty::triangles}, true, ""},
        {"{\"points\", \"lines\", \"triangles\"}", {}, false, "No points, lines nor triangles information in geometry"},
        {"{\"points\", \"lines\"}", {GeometryProperty::points}, false, "No lines information in geometry"},
        {"{\"points\", \"nothing\", \"texCoords\"}", {GeometryProperty::points, GeometryProperty::texCoords}, true, ""},
        {"\"samplable\"", {}, false, "No samplable information in geometry"},
        {"42", {}, true, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attribute != nullptr ? c.attribute : "no attribute");
        qix::Class* requiring = qix::findClass("DummyGraphicsRenderer");
        ASSERT_NE(requiring, nullptr);
        qix::ExecutionContext context;
        if (c.attribute != nullptr)
        {
            const qix::StatePtr value = qix::State::parse(context, c.attribute, "test");
            ASSERT_NE(value, nullptr);
            requiring->setAttributeSilently("geometryRequirement", value);
        }
        kavel::GeometryRequirement requirement;
        requirement.load(requiring);
        EXPECT_EQ(requirement.getLoadedClass(), requiring);
        qix::Ref<kavel::DummyGeometry> geometry(new kavel::DummyGeometry());
        for (const int32_t p : c.offered)
            geometry->addProperty(p);
        EXPECT_EQ(requirement.check(*geometry), c.accepted);
        EXPECT_EQ(requirement.getMessage(), juce::String(c.message));
        requiring->setAttributeSilently("geometryRequirement", nullptr);
    }
}

TEST_F(GeometryBase, TheMessageStaysUntilTheNextCheck)
{
    qix::Class* requiring = qix::findClass("DummyGraphicsRenderer");
    ASSERT_NE(requiring, nullptr);
    requiring->setAttributeSilently("geometryRequirement", new qix::State("triangles"));
    kavel::GeometryRequirement requirement;
    requirement.load(requiring);
    auto lines = dummyWith({GeometryProperty::lines});
    EXPECT_FALSE(requirement.check(*lines));
    EXPECT_EQ(requirement.getMessage(), "No triangles information in geometry");
    EXPECT_EQ(requirement.getMessage(), "No triangles information in geometry");
    auto triangles = dummyWith({GeometryProperty::triangles});
    EXPECT_TRUE(requirement.check(*triangles));
    EXPECT_TRUE(requirement.getMessage().isEmpty());
    requiring->setAttributeSilently("geometryRequirement", nullptr);
}

TEST_F(GeometryBase, ADummyClaimsOnlyWhatItsOwnerGaveIt)
{
    qix::Class* c = qix::findClass("DummyGeometry");
    ASSERT_NE(c, nullptr);
    qix::Ref<kavel::DummyGeometry> dummy(dynamic_cast<kavel::DummyGeometry*>(c->createObject()));
    ASSERT_NE(dummy.get(), nullptr);
    dummy->addProperty(GeometryProperty::points);
    dummy->addProperty(GeometryProperty::texCoords);
    for (int32_t p = GeometryProperty::points; p <= GeometryProperty::samplable; ++p)
        EXPECT_EQ(dummy->hasProperty(p), p == GeometryProperty::points || p == GeometryProperty::texCoords) << p;
    DrawRecordingRenderer renderer;
    EXPECT_FALSE(dummy->render(renderer, graphics::GeometryType::points, 1));
    EXPECT_FALSE(dummy->renderTriangles(renderer, kavel::SurfaceSide::both));
    EXPECT_TRUE(renderer.calls.isEmpty());
    EXPECT_EQ(dummy->getNumPoints(), 0u);
    EXPECT_EQ(dummy->getNumLines(), 0u);
    EXPECT_EQ(dummy->getNumTriangles(), 0u);
}

TEST_F(GeometryBase, TheBaseAnswersAreThoseOfAGeometryWithoutData)
{
    qix::Ref<BaseAnswersGeometry> geometry(new BaseAnswersGeometry());
    EXPECT_EQ(geometry->getPathMatrix(0.0), glm::mat4(1.0f));
    EXPECT_EQ(geometry->getPathMatrix(0.7), glm::mat4(1.0f));
    EXPECT_EQ(geometry->getPathLength(), 0.0);
    const kavel::BoundingBox box = geometry->getBoundingBox();
    EXPECT_EQ(box.min, glm::vec3(0.0f));
    EXPECT_EQ(box.max, glm::vec3(0.0f));
    EXPECT_EQ(geometry->getBoundingSphere().radius, 0.0f);
    glm::vec3 hit(7.0f);
    EXPECT_FALSE(geometry->rayHitTest({{0.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}}, hit));
    EXPECT_EQ(hit, glm::vec3(7.0f));
    uint64_t positions = 99;
    EXPECT_EQ(geometry->getVertexToPositionIndices(positions), nullptr);
    EXPECT_EQ(positions, 0u);
    EXPECT_TRUE(geometry->isComputed(GeometryProperty::triangles));
    EXPECT_FALSE(qix::findClass("Geometry")->getBooleanAttribute("creatableInteractively", true));
    EXPECT_EQ(qix::findClass("Geometry")->createObject(), nullptr);
}

TEST_F(GeometryBase, TrianglesDrawOncePerFaceAskedFor)
{
    auto mesh = geometrytest::makeMesh();
    ASSERT_NE(mesh.get(), nullptr);
    geometrytest::addPositions(*mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    mesh->addPrimitive("Triangle", graphics::PrimitiveType::triangles, 3);
    geometrytest::addIndices(*mesh, {0, 1, 2});
    const struct
    {
        int32_t side;
        int draws;
    } cases[] = {{kavel::SurfaceSide::front, 1}, {kavel::SurfaceSide::back, 1}, {kavel::SurfaceSide::both, 2}};
    for (const auto& c : cases)
    {
        DrawRecordingRenderer renderer;
        EXPECT_TRUE(mesh->renderTriangles(renderer, c.side));
        int draws = 0;
        for (const juce::String& call : renderer.calls)
            draws += call.startsWith("drawElements 6 3 x1") ? 1 : 0;
        EXPECT_EQ(draws, c.draws) << c.side;
    }
}

// The same on a graphics context: the faces culled at each draw, and the
// state culling is left in.
class GeometryBaseOnGLContext : public graphicstest::GLContextTest
{
protected:
    void addLibraries() override { qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary()); }
};

class CullingRecordingRenderer : public DrawRecordingRenderer
{
public:
    using DrawRecordingRenderer::DrawRecordingRenderer;
    graphics::GLFunctions* gl = nullptr;
    void drawElements(qix::BufferArray& arrays, int32_t primitiveType, qix::Buffer& indices, int instanceCount) override
    {
        DrawRecordingRenderer::drawElements(arrays, primitiveType, indices, instanceCount);
        culling.add(describeCulling());
    }
    juce::String describeCulling() const
    {
        if (!gl->isEnabled(graphics::GLFunctions::Capability::faceCulling))
            return "none";
        return gl->getCullFaceMode() == GL_FRONT ? "front" : gl->getCullFaceMode() == GL_BACK ? "back" : "other";
    }
    juce::StringArray culling;
};

TEST_F(GeometryBaseOnGLContext, BothSidesDrawBackFacesFirstAndLeaveCullingOff)
{
    auto mesh = geometrytest::makeMesh();
    ASSERT_NE(mesh.get(), nullptr);
    geometrytest::addPositions(*mesh, {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}});
    mesh->addPrimitive("Triangle", graphics::PrimitiveType::triangles, 3);
    geometrytest::addIndices(*mesh, {0, 1, 2});
    gl->useProgram(shaderProgram);
    const struct
    {
        int32_t side;
        const char* culled;
    } cases[] = {{kavel::SurfaceSide::front, "back"},
                 {kavel::SurfaceSide::back, "front"},
                 {kavel::SurfaceSide::both, "front back"}};
    for (const auto& c : cases)
    {
        CullingRecordingRenderer renderer(context.get());
        renderer.gl = gl;
        EXPECT_TRUE(mesh->renderTriangles(renderer, c.side));
        EXPECT_EQ(renderer.culling.joinIntoString(" "), c.culled) << c.side;
        EXPECT_EQ(renderer.describeCulling(), "none") << c.side;
        EXPECT_TRUE(renderer.drawn) << c.side;
    }
    EXPECT_TRUE(context->checkErrors(true));
    mesh->releaseGraphicsResources(*context);
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
