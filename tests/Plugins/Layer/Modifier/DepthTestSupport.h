#pragma once

// Depth maps of known scenes for the modifiers that read one: a plane
// facing the camera, a ramp of columns from 0.5 to 20 m and a crease, drawn
// with a known perspective projection into a frame buffer with a depth
// target, whose depth map is then the layer's; and the shaders' depth map
// reads and random numbers done again on the CPU from the depths read back.

#include "support/DialectRandom.h"

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Graphics/Texture/TextureMaps.h>

#include <graphics/GLFunctions.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/GraphicsEnumerations.h>
#include <graphics/SamplingParameters.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace depthtest
{
// --- the shaders' random numbers, with 32-bit integer operations ----------------------------------------------------

inline float random2(const glm::vec2& v)
{
    return dialectrandom::random2(v.x, v.y);
}

inline float random3(const glm::vec3& v)
{
    using namespace dialectrandom;
    return unitFromHash(hashWord(bitsOf(v.x) ^ hashWord(bitsOf(v.y)) ^ hashWord(bitsOf(v.z))));
}

// --- scenes ------------------------------------------------------------------------------------------------------------

enum class Scene
{
    // Everything at 5 m.
    plane,
    // One column per pixel, facing the camera, from 0.5 m at the left to
    // 20 m at the right.
    ramp,
    // Two planes meeting 5 m away along the vertical middle line, 3 m away
    // at the sides: a valley.
    crease,
    // The upper half at 3 m, the lower half at 6 m.
    step
};

constexpr float nearPlane = 0.1f;
constexpr float farPlane = 100.0f;

// The distance of column i of n in the ramp.
inline float rampDistance(int i, int n)
{
    return 0.5f + 19.5f * static_cast<float>(i) / static_cast<float>(std::max(n - 1, 1));
}

// The scene's depths drawn into a width x height depth target; the depths
// read back row by row from the bottom. Samples the depths bilinearly
// without anisotropic filtering.
class SyntheticDepth
{
public:
    SyntheticDepth(graphics::GLGraphicsContext& context, int w, int h, Scene scene) : width(w), height(h)
    {
        // A camera's projection reaches the window's texture coordinates:
        // x from 0 at the left, y from 0 at the top, both to 1.
        perspective =
            glm::perspective(glm::radians(60.0f), static_cast<float>(w) / static_cast<float>(h), nearPlane, farPlane);
        glm::mat4 toWindow(1.0f);
        toWindow[0][0] = 0.5f;
        toWindow[1][1] = -0.5f;
        toWindow[3][0] = 0.5f;
        toWindow[3][1] = 0.5f;
        projection = toWindow * perspective;
        target.setResolution(w, h);
        target.parameters.addDepthRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                               graphics::DepthPixelType::clamped24Bits, true, 0);
        graphics::SamplingParameters bilinear;
        bilinear.anisotropy.setValue(1, false);
        target.setSamplingParameters(bilinear);
        target.initialize(&context, nullptr, "synthetic depth", false);
        context.resetRenderState();
        if (!target.bindFrameBuffer())
        {
            ADD_FAILURE() << "no depth target";
            return;
        }
        target.beginRender(glm::vec4(0.0f), true);
        kavel::GraphicsRenderer& renderer = *target.renderer;
        renderer.setCamera(projection, glm::mat4(1.0f), nullptr);
        renderer.enterCamera();
        renderer.pushDepthState(true, true);
        if (renderer.beginUniformColorDraw(glm::vec4(1.0f)))
        {
            drawScene(renderer, scene);
            renderer.endColorDraw();
        }
        renderer.popDepthState();
        renderer.leaveCamera();
        windowDepth.assign(static_cast<size_t>(w * h), 0.0f);
        context.getCurrentFunctions()->readPixels(0, 0, w, h, GL_DEPTH_COMPONENT, GL_FLOAT, windowDepth.data());
        target.endRender(-1);
        inverseProjection = glm::inverse(projection);
    }

    ~SyntheticDepth() { target.release(); }

    SyntheticDepth(const SyntheticDepth&) = delete;
    SyntheticDepth& operator=(const SyntheticDepth&) = delete;

    kavel::DepthMap* getDepthMap()
    {
        return target.depthMap.sampler.getPixelBuffer() != nullptr ? &target.depthMap : nullptr;
    }

    // The texture coordinates of pixel (x, y), rows counted from the bottom:
    // the layer's coordinates run down the picture.
    glm::vec2 coordinatesOf(int x, int y) const
    {
        return {(static_cast<float>(x) + 0.5f) / static_cast<float>(width),
                1.0f - (static_cast<float>(y) + 0.5f) / static_cast<float>(height)};
    }

    float texel(int x, int y) const
    {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return windowDepth[static_cast<size_t>(y * width + x)];
    }

    // The depth map's read: the depth texture at (u, 1 - v), bilinear with
    // the edge repeated, moved to -1..1.
    float normalizedDepth(const glm::vec2& uv) const
    {
        const float x = uv.x * static_cast<float>(width) - 0.5f;
        const float y = (1.0f - uv.y) * static_cast<float>(height) - 0.5f;
        const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
        const float value = (texel(x0, y0) * (1.0f - fx) + texel(x0 + 1, y0) * fx) * (1.0f - fy)
                            + (texel(x0, y0 + 1) * (1.0f - fx) + texel(x0 + 1, y0 + 1) * fx) * fy;
        return value * 2.0f - 1.0f;
    }

    glm::vec3 position(const glm::vec2& uv) const
    {
        const glm::vec4 p = inverseProjection * glm::vec4(uv.x, uv.y, normalizedDepth(uv), 1.0f);
        return glm::vec3(p) / p.w;
    }

    float depth(const glm::vec2& uv) const { return position(uv).z; }

    glm::vec3 normal(const glm::vec2& uv) const
    {
        const glm::vec3 p = position(uv);
        const glm::vec3 right = position(uv + glm::vec2(1.0f / static_cast<float>(width), 0.0f));
        const glm::vec3 down = position(uv + glm::vec2(0.0f, 1.0f / static_cast<float>(height)));
        return glm::normalize(glm::cross(down - p, right - p));
    }

    const int width;
    const int height;
    glm::mat4 perspective{1.0f};
    glm::mat4 projection{1.0f};
    glm::mat4 inverseProjection{1.0f};
    std::vector<float> windowDepth;
    kavel::FrameBufferRenderer target;

private:
    // The quad from the corner along both edges.
    static void drawQuad(kavel::GraphicsRenderer& renderer, const glm::vec3& corner, const glm::vec3& first,
                         const glm::vec3& second)
    {
        renderer.drawTriangle(corner, first, second);
        renderer.drawTriangle(corner + first + second, -first, -second);
    }

    void drawScene(kavel::GraphicsRenderer& renderer, Scene scene) const
    {
        const float a = perspective[0][0];
        const float b = perspective[1][1];
        const auto facing = [&](float x0, float x1, float d) {
            drawQuad(renderer, {x0 * d / a, -1.2f * d / b, -d}, {(x1 - x0) * d / a, 0.0f, 0.0f},
                     {0.0f, 2.4f * d / b, 0.0f});
        };
        switch (scene)
        {
            case Scene::plane: facing(-1.2f, 1.2f, 5.0f); break;
            case Scene::step:
                drawQuad(renderer, {-1.2f * 3.0f / a, 0.0f, -3.0f}, {2.4f * 3.0f / a, 0.0f, 0.0f},
                         {0.0f, 1.2f * 3.0f / b, 0.0f});
                drawQuad(renderer, {-1.2f * 6.0f / a, -1.2f * 6.0f / b, -6.0f}, {2.4f * 6.0f / a, 0.0f, 0.0f},
                         {0.0f, 1.2f * 6.0f / b, 0.0f});
                break;
            case Scene::ramp:
                for (int i = 0; i < width; ++i)
                {
                    const float x0 = i == 0 ? -1.2f : -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(width);
                    const float x1 =
                        i == width - 1 ? 1.2f : -1.0f + 2.0f * static_cast<float>(i + 1) / static_cast<float>(width);
                    facing(x0, x1, rampDistance(i, width));
                }
                break;
            case Scene::crease: {
                const float side = 3.0f, middle = 5.0f, y = 1.2f * middle / b;
                drawQuad(renderer, {-1.2f * side / a, -y, -side}, {1.2f * side / a, 0.0f, side - middle},
                         {0.0f, 2.0f * y, 0.0f});
                drawQuad(renderer, {0.0f, -y, -middle}, {1.2f * side / a, 0.0f, middle - side}, {0.0f, 2.0f * y, 0.0f});
                break;
            }
        }
    }
};
} // namespace depthtest
