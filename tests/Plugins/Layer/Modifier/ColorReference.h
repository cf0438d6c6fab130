#pragma once

// The colour blocks' formulas on the CPU, in single precision, written from
// their descriptions independently of the dialect sources; the drawing
// suites compare what the GPU gives with them.

#include <glm/common.hpp>
#include <glm/exponential.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>

namespace colorreference
{
inline glm::vec4 brightnessContrastGamma(const glm::vec4& c, float brightness, float contrast, float gamma)
{
    const float exponent = std::exp(5.0f * gamma);
    const float factor = std::exp(5.0f * contrast);
    glm::vec4 out = c;
    for (int k = 0; k < 3; ++k)
        out[k] = (std::pow(c[k], exponent) + brightness - 0.5f) * factor + 0.5f;
    return out;
}

inline glm::vec4 exposure(const glm::vec4& c, float exposureValue, float offset, const glm::vec3& gamma)
{
    const float m = 2.5f * (exposureValue + 20.0f) / 40.0f - 0.75f;
    const glm::vec4 s = c * m;
    const float widen = (s.a * 2.0f) * (s.a * 2.0f) + 1.0f;
    glm::vec4 out = c;
    for (int k = 0; k < 3; ++k)
    {
        const float h = std::max(0.0f, s[k] * widen + offset);
        out[k] = glm::clamp(std::pow(h, 1.0f / gamma[k]), 0.0f, 1.0f);
    }
    return out;
}

inline glm::vec4 invert(const glm::vec4& c)
{
    return {1.0f - c.r, 1.0f - c.g, 1.0f - c.b, c.a};
}

inline glm::vec4 grayscale(const glm::vec4& c, float redPower, float greenPower, float bluePower)
{
    const float y = c.r * redPower + c.g * greenPower + c.b * bluePower;
    return {y, y, y, c.a};
}

inline glm::vec4 redGreenBlue(const glm::vec4& c, const glm::vec3& factors)
{
    return {c.r * factors.r, c.g * factors.g, c.b * factors.b, c.a};
}

inline float levelCurve(float x, float inputBlack, float inputGamma, float inputWhite, float outputBlack,
                        float outputWhite)
{
    const float e = inputGamma > 1.0f ? 1.0f - inputGamma / 10.99f : 1.0f / inputGamma;
    const float s = std::pow((x - inputBlack) / (inputWhite - inputBlack), e);
    return outputBlack + (outputWhite - outputBlack) * s;
}

// Hue in turns (0..1), saturation and lightness of a colour inside 0..1.
inline glm::vec3 rgbToHsl(const glm::vec3& c)
{
    const float maximum = std::max(c.r, std::max(c.g, c.b));
    const float minimum = std::min(c.r, std::min(c.g, c.b));
    const float delta = maximum - minimum;
    const float l = (maximum + minimum) / 2.0f;
    if (delta == 0.0f)
        return {0.0f, 0.0f, l};
    const float s = l < 0.5f ? delta / (maximum + minimum) : delta / (2.0f - maximum - minimum);
    float h;
    if (c.r == maximum)
        h = (c.g - c.b) / delta;
    else if (c.g == maximum)
        h = 2.0f + (c.b - c.r) / delta;
    else
        h = 4.0f + (c.r - c.g) / delta;
    h /= 6.0f;
    return {h - std::floor(h), s, l};
}

inline glm::vec3 hslToRgb(const glm::vec3& hsl)
{
    if (hsl.y == 0.0f)
        return glm::vec3(hsl.z);
    const float q = hsl.z < 0.5f ? hsl.z * (1.0f + hsl.y) : hsl.z + hsl.y - hsl.z * hsl.y;
    const float p = 2.0f * hsl.z - q;
    const auto channel = [&](float t) {
        t -= std::floor(t);
        if (t < 1.0f / 6.0f)
            return p + (q - p) * 6.0f * t;
        if (t < 0.5f)
            return q;
        if (t < 2.0f / 3.0f)
            return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
        return p;
    };
    return {channel(hsl.x + 1.0f / 3.0f), channel(hsl.x), channel(hsl.x - 1.0f / 3.0f)};
}

inline glm::vec4 hueSaturationLuminance(const glm::vec4& c, float hue, float saturation, float luminance)
{
    glm::vec3 hsl = rgbToHsl(glm::clamp(glm::vec3(c), 0.0f, 1.0f));
    hsl.x += hue / (2.0f * 3.14159265358979f);
    hsl.y = glm::clamp(hsl.y + saturation, 0.0f, 1.0f);
    hsl.z = glm::clamp(hsl.z + luminance, 0.0f, 1.0f);
    return glm::vec4(hslToRgb(hsl), c.a);
}

inline glm::vec4 vibrance(const glm::vec4& c, float v)
{
    const float luma = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
    const float s = std::max(c.r, std::max(c.g, c.b)) - std::min(c.r, std::min(c.g, c.b));
    const float sign = v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
    const float k = 1.0f + v * (1.0f - sign * s);
    return glm::vec4(glm::vec3(luma) + (glm::vec3(c) - glm::vec3(luma)) * k, c.a);
}

// The common luminance: blue weighs 0.0724.
inline float luminance(const glm::vec3& c)
{
    return glm::clamp(0.2126f * c.r + 0.7152f * c.g + 0.0724f * c.b, 0.0f, 1.0f);
}

// A shifted colour without luminance is kept as it is.
inline glm::vec4 temperature(const glm::vec4& c, const glm::vec3& members, bool preserve)
{
    const glm::vec3 weights(0.2126f, 0.7152f, 0.0724f);
    const float before = luminance(glm::vec3(c));
    glm::vec3 shifted = glm::clamp(glm::vec3(c) + (2.0f * members - 1.0f) * weights, 0.0f, 1.0f);
    const float after = luminance(shifted);
    if (preserve && after > 0.0f)
        shifted = shifted * before / after;
    return glm::vec4(shifted, c.a);
}

namespace detail
{
inline float bump(float x, float e, float s)
{
    const float t = 2.0f * std::pow(std::max(x, 0.0f), e) - 1.0f;
    return s * (1.0f - t * t);
}
inline float highlightsUp(float x)
{
    return 0.52f * std::min(std::pow(std::max(x, 0.0f), 0.4f), (1.0f - x) / 0.53f);
}
} // namespace detail

inline glm::vec4 balance(const glm::vec4& c, const glm::vec3& shadows, const glm::vec3& midtones,
                         const glm::vec3& highlights, bool preserve, float multiplier)
{
    const auto lose = [&](glm::vec3 v) { return preserve ? v - (v.x + v.y + v.z) / 3.0f : v; };
    const glm::vec3 s = lose(shadows), m = lose(midtones), h = lose(highlights);
    glm::vec3 k1, k2, k3;
    for (int i = 0; i < 3; ++i)
    {
        const float x = c[i];
        k1[i] = (shadows[i] > 0.0f ? detail::bump(x, 0.51f, 0.15f) : detail::highlightsUp(1.0f - x)) * multiplier;
        k2[i] = (midtones[i] > 0.0f ? detail::bump(x, 0.51f, 0.27f) : detail::bump(x, 1.0f, 0.23f)) * multiplier;
        k3[i] = (highlights[i] > 0.0f ? detail::highlightsUp(x) : detail::bump(x, 0.85f, 0.11f)) * multiplier;
    }
    glm::vec3 r = glm::clamp(glm::vec3(c) + s * k1, 0.0f, 1.0f);
    r = glm::clamp(r + m * k2, 0.0f, 1.0f);
    r = glm::clamp(r + h * k3, 0.0f, 1.0f);
    return glm::vec4(r, c.a);
}

// The channel a tritone reads: 0 grey, 1 luminance, 2 to 4 red to blue,
// anything else alpha.
inline float textureChannel(int channel, const glm::vec4& c)
{
    if (channel == 0)
        return glm::clamp(0.2989f * c.r + 0.587f * c.g + 0.114f * c.b, 0.0f, 1.0f);
    if (channel == 1)
        return luminance(glm::vec3(c));
    if (channel >= 2 && channel <= 4)
        return c[channel - 2];
    return c.a;
}

// The ramp over three colours, its factors unscaled by the threshold.
inline glm::vec4 tritone(float level, float threshold, const glm::vec4& low, const glm::vec4& medium,
                         const glm::vec4& high, float alpha)
{
    glm::vec4 res = level <= threshold ? low + (medium - low) * (level * 2.0f)
                                       : medium + (high - medium) * ((level - threshold) * 2.0f);
    res.a *= alpha;
    return res;
}

// The modified colour mixed with the input by the mask's amount.
inline glm::vec4 mixed(const glm::vec4& input, const glm::vec4& modified, float amount)
{
    return input + (modified - input) * amount;
}
} // namespace colorreference
