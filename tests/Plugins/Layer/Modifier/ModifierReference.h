#pragma once

// The framework's mixing textures on the CPU, written from their
// descriptions: what the drawing suites compare the GPU's results with.

#include <glm/vec4.hpp>

#include <functional>

namespace modifierreference
{
// The second texture as far as the mask covers, the rest of the first,
// plus the first at the source level; a texture of weight 0 is not read.
inline glm::vec4 maskMixed(const glm::vec4& first, const glm::vec4& second, float mask, float sourceLevel)
{
    glm::vec4 result(0.0f);
    if (mask > 0.0f)
        result += mask * second;
    if (mask < 1.0f || sourceLevel > 0.0f)
        result += (1.0f - mask + sourceLevel) * first;
    return result;
}

// A modified texture: the input where the mask is exactly 0, else the
// block's colour for that intensity.
inline glm::vec4 modified(const glm::vec4& input, float mask, const std::function<glm::vec4(float)>& block)
{
    return mask == 0.0f ? input : block(mask);
}

// The simple modified texture's block: the input mixed with a ready-made
// colour by the intensity.
inline glm::vec4 simpleModified(const glm::vec4& input, const glm::vec4& ready, float mask)
{
    return modified(input, mask, [&](float intensity) { return input + (ready - input) * intensity; });
}
} // namespace modifierreference
