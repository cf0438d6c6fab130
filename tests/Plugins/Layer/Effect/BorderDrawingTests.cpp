// The border effect drawn by the layer fixture around a layer placed on the
// middle of the target, against a rasterisation of its band on the CPU.
#include "Plugins/Layer/Effect/EffectTestSupport.h"

#include <array>
#include <cmath>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using effecttest::Rgba;

const Rgba white{255, 255, 255, 255};
const Rgba red{255, 0, 0, 255};
const Rgba clear{0, 0, 0, 0};

using Quad = std::array<glm::vec2, 4>;

float cross(const glm::vec2& a, const glm::vec2& b)
{
    return a.x * b.y - a.y * b.x;
}

// Whether the point lies inside the convex quad, and how far from its edges.
bool insideQuad(const Quad& q, const glm::vec2& p, float& edgeDistance)
{
    int positive = 0, negative = 0;
    edgeDistance = 1e9f;
    for (size_t i = 0; i < 4; ++i)
    {
        const glm::vec2 a = q[i], b = q[(i + 1) % 4];
        const float c = cross(b - a, p - a);
        positive += c > 0.0f;
        negative += c < 0.0f;
        const glm::vec2 ab = b - a;
        const float len2 = glm::dot(ab, ab);
        const float t = len2 > 0.0f ? glm::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
        edgeDistance = std::min(edgeDistance, glm::length(p - (a + t * ab)));
    }
    return positive == 0 || negative == 0;
}

// The band's quads and the layer's, in target pixels, laid out as the border
// lays them: each side's thickness along the placed edges' directions.
struct BandReference
{
    std::vector<Quad> bands;
    Quad layerQuad;

    BandReference(const glm::mat3& h, const std::array<float, 4>& tblr, float centering, float side)
    {
        const auto at = [&](float x, float y) { return kavel::applyHomography(h, {x, y}) * side; };
        const glm::vec2 p00 = at(0, 0), p10 = at(1, 0), p01 = at(0, 1), p11 = at(1, 1);
        const glm::vec2 ux = glm::normalize(p10 - p00), uy = glm::normalize(p01 - p00);
        const float t = tblr[0] * side, b = tblr[1] * side, l = tblr[2] * side, r = tblr[3] * side;
        const float in = 0.5f - 0.5f * centering, out = 1.0f - in;
        const glm::vec2 iTL = p00 + ux * l * in + uy * t * in, iTR = p10 - ux * r * in + uy * t * in;
        const glm::vec2 iBR = p11 - ux * r * in - uy * b * in, iBL = p01 + ux * l * in - uy * b * in;
        const glm::vec2 oTL = p00 - ux * l * out - uy * t * out, oTR = p10 + ux * r * out - uy * t * out;
        const glm::vec2 oBR = p11 + ux * r * out + uy * b * out, oBL = p01 - ux * l * out + uy * b * out;
        if (t > 0)
            bands.push_back({oTL, oTR, iTR, iTL});
        if (r > 0)
            bands.push_back({oTR, oBR, iBR, iTR});
        if (b > 0)
            bands.push_back({oBR, oBL, iBL, iBR});
        if (l > 0)
            bands.push_back({oBL, oTL, iTL, iBL});
        layerQuad = {p00, p10, p11, p01};
    }

    // The expected colour, or false where the pixel's centre lies too near
    // an edge to tell.
    bool expected(int x, int y, Rgba& colour) const
    {
        const glm::vec2 p(x + 0.5f, y + 0.5f);
        float d = 0.0f;
        bool inBand = false;
        for (const Quad& q : bands)
        {
            const bool in = insideQuad(q, p, d);
            if (d < 0.2f)
                return false;
            inBand = inBand || in;
        }
        const bool inLayer = insideQuad(layerQuad, p, d);
        if (d < 0.2f)
            return false;
        colour = inBand ? white : inLayer ? red : clear;
        return true;
    }
};

class BorderDrawing : public effecttest::EffectDrawing
{
protected:
    void SetUp() override
    {
        EffectDrawing::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        placeLayer(middleSquare());
        border = addEffect<kavel::BorderLayerRendererEffect>();
        ASSERT_NE(border, nullptr);
    }

    void setThickness(const std::array<float, 4>& tblr)
    {
        kavel::BorderParameters& t = border->getGeometry().thickness;
        t.link.setValue(qix::FrameSidesLink::none);
        t.top.setValue(tblr[0], true);
        t.bottom.setValue(tblr[1], true);
        t.left.setValue(tblr[2], true);
        t.right.setValue(tblr[3], true);
    }

    kavel::BorderLayerRendererEffect* border = nullptr;
};

TEST_F(BorderDrawing, BandsLieWhereTheCentringAndThePlacedEdgesPutThem)
{
    struct Case
    {
        const char* name;
        float turn;
        std::array<float, 4> pixels; // top, bottom, left, right
        float centering;
    };
    const Case cases[] = {
        {"centred", 0.0f, {4, 4, 4, 4}, 0.0f},        {"wholly outside", 0.0f, {4, 4, 4, 4}, 1.0f},
        {"wholly inside", 0.0f, {4, 4, 4, 4}, -1.0f}, {"no top band", 0.0f, {0, 4, 4, 4}, 0.0f},
        {"unequal sides", 0.0f, {2, 6, 3, 5}, 0.5f},  {"turned placement", 0.5235988f, {4, 4, 4, 4}, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const glm::mat3 h = middleSquare(c.turn);
        placeLayer(h);
        std::array<float, 4> fractions{};
        for (size_t i = 0; i < 4; ++i)
            fractions[i] = c.pixels[i] / static_cast<float>(side);
        setThickness(fractions);
        border->getGeometry().centering.setValue(c.centering, true);
        const std::vector<Rgba> pixels = renderLayer();
        const BandReference reference(h, fractions, c.centering, static_cast<float>(side));
        int mismatches = 0, compared = 0, whites = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                Rgba expected;
                if (!reference.expected(x, y, expected))
                    continue;
                ++compared;
                whites += expected == white;
                if (at(pixels, x, y) != expected && ++mismatches <= 5)
                    ADD_FAILURE() << "at " << x << ", " << y << ": " << at(pixels, x, y)[0] << " "
                                  << at(pixels, x, y)[1] << " " << at(pixels, x, y)[2] << " " << at(pixels, x, y)[3]
                                  << ", expected " << expected[0] << " " << expected[1] << " " << expected[2] << " "
                                  << expected[3];
            }
        EXPECT_EQ(mismatches, 0);
        EXPECT_GT(compared, side * side / 2);
        EXPECT_GT(whites, 0);
    }
}

TEST_F(BorderDrawing, TheDefaultIsAOnePixelWhiteFrameOnTheLayersEdge)
{
    EXPECT_TRUE(border->getGeometry().thickness.top.isWaiting()) << "one pixel, until the canvas is known";
    const std::vector<Rgba> pixels = renderLayer();
    EXPECT_NEAR(border->getGeometry().thickness.top.getValue(), 1.0 / side, 1e-9);
    EXPECT_NEAR(border->getGeometry().thickness.left.getValue(), 1.0 / side, 1e-9);
    // The layer covers 16..47; each edge line is one pixel wide, on one side
    // or the other of the edge, with the layer and the background beyond.
    const int mid = side / 2;
    const auto isWhite = [&](int x, int y) { return at(pixels, x, y) == white; };
    EXPECT_NE(isWhite(mid, 15), isWhite(mid, 16)) << "top";
    EXPECT_NE(isWhite(mid, 47), isWhite(mid, 48)) << "bottom";
    EXPECT_NE(isWhite(15, mid), isWhite(16, mid)) << "left";
    EXPECT_NE(isWhite(47, mid), isWhite(48, mid)) << "right";
    EXPECT_EQ(at(pixels, mid, 14), clear);
    EXPECT_EQ(at(pixels, mid, 17), red);
    EXPECT_EQ(at(pixels, 14, mid), clear);
    EXPECT_EQ(at(pixels, 46, mid), red);
    EXPECT_EQ(at(pixels, mid, mid), red);
}

TEST_F(BorderDrawing, TheGeometryIsRebuiltOnlyWhenItsParametersOrThePlacementChange)
{
    setThickness({0.0f, 0.1f, 0.1f, 0.1f});
    kavel::BorderEdgesGeometry& geometry = border->getGeometry();
    renderLayer();
    EXPECT_EQ(geometry.getNumVertices(), 8u);
    ASSERT_EQ(geometry.getPrimitives().size(), 1);
    const kavel::GeometryPrimitive* strip = geometry.getPrimitives()[0];
    EXPECT_EQ(strip->getName(), "Borders");
    EXPECT_EQ(strip->type.getValue(), graphics::PrimitiveType::triangleStrip);
    EXPECT_EQ(strip->getNumBasePrimitives(), 6u) << "three quads of two triangles";
    const uint64_t builds = geometry.getNumBuilds();
    EXPECT_GE(builds, 1u);
    renderLayer();
    renderLayer();
    EXPECT_EQ(geometry.getNumBuilds(), builds) << "a still layer builds once";

    struct Step
    {
        const char* name;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"centering", [&] { geometry.centering.setValue(0.5, true); }},
        {"thickness", [&] { geometry.thickness.top.setValue(0.05, true); }},
        {"placement", [&] { placeLayer(middleSquare(0.3f)); }},
    };
    uint64_t expected = builds;
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        s.change();
        renderLayer();
        EXPECT_EQ(geometry.getNumBuilds(), ++expected);
    }
    ASSERT_EQ(geometry.getPrimitives().size(), 1);
    EXPECT_EQ(geometry.getPrimitives()[0]->getNumBasePrimitives(), 8u) << "the top band is back";
}

// Unloaded, the effect gives its geometry's buffers back to the context;
// loaded and drawn again, it draws the same band.
TEST_F(BorderDrawing, UnloadingGivesTheGeometrysBuffersBack)
{
    setThickness({0.1f, 0.1f, 0.1f, 0.1f});
    const std::vector<Rgba> before = renderLayer();
    graphics::GLBufferManager& buffers = gpu().getBufferManager();
    const size_t drawn = buffers.getNumBuffers();
    if (!border->isLoaded())
        border->preload(single->getEngine());
    ASSERT_TRUE(border->isLoaded());
    border->unload(false);
    EXPECT_LT(buffers.getNumBuffers(), drawn);
    ASSERT_TRUE(border->activate());
    EXPECT_EQ(renderLayer(), before);
    EXPECT_EQ(buffers.getNumBuffers(), drawn);
}

TEST_F(BorderDrawing, FourZeroSidesOrAnInactiveEffectDrawNothing)
{
    setThickness({0.0f, 0.0f, 0.0f, 0.0f});
    std::vector<Rgba> pixels = renderLayer();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            ASSERT_NE(at(pixels, x, y), white) << x << ", " << y;

    setThickness({0.1f, 0.1f, 0.1f, 0.1f});
    border->setActivation(qix::ActivationState::inactive);
    pixels = renderLayer();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            ASSERT_NE(at(pixels, x, y), white) << x << ", " << y;
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
