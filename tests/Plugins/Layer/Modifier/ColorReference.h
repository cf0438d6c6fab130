#pragma once

// The colour blocks' formulas on the CPU, in single precision, written from
// their descriptions independently of the dialect sources; the drawing
// suites compare what the GPU gives with them.

#include <glm/common.hpp>
#include <glm/exponential.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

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

// The modified colour mixed with the input by the mask's amount.
inline glm::vec4 mixed(const glm::vec4& input, const glm::vec4& modified, float amount)
{
    return input + (modified - input) * amount;
}
} // namespace colorreference
