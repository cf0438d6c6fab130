#pragma once

// The processed noise's octave sum and the interface's fractal sum on the
// processor, in single precision, over a noise given as a function of the
// point, for comparing what the graphics card draws.

#include <glm/common.hpp>
#include <glm/exponential.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cmath>
#include <functional>

namespace processednoisereference
{
// The processed noise's members as its struct reads them.
struct Settings
{
    glm::vec3 scale{1.0f};
    glm::vec3 anchor{0.5f};
    int seed = 0;
    int octaves = 1;
    float fractalize = 1.0f;
    float frequencyMultiplier = 0.5f;
    bool absolute = false;
    float brightness = 0.0f;
    float contrast = 0.0f;
    float gamma = 0.0f;
};

inline float brightnessContrastGamma(const Settings& s, float noise)
{
    float x = (noise + 1.0f) * 0.5f;
    x = std::pow(std::max(x, 0.0f), std::exp(s.gamma));
    x += s.brightness;
    x = (x - 0.5f) * std::exp(5.0f * s.contrast) + 0.5f;
    return 2.0f * x - 1.0f;
}

// The weight of octave i of n.
inline float octaveWeight(int i, int n, float fractalize)
{
    if (n <= 1)
        return 1.0f;
    const float power = std::pow(10.0f, 6.0f * fractalize - 4.0f);
    return 1.0f - std::pow(static_cast<float>(i) / static_cast<float>(n), power);
}

inline float processed4D(const Settings& s, const std::function<float(glm::vec4)>& inner, glm::vec4 c)
{
    const glm::vec3 eps(s.scale.x <= 0.0f ? 0.001f : 0.0f, s.scale.y <= 0.0f ? 0.001f : 0.0f,
                        s.scale.z <= 0.0f ? 0.001f : 0.0f);
    const float fmul = std::pow(2.0f, 2.0f * s.frequencyMultiplier);
    float frequency = 1.0f, noise = 0.0f, sum = 0.0f;
    for (int i = 0; i < s.octaves; ++i)
    {
        const glm::vec3 q = (glm::vec3(c) - s.anchor) * frequency / (s.scale + eps) + s.anchor;
        const float weight = octaveWeight(i, s.octaves, s.fractalize);
        const float v = inner(glm::vec4(q, c.w + static_cast<float>(s.seed + i) * 1664.51f)) * weight;
        noise += (s.absolute ? std::abs(v) : v) * weight;
        sum += weight;
        frequency *= fmul;
    }
    return brightnessContrastGamma(s, noise / sum);
}

// The settings of the interface's fractal sum.
struct Parameters
{
    int octaves = 1;
    float fractalize = 1.0f;
    glm::vec2 scale{0.1f};
    glm::vec2 offset{0.5f};
    float frequencyMultiplier = 0.5f;
    float transport = 0.0f;
    bool absolute = false;
    int seed = 0;
};

inline float normalized2d(const Parameters& p, const std::function<float(glm::vec3)>& compute3D, glm::vec2 uv)
{
    const float fmul = std::pow(2.0f, 2.0f * p.frequencyMultiplier);
    float frequency = 1.0f, noise = 0.0f, sum = 0.0f;
    for (int i = 0; i < p.octaves; ++i)
    {
        const glm::vec2 q = (uv - p.offset) * frequency / p.scale + p.offset;
        const float weight = octaveWeight(i, p.octaves, p.fractalize);
        const float c =
            compute3D(glm::vec3(q, p.transport * 0.2f + static_cast<float>(p.seed + i) * 1664.51f)) * weight;
        noise += (p.absolute ? std::abs(c) : c) * weight;
        sum += weight;
        frequency *= fmul;
    }
    noise /= sum;
    return p.absolute ? noise : (noise + 1.0f) / 2.0f;
}
} // namespace processednoisereference
