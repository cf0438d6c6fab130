#pragma once

// The sparkles suites: the stylize test bed with the node plug-in (whose
// random vertex mask is the default size function), a size function and a
// mask of the tests' own, and the uphill search, the emission and the
// additive drawing of the sprites on the CPU, written from their
// description.

#include "Plugins/Layer/Modifier/Stylize/StylizeTestSupport.h"

#include <Plugins/Layer/Modifier/Stylize/SparklesLayerModifier.h>
#include <Plugins/Node/NodeLibrary.h>

#include <KavelSDK/Layer/Mask.h>
#include <KavelSDK/Node/VertexMask.h>

#include <qix/values/Real.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace sparklestest
{
using stylizetest::Picture;

// A size function of one value for every point.
class FakeSparklesSizeVertexMask : public kavel::VertexMask
{
public:
    qix::Real value{1.0};

    QIX_CLASS(FakeSparklesSizeVertexMask, VertexMask,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"VertexMask.kglsl\\\"\n"
                              "struct FakeSparklesSizeVertexMask : VertexMask { float value;\n"
                              "  vec3 computeMask(const in VertexAttributes attributes, const float smoothingEpsilon)\n"
                              "  { return vec3(value, 0.0, 0.0); } };\n\""}},
              .members = {{QIX_MEMBER(value), .attributes = {{"default", "1.0"}}}})
};

// A layer mask whose texture is handed to it.
class FakeSparklesPictureMask : public kavel::Mask
{
public:
    kavel::Texture* picture = nullptr;

    bool isValid() const override { return true; }
    kavel::Texture* getMaskTexture(const kavel::LayerTexture& /*input*/) override { return picture; }

    QIX_CLASS(FakeSparklesPictureMask, Mask)
};

class SparklesTestClasses : public qix::Library
{
public:
    SparklesTestClasses()
    {
        declare<FakeSparklesSizeVertexMask>();
        declare<FakeSparklesPictureMask>();
    }
    juce::String getName() const override { return "SparklesTest"; }
};

// The stylize test bed with the node plug-in and the classes above.
class SparklesBed : public stylizetest::StylizeDrawing
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        ASSERT_NE(plugintest::addPlugin(top, &kavel::createNodeLibrary), nullptr);
        StylizeDrawing::addLibraries(top);
        top.addSubLibrary(new SparklesTestClasses());
    }
};

// --- the CPU side ----------------------------------------------------------------------------

struct Search
{
    int iterations = 10;
    // In texture coordinates, per direction.
    glm::vec2 step{0.0f};
    float threshold = 0.5f;
};

inline float brightness(const glm::vec4& c)
{
    return std::clamp(0.2989f * c.r + 0.587f * c.g + 0.114f * c.b, 0.0f, 1.0f) * c.a;
}

// Where the point's search ends, or false when it does not emit.
inline bool searchFrom(const stylizetest::Reader& read, glm::vec2 p0, const Search& s, glm::vec2& out)
{
    glm::vec2 position = p0;
    float minLevel = brightness(read(position));
    float maxLevel = minLevel;
    const glm::vec2 step = glm::max(glm::vec2(0.001f), s.step);
    for (int i = 0; i < s.iterations; ++i)
    {
        glm::vec2 best = position;
        const glm::vec2 trials[] = {position + glm::vec2(step.x, 0.0f), position - glm::vec2(step.x, 0.0f),
                                    position + glm::vec2(0.0f, step.y), position - glm::vec2(0.0f, step.y)};
        for (const glm::vec2& trial : trials)
        {
            const float level = brightness(read(trial));
            if (level > maxLevel)
            {
                best = trial;
                maxLevel = level;
            }
            minLevel = std::min(minLevel, level);
        }
        if (best == position)
            break;
        position = best;
    }
    out = position;
    return s.iterations == 0 || maxLevel - minLevel > s.threshold;
}

// The plane's grid of (x + 1) x (y + 1) texture coordinates, row by row.
inline std::vector<glm::vec2> gridPoints(int x, int y)
{
    std::vector<glm::vec2> points;
    const float du = 1.0f / static_cast<float>(x), dv = 1.0f / static_cast<float>(y);
    for (int j = 0; j <= y; ++j)
        for (int i = 0; i <= x; ++i)
            points.emplace_back(static_cast<float>(i) * du, static_cast<float>(j) * dv);
    return points;
}

struct Sprite
{
    glm::vec2 centre;
    // Full width and height, in texture coordinates.
    glm::vec2 size;
    // Straight colour, alpha included.
    glm::vec4 colour;
};

// The sprites of every emitting grid point: `size` (texture coordinates)
// times k, tinted by the layer there times the sprite image's one colour.
inline std::vector<Sprite> emit(const stylizetest::Reader& layer, const std::vector<glm::vec2>& grid, const Search& s,
                                const glm::vec2& size, float k, const glm::vec4& image = glm::vec4(1.0f),
                                float lightness = 1.0f)
{
    std::vector<Sprite> sprites;
    for (const glm::vec2& p : grid)
    {
        glm::vec2 end;
        if (!searchFrom(layer, p, s, end))
            continue;
        glm::vec4 colour = layer(end) * image;
        colour.a *= lightness;
        sprites.push_back({end, k * size, colour});
    }
    return sprites;
}

// The sprites added into a transparent side x side target clamped to 0..1,
// premultiplied, row by row from the bottom.
inline Picture drawSprites(const std::vector<Sprite>& sprites, int side)
{
    Picture out;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const glm::vec2 p = stylizetest::pixelCentre(x, y, side, side);
            glm::vec4 target(0.0f);
            for (const Sprite& s : sprites)
            {
                const glm::vec2 d = glm::abs(p - s.centre);
                if (d.x >= 0.5f * s.size.x || d.y >= 0.5f * s.size.y)
                    continue;
                target = glm::vec4(glm::min(glm::vec3(target) + glm::vec3(s.colour) * s.colour.a, glm::vec3(1.0f)),
                                   s.colour.a + target.a * (1.0f - s.colour.a));
            }
            out.push_back(target);
        }
    return out;
}

// The final composite, premultiplied: the sprites (premultiplied, as read
// back) over the layer whose alpha goes to `sourceLevel` under the mask.
inline glm::vec4 composite(const glm::vec4& sprites, glm::vec4 layer, float mask, float sourceLevel)
{
    layer.a *= 1.0f + (sourceLevel - 1.0f) * mask;
    const float alpha = sprites.a + layer.a * (1.0f - sprites.a);
    if (alpha <= 0.0f)
        return glm::vec4(0.0f);
    return {glm::vec3(sprites) + glm::vec3(layer) * layer.a, alpha};
}

// The separate blots of a target (4-connected, alpha above 0).
inline int countBlots(const Picture& picture, int side)
{
    std::vector<int> seen(picture.size(), 0);
    int blots = 0;
    for (size_t start = 0; start < picture.size(); ++start)
    {
        if (seen[start] != 0 || !(picture[start].a > 0.0f))
            continue;
        ++blots;
        std::vector<size_t> open{start};
        seen[start] = 1;
        while (!open.empty())
        {
            const size_t i = open.back();
            open.pop_back();
            const int x = static_cast<int>(i) % side, y = static_cast<int>(i) / side;
            const int nx[] = {x - 1, x + 1, x, x}, ny[] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k)
            {
                if (nx[k] < 0 || ny[k] < 0 || nx[k] >= side || ny[k] >= side)
                    continue;
                const auto n = static_cast<size_t>(ny[k] * side + nx[k]);
                if (seen[n] == 0 && picture[n].a > 0.0f)
                {
                    seen[n] = 1;
                    open.push_back(n);
                }
            }
        }
    }
    return blots;
}

// Whether each texel lies within the tolerance of its reference, and none
// is NaN.
inline ::testing::AssertionResult within(const Picture& actual, const Picture& expected, float tolerance)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " texels instead of " << expected.size();
    int wrong = 0;
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    for (size_t i = 0; i < actual.size(); ++i)
        for (int k = 0; k < 4; ++k)
            if (std::isnan(actual[i][k]) || !(std::abs(actual[i][k] - expected[i][k]) <= tolerance))
            {
                if (wrong++ == 0)
                    result = ::testing::AssertionFailure() << "texel " << i << " channel " << k << " is "
                                                           << actual[i][k] << " instead of " << expected[i][k];
            }
    if (wrong > 1)
        result << " (" << wrong << " channels off)";
    return result;
}
} // namespace sparklestest
