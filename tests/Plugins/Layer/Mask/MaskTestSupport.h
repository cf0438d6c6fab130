#pragma once

// The mask module's suites: the layer fixture with the layer plug-in and a
// test class of its own, masks made by class name, drawn through a mask
// compositor into its grayscale target and read back, and the C++
// references of the masks' formulas.

#include "KavelSDK/Layer/LayerTestSupport.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <Plugins/Layer/Mask/ColorSelectors.h>
#include <Plugins/Layer/Mask/CompositeMasks.h>
#include <Plugins/Layer/Mask/ContentMasks.h>
#include <Plugins/Layer/Mask/GeometricMasks.h>
#include <Plugins/Layer/Mask/MaskTexture.h>
#include <Plugins/Layer/Mask/PolygonalMask.h>
#include <Plugins/Layer/Mask/ShapeMask.h>

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Layer/Mask.h>
#include <KavelSDK/Layer/Placement2d.h>
#include <KavelSDK/Tool/Function/Function.h>
#include <KavelSDK/Tool/NoiseFunction.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <Plugins/Tool/Function/ToolFunctionLibrary.h>

#include <graphics/GLFunctions.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>

#include <glm/glm.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace masktest
{
// A mask texture whose coverage is a quarter everywhere.
class QuarterMaskTexture : public kavel::MaskTexture
{
public:
    QIX_CLASS(QuarterMaskTexture, MaskTexture,
              .attributes = {{"shaderSourceCode", "\"#include \\\"MaskTexture.kglsl\\\"\n"
                                                  "struct QuarterMaskTexture : MaskTexture {\n"
                                                  "  float computeMask(mat3 coordinates) { return 0.25; } };\n\""}})
};

// A placement that warps its square: its transform is not homogeneous.
class MaskTestWarpPlacement : public kavel::Placement2d
{
public:
    void setFromMatrix(const glm::mat4& /*matrix*/) override {}
    void updateTransform(kavel::Transform2d& /*transform*/) override {}
    qix::Class* getTransformClass() const override { return kavel::Bilerp2dTransform::getStaticClass(); }

    QIX_CLASS(MaskTestWarpPlacement, Placement2d)
};

// The canvas its masks lie on, of a settable resolution.
class MaskTestArea : public kavel::AnnotatedElement, public kavel::Canvas, public kavel::CanvasProvider
{
public:
    qix::OwnedVector<kavel::Mask> masks;
    // A generator its masks may pick.
    qix::OwnedPointer<kavel::LayerGenerator> source;
    glm::vec2 pixels{0.0f};

    glm::vec2 getSize() const override { return glm::vec2(0.0f); }
    glm::vec2 getResolution() const override { return pixels; }
    qix::Object* getObject() const override { return const_cast<MaskTestArea*>(this); }
    const kavel::Canvas* getCanvas(const qix::Object* /*child*/) const override { return this; }
    const kavel::Canvas* getPlacementCanvas(const qix::Object* /*child*/) const override { return this; }

    QIX_CLASS(MaskTestArea, AnnotatedElement, .members = {{QIX_MEMBER(masks)}, {QIX_MEMBER(source)}})
};

// A curve of closed form, so that what the graphics card computes through
// it has an exact reference: x, or x squared.
class MaskTestCurve : public kavel::Function
{
public:
    qix::Boolean squared;

    static double at(double x, bool squared) { return squared ? x * x : x; }
    bool compute(double x, qix::Object& output) const override
    {
        auto* number = castTo<qix::Number>(&output);
        if (number == nullptr)
            return false;
        number->setNumericValue(at(x, squared.getValue()));
        return true;
    }

    QIX_CLASS(MaskTestCurve, Function,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"Function.kglsl\\\"\n"
                              "struct MaskTestCurve : Function { bool squared;\n"
                              "  vec4 compute(float x) { return vec4(squared ? x * x : x); } };\n\""}},
              .members = {{QIX_MEMBER(squared)}})
};

// A noise of closed form: a ramp across the diagonal, moved by the third
// coordinate while it is small (the first octave of seed 0), clamped to
// [-1, 1].
class MaskTestNoise : public kavel::NoiseFunction
{
public:
    static float at(float x, float y, float z)
    {
        const float moved = z < 100.0f ? 0.4f * std::sin(z) : 0.0f;
        return std::clamp(0.5f * (x - y) + moved, -1.0f, 1.0f);
    }

    QIX_CLASS(MaskTestNoise, NoiseFunction,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"NoiseFunction.kglsl\\\"\n"
                              "struct MaskTestNoise : NoiseFunction {\n"
                              "  float compute3D(vec3 p) { float moved = p.z < 100.0 ? 0.4 * sin(p.z) : 0.0;\n"
                              "    return clamp(0.5 * (p.x - p.y) + moved, -1.0, 1.0); } };\n\""}})
};

// A picture of known colours: red along x, green along y, blue against x,
// alpha 1 on the left half and falling to 0 across the right half.
class MaskTestPicture : public kavel::Texture
{
public:
    static glm::vec4 at(const glm::vec2& p) { return {p.x, p.y, 1.0f - p.x, p.x < 0.5f ? 1.0f : 2.0f * (1.0f - p.x)}; }

    QIX_CLASS(MaskTestPicture, Texture,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"Texture.kglsl\\\"\n"
                              "struct MaskTestPicture : Texture {\n"
                              "  vec4 compute(mat3 c) { vec2 p = c[2].xy / c[2].z;\n"
                              "    return vec4(p.x, p.y, 1.0 - p.x, p.x < 0.5 ? 1.0 : 2.0 * (1.0 - p.x)); } };\n\""}})
};

// A mask that counts its draws.
class MaskTestCountingMask : public kavel::Mask
{
public:
    int draws = 0;

    kavel::Texture* getMaskTexture(const kavel::LayerTexture& /*input*/) override { return &quarter; }
    void draw(kavel::GraphicsRenderer& renderer, const kavel::LayerTexture& input) override
    {
        ++draws;
        Mask::draw(renderer, input);
    }

    QuarterMaskTexture quarter;

    QIX_CLASS(MaskTestCountingMask, Mask)
};

class MaskTestClasses : public qix::Library
{
public:
    MaskTestClasses()
    {
        declare<QuarterMaskTexture>();
        declare<MaskTestWarpPlacement>();
        declare<MaskTestArea>();
        declare<MaskTestCurve>();
        declare<MaskTestNoise>();
        declare<MaskTestPicture>();
        declare<MaskTestCountingMask>();
    }
    ~MaskTestClasses() override { removeEverything(); }
    juce::String getName() const override { return "MaskTest"; }
};

// The mask values of a width × height target, rows from the bottom as GL
// reads them; the canvas point of a pixel is its centre, canvas rows
// running from the top.
struct MaskImage
{
    int width = 0;
    int height = 0;
    std::vector<float> values;

    float at(int x, int y) const { return values[static_cast<size_t>(y * width + x)]; }
    static glm::vec2 pointOf(int x, int y, int width, int height)
    {
        return {(static_cast<float>(x) + 0.5f) / static_cast<float>(width),
                1.0f - (static_cast<float>(y) + 0.5f) / static_cast<float>(height)};
    }
};

// Whether every pixel is within the tolerance of the reference at its
// canvas point, leaving alone the pixels the reference says to skip; names
// the first five that differ.
inline ::testing::AssertionResult matchesReference(const MaskImage& image,
                                                   const std::function<float(const glm::vec2&)>& reference,
                                                   float tolerance,
                                                   const std::function<bool(const glm::vec2&)>& skip = {})
{
    if (image.values.size() != static_cast<size_t>(image.width * image.height) || image.values.empty())
        return ::testing::AssertionFailure() << image.values.size() << " values";
    int differing = 0;
    auto failure = ::testing::AssertionFailure();
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            const glm::vec2 p = MaskImage::pointOf(x, y, image.width, image.height);
            if (skip && skip(p))
                continue;
            const float expected = reference(p);
            const float got = image.at(x, y);
            if (std::isnan(got) || std::abs(got - expected) > tolerance)
            {
                if (++differing <= 5)
                    failure << "(" << x << ", " << y << ") is " << got << ", not " << expected << "; ";
            }
        }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return failure << differing << " pixels differ";
}

// --- C++ references of the masks' formulas --------------------------------------------------------------

inline float smoothFeather(float k, float exponent = 2.0f, float centralBrightness = 0.5f)
{
    k = std::clamp(k, 0.0f, 1.0f);
    if (k < 0.5f)
        return std::pow(2.0f * k, exponent) * centralBrightness;
    return 1.0f - (1.0f - centralBrightness) * std::pow(2.0f * (1.0f - k), exponent);
}

struct Sides
{
    float top = 0.0f;
    float bottom = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
};

// The sides set one by one, unlinked.
inline void setSides(kavel::FeatherParameters& feather, const Sides& sides)
{
    feather.link.setValue(qix::FrameSidesLink::none);
    feather.top.setValue(sides.top, true);
    feather.bottom.setValue(sides.bottom, true);
    feather.left.setValue(sides.left, true);
    feather.right.setValue(sides.right, true);
}

// The placement mask at the unit-square point (u, v), dithering aside.
inline float placementValue(float u, float v, const Sides& sides, float gamma = 1.0f)
{
    if (u < 0.0f || u > 1.0f || v < 0.0f || v > 1.0f)
        return 0.0f;
    const auto overlap = [](float distance, float width) {
        return width <= 0.0f ? 0.0f : std::max(1.0f - distance / width, 0.0f);
    };
    const float kx = smoothFeather(1.0f - std::max(overlap(u, sides.left), overlap(1.0f - u, sides.right)));
    const float ky = smoothFeather(1.0f - std::max(overlap(v, sides.top), overlap(1.0f - v, sides.bottom)));
    return std::pow(kx * ky, 1.0f / gamma);
}

inline float linearValue(const glm::vec2& p, const glm::vec2& begin, const glm::vec2& end)
{
    const glm::vec2 b = end - begin;
    const float l2 = glm::dot(b, b);
    return l2 == 0.0f ? 0.0f : std::clamp(glm::dot(p - begin, b) / l2, 0.0f, 1.0f);
}

// The point in the ellipse's frame, where its outline is the unit circle.
inline glm::vec2 inEllipseFrame(const glm::mat3& canvasToEllipse, const glm::vec2& p)
{
    const glm::vec3 e = canvasToEllipse * glm::vec3(p, 1.0f);
    return glm::vec2(e) / e.z;
}

inline float radialValue(const glm::vec2& q, const Sides& sides, bool fillOutside)
{
    float t = q.x == 0.0f && q.y == 0.0f ? 0.0f : (std::atan2(q.y, q.x) / 3.14159265358979f + 1.0f) * 2.0f;
    if (t >= 4.0f)
        t = 0.0f;
    const float f = t - std::floor(t);
    const auto mix = [f](float a, float b) { return a + (b - a) * f; };
    float width = t < 1.0f   ? mix(sides.left, sides.bottom)
                  : t < 2.0f ? mix(sides.bottom, sides.right)
                  : t < 3.0f ? mix(sides.right, sides.top)
                             : mix(sides.top, sides.left);
    width = std::max(width, 0.0001f);
    float k = 1.0f - glm::length(q);
    if (fillOutside)
        k = std::abs(k);
    return smoothFeather(k / width);
}

// The polygonal mask at the canvas point, vertices in canvas fractions, the
// feather in pixels of the resolution.
inline float polygonalValue(const glm::vec2& p, const std::vector<glm::vec2>& vertices, bool closed, float feather,
                            const glm::vec2& resolution)
{
    const size_t n = vertices.size();
    if (n < 3)
        return 0.5f;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++)
    {
        const glm::vec2& a = vertices[i];
        const glm::vec2& b = vertices[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
    }
    if (!inside)
        return closed ? 0.0f : 0.5f;
    const glm::vec2 q = p * resolution;
    float nearest = feather;
    for (size_t i = 0; i < n; ++i)
    {
        const glm::vec2 a = vertices[i] * resolution;
        const glm::vec2 b = vertices[(i + 1) % n] * resolution;
        const glm::vec2 ab = b - a;
        const float l2 = glm::dot(ab, ab);
        if (l2 == 0.0f)
            continue;
        const float t = std::clamp(glm::dot(q - a, ab) / l2, 0.0f, 1.0f);
        nearest = std::min(nearest, glm::length(q - (a + t * ab)));
    }
    return feather > 0.0f ? std::clamp(nearest / feather, 0.0f, 1.0f) : 1.0f;
}

// The layer fixture with the layer plug-in and the mask test classes.
class MaskDrawing : public layertest::LayerTest
{
public:
    static void TearDownTestSuite()
    {
        LayerTest::TearDownTestSuite();
        layerplugintest::stopImageLibraryAsOftenAsStarted();
    }

protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        top.addSubLibrary(new layertest::LayerTestClasses());
        // The selectors' and masks' default functions and noise.
        top.addSubLibrary(kavel::createToolFunctionLibrary());
        ASSERT_NE(layerplugintest::addLayerPluginCountingImageLibraryStarts(top), nullptr);
        top.addSubLibrary(new MaskTestClasses());
    }

    // An area of that resolution for the masks of a case.
    static qix::Ref<MaskTestArea> makeArea(int width = 200, int height = 100)
    {
        qix::Ref<MaskTestArea> area(new MaskTestArea());
        area->pixels = {static_cast<float>(width), static_cast<float>(height)};
        return area;
    }

    // A new mask of the class appended to the area's, at the area's
    // resolution; none when the class makes no mask.
    template <class T>
    static T* add(MaskTestArea& area, const juce::String& className)
    {
        qix::Ref<T> made = layerplugintest::makeByName<T>(className);
        EXPECT_NE(made.get(), nullptr) << className;
        if (made.get() == nullptr)
            return nullptr;
        made->resolution.setResolution(static_cast<int>(area.pixels.x), static_cast<int>(area.pixels.y));
        area.masks.append(made.get(), false);
        return made.get();
    }

    // The area's masks drawn in order by a compositor into its grayscale
    // target, of the area's resolution, and read back.
    MaskImage drawMasks(MaskTestArea& area)
    {
        const qix::OwnedVector<kavel::Mask>& masks = area.masks;
        const int width = static_cast<int>(area.pixels.x);
        const int height = static_cast<int>(area.pixels.y);
        MaskImage image;
        image.width = width;
        image.height = height;
        kavel::MaskCompositor compositor;
        compositor.frameBuffer.initialize(&gpu(), nullptr, "mask test", false);
        kavel::SimpleCanvas canvas;
        canvas.resolution = {static_cast<float>(width), static_cast<float>(height)};
        const kavel::LayerTexture input{nullptr, nullptr, &canvas};
        gpu().resetRenderState();
        kavel::Texture* drawn =
            compositor.renderMasks({static_cast<float>(width), static_cast<float>(height)}, input, masks);
        EXPECT_NE(drawn, nullptr);
        if (drawn != nullptr && compositor.frameBuffer.bindFrameBuffer())
        {
            std::vector<float> raw(static_cast<size_t>(4 * width * height));
            gpu().getCurrentFunctions()->readPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, raw.data());
            for (size_t k = 0; k + 3 < raw.size(); k += 4)
                image.values.push_back(raw[k]);
            compositor.frameBuffer.endRender(-1);
        }
        compositor.frameBuffer.release();
        return image;
    }

    // The texture drawn whole into a float target of width × height, read
    // back from the bottom row: what the 8-bit target would turn into 0, a
    // NaN among them, shows here.
    std::vector<glm::vec4> renderColours(kavel::Texture* texture, int width, int height)
    {
        std::vector<glm::vec4> colours;
        kavel::FrameBufferRenderer target;
        kavel::RenderingQuality quality;
        quality.pixelType.setValue(graphics::PixelType::hdr32Bits);
        target.configure(quality, {static_cast<float>(width), static_cast<float>(height)}, true, false);
        target.initialize(&gpu(), nullptr, "mask float target", false);
        gpu().resetRenderState();
        // Drawn as it is, not blended over the cleared target.
        target.renderer->pushBlendingMode(kavel::BlendingMode::replace);
        EXPECT_NE(target.renderTexture(texture), nullptr);
        target.renderer->popBlendingMode();
        if (!target.bindFrameBuffer())
        {
            ADD_FAILURE() << "no target";
            return colours;
        }
        std::vector<float> raw(static_cast<size_t>(4 * width * height));
        gpu().getCurrentFunctions()->readPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, raw.data());
        for (size_t k = 0; k + 3 < raw.size(); k += 4)
            colours.emplace_back(raw[k], raw[k + 1], raw[k + 2], raw[k + 3]);
        target.endRender(-1);
        target.release();
        return colours;
    }
    // Their first channels.
    std::vector<float> renderFloat(kavel::Texture* texture, int width, int height)
    {
        std::vector<float> values;
        for (const glm::vec4& c : renderColours(texture, width, height))
            values.push_back(c.r);
        return values;
    }
};
} // namespace masktest
