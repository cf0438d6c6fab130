// The geometry module's dialect sources on a real Mesa context: each compiles
// as a unit, the program of each implementation and each vertex modifier
// passes glslangValidator, and each function, evaluated in a fragment shader
// and written to a 32-bit float target, gives what the same formula gives on
// the CPU. Buffer members reach the shaders as buffer textures.

#include "KavelSDK/Graphics/Geometry/GeometryTestSupport.h"
#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "support/GlslangValidation.h"

#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>
#include <KavelSDK/Graphics/Geometry/DecoratorGeometry.h>
#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Graphics/Geometry/RenderedGeometry.h>
#include <KavelSDK/Graphics/Geometry/VertexModifier.h>
#include <KavelSDK/Graphics/Transform2d.h>

#include <graphics/Matrix.h>
#include <graphics/Vector.h>

#include <qix/containers/Buffer.h>
#include <qix/values/Integer.h>
#include <qix/values/Number.h>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// A dialect source as the state-text literal of a class attribute.
juce::String geometryDialectLiteral(const juce::String& source)
{
    return "\"" + source.replace("\\", "\\\\").replace("\"", "\\\"") + "\"";
}

const char* const geometryDialectTypes = R"(
struct GeometryDialectVertexIn { vec2 position; vec4 color; };
struct GeometryDialectVertexOut { vec4 position; vec4 color; vec2 uv; };
)";

class GeometryDialectIncludes : public qix::Object
{
    QIX_CLASS(GeometryDialectIncludes, Object,
              .attributes = {{"shaderIncludeGeometryDialectTypes", geometryDialectLiteral(geometryDialectTypes)}})
};

class GeometryDialectVertex : public qix::Object
{
    QIX_CLASS(GeometryDialectVertex, Object, .attributes = {{"shaderSourceCode", geometryDialectLiteral(R"(
#include "GeometryDialectTypes.kglsl"
struct GeometryDialectVertex
{
    GeometryDialectVertexOut kglslMain(GeometryDialectVertexIn v)
    {
        GeometryDialectVertexOut o;
        o.position = vec4(v.position, 0.0, 1.0);
        o.color = v.color;
        o.uv = v.position * 0.5 + 0.5;
        return o;
    }
};
)")}})
};

// The renderer's uniform block with the matrices the sources read.
class GeometryDialectGlobals : public qix::Object
{
public:
    graphics::Matrix4d model;
    graphics::Matrix4d inverseModel;
    graphics::Matrix4d inverseView;
    graphics::Matrix4d inverseModelView;

    QIX_CLASS(GeometryDialectGlobals, Object, .attributes = {{"shaderSourceCode", geometryDialectLiteral(R"(
struct GeometryDialectGlobals { mat4 model; mat4 inverseModel; mat4 inverseView; mat4 inverseModelView; };
)")}},
              .members = {{QIX_MEMBER(model)},
                          {QIX_MEMBER(inverseModel)},
                          {QIX_MEMBER(inverseView)},
                          {QIX_MEMBER(inverseModelView)}})
};

// The number of columns the probes write: one answer or vector per column.
constexpr int geometryDialectColumns = 8;

// Asks its geometry one question (query 0 isInContact at start, 1 rayHitTest
// from start to end, 2 samplePosition with seed, 3 getVertexToPositionIndex
// of index). Column 0 is (answer, index answer, 0, 0); then position,
// normal, tangent, bitangent, texCoord and colour.
class GeometryDialectGeometryProbe : public qix::Object
{
public:
    qix::WeakPointer<kavel::Geometry> geometry;
    qix::Integer query;
    graphics::Vector4d start;
    graphics::Vector4d end;
    qix::Real seed;
    qix::Integer index;

    QIX_CLASS(GeometryDialectGeometryProbe, Object, .attributes = {{"shaderSourceCode", geometryDialectLiteral(R"(
#include "GeometryDialectTypes.kglsl"
#include "Geometry.kglsl"
#include "ColorFragmentOutputAttributes.kglsl"
struct GeometryDialectGeometryProbe
{
    Geometry geometry;
    int query;
    vec3 start;
    vec3 end;
    float seed;
    int index;

    ColorFragmentOutputAttributes kglslMain(GeometryDialectVertexOut v)
    {
        int column = int(v.uv.x * 8.0);
        vec3 p = vec3(0.0);
        vec3 n = vec3(0.0);
        vec3 t = vec3(0.0);
        vec3 b = vec3(0.0);
        vec2 uv = vec2(0.0);
        vec4 c = vec4(0.0);
        bool answer = false;
        float number = 0.0;
        if (query == 0)
            answer = geometry.isInContact(start, n);
        else if (query == 1)
            answer = geometry.rayHitTest(start, end, p, n);
        else if (query == 2)
            answer = geometry.samplePosition(seed, p, n, t, b, uv, c);
        else
            number = float(geometry.getVertexToPositionIndex(index));
        vec4 r = vec4(0.0, number, 0.0, 0.0);
        if (answer)
            r.x = 1.0;
        if (column == 1)
            r = vec4(p, 0.0);
        else if (column == 2)
            r = vec4(n, 0.0);
        else if (column == 3)
            r = vec4(t, 0.0);
        else if (column == 4)
            r = vec4(b, 0.0);
        else if (column == 5)
            r = vec4(uv, 0.0, 0.0);
        else if (column == 6)
            r = c;
        ColorFragmentOutputAttributes o;
        o.color0 = r;
        return o;
    }
};
)")}},
              .members = {{QIX_MEMBER(geometry)},
                          {QIX_MEMBER(query)},
                          {QIX_MEMBER(start)},
                          {QIX_MEMBER(end)},
                          {QIX_MEMBER(seed)},
                          {QIX_MEMBER(index)}})
};

// Runs its modifier on a record made of the inputs (modify when viaModify is
// 1, else compute with the intensity). Columns: position, normal, tangent,
// bitangent, texCoord, colour.
class GeometryDialectModifierProbe : public qix::Object
{
public:
    qix::WeakPointer<kavel::VertexModifier> modifier;
    graphics::Vector4d position;
    graphics::Vector4d normal;
    graphics::Vector4d tangent;
    graphics::Vector4d bitangent;
    graphics::Vector4d texCoord;
    qix::Real intensity;
    qix::Integer viaModify;

    QIX_CLASS(GeometryDialectModifierProbe, Object, .attributes = {{"shaderSourceCode", geometryDialectLiteral(R"(
#include "GeometryDialectTypes.kglsl"
#include "VertexModifier.kglsl"
#include "ColorFragmentOutputAttributes.kglsl"
struct GeometryDialectModifierProbe
{
    VertexModifier modifier;
    vec3 position;
    vec3 normal;
    vec3 tangent;
    vec3 bitangent;
    vec2 texCoord;
    float intensity;
    int viaModify;

    ColorFragmentOutputAttributes kglslMain(GeometryDialectVertexOut v)
    {
        int column = int(v.uv.x * 8.0);
        VertexAttributes a;
        a.position = position;
        a.texCoord = texCoord;
        a.color = vec4(0.25);
        a.normal = normal;
        a.tangent = tangent;
        a.bitangent = bitangent;
        a.seed = 0.0;
        a.scale = vec3(1.0);
        a.rotation = vec3(0.0);
        a.group = 0.0;
        a.age = 0.0;
        a.velocity = 1.0;
        a.mask = 1.0;
        a.vertexId = 0;
        if (viaModify == 1)
            modifier.modify(a);
        else
            modifier.compute(a, intensity, vec2(0.0));
        vec4 r = vec4(a.position, 0.0);
        if (column == 1)
            r = vec4(a.normal, 0.0);
        else if (column == 2)
            r = vec4(a.tangent, 0.0);
        else if (column == 3)
            r = vec4(a.bitangent, 0.0);
        else if (column == 4)
            r = vec4(a.texCoord, 0.0, 0.0);
        else if (column == 5)
            r = a.color;
        ColorFragmentOutputAttributes o;
        o.color0 = r;
        return o;
    }
};
)")}},
              .members = {{QIX_MEMBER(modifier)},
                          {QIX_MEMBER(position)},
                          {QIX_MEMBER(normal)},
                          {QIX_MEMBER(tangent)},
                          {QIX_MEMBER(bitangent)},
                          {QIX_MEMBER(texCoord)},
                          {QIX_MEMBER(intensity)},
                          {QIX_MEMBER(viaModify)}})
};

// Calls the vertex referential of every kind, so that the program that reads
// the globals is generated and validated.
class GeometryDialectReferentialProbe : public qix::Object
{
    QIX_CLASS(GeometryDialectReferentialProbe, Object, .attributes = {{"shaderSourceCode", geometryDialectLiteral(R"(
#include "GeometryDialectTypes.kglsl"
#include "VertexAttributes.kglsl"
#include "ColorFragmentOutputAttributes.kglsl"
struct GeometryDialectReferentialProbe
{
    ColorFragmentOutputAttributes kglslMain(GeometryDialectVertexOut v)
    {
        VertexAttributes a;
        a.position = vec3(v.uv, 0.0);
        a.normal = vec3(0.0, 1.0, 0.0);
        a.tangent = vec3(1.0, 0.0, 0.0);
        a.bitangent = vec3(0.0, 0.0, 1.0);
        a.scale = vec3(1.0);
        a.rotation = vec3(0.0);
        mat3 sum = mat3(0.0);
        for (int referential = 0; referential < 4; ++referential)
            sum += computeVertexReferential(a, referential);
        ColorFragmentOutputAttributes o;
        o.color0 = vec4(sum[0] + sum[1] + sum[2], 1.0);
        return o;
    }
};
)")}})
};

// Whether each point of a 16 x 16 grid over [0, 1]² lies inside the polygon
// of the two coordinate buffers.
class GeometryDialectPolygonProbe : public qix::Object
{
public:
    qix::Float32Buffer xs;
    qix::Float32Buffer ys;

    QIX_CLASS(GeometryDialectPolygonProbe, Object, .attributes = {{"shaderSourceCode", geometryDialectLiteral(R"(
#include "GeometryDialectTypes.kglsl"
#include "MathematicsUtilities.kglsl"
#include "ColorFragmentOutputAttributes.kglsl"
struct GeometryDialectPolygonProbe
{
    samplerBuffer xs;
    samplerBuffer ys;

    ColorFragmentOutputAttributes kglslMain(GeometryDialectVertexOut v)
    {
        ColorFragmentOutputAttributes o;
        o.color0 = vec4(0.0, 0.0, 0.0, 1.0);
        if (isInsidePolygon(v.uv, xs, ys))
            o.color0.x = 1.0;
        return o;
    }
};
)")}},
              .members = {{QIX_MEMBER(xs)}, {QIX_MEMBER(ys)}})
};

// Rendered points with their records filled by hand: the class's own pass
// does not exist yet, and its C++ class stays abstract until it does.
class GeometryDialectPoints : public kavel::PointsRenderedGeometry
{
public:
    bool hasProperty(int32_t) override { return false; }
    bool render(kavel::GraphicsRenderer&, int32_t, int) override { return false; }
    uint64_t getNumPoints() override { return 0; }
    uint64_t getNumLines() override { return 0; }
    uint64_t getNumTriangles() override { return 0; }

    QIX_CLASS(GeometryDialectPoints, PointsRenderedGeometry)
};

class GeometryDialectLibrary : public qix::Library
{
public:
    GeometryDialectLibrary()
    {
        declare<GeometryDialectIncludes>();
        declare<GeometryDialectVertex>();
        declare<GeometryDialectGlobals>();
        declare<GeometryDialectGeometryProbe>();
        declare<GeometryDialectModifierProbe>();
        declare<GeometryDialectReferentialProbe>();
        declare<GeometryDialectPolygonProbe>();
        declare<GeometryDialectPoints>();
    }
    juce::String getName() const override { return "GeometryDialectTest"; }
};

enum GeometryDialectQuery
{
    contactQuery = 0,
    hitQuery = 1,
    sampleQuery = 2,
    indexQuery = 3
};

// What one question answered, read back from the probe's columns.
struct GeometryDialectAnswer
{
    bool answer = false;
    float index = 0.0f;
    glm::vec3 position{0.0f}, normal{0.0f}, tangent{0.0f}, bitangent{0.0f};
    glm::vec2 texCoord{0.0f};
    glm::vec4 color{0.0f};
};

class GeometryDialectTest : public sdkshadertest::SdkShaderTest
{
protected:
    qix::Library* createTestLibrary() override { return new GeometryDialectLibrary(); }

    std::vector<glm::vec4> draw(qix::Object& fragment, int width = geometryDialectColumns, int height = 1)
    {
        return drawFloatTarget(vertex, fragment, width, height, {1.0f, 1.0f, 1.0f, 1.0f}, &globals);
    }

    GeometryDialectAnswer ask(kavel::Geometry& geometry, int query, const glm::vec3& start = {},
                              const glm::vec3& end = {}, float seed = 0.0f, int index = 0)
    {
        probe.geometry.set(&geometry, false);
        probe.query.setValue(query, false);
        probe.start.setVector(glm::vec4(start, 0.0f));
        probe.end.setVector(glm::vec4(end, 0.0f));
        probe.seed.setValue(seed, false);
        probe.index.setValue(index, false);
        const auto pixels = draw(probe);
        GeometryDialectAnswer a;
        if (pixels.size() != static_cast<size_t>(geometryDialectColumns))
        {
            ADD_FAILURE() << "nothing drawn: " << reports.joinIntoString("\n");
            return a;
        }
        a.answer = pixels[0].x == 1.0f;
        a.index = pixels[0].y;
        a.position = glm::vec3(pixels[1]);
        a.normal = glm::vec3(pixels[2]);
        a.tangent = glm::vec3(pixels[3]);
        a.bitangent = glm::vec3(pixels[4]);
        a.texCoord = glm::vec2(pixels[5]);
        a.color = pixels[6];
        return a;
    }

    GeometryDialectVertex vertex;
    GeometryDialectGlobals globals;
    GeometryDialectGeometryProbe probe;
};

::testing::AssertionResult geometryDialectNear(const glm::vec4& actual, const glm::vec4& expected, float tolerance)
{
    for (int i = 0; i < 4; ++i)
        if (!(std::abs(actual[i] - expected[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w << ") instead of ("
                   << expected.x << ", " << expected.y << ", " << expected.z << ", " << expected.w << ")";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult geometryDialectNear(const glm::vec3& actual, const glm::vec3& expected,
                                               float tolerance = 1e-4f)
{
    return geometryDialectNear(glm::vec4(actual, 0.0f), glm::vec4(expected, 0.0f), tolerance);
}

glm::vec3 geometryDialectPoint(const glm::mat4& m, const glm::vec3& p)
{
    const glm::vec4 q = m * glm::vec4(p, 1.0f);
    return glm::vec3(q) / q.w;
}

glm::vec3 geometryDialectDirection(const glm::mat4& m, const glm::vec3& d)
{
    return glm::vec3(m * glm::vec4(d, 0.0f));
}

// A mesh of two triangles in two planes, texture coordinates following the
// in-plane coordinates: (x, z) on y = 0 (face normal -Y), (y, z) on x = 2
// (face normal +X).
qix::Ref<kavel::OwnedBufferArrayGeometry> geometryDialectTwoFaces(graphics::GraphicsContext& context)
{
    auto mesh = geometrytest::makeMesh();
    if (mesh.get() == nullptr)
        return mesh;
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    mesh->addVertex({0, 0, 0}, up, {0, 0});
    mesh->addVertex({1, 0, 0}, up, {1, 0});
    mesh->addVertex({0, 0, 1}, up, {0, 1});
    mesh->addVertex({2, 0, 0}, up, {0, 0});
    mesh->addVertex({2, 1, 0}, up, {1, 0});
    mesh->addVertex({2, 0, 1}, up, {0, 1});
    mesh->addPrimitive("Triangles", graphics::PrimitiveType::triangles, 6);
    geometrytest::addIndices(*mesh, {0, 1, 2, 3, 4, 5});
    mesh->update(context);
    return mesh;
}

TEST_F(GeometryDialectTest, EverySourceCompilesAsAUnit)
{
    for (const char* name :
         {"VertexAttributes", "VertexModifier", "HomogeneousVertexModifier", "Transform2dVertexModifier",
          "SphericalToCartesianVertexModifier", "RenderToUVVertexModifier", "Geometry", "GroupGeometry",
          "BufferArrayGeometry", "DecoratorGeometry", "VertexModifiedGeometry", "HomogeneousTransformGeometry",
          "PointsRenderedGeometry", "PlaneGeometry", "BaseSphereGeometry"})
    {
        SCOPED_TRACE(name);
        const std::string unit = std::string(name) + ".kglsl";
        EXPECT_EQ(registeredSource(unit), qix::findClass(name)->getTextAttribute("shaderSourceCode").toStdString());
        EXPECT_NE(shaders().getCompiledUnit(unit), nullptr);
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(GeometryDialectTest, TheProgramOfEachImplementationAndModifierValidates)
{
    const juce::String vertexText = generate(vertex, kglsl::VertexStage, &globals);
    ASSERT_TRUE(vertexText.isNotEmpty()) << reports.joinIntoString("\n");
    auto validate = [&](qix::Object& fragment, const juce::String& what) {
        SCOPED_TRACE(what);
        const juce::String fragmentText = generate(fragment, kglsl::FragmentStage, &globals);
        ASSERT_TRUE(fragmentText.isNotEmpty()) << reports.joinIntoString("\n");
        const auto validation =
            glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
    };

    kavel::PlaneGeometry plane;
    kavel::SphereGeometry sphere;
    kavel::OwnedBufferArrayGeometry mesh;
    GeometryDialectPoints points;
    kavel::HomogeneousVertexModifier homogeneous;
    kavel::HomogeneousTransformGeometry placed;
    placed.geometry.set(&sphere, false);
    kavel::VertexModifiedGeometry modified(&plane, &homogeneous);
    kavel::SelectionGroupGeometry group;
    group.setGeometries({&plane, &sphere, &mesh});
    kavel::SelectionGroupGeometry emptyGroup;
    for (kavel::Geometry* geometry : std::initializer_list<kavel::Geometry*>{&plane, &sphere, &mesh, &points, &placed,
                                                                             &modified, &group, &emptyGroup})
    {
        probe.geometry.set(geometry, false);
        for (int query = contactQuery; query <= indexQuery; ++query)
        {
            probe.query.setValue(query, false);
            validate(probe, geometry->getClassName() + " query " + juce::String(query));
        }
    }

    kavel::Homogeneous2dTransform transform2d;
    kavel::Transform2dVertexModifier throughTransform;
    throughTransform.transform.set(&transform2d, false);
    kavel::SphericalToCartesianVertexModifier spherical;
    kavel::RenderToUVVertexModifier toUV;
    GeometryDialectModifierProbe modifierProbe;
    for (kavel::VertexModifier* modifier :
         std::initializer_list<kavel::VertexModifier*>{&homogeneous, &throughTransform, &spherical, &toUV})
    {
        modifierProbe.modifier.set(modifier, false);
        for (int viaModify = 0; viaModify < 2; ++viaModify)
        {
            modifierProbe.viaModify.setValue(viaModify, false);
            validate(modifierProbe, modifier->getClassName() + " via modify " + juce::String(viaModify));
        }
    }
    GeometryDialectReferentialProbe referential;
    validate(referential, "computeVertexReferential");
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(GeometryDialectTest, RenderedPointsSampleOneOfTheirCapturedRecords)
{
    // Three records of 18 floats, each value telling its record and field.
    qix::Ref<qix::Float32Buffer> records(new qix::Float32Buffer());
    for (int record = 0; record < 3; ++record)
        for (int k = 0; k < 18; ++k)
            records->append(static_cast<float>(record * 100 + k));
    records->changed();
    GeometryDialectPoints points;
    EXPECT_FALSE(ask(points, sampleQuery, {}, {}, 0.5f).answer) << "no buffer, no vertex";
    points.geometryBuffer.set(records.get(), false);
    EXPECT_FALSE(ask(points, sampleQuery, {}, {}, 0.5f).answer) << "0 vertices before the first pass";
    points.geometryBufferNumVertices.setValue(3, false);
    bool seen[3] = {false, false, false};
    for (const float seed : {0.0f, 0.3f, 1.7f, 4.0f, 12.5f, 33.0f, 64.25f, 128.0f, 500.5f, 777.0f})
    {
        SCOPED_TRACE(seed);
        const GeometryDialectAnswer a = ask(points, sampleQuery, {}, {}, seed);
        ASSERT_TRUE(a.answer);
        const int record = static_cast<int>(a.position.x) / 100;
        ASSERT_TRUE(record >= 0 && record < 3) << a.position.x;
        seen[record] = true;
        const float b = static_cast<float>(record * 100);
        EXPECT_TRUE(geometryDialectNear(a.position, {b, b + 1, b + 2}, 0.0f));
        EXPECT_TRUE(geometryDialectNear(glm::vec3(a.texCoord, 0.0f), {b + 3, b + 4, 0}, 0.0f));
        EXPECT_TRUE(geometryDialectNear(a.color, {b + 5, b + 6, b + 7, b + 8}, 0.0f));
        EXPECT_TRUE(geometryDialectNear(a.normal, {b + 9, b + 10, b + 11}, 0.0f));
        EXPECT_TRUE(geometryDialectNear(a.tangent, {b + 12, b + 13, b + 14}, 0.0f));
        EXPECT_TRUE(geometryDialectNear(a.bitangent, {b + 15, b + 16, b + 17}, 0.0f));
    }
    EXPECT_GE(int(seen[0]) + int(seen[1]) + int(seen[2]), 2) << "ten seeds reach more than one record";
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(GeometryDialectTest, GeometryQueriesMatchTheirFormulas)
{
    kavel::PlaneGeometry plane;
    kavel::SphereGeometry sphere;
    kavel::SelectionGroupGeometry emptyGroup;
    kavel::SelectionGroupGeometry planeThenSphere;
    planeThenSphere.setGeometries({&plane, &sphere});

    // Turned a quarter about Z, doubled, moved by (1, 2, 0): the plane
    // becomes the square x = 1, y in [1, 3], z in [-1, 1], facing -X.
    const glm::mat4 placement = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 0.0f))
                                * glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0.0f, 0.0f, 1.0f))
                                * glm::scale(glm::mat4(1.0f), glm::vec3(2.0f));
    kavel::HomogeneousTransformGeometry placedPlane;
    placedPlane.geometry.set(&plane, false);
    placedPlane.localMatrix.setMatrix(placement);

    // Lifted by 5 in the vertex stage only.
    kavel::HomogeneousVertexModifier lift;
    lift.matrix.setMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 5.0f, 0.0f)));
    kavel::VertexModifiedGeometry liftedPlane(&plane, &lift);

    struct Case
    {
        const char* name;
        kavel::Geometry* geometry;
        int query;
        glm::vec3 start, end;
        bool answer;
        glm::vec3 position, normal;
    };
    const glm::vec3 o(0.0f);
    const Case cases[] = {
        {"plane: a crossing segment hits the centre", &plane, hitQuery, {0, 1, 0}, {0, -1, 0}, true, o, {0, 1, 0}},
        {"plane: a segment ending on it misses", &plane, hitQuery, {0, 1, 0}, {0, 0, 0}, false, o, o},
        {"plane: a segment beside the square misses", &plane, hitQuery, {0.6f, 1, 0}, {0.6f, -1, 0}, false, o, o},
        {"plane: a slanted segment hits where it crosses",
         &plane,
         hitQuery,
         {-0.4f, 1, 0},
         {0.4f, -1, 0.2f},
         true,
         {0.0f, 0.0f, 0.1f},
         {0, 1, 0}},
        {"plane: in contact just within EPSILON", &plane, contactQuery, {0.2f, 0.0009f, -0.3f}, o, true, o, {0, 1, 0}},
        {"plane: not in contact just past EPSILON",
         &plane,
         contactQuery,
         {0.2f, 0.0011f, -0.3f},
         o,
         false,
         o,
         {0, 1, 0}},
        {"plane: not in contact beside the square", &plane, contactQuery, {0.6f, 0, 0}, o, false, o, {0, 1, 0}},
        {"sphere: a long segment hits the near side",
         &sphere,
         hitQuery,
         {0, 0, -3},
         {0, 0, 3},
         true,
         {0, 0, -1},
         {0, 0, -1}},
        {"sphere: a short segment from inside hits",
         &sphere,
         hitQuery,
         {0, 0, 0.5f},
         {0, 0, 1.2f},
         true,
         {0, 0, 1},
         {0, 0, 1}},
        {"sphere: a segment beside it misses", &sphere, hitQuery, {0, 2, -3}, {0, 2, 3}, false, o, o},
        {"sphere: a segment shorter than EPSILON misses",
         &sphere,
         hitQuery,
         {0, 0, 0.9999f},
         {0, 0, 1.0004f},
         false,
         o,
         o},
        {"sphere: a segment ending before it misses", &sphere, hitQuery, {0, 0, -5}, {0, 0, -2}, false, o, o},
        {"sphere: in contact at radius 1.019", &sphere, contactQuery, {0, 1.019f, 0}, o, true, o, {0, 1, 0}},
        {"sphere: not in contact at radius 1.021", &sphere, contactQuery, {0, 1.021f, 0}, o, false, o, o},
        {"empty group: no contact", &emptyGroup, contactQuery, o, o, false, o, o},
        {"empty group: no hit", &emptyGroup, hitQuery, {0, 1, 0}, {0, -1, 0}, false, o, o},
        {"group: the nearest hit wins over the first member's",
         &planeThenSphere,
         hitQuery,
         {0, 3, 0},
         {0, -3, 0},
         true,
         {0, 1, 0},
         {0, 1, 0}},
        {"group: the first member in contact answers",
         &planeThenSphere,
         contactQuery,
         {0.3f, 0, 0.2f},
         o,
         true,
         o,
         {0, 1, 0}},
        {"placed plane: the hit and the normal are moved",
         &placedPlane,
         hitQuery,
         {2, 2.5f, 0.5f},
         {0, 2.5f, 0.5f},
         true,
         {1, 2.5f, 0.5f},
         {-1, 0, 0}},
        {"placed plane: a ray where the plane was misses", &placedPlane, hitQuery, {0, 1, 0}, {0, -1, 0}, false, o, o},
        {"placed plane: in contact where it lies now",
         &placedPlane,
         contactQuery,
         {1, 2.5f, 0.5f},
         o,
         true,
         o,
         {-1, 0, 0}},
        {"modified plane: hits are the plane's, unmoved",
         &liftedPlane,
         hitQuery,
         {0, 1, 0},
         {0, -1, 0},
         true,
         o,
         {0, 1, 0}},
        {"modified plane: contacts are the plane's", &liftedPlane, contactQuery, {0, 0, 0}, o, true, o, {0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const GeometryDialectAnswer a = ask(*c.geometry, c.query, c.start, c.end);
        EXPECT_EQ(a.answer, c.answer);
        if (!c.answer)
            continue;
        if (c.query == hitQuery)
        {
            EXPECT_TRUE(geometryDialectNear(a.position, c.position));
        }
        EXPECT_TRUE(geometryDialectNear(a.normal, c.normal));
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(GeometryDialectTest, SamplesLieOnTheGeometryWithTheirFrames)
{
    kavel::PlaneGeometry plane;
    kavel::SphereGeometry sphere;
    kavel::SelectionGroupGeometry emptyGroup;
    const glm::mat4 placement = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 0.0f))
                                * glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0.0f, 0.0f, 1.0f))
                                * glm::scale(glm::mat4(1.0f), glm::vec3(2.0f));
    kavel::HomogeneousTransformGeometry placedPlane;
    placedPlane.geometry.set(&plane, false);
    placedPlane.localMatrix.setMatrix(placement);
    kavel::HomogeneousVertexModifier lift;
    lift.matrix.setMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 5.0f, 0.0f)));
    kavel::VertexModifiedGeometry liftedPlane(&plane, &lift);
    const auto mesh = geometryDialectTwoFaces(*context);
    ASSERT_NE(mesh.get(), nullptr);
    ASSERT_GT(mesh->samplingTriangles.getNumElements(), 0u);

    const glm::vec4 white(1.0f);
    auto onPlane = [&](const GeometryDialectAnswer& a) {
        EXPECT_TRUE(a.answer);
        EXPECT_EQ(a.position.y, 0.0f);
        EXPECT_TRUE(std::abs(a.position.x) <= 0.5f && std::abs(a.position.z) <= 0.5f);
        EXPECT_TRUE(geometryDialectNear(a.normal, {0, 1, 0}));
        EXPECT_TRUE(geometryDialectNear(a.tangent, {1, 0, 0}));
        EXPECT_TRUE(geometryDialectNear(a.bitangent, {0, 0, 1}));
        EXPECT_TRUE(geometryDialectNear(glm::vec3(a.texCoord, 0.0f), {a.position.x + 0.5f, a.position.z + 0.5f, 0}));
        EXPECT_TRUE(geometryDialectNear(a.color, white, 0.0f));
    };
    auto onPlacedPlane = [&](const GeometryDialectAnswer& a) {
        EXPECT_TRUE(a.answer);
        EXPECT_NEAR(a.position.x, 1.0f, 1e-5f);
        EXPECT_TRUE(a.position.y >= 1.0f - 1e-5f && a.position.y <= 3.0f + 1e-5f) << a.position.y;
        EXPECT_TRUE(std::abs(a.position.z) <= 1.0f + 1e-5f) << a.position.z;
        EXPECT_TRUE(geometryDialectNear(a.normal, {-1, 0, 0}));
        // Not normalised: the lengths carry the scale.
        EXPECT_TRUE(geometryDialectNear(a.tangent, {0, 2, 0}));
        EXPECT_TRUE(geometryDialectNear(a.bitangent, {0, 0, 2}));
        EXPECT_TRUE(geometryDialectNear(glm::vec3(a.texCoord, 0.0f),
                                        {(a.position.y - 2.0f) / 2.0f + 0.5f, a.position.z / 2.0f + 0.5f, 0}));
    };
    auto onLiftedPlane = [&](const GeometryDialectAnswer& a) {
        EXPECT_TRUE(a.answer);
        EXPECT_NEAR(a.position.y, 5.0f, 1e-5f);
        EXPECT_TRUE(std::abs(a.position.x) <= 0.5f && std::abs(a.position.z) <= 0.5f);
        EXPECT_TRUE(geometryDialectNear(a.normal, {0, 1, 0}));
        EXPECT_TRUE(geometryDialectNear(a.color, white, 0.0f));
    };
    auto onSphere = [&](const GeometryDialectAnswer& a) {
        EXPECT_TRUE(a.answer);
        EXPECT_NEAR(glm::length(a.position), 1.0f, 1e-4f);
        EXPECT_TRUE(geometryDialectNear(a.normal, a.position));
        // Along the parallel, 2 pi long; along the meridian, pi long.
        EXPECT_NEAR(glm::length(a.tangent), 2.0f * glm::pi<float>(), 1e-3f);
        EXPECT_NEAR(glm::dot(a.tangent, a.position), 0.0f, 1e-3f);
        EXPECT_NEAR(glm::length(a.bitangent), glm::pi<float>(), 1e-3f);
        // The point the texture coordinates name.
        const float theta = 2.0f * glm::pi<float>() * a.texCoord.x;
        const float phi = std::acos(2.0f * a.texCoord.y - 1.0f);
        EXPECT_TRUE(geometryDialectNear(
            a.position, {std::cos(theta) * std::sin(phi), std::cos(phi), std::sin(theta) * std::sin(phi)}, 1e-3f));
    };
    auto onTwoFaces = [&](const GeometryDialectAnswer& a) {
        EXPECT_TRUE(a.answer);
        if (std::abs(a.position.y) < 1e-6f)
        {
            EXPECT_TRUE(a.position.x >= -1e-6f && a.position.z >= -1e-6f && a.position.x + a.position.z <= 1.0001f);
            EXPECT_TRUE(geometryDialectNear(a.normal, {0, -1, 0}));
            EXPECT_TRUE(geometryDialectNear(glm::vec3(a.texCoord, 0.0f), {a.position.x, a.position.z, 0}));
        }
        else
        {
            EXPECT_NEAR(a.position.x, 2.0f, 1e-6f);
            EXPECT_TRUE(a.position.y >= -1e-6f && a.position.z >= -1e-6f && a.position.y + a.position.z <= 1.0001f);
            EXPECT_TRUE(geometryDialectNear(a.normal, {1, 0, 0}));
            EXPECT_TRUE(geometryDialectNear(glm::vec3(a.texCoord, 0.0f), {a.position.y, a.position.z, 0}));
        }
        EXPECT_TRUE(geometryDialectNear(a.tangent, {0, 0, 0}, 0.0f));
        EXPECT_TRUE(geometryDialectNear(a.bitangent, {0, 0, 0}, 0.0f));
        EXPECT_TRUE(geometryDialectNear(a.color, white, 0.0f));
    };
    struct Case
    {
        const char* name;
        kavel::Geometry* geometry;
        std::function<void(const GeometryDialectAnswer&)> check;
    };
    const Case cases[] = {
        {"plane", &plane, onPlane},
        {"sphere", &sphere, onSphere},
        {"placed plane", &placedPlane, onPlacedPlane},
        {"modified plane", &liftedPlane, onLiftedPlane},
        {"mesh", mesh.get(), onTwoFaces},
    };
    for (const Case& c : cases)
    {
        bool bothFaces[2] = {false, false};
        for (const float seed : {0.0f, 0.137f, 0.5f, 1.25f, 7.0f, 42.5f, 101.0f, 999.75f})
        {
            SCOPED_TRACE(juce::String(c.name) + " seed " + juce::String(seed));
            const GeometryDialectAnswer a = ask(*c.geometry, sampleQuery, {}, {}, seed);
            c.check(a);
            bothFaces[std::abs(a.position.y) < 1e-6f ? 0 : 1] = true;
        }
        if (c.geometry == mesh.get())
        {
            EXPECT_TRUE(bothFaces[0] && bothFaces[1]) << "eight seeds reach both triangles";
        }
    }
    EXPECT_FALSE(ask(emptyGroup, sampleQuery, {}, {}, 0.5f).answer) << "an empty group cannot be sampled";
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(GeometryDialectTest, MeshesReadTheirTablesThroughBufferTextures)
{
    // No triangle: an empty sampling table, and no index table.
    auto empty = geometrytest::makeMesh();
    ASSERT_NE(empty.get(), nullptr);
    empty->addVertex({0, 0, 0}, {0, 1, 0}, {0, 0});
    empty->update(*context);
    ASSERT_EQ(empty->samplingTriangles.getNumElements(), 0u);
    EXPECT_FALSE(ask(*empty, sampleQuery, {}, {}, 0.25f).answer);
    EXPECT_EQ(ask(*empty, indexQuery, {}, {}, 0.0f, 5).index, 5.0f);

    auto mesh = geometryDialectTwoFaces(*context);
    ASSERT_NE(mesh.get(), nullptr);
    mesh->setVertexToPositionIndices({0, 1, 2, 1, 4, 0}, 4);
    kavel::HomogeneousTransformGeometry placed;
    placed.geometry.set(mesh.get(), false);
    kavel::HomogeneousVertexModifier identity;
    kavel::VertexModifiedGeometry modified(mesh.get(), &identity);
    struct Case
    {
        int index;
        float answer;
    };
    for (kavel::Geometry* geometry : std::initializer_list<kavel::Geometry*>{mesh.get(), &placed, &modified})
    {
        for (const Case& c : {Case{0, 0.0f}, Case{3, 1.0f}, Case{5, 0.0f}, Case{6, 6.0f}, Case{40, 40.0f}})
        {
            SCOPED_TRACE(geometry->getClassName() + " index " + juce::String(c.index));
            EXPECT_EQ(ask(*geometry, indexQuery, {}, {}, 0.0f, c.index).index, c.answer);
        }
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

// The vertex modifiers, on the same probes.
class VertexModifierDialectTest : public GeometryDialectTest
{
};

TEST_F(VertexModifierDialectTest, EachModifierMovesTheRecordAsItsFormulaSays)
{
    const glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, -2.0f, 3.0f))
                        * glm::rotate(glm::mat4(1.0f), 0.7f, glm::normalize(glm::vec3(1.0f, 2.0f, 0.5f)))
                        * glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, 0.5f, 1.5f));
    kavel::HomogeneousVertexModifier homogeneous;
    homogeneous.matrix.setMatrix(m);
    kavel::SphericalToCartesianVertexModifier spherical;
    const glm::mat3 h(glm::vec3(1.2f, 0.1f, 0.05f), glm::vec3(-0.2f, 0.9f, 0.02f), glm::vec3(0.3f, -0.4f, 1.0f));
    kavel::Homogeneous2dTransform transform2d(h);
    kavel::Transform2dVertexModifier throughTransform;
    throughTransform.transform.set(&transform2d, false);
    kavel::RenderToUVVertexModifier toUV;
    const glm::mat4 model =
        glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 1.0f, -2.0f)) * glm::scale(glm::mat4(1.0f), glm::vec3(3.0f));
    globals.model.setMatrix(model);

    struct Record
    {
        glm::vec3 position, normal, tangent, bitangent;
        glm::vec2 texCoord;
        glm::vec4 color;
    };
    const Record in{{0.3f, -0.6f, 0.9f}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0.25f, 0.75f}, glm::vec4(0.25f)};
    auto homogeneousAt = [&](float k) {
        Record r = in;
        r.position = glm::mix(in.position, geometryDialectPoint(m, in.position), k);
        r.normal = glm::mix(in.normal, geometryDialectDirection(m, in.normal), k);
        r.tangent = glm::mix(in.tangent, geometryDialectDirection(m, in.tangent), k);
        r.bitangent = glm::mix(in.bitangent, geometryDialectDirection(m, in.bitangent), k);
        return r;
    };
    auto withPosition = [&](const glm::vec3& p) {
        Record r = in;
        r.position = p;
        return r;
    };
    glm::vec2 moved(0.0f);
    ASSERT_TRUE(transform2d.transformPosition(glm::vec2(in.position), moved));
    Record unwrapped = in;
    unwrapped.position = glm::vec3(in.texCoord, 0.0f);
    unwrapped.color = glm::vec4(geometryDialectPoint(model, in.position), 1.0f);

    struct Case
    {
        const char* name;
        kavel::VertexModifier* modifier;
        bool viaModify;
        float intensity;
        glm::vec3 position;
        Record expected;
    };
    const Case cases[] = {
        {"homogeneous at intensity 0 leaves the record", &homogeneous, false, 0.0f, in.position, in},
        {"homogeneous at intensity 0.5 lies halfway", &homogeneous, false, 0.5f, in.position, homogeneousAt(0.5f)},
        {"homogeneous at intensity 1 takes the transformed values", &homogeneous, false, 1.0f, in.position,
         homogeneousAt(1.0f)},
        {"homogeneous through modify is at intensity 1", &homogeneous, true, 0.0f, in.position, homogeneousAt(1.0f)},
        {"spherical: a quarter turn of radius 2 lies on +X",
         &spherical,
         true,
         0.0f,
         {0.25f, 2.0f, 7.0f},
         withPosition({2, 0, 0})},
        {"spherical: no turn of radius 2 lies on +Z",
         &spherical,
         true,
         0.0f,
         {0.0f, 2.0f, 7.0f},
         withPosition({0, 0, 2})},
        {"spherical ignores the intensity", &spherical, false, 0.3f, {0.0f, 2.0f, 7.0f}, withPosition({0, 0, 2})},
        {"transform 2d maps x and y, keeps z", &throughTransform, true, 0.0f, in.position,
         withPosition({moved.x, moved.y, in.position.z})},
        {"transform 2d ignores the intensity", &throughTransform, false, 0.0f, in.position,
         withPosition({moved.x, moved.y, in.position.z})},
        {"render to UV unwraps and carries the world position", &toUV, true, 0.0f, in.position, unwrapped},
    };
    GeometryDialectModifierProbe modifierProbe;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        modifierProbe.modifier.set(c.modifier, false);
        modifierProbe.viaModify.setValue(c.viaModify ? 1 : 0, false);
        modifierProbe.intensity.setValue(c.intensity, false);
        modifierProbe.position.setVector(glm::vec4(c.position, 0.0f));
        modifierProbe.normal.setVector(glm::vec4(in.normal, 0.0f));
        modifierProbe.tangent.setVector(glm::vec4(in.tangent, 0.0f));
        modifierProbe.bitangent.setVector(glm::vec4(in.bitangent, 0.0f));
        modifierProbe.texCoord.setVector(glm::vec4(in.texCoord, 0.0f, 0.0f));
        const auto pixels = draw(modifierProbe);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(geometryDialectColumns)) << reports.joinIntoString("\n");
        EXPECT_TRUE(geometryDialectNear(glm::vec3(pixels[0]), c.expected.position)) << "position";
        EXPECT_TRUE(geometryDialectNear(glm::vec3(pixels[1]), c.expected.normal)) << "normal";
        EXPECT_TRUE(geometryDialectNear(glm::vec3(pixels[2]), c.expected.tangent)) << "tangent";
        EXPECT_TRUE(geometryDialectNear(glm::vec3(pixels[3]), c.expected.bitangent)) << "bitangent";
        EXPECT_TRUE(geometryDialectNear(glm::vec3(pixels[4]), glm::vec3(c.expected.texCoord, 0.0f))) << "texCoord";
        EXPECT_TRUE(geometryDialectNear(pixels[5], c.expected.color, 1e-4f)) << "color";
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

// The even-odd rule with the lower end of each edge included, as the shader
// counts; points on the grid lie off every edge.
bool geometryDialectInsidePolygon(const glm::vec2& p, const std::vector<glm::vec2>& polygon)
{
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
    {
        const glm::vec2 a = polygon[i], b = polygon[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
    }
    return inside;
}

TEST_F(GeometryDialectTest, PolygonsReadFromBufferSamplersTellInsideFromOutside)
{
    struct Case
    {
        const char* name;
        std::vector<glm::vec2> polygon;
    };
    const Case cases[] = {
        {"concave arrow", {{0.1f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.9f}, {0.5f, 0.4f}, {0.1f, 0.9f}}},
        {"square with collinear points along two edges",
         {{0.2f, 0.2f}, {0.5f, 0.2f}, {0.8f, 0.2f}, {0.8f, 0.5f}, {0.8f, 0.8f}, {0.2f, 0.8f}}},
    };
    constexpr int side = 16;
    GeometryDialectPolygonProbe polygonProbe;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        polygonProbe.xs.clear(false);
        polygonProbe.ys.clear(false);
        for (const glm::vec2& p : c.polygon)
        {
            polygonProbe.xs.append(p.x);
            polygonProbe.ys.append(p.y);
        }
        polygonProbe.xs.changed();
        polygonProbe.ys.changed();
        const auto pixels = draw(polygonProbe, side, side);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(side * side)) << reports.joinIntoString("\n");
        int insideCount = 0;
        for (int row = 0; row < side; ++row)
            for (int column = 0; column < side; ++column)
            {
                const glm::vec2 p((column + 0.5f) / side, (row + 0.5f) / side);
                const bool expected = geometryDialectInsidePolygon(p, c.polygon);
                insideCount += expected ? 1 : 0;
                EXPECT_EQ(pixels[static_cast<size_t>(row * side + column)].x == 1.0f, expected)
                    << "(" << p.x << ", " << p.y << ")";
            }
        EXPECT_GT(insideCount, 0);
        EXPECT_LT(insideCount, side * side);
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
