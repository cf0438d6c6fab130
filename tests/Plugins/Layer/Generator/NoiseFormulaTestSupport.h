#pragma once

// The suites of the noise, white-noise, marble, wood, Mandelbrot, Monjori
// and glitch generators: the procedural generators' fixture with two noise
// functions of closed form of the tests' own (a ramp across the diagonal
// moved by a triangle wave of the third coordinate, and a constant), and
// the processor's account of each texture, written step by step in single
// precision, with a copy of the shaders' hashed random numbers and HSL
// conversions.

#include "Plugins/Layer/Generator/ProceduralTestSupport.h"
#include "support/DialectRandom.h"

#include <Plugins/Layer/Generator/FormulaTextures.h>
#include <Plugins/Layer/Generator/NoiseTextures.h>
#include <Plugins/Layer/Generator/ShaderTextureGenerators.h>

#include <KavelSDK/Tool/NoiseFunction.h>

#include <qix/core/Library.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

namespace noiseformulatest
{
using proceduraltest::Lookup;

inline float fractOf(float v)
{
    return v - std::floor(v);
}

// 0.5 (x - y) plus a triangle wave of z of period 4 and amplitude 0.2,
// clamped to [-1, 1]: every step exact in single precision, so that the
// octaves (1664.51 apart along z) and the transport move it measurably.
class GeneratorTestRampNoise : public kavel::NoiseFunction
{
public:
    static float at(float x, float y, float z)
    {
        const float moved = 0.4f * (std::abs(2.0f * fractOf(z * 0.25f) - 1.0f) - 0.5f);
        return std::clamp(0.5f * (x - y) + moved, -1.0f, 1.0f);
    }

    QIX_CLASS(GeneratorTestRampNoise, NoiseFunction,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"NoiseFunction.kglsl\\\"\n"
                              "struct GeneratorTestRampNoise : NoiseFunction {\n"
                              "  float compute3D(vec3 p) {\n"
                              "    float moved = 0.4 * (abs(2.0 * fract(p.z * 0.25) - 1.0) - 0.5);\n"
                              "    return clamp(0.5 * (p.x - p.y) + moved, -1.0, 1.0); } };\n\""}})
};

// The same value everywhere.
class GeneratorTestConstantNoise : public kavel::NoiseFunction
{
public:
    qix::Real value{0.0};

    QIX_CLASS(GeneratorTestConstantNoise, NoiseFunction,
              .attributes = {{"shaderSourceCode", "\"#include \\\"NoiseFunction.kglsl\\\"\n"
                                                  "struct GeneratorTestConstantNoise : NoiseFunction { float value;\n"
                                                  "  float compute3D(vec3 p) { return value; } };\n\""}},
              .members = {{QIX_MEMBER(value)}})
};

class NoiseFormulaTestClasses : public qix::Library
{
public:
    NoiseFormulaTestClasses()
    {
        declare<GeneratorTestRampNoise>();
        declare<GeneratorTestConstantNoise>();
    }
    juce::String getName() const override { return "NoiseFormulaTest"; }
};

inline float number(const qix::Object& value)
{
    return proceduraltest::number(value);
}

// --- the shaders' helpers on the processor ---------------------------------------------------------

// The bit patterns of the four floats hashed into [0, 1).
inline float random4Of(const glm::vec4& v)
{
    using namespace dialectrandom;
    return unitFromHash(
        hashWord(bitsOf(v[0]) ^ hashWord(bitsOf(v[1])) ^ hashWord(bitsOf(v[2])) ^ hashWord(bitsOf(v[3]))));
}

inline glm::vec3 rgbToHsl(const glm::vec3& c)
{
    const float maximum = std::max(std::max(c.r, c.g), c.b);
    const float minimum = std::min(std::min(c.r, c.g), c.b);
    const float delta = maximum - minimum;
    const float l = (maximum + minimum) / 2.0f;
    if (delta == 0.0f)
        return {0.0f, 0.0f, l};
    const float s = l < 0.5f ? delta / (maximum + minimum) : delta / (2.0f - maximum - minimum);
    const glm::vec3 d = ((glm::vec3(maximum) - c) / 6.0f + delta / 2.0f) / delta;
    float h = 0.0f;
    if (c.r == maximum)
        h = d.b - d.g;
    else if (c.g == maximum)
        h = 1.0f / 3.0f + d.r - d.b;
    else
        h = 2.0f / 3.0f + d.g - d.r;
    return {h - std::floor(h), s, l};
}

inline float hueToRgb(float p, float q, float h)
{
    h = h - std::floor(h);
    if (6.0f * h < 1.0f)
        return p + (q - p) * 6.0f * h;
    if (2.0f * h < 1.0f)
        return q;
    if (3.0f * h < 2.0f)
        return p + (q - p) * (2.0f / 3.0f - h) * 6.0f;
    return p;
}

inline glm::vec3 hslToRgb(const glm::vec3& hsl)
{
    if (hsl.y == 0.0f)
        return glm::vec3(hsl.z);
    const float q = hsl.z < 0.5f ? hsl.z * (1.0f + hsl.y) : (hsl.z + hsl.y) - hsl.y * hsl.z;
    const float p = 2.0f * hsl.z - q;
    return {hueToRgb(p, q, hsl.x + 1.0f / 3.0f), hueToRgb(p, q, hsl.x), hueToRgb(p, q, hsl.x - 1.0f / 3.0f)};
}

inline float truncatedOf(float v)
{
    return v < 0.0f ? std::ceil(v) : std::floor(v);
}

// --- the references, as the textures' sources compute ---------------------------------------------

using NoiseAt = std::function<float(float, float, float)>;

inline float marbleIntensity(float n)
{
    float intensity = 0.0f;
    for (int i = 0; i < 4; ++i)
        intensity += std::abs(n - 0.5f);
    return intensity;
}

inline float marbleComponent(const kavel::MarbleTexture& t, const Lookup& at, NoiseAt noise)
{
    const glm::dvec3 s = t.noiseScale.getValues();
    const float n = noise(at.x * static_cast<float>(s.x), at.y * static_cast<float>(s.y), static_cast<float>(s.z));
    const float intensity = std::clamp(marbleIntensity(n) * number(t.amplify), 0.0f, 1.0f);
    return 0.5f * std::sin(6.0f * at.y + 12.0f * intensity) + 0.5f;
}

// The ring distance and the component of the wood.
struct WoodRing
{
    float d;
    float k;
};

inline WoodRing woodRing(const kavel::WoodTexture& t, const Lookup& at, NoiseAt noise)
{
    const float v = noise(at.x * static_cast<float>(t.noiseScale.getWidthValue()),
                          at.y * static_cast<float>(t.noiseScale.getHeightValue()), at.w)
                    * number(t.noisiness);
    const glm::vec3 displaced(at.x + v, at.y + v, at.w + v);
    const float d = std::sqrt(displaced.x * displaced.x + displaced.z * displaced.z) * number(t.ringFrequency);
    const float r = 2.0f * fractOf(d + 3.0f * v);
    return {d, r <= 1.0f ? r : 2.0f - r};
}

inline float noiseComponent(const kavel::NoiseTexture& t, const Lookup& at, NoiseAt noise)
{
    const int octaves = static_cast<int>(t.octaves.getValue());
    const float fade = std::pow(10.0f, number(t.fractalize) * 6.0f - 4.0f);
    const float m = std::pow(2.0f, 2.0f * number(t.frequencyMultiplier));
    const glm::vec2 offset = t.offset.getPoint();
    const glm::vec2 scale(static_cast<float>(t.scale.getWidthValue()), static_cast<float>(t.scale.getHeightValue()));
    const auto transport = static_cast<float>(t.transport.position.getValue());
    const int seed = static_cast<int>(t.seed.value.getValue());
    const bool absolute = t.absolute.getValue();
    float f = 1.0f;
    float sum = 0.0f;
    float n = 0.0f;
    for (int i = 0; i < octaves; ++i)
    {
        const glm::vec2 q = (glm::vec2(at.x, at.y) - offset) * f / scale + offset;
        const float w =
            octaves == 1 ? 1.0f : 1.0f - std::pow(static_cast<float>(i) / static_cast<float>(octaves), fade);
        const float c = noise(q.x, q.y, transport * 0.2f + static_cast<float>(seed + i) * 1664.51f) * w;
        n += (absolute ? std::abs(c) : c) * w;
        sum += w;
        f *= m;
    }
    n /= sum;
    return absolute ? n : (n + 1.0f) / 2.0f;
}

inline glm::vec4 whiteNoiseField(const kavel::WhiteNoiseTexture& t, const glm::vec2& cell, float second)
{
    const glm::vec4 central = proceduraltest::colourOf(t.centralColor);
    const glm::vec3 hsl = rgbToHsl(glm::vec3(central));
    auto r = [&](float salt) { return random4Of({cell.x, cell.y, second, salt}); };
    const float hue = fractOf(hsl.x + number(t.hueRandom) * (r(51.0f) - 0.5f));
    const float saturation = std::clamp(hsl.y + number(t.saturationRandom) * (4.0f * r(86.0f) - 2.0f), 0.0f, 1.0f);
    const float lightness = std::clamp(hsl.z + number(t.lightnessRandom) * (4.0f * r(1664.0f) - 2.0f), 0.0f, 1.0f);
    const float alpha = std::clamp(central.a + number(t.alphaRandom) * (2.0f * r(33.0f) - 1.0f), 0.0f, 1.0f);
    return {hslToRgb({hue, saturation, lightness}), alpha};
}

inline glm::vec2 whiteNoiseCell(const kavel::WhiteNoiseTexture& t, const Lookup& at)
{
    const glm::vec2 resolution(static_cast<float>(t.resolution.width.getValue()),
                               static_cast<float>(t.resolution.height.getValue()));
    const glm::vec2 p = resolution * glm::vec2(at.x / at.w, at.y / at.w);
    return {truncatedOf(p.x), truncatedOf(p.y)};
}

inline glm::vec4 whiteNoiseColour(const kavel::WhiteNoiseTexture& t, const Lookup& at)
{
    const glm::vec2 cell = whiteNoiseCell(t, at);
    const auto transport = static_cast<float>(t.transport.position.getValue());
    const float second = truncatedOf(transport);
    return glm::mix(whiteNoiseField(t, cell, second), whiteNoiseField(t, cell, second + 1.0f), fractOf(transport));
}

// The component and the number of passes the loop made.
struct Escape
{
    float k;
    int passes;
};

inline Escape mandelbrotEscape(const kavel::MandelbrotFractalsTexture& t, const Lookup& at)
{
    const glm::vec2 anchor = t.anchor.getPoint();
    const glm::vec2 size(static_cast<float>(t.size.getWidthValue()), static_cast<float>(t.size.getHeightValue()));
    const glm::vec2 distortScale(static_cast<float>(t.distortScale.getWidthValue()),
                                 static_cast<float>(t.distortScale.getHeightValue()));
    const glm::vec2 distortOffset = t.distortOffset.getPoint();
    const int iterations = static_cast<int>(t.iterations.getValue());
    const glm::vec2 c = (glm::vec2(at.x, at.y) - anchor) / size + anchor - t.position.getPoint();
    glm::vec2 z = c;
    float r2 = 0.0f;
    int i = 0;
    while (i <= iterations && r2 < 4.0f)
    {
        z = glm::vec2(z.x * z.x - z.y * z.y + c.x * distortScale.x + distortOffset.x,
                      2.0f * z.x * z.y + c.y * distortScale.y + distortOffset.y);
        r2 = z.x * z.x + z.y * z.y;
        i = i + 1;
    }
    if (r2 < 4.0f)
        return {1.0f, i};
    return {static_cast<float>(i) / static_cast<float>(iterations), i};
}

// The centre distance of the formula at a canvas point, before it is held
// away from 0.
inline float monjoriDistance(const kavel::MonjoriTexture& t, float u, float v)
{
    const float a = static_cast<float>(t.transport.position.getValue()) * 40.0f;
    const float g = 1.0f / 40.0f;
    const float e = 400.0f * u;
    const float f = 400.0f * v;
    const float i = 200.0f + 20.0f * std::sin(e * g + a / 150.0f);
    const float d = 200.0f + 18.0f * std::cos(f * g / 2.0f) * number(t.horizontalDistort)
                    + 7.0f * std::cos(e * g) * number(t.verticalDistort);
    return std::sqrt((i - e) * (i - e) + (d - f) * (d - f));
}

inline glm::vec4 monjoriColour(const kavel::MonjoriTexture& t, const Lookup& at)
{
    const glm::vec2 uv(at.x / at.w, at.y / at.w);
    const glm::vec2 p = 2.0f * uv - 1.0f;
    const float a = static_cast<float>(t.transport.position.getValue()) * 40.0f;
    const float g = 1.0f / 40.0f;
    float e = 400.0f * uv.x;
    float f = 400.0f * uv.y;
    float i = 200.0f + 20.0f * std::sin(e * g + a / 150.0f);
    float d = 200.0f + 18.0f * std::cos(f * g / 2.0f) * number(t.horizontalDistort)
              + 7.0f * std::cos(e * g) * number(t.verticalDistort);
    const float r = std::max(std::sqrt((i - e) * (i - e) + (d - f) * (d - f)), 1e-6f);
    const float q = f / r;
    e = r * std::cos(q) - a / 2.0f;
    f = r * std::sin(q) - a / 2.0f;
    d = 176.0f * std::sin(e * g) + 164.0f * std::sin(e * g) + r;
    float h = (f + d + a / 2.0f) * g;
    i = std::cos(h + r * p.x / 1.3f) * (2.0f * e + a) + std::cos(6.0f * q * g) * (r + h / 3.0f) * number(t.vortexize);
    h = 144.0f * std::sin(f * g) - 212.0f * std::sin(e * g) * p.x;
    h = (h + (f - e) * q + 10.0f * std::sin(r - (a + h) / 7.0f) + i / 4.0f) * g;
    i = i + 184.0f * std::cos(2.3f * h * std::sin(a / 350.0f - q)) * std::sin(q - (4.3f * r + a / 12.0f) * g)
        + 184.0f * std::clamp(std::tan(r * g + h), -1e6f, 1e6f) * std::cos(r * g + h);
    const float x = i / 5.6f;
    i = (x - 256.0f * std::floor(x / 256.0f)) / 64.0f;
    if (i >= 2.0f)
        i = 4.0f - i;
    d = r / 350.0f;
    d = d + std::sin(8.0f * d * d) * number(t.colorize);
    f = (std::sin(a * g) + 1.0f) / 2.0f;
    const glm::vec3 colour = glm::vec3(f * i / 1.6f, i / 2.0f + d / 13.0f, i) * d * p.x
                             + glm::vec3(i / 1.3f + d / 8.0f, i / 2.0f + d / 18.0f, i) * d * (1.0f - p.x);
    return {colour, 1.0f};
}

// --- the fixture -------------------------------------------------------------------------------------

// Frames of the layer fixture's 64 x 64.
class NoiseFormulaTest : public proceduraltest::ProceduralGeneratorTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        ProceduralGeneratorTest::addLibraries(top);
        top.addSubLibrary(new NoiseFormulaTestClasses());
    }

    template <class X>
    X* showTexture(const juce::String& generatorClass, int w = side, int h = side)
    {
        return textureOf<X>(show(generatorClass, w, h));
    }

    std::vector<glm::vec4> renderSquare() { return renderFloat(side, side); }

    ::testing::AssertionResult squareMatches(const std::function<glm::vec4(const Lookup&)>& reference,
                                             float tolerance = 1e-3f)
    {
        return matches(renderSquare(), reference, side, side, tolerance);
    }

    // A ramp noise of the tests' own in the member.
    static void useRampNoise(qix::OwnedPointer<kavel::NoiseFunction>& function)
    {
        function.set(layerplugintest::makeByName<kavel::NoiseFunction>("GeneratorTestRampNoise").get(), true);
    }

    // A constant noise of the tests' own in the member.
    static void useConstantNoise(qix::OwnedPointer<kavel::NoiseFunction>& function, double value)
    {
        const auto made = layerplugintest::makeByName<GeneratorTestConstantNoise>("GeneratorTestConstantNoise");
        made->value.setValue(value, false);
        function.set(made.get(), true);
    }
};
} // namespace noiseformulatest
