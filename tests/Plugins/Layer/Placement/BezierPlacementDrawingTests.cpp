// The grid warps on a real Mesa context: each transform's shading block
// evaluated point by point by a probe into a float target and compared with
// the processor's evaluation, inside the unit square and beyond it, and a
// warped layer of a coordinate pattern drawn on the renderer's tessellated
// grid, compared with the processor's warp at the grid's vertices.

#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "KavelSDK/Layer/LayerTestSupport.h"
#include "KavelSDK/Node/ProbeStageTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "support/GlslangValidation.h"

#include <Plugins/Layer/Placement/BezierPlacements.h>

#include <KavelSDK/Graphics/Geometry/VertexModifier.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Layer/LayerGenerator.h>

#include <graphics/Vector.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>

#include <glm/matrix.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using sdkshadertest::shaderSourceLiteral;

constexpr int probeSide = 17;

class BezierProbeTestTypes : public qix::Object
{
    QIX_CLASS(BezierProbeTestTypes, Object, .attributes = {{"shaderIncludeBezierProbeTestTypes", shaderSourceLiteral(R"(
struct BezierProbeTestVertexIn { vec2 position; vec4 color; };
struct BezierProbeTestVertexOut { vec4 position; vec4 color; vec2 uv; };
)")}})
};

class BezierProbeTestVertex : public qix::Object
{
    QIX_CLASS(BezierProbeTestVertex, Object, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "BezierProbeTestTypes.kglsl"
struct BezierProbeTestVertex
{
    BezierProbeTestVertexOut kglslMain(BezierProbeTestVertexIn v)
    {
        BezierProbeTestVertexOut o;
        o.position = vec4(v.position, 0.0, 1.0);
        o.color = v.color;
        o.uv = v.position * 0.5 + 0.5;
        return o;
    }
};
)")}})
};

// Pixel (i, j) of a 17 × 17 target receives the transformed position of the
// point origin + extent · (i, j) / 16: x, y and the homogeneous third.
class BezierProbeTestStage : public qix::Object
{
public:
    qix::OwnedPointer<kavel::Transform2d> transform;
    graphics::Vector2d origin;
    graphics::Vector2d extent;

    QIX_CLASS(BezierProbeTestStage, Object, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "BezierProbeTestTypes.kglsl"
#include "Transform2d.kglsl"
#include "ColorFragmentOutputAttributes.kglsl"
struct BezierProbeTestStage
{
    Transform2d transform;
    vec2 origin;
    vec2 extent;

    ColorFragmentOutputAttributes kglslMain(BezierProbeTestVertexOut v)
    {
        ivec2 pixel = ivec2(v.uv * 17.0);
        vec2 p = origin + extent * vec2(pixel) / 16.0;
        mat3 c = mat3(vec3(1.0, 0.0, 0.0), vec3(0.0, 1.0, 0.0), vec3(p, 1.0));
        mat3 r = transform.transformPosition(c);
        ColorFragmentOutputAttributes o;
        o.color0 = vec4(r[2], 1.0);
        return o;
    }
};
)")}},
              .members = {{QIX_MEMBER(transform)}, {QIX_MEMBER(origin)}, {QIX_MEMBER(extent)}})
};

// Pixel (i, j) of a 17 × 17 target receives where the modifier moves a
// vertex at (i, j) / 16, as the renderer's tessellated grid has it moved.
class BezierModifierTestProbe : public qix::Object
{
public:
    qix::WeakPointer<kavel::VertexModifier> modifier;

    QIX_CLASS(BezierModifierTestProbe, Object, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "NodeProbeTypes.kglsl"
#include "VertexModifier.kglsl"
#include "ColorFragmentOutputAttributes.kglsl"
struct BezierModifierTestProbe
{
    VertexModifier modifier;

    ColorFragmentOutputAttributes kglslMain(NodeProbeVertexOut v)
    {
        VertexAttributes a = nodeProbeVertex();
        a.position = vec3(vec2(ivec2(v.uv * 17.0)) / 16.0, 0.0);
        a.color = vec4(1.0);
        modifier.modify(a);
        ColorFragmentOutputAttributes o;
        o.color0 = vec4(a.position, 1.0);
        return o;
    }
};
)")}},
              .members = {{QIX_MEMBER(modifier)}})
};

// The content's own coordinates as its colour: red u, green v.
class BezierCoordinateTestTexture : public kavel::Texture
{
    QIX_CLASS(BezierCoordinateTestTexture, Texture, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "Texture.kglsl"
struct BezierCoordinateTestTexture : Texture
{
    vec4 compute(mat3 coordinates)
    {
        return vec4(coordinates[2].xy / coordinates[2].z, 0.0, 1.0);
    }
};
)")}})
};

class BezierCoordinateTestGenerator : public kavel::LayerGenerator
{
public:
    BezierCoordinateTestTexture picture;

    kavel::Texture* getTexture() override { return &picture; }
    glm::vec2 getResolution() const override { return {128.0f, 128.0f}; }
    glm::vec2 getSize() const override { return {1.0f, 1.0f}; }

    QIX_CLASS(BezierCoordinateTestGenerator, LayerGenerator)
};

class BezierDrawingTestClasses : public qix::Library
{
public:
    BezierDrawingTestClasses()
    {
        declare<BezierProbeTestTypes>();
        declare<BezierProbeTestVertex>();
        declare<BezierProbeTestStage>();
        declare<nodetest::NodeProbeIncludes>();
        declare<nodetest::NodeProbeVertex>();
        declare<BezierModifierTestProbe>();
        declare<BezierCoordinateTestTexture>();
        declare<BezierCoordinateTestGenerator>();
    }
    juce::String getName() const override { return "BezierDrawingTest"; }
};

class BezierPlacementDrawing : public layertest::LayerTest
{
public:
    static void TearDownTestSuite()
    {
        LayerTest::TearDownTestSuite();
        layerplugintest::stopImageLibraryAsOftenAsStarted();
    }

protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        top.addSubLibrary(new layertest::LayerTestClasses());
        top.addSubLibrary(new BezierDrawingTestClasses());
        ASSERT_NE(layerplugintest::addLayerPluginCountingImageLibraryStarts(top), nullptr);
    }

    // The transformed positions of the 17 × 17 points, row by row, divided
    // through; NaN for a point the target has no pixel for.
    std::vector<glm::vec2> probe(kavel::Transform2d& transform, const glm::vec2& origin, const glm::vec2& extent)
    {
        BezierProbeTestStage stage;
        // A copy of its own: the placement keeps its transform.
        stage.transform.set(qix::Object::castTo<kavel::Transform2d>(transform.clone()), false);
        stage.origin.x.setValue(origin.x);
        stage.origin.y.setValue(origin.y);
        stage.extent.x.setValue(extent.x);
        stage.extent.y.setValue(extent.y);
        BezierProbeTestVertex vertex;
        std::vector<float> quad;
        graphicstest::addInterleavedQuad(quad, -1.0f, -1.0f, 1.0f, 1.0f, {1.0f, 1.0f, 1.0f, 1.0f});
        const std::vector<glm::vec4> pixels =
            sdkshadertest::drawFloatVerticesOn(gpu(), *gpu().getCurrentFunctions(), vertex, stage, probeSide, probeSide,
                                               quad, graphics::PrimitiveType::triangles, nullptr, {});
        std::vector<glm::vec2> positions(static_cast<size_t>(probeSide * probeSide), glm::vec2(NAN));
        for (size_t k = 0; k < pixels.size() && k < positions.size(); ++k)
            positions[k] = glm::vec2(pixels[k]) / pixels[k].z;
        return positions;
    }

    static glm::vec2 probePoint(const glm::vec2& origin, const glm::vec2& extent, int i, int j)
    {
        return origin + extent * glm::vec2(static_cast<float>(i), static_cast<float>(j)) / 16.0f;
    }

    // Every probed position within the tolerance of the reference, relative
    // to the reference's size beyond 1.
    static ::testing::AssertionResult probedNear(const std::vector<glm::vec2>& probed, const glm::vec2& origin,
                                                 const glm::vec2& extent,
                                                 const std::function<glm::vec2(const glm::vec2&)>& reference,
                                                 float tolerance)
    {
        int mismatches = 0;
        ::testing::AssertionResult result = ::testing::AssertionFailure();
        for (int j = 0; j < probeSide; ++j)
            for (int i = 0; i < probeSide; ++i)
            {
                const glm::vec2 p = probePoint(origin, extent, i, j);
                const glm::vec2 expected = reference(p);
                const glm::vec2 seen = probed[static_cast<size_t>(j * probeSide + i)];
                const float scale = std::fmax(1.0f, std::fmax(std::fabs(expected.x), std::fabs(expected.y)));
                if (!(glm::distance(seen, expected) <= tolerance * scale) && ++mismatches <= 4)
                    result << "at (" << p.x << ", " << p.y << ") (" << seen.x << ", " << seen.y << ") for ("
                           << expected.x << ", " << expected.y << "); ";
            }
        if (mismatches == 0)
            return ::testing::AssertionSuccess();
        return result << mismatches << " points differ";
    }

    template <class T>
    T* putPlacement(const char* className)
    {
        const auto made = layerplugintest::makeByName<T>(className);
        if (!made)
            return nullptr;
        single->placement.set(made.get(), true);
        return made.get();
    }
};

// A warped Bezier grid of 4 × 3 points and a warped patch grid of 4 × 4
// points with tangents of their own, unlinked at one point.
void warp(kavel::Bezier2dPlacement& bezier)
{
    bezier.precision.setPrecision(3, 2, false);
    juce::ignoreUnused(bezier.getMatrix());
    bezier.controlPoints.getElement(5)->setPoint({0.4f, 0.6f}, true);
    bezier.controlPoints.getElement(2)->setPoint({0.7f, -0.1f}, true);
    bezier.controlPoints.getElement(11)->setPoint({1.1f, 0.95f}, true);
}

void warp(kavel::BezierPatch2dPlacement& patch)
{
    juce::ignoreUnused(patch.getMatrix());
    kavel::PointWithTangents2d* point = patch.controlPoints.getElement(5);
    point->setPoint({0.4f, 0.25f}, true);
    point->horizontal.positive.setPoint({0.15f, 0.08f}, true);
    point->vertical.linked.setValue(false, true);
    point->vertical.negative.setPoint({0.05f, -0.2f}, true);
    patch.controlPoints.getElement(10)->setPoint({0.7f, 0.75f}, true);
    patch.controlPoints.getElement(10)->vertical.positive.setPoint({-0.1f, 0.12f}, true);
    patch.controlPoints.getElement(15)->setPoint({1.05f, 0.9f}, true);
}

TEST_F(BezierPlacementDrawing, TheSourcesAreRegisteredAndEveryProbeProgramValidates)
{
    for (const char* name : {"PatchGridBased2dTransform", "Bezier2dTransform", "BezierPatch2dTransform"})
    {
        SCOPED_TRACE(name);
        qix::Class* c = qix::findClass(name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getTextAttribute("shaderSourceCodeOrigin"), "Plugins/Layer/Placement/" + juce::String(name));
        const auto found = gpu().getShaderLibrary()->units.find(std::string(name) + ".kglsl");
        ASSERT_NE(found, gpu().getShaderLibrary()->units.end());
        EXPECT_EQ(found->second->source, c->getTextAttribute("shaderSourceCode").toStdString());
    }
    BezierProbeTestVertex vertex;
    const juce::String vertexText = sdkshadertest::generateStage(gpu(), vertex, kglsl::VertexStage);
    ASSERT_TRUE(vertexText.isNotEmpty());
    for (kavel::Transform2d* transform : std::initializer_list<kavel::Transform2d*>{
             new kavel::Bezier2dTransform(), new kavel::BezierPatch2dTransform()})
    {
        SCOPED_TRACE(transform->getClassName());
        BezierProbeTestStage stage;
        stage.transform.set(transform, false);
        const juce::String fragmentText = sdkshadertest::generateStage(gpu(), stage, kglsl::FragmentStage);
        ASSERT_TRUE(fragmentText.isNotEmpty());
        const auto validation =
            glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
        EXPECT_FALSE(fragmentText.contains("pow(")) << "negative bases are raised by multiplication";
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(BezierPlacementDrawing, TheGpuEvaluatesEachWarpAsTheCpuInsideTheSquareAndCarriesItOnBeyond)
{
    const glm::vec2 square(0.0f), squareExtent(1.0f);
    // u and v from −0.5 to 1.5.
    const glm::vec2 beyond(-0.5f), beyondExtent(2.0f);

    const auto bezierHolder = layerplugintest::makeByName<kavel::Bezier2dPlacement>("Bezier2dPlacement");
    ASSERT_NE(bezierHolder.get(), nullptr);
    warp(*bezierHolder);
    const qix::Ref<kavel::Transform2d> bezier = bezierHolder->getTransform2d();
    ASSERT_NE(bezier.get(), nullptr);
    const auto cpu = [](const kavel::Transform2d& t) {
        return [&t](const glm::vec2& p) {
            glm::vec2 q(NAN);
            EXPECT_TRUE(t.transformPosition(p, q));
            return q;
        };
    };
    EXPECT_TRUE(probedNear(probe(*bezier, square, squareExtent), square, squareExtent, cpu(*bezier), 1e-4f));
    // A single surface is one polynomial: beyond the square too.
    EXPECT_TRUE(probedNear(probe(*bezier, beyond, beyondExtent), beyond, beyondExtent, cpu(*bezier), 1e-4f));

    // The largest grid, warped the same way near its corner.
    const auto largestHolder = layerplugintest::makeByName<kavel::Bezier2dPlacement>("Bezier2dPlacement");
    largestHolder->precision.setPrecision(15, 15, true);
    juce::ignoreUnused(largestHolder->getMatrix());
    largestHolder->controlPoints.getElement(17)->setPoint({0.2f, 0.15f}, true);
    largestHolder->controlPoints.getElement(200)->setPoint({0.5f, 0.9f}, true);
    const qix::Ref<kavel::Transform2d> largest = largestHolder->getTransform2d();
    EXPECT_TRUE(probedNear(probe(*largest, square, squareExtent), square, squareExtent, cpu(*largest), 1e-4f));

    const auto patchHolder = layerplugintest::makeByName<kavel::BezierPatch2dPlacement>("BezierPatch2dPlacement");
    ASSERT_NE(patchHolder.get(), nullptr);
    warp(*patchHolder);
    const qix::Ref<kavel::Transform2d> patch = patchHolder->getTransform2d();
    auto* patches = qix::Object::castTo<kavel::BezierPatch2dTransform>(patch.get());
    ASSERT_NE(patches, nullptr);
    EXPECT_TRUE(probedNear(probe(*patch, square, squareExtent), square, squareExtent, cpu(*patch), 1e-4f));
    // Beyond the square the shader carries the edge patches on, where the
    // processor holds to their edges.
    const auto extrapolated = [patches](const glm::vec2& p) {
        const glm::vec2 scaled = p * 3.0f;
        const glm::ivec2 cell(std::clamp(static_cast<int>(scaled.x), 0, 2),
                              std::clamp(static_cast<int>(scaled.y), 0, 2));
        glm::vec2 q(NAN);
        EXPECT_TRUE(patches->evaluatePatch(cell, scaled - glm::vec2(cell), q));
        return q;
    };
    const std::vector<glm::vec2> outside = probe(*patch, beyond, beyondExtent);
    EXPECT_TRUE(probedNear(outside, beyond, beyondExtent, extrapolated, 1e-4f));
    for (const std::vector<glm::vec2>& probed : {outside, probe(*bezier, beyond, beyondExtent)})
        for (const glm::vec2& q : probed)
        {
            ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y)) << "u = -0.5 and the like give defined values";
        }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(BezierPlacementDrawing, TheRenderersVertexModifierMovesVerticesWhereTheCpuWarpDoes)
{
    const auto bezier = layerplugintest::makeByName<kavel::Bezier2dPlacement>("Bezier2dPlacement");
    const auto patch = layerplugintest::makeByName<kavel::BezierPatch2dPlacement>("BezierPatch2dPlacement");
    ASSERT_NE(bezier.get(), nullptr);
    ASSERT_NE(patch.get(), nullptr);
    warp(*bezier);
    warp(*patch);
    nodetest::NodeProbeVertex vertex;
    const juce::String vertexText = sdkshadertest::generateStage(gpu(), vertex, kglsl::VertexStage);
    ASSERT_TRUE(vertexText.isNotEmpty());
    for (kavel::Placement2d* placement :
         {static_cast<kavel::Placement2d*>(bezier.get()), static_cast<kavel::Placement2d*>(patch.get())})
    {
        SCOPED_TRACE(placement->getClassName());
        const qix::Ref<kavel::Transform2d> transform = placement->getTransform2d();
        ASSERT_NE(transform.get(), nullptr);
        kavel::Transform2dVertexModifier modifier;
        modifier.transform.set(transform.get(), false);
        BezierModifierTestProbe probe;
        probe.modifier.set(&modifier, false);
        const juce::String fragmentText = sdkshadertest::generateStage(gpu(), probe, kglsl::FragmentStage);
        ASSERT_TRUE(fragmentText.isNotEmpty());
        const auto validation =
            glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;

        std::vector<float> quad;
        graphicstest::addInterleavedQuad(quad, -1.0f, -1.0f, 1.0f, 1.0f, {1.0f, 1.0f, 1.0f, 1.0f});
        const std::vector<glm::vec4> pixels =
            sdkshadertest::drawFloatVerticesOn(gpu(), *gpu().getCurrentFunctions(), vertex, probe, probeSide, probeSide,
                                               quad, graphics::PrimitiveType::triangles, nullptr, {});
        std::vector<glm::vec2> moved;
        for (const glm::vec4& pixel : pixels)
            moved.emplace_back(pixel);
        ASSERT_EQ(moved.size(), static_cast<size_t>(probeSide * probeSide));
        EXPECT_TRUE(probedNear(
            moved, glm::vec2(0.0f), glm::vec2(1.0f),
            [&](const glm::vec2& p) { return transform->getTransformedPosition(p); }, 1e-4f));
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(BezierPlacementDrawing, AWarpedPatchLayerShowsTheContentWhereTheCpuWarpPutsTheGridsVertices)
{
    constexpr int frameSide = 128;
    compo->processor.resolution.width.setValue(frameSide);
    compo->processor.resolution.height.setValue(frameSide);
    layer->generator.set(new BezierCoordinateTestGenerator(), true);
    auto* placement = putPlacement<kavel::BezierPatch2dPlacement>("BezierPatch2dPlacement");
    ASSERT_NE(placement, nullptr);
    warp(*placement);
    const qix::Ref<kavel::Transform2d> transform = placement->getTransform2d();
    ASSERT_NE(transform.get(), nullptr);

    const std::vector<glm::vec4> read =
        layertest::drawFrame(gpu(), frameSide, frameSide, glm::vec4(0.0f),
                             [&](kavel::GraphicsRenderer& renderer) { layer->render3d(renderer, interpreter); });
    ASSERT_EQ(read.size(), static_cast<size_t>(frameSide * frameSide));
    // Rows from the top.
    const auto seenAt = [&](int column, int row) {
        return read[static_cast<size_t>((frameSide - 1 - row) * frameSide + column)];
    };

    // The renderer's grid has 100 cells a side: every fifth inner vertex,
    // where the content is the vertex's own coordinates. The pixel centre
    // nearest the vertex's image is off it by less than a pixel, which the
    // warp's local linear part carries back into the content.
    int compared = 0, mismatches = 0;
    for (int j = 5; j < 100; j += 5)
        for (int i = 5; i < 100; i += 5)
        {
            const glm::vec2 uv(static_cast<float>(i) / 100.0f, static_cast<float>(j) / 100.0f);
            const glm::vec2 q = transform->getTransformedPosition(uv);
            const glm::vec2 du = (transform->getTransformedPosition(uv + glm::vec2(1e-3f, 0.0f)) - q) / 1e-3f;
            const glm::vec2 dv = (transform->getTransformedPosition(uv + glm::vec2(0.0f, 1e-3f)) - q) / 1e-3f;
            const int column = static_cast<int>(q.x * frameSide);
            const int row = static_cast<int>(q.y * frameSide);
            if (column < 1 || row < 1 || column >= frameSide - 1 || row >= frameSide - 1)
                continue;
            const glm::vec2 centre((static_cast<float>(column) + 0.5f) / frameSide,
                                   (static_cast<float>(row) + 0.5f) / frameSide);
            const glm::vec2 expected = uv + glm::inverse(glm::mat2(du, dv)) * (centre - q);
            const glm::vec4 seen = seenAt(column, row);
            ++compared;
            if (!(glm::distance(glm::vec2(seen), expected) <= 2e-3f) || std::fabs(seen.a - 1.0f) > 1e-4f)
                if (++mismatches <= 5)
                    ADD_FAILURE() << "vertex (" << i << ", " << j << ") at pixel (" << column << ", " << row
                                  << ") shows (" << seen.r << ", " << seen.g << ", " << seen.a << ") for ("
                                  << expected.x << ", " << expected.y << ")";
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(compared, 300);
    // Where the warp pulled the last corner in, the frame is empty beyond it.
    EXPECT_EQ(seenAt(frameSide - 1, frameSide - 1).a, 0.0f);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
