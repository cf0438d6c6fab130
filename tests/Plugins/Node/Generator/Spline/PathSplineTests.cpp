// The path splines on the CPU: a given path flattened into one polyline per
// sub-path with its edges cut, placed by its anchor with y turned upward,
// its tangents and texture coordinates, its primitives with and without
// group ids, and a curve flattened as the framework's iterator flattens it;
// then the text laid out into glyph outlines with its justification, its
// anchor and its wrapping. Glyph outlines differ between fonts: the text
// cases check structure and bounds, not points.

#include "Plugins/Node/Generator/Mesh/MeshTestSupport.h"
#include "Plugins/Node/NodePluginTestSupport.h"
#include "qix/HistorySpaceTestSupport.h"

#include <Plugins/Node/Generator/Spline/JucePathSplineGeometry.h>
#include <Plugins/Node/Generator/Spline/SplineNodeGenerators.h>
#include <Plugins/Node/Generator/Spline/TextSplineGeometry.h>

#include <qix/core/ClassRegistry.h>

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using P = graphics::PrimitiveType;
using Polyline = kavel::JucePathSplineGeometry::Polyline;

// A path spline over the path the test gives it, counting the fills.
class ProbePathSplineGeometry : public kavel::JucePathSplineGeometry
{
public:
    juce::Path source;
    float scale = 1.0f;
    int numFills = 0;

    void buildPath(juce::Path& path) override
    {
        ++numFills;
        path = source;
    }
    float getScale() const override { return scale; }

    QIX_CLASS(ProbePathSplineGeometry, JucePathSplineGeometry)
};

class PathSplineTestLibrary : public qix::Library
{
public:
    PathSplineTestLibrary() { declare<ProbePathSplineGeometry>(); }
    ~PathSplineTestLibrary() override { removeEverything(); }
    juce::String getName() const override { return "PathSplineTest"; }
};

class PathSpline : public nodeplugintest::NodePluginTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new PathSplineTestLibrary(); }

    qix::Ref<ProbePathSplineGeometry> make(const juce::Path& source)
    {
        qix::Ref<ProbePathSplineGeometry> g =
            plugintest::makeByName<ProbePathSplineGeometry>("ProbePathSplineGeometry");
        EXPECT_TRUE(g);
        if (g)
            g->source = source;
        return g;
    }
};

// A closed square of side 2 path units, its top-left corner at the path's origin.
juce::Path pathSquare()
{
    juce::Path path;
    path.startNewSubPath(0.0f, 0.0f);
    path.lineTo(2.0f, 0.0f);
    path.lineTo(2.0f, 2.0f);
    path.lineTo(0.0f, 2.0f);
    path.closeSubPath();
    return path;
}

std::vector<glm::vec2> pointsOf(const Polyline& polyline)
{
    std::vector<glm::vec2> points;
    for (const auto& point : polyline.points)
        points.push_back(point.position);
    return points;
}

std::vector<uint32_t> pathRun(uint32_t first, uint32_t count)
{
    std::vector<uint32_t> list(count);
    std::iota(list.begin(), list.end(), first);
    return list;
}

void expectNear2(const glm::vec2& actual, const glm::vec2& expected, float tolerance, size_t index)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "point " << index;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "point " << index;
}

glm::vec2 pathUnit(const glm::vec2& v)
{
    const float l = glm::length(v);
    return l > 0.0f ? v / l : glm::vec2(0.0f);
}

// The bounds of every vertex the geometry built before its primitives.
struct PathBounds
{
    glm::vec2 low{std::numeric_limits<float>::max()};
    glm::vec2 high{std::numeric_limits<float>::lowest()};
    glm::vec2 size() const { return high - low; }
    glm::vec2 centre() const { return (high + low) * 0.5f; }
};

PathBounds boundsOf(const kavel::JucePathSplineGeometry& g)
{
    PathBounds b;
    for (const Polyline& polyline : g.getPolylines())
        for (const auto& point : polyline.points)
        {
            b.low = glm::min(b.low, point.position);
            b.high = glm::max(b.high, point.position);
        }
    return b;
}
} // namespace

TEST_F(PathSpline, TheSquareIsOneClosedPolylinePlacedByItsAnchorAndCutByMaxDistance)
{
    struct Case
    {
        const char* what;
        double maxDistance;
        glm::vec2 anchor;
        std::vector<glm::vec2> points;
    };
    const Case cases[] = {
        {"centred, each side cut in two",
         1.0,
         {0.5f, 0.5f},
         {{-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}}},
        {"no cut at 0", 0.0, {0.5f, 0.5f}, {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}, {-1, 1}}},
        {"no cut where the sides are short enough", 2.0, {0.5f, 0.5f}, {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}, {-1, 1}}},
        {"the bottom-left corner on the origin", 0.0, {0.0f, 0.0f}, {{0, 2}, {2, 2}, {2, 0}, {0, 0}, {0, 2}}},
        {"the top-right corner on the origin", 0.0, {1.0f, 1.0f}, {{-2, 0}, {0, 0}, {0, -2}, {-2, -2}, {-2, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto g = make(pathSquare());
        ASSERT_TRUE(g);
        g->maxDistance.setValue(c.maxDistance, true);
        g->anchor.setPoint(c.anchor, true);
        g->ensureUpToDate();
        ASSERT_EQ(g->getPolylines().size(), 1u);
        const Polyline& polyline = g->getPolylines()[0];
        EXPECT_TRUE(polyline.closed);
        EXPECT_EQ(pointsOf(polyline), c.points) << "the path's downward y turned upward";
        EXPECT_FLOAT_EQ(polyline.length, 8.0f);
        const auto n = static_cast<uint32_t>(c.points.size());
        EXPECT_EQ(meshtest::strips(meshtest::indices(*g, "PathSpline", P::lineStrip)),
                  std::vector<std::vector<uint32_t>>{pathRun(0, n)});
        EXPECT_EQ(meshtest::indices(*g, "Path Dots", P::points), pathRun(0, n - 1)) << "without the repeated point";
        EXPECT_EQ(g->getNumVertices(), n) << "a closed strip adds no ends";
    }
}

TEST_F(PathSpline, SubPathsShareOnePrimitiveOrGetOneEachWithGroupIds)
{
    juce::Path path = pathSquare();
    path.startNewSubPath(4.0f, 0.0f);
    path.lineTo(6.0f, 0.0f);
    const auto g = make(path);
    ASSERT_TRUE(g);
    g->maxDistance.setValue(0.0, true);
    const std::vector<std::pair<juce::String, int32_t>> shared = {
        {"PathSpline", P::lineStripAdjacency}, {"PathSpline", P::lineStrip}, {"Path Dots", P::points}};
    EXPECT_EQ(meshtest::primitiveList(*g), shared);
    ASSERT_EQ(g->getPolylines().size(), 2u);
    EXPECT_FALSE(g->getPolylines()[1].closed);
    const std::vector<std::vector<uint32_t>> strips = {pathRun(0, 5), pathRun(5, 2)};
    EXPECT_EQ(meshtest::strips(meshtest::indices(*g, "PathSpline", P::lineStrip)), strips);
    std::vector<uint32_t> dots = pathRun(0, 4);
    dots.push_back(5);
    dots.push_back(6);
    EXPECT_EQ(meshtest::indices(*g, "Path Dots", P::points), dots);

    g->enableGroupId.setValue(true, true);
    const std::vector<std::pair<juce::String, int32_t>> grouped = {
        {"PathSpline", P::lineStripAdjacency}, {"PathSpline", P::lineStrip}, {"PathSpline", P::lineStripAdjacency},
        {"PathSpline", P::lineStrip},          {"Path Dots", P::points},     {"Path Dots", P::points}};
    EXPECT_EQ(meshtest::primitiveList(*g), grouped);
    const auto& primitives = g->getPrimitives();
    const auto listOf = [&](int i) {
        const auto& buffer = primitives[i]->indexBuffer;
        return std::vector<uint32_t>(buffer.getData(), buffer.getData() + buffer.getNumElements());
    };
    EXPECT_EQ(listOf(1), pathRun(0, 5));
    EXPECT_EQ(listOf(3), pathRun(5, 2));
    EXPECT_EQ(listOf(4), pathRun(0, 4));
    EXPECT_EQ(listOf(5), pathRun(5, 2));
    EXPECT_EQ(g->numFills, 1) << "the members re-flatten the same path";
}

TEST_F(PathSpline, AnEmptyPathGivesNoVertexAndEmptyPrimitivesOrNoneWithGroupIds)
{
    const auto g = make(juce::Path());
    ASSERT_TRUE(g);
    g->ensureUpToDate();
    EXPECT_EQ(g->getNumVertices(), 0u);
    EXPECT_TRUE(g->getPolylines().empty());
    const std::vector<std::pair<juce::String, int32_t>> shared = {
        {"PathSpline", P::lineStripAdjacency}, {"PathSpline", P::lineStrip}, {"Path Dots", P::points}};
    EXPECT_EQ(meshtest::primitiveList(*g), shared);
    for (int i = 0; i < g->getPrimitives().size(); ++i)
        EXPECT_EQ(g->getPrimitives()[i]->indexBuffer.getNumElements(), 0u) << i;
    g->enableGroupId.setValue(true, true);
    g->ensureUpToDate();
    EXPECT_TRUE(meshtest::primitiveList(*g).empty());
}

TEST_F(PathSpline, TangentsFollowTheNeighboursTimesTheLengthAndTextureCoordinatesTheWalk)
{
    juce::Path path = pathSquare();
    path.startNewSubPath(0.0f, 4.0f);
    path.lineTo(3.0f, 4.0f);
    // A sub-path of no length: its points have no direction.
    path.startNewSubPath(5.0f, 5.0f);
    path.lineTo(5.0f, 5.0f);
    const auto g = make(path);
    ASSERT_TRUE(g);
    g->ensureUpToDate();
    const auto& polylines = g->getPolylines();
    ASSERT_EQ(polylines.size(), 3u);
    EXPECT_FLOAT_EQ(polylines[0].length, 8.0f);
    EXPECT_FLOAT_EQ(polylines[1].length, 3.0f);
    EXPECT_FLOAT_EQ(polylines[2].length, 0.0f);
    const auto& positions = *g->getPositions();
    const auto& tangents = *g->getTangents();
    const auto& bitangents = *g->getBitangents();
    const auto& texCoords = *g->getTexCoords();
    const auto& normals = *g->getNormals();
    const float total = 11.0f;
    float walked = 0.0f;
    size_t v = 0;
    for (const Polyline& polyline : polylines)
    {
        const auto& p = polyline.points;
        const size_t n = p.size();
        float along = 0.0f;
        for (size_t i = 0; i < n; ++i, ++v)
        {
            SCOPED_TRACE(v);
            glm::vec2 expected;
            if (i > 0 && i + 1 < n)
                expected = pathUnit(p[i + 1].position - p[i - 1].position);
            else if (polyline.closed)
                expected = pathUnit(p[1].position - p[n - 2].position);
            else
                expected =
                    i == 0 ? pathUnit(p[1].position - p[0].position) : pathUnit(p[i].position - p[i - 1].position);
            expected *= polyline.length;
            if (i > 0)
            {
                const float edge = glm::distance(p[i].position, p[i - 1].position);
                along += edge;
                walked += edge;
            }
            EXPECT_EQ(positions[v], glm::vec3(p[i].position, 0.0f));
            EXPECT_EQ(normals[v], glm::vec3(0.0f, 0.0f, 1.0f));
            expectNear2(glm::vec2(tangents[v]), expected, 1e-5f, v);
            EXPECT_EQ(tangents[v].z, 0.0f);
            const glm::vec3 bitangent = polyline.length > 0.0f
                                            ? glm::normalize(glm::cross(glm::vec3(0, 0, 1), tangents[v]))
                                            : glm::vec3(0.0f, 1.0f, 0.0f);
            EXPECT_NEAR(glm::distance(bitangents[v], bitangent), 0.0f, 1e-6f);
            EXPECT_NEAR(texCoords[v].x, walked / total, 1e-6f) << "u: the walk over all polylines";
            EXPECT_NEAR(texCoords[v].y, polyline.length > 0.0f ? along / polyline.length : 0.0f, 1e-6f)
                << "v: the walk along its own";
        }
    }
    // The first corner's tangent runs from the last edge's start to the first's end.
    expectNear2(glm::vec2(tangents[0]), glm::normalize(glm::vec2(1.0f, 1.0f)) * 8.0f, 1e-5f, 0);
    EXPECT_EQ(tangents[v - 1], glm::vec3(0.0f)) << "a point alone keeps no tangent";
}

TEST_F(PathSpline, ACubicIsFlattenedWithinItsToleranceAsTheFrameworksIteratorDoesIt)
{
    juce::Path path;
    path.startNewSubPath(0.0f, 0.0f);
    path.cubicTo(10.0f, 40.0f, 60.0f, -30.0f, 80.0f, 20.0f);
    struct Case
    {
        float scale;
        double maxDeviation;
    };
    for (const Case c : {Case{1.0f, 0.6}, Case{0.5f, 0.6}, Case{1.0f, 0.05}})
    {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", maxDeviation " << c.maxDeviation);
        const auto g = make(path);
        ASSERT_TRUE(g);
        g->scale = c.scale;
        g->maxDistance.setValue(0.0, true);
        g->maxDeviation.setValue(c.maxDeviation, true);
        g->anchor.setPoint({0.0f, 0.0f}, true);
        g->ensureUpToDate();
        ASSERT_EQ(g->getPolylines().size(), 1u);
        const std::vector<glm::vec2> points = pointsOf(g->getPolylines()[0]);

        // The peer: the same tolerance in path units.
        const auto tolerance = static_cast<float>(c.maxDeviation / c.scale);
        const juce::Rectangle<float> bounds = path.getBounds();
        std::vector<glm::vec2> peer;
        juce::PathFlatteningIterator it(path, juce::AffineTransform(), tolerance);
        const auto place = [&](float x, float y) {
            return glm::vec2((x - bounds.getX()) * c.scale, (bounds.getHeight() - (y - bounds.getY())) * c.scale);
        };
        while (it.next())
        {
            if (peer.empty())
                peer.push_back(place(it.x1, it.y1));
            peer.push_back(place(it.x2, it.y2));
        }
        EXPECT_EQ(points, peer);
        EXPECT_GT(points.size(), 4u);

        // Every point of the curve lies within maxDeviation (in metres) of the polyline.
        float worst = 0.0f;
        for (int k = 0; k <= 2000; ++k)
        {
            const float t = static_cast<float>(k) / 2000.0f;
            const float u = 1.0f - t;
            const glm::vec2 q = u * u * u * glm::vec2(0, 0) + 3 * u * u * t * glm::vec2(10, 40)
                                + 3 * u * t * t * glm::vec2(60, -30) + t * t * t * glm::vec2(80, 20);
            const glm::vec2 onCurve = place(q.x, q.y);
            float nearest = std::numeric_limits<float>::max();
            for (size_t i = 1; i < points.size(); ++i)
            {
                const glm::vec2 a = points[i - 1];
                const glm::vec2 d = points[i] - a;
                const float along = std::clamp(glm::dot(onCurve - a, d) / glm::dot(d, d), 0.0f, 1.0f);
                nearest = std::min(nearest, glm::distance(onCurve, a + along * d));
            }
            worst = std::max(worst, nearest);
        }
        EXPECT_LE(worst, static_cast<float>(c.maxDeviation));
    }
}

TEST_F(PathSpline, ThePathIsFilledAgainOnlyWhenMarkedDirty)
{
    const auto g = make(pathSquare());
    ASSERT_TRUE(g);
    g->ensureUpToDate();
    EXPECT_EQ(g->numFills, 1);
    EXPECT_FALSE(g->isPathDirty());
    g->maxDistance.setValue(0.5, true);
    g->maxDeviation.setValue(0.1, true);
    g->anchor.setPoint({0.0f, 0.0f}, true);
    EXPECT_EQ(g->getNumPoints(), 16u) << "re-flattened: sides cut in four";
    EXPECT_EQ(g->numFills, 1);
    g->source = juce::Path();
    g->setPathDirty();
    EXPECT_EQ(g->getNumPoints(), 0u);
    EXPECT_EQ(g->numFills, 2);
}

TEST_F(PathSpline, AVeryFinePathIsCutAtTheMostPointsABuildLaysOut)
{
    juce::Path path;
    path.startNewSubPath(0.0f, 0.0f);
    path.lineTo(1.0e6f, 0.0f);
    const auto g = make(path);
    ASSERT_TRUE(g);
    g->maxDistance.setValue(0.01, true);
    g->ensureUpToDate();
    ASSERT_EQ(g->getPolylines().size(), 1u);
    EXPECT_EQ(g->getPolylines()[0].points.size(), kavel::JucePathSplineGeometry::maximumPathPoints);
}

// --- text ------------------------------------------------------------------------------------------

using TextSpline = nodeplugintest::NodePluginTest;

TEST_F(TextSpline, TheDefaultWordIsOneClosedPolylinePerGlyphContourAboutAMetreTallAroundTheOrigin)
{
    const qix::Ref<kavel::TextSplineGeometry> text =
        plugintest::makeByName<kavel::TextSplineGeometry>("TextSplineGeometry");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text.getValue(), "KAVEL");
    EXPECT_EQ(text->font.size.getValue(), 12);
    EXPECT_EQ(text->maxLineWidth.getValue(), 15.0);
    EXPECT_EQ(text->justification.getValue(), qix::Justification::centred);
    EXPECT_EQ(text->anchor.getPoint(), glm::vec2(0.5f));
    EXPECT_FLOAT_EQ(text->getScale(), 1.0f / 12.0f);
    text->ensureUpToDate();
    const auto& polylines = text->getPolylines();
    // K, V, E and L have one contour each, A two (with Liberation Sans).
    EXPECT_EQ(polylines.size(), 6u) << text->createLayoutFont().getTypefaceName();
    for (const Polyline& polyline : polylines)
    {
        EXPECT_TRUE(polyline.closed);
        EXPECT_GE(polyline.points.size(), 4u);
    }
    const PathBounds b = boundsOf(*text);
    // The capitals' height over the font's line height of 12 units.
    EXPECT_GT(b.size().y, 0.5f);
    EXPECT_LT(b.size().y, 1.0f);
    EXPECT_GT(b.size().x, b.size().y);
    EXPECT_NEAR(b.centre().x, 0.0f, 0.05f);
    EXPECT_NEAR(b.centre().y, 0.0f, 0.05f);
    EXPECT_EQ(text->getNumLayouts(), 1);
}

TEST_F(TextSpline, EachJustificationHasItsFlagsAndItsAnchor)
{
    struct Case
    {
        int64_t value;
        int flags;
        glm::vec2 anchor;
    };
    const Case cases[] = {
        {qix::Justification::centred, 36, {0.5f, 0.5f}},      {qix::Justification::centredLeft, 33, {0.0f, 0.5f}},
        {qix::Justification::centredRight, 34, {1.0f, 0.5f}}, {qix::Justification::topLeft, 9, {0.0f, 1.0f}},
        {qix::Justification::centredTop, 12, {0.5f, 1.0f}},   {qix::Justification::topRight, 10, {1.0f, 1.0f}},
        {qix::Justification::bottomLeft, 17, {0.0f, 0.0f}},   {qix::Justification::centredBottom, 20, {0.5f, 0.0f}},
        {qix::Justification::bottomRight, 18, {1.0f, 0.0f}},
    };
    const qix::Ref<kavel::TextSplineGeometry> text =
        plugintest::makeByName<kavel::TextSplineGeometry>("TextSplineGeometry");
    ASSERT_TRUE(text);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(kavel::TextSplineGeometry::getJustificationFlags(c.value), c.flags);
        text->justification.setValue(c.value);
        EXPECT_EQ(text->anchor.getPoint(), c.anchor);
        text->ensureUpToDate();
        // The anchor's point of the text's bounds is on the origin.
        const PathBounds b = boundsOf(*text);
        const glm::vec2 at = b.low + b.size() * c.anchor;
        EXPECT_NEAR(at.x, 0.0f, 0.05f);
        EXPECT_NEAR(at.y, 0.0f, 0.05f);
    }
    EXPECT_EQ(kavel::TextSplineGeometry::getJustificationFlags(42), 36) << "outside the enumeration: centred";
}

TEST_F(TextSpline, TheJustificationMovesTheAnchorWithoutAnUndoStepAndAHandSetAnchorStaysUntilTheNext)
{
    startServices();
    historytest::HistorySpace space("text");
    historytest::DiscardingProcessor sink;
    program->rendering()->addObjectSpace(&space);
    auto* text = static_cast<kavel::TextSplineGeometry*>(qix::findClass("TextSplineGeometry")->createObject());
    space.setRootObject(text, true);
    space.enableTransactions(&sink);
    text->ensureUpToDate();
    const int layouts = text->getNumLayouts();
    {
        meshtest::VolatileWriteLog log(text->anchor);
        text->justification.setValue(qix::Justification::topLeft);
        EXPECT_EQ(text->anchor.getPoint(), glm::vec2(0.0f, 1.0f));
        ASSERT_FALSE(log.writes.empty());
        EXPECT_TRUE(std::all_of(log.writes.begin(), log.writes.end(), [](bool v) { return v; }))
            << "the anchor follows inside a volatile edit";
    }
    text->ensureUpToDate();
    EXPECT_EQ(text->getNumLayouts(), layouts + 1) << "laid out again";
    EXPECT_NEAR(boundsOf(*text).high.y, 0.0f, 0.05f) << "hanging from the origin by its top";

    text->anchor.setPoint({0.25f, 0.75f}, true);
    text->text.setValue("KAVEL KAVEL");
    text->font.size.setValue(24, true);
    text->ensureUpToDate();
    EXPECT_EQ(text->anchor.getPoint(), glm::vec2(0.25f, 0.75f)) << "kept until the justification changes";
    text->justification.setValue(qix::Justification::bottomRight);
    EXPECT_EQ(text->anchor.getPoint(), glm::vec2(1.0f, 0.0f));
    program->rendering()->removeObjectSpace(&space);
}

TEST_F(TextSpline, ASavedTextLoadsBackWithItsJustificationAndItsHandSetAnchor)
{
    const qix::Ref<kavel::TextSplineGeometry> text =
        plugintest::makeByName<kavel::TextSplineGeometry>("TextSplineGeometry");
    ASSERT_TRUE(text);
    text->justification.setValue(qix::Justification::topLeft);
    text->anchor.setPoint({0.25f, 0.75f}, true);
    text->text.setValue("KAVEL\nKAVEL");
    const qix::StatePtr saved = text->exportToState(false);
    ASSERT_NE(saved, nullptr);
    const qix::Ref<kavel::TextSplineGeometry> again =
        plugintest::makeByName<kavel::TextSplineGeometry>("TextSplineGeometry");
    qix::ExecutionContext context;
    ASSERT_TRUE(again->loadFromState(context, *saved));
    EXPECT_EQ(again->justification.getValue(), qix::Justification::topLeft);
    EXPECT_EQ(again->text.getValue(), "KAVEL\nKAVEL");
    EXPECT_EQ(again->anchor.getPoint(), glm::vec2(0.25f, 0.75f)) << saved->toText();
    again->justification.setValue(qix::Justification::centredRight);
    EXPECT_EQ(again->anchor.getPoint(), glm::vec2(1.0f, 0.5f)) << "a change after loading moves it";

    // The same through the generator, whose members they are.
    const qix::Ref<kavel::TextNodeGenerator> generator =
        plugintest::makeByName<kavel::TextNodeGenerator>("TextNodeGenerator");
    ASSERT_TRUE(generator);
    auto* shown = qix::Object::castTo<kavel::TextSplineGeometry>(generator->getGeometryObject(true));
    ASSERT_NE(shown, nullptr);
    shown->justification.setValue(qix::Justification::bottomLeft);
    shown->anchor.setPoint({0.5f, 0.25f}, true);
    const qix::StatePtr stored = generator->exportToState(false);
    ASSERT_NE(stored, nullptr);
    const qix::Ref<kavel::TextNodeGenerator> loaded =
        plugintest::makeByName<kavel::TextNodeGenerator>("TextNodeGenerator");
    ASSERT_TRUE(loaded->loadFromState(context, *stored));
    auto* loadedText = qix::Object::castTo<kavel::TextSplineGeometry>(loaded->getGeometryObject(true));
    ASSERT_NE(loadedText, nullptr);
    EXPECT_EQ(loadedText->justification.getValue(), qix::Justification::bottomLeft);
    EXPECT_EQ(loadedText->anchor.getPoint(), glm::vec2(0.5f, 0.25f)) << stored->toText();
}

TEST_F(TextSpline, ALineWiderThanTheMaximumWrapsAndAnEmptyTextGivesNothing)
{
    const qix::Ref<kavel::TextSplineGeometry> text =
        plugintest::makeByName<kavel::TextSplineGeometry>("TextSplineGeometry");
    ASSERT_TRUE(text);
    text->text.setValue("KAVEL KAVEL");
    text->maxLineWidth.setValue(100.0, true);
    text->ensureUpToDate();
    const PathBounds oneLine = boundsOf(*text);
    const size_t contours = text->getPolylines().size();
    // Room for one word only: 12 font units per metre of line.
    text->maxLineWidth.setValue(oneLine.size().x * 0.75, true);
    text->ensureUpToDate();
    const PathBounds twoLines = boundsOf(*text);
    EXPECT_EQ(text->getPolylines().size(), contours);
    EXPECT_LT(twoLines.size().x, oneLine.size().x * 0.75f);
    EXPECT_NEAR(twoLines.size().y - oneLine.size().y, 1.0f, 0.25f) << "a second line, about a line lower";

    text->text.setValue("");
    text->ensureUpToDate();
    EXPECT_EQ(text->getNumVertices(), 0u);
    EXPECT_EQ(meshtest::indices(*text, "PathSpline", P::lineStrip), std::vector<uint32_t>());
    EXPECT_EQ(meshtest::indices(*text, "Path Dots", P::points), std::vector<uint32_t>());
}

TEST_F(TextSpline, ADeviationAloneReflattensWithoutLayingTheTextOutAgain)
{
    const qix::Ref<kavel::TextSplineGeometry> text =
        plugintest::makeByName<kavel::TextSplineGeometry>("TextSplineGeometry");
    ASSERT_TRUE(text);
    const uint64_t coarse = text->getNumPoints();
    EXPECT_EQ(text->getNumLayouts(), 1);
    text->maxDistance.setValue(0.0, true);
    text->maxDeviation.setValue(0.001, true);
    const uint64_t fine = text->getNumPoints();
    EXPECT_GT(fine, 0u);
    EXPECT_NE(fine, coarse);
    EXPECT_EQ(text->getNumLayouts(), 1);
    text->text.setValue("KAV");
    text->ensureUpToDate();
    EXPECT_EQ(text->getNumLayouts(), 2);
}

TEST_F(TextSpline, TheGeneratorShowsTheGeometrysMembersButTheAnchor)
{
    const qix::Ref<kavel::TextNodeGenerator> generator =
        plugintest::makeByName<kavel::TextNodeGenerator>("TextNodeGenerator");
    ASSERT_TRUE(generator);
    auto* geometry = qix::Object::castTo<kavel::TextSplineGeometry>(generator->getGeometryObject(true));
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(generator->getVariableByName("anchor"), &geometry->anchor);
    EXPECT_FALSE(generator->isVariableVisible(&geometry->anchor));
    for (const char* name : {"maxDeviation", "maxDistance", "maxLineWidth", "text", "font", "justification"})
        EXPECT_TRUE(generator->isVariableVisible(generator->getVariableByName(name))) << name;
    // Edited through the generator, the justification still moves the anchor.
    geometry->justification.setValue(qix::Justification::topRight);
    EXPECT_EQ(geometry->anchor.getPoint(), glm::vec2(1.0f, 1.0f));
}
} // namespace KAVEL_TEST_UNIT
} // namespace
