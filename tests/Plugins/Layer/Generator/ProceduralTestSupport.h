#pragma once

// The procedural generators' suites: the layer fixture with the tool
// plug-in (the gradients and curves are its functions) and the layer
// plug-in, a generator made by its class name at 128 x 64, drawn into a
// float target, and the processor's own account of each texture, written
// step by step in single precision, to compare pixels with.

#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "KavelSDK/Layer/LayerPipelineTestSupport.h"
#include "KavelSDK/Layer/LayerTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "Plugins/PluginTestSupport.h"
#include "support/GlslangValidation.h"

#include <Plugins/Layer/Generator/MultiPointGradient.h>
#include <Plugins/Layer/Generator/ProceduralTextures.h>
#include <Plugins/Layer/Generator/ShaderTextureGenerators.h>
#include <Plugins/Tool/ToolLibrary.h>

#include <KavelSDK/Graphics/BlendingMode/BlendFragmentShaders.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>
#include <KavelSDK/Tool/Function/ColorFunction.h>

#include <qix/core/ClassRegistry.h>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace proceduraltest
{
// Where a pixel is looked up: its homogeneous position and the change of
// the position per pixel step along the screen's axes.
struct Lookup
{
    float x = 0.0f;
    float y = 0.0f;
    float w = 1.0f;
    glm::vec2 dx{0.0f};
    glm::vec2 dy{0.0f};
};

// The lookup at the centre of pixel (i, j) of a width x height frame, rows
// from the top.
inline Lookup pixelLookup(int i, int j, int width, int height)
{
    Lookup at;
    at.x = (static_cast<float>(i) + 0.5f) / static_cast<float>(width);
    at.y = (static_cast<float>(j) + 0.5f) / static_cast<float>(height);
    at.dx = {1.0f / static_cast<float>(width), 0.0f};
    at.dy = {0.0f, -1.0f / static_cast<float>(height)};
    return at;
}

inline float fractOf(float v)
{
    return v - std::floor(v);
}

// -(-v)^e below 0, v^e above, 0 for 0.
inline float signedPowerOf(float v, float e)
{
    if (v == 0.0f)
        return 0.0f;
    return v < 0.0f ? -std::pow(-v, e) : std::pow(v, e);
}

inline float number(const qix::Object& value)
{
    return static_cast<float>(graphics::getNumberValue(&value));
}

inline glm::vec2 sizeOf(const kavel::Canvas2dSize& size)
{
    return size.getSize();
}

inline glm::vec4 colourOf(const qix::ColorWithAlpha& c)
{
    return {number(c.red), number(c.green), number(c.blue), number(c.alpha)};
}

// A component turned into a colour as single-component textures do.
inline glm::vec4 gradientColour(const kavel::SingleComponentTexture& texture, float k)
{
    if (k == -1.0f)
        return glm::vec4(0.0f);
    const auto* gradient = qix::Object::castTo<kavel::ColorFunction>(texture.gradient.get());
    if (gradient == nullptr)
        return glm::vec4(std::numeric_limits<float>::quiet_NaN());
    return gradient->computeColor(static_cast<double>(std::clamp(k, 0.0f, 1.0f)));
}

// The canvas point in the ellipse's frame, undivided.
inline glm::vec3 inEllipseFrame(const kavel::Ellipse& ellipse, const glm::vec3& p)
{
    return glm::inverse(ellipse.getTransform()) * p;
}

// --- the references, as the textures' sources compute ---------------------------------------------

inline float linearGradientComponent(const kavel::LinearGradientTexture& t, const Lookup& at, glm::vec2 resolution)
{
    const glm::vec2 b = t.segment.begin.getPoint() * resolution;
    const glm::vec2 e = t.segment.end.getPoint() * resolution;
    const glm::vec2 a = glm::vec2(at.x, at.y) * resolution - b;
    const glm::vec2 d = e - b;
    const float lengthSquared = glm::dot(d, d);
    return lengthSquared == 0.0f ? 0.0f : glm::dot(a, d) / lengthSquared;
}

inline float circularGradientComponent(const kavel::CircularGradientTexture& t, const Lookup& at)
{
    const glm::vec3 e = inEllipseFrame(t.ellipse, {at.x, at.y, at.w});
    return std::sqrt(e.x * e.x + e.y * e.y);
}

inline float softEdgeComponent(const kavel::SoftEdgeTexture& t, const Lookup& at)
{
    const float u = at.x / at.w;
    const float v = at.y / at.w;
    const int32_t orientation = t.orientation.getValue();
    const float k = orientation == 1 ? u : orientation == 2 ? v : orientation == 3 ? 1.0f - u : 1.0f - v;
    const auto begin = static_cast<float>(t.interval.getBeginValue());
    const auto end = static_cast<float>(t.interval.getEndValue());
    if (k < begin)
        return 0.0f;
    if (k > end)
        return 1.0f;
    if (end - begin <= 0.0f)
        return 1.0f;
    const float tt = (k - begin) / (end - begin);
    const float c = number(t.centralBrightness);
    const float p = number(t.power);
    const float s = tt < 0.5f ? c * std::pow(2.0f * tt, p) : 1.0f - (1.0f - c) * std::pow(2.0f * (1.0f - tt), p);
    return std::pow(std::max(s, 0.0f), 1.0f / number(t.gamma));
}

inline float brickIntegralOf(float t, float brick, float mortar)
{
    return std::floor(t) * brick + std::max(fractOf(t) - mortar, 0.0f);
}

inline float brickCoverageOf(float p, float footprint, float brick, float mortar)
{
    if (footprint <= 0.0f)
        return fractOf(p) >= mortar ? 1.0f : 0.0f;
    return (brickIntegralOf(p + footprint, brick, mortar) - brickIntegralOf(p, brick, mortar)) / footprint;
}

inline float brickComponent(const kavel::BrickTexture& t, const Lookup& at)
{
    const glm::vec2 size = sizeOf(t.brickSize);
    float px = at.x / size.x + number(t.offsetPositionX);
    const float py = at.y / size.y + 2.0f * number(t.offsetPositionY);
    if (fractOf(py / 2.0f) > 0.5f)
        px += 0.5f;
    const float fwx = (std::abs(at.dx.x) + std::abs(at.dy.x)) / size.x;
    const float fwy = (std::abs(at.dx.y) + std::abs(at.dy.y)) / size.y;
    const float bx = number(t.brickRatioWidth);
    const float by = number(t.brickRatioHeight);
    return 1.0f - brickCoverageOf(px, fwx, bx, 1.0f - bx) * brickCoverageOf(py, fwy, by, 1.0f - by);
}

inline float parityIntegralOf(float t)
{
    const float h = std::floor(t / 2.0f);
    return h + 2.0f * std::max(t / 2.0f - h - 0.5f, 0.0f);
}

inline glm::vec4 checkerBoardColour(const kavel::CheckerBoardTexture& t, const Lookup& at)
{
    const glm::vec2 size = sizeOf(t.size);
    const glm::vec2 n(1.0f / size.x, 1.0f / size.y);
    const glm::vec2 dx = at.dx * n;
    const glm::vec2 dy = at.dy * n;
    const glm::vec2 c = glm::vec2(fractOf(at.x / at.w), fractOf(at.y / at.w)) * n;
    const glm::vec2 f(std::max(std::abs(dx.x), std::abs(dy.x)), std::max(std::abs(dx.y), std::abs(dy.y)));
    auto odd = [](float centre, float footprint) {
        if (footprint <= 0.0f)
            return std::fmod(std::floor(centre), 2.0f);
        return (parityIntegralOf(centre + footprint / 2.0f) - parityIntegralOf(centre - footprint / 2.0f)) / footprint;
    };
    const float ix = odd(c.x, f.x);
    const float iy = odd(c.y, f.y);
    const float k = ix * iy + (1.0f - ix) * (1.0f - iy);
    return glm::clamp(glm::mix(colourOf(t.oddColor), colourOf(t.evenColor), k), 0.0f, 1.0f);
}

inline float dotsExponent(float sharpness)
{
    return 5.0f * signedPowerOf(sharpness, 3.0f);
}

inline float dotsComponent(const kavel::DotsTexture& t, const Lookup& at, glm::vec2 resolution)
{
    const float a = resolution.y > 0.0f ? resolution.x / resolution.y : 1.0f;
    const float s = dotsExponent(number(t.sharpness));
    const glm::vec2 offset = t.offset.getPoint();
    const glm::vec2 q((at.x - offset.x) * a, at.y - offset.y);
    const float theta = number(t.angle);
    const glm::vec2 r(q.x * std::cos(theta) - q.y * std::sin(theta), q.x * std::sin(theta) + q.y * std::cos(theta));
    const glm::vec2 dot = sizeOf(t.dotSize);
    const auto twoPi = static_cast<float>(2.0 * M_PI);
    const float v = std::cos(twoPi * r.x / (dot.x * a)) + std::cos(twoPi * r.y / dot.y);
    return 0.25f * signedPowerOf(v, s) + 0.5f;
}

inline float scalarAt(const qix::OwnedPointer<kavel::Function>& function, float x)
{
    double y = std::numeric_limits<double>::quiet_NaN();
    if (const kavel::Function* f = function.get())
        f->computeScalar(static_cast<double>(x), y);
    return static_cast<float>(y);
}

inline float functionCurveComponent(const kavel::FunctionCurveTexture& t, const Lookup& at)
{
    const float u = at.x / at.w;
    const float y = 1.0f - at.y / at.w;
    const float zero = number(t.zero);
    float f = scalarAt(t.function, u);
    f = zero + number(t.multiplier) * (f - zero);
    if (y < std::min(zero, f) || y > std::max(zero, f))
        return -1.0f;
    if (f == zero)
        return 1.0f;
    return (f - y) / (f - zero);
}

inline float radialFunctionComponent(const kavel::RadialFunctionTexture& t, const Lookup& at)
{
    const glm::vec3 c = inEllipseFrame(t.ellipse, glm::vec3(t.center.getPoint(), 1.0f));
    const glm::vec3 p = inEllipseFrame(t.ellipse, {at.x, at.y, at.w});
    const glm::vec2 point = glm::vec2(p) / p.z;
    const glm::vec2 d = point - glm::vec2(c) / c.z;
    const float r = glm::length(point);
    float a = d.x == 0.0f && d.y == 0.0f ? 0.0f : std::atan2(d.x, d.y);
    if (a < 0.0f)
        a += static_cast<float>(2.0 * M_PI);
    const float e = scalarAt(t.function, a);
    if (r > e)
        return -1.0f;
    if (e <= 0.0f)
        return 0.0f;
    return r / e;
}

inline float multiPointWeight(const kavel::MultiPointGradientTexture& t, float d)
{
    const float sharpness = number(t.sharpness);
    const float w = t.interpolator.getValue() == kavel::MultiPointGradientInterpolator::discriminate
                        ? std::exp(std::min(-sharpness * std::log(std::max(1e-9f, d)), 69.0775527898f))
                        : std::exp(-d * d * sharpness * sharpness);
    return w < 1e-30f ? 0.0f : w;
}

inline glm::vec4 multiPointColour(const kavel::MultiPointGradientTexture& t, const Lookup& at, glm::vec2 resolution)
{
    const glm::vec2 uv(at.x / at.w, at.y / at.w);
    const float a = resolution.y > 0.0f ? resolution.x / resolution.y : 1.0f;
    const glm::vec2 s = a < 1.0f ? glm::vec2(a, 1.0f) : glm::vec2(1.0f, 1.0f / a);
    glm::vec4 sum(0.0f);
    float z = 0.0f;
    auto premultiplied = [](const glm::vec4& c) { return glm::vec4(glm::vec3(c) * c.a, c.a); };
    for (int i = 0; i < t.positions.size(); ++i)
    {
        const auto k = static_cast<size_t>(i);
        const float w = multiPointWeight(t, glm::length((uv - t.positions[k]) * s));
        sum += w * premultiplied(t.colors[k]);
        z += w;
    }
    if (t.enableBorderColor.getValue())
    {
        const float du = std::min(uv.x, 1.0f - uv.x) * s.x;
        const float dv = std::min(uv.y, 1.0f - uv.y) * s.y;
        const float p2 = du * du;
        const float q2 = dv * dv;
        const float m = p2 + q2 > 0.0f ? std::sqrt(p2 * q2 / (p2 + q2)) : 0.0f;
        const float w = multiPointWeight(t, m / std::max(number(t.borderStrength), 1e-9f));
        sum += w * premultiplied(colourOf(t.borderColor));
        z += w;
    }
    if (sum.a <= 0.0f || z <= 0.0f)
        return glm::vec4(0.0f);
    return {glm::vec3(sum) / sum.a, sum.a / z};
}

// --- the fixture -------------------------------------------------------------------------------------

class ProceduralGeneratorTest : public layertest::LayerTest
{
public:
    static constexpr int width = 128;
    static constexpr int height = 64;

    static void TearDownTestSuite()
    {
        LayerTest::TearDownTestSuite();
        layerplugintest::stopImageLibraryAsOftenAsStarted();
    }

protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        top.addSubLibrary(new layertest::LayerTestClasses());
        ASSERT_NE(plugintest::addPlugin(top, &kavel::createToolLibrary), nullptr);
        ASSERT_NE(layerplugintest::addLayerPluginCountingImageLibraryStarts(top), nullptr);
    }

    // The layer shows a new generator of the class, made as documents make
    // them, at the frame's size.
    template <class T = kavel::ShaderBasedLayerGenerator>
    T* show(const juce::String& className, int w = width, int h = height)
    {
        qix::Class* c = qix::findClass(className);
        EXPECT_NE(c, nullptr) << className;
        auto* made = c != nullptr ? qix::Object::castTo<T>(c->createObject()) : nullptr;
        EXPECT_NE(made, nullptr) << className;
        if (made == nullptr)
            return nullptr;
        made->resolution.width.setValue(w, false);
        made->resolution.height.setValue(h, false);
        layer->generator.set(made, true);
        return made;
    }

    // The hosted texture of the generator, at the generator's resolution.
    template <class X>
    static X* textureOf(kavel::ShaderBasedLayerGenerator* generator)
    {
        return generator != nullptr ? qix::Object::castTo<X>(generator->getTexture()) : nullptr;
    }

    // One frame of the layer in 32-bit floats, rows from the top.
    std::vector<glm::vec4> renderFloat(int w = width, int h = height)
    {
        const std::vector<glm::vec4> read =
            layertest::drawFrame(gpu(), w, h, glm::vec4(0.0f),
                                 [&](kavel::GraphicsRenderer& renderer) { layer->render3d(renderer, interpreter); });
        std::vector<glm::vec4> rows(read.size());
        const auto uw = static_cast<size_t>(w);
        const auto uh = static_cast<size_t>(h);
        for (size_t k = 0; k < read.size(); ++k)
            rows[k] = read[(uh - 1 - k / uw) * uw + k % uw];
        return rows;
    }

    // Whether each pixel is the reference's colour (straight alpha) at its
    // lookup, within the tolerance, and no pixel is NaN; names the first
    // pixels that differ. The target holds what the normal blend leaves over
    // transparent black: the colour times its alpha, and the alpha.
    static ::testing::AssertionResult matches(const std::vector<glm::vec4>& pixels,
                                              const std::function<glm::vec4(const Lookup&)>& reference, int w = width,
                                              int h = height, float tolerance = 1e-3f)
    {
        if (pixels.size() != static_cast<size_t>(w * h))
            return ::testing::AssertionFailure() << pixels.size() << " pixels";
        ::testing::AssertionResult result = ::testing::AssertionFailure();
        int mismatches = 0;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
            {
                const glm::vec4 straight = reference(pixelLookup(i, j, w, h));
                const glm::vec4 expected(glm::vec3(straight) * straight.a, straight.a);
                const glm::vec4 seen = pixels[static_cast<size_t>(j * w + i)];
                for (int c = 0; c < 4; ++c)
                    if (std::isnan(seen[c]) || !(std::abs(seen[c] - expected[c]) <= tolerance))
                    {
                        if (++mismatches <= 5)
                            result << "pixel (" << i << ", " << j << ") is (" << seen.r << ", " << seen.g << ", "
                                   << seen.b << ", " << seen.a << ") for (" << expected.r << ", " << expected.g << ", "
                                   << expected.b << ", " << expected.a << "); ";
                        break;
                    }
            }
        if (mismatches == 0)
            return ::testing::AssertionSuccess();
        return result << mismatches << " pixels differ";
    }

    // The pixel (i, j) of a frame of the fixture's size, rows from the top.
    static glm::vec4 pixel(const std::vector<glm::vec4>& pixels, int i, int j, int w = width)
    {
        return pixels[static_cast<size_t>(j * w + i)];
    }

    // Both stages of the program that draws the texture, checked linked.
    void expectValidProgram(kavel::Texture* texture)
    {
        ASSERT_NE(texture, nullptr);
        kavel::TextureFragmentColorShader colour;
        colour.texture.set(texture, false);
        kavel::StraightBlendFragmentShader blend;
        blend.colorShader.set(&colour, false);
        kavel::GraphicsRendererWithoutGSVertexShader vertexStage;
        kavel::GraphicsRendererGlobals globals;
        const juce::String vertexText = sdkshadertest::generateStage(gpu(), vertexStage, kglsl::VertexStage, &globals);
        const juce::String fragmentText = sdkshadertest::generateStage(gpu(), blend, kglsl::FragmentStage, &globals);
        ASSERT_TRUE(vertexText.isNotEmpty() && fragmentText.isNotEmpty());
        const auto validation =
            glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
        blend.colorShader.set(nullptr, false);
    }
};
} // namespace proceduraltest
