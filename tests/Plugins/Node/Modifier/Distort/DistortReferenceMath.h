#pragma once

// The shader includes' matrix arithmetic and the referential pipeline on the
// CPU, in the shaders' convention (points are row vectors, glm's vec * mat
// being GLSL's), so that the distortion suites compare what the card makes
// of a vertex or a triangle with the same formulas here.

#include "Plugins/Node/Modifier/Distort/DistortTestSupport.h"

#include <glm/glm.hpp>

#include <cmath>
#include <functional>

namespace distorttest
{
inline constexpr float step = 0.001f;

inline glm::mat4 translationMatrixOnCpu(const glm::vec3& t)
{
    return glm::mat4(1.0f, 0.0f, 0.0f, t.x, 0.0f, 1.0f, 0.0f, t.y, 0.0f, 0.0f, 1.0f, t.z, 0.0f, 0.0f, 0.0f, 1.0f);
}

inline glm::mat4 scaleMatrixOnCpu(const glm::vec3& s)
{
    return glm::mat4(s.x, 0.0f, 0.0f, 0.0f, 0.0f, s.y, 0.0f, 0.0f, 0.0f, 0.0f, s.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

inline glm::mat4 eulerRotationMatrixOnCpu(const glm::vec3& r)
{
    const float ch = std::cos(r.y), sh = std::sin(r.y);
    const float ca = std::cos(r.z), sa = std::sin(r.z);
    const float cb = std::cos(r.x), sb = std::sin(r.x);
    return glm::mat4(ch * ca, sh * sb - ch * sa * cb, ch * sa * sb + sh * cb, 0.0f, sa, ca * cb, -ca * sb, 0.0f,
                     -sh * ca, sh * sa * cb + ch * sb, -sh * sa * sb + ch * cb, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

inline glm::mat4 translationRotationScaleOnCpu(const glm::vec3& t, const glm::vec3& r, const glm::vec3& s, float k)
{
    glm::mat4 m(1.0f);
    if (k <= 0.0f)
        return m;
    if (s != glm::vec3(1.0f))
        m = scaleMatrixOnCpu(glm::mix(glm::vec3(1.0f), s, k));
    if (r != glm::vec3(0.0f))
        m = m * eulerRotationMatrixOnCpu(k * r);
    if (t != glm::vec3(0.0f))
        m = m * translationMatrixOnCpu(k * t);
    return m;
}

inline glm::vec3 homogeneousOnCpu(const glm::mat4& m, const glm::vec3& p)
{
    const glm::vec4 q = glm::vec4(p, 1.0f) * m;
    return glm::vec3(q) / q.w;
}

inline glm::vec3 directionOnCpu(const glm::mat4& m, const glm::vec3& d)
{
    return glm::vec3(glm::vec4(d, 0.0f) * m);
}

// What a block's computeModifier makes of (p, t, b).
struct Moved
{
    glm::vec3 position;
    glm::vec3 tangent;
    glm::vec3 bitangent;
};
using ComputeModifier = std::function<Moved(float intensity, const glm::vec2& slopes, const Moved& in)>;

// The interface's computeModifier over a position function.
inline ComputeModifier blendedOnCpu(std::function<glm::vec3(const glm::vec3&)> f)
{
    return [f](float i, const glm::vec2& /*slopes*/, const Moved& in) {
        const glm::vec3 p = f(in.position);
        const glm::vec3 t = (f(in.position + in.tangent * step) - p) / step;
        const glm::vec3 b = (f(in.position + in.bitangent * step) - p) / step;
        return Moved{glm::mix(in.position, p, i), glm::normalize(glm::mix(in.tangent, t, i)),
                     glm::normalize(glm::mix(in.bitangent, b, i))};
    };
}

// The referential vertex modifier around a block: the moved frame, the
// normal rebuilt on the side the incoming frame had.
inline Frame referentialOnCpu(const vertexprobetest::ProbeVertex& v, const ComputeModifier& modifier, float intensity,
                              const glm::vec2& slopes = glm::vec2(0.0f))
{
    const glm::vec3 n = glm::normalize(v.normal);
    const float det = glm::determinant(glm::mat3(v.tangent, n, v.bitangent));
    const Moved moved = modifier(intensity, slopes, {v.position, v.tangent, v.bitangent});
    glm::vec3 normal = glm::normalize(glm::cross(moved.bitangent, moved.tangent));
    if (det < 0.0f)
        normal = -normal;
    return {moved.position, normal, moved.tangent, moved.bitangent};
}
} // namespace distorttest

namespace distorttest
{
// The processed noise over the drift noise at its defaults (scale 1 about
// the anchor 0.5, one octave, no brightness, contrast or gamma).
inline float processedDriftOnCpu(const glm::vec3& x, float w)
{
    const glm::vec3 q = (x - glm::vec3(0.5f)) + glm::vec3(0.5f);
    const float noise = DriftTestNoise::at(glm::vec4(q, w));
    const float y = (noise + 1.0f) * 0.5f;
    return 2.0f * y - 1.0f;
}
} // namespace distorttest
