// The shared drawing resources on the CPU: what construction builds (the
// geometries, the textures and shaders with their owner), the technique
// cache, the getters that reconfigure the shared shaders and textures, the
// helper models without 3D file support, the instance of the rendering
// thread's service, and the dummy renderers' instance, which goes before the
// classes of its members.

#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/Graphics/BlendingMode/BlendingTestSupport.h"
#include "KavelSDK/Graphics/RenderingServiceTestSupport.h"
#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "KavelSDK/SdkRootTestSupport.h"
#include "KavelSDK/WholeStartTestSupport.h"

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/File.h>
#include <KavelSDK/File/MediaDirectories.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/BlendingModeTechniques.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/KavelSDKGraphicsBlendingModeTechniqueLibrary.h>
#include <KavelSDK/Graphics/BlendingModeTechnique.h>
#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Transform2d.h>

#include <graphics/FrameBuffer.h>
#include <graphics/GraphicsEnumerations.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/View.h>
#include <qix/core/ClassRegistry.h>
#include <qix/runtime/Program.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <thread>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using P = graphics::PrimitiveType;
using kavel::GraphicsStandardResources;
using kavel::OwnedBufferArrayGeometry;

constexpr uint32_t restartIndex = kavel::GeometryPrimitive::restartIndex;

// The strips of a primitive, cut at the restart index; empty pieces left out.
std::vector<std::vector<uint32_t>> stripsOf(const kavel::GeometryPrimitive& primitive)
{
    std::vector<std::vector<uint32_t>> strips(1);
    const qix::UInt32Buffer& indices = primitive.indexBuffer;
    for (uint64_t i = 0; i < indices.getNumElements(); ++i)
    {
        if (indices[i] == restartIndex)
            strips.emplace_back();
        else
            strips.back().push_back(indices[i]);
    }
    std::erase_if(strips, [](const std::vector<uint32_t>& strip) { return strip.empty(); });
    return strips;
}

const kavel::GeometryPrimitive* findPrimitive(const OwnedBufferArrayGeometry& geometry, const char* name, int32_t type)
{
    const auto& primitives = geometry.getPrimitives();
    for (int i = 0; i < primitives.size(); ++i)
        if (primitives[i]->getName() == name && primitives[i]->type.getValue() == type)
            return primitives[i];
    return nullptr;
}

std::vector<uint32_t> sequence(uint32_t first, uint32_t count, uint32_t step = 1)
{
    std::vector<uint32_t> values;
    for (uint32_t i = 0; i < count; ++i)
        values.push_back(first + i * step);
    return values;
}

::testing::AssertionResult near3(const glm::vec3& actual, const glm::vec3& expected)
{
    if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), glm::vec3(1e-6f))))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// One vertex: position, normal, texture coordinate.
struct VertexCase
{
    uint32_t index;
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 texCoord;
};

void expectVertices(const OwnedBufferArrayGeometry& geometry, std::initializer_list<VertexCase> vertices)
{
    ASSERT_NE(geometry.getPositions(), nullptr);
    ASSERT_NE(geometry.getNormals(), nullptr);
    ASSERT_NE(geometry.getTexCoords(), nullptr);
    for (const VertexCase& v : vertices)
    {
        SCOPED_TRACE("vertex " + std::to_string(v.index));
        ASSERT_LT(v.index, geometry.getNumVertices());
        EXPECT_TRUE(near3((*geometry.getPositions())[v.index], v.position));
        EXPECT_TRUE(near3((*geometry.getNormals())[v.index], v.normal));
        EXPECT_TRUE(near3(glm::vec3((*geometry.getTexCoords())[v.index], 0.0f), glm::vec3(v.texCoord, 0.0f)));
    }
}

using StandardResourcesContents = sdktest::SdkRootTest;

TEST_F(StandardResourcesContents, PointLineAndArcAreBareVertices)
{
    const GraphicsStandardResources resources;
    const glm::vec3 o(0.0f);
    const glm::vec2 t(0.0f);
    EXPECT_EQ(resources.pointGeometry.getNumVertices(), 1u);
    expectVertices(resources.pointGeometry, {{0, o, o, t}});
    EXPECT_EQ(resources.lineGeometry.getNumVertices(), 2u);
    expectVertices(resources.lineGeometry, {{0, o, o, t}, {1, {1.0f, 0.0f, 0.0f}, o, t}});
    EXPECT_EQ(resources.arcGeometry.getNumVertices(), 360u);
    expectVertices(
        resources.arcGeometry,
        {{0, {0.0f, 1.0f, 0.0f}, o, t}, {1, {1.0f / 359.0f, 1.0f, 0.0f}, o, t}, {359, {1.0f, 1.0f, 0.0f}, o, t}});
    for (const OwnedBufferArrayGeometry* bare :
         {&resources.pointGeometry, &resources.lineGeometry, &resources.arcGeometry})
        EXPECT_TRUE(bare->getPrimitives().isEmpty());
}

TEST_F(StandardResourcesContents, TheTriangleIsOneIndexedTriangle)
{
    const GraphicsStandardResources resources;
    const glm::vec3 z(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(resources.triangleGeometry.getNumVertices(), 3u);
    expectVertices(
        resources.triangleGeometry,
        {{0, {0.0f, 1.0f, 0.0f}, z, {0.0f, 1.0f}}, {1, {1.0f, 0.0f, 0.0f}, z, {1.0f, 0.0f}}, {2, {}, z, {}}});
    ASSERT_EQ(resources.triangleGeometry.getPrimitives().size(), 1);
    const kavel::GeometryPrimitive* triangle = findPrimitive(resources.triangleGeometry, "Triangle", P::triangles);
    ASSERT_NE(triangle, nullptr);
    EXPECT_EQ(stripsOf(*triangle), (std::vector<std::vector<uint32_t>>{{0, 1, 2}}));
}

// The grid of n cells per side: (n + 1)² vertices row by row, n triangle
// strips of 2(n + 1) indices, and 2(n + 1) line strips of n + 1 indices.
TEST_F(StandardResourcesContents, TheGridsHaveTheirVerticesStripsAndWireframes)
{
    const GraphicsStandardResources resources;
    const struct
    {
        const OwnedBufferArrayGeometry& grid;
        uint32_t n;
    } cases[] = {{resources.grid1Geometry, 1},   {resources.grid4Geometry, 4},     {resources.grid20Geometry, 20},
                 {resources.grid32Geometry, 32}, {resources.grid100Geometry, 100}, {resources.grid250Geometry, 250}};
    const glm::vec3 z(0.0f, 0.0f, 1.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE("grid " + std::to_string(c.n));
        const uint32_t side = c.n + 1;
        const float n = static_cast<float>(c.n);
        EXPECT_EQ(c.grid.getNumVertices(), side * side);
        expectVertices(c.grid, {{0, {}, z, {}},
                                {1, {1.0f / n, 0.0f, 0.0f}, z, {1.0f / n, 0.0f}},
                                {side, {0.0f, 1.0f / n, 0.0f}, z, {0.0f, 1.0f / n}},
                                {side * side - 1, {1.0f, 1.0f, 0.0f}, z, {1.0f, 1.0f}}});
        ASSERT_EQ(c.grid.getPrimitives().size(), 2);

        const kavel::GeometryPrimitive* grid = findPrimitive(c.grid, "Grid", P::triangleStrip);
        ASSERT_NE(grid, nullptr);
        const auto strips = stripsOf(*grid);
        ASSERT_EQ(strips.size(), c.n);
        for (uint32_t r = 0; r < c.n; ++r)
        {
            std::vector<uint32_t> expected;
            for (uint32_t v = r * side; v < (r + 1) * side; ++v)
                expected.insert(expected.end(), {v, v + side});
            EXPECT_EQ(strips[r], expected) << "row " << r;
        }

        const kavel::GeometryPrimitive* wireframe = findPrimitive(c.grid, "Wireframe", P::lineStrip);
        ASSERT_NE(wireframe, nullptr);
        const auto lines = stripsOf(*wireframe);
        ASSERT_EQ(lines.size(), 2 * side);
        for (uint32_t k = 0; k < side; ++k)
        {
            EXPECT_EQ(lines[k], sequence(side * k, side)) << "row line " << k;
            EXPECT_EQ(lines[side + k], sequence(k, side, side)) << "column line " << k;
        }
    }

    // The grid of 4: 4 strips of 10 indices, 10 line strips of 5.
    const auto four = stripsOf(*findPrimitive(resources.grid4Geometry, "Grid", P::triangleStrip));
    EXPECT_EQ(four.size(), 4u);
    EXPECT_EQ(four[0], (std::vector<uint32_t>{0, 5, 1, 6, 2, 7, 3, 8, 4, 9}));
    for (const auto& line : stripsOf(*findPrimitive(resources.grid4Geometry, "Wireframe", P::lineStrip)))
        EXPECT_EQ(line.size(), 5u);
}

// Three circles of 100 points interleaved, as polylines "x" (open, with its
// two extrapolated end vertices after the circles), "y" and "z" (closed).
TEST_F(StandardResourcesContents, TheAxisCirclesAreThreePolylines)
{
    const GraphicsStandardResources resources;
    const OwnedBufferArrayGeometry& circles = resources.axisCirclesGeometry;
    EXPECT_EQ(circles.getNumVertices(), 302u);
    for (uint32_t i : {0u, 1u, 25u, 50u, 99u})
    {
        const double angle = 2.0 * std::numbers::pi * i / 100.0;
        const float c = static_cast<float>(std::cos(angle));
        const float s = static_cast<float>(std::sin(angle));
        expectVertices(circles, {{3 * i, {c, s, 0.0f}, {0.0f, 0.0f, 1.0f}, {c, s}},
                                 {3 * i + 1, {c, 0.0f, s}, {0.0f, 1.0f, 0.0f}, {c, s}},
                                 {3 * i + 2, {0.0f, c, s}, {1.0f, 0.0f, 0.0f}, {c, s}}});
    }
    ASSERT_EQ(circles.getPrimitives().size(), 6);
    const char* const names[] = {"x", "y", "z"};
    for (uint32_t axis = 0; axis < 3; ++axis)
    {
        SCOPED_TRACE(names[axis]);
        const kavel::GeometryPrimitive* strip = findPrimitive(circles, names[axis], P::lineStrip);
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(stripsOf(*strip), std::vector<std::vector<uint32_t>>{sequence(axis, 100, 3)});
        const kavel::GeometryPrimitive* adjacency = findPrimitive(circles, names[axis], P::lineStripAdjacency);
        ASSERT_NE(adjacency, nullptr);
        const auto ends = stripsOf(*adjacency);
        ASSERT_EQ(ends.size(), 1u);
        ASSERT_EQ(ends[0].size(), 102u);
        if (axis == 0)
        {
            // The open polyline's ends continue it outwards on new vertices.
            EXPECT_EQ(ends[0].front(), 300u);
            EXPECT_EQ(ends[0].back(), 301u);
        }
        else
        {
            // Ended as a closed strip: the neighbours of its ends are taken
            // from the strip itself, no vertex is added.
            EXPECT_EQ(ends[0].front(), 3 * 98 + axis);
            EXPECT_EQ(ends[0].back(), 3 + axis);
        }
    }
}

TEST_F(StandardResourcesContents, TheDiscIsAFanOf31Segments)
{
    const GraphicsStandardResources resources;
    const OwnedBufferArrayGeometry& disc = resources.discGeometry;
    const glm::vec3 z(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(disc.getNumVertices(), 33u);
    expectVertices(disc, {{0, {}, z, {0.5f, 0.5f}}, {1, {1.0f, 0.0f, 0.0f}, z, {1.0f, 0.0f}}});
    for (uint32_t i = 0; i <= 31; ++i)
    {
        const double angle = 2.0 * std::numbers::pi * i / 31.0;
        const float c = static_cast<float>(std::cos(angle));
        const float s = static_cast<float>(std::sin(angle));
        expectVertices(disc, {{i + 1, {c, s, 0.0f}, z, {c, s}}});
    }
    EXPECT_TRUE(near3((*disc.getPositions())[32], (*disc.getPositions())[1]));
    ASSERT_EQ(disc.getPrimitives().size(), 1);
    const kavel::GeometryPrimitive* fan = findPrimitive(disc, "Plain Circle", P::triangleFan);
    ASSERT_NE(fan, nullptr);
    EXPECT_EQ(stripsOf(*fan), std::vector<std::vector<uint32_t>>{sequence(0, 33)});
}

TEST_F(StandardResourcesContents, TexturesShadersAndModifiersStartAtTheirDefaultsOwnedByTheResources)
{
    const GraphicsStandardResources resources;
    const struct
    {
        const char* name;
        const qix::ColorWithAlpha& color;
        double red, green, blue, alpha;
    } colors[] = {{"transparentTexture", resources.transparentTexture.color, 0, 0, 0, 0},
                  {"whiteTexture", resources.whiteTexture.color, 1, 1, 1, 1},
                  {"blackTexture", resources.blackTexture.color, 0, 0, 0, 1},
                  {"uniformColorShader", resources.uniformColorShader.color, 0, 0, 0, 1}};
    for (const auto& c : colors)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.color.red.getValue(), c.red);
        EXPECT_EQ(c.color.green.getValue(), c.green);
        EXPECT_EQ(c.color.blue.getValue(), c.blue);
        EXPECT_EQ(c.color.alpha.getValue(), c.alpha);
    }
    EXPECT_EQ(resources.textureShader.opacity.getValue(), 1.0);
    EXPECT_EQ(resources.textureShader.texture.get(), nullptr);
    EXPECT_EQ(resources.fullMaskTexture.opacity.getValue(), 1.0);
    EXPECT_EQ(resources.transform2dVertexModifier.transform.get(), nullptr);
    EXPECT_EQ(resources.modifyPositionTexture.inputTexture.get(), nullptr);
    EXPECT_EQ(resources.modifyPositionTexture.maskTexture.get(), nullptr);
    EXPECT_EQ(resources.modifyPositionTexture.transform.get(), nullptr);
    EXPECT_TRUE(resources.modifyPositionTexture.wrapModes.isDefault());
    EXPECT_EQ(resources.textureWithOpacity.texture.get(), nullptr);
    EXPECT_EQ(resources.sphereGeometry.precision.x.getValue(), 80);
    EXPECT_EQ(resources.sphereGeometry.precision.y.getValue(), 50);
    EXPECT_FALSE(resources.sphereGeometry.precision.uniform.getValue());

    const qix::Object* owned[] = {&resources.transform2dVertexModifier,
                                  &resources.uniformColorShader,
                                  &resources.textureShader,
                                  &resources.sphericalToCartesianVertexModifier,
                                  &resources.transparentTexture,
                                  &resources.whiteTexture,
                                  &resources.blackTexture,
                                  &resources.fullMaskTexture,
                                  &resources.modifyPositionTexture,
                                  &resources.textureWithOpacity,
                                  &resources.emptyDepthMap,
                                  &resources.fullVertexMask};
    for (const qix::Object* member : owned)
        EXPECT_EQ(member->getOwner(), &resources) << member->getClassName();
    const qix::Object* geometries[] = {
        &resources.pointGeometry,    &resources.lineGeometry,        &resources.grid1Geometry,
        &resources.grid250Geometry,  &resources.sphereGeometry,      &resources.arcGeometry,
        &resources.triangleGeometry, &resources.axisCirclesGeometry, &resources.discGeometry};
    for (const qix::Object* geometry : geometries)
        EXPECT_EQ(geometry->getOwner(), nullptr) << geometry->getClassName();
    EXPECT_TRUE(resources.getBlendingModeTechniques().empty());
    EXPECT_TRUE(resources.getHelperGeometries().empty());
}

// Nothing in construction needs a graphics context: it runs on a thread
// where none is current.
TEST_F(StandardResourcesContents, ConstructionNeedsNoGraphicsContext)
{
    uint32_t vertices = 0;
    bool noContext = false;
    std::thread([&] {
        noContext = graphics::getGraphicsContext() == nullptr;
        const GraphicsStandardResources resources;
        vertices = resources.grid250Geometry.getNumVertices();
    }).join();
    EXPECT_TRUE(noContext);
    EXPECT_EQ(vertices, 251u * 251u);
}

// --- blending techniques ------------------------------------------------------------------------------------------

// Notes the class of each shader technique as its copy of the target goes,
// which its release hands back to the context.
class StandardResourcesCopyReleases : public qix::View
{
public:
    ~StandardResourcesCopyReleases() override { unobserveAll(); }

    void watch(const kavel::ShaderBlendingModeTechnique& technique)
    {
        names[technique.getTargetCopy()] = technique.getClass()->getName();
        observe(technique.getTargetCopy());
    }
    void objectDeleted(qix::Object* observed) override { releases.add(names[observed]); }

    std::map<const qix::Object*, juce::String> names;
    juce::StringArray releases;
};

using StandardResourcesTechniques = sdktest::SdkRootTest;

TEST_F(StandardResourcesTechniques, EachModeGetsOneTechniqueOfItsClassMadeOnce)
{
    GraphicsStandardResources resources;
    kavel::BlendingModeTechnique* normal = resources.getBlendingModeTechnique(2);
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->getClass()->getName(), "NormalBlendingModeTechnique");
    EXPECT_EQ(normal->getOwner(), &resources);
    EXPECT_EQ(resources.getBlendingModeTechnique(2), normal);

    kavel::BlendingModeTechnique* replace = resources.getBlendingModeTechnique(1);
    ASSERT_NE(replace, nullptr);
    EXPECT_EQ(replace->getClass()->getName(), "ReplaceBlendingModeTechnique");

    // passThrough draws with no technique; its entry stays empty.
    EXPECT_EQ(resources.getBlendingModeTechnique(0), nullptr);
    ASSERT_EQ(resources.getBlendingModeTechniques().size(), 3u);
    EXPECT_FALSE(resources.getBlendingModeTechniques()[0]);

    // Past the modes, and below them: none.
    EXPECT_EQ(resources.getBlendingModeTechnique(30), nullptr);
    EXPECT_EQ(resources.getBlendingModeTechnique(-1), nullptr);
    EXPECT_FALSE(resources.getBlendingModeTechniques()[30]);

    // Each mode whose class is registered and concrete gets a technique of
    // it; one whose class cannot make objects gets none and keeps nothing.
    for (int mode = 1; mode < GraphicsStandardResources::numBlendingModes; ++mode)
    {
        const char* name = GraphicsStandardResources::getTechniqueClassName(mode);
        ASSERT_NE(name, nullptr) << mode;
        const qix::Class* registered = qix::findClass(name);
        kavel::BlendingModeTechnique* technique = resources.getBlendingModeTechnique(mode);
        if (registered == nullptr || registered->isAbstract())
        {
            EXPECT_EQ(technique, nullptr) << name;
            EXPECT_FALSE(resources.getBlendingModeTechniques()[static_cast<size_t>(mode)]) << name;
            continue;
        }
        ASSERT_NE(technique, nullptr) << name;
        EXPECT_EQ(technique->getClass(), registered);
    }
}

class StandardResourcesWithContext : public blendingtest::BlendingTest
{
protected:
    class NoClasses : public qix::Library
    {
    public:
        juce::String getName() const override { return "StandardResourcesNoClasses"; }
    };
    qix::Library* createTestLibrary() override { return new NoClasses(); }
};

// A mode whose technique class is not registered gets none and keeps
// nothing, and finds the class once it is; stored techniques are released
// in mode order.
TEST_F(StandardResourcesWithContext, AnUnregisteredTechniqueIsLookedUpAgainAndReleasesGoInModeOrder)
{
    qix::Library* blending = qix::TopLevelLibrary::getInstance().findLibraryByPath("KavelSDK/Graphics/BlendingMode");
    ASSERT_NE(blending, nullptr);
    blending->removeSubLibrary("Technique");
    ASSERT_EQ(qix::findClass("ScreenBlendingModeTechnique"), nullptr);
    GraphicsStandardResources resources;
    EXPECT_EQ(resources.getBlendingModeTechnique(10), nullptr);
    ASSERT_EQ(resources.getBlendingModeTechniques().size(), 11u);
    EXPECT_FALSE(resources.getBlendingModeTechniques()[10]);

    blending->addSubLibrary(kavel::createKavelSDKGraphicsBlendingModeTechniqueLibrary());
    kavel::BlendingModeTechnique* screen = resources.getBlendingModeTechnique(10);
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(dynamic_cast<kavel::ScreenBlendingModeTechnique*>(screen), nullptr);
    EXPECT_EQ(screen->getOwner(), &resources);
    EXPECT_EQ(resources.getBlendingModeTechnique(10), screen);

    // Shader techniques made last mode first, each with a copy of the target
    // it drew into, give their copies back first mode first.
    graphics::GLFrameBuffer* target = makeTarget(8, 8);
    ASSERT_NE(target, nullptr);
    StandardResourcesCopyReleases copies;
    std::vector<kavel::ShaderBlendingModeTechnique*> made;
    for (const int mode : {7, 6, 4})
    {
        auto* technique = dynamic_cast<kavel::ShaderBlendingModeTechnique*>(resources.getBlendingModeTechnique(mode));
        ASSERT_NE(technique, nullptr) << mode;
        technique->begin(*context, target);
        technique->end(*context);
        ASSERT_NE(technique->getTargetCopy(), nullptr) << mode;
        copies.watch(*technique);
        made.push_back(technique);
    }
    resources.releaseTechniques(*context);
    EXPECT_EQ(copies.releases, juce::StringArray({"DarkenBlendingModeTechnique", "ColorBurnBlendingModeTechnique",
                                                  "LinearBurnBlendingModeTechnique"}));
    for (const kavel::ShaderBlendingModeTechnique* technique : made)
        EXPECT_EQ(technique->getTargetCopy(), nullptr) << technique->getClass()->getName();
}

// --- getters ----------------------------------------------------------------------------------------------------

using StandardResourcesGetters = sdktest::SdkRootTest;

TEST_F(StandardResourcesGetters, TheColourShadersTakeTheirValuesBounded)
{
    GraphicsStandardResources resources;
    const struct
    {
        float opacity;
        double stored;
    } opacities[] = {{-0.2f, 0.0}, {0.0f, 0.0}, {0.7f, 0.7}, {1.5f, 1.5}};
    for (const auto& c : opacities)
    {
        EXPECT_EQ(resources.getTextureShader(&resources.whiteTexture, c.opacity), &resources.textureShader);
        EXPECT_EQ(resources.textureShader.texture.get(), &resources.whiteTexture);
        EXPECT_NEAR(resources.textureShader.opacity.getValue(), c.stored, 1e-6) << c.opacity;
    }
    resources.getTextureShader(nullptr, 1.0f);
    EXPECT_EQ(resources.textureShader.texture.get(), nullptr);

    const struct
    {
        glm::vec4 color;
        double alpha;
    } colors[] = {{{0.25f, 0.5f, 0.75f, 1.5f}, 1.0}, {{0.25f, 0.5f, 0.75f, -0.5f}, 0.0}, {{1, 0, 0, 0.5f}, 0.5}};
    for (const auto& c : colors)
    {
        EXPECT_EQ(resources.getUniformColorShader(c.color), &resources.uniformColorShader);
        const qix::ColorWithAlpha& color = resources.uniformColorShader.color;
        EXPECT_DOUBLE_EQ(color.red.getValue(), c.color.r);
        EXPECT_DOUBLE_EQ(color.green.getValue(), c.color.g);
        EXPECT_DOUBLE_EQ(color.blue.getValue(), c.color.b);
        EXPECT_DOUBLE_EQ(color.alpha.getValue(), c.alpha) << c.color.a;
    }
}

// Without a transform, or with the identity, the opacity decorator wraps the
// texture itself; a rotation puts the position-moving texture in between,
// reading the texture through the rotation's inverse inside the white mask.
TEST_F(StandardResourcesGetters, TheTransformedTextureWrapsTheTextureOrItsMovedCopyAtTheOpacity)
{
    GraphicsStandardResources resources;
    kavel::UniformTexture texture;
    const qix::Ref<kavel::Homogeneous2dTransform> identity(new kavel::Homogeneous2dTransform(glm::mat3(1.0f)));
    const glm::mat3 quarterTurn(0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    const qix::Ref<kavel::Homogeneous2dTransform> rotation(new kavel::Homogeneous2dTransform(quarterTurn));
    kavel::FrameWrapModes repeat;
    repeat.setAll(kavel::FrameWrapMode::repeat);

    const struct
    {
        const char* what;
        kavel::Transform2d* transform;
        double opacity;
        double stored;
        bool moved;
    } cases[] = {{"no transform", nullptr, 0.5, 0.5, false},
                 {"identity", identity.get(), 1.5, 1.0, false},
                 {"quarter turn", rotation.get(), -0.25, 0.0, true},
                 {"quarter turn again", rotation.get(), 1.5, 1.0, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        kavel::Texture* result = resources.getTransformedTexture(&texture, c.transform, repeat, c.opacity);
        EXPECT_EQ(result, &resources.textureWithOpacity);
        EXPECT_EQ(resources.textureWithOpacity.opacity.getValue(), c.stored);
        if (!c.moved)
        {
            EXPECT_EQ(resources.textureWithOpacity.texture.get(), &texture);
            continue;
        }
        const kavel::ModifyPositionTexture& moved = resources.modifyPositionTexture;
        EXPECT_EQ(resources.textureWithOpacity.texture.get(), &moved);
        EXPECT_EQ(moved.inputTexture.get(), &texture);
        EXPECT_EQ(moved.maskTexture.get(), &resources.whiteTexture);
        EXPECT_TRUE(moved.wrapModes.equals(repeat));
        ASSERT_NE(moved.transform.get(), nullptr);
        EXPECT_EQ(moved.transform.get(), rotation->getInverse().get());
        // The inverse turns back: (0, 1) goes to (1, 0).
        glm::vec2 back;
        ASSERT_TRUE(moved.transform.get()->transformPosition(glm::vec2(0.0f, 1.0f), back));
        EXPECT_NEAR(back.x, 1.0f, 1e-6f);
        EXPECT_NEAR(back.y, 0.0f, 1e-6f);
    }

    // No texture through a transform: the moved copy reads nothing.
    resources.getTransformedTexture(nullptr, rotation.get(), repeat, 1.0);
    EXPECT_EQ(resources.modifyPositionTexture.inputTexture.get(), nullptr);
    EXPECT_EQ(resources.textureWithOpacity.texture.get(), &resources.modifyPositionTexture);
}

// Helpers are carried while the rendering service collects them: the moved
// copy takes the texture's, and the opacity decorator those of what it wraps.
using StandardResourcesHelpers = sdktest::WholeStartTest;

TEST_F(StandardResourcesHelpers, TheTransformedTextureCarriesTheTexturesHelpers)
{
    startFullServices();
    ASSERT_NE(program->rendering(), nullptr);
    program->rendering()->setCollectHelpers(true);
    {
        GraphicsStandardResources resources;
        kavel::UniformTexture texture;
        kavel::FullVertexMask helper;
        texture.addHelper(helper);
        ASSERT_EQ(texture.getHelpers().size(), 1u);
        const qix::Ref<kavel::Homogeneous2dTransform> rotation(
            new kavel::Homogeneous2dTransform(glm::mat3(0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f)));
        kavel::FrameWrapModes wrapModes;
        for (int round = 0; round < 2; ++round)
        {
            resources.getTransformedTexture(&texture, rotation.get(), wrapModes, 1.0);
            ASSERT_EQ(resources.modifyPositionTexture.getHelpers().size(), 1u) << "cleared before each copy";
            EXPECT_EQ(resources.modifyPositionTexture.getHelpers()[0].element.get(), &helper);
            ASSERT_EQ(resources.textureWithOpacity.getHelpers().size(), 1u);
            EXPECT_EQ(resources.textureWithOpacity.getHelpers()[0].element.get(), &helper);
        }
        resources.getTransformedTexture(nullptr, rotation.get(), wrapModes, 1.0);
        EXPECT_TRUE(resources.modifyPositionTexture.getHelpers().empty());
    }
    program->rendering()->setCollectHelpers(false);
}

// --- helper models ------------------------------------------------------------------------------------------------

using StandardResourcesHelperModels = sdktest::SdkRootTest;

// Without 3D file support no model is read: none for no class, none when no
// model file is found for the class or its bases, none when one is found in
// the data root but the importer class is not registered. Nothing is kept.
TEST_F(StandardResourcesHelperModels, AnswerNoneWithout3dFileSupport)
{
    const juce::File folder = juce::File::createTempFile("standard-resources");
    ASSERT_TRUE(folder.getChildFile("Helper").createDirectory());
    ASSERT_TRUE(folder.getChildFile("Helper/VertexMask.fbx").replaceWithText("a model"));
    {
        kavel::DataRootDirectory root;
        auto* media = new kavel::MediaDirectory(folder, "Velmora");
        root.mediaDirectories.files.insertSorted(media);
        // No data service lists the folders here: they are listed at once.
        media->ensureIsUpToDate();
        if (kavel::File* helpers = media->findChild("Helper"))
            helpers->ensureIsUpToDate();
        GraphicsStandardResources resources;
        resources.setOwner(&root);
        ASSERT_EQ(kavel::findDataRootDirectory(&resources), &root);

        EXPECT_EQ(resources.getHelperGeometry(nullptr), nullptr);
        // No model for the class nor any of its bases.
        EXPECT_EQ(root.findFile("Velmora/Helper/Node.fbx"), nullptr);
        EXPECT_EQ(resources.getHelperGeometry(qix::findClass("Node")), nullptr);
        // A base's model is found, but nothing can read it.
        ASSERT_NE(root.findFile("Velmora/Helper/VertexMask.fbx"), nullptr);
        ASSERT_EQ(qix::findClass("ReferencedScene3dGraphNodeGenerator"), nullptr);
        EXPECT_EQ(resources.getHelperGeometry(qix::findClass("FullVertexMask")), nullptr);
        EXPECT_EQ(resources.getHelperGeometry(qix::findClass("FullVertexMask")), nullptr);
        EXPECT_TRUE(resources.getHelperGeometries().empty());
        resources.setOwner(nullptr);
    }
    folder.deleteRecursively();
}
// --- the instance of the rendering thread ------------------------------------------------------------------------

using StandardResourcesInstance = sdktest::SdkRootTest;

// The resources are the calling thread's service's: those of the rendering
// service on its thread, none on a thread whose service holds none and none
// on a thread without a service.
TEST_F(StandardResourcesInstance, IsTheRenderingServicesOnItsThreadAndNoneElsewhere)
{
    qix::Program program("standard resources tests");
    EXPECT_EQ(GraphicsStandardResources::getInstance(), nullptr);
    {
        renderingtest::RenderingOnThisThread rendering(program, nullptr);
        EXPECT_EQ(GraphicsStandardResources::getInstance(), &rendering.resources());

        qix::Service plain("plain");
        program.addService(&plain);
        const auto* notAsked = reinterpret_cast<GraphicsStandardResources*>(&plain);
        const GraphicsStandardResources* onPlain = notAsked;
        const GraphicsStandardResources* onBare = notAsked;
        const qix::Service* plainSeen = nullptr;
        std::thread([&] {
            plain.setServiceThreadToCurrent();
            plainSeen = qix::getCurrentService();
            onPlain = GraphicsStandardResources::getInstance();
        }).join();
        std::thread([&] { onBare = GraphicsStandardResources::getInstance(); }).join();
        EXPECT_EQ(plainSeen, &plain);
        EXPECT_EQ(onPlain, nullptr);
        EXPECT_EQ(onBare, nullptr);
        program.removeService(&plain);

        // A service whose member holds nothing.
        rendering.service.standardResources.set(nullptr, false);
        EXPECT_EQ(GraphicsStandardResources::getInstance(), nullptr);
        rendering.service.standardResources.set(new GraphicsStandardResources(), false);
    }
    EXPECT_EQ(GraphicsStandardResources::getInstance(), nullptr);
}

// --- the dummy renderers' instance --------------------------------------------------------------------------------

// Notes, when the watched object is deleted, which of the classes of its
// members are no longer registered.
class StandardResourcesDeletionWatch : public qix::View
{
public:
    void objectDeleted(qix::Object*) override
    {
        deleted = true;
        auto& registry = qix::ClassRegistry::getInstance();
        for (const char* name : {"FullVertexMask", "FullMaskTexture", "UniformTexture", "OwnedBufferArrayGeometry",
                                 "SphereGeometry", "NormalBlendingModeTechnique", "GraphicsStandardResources"})
            if (registry.getClass(registry.internName(name)) == nullptr)
                goneFirst.add(name);
    }

    bool deleted = false;
    juce::StringArray goneFirst;
};

using StandardResourcesDummyInstance = sdktest::SdkRootTest;

// The dummies share one instance to the end, which goes with the SDK's
// registries while every class of its members is still registered.
TEST_F(StandardResourcesDummyInstance, IsSharedAndGoesBeforeTheClassesOfItsMembers)
{
    StandardResourcesDeletionWatch watch;
    {
        kavel::DummyGraphicsRenderer first;
        kavel::DummyGraphicsRenderer second;
        GraphicsStandardResources* shared = first.getStandardResources();
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(second.getStandardResources(), shared);
        ASSERT_NE(shared->getBlendingModeTechnique(2), nullptr);
        watch.observe(shared);
    }
    auto& top = qix::TopLevelLibrary::getInstance();
    top.releasePrototypes();
    top.removeSubLibrary("KavelSDK");
    EXPECT_TRUE(watch.deleted);
    EXPECT_TRUE(watch.goneFirst.isEmpty()) << watch.goneFirst.joinIntoString(" ");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
