// The anti-aliasing modifier drawn on the common test bed against a CPU
// reference of its steps, reading the picture bilinearly as the shader does.

#include "Plugins/Layer/Modifier/ModifierTestSupport.h"

#include <Plugins/Layer/Modifier/Blur/AntiAliasing.h>

#include <KavelSDK/Layer/Canvas.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using modifiertest::FloatColourTexture;
using modifiertest::ModifierDrawing;

constexpr int pictureSide = 32;

// The picture (row by row from the bottom) read bilinearly at a texture
// coordinate, the edge repeated outside. An image read bottom to top flips
// its coordinates: texture y grows towards the first row.
glm::vec4 sampleAt(const std::vector<glm::vec4>& picture, const glm::vec2& p)
{
    const float x = p.x * pictureSide - 0.5f, y = (1.0f - p.y) * pictureSide - 0.5f;
    const auto at = [&](int i, int j) {
        return picture[static_cast<size_t>(std::clamp(j, 0, pictureSide - 1) * pictureSide
                                           + std::clamp(i, 0, pictureSide - 1))];
    };
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    return (at(x0, y0) * (1.0f - fx) + at(x0 + 1, y0) * fx) * (1.0f - fy)
           + (at(x0, y0 + 1) * (1.0f - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}

float luma(const glm::vec3& c)
{
    return glm::dot(c, glm::vec3(0.299f, 0.587f, 0.114f));
}

// The reduced FXAA of the pixel at p with the step, mixed by intensity.
glm::vec4 fxaa(const std::vector<glm::vec4>& picture, const glm::vec2& p, const glm::vec2& step, float intensity)
{
    const auto rgb = [&](const glm::vec2& q) { return glm::vec3(sampleAt(picture, q)); };
    const glm::vec4 c = sampleAt(picture, p);
    const float lumaNW = luma(rgb(p + glm::vec2(-1.0f, -1.0f) * step));
    const float lumaNE = luma(rgb(p + glm::vec2(1.0f, -1.0f) * step));
    const float lumaSW = luma(rgb(p + glm::vec2(-1.0f, 1.0f) * step));
    const float lumaSE = luma(rgb(p + glm::vec2(1.0f, 1.0f) * step));
    const float lumaM = luma(glm::vec3(c));
    const float lumaMin = std::min({lumaM, lumaNW, lumaNE, lumaSW, lumaSE});
    const float lumaMax = std::max({lumaM, lumaNW, lumaNE, lumaSW, lumaSE});
    glm::vec2 dir(-((lumaNW + lumaNE) - (lumaSW + lumaSE)), (lumaNW + lumaSW) - (lumaNE + lumaSE));
    const float dirReduce = std::max((lumaNW + lumaNE + lumaSW + lumaSE) * (0.25f / 8.0f), 1.0f / 128.0f);
    const float rcpDirMin = 1.0f / (std::min(std::abs(dir.x), std::abs(dir.y)) + dirReduce);
    dir = glm::clamp(dir * rcpDirMin, glm::vec2(-8.0f), glm::vec2(8.0f)) * step;
    const glm::vec3 rgbA = 0.5f * (rgb(p + dir * (1.0f / 3.0f - 0.5f)) + rgb(p + dir * (2.0f / 3.0f - 0.5f)));
    const glm::vec3 rgbB = rgbA * 0.5f + 0.25f * (rgb(p - 0.5f * dir) + rgb(p + 0.5f * dir));
    const float lumaB = luma(rgbB);
    const glm::vec4 r(lumaB < lumaMin || lumaB > lumaMax ? rgbA : rgbB, c.a);
    return c * (1.0f - intensity) + r * intensity;
}

class AntiAliasingDrawing : public ModifierDrawing
{
protected:
    void SetUp() override
    {
        ModifierDrawing::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        modifier = append<kavel::ModifiedTextureLayerModifier>(modifiers, "AntiAliasingLayerModifier");
        ASSERT_NE(modifier, nullptr);
        block = dynamic_cast<kavel::AntiAliasingModifiedTexture*>(modifier->getShader());
        ASSERT_NE(block, nullptr);
        ASSERT_TRUE(modifier->onPreload());
        canvas.resolution = {static_cast<float>(pictureSide), static_cast<float>(pictureSide)};
    }

    void TearDown() override
    {
        if (modifier != nullptr)
            modifier->onUnload();
        modifiers.clear(false);
        ModifierDrawing::TearDown();
    }

    std::vector<glm::vec4> smooth(const std::vector<glm::vec4>& picture)
    {
        FloatColourTexture input(gpu(), picture, pictureSide);
        kavel::Texture* result = kavel::applyLayerModifiers(modifiers, {&input.texture, nullptr, &canvas});
        EXPECT_EQ(result, block);
        return result != nullptr ? renderTexture(result, pictureSide, pictureSide) : std::vector<glm::vec4>();
    }

    qix::OwnedVector<kavel::LayerModifier> modifiers;
    kavel::ModifiedTextureLayerModifier* modifier = nullptr;
    kavel::AntiAliasingModifiedTexture* block = nullptr;
    kavel::SimpleCanvas canvas;
};

TEST_F(AntiAliasingDrawing, ItMatchesTheReferenceOfItsStepsAndKeepsTheCentresAlpha)
{
    const auto picture = [](auto colourAt) {
        std::vector<glm::vec4> out;
        for (int y = 0; y < pictureSide; ++y)
            for (int x = 0; x < pictureSide; ++x)
                out.push_back(colourAt(x, y));
        return out;
    };
    const std::vector<glm::vec4> uniform = picture([](int, int) { return glm::vec4(0.3f, 0.6f, 0.2f, 1.0f); });
    const std::vector<glm::vec4> diagonal =
        picture([](int x, int y) { return x > y ? glm::vec4(1.0f) : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f); });
    // A hard edge of colour over a ramp of alpha.
    const std::vector<glm::vec4> translucent = picture([](int x, int y) {
        const float a = 0.25f + 0.75f * static_cast<float>(y) / pictureSide;
        return x > y / 2 ? glm::vec4(0.9f, 0.8f, 0.1f, a) : glm::vec4(0.1f, 0.2f, 0.7f, a);
    });
    struct Case
    {
        const char* what;
        const std::vector<glm::vec4>* picture;
        double pixels;
        double intensity;
    };
    const Case cases[] = {{"uniform", &uniform, 1.0, 1.0},
                          {"hard diagonal edge", &diagonal, 1.0, 1.0},
                          {"half the intensity", &diagonal, 1.0, 0.5},
                          {"two pixels apart", &diagonal, 2.0, 1.0},
                          {"alpha ramp", &translucent, 1.0, 1.0}};
    std::vector<glm::vec4> onePixel;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        block->size.setSize(c.pixels / pictureSide, c.pixels / pictureSide, true);
        modifier->intensity.setValue(c.intensity);
        const std::vector<glm::vec4> smoothed = smooth(*c.picture);
        ASSERT_EQ(smoothed.size(), static_cast<size_t>(pictureSide * pictureSide));
        const glm::vec2 step(static_cast<float>(c.pixels / pictureSide));
        int changed = 0;
        for (int y = 4; y < pictureSide - 4; ++y)
            for (int x = 4; x < pictureSide - 4; ++x)
            {
                const glm::vec2 p((static_cast<float>(x) + 0.5f) / pictureSide,
                                  1.0f - (static_cast<float>(y) + 0.5f) / pictureSide);
                glm::vec4 expected = fxaa(*c.picture, p, step, static_cast<float>(c.intensity));
                const glm::vec4 source = (*c.picture)[static_cast<size_t>(y * pictureSide + x)];
                EXPECT_FLOAT_EQ(expected.a, source.a);
                // The draw writes premultiplied colours.
                expected = glm::vec4(glm::vec3(expected) * expected.a, expected.a);
                const glm::vec4 actual = smoothed[static_cast<size_t>(y * pictureSide + x)];
                for (int k = 0; k < 4; ++k)
                    ASSERT_NEAR(actual[k], expected[k], 1e-3f) << x << ", " << y << " channel " << k;
                if (glm::any(
                        glm::greaterThan(glm::abs(glm::vec3(actual) - glm::vec3(source) * source.a), glm::vec3(1e-3f))))
                    ++changed;
            }
        if (c.picture == &uniform)
            EXPECT_EQ(changed, 0);
        else
            EXPECT_GT(changed, 0);
        if (c.pixels == 1.0 && c.intensity == 1.0 && c.picture == &diagonal)
            onePixel = smoothed;
        if (c.pixels == 2.0)
            EXPECT_NE(smoothed, onePixel) << "a wider reach";
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
