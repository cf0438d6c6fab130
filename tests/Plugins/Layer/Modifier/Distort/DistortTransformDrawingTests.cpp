// The distort family's transforms drawn: a coordinate probe (each texel's
// colour is its own texture coordinate, read without filtering into a float
// target) shows where every output pixel read its input, against a
// reference of each mapping computed here.

#include "Plugins/Layer/Modifier/ModifierShaderProgramTestSupport.h"

#include <Plugins/Layer/Modifier/Distort/DeclaredDistortClasses.h>
#include <Plugins/Layer/Modifier/Distort/DistortTransforms.h>
#include <Plugins/Tool/ToolLibrary.h>

#include <KavelSDK/Tool/Function/Function.h>

#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
constexpr int probeSide = 64;

// A generator that shows whatever texture the test gives it, or none.
class MapProbeGenerator : public kavel::LayerGenerator
{
public:
    kavel::Texture* shown = nullptr;

    kavel::Texture* getTexture() override { return shown; }
    glm::vec2 getResolution() const override { return {64.0f, 64.0f}; }
    glm::vec2 getSize() const override { return {1.0f, 1.0f}; }

    QIX_CLASS(MapProbeGenerator, LayerGenerator)
};

class DistortDrawingClasses : public qix::Library
{
public:
    DistortDrawingClasses() { declare<MapProbeGenerator>(); }
    juce::String getName() const override { return "DistortDrawingTest"; }
};

std::vector<glm::vec4> probeTexels()
{
    std::vector<glm::vec4> texels;
    for (int j = 0; j < probeSide; ++j)
        for (int i = 0; i < probeSide; ++i)
            texels.emplace_back((i + 0.5f) / probeSide, 1.0f - (j + 0.5f) / probeSide, 0.0f, 1.0f);
    return texels;
}

// Where an output point reads, or false where the reference cannot tell
// which texel a float computation lands on (a fold, a ring's edge).
using Reference = std::function<bool(glm::dvec2 uv, glm::dvec2& read)>;

// The point in the ellipse's frame and back, as the shader's matrix does.
struct EllipseFrame
{
    glm::dmat3 into;
    glm::dmat3 back;

    explicit EllipseFrame(const kavel::Ellipse& e)
        : into(glm::inverse(glm::dmat3(e.getTransform()))), back(glm::dmat3(e.getTransform()))
    {
    }
};

// The Droste mapping of a point of the ellipse's frame, as the steps give
// it; the centre and the scales without rings answer the centre.
glm::dvec2 drosteComplex(glm::dvec2 z, double scale, int branches, double transport, bool rectangular)
{
    if (scale <= 0.0 || scale == 1.0 || (z.x == 0.0 && z.y == 0.0))
        return {0.0, 0.0};
    const double factor = std::pow(1.0 / scale, branches);
    const glm::dvec2 w(1.0, -std::log(factor) / (2.0 * M_PI));
    const glm::dvec2 logZ(std::log(glm::length(z)), std::atan2(z.y, z.x));
    const glm::dvec2 product(w.x * logZ.x - w.y * logZ.y, w.x * logZ.y + w.y * logZ.x);
    z = std::exp(product.x) * glm::dvec2(std::cos(product.y), std::sin(product.y));
    double ft = transport - std::floor(transport);
    ft = std::log(ft + 1.0) / std::log(2.0);
    z *= 1.0 + ft * (scale - 1.0);
    const auto nearestPower = [scale](double a) {
        return std::pow(scale, std::ceil(std::log(std::abs(a)) / std::log(scale)) - 1.0);
    };
    const double npower = rectangular ? std::max(nearestPower(z.x), nearestPower(z.y)) : nearestPower(glm::length(z));
    return z / npower;
}

// Whether the Droste mapping of z sits on a ring's edge, where a float
// evaluation may take the neighbouring power.
bool drosteOnEdge(glm::dvec2 z, double scale, int branches, double transport, bool rectangular)
{
    const double factor = std::pow(1.0 / scale, branches);
    const glm::dvec2 w(1.0, -std::log(factor) / (2.0 * M_PI));
    const glm::dvec2 logZ(std::log(glm::length(z)), std::atan2(z.y, z.x));
    const glm::dvec2 product(w.x * logZ.x - w.y * logZ.y, w.x * logZ.y + w.y * logZ.x);
    glm::dvec2 s = std::exp(product.x) * glm::dvec2(std::cos(product.y), std::sin(product.y));
    double ft = transport - std::floor(transport);
    ft = std::log(ft + 1.0) / std::log(2.0);
    s *= 1.0 + ft * (scale - 1.0);
    const auto near = [scale](double a) {
        const double e = std::log(std::abs(a)) / std::log(scale);
        return std::abs(e - std::round(e)) < 1e-3;
    };
    // The spiral's seam on the negative real axis jumps too.
    if (std::abs(z.y) < 1e-3 && z.x < 0.0)
        return true;
    return rectangular ? near(s.x) || near(s.y) || std::abs(std::abs(s.x) - std::abs(s.y)) < 1e-3
                       : near(glm::length(s));
}

class DistortTransformDrawing : public modifiertest::ModifierShaderProgram
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        ASSERT_NE(plugintest::addPlugin(top, &kavel::createToolLibrary), nullptr);
        ModifierShaderProgram::addLibraries(top);
        top.addSubLibrary(new DistortDrawingClasses());
    }

    void SetUp() override
    {
        ModifierShaderProgram::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        probe = std::make_unique<modifiertest::FloatColourTexture>(gpu(), probeTexels(), probeSide);
        probe->texture.sampler.samplingParameters.setFilters(false, false);
        canvas.resolution = {static_cast<float>(probeSide), static_cast<float>(probeSide)};
    }

    void TearDown() override
    {
        modifiers.clear(false);
        maps.clear();
        probe.reset();
        ModifierShaderProgram::TearDown();
    }

    // The only modifier of the stack, a new one of the class with the state
    // loaded over its defaults.
    template <class T = kavel::ShaderPositionLayerModifier>
    T* use(const char* className, const juce::String& state = {})
    {
        modifiers.clear(false);
        T* made = append<T>(modifiers, className);
        if (made != nullptr && state.isNotEmpty())
        {
            EXPECT_TRUE(layerplugintest::loadText(*made, state)) << className << " " << state;
        }
        return made;
    }

    std::vector<glm::vec4> drawProbe()
    {
        kavel::Texture* result = kavel::applyLayerModifiers(modifiers, {&probe->texture, nullptr, &canvas});
        if (result == nullptr)
            return {};
        return renderTexture(result, probeSide, probeSide);
    }

    std::vector<glm::vec4> ownCoordinates() { return renderTexture(&probe->texture, probeSide, probeSide); }

    // Each pixel shows the probe texel holding the reference's read point
    // (repeated outside the unit square) within 1e-4, and none is NaN;
    // pixels whose read point lies on a texel's edge, or that the reference
    // leaves out, are not compared. At least `minimum` pixels are.
    static ::testing::AssertionResult readsAsReference(const std::vector<glm::vec4>& seen,
                                                       const std::vector<glm::vec4>& own, const Reference& reference,
                                                       int minimum = probeSide * probeSide / 2)
    {
        if (seen.size() != own.size() || seen.empty())
            return ::testing::AssertionFailure() << seen.size() << " pixels";
        int compared = 0;
        for (size_t k = 0; k < seen.size(); ++k)
        {
            if (std::isnan(seen[k].x) || std::isnan(seen[k].y))
                return ::testing::AssertionFailure() << "pixel " << k << " is NaN";
            glm::dvec2 q;
            if (!reference(glm::dvec2(own[k]), q))
                continue;
            const glm::dvec2 cell = (q - glm::floor(q)) * static_cast<double>(probeSide);
            const glm::dvec2 edge = glm::abs(cell - glm::round(cell));
            if (edge.x < 2e-3 || edge.y < 2e-3)
                continue;
            const glm::dvec2 expected = (glm::floor(cell) + 0.5) / static_cast<double>(probeSide);
            ++compared;
            for (int c = 0; c < 2; ++c)
                if (std::abs(seen[k][c] - expected[c]) > 1e-4)
                    return ::testing::AssertionFailure()
                           << "pixel " << k << " at (" << own[k].x << ", " << own[k].y << ") read (" << seen[k].x
                           << ", " << seen[k].y << ") instead of (" << expected.x << ", " << expected.y << ")";
        }
        if (compared < minimum)
            return ::testing::AssertionFailure() << "only " << compared << " pixels compared";
        return ::testing::AssertionSuccess();
    }

    static bool finite(const std::vector<glm::vec4>& pixels)
    {
        for (const glm::vec4& p : pixels)
            for (int c = 0; c < 4; ++c)
                if (!std::isfinite(p[c]))
                    return false;
        return !pixels.empty();
    }

    // A displacement map: the colours as a width x 1 texture read nearest.
    kavel::Texture* makeMap(const std::vector<glm::vec4>& colours)
    {
        maps.push_back(std::make_unique<modifiertest::FloatColourTexture>(gpu(), colours));
        maps.back()->texture.sampler.samplingParameters.setFilters(false, false);
        return &maps.back()->texture;
    }

    std::unique_ptr<modifiertest::FloatColourTexture> probe;
    std::vector<std::unique_ptr<modifiertest::FloatColourTexture>> maps;
    kavel::SimpleCanvas canvas;
    qix::OwnedVector<kavel::LayerModifier> modifiers;
};

Reference identity()
{
    return [](glm::dvec2 uv, glm::dvec2& read) {
        read = uv;
        return true;
    };
}

// The kaleidoscope's fold of one axis; false next to a band's edge.
bool fold(double n, double u, double& folded)
{
    if (n == 0.0 || std::abs(n + 1.0) < 1e-5)
    {
        folded = u;
        return true;
    }
    const double jump = 1.0 / (n + 1.0);
    const double band = std::floor(u / jump);
    const double side = u - jump * band;
    folded = std::fmod(band, 2.0) != 0.0 ? jump - side : side;
    // A negative band width (a negative scale) puts side between it and 0.
    return std::abs(side) > 1e-4 && std::abs(jump - side) > 1e-4;
}

TEST_F(DistortTransformDrawing, EachTransformReadsItsInputWhereItsReferenceSays)
{
    const double aspect = 1920.0 / 1080.0;
    const glm::vec2 square(static_cast<float>(probeSide));
    const glm::vec2 wide(1920.0f, 1080.0f);
    const auto scrolled = [aspect](double r, glm::dvec2 anchor, glm::dvec2 scroll) -> Reference {
        return [=](glm::dvec2 uv, glm::dvec2& read) {
            glm::dvec2 p(uv.x * aspect, uv.y);
            const glm::dvec2 v = p - anchor;
            p = glm::dvec2(v.x * std::cos(r) + v.y * std::sin(r), -v.x * std::sin(r) + v.y * std::cos(r)) + anchor
                - glm::dvec2(scroll.x * aspect, scroll.y);
            read = glm::dvec2(p.x / aspect, p.y);
            return true;
        };
    };
    const auto kaleidoscope = [](glm::dvec2 n, glm::dvec2 center) -> Reference {
        return [=](glm::dvec2 uv, glm::dvec2& read) {
            const bool clearX = fold(n.x, uv.x, read.x);
            const bool clearY = fold(n.y, uv.y, read.y);
            read += center;
            return clearX && clearY;
        };
    };
    const auto polar = [](int circular, int radial, double angle, double delta, double offset) -> Reference {
        return [=](glm::dvec2 uv, glm::dvec2& read) {
            const glm::dvec2 p = uv * 2.0 - 1.0;
            const double l = glm::length(p);
            const double a = angle + std::atan2(p.y, p.x);
            read = glm::dvec2(((a / 6.28318530718 + 0.5) + l * delta) * circular, (l + offset) * radial);
            // The angle jumps on the negative x axis.
            return !(std::abs(p.y) < 1e-3 && p.x < 0.0);
        };
    };
    struct Case
    {
        const char* name;
        const char* modifier;
        const char* state;
        glm::vec2 canvasResolution;
        Reference reference;
    };
    const Case cases[] = {{"flip both", "FlipLayerModifier", "{horizontalFlip = True, verticalFlip = True}", square,
                           [](glm::dvec2 uv, glm::dvec2& read) {
                               read = glm::dvec2(1.0 - uv.x, 1.0 - uv.y);
                               return true;
                           }},
                          {"flip none", "FlipLayerModifier", "", square, identity()},
                          {"scroll a quarter", "ScrollLayerModifier", "{scrollX = 0.25}", square,
                           [](glm::dvec2 uv, glm::dvec2& read) {
                               read = glm::dvec2(uv.x - 0.25, uv.y);
                               return true;
                           }},
                          {"scroll whole", "ScrollLayerModifier", "{scrollX = 1.0}", square, identity()},
                          {"scroll turned on 16:9", "ScrollLayerModifier",
                           "{rotation = 0.6, anchor = {x=0.7, y=0.4}, scrollY = 0.1}", wide,
                           scrolled(0.6, {0.7, 0.4}, {0.0, 0.1})},
                          {"kaleidoscope one by one", "KaleidoscopeLayerModifier",
                           "{nbRepeat = {x=1, y=1, uniform=False}}", square, identity()},
                          {"kaleidoscope two by one", "KaleidoscopeLayerModifier",
                           "{nbRepeat = {x=2, y=1, uniform=False}}", square, kaleidoscope({1.0, 0.0}, {0.0, 0.0})},
                          {"kaleidoscope scaled", "KaleidoscopeLayerModifier",
                           "{nbRepeat = {x=2, y=1, uniform=False}, scale = {width=1.5, height=1.5, linked=True}}",
                           square, kaleidoscope({1.5, 0.0}, {0.0, 0.0})},
                          {"kaleidoscope scaled to no band", "KaleidoscopeLayerModifier",
                           "{scale = {width=-1.0, height=-1.0, linked=True}}", square, identity()},
                          {"kaleidoscope scaled negative, wider bands", "KaleidoscopeLayerModifier",
                           "{nbRepeat = {x=3, y=1, uniform=False}, scale = {width=-1.25, height=-1.25, linked=True}}",
                           square, kaleidoscope({-2.5, 0.0}, {0.0, 0.0})},
                          {"kaleidoscope defaults, centred", "KaleidoscopeLayerModifier",
                           "{center = {x=0.25, y=0.125}}", square, kaleidoscope({1.0, 1.0}, {0.25, 0.125})},
                          {"swirl without strength", "SwirlLayerModifier", "{strength = 0.0}", square, identity()},
                          {"polar defaults", "PolarCoordinatesLayerModifier", "", square, polar(1, 1, 0.0, 0.0, 0.0)},
                          {"polar thrice round", "PolarCoordinatesLayerModifier", "{circularRepetitions = 3}", square,
                           polar(3, 1, 0.0, 0.0, 0.0)},
                          {"polar twisted", "PolarCoordinatesLayerModifier",
                           "{angle = 0.5, angleDelta = 0.3, radiusRepetitions = 2, radiusOffset = 0.1}", square,
                           polar(1, 2, 0.5, 0.3, 0.1)}};
    const std::vector<glm::vec4> own = ownCoordinates();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        canvas.resolution = c.canvasResolution;
        ASSERT_NE(use(c.modifier, c.state), nullptr);
        EXPECT_TRUE(readsAsReference(drawProbe(), own, c.reference));
    }
}

TEST_F(DistortTransformDrawing, TheSwirlTurnsEachPointByItsFunctionOfTheDistanceAndKeepsTheCentre)
{
    const std::vector<glm::vec4> own = ownCoordinates();
    struct Case
    {
        const char* state;
        double maximumTurn;
    };
    // The second centre lies on a pixel's centre, turned far.
    const Case cases[] = {{"", 5.0 * M_PI / 180.0},
                          {"{strength = 1.5, ellipse = {center = {x=0.5078125, y=0.4921875}, size = {width=0.4, "
                           "height=0.3, linked=False}, rotation = 0.3}}",
                           1.5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        auto* swirl = use("SwirlLayerModifier", c.state);
        ASSERT_NE(swirl, nullptr);
        auto* transform = dynamic_cast<kavel::Swirl2dTransform*>(swirl->getShader());
        ASSERT_NE(transform, nullptr);
        ASSERT_NE(transform->function.get(), nullptr);
        const EllipseFrame frame(transform->ellipse);
        const double strength = transform->strength.getValue();
        const kavel::Function& function = *transform->function.get();
        const Reference reference = [&](glm::dvec2 uv, glm::dvec2& read) {
            const glm::dvec3 local = frame.into * glm::dvec3(uv, 1.0);
            const double distance = glm::length(glm::dvec2(local) / local.z);
            double value = 0.0;
            if (!function.computeScalar(distance, value))
                return false;
            const double angle = value * strength;
            EXPECT_LE(std::abs(angle), c.maximumTurn + 1e-9);
            const double co = std::cos(angle), si = std::sin(angle);
            const glm::dvec3 turned(co * local.x - si * local.y, si * local.x + co * local.y, local.z);
            const glm::dvec3 back = frame.back * turned;
            read = glm::dvec2(back) / back.z;
            return true;
        };
        const std::vector<glm::vec4> seen = drawProbe();
        EXPECT_TRUE(readsAsReference(seen, own, reference));
        if (c.state[0] != 0)
        {
            // The pixel at the centre reads itself.
            const glm::vec2 middle = transform->ellipse.center.getPoint();
            const size_t k = [&] {
                for (size_t i = 0; i < own.size(); ++i)
                    if (std::abs(own[i].x - middle.x) < 1e-6f && std::abs(own[i].y - middle.y) < 1e-6f)
                        return i;
                return own.size();
            }();
            ASSERT_LT(k, own.size());
            EXPECT_NEAR(seen[k].x, own[k].x, 1e-4f);
            EXPECT_NEAR(seen[k].y, own[k].y, 1e-4f);
        }
    }
}

TEST_F(DistortTransformDrawing, TheDrosteSpiralRepeatsItsRingAndLoopsEverySecond)
{
    // The steps on two points of the ellipse's frame at a whole second.
    const glm::dvec2 inside = drosteComplex({0.5, 0.0}, 0.25, 1, 3.0, false);
    EXPECT_NEAR(inside.x, 0.4942, 1e-4);
    EXPECT_NEAR(inside.y, 0.0762, 1e-4);
    const glm::dvec2 outside = drosteComplex({2.0, 0.0}, 0.25, 1, 3.0, false);
    EXPECT_NEAR(outside.x, 0.4942, 1e-4);
    EXPECT_NEAR(outside.y, -0.0762, 1e-4);
    // Two branches of half scale turn as one of a quarter.
    const glm::dvec2 two = drosteComplex({0.3, 0.2}, 0.5, 2, 0.0, false);
    EXPECT_GE(glm::length(two), 0.5 - 1e-12);
    EXPECT_LT(glm::length(two), 1.0);

    const std::vector<glm::vec4> own = ownCoordinates();
    struct Case
    {
        const char* name;
        const char* state;
        double transport;
    };
    const Case cases[] = {{"a whole second", "", 1.0},
                          {"a second later", "", 2.0},
                          {"within a second", "", 2.4},
                          {"square rings", "{rectangular = True}", 1.0},
                          {"two branches of half scale", "{branches = 2, scale = 0.5}", 0.0},
                          {"a turned ellipse", "{ellipse = {center = {x=0.4, y=0.55}, rotation = 0.4}}", 0.3}};
    std::vector<glm::vec4> atOne;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* droste = use("DrosteLayerModifier", c.state);
        ASSERT_NE(droste, nullptr);
        auto* transform = dynamic_cast<kavel::Droste2dTransform*>(droste->getShader());
        ASSERT_NE(transform, nullptr);
        transform->transport.position.setValue(c.transport, true);
        const EllipseFrame frame(transform->ellipse);
        const double scale = transform->scale.getValue();
        const int branches = static_cast<int>(transform->branches.getValue());
        const bool rectangular = transform->rectangular.getValue();
        const Reference reference = [&](glm::dvec2 uv, glm::dvec2& read) {
            const glm::dvec3 local = frame.into * glm::dvec3(uv, 1.0);
            const glm::dvec2 z = glm::dvec2(local) / local.z;
            if (drosteOnEdge(z, scale, branches, c.transport, rectangular))
                return false;
            const glm::dvec2 mapped = drosteComplex(z, scale, branches, c.transport, rectangular);
            if (rectangular)
            {
                const double larger = std::max(std::abs(mapped.x), std::abs(mapped.y));
                EXPECT_GE(larger, scale - 1e-9);
                EXPECT_LT(larger, 1.0 + 1e-9);
            }
            const glm::dvec3 back = frame.back * glm::dvec3(mapped, 1.0);
            read = glm::dvec2(back) / back.z;
            return true;
        };
        const std::vector<glm::vec4> seen = drawProbe();
        EXPECT_TRUE(readsAsReference(seen, own, reference, probeSide * probeSide / 3));
        if (c.transport == 1.0 && c.state[0] == 0)
            atOne = seen;
        if (c.transport == 2.0)
        {
            EXPECT_TRUE(near(seen, atOne)) << "one second later, the same picture";
        }
    }
}

TEST_F(DistortTransformDrawing, TheDrostesUndefinedPointsReadTheEllipsesCentre)
{
    // The ellipse's centre on a pixel's centre; scales without rings.
    const char* const states[] = {"{ellipse = {center = {x=0.5078125, y=0.4921875}}}",
                                  "{ellipse = {center = {x=0.5078125, y=0.4921875}}, scale = 1.0}",
                                  "{ellipse = {center = {x=0.5078125, y=0.4921875}}, scale = 0.0}"};
    const std::vector<glm::vec4> own = ownCoordinates();
    for (const char* state : states)
    {
        SCOPED_TRACE(state);
        auto* droste = use("DrosteLayerModifier", state);
        ASSERT_NE(droste, nullptr);
        const std::vector<glm::vec4> seen = drawProbe();
        ASSERT_TRUE(finite(seen));
        for (size_t k = 0; k < own.size(); ++k)
            if (std::abs(own[k].x - 0.5078125f) < 1e-6f && std::abs(own[k].y - 0.4921875f) < 1e-6f)
            {
                EXPECT_NEAR(seen[k].x, own[k].x, 1e-4f);
                EXPECT_NEAR(seen[k].y, own[k].y, 1e-4f);
            }
        auto* transform = dynamic_cast<kavel::Droste2dTransform*>(droste->getShader());
        ASSERT_NE(transform, nullptr);
        if (transform->scale.getValue() == 1.0 || transform->scale.getValue() == 0.0)
            EXPECT_TRUE(near(seen, std::vector<glm::vec4>(seen.size(), seen[0]))) << "everything reads the centre";
    }
}

TEST_F(DistortTransformDrawing, TheDisplacementMovesEachPointAlongItsMap)
{
    const glm::vec4 flat(0.5f, 0.5f, 0.0f, 1.0f);
    const glm::vec4 east(1.0f, 0.5f, 0.0f, 1.0f);
    std::vector<glm::vec4> steep, gentle;
    for (int i = 0; i < probeSide; ++i)
    {
        steep.emplace_back(0.05f * i, 0.0f, 0.0f, 1.0f);
        gentle.emplace_back(0.02f * i, 0.0f, 0.0f, 1.0f);
    }
    struct Case
    {
        const char* name;
        const char* state;
        std::vector<glm::vec4> map;
        glm::vec2 canvasResolution;
        // The direction at a map coordinate, false where not compared.
        std::function<bool(double wx, glm::dvec2& direction)> direction;
    };
    const glm::vec2 square(static_cast<float>(probeSide));
    const auto constant = [](glm::dvec2 d) {
        return [d](double, glm::dvec2& direction) {
            direction = d;
            return true;
        };
    };
    // The last column's right neighbour wraps round the map.
    const auto rising = [](double slope) {
        return [slope](double wx, glm::dvec2& direction) {
            direction = glm::dvec2(std::min(1.0, 25.0 * slope), 0.0);
            return wx < 1.0 - 1.0 / probeSide;
        };
    };
    const Case cases[] = {
        {"a uniform height map", "", {glm::vec4(0.3f, 0.7f, 0.1f, 1.0f)}, square, constant({0.0, 0.0})},
        {"a flat normal map", "{mapType = \"normalMap\"}", {flat}, square, constant({0.0, 0.0})},
        {"a normal map to the east", "{mapType = \"normalMap\"}", {east}, square, constant({1.0, 0.0})},
        {"to the east on a wide canvas",
         "{mapType = \"normalMap\", distance = 480.0}",
         {east},
         {1920.0f, 1080.0f},
         constant({1.0, 0.0})},
        {"turned a quarter",
         "{mapType = \"normalMap\", distance = 480.0, rotation = \"90 deg\"}",
         {east},
         {1920.0f, 1080.0f},
         constant({1.0, 0.0})},
        {"a steep height map saturates", "", steep, square, rising(0.05)},
        {"a gentle height map", "", gentle, square, rising(0.02)},
        {"the map tiled twice",
         "{mapType = \"normalMap\", mapScale = {width=2.0, height=2.0, linked=True}}",
         {east, flat},
         square,
         [](double wx, glm::dvec2& direction) {
             direction = wx < 0.5 ? glm::dvec2(1.0, 0.0) : glm::dvec2(0.0, 0.0);
             return std::abs(wx - 0.5) > 1e-3 && wx > 1e-3 && wx < 1.0 - 1e-3;
         }}};
    const std::vector<glm::vec4> own = ownCoordinates();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        canvas.resolution = c.canvasResolution;
        auto* displace = use<kavel::DisplaceLayerModifier>("DisplaceLayerModifier", c.state);
        ASSERT_NE(displace, nullptr);
        qix::Ref<MapProbeGenerator> generator = layerplugintest::makeByName<MapProbeGenerator>("MapProbeGenerator");
        ASSERT_NE(generator.get(), nullptr);
        generator->shown = makeMap(c.map);
        displace->displacementMap.set(generator.get(), true);
        auto* transform = dynamic_cast<kavel::Displace2dTransform*>(displace->getShader());
        ASSERT_NE(transform, nullptr);
        const double distance = transform->distance.getValue();
        const double rotation = transform->rotation.getValue();
        const glm::dvec2 scale = glm::dvec2(transform->mapScale.getVector());
        const glm::dvec2 resolution(c.canvasResolution);
        const Reference reference = [&](glm::dvec2 uv, glm::dvec2& read) {
            const glm::dvec2 wuv = glm::fract(uv * scale);
            glm::dvec2 d;
            if (!c.direction(wuv.x, d))
                return false;
            const glm::dvec2 turned(std::cos(rotation) * d.x - std::sin(rotation) * d.y,
                                    std::sin(rotation) * d.x + std::cos(rotation) * d.y);
            read = (resolution * uv + turned * distance) / resolution;
            return true;
        };
        EXPECT_TRUE(readsAsReference(drawProbe(), own, reference, probeSide * probeSide / 3));
        EXPECT_EQ(transform->resolution.width.getValue(), static_cast<int>(c.canvasResolution.x));
        EXPECT_EQ(transform->resolution.height.getValue(), static_cast<int>(c.canvasResolution.y));
        EXPECT_EQ(transform->displacementMap.get(), generator->getOutputTexture());
    }
}

TEST_F(DistortTransformDrawing, TheDisplacementWithoutMapOrMapPictureGivesNoOutput)
{
    auto* displace = use<kavel::DisplaceLayerModifier>("DisplaceLayerModifier");
    ASSERT_NE(displace, nullptr);
    qix::Ref<MapProbeGenerator> generator = layerplugintest::makeByName<MapProbeGenerator>("MapProbeGenerator");
    ASSERT_NE(generator.get(), nullptr);
    displace->displacementMap.set(generator.get(), true);
    EXPECT_EQ(kavel::applyLayerModifiers(modifiers, {&probe->texture, nullptr, &canvas}), nullptr);
    generator->shown = makeMap({glm::vec4(0.5f, 0.5f, 0.0f, 1.0f)});
    EXPECT_NE(kavel::applyLayerModifiers(modifiers, {&probe->texture, nullptr, &canvas}), nullptr);
    displace->displacementMap.set(nullptr, true);
    EXPECT_EQ(kavel::applyLayerModifiers(modifiers, {&probe->texture, nullptr, &canvas}), nullptr);
    qix::SuccessStatus status;
    EXPECT_FALSE(displace->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "Missing displacement map");
}

TEST_F(DistortTransformDrawing, ACanvasWithoutWidthGivesAFiniteDisplacement)
{
    auto* displace = use<kavel::DisplaceLayerModifier>("DisplaceLayerModifier");
    ASSERT_NE(displace, nullptr);
    qix::Ref<MapProbeGenerator> generator = layerplugintest::makeByName<MapProbeGenerator>("MapProbeGenerator");
    ASSERT_NE(generator.get(), nullptr);
    std::vector<glm::vec4> rising;
    for (int i = 0; i < 8; ++i)
        rising.emplace_back(0.1f * i, 0.0f, 0.0f, 1.0f);
    generator->shown = makeMap(rising);
    displace->displacementMap.set(generator.get(), true);
    canvas.resolution = {0.0f, 64.0f};
    EXPECT_TRUE(finite(drawProbe()));
    auto* transform = dynamic_cast<kavel::Displace2dTransform*>(displace->getShader());
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->resolution.width.getValue(), 1024);
    EXPECT_EQ(transform->resolution.height.getValue(), 1024);
}

TEST_F(DistortTransformDrawing, TheDefaultNoiseMapDisplacesFinitely)
{
    auto* displace = use<kavel::DisplaceLayerModifier>("DisplaceLayerModifier");
    ASSERT_NE(displace, nullptr);
    ASSERT_NE(displace->displacementMap.get(), nullptr);
    const std::vector<glm::vec4> seen = drawProbe();
    EXPECT_TRUE(finite(seen));
    EXPECT_FALSE(near(seen, ownCoordinates())) << "the noise moves some points";
}

TEST_F(DistortTransformDrawing, EveryTransformsSourceAndProgramValidates)
{
    expectSourcesRegistered({"Flip2dTransform", "Scroll2dTransform", "Kaleidoscope2dTransform", "Swirl2dTransform",
                             "PolarCoordinates2dTransform", "Displace2dTransform", "Droste2dTransform"});
    for (const char* className :
         {"FlipLayerModifier", "ScrollLayerModifier", "KaleidoscopeLayerModifier", "SwirlLayerModifier",
          "PolarCoordinatesLayerModifier", "DisplaceLayerModifier", "DrosteLayerModifier"})
    {
        ASSERT_NE(use(className), nullptr);
        validate(className, kavel::applyLayerModifiers(modifiers, {&probe->texture, nullptr, &canvas}));
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
