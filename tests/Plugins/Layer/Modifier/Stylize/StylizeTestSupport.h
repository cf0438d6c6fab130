#pragma once

// The stylize family's drawing suites: the modifier test bed with the tool
// plug-in (whose colour functions the default tiles pattern needs), square
// float pictures read nearest, a pattern generator of the tests' own, and
// the blocks' steps on the CPU, written from their descriptions.

#include "Plugins/Layer/Modifier/ModifierTestSupport.h"
#include "Plugins/PluginTestSupport.h"

#include <Plugins/Layer/Modifier/Stylize/StylizeModifiers.h>
#include <Plugins/Tool/ToolLibrary.h>

#include <KavelSDK/Layer/LayerGenerator.h>

#include <qix/values/PixelGeometry.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace stylizetest
{
using Picture = std::vector<glm::vec4>;

// A picture of side x side colours, row by row from the bottom.
inline Picture makePicture(int side, const std::function<glm::vec4(int, int)>& colourAt)
{
    Picture out;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            out.push_back(colourAt(x, y));
    return out;
}

// The texture coordinate of the centre of pixel (x, y) of a drawn target
// (its rows from the bottom), as the test bed draws: texture y grows
// towards the first row.
inline glm::vec2 pixelCentre(int x, int y, int width, int height)
{
    return {(static_cast<float>(x) + 0.5f) / static_cast<float>(width),
            1.0f - (static_cast<float>(y) + 0.5f) / static_cast<float>(height)};
}

// The picture read nearest at a texture coordinate, the edge repeated.
inline glm::vec4 readNearest(const Picture& picture, int side, const glm::vec2& p)
{
    const float column = std::floor(p.x * static_cast<float>(side));
    const float row = std::floor((1.0f - p.y) * static_cast<float>(side));
    const int i = column < 0.0f ? 0 : column >= static_cast<float>(side) ? side - 1 : static_cast<int>(column);
    const int j = row < 0.0f ? 0 : row >= static_cast<float>(side) ? side - 1 : static_cast<int>(row);
    const size_t index = static_cast<size_t>(j * side + i);
    if (index >= picture.size())
    {
        ADD_FAILURE() << "read outside a picture of " << picture.size() << " at " << i << ", " << j;
        return glm::vec4(std::nanf(""));
    }
    return picture[index];
}

// A read through the default frame wrap modes: transparent black outside
// the unit square.
inline glm::vec4 readTransparentOutside(const Picture& picture, int side, const glm::vec2& p)
{
    if (p.x < 0.0f || p.x > 1.0f || p.y < 0.0f || p.y > 1.0f)
        return glm::vec4(0.0f);
    return readNearest(picture, side, p);
}

inline glm::vec4 mixed(const glm::vec4& a, const glm::vec4& b, float t)
{
    return a + (b - a) * t;
}

inline float luminance(const glm::vec3& c)
{
    return std::clamp(glm::dot(c, glm::vec3(0.2126f, 0.7152f, 0.0724f)), 0.0f, 1.0f);
}

using Reader = std::function<glm::vec4(const glm::vec2&)>;

// Sum over column i and row j of kernel[i][j] times the read at
// (x + (i - 1) step.x, y + (j - 1) step.y).
inline glm::vec4 convolution(const Reader& read, const glm::vec2& p, const float kernel[3][3], const glm::vec2& step)
{
    glm::vec4 sum(0.0f);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            sum += kernel[i][j] * read(p + glm::vec2(static_cast<float>(i - 1), static_cast<float>(j - 1)) * step);
    return sum;
}

inline glm::vec4 sharpen(const Reader& read, const glm::vec2& p, const glm::vec2& step, bool more, float intensity)
{
    const float normal[3][3] = {{0.0f, -1.0f, 0.0f}, {-1.0f, 5.0f, -1.0f}, {0.0f, -1.0f, 0.0f}};
    const float stronger[3][3] = {{-1.0f, -1.0f, -1.0f}, {-1.0f, 9.0f, -1.0f}, {-1.0f, -1.0f, -1.0f}};
    const glm::vec4 sharpened = glm::clamp(convolution(read, p, more ? stronger : normal, step), 0.0f, 1.0f);
    return mixed(read(p), sharpened, intensity);
}

inline glm::vec4 emboss(const Reader& read, const glm::vec2& p, const glm::vec2& s, int type, float intensity)
{
    const glm::vec4 c = read(p);
    glm::vec4 sum(0.5f, 0.5f, 0.5f, c.a);
    if (type == 0)
        sum += 2.0f * read(p + glm::vec2(-s.x, -s.y)) - c - read(p + s);
    else
        sum += read(p + glm::vec2(0.0f, -s.y)) + read(p + glm::vec2(-s.x, 0.0f)) - 4.0f * c
               + read(p + glm::vec2(s.x, 0.0f)) + read(p + glm::vec2(0.0f, s.y));
    return mixed(c, sum, intensity);
}

// The technique formulas on the colours as the Sobel hands them over.
enum class Blend
{
    normal,
    screen
};

inline glm::vec4 blend(Blend mode, const glm::vec4& target, const glm::vec4& source)
{
    if (target.a == 0.0f)
        return source;
    if (source.a == 0.0f)
        return target;
    const glm::vec3 s(source), t(target);
    const glm::vec3 colour = mode == Blend::normal ? s + t * (1.0f - source.a) : s + t - s * t;
    return {colour, source.a + target.a - source.a * target.a};
}

struct SobelParameters
{
    glm::vec2 step;
    float threshold = 0.4f;
    glm::vec4 edgesColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool colorizeEdgesWithSource = false;
    float sourceLevel = 0.0f;
    Blend mode = Blend::normal;
};

inline glm::vec4 sobel(const Reader& read, const glm::vec2& p, const SobelParameters& s, float intensity)
{
    const float vertical[3][3] = {{-1.0f, 0.0f, 1.0f}, {-2.0f, 0.0f, 2.0f}, {-1.0f, 0.0f, 1.0f}};
    const float horizontal[3][3] = {{-1.0f, -2.0f, -1.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 1.0f}};
    const glm::vec3 a(convolution(read, p, vertical, s.step)), b(convolution(read, p, horizontal, s.step));
    const float lum = luminance(glm::sqrt(a * a + b * b)) < s.threshold ? 0.0f : 1.0f;
    glm::vec4 input = read(p);
    glm::vec4 res(s.colorizeEdgesWithSource ? glm::vec3(input) : glm::vec3(s.edgesColor), s.edgesColor.a * lum);
    if (s.sourceLevel > 0.0f)
    {
        input.a *= s.sourceLevel;
        res = blend(s.mode, input, res);
    }
    return mixed(input, res, intensity);
}

inline float hueToRgb(float p, float q, float h)
{
    h -= std::floor(h);
    if (6.0f * h < 1.0f)
        return p + (q - p) * 6.0f * h;
    if (2.0f * h < 1.0f)
        return q;
    if (3.0f * h < 2.0f)
        return p + (q - p) * (2.0f / 3.0f - h) * 6.0f;
    return p;
}

inline glm::vec3 hslToRgb(float h, float s, float l)
{
    if (s == 0.0f)
        return glm::vec3(l);
    const float q = l < 0.5f ? l * (1.0f + s) : (l + s) - s * l;
    const float p = 2.0f * l - q;
    return {hueToRgb(p, q, h + 1.0f / 3.0f), hueToRgb(p, q, h), hueToRgb(p, q, h - 1.0f / 3.0f)};
}

struct SeparateParameters
{
    glm::vec2 size;
    float sourceLevel = 0.0f;
    float hue = 0.0f;
    float scale = -0.005f;
    glm::vec3 radius{5.0f};
    glm::vec3 angles{0.0f, 2.0943951f, 4.1887902f};
    bool normalized = false;
    bool conserveAlpha = false;
};

inline glm::vec4 rgbSeparate(const Reader& read, const glm::vec2& uv, const SeparateParameters& s, float intensity)
{
    const auto translated = [&](float r, float angle) {
        return uv + r * s.size * glm::vec2(std::cos(angle), std::sin(angle));
    };
    const auto scaled = [](const glm::vec2& c, float k) { return ((c * 2.0f - 1.0f) * k) * 0.5f + 0.5f; };
    const glm::vec4 source = read(uv);
    const glm::vec4 red = read(scaled(translated(s.radius.x * intensity, s.angles.x), 1.0f));
    const glm::vec4 green = read(scaled(translated(s.radius.y * intensity, s.angles.y), 1.0f + s.scale * intensity));
    const glm::vec4 blue =
        read(scaled(translated(s.radius.z * intensity, s.angles.z), 1.0f + s.scale * 2.0f * intensity));
    const glm::vec3 p0 = glm::normalize(hslToRgb(s.hue, 1.0f, 0.5f));
    const glm::vec3 p1 = glm::normalize(hslToRgb(s.hue + 1.0f / 3.0f, 1.0f, 0.5f));
    const glm::vec3 p2 = glm::normalize(hslToRgb(s.hue + 2.0f / 3.0f, 1.0f, 0.5f));
    glm::vec4 res = red * glm::vec4(p0, 0.0f) + green * glm::vec4(p1, 0.0f) + blue * glm::vec4(p2, 0.0f);
    if (s.normalized)
    {
        const float length = glm::length(res);
        res = length > 0.0f ? res / length : glm::vec4(0.0f);
    }
    else
        res *= 1.0f - std::abs(std::sin(s.hue * 3.14159265f * 3.0f)) * 0.25f;
    res.a = s.conserveAlpha ? std::max({red.a, green.a, blue.a}) : (red.a + green.a + blue.a) / 3.0f;
    return mixed(res, source, s.sourceLevel);
}

// The chromatic aberration, with the t of each sample it takes appended to
// `samples` when given.
inline glm::vec4 chromaticAberration(const Reader& plain, const Reader& wrapped, const glm::vec2& uv,
                                     const glm::vec2& center, int iteration, float distortion, float red, float blue,
                                     float intensity, std::vector<float>* samples = nullptr)
{
    const int n = 3 * iteration;
    const float dist = -distortion * 0.1f;
    const glm::vec2 toCenter = uv - center;
    const float d2 = glm::dot(toCenter, toCenter);
    glm::vec4 weights(0.0f), colours(0.0f);
    for (int i = 0; i < n; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        const float lo = t <= 0.5f ? 1.0f : 0.0f, hi = 1.0f - lo, w = 1.0f - std::abs(2.0f * t - 1.0f);
        const glm::vec4 spectrum(std::abs(1.0f - red + lo) * (1.0f - w), w, std::abs(blue - hi) * (1.0f - w), 1.0f);
        weights += spectrum;
        colours += wrapped(uv + toCenter * d2 * (dist * t)) * spectrum;
        if (samples != nullptr)
            samples->push_back(t);
    }
    return mixed(plain(uv), colours / weights, intensity);
}

inline glm::vec4 pixelate(const Reader& read, const glm::vec2& p, const glm::vec2& grid, float intensity)
{
    const glm::vec2 cell(static_cast<float>(static_cast<int>(p.x * grid.x)),
                         static_cast<float>(static_cast<int>(p.y * grid.y)));
    return mixed(read(p), read((cell + 0.5f) / grid), intensity);
}

struct TilesParameters
{
    glm::vec2 patternScale;
    bool uniformTiles = true;
    glm::vec2 scaleMin{1.0f}, scaleMax{1.0f};
    bool neighborhoodOverlap = false;
    float angleMin = 0.0f, angleMax = 0.0f;
    float opacityMin = 1.0f, opacityMax = 1.0f;
    float colorizeMin = 1.0f, colorizeMax = 1.0f;
};

// `pattern` reads the pattern through its wrap modes at a place of its unit
// square.
inline glm::vec4 tiles(const Reader& input, const Reader& pattern, const glm::vec2& position, const TilesParameters& s,
                       float intensity)
{
    const glm::vec2 tile(static_cast<float>(static_cast<int>(position.x / s.patternScale.x)),
                         static_cast<float>(static_cast<int>(position.y / s.patternScale.y)));
    const auto tileColour = [&](const glm::vec2& t) {
        const glm::vec2 samplePoint = s.uniformTiles ? (t + 0.5f) * s.patternScale : position;
        const glm::vec4 inputColour = input(samplePoint);
        const float level = luminance(glm::vec3(inputColour));
        const glm::vec2 scale = s.scaleMin + (s.scaleMax - s.scaleMin) * level;
        const float angle = (s.angleMin + (s.angleMax - s.angleMin) * level) * level;
        const float opacity = s.opacityMin + (s.opacityMax - s.opacityMin) * level;
        const float colorize = s.colorizeMin + (s.colorizeMax - s.colorizeMin) * level;
        const glm::vec2 local = (position - t * s.patternScale) / s.patternScale - 0.5f;
        const float c = std::cos(angle), n = std::sin(angle);
        const glm::vec2 turned(local.x * c - local.y * n, local.x * n + local.y * c);
        glm::vec4 colour = pattern(turned / scale + 0.5f);
        colour.a *= opacity;
        return mixed(colour, colour * inputColour, colorize);
    };
    const auto add = [](const glm::vec4& d, const glm::vec4& src) {
        return glm::vec4(glm::vec3(d) + glm::vec3(src) * src.a, d.a * (1.0f - src.a) + src.a);
    };
    glm::vec4 accumulated(0.0f);
    if (s.neighborhoodOverlap)
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i)
                if (i != 0 || j != 0)
                    accumulated = add(accumulated, tileColour(tile + glm::vec2(i, j)));
    accumulated = add(accumulated, tileColour(tile));
    accumulated =
        accumulated.a > 0.0f ? glm::vec4(glm::vec3(accumulated) / accumulated.a, accumulated.a) : glm::vec4(0.0f);
    return mixed(input(position), accumulated, intensity);
}

// A generator of the tests' own: a picture it is handed, at the resolution
// of its member (none while it has no picture).
class PictureTestGenerator : public kavel::LayerGenerator
{
public:
    qix::PixelSize pictureResolution{32, 32};
    kavel::Texture* picture = nullptr;

    kavel::Texture* getTexture() override { return picture; }
    glm::vec2 getResolution() const override
    {
        return {static_cast<float>(pictureResolution.width.getValue()),
                static_cast<float>(pictureResolution.height.getValue())};
    }
    glm::vec2 getSize() const override { return glm::vec2(0.0f); }
    // A new resolution is a new canvas, as for the generators that set theirs.
    void variableChanged(qix::Object* variable, qix::Object* origin) override
    {
        if (origin == &pictureResolution.width || origin == &pictureResolution.height)
            invalidateCanvas();
        LayerGenerator::variableChanged(variable, origin);
    }

    QIX_CLASS(PictureTestGenerator, LayerGenerator, .members = {{QIX_MEMBER(pictureResolution)}})
};

// A 64 x 64 picture owning a modifier stack: what it owns measures against it.
class CanvasTestGenerator : public kavel::LayerGenerator
{
public:
    kavel::Texture* picture = nullptr;
    glm::vec2 side{64.0f};

    kavel::Texture* getTexture() override { return picture; }
    glm::vec2 getResolution() const override { return side; }
    glm::vec2 getSize() const override { return glm::vec2(0.0f); }

    QIX_CLASS(CanvasTestGenerator, LayerGenerator)
};

class StylizeTestClasses : public qix::Library
{
public:
    StylizeTestClasses()
    {
        declare<PictureTestGenerator>();
        declare<CanvasTestGenerator>();
    }
    juce::String getName() const override { return "StylizeTest"; }
};

// The modifier test bed with the tool plug-in and the classes above.
class StylizeDrawing : public modifiertest::ModifierDrawing
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        ASSERT_NE(plugintest::addPlugin(top, &kavel::createToolLibrary), nullptr);
        ModifierDrawing::addLibraries(top);
        top.addSubLibrary(new StylizeTestClasses());
    }
};

// A square picture uploaded as a float texture read nearest, without
// mip-maps.
struct NearestPicture
{
    modifiertest::FloatColourTexture texture;

    NearestPicture(graphics::GraphicsContext& context, const Picture& picture, int side)
        : texture(context, picture, side)
    {
        texture.texture.sampler.samplingParameters.setFilters(false, false);
    }
};
} // namespace stylizetest
