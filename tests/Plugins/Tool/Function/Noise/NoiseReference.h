#pragma once

// The noises of the function module written again on the processor, in single
// precision with the shaders' constants, step for step, for comparing what the
// graphics card draws.

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>

namespace noisereference
{
using glm::vec2;
using glm::vec3;
using glm::vec4;

template <typename T>
T mod289(T x)
{
    return x - 289.0f * glm::floor(x / 289.0f);
}

template <typename T>
T permuteOf(T x)
{
    return mod289((x * 34.0f + 1.0f) * x);
}

inline float permuteFloor(float x)
{
    return std::floor(permuteOf(x));
}

template <typename T>
T taylorInvSqrtOf(T r)
{
    return 1.79284291400159f - 0.85373472095314f * r;
}

template <typename T>
T fadeOf(T t)
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

template <typename T>
T stepOf(T edge, T x)
{
    return glm::step(edge, x);
}

// The gradient at the lattice point of hash h: one of 8 (3D) spread over an
// octahedron, folded where gz is not above 0.
inline vec3 perlinGradient3(float h)
{
    float gx = h / 7.0f;
    float gy = glm::fract(std::floor(gx) / 7.0f) - 0.5f;
    gx = glm::fract(gx);
    const float gz = 0.5f - std::abs(gx) - std::abs(gy);
    if (gz <= 0.0f)
    {
        gx -= (gx >= 0.0f ? 1.0f : 0.0f) - 0.5f;
        gy -= (gy >= 0.0f ? 1.0f : 0.0f) - 0.5f;
    }
    vec3 g(gx, gy, gz);
    return g * taylorInvSqrtOf(glm::dot(g, g));
}

inline vec4 perlinGradient4(float h)
{
    float gx = h / 7.0f;
    float gy = std::floor(gx) / 7.0f;
    float gz = std::floor(gy) / 6.0f;
    gx = glm::fract(gx) - 0.5f;
    gy = glm::fract(gy) - 0.5f;
    gz = glm::fract(gz) - 0.5f;
    const float gw = 0.75f - std::abs(gx) - std::abs(gy) - std::abs(gz);
    if (gw <= 0.0f)
    {
        gx -= (gx >= 0.0f ? 1.0f : 0.0f) - 0.5f;
        gy -= (gy >= 0.0f ? 1.0f : 0.0f) - 0.5f;
    }
    vec4 g(gx, gy, gz, gw);
    return g * taylorInvSqrtOf(glm::dot(g, g));
}

// Classic Perlin noise: the 8 corners' gradient ramps blended along z, y, x.
inline float perlin3(vec3 p)
{
    const vec3 i0 = mod289(glm::floor(p));
    const vec3 i1 = mod289(glm::floor(p) + 1.0f);
    const vec3 f0 = glm::fract(p);
    const vec3 f1 = f0 - 1.0f;
    float n[2][2][2];
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            for (int c = 0; c < 2; ++c)
            {
                const float h =
                    permuteOf(permuteOf(permuteOf(a ? i1.x : i0.x) + (b ? i1.y : i0.y)) + (c ? i1.z : i0.z));
                const vec3 offset(a ? f1.x : f0.x, b ? f1.y : f0.y, c ? f1.z : f0.z);
                n[a][b][c] = glm::dot(perlinGradient3(h), offset);
            }
    const vec3 f = fadeOf(f0);
    float y[2][2];
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            y[a][b] = glm::mix(n[a][b][0], n[a][b][1], f.z);
    const float x0 = glm::mix(y[0][0], y[0][1], f.y);
    const float x1 = glm::mix(y[1][0], y[1][1], f.y);
    return 2.2f * glm::mix(x0, x1, f.x);
}

inline float perlin4(vec4 p)
{
    const vec4 i0 = mod289(glm::floor(p));
    const vec4 i1 = mod289(glm::floor(p) + 1.0f);
    const vec4 f0 = glm::fract(p);
    const vec4 f1 = f0 - 1.0f;
    float n[2][2][2][2];
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            for (int c = 0; c < 2; ++c)
                for (int d = 0; d < 2; ++d)
                {
                    const float h = permuteOf(
                        permuteOf(permuteOf(permuteOf(a ? i1.x : i0.x) + (b ? i1.y : i0.y)) + (c ? i1.z : i0.z))
                        + (d ? i1.w : i0.w));
                    const vec4 offset(a ? f1.x : f0.x, b ? f1.y : f0.y, c ? f1.z : f0.z, d ? f1.w : f0.w);
                    n[a][b][c][d] = glm::dot(perlinGradient4(h), offset);
                }
    const vec4 f = fadeOf(f0);
    float z[2][2][2];
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            for (int c = 0; c < 2; ++c)
                z[a][b][c] = glm::mix(n[a][b][c][0], n[a][b][c][1], f.w);
    float y[2][2];
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            y[a][b] = glm::mix(z[a][b][0], z[a][b][1], f.z);
    const float x0 = glm::mix(y[0][0], y[0][1], f.y);
    const float x1 = glm::mix(y[1][0], y[1][1], f.y);
    return 2.2f * glm::mix(x0, x1, f.x);
}

// The gradient of a simplex corner's hash: 7 x 7 points of a square folded
// onto an octahedron.
inline vec3 simplexGradient3(float p)
{
    const float n = 0.142857142857f;
    const float j = p - 49.0f * std::floor(p * n * n);
    const float xi = std::floor(j * n);
    const float yi = std::floor(j - 7.0f * xi);
    float x = xi * (2.0f * n) + (0.5f * n - 1.0f);
    float y = yi * (2.0f * n) + (0.5f * n - 1.0f);
    const float h = 1.0f - std::abs(x) - std::abs(y);
    if (h <= 0.0f)
    {
        x -= std::floor(x) * 2.0f + 1.0f;
        y -= std::floor(y) * 2.0f + 1.0f;
    }
    const vec3 g(x, y, h);
    return g * taylorInvSqrtOf(glm::dot(g, g));
}

inline float simplex3(vec3 v)
{
    const float sum = v.x + v.y + v.z;
    vec3 i = glm::floor(v + sum * (1.0f / 3.0f));
    const vec3 x0 = v - i + (i.x + i.y + i.z) * (1.0f / 6.0f);
    const vec3 g = stepOf(vec3(x0.y, x0.z, x0.x), x0);
    const vec3 l = 1.0f - g;
    const vec3 lzxy(l.z, l.x, l.y);
    const vec3 i1 = glm::min(g, lzxy);
    const vec3 i2 = glm::max(g, lzxy);
    const vec3 x[4] = {x0, x0 - i1 + 1.0f / 6.0f, x0 - i2 + 1.0f / 3.0f, x0 - 0.5f};
    i = mod289(i);
    const vec3 corner[4] = {vec3(0.0f), i1, i2, vec3(1.0f)};
    float result = 0.0f;
    for (int k = 0; k < 4; ++k)
    {
        const float p = permuteOf(permuteOf(permuteOf(i.z + corner[k].z) + i.y + corner[k].y) + i.x + corner[k].x);
        float m = std::max(0.6f - glm::dot(x[k], x[k]), 0.0f);
        m = m * m;
        result += m * m * glm::dot(simplexGradient3(p), x[k]);
    }
    return 42.0f * result;
}

inline vec4 grad4Of(float j, vec4 ip)
{
    vec4 p;
    p.x = std::floor(glm::fract(j * ip.x) * 7.0f) * ip.z - 1.0f;
    p.y = std::floor(glm::fract(j * ip.y) * 7.0f) * ip.z - 1.0f;
    p.z = std::floor(glm::fract(j * ip.z) * 7.0f) * ip.z - 1.0f;
    p.w = 1.5f - (std::abs(p.x) + std::abs(p.y) + std::abs(p.z));
    const vec4 s(p.x < 0.0f, p.y < 0.0f, p.z < 0.0f, p.w < 0.0f);
    p.x += (s.x * 2.0f - 1.0f) * s.w;
    p.y += (s.y * 2.0f - 1.0f) * s.w;
    p.z += (s.z * 2.0f - 1.0f) * s.w;
    return p;
}

inline float simplex4(vec4 v)
{
    const vec4 C(0.138196601125011f, 0.276393202250021f, 0.414589803375032f, -0.447213595499958f);
    const float F4 = 0.309016994374947451f;
    vec4 i = glm::floor(v + glm::dot(v, vec4(F4)));
    const vec4 x0 = v - i + glm::dot(i, vec4(C.x));
    const vec3 isX = stepOf(vec3(x0.y, x0.z, x0.w), vec3(x0.x));
    const vec3 isYZ = stepOf(vec3(x0.z, x0.w, x0.w), vec3(x0.y, x0.y, x0.z));
    vec4 i0;
    i0.x = isX.x + isX.y + isX.z;
    i0.y = 1.0f - isX.x;
    i0.z = 1.0f - isX.y;
    i0.w = 1.0f - isX.z;
    i0.y += isYZ.x + isYZ.y;
    i0.z += 1.0f - isYZ.x;
    i0.w += 1.0f - isYZ.y;
    i0.z += isYZ.z;
    i0.w += 1.0f - isYZ.z;
    const vec4 i3 = glm::clamp(i0, 0.0f, 1.0f);
    const vec4 i2 = glm::clamp(i0 - 1.0f, 0.0f, 1.0f);
    const vec4 i1 = glm::clamp(i0 - 2.0f, 0.0f, 1.0f);
    const vec4 x[5] = {x0, x0 - i1 + C.x, x0 - i2 + C.y, x0 - i3 + C.z, x0 + C.w};
    i = mod289(i);
    const vec4 corner[5] = {vec4(0.0f), i1, i2, i3, vec4(1.0f)};
    const vec4 ip(1.0f / 294.0f, 1.0f / 49.0f, 1.0f / 7.0f, 0.0f);
    float result = 0.0f;
    for (int k = 0; k < 5; ++k)
    {
        // Corner 0 is hashed by the floored permutation.
        const float j =
            k == 0
                ? permuteFloor(permuteFloor(permuteFloor(permuteFloor(i.w) + i.z) + i.y) + i.x)
                : permuteOf(permuteOf(permuteOf(permuteOf(i.w + corner[k].w) + i.z + corner[k].z) + i.y + corner[k].y)
                            + i.x + corner[k].x);
        vec4 g = grad4Of(j, ip);
        g *= taylorInvSqrtOf(glm::dot(g, g));
        float m = std::max(0.6f - glm::dot(x[k], x[k]), 0.0f);
        m = m * m;
        result += m * m * glm::dot(g, x[k]);
    }
    return 49.0f * result;
}

constexpr float K = 0.142857142857f;
constexpr float Ko = 0.428571428571f;
constexpr float K2 = 0.020408163265306f;
constexpr float Kz = 0.166666666667f;
constexpr float Ky = 0.416666666667f;

// The two smallest of F and d, smallest first.
inline vec2 keepTwoSmallest(vec2 F, float d)
{
    if (d < F.x)
        return {d, F.x};
    if (d < F.y)
        return {F.x, d};
    return F;
}

// The jittered feature point of a 3D cell of hash p, about the cell's centre
// (3 x 3 x 3 search) or its corner (2 x 2 x 2).
inline vec3 featureOffset3(float p)
{
    return {glm::fract(p * K) - Ko, glm::mod(std::floor(p * K), 7.0f) * K - Ko, std::floor(p * K2) * Kz - Ky};
}

// The squared F1 and F2 over the cells first..last along each axis from the
// point's, the point taken from the cell's corner less the centre offset.
inline vec2 voronoi3DSearch(vec3 P, float jitter, int first, int last, float centre)
{
    const vec3 Pi = mod289(glm::floor(P));
    const vec3 Pf = glm::fract(P) - centre;
    vec2 F(1e6f);
    for (int i = first; i <= last; ++i)
    {
        const float px = permuteOf(Pi.x + static_cast<float>(i));
        for (int j = first; j <= last; ++j)
        {
            const float py = permuteOf(px + Pi.y + static_cast<float>(j));
            for (int k = first; k <= last; ++k)
            {
                const float p = permuteOf(py + Pi.z + static_cast<float>(k));
                const vec3 d = Pf - vec3(static_cast<float>(i), static_cast<float>(j), static_cast<float>(k))
                               + jitter * featureOffset3(p);
                F = keepTwoSmallest(F, glm::dot(d, d));
            }
        }
    }
    return F;
}

// F1 and F2 over the 27 cells about the point's, from the cells' centres.
inline vec2 voronoi3DHR(vec3 P, float jitter)
{
    return glm::sqrt(voronoi3DSearch(P, jitter, -1, 1, 0.5f));
}

// F1 and F2 over the point's cell and the next along each axis, from the
// cells' corners.
inline vec2 voronoi3DLR(vec3 P, float jitter)
{
    return glm::sqrt(voronoi3DSearch(P, jitter, 0, 1, 0.0f));
}

// The squared F1 and F2 over the 81 cells about the point's in 4D.
inline vec2 voronoi4D(vec4 P, float jitter)
{
    const vec4 Pi = mod289(glm::floor(P));
    const vec4 Pf = glm::fract(P);
    vec2 F(1e6f);
    for (int i = -1; i <= 1; ++i)
    {
        const float px = permuteFloor(Pi.x + static_cast<float>(i));
        for (int j = -1; j <= 1; ++j)
        {
            const float py = permuteFloor(px + Pi.y + static_cast<float>(j));
            for (int k = -1; k <= 1; ++k)
            {
                const float pz = permuteFloor(py + Pi.z + static_cast<float>(k));
                for (int l = -1; l <= 1; ++l)
                {
                    float p = permuteOf(pz + Pi.w + static_cast<float>(l));
                    const float ox = glm::fract(p * K) - Ko;
                    const float oy = glm::mod(std::floor(p * K), 7.0f) * K - Ko;
                    p = permuteOf(p);
                    const float oz = glm::fract(p * K) - Ko;
                    const float ow = glm::mod(std::floor(p * K), 7.0f) * K - Ko;
                    const vec4 d = Pf
                                   - vec4(static_cast<float>(i), static_cast<float>(j), static_cast<float>(k),
                                          static_cast<float>(l))
                                   - 0.5f + jitter * vec4(ox, oy, oz, ow);
                    F = keepTwoSmallest(F, glm::dot(d, d));
                }
            }
        }
    }
    return F;
}
} // namespace noisereference
