// The step textures of the radial, spin, star, circular, bokeh, random and
// diffuse shapes and the two hexagonal passes drawn on small float targets,
// each against a CPU reference of its formula: tap positions, weights, the
// star's coefficients, the bokeh spiral, the random disc draws and the
// diffuse walk.

#include "Plugins/Layer/Modifier/ModifierTestSupport.h"
#include "support/DialectRandom.h"

#include <Plugins/Layer/Modifier/Blur/BlurLayerModifier.h>
#include <Plugins/Layer/Modifier/Blur/BlurShapes.h>
#include <Plugins/Layer/Modifier/Blur/BlurTextures.h>

#include <KavelSDK/Layer/Canvas.h>

#include <graphics/GraphicsConfiguration.h>
#include <graphics/SamplingParameters.h>

#include <kglsl/ProgramSignature.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using modifiertest::FloatColourTexture;
using modifiertest::ModifierDrawing;

// Answers the position it is read at, so that a draw shows the texture
// coordinates of each of its pixels.
class BlurStepTestPositionProbe : public kavel::Texture
{
public:
    QIX_CLASS(BlurStepTestPositionProbe, Texture,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"Texture.kglsl\\\"\n"
                              "struct BlurStepTestPositionProbe : Texture {\n"
                              "  vec4 compute(mat3 coordinates) {\n"
                              "    return vec4(coordinates[2].xy / coordinates[2].z, 0.0, 1.0); } };\n\""}})
};

class BlurStepTestClasses : public qix::Library
{
public:
    BlurStepTestClasses() { declare<BlurStepTestPositionProbe>(); }
    juce::String getName() const override { return "BlurStepTest"; }
};

constexpr int pictureSide = 32;
using Picture = std::vector<glm::vec4>;

// --- the CPU side -------------------------------------------------------------------------------

// The picture (rows from the bottom) read bilinearly at a position in
// texture coordinates, whose y runs downwards; the edge is repeated outside.
glm::vec4 sampleAt(const Picture& picture, const glm::vec2& p)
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

// The read position a coordinate probe's colour stands for.
glm::vec2 readPosition(const glm::vec4& probeColour)
{
    return {probeColour.r, 1.0f - probeColour.g};
}

// The shaders' random number in [0, 1) of a pair.
float random2(const glm::vec2& v)
{
    return dialectrandom::random2(v.x, v.y);
}

float lumv3(const glm::vec4& c)
{
    return 0.30f * c.r + 0.59f * c.g + 0.11f * c.b;
}

glm::vec3 robustPow(const glm::vec3& x, float e)
{
    return e == 0.0f ? glm::vec3(1.0f) : glm::vec3(std::pow(x.r, e), std::pow(x.g, e), std::pow(x.b, e));
}

// A row vector turned by the matrix rotm(angle) of the shaders.
glm::vec2 turned(const glm::vec2& d, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return {d.x * c - d.y * s, d.x * s + d.y * c};
}

struct RadialParameters
{
    float centering = 0.0f;
    glm::vec2 center{0.5f, 0.5f};
};

glm::vec4 radialReference(const Picture& in, const glm::vec2& uv, const std::vector<float>& k, const glm::vec2& size,
                          const RadialParameters& r)
{
    const auto n = static_cast<float>(k.size());
    const glm::vec2 dir = (uv - r.center) * size;
    const glm::vec2 start = uv - ((n - 1.0f) * (r.centering + 1.0f) * 0.5f) * dir;
    glm::vec4 sum(0.0f);
    for (size_t i = 0; i < k.size(); ++i)
        if (k[i] != 0.0f)
            sum += k[i] * sampleAt(in, start + static_cast<float>(i) * dir);
    return sum;
}

struct SpinParameters
{
    float baseAngle = 0.008726646f;
    float centering = 0.0f;
    glm::vec2 center{0.5f, 0.5f};
};

glm::vec2 spinTap(const glm::vec2& uv, size_t i, size_t n, const glm::vec2& size, const SpinParameters& s)
{
    const glm::vec2 ratio = size.x == 0.0f || size.y == 0.0f ? glm::vec2(1.0f) : size;
    const glm::vec2 rel = (uv - s.center) / ratio;
    const float offset = (s.centering + 1.0f) * 0.5f * static_cast<float>(n - 1);
    return turned(rel, (static_cast<float>(i) - offset) * s.baseAngle) * ratio + s.center;
}

glm::vec4 spinReference(const Picture& in, const glm::vec2& uv, const std::vector<float>& k, const glm::vec2& size,
                        const SpinParameters& s)
{
    glm::vec4 sum(0.0f);
    for (size_t i = 0; i < k.size(); ++i)
        if (k[i] != 0.0f)
            sum += k[i] * sampleAt(in, spinTap(uv, i, k.size(), size, s));
    return sum;
}

struct StarParameters
{
    float scale = 1.0f, rotation = 0.0f, highlights = 5.0f, amount = 0.95f;
    std::array<float, 8> branches{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
};

glm::vec4 starReference(const Picture& in, const glm::vec2& uv, size_t n, const glm::vec2& size,
                        const StarParameters& s)
{
    const float h = std::sqrt(0.5f);
    const glm::vec2 directions[8] = {{0.0f, -1.0f}, {h, -h}, {1.0f, 0.0f},  {h, h},
                                     {0.0f, 1.0f},  {-h, h}, {-1.0f, 0.0f}, {-h, -h}};
    glm::vec4 sum = sampleAt(in, uv), count(1.0f);
    for (int b = 0; b < 8; ++b)
    {
        const float w = s.branches[static_cast<size_t>(b)];
        if (w == 0.0f)
            continue;
        const glm::vec2 step = -w * (s.scale * size * turned(directions[b], s.rotation));
        for (size_t i = 0; i < n; ++i)
        {
            const float coefficient = 1.0f - static_cast<float>(i) / static_cast<float>(n - 1);
            const glm::vec4 colour = sampleAt(in, uv + static_cast<float>(i) * step);
            const glm::vec4 weight =
                glm::mix(glm::vec4(1.0f), glm::vec4(robustPow(glm::vec3(colour), s.highlights), 1.0f), s.amount);
            sum += coefficient * weight * colour;
            count += coefficient * weight;
        }
    }
    return sum / count;
}

glm::vec4 circularReference(const Picture& in, const glm::vec2& uv, const std::vector<float>& k, const glm::vec2& size,
                            float radius)
{
    const float anglePerStep = 2.0f * static_cast<float>(M_PI) / static_cast<float>(k.size());
    float angle = 0.0f;
    glm::vec4 sum(0.0f);
    for (float w : k)
    {
        if (w != 0.0f)
            sum += w * sampleAt(in, uv + radius * glm::vec2(std::cos(angle) * size.x, std::sin(angle) * size.y));
        angle += anglePerStep;
    }
    return sum;
}

struct BokehParameters
{
    bool randomSampling = false;
    float highlights = 5.0f, amount = 0.95f;
};

glm::vec4 bokehReference(const Picture& in, const glm::vec2& p, size_t n, const glm::vec2& size,
                         const BokehParameters& b)
{
    glm::vec2 v(1.0f, 0.0f);
    if (b.randomSampling)
        v = glm::normalize(glm::vec2(random2({p.x, p.y}), random2({p.y, p.x})));
    float r = 1.0f;
    glm::vec4 res(0.0f), div(0.0f);
    for (size_t j = 0; j < n; ++j)
    {
        r = r + 1.0f / r;
        v = turned(v, 2.39996323f);
        const glm::vec4 colour = sampleAt(in, p + size * (r - 1.0f) * v);
        const glm::vec3 bokeh = glm::mix(glm::vec3(1.0f), robustPow(glm::vec3(colour), b.highlights), b.amount);
        res += glm::vec4(glm::vec3(colour) * bokeh, colour.a);
        div += glm::vec4(bokeh, 1.0f);
    }
    return glm::clamp(res / div, glm::vec4(0.0f), glm::vec4(1.0f));
}

glm::vec4 randomReference(const Picture& in, const glm::vec2& uv, const std::vector<float>& k, const glm::vec2& size)
{
    glm::vec2 seed = uv;
    glm::vec4 sum(0.0f);
    for (float w : k)
    {
        glm::vec2 q(0.0f);
        for (int t = 0; t < 100; ++t)
        {
            q = {random2(seed) * 2.0f - 1.0f, random2({seed.y, seed.x}) * 2.0f - 1.0f};
            seed += glm::vec2(0.001f);
            if (glm::length(q) < 1.0f)
                break;
        }
        sum += w * sampleAt(in, uv + q * size * static_cast<float>(k.size()));
    }
    return sum;
}

// The diffuse walk's positions, one per kernel entry.
std::vector<glm::vec2> diffuseWalk(const Picture& in, const glm::vec2& uv, size_t n, const glm::vec2& size,
                                   float direction)
{
    std::vector<glm::vec2> walk;
    glm::vec2 p = uv;
    const glm::vec2 seed = uv;
    const float c = std::cos(direction), s = std::sin(direction);
    for (size_t i = 0; i < n; ++i)
    {
        walk.push_back(p);
        const float l = lumv3(sampleAt(in, p - glm::vec2(size.x, 0.0f)));
        const float t = lumv3(sampleAt(in, p - glm::vec2(0.0f, size.y)));
        const float r = lumv3(sampleAt(in, p + glm::vec2(size.x, 0.0f)));
        const float b = lumv3(sampleAt(in, p + glm::vec2(0.0f, size.y)));
        float dx = (r - l) / 2.0f, dy = (b - t) / 2.0f;
        if (dx == 0.0f && dy == 0.0f)
        {
            dx = (random2(seed) - 0.5f) * 0.1f;
            dy = (random2({seed.y, seed.x}) - 0.5f) * 0.1f;
        }
        p += glm::vec2(dx * c - dy * s, dx * s + dy * c) * size;
    }
    return walk;
}

glm::vec4 diffuseReference(const Picture& in, const glm::vec2& uv, const std::vector<float>& k, const glm::vec2& size,
                           float direction)
{
    const std::vector<glm::vec2> walk = diffuseWalk(in, uv, k.size(), size, direction);
    glm::vec4 sum(0.0f);
    for (size_t i = 0; i < k.size(); ++i)
        sum += k[i] * sampleAt(in, walk[i]);
    return sum;
}

// The one-sided blur of the hexagonal passes, from the pixel on.
glm::vec4 oneSided(const Picture& in, const glm::vec2& uv, const std::vector<float>& k, const glm::vec2& direction)
{
    glm::vec4 sum(0.0f);
    for (size_t i = 0; i < k.size(); ++i)
        if (k[i] != 0.0f)
            sum += k[i] * sampleAt(in, uv + static_cast<float>(i) * direction);
    return sum;
}

// Smooth changes in every channel, opaque.
Picture smoothPicture()
{
    Picture picture;
    for (int y = 0; y < pictureSide; ++y)
        for (int x = 0; x < pictureSide; ++x)
            picture.emplace_back(0.5f + 0.4f * std::sin(0.35f * static_cast<float>(x) + 0.2f * static_cast<float>(y)),
                                 0.5f + 0.4f * std::cos(0.25f * static_cast<float>(x) - 0.3f * static_cast<float>(y)),
                                 (static_cast<float>(x) + 0.5f) / pictureSide, 1.0f);
    return picture;
}

// Each texel's colour is its own position (x, y from the bottom).
Picture coordinateProbePicture()
{
    Picture picture;
    for (int y = 0; y < pictureSide; ++y)
        for (int x = 0; x < pictureSide; ++x)
            picture.emplace_back((static_cast<float>(x) + 0.5f) / pictureSide,
                                 (static_cast<float>(y) + 0.5f) / pictureSide, 0.0f, 1.0f);
    return picture;
}

std::vector<float> gaussian(int n)
{
    qix::Float32Buffer kernel;
    kernel.resize(static_cast<uint64_t>(n), false);
    kavel::fillGaussianKernel(kernel);
    return {kernel.getData(), kernel.getData() + kernel.size()};
}

// Weight 1 on one tap only.
std::vector<float> oneTap(int n, int tap)
{
    std::vector<float> k(static_cast<size_t>(n), 0.0f);
    k[static_cast<size_t>(tap)] = 1.0f;
    return k;
}

void fill(qix::Float32Buffer& buffer, const std::vector<float>& k)
{
    buffer.resize(k.size(), false);
    std::copy(k.begin(), k.end(), buffer.getData());
}

constexpr glm::vec2 onePixel{1.0f / pictureSide, 1.0f / pictureSide};

class BlurStepDrawing : public ModifierDrawing
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        ModifierDrawing::addLibraries(top);
        top.addSubLibrary(new BlurStepTestClasses());
    }

    void SetUp() override
    {
        ModifierDrawing::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        const qix::Ref<BlurStepTestPositionProbe> probe =
            layerplugintest::makeByName<BlurStepTestPositionProbe>("BlurStepTestPositionProbe");
        ASSERT_NE(probe.get(), nullptr);
        const Picture drawn = renderTexture(probe.get(), pictureSide, pictureSide);
        ASSERT_EQ(drawn.size(), static_cast<size_t>(pictureSide * pictureSide));
        for (const glm::vec4& p : drawn)
            positions.emplace_back(p.x, p.y);
        // Row 0 is the bottom: texture coordinates run downwards.
        ASSERT_NEAR(positions[0].x, 0.5f / pictureSide, 1e-6f);
        ASSERT_NEAR(positions[0].y, 1.0f - 0.5f / pictureSide, 1e-6f);
    }

    template <class T>
    qix::Ref<T> makeStep(const juce::String& className)
    {
        qix::Ref<T> step = layerplugintest::makeByName<T>(className);
        EXPECT_NE(step.get(), nullptr) << className;
        return step;
    }

    // The step drawn over the picture with the kernel and the step vector.
    Picture draw(kavel::StepBlurTexture& step, const Picture& picture, const std::vector<float>& kernel,
                 const glm::vec2& size)
    {
        FloatColourTexture input(gpu(), picture, pictureSide);
        qix::Float32Buffer buffer;
        fill(buffer, kernel);
        kavel::BlurShape::configureStepTexture(step, &input.texture, buffer, size);
        Picture drawn = renderTexture(&step, pictureSide, pictureSide);
        EXPECT_TRUE(rendered);
        step.inputTexture.set(nullptr, false);
        return drawn;
    }

    // The reference at each pixel's own texture coordinates.
    Picture reference(const std::function<glm::vec4(const glm::vec2&)>& at) const
    {
        Picture expected;
        for (const glm::vec2& uv : positions)
            expected.push_back(at(uv));
        return expected;
    }

    // Whether every pixel lies within the tolerance, and none is NaN.
    static ::testing::AssertionResult near(const Picture& actual, const Picture& expected, float tolerance = 1e-3f)
    {
        if (actual.size() != expected.size())
            return ::testing::AssertionFailure() << actual.size() << " pixels instead of " << expected.size();
        for (size_t i = 0; i < actual.size(); ++i)
            for (int c = 0; c < 4; ++c)
                if (std::isnan(actual[i][c]) || !(std::abs(actual[i][c] - expected[i][c]) <= tolerance))
                    return ::testing::AssertionFailure()
                           << "pixel " << i % pictureSide << ", " << i / pictureSide << " channel " << c << " is "
                           << actual[i][c] << " instead of " << expected[i][c];
        return ::testing::AssertionSuccess();
    }

    static size_t index(int x, int y) { return static_cast<size_t>(y * pictureSide + x); }

    std::vector<glm::vec2> positions;
};

// The radial taps with a single weight show where each tap reads: with
// centering +1 all lie between the centre and the pixel, with -1 all beyond
// the pixel, with 0 evenly about it; and every centering against the CPU.
TEST_F(BlurStepDrawing, RadialTapsLieWhereTheCenteringPutsThem)
{
    const auto step = makeStep<kavel::RadialStepBlurTexture>("RadialStepBlurTexture");
    ASSERT_NE(step.get(), nullptr);
    const Picture probe = coordinateProbePicture();
    struct Case
    {
        float centering;
        int tap;
        float stepsFromPixel;
    };
    const Case cases[] = {{1.0f, 0, -15.0f},  {1.0f, 15, 0.0f}, {-1.0f, 0, 0.0f},
                          {-1.0f, 15, 15.0f}, {0.0f, 0, -7.5f}, {0.0f, 15, 7.5f}};
    const glm::vec2 size = 2.0f * onePixel;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "centering " << c.centering << " tap " << c.tap);
        step->centering.setValue(c.centering);
        const Picture drawn = draw(*step, probe, oneTap(16, c.tap), size);
        ASSERT_EQ(drawn.size(), positions.size());
        for (int y = 8; y < 24; ++y)
            for (int x = 8; x < 24; ++x)
            {
                const glm::vec2 uv = positions[index(x, y)];
                const glm::vec2 expected = uv + c.stepsFromPixel * (uv - glm::vec2(0.5f)) * size;
                const glm::vec2 read = readPosition(drawn[index(x, y)]);
                ASSERT_NEAR(read.x, expected.x, 2e-4f) << x << ", " << y;
                ASSERT_NEAR(read.y, expected.y, 2e-4f) << x << ", " << y;
            }
    }
    // With centering 0 the Gaussian's mean read position is the pixel itself.
    step->centering.setValue(0.0);
    const Picture mean = draw(*step, probe, gaussian(16), size);
    ASSERT_EQ(mean.size(), positions.size());
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x)
        {
            const glm::vec2 read = readPosition(mean[index(x, y)]);
            ASSERT_NEAR(read.x, positions[index(x, y)].x, 1e-4f) << x << ", " << y;
            ASSERT_NEAR(read.y, positions[index(x, y)].y, 1e-4f) << x << ", " << y;
        }

    const Picture smooth = smoothPicture();
    for (const RadialParameters r : {RadialParameters{0.0f, {0.5f, 0.5f}}, RadialParameters{1.0f, {0.3f, 0.7f}},
                                     RadialParameters{-0.5f, {0.8f, 0.2f}}})
    {
        SCOPED_TRACE(testing::Message() << "centering " << r.centering << " about " << r.center.x << ", "
                                        << r.center.y);
        step->centering.setValue(r.centering);
        step->center.setPoint(r.center, true);
        const std::vector<float> k = gaussian(16);
        EXPECT_TRUE(near(draw(*step, smooth, k, 2.0f * onePixel), reference([&](const glm::vec2& uv) {
                             return radialReference(smooth, uv, k, 2.0f * onePixel, r);
                         })));
    }

    // At the centre itself every tap reads the pixel: a kernel summing to 1
    // leaves it unchanged.
    const glm::vec2 centre = positions[index(11, 20)];
    step->center.setPoint(centre, true);
    step->centering.setValue(0.0);
    const Picture atCentre = draw(*step, smooth, gaussian(16), 8.0f * onePixel);
    ASSERT_EQ(atCentre.size(), positions.size());
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(atCentre[index(11, 20)][c], smooth[index(11, 20)][c], 1e-5f) << c;
}

// The step programs are made for their kernel's length: another length is
// another program, each drawn as the reference says; without inlined choices
// one program reads the length from the kernel and draws the same.
TEST_F(BlurStepDrawing, AStepProgramIsMadeForItsKernelsLengthOrReadsItFromTheKernel)
{
    const auto step = makeStep<kavel::RadialStepBlurTexture>("RadialStepBlurTexture");
    ASSERT_NE(step.get(), nullptr);
    ASSERT_NE(gpu().getConfiguration(), nullptr);
    auto& configuration = const_cast<graphics::GraphicsContextConfiguration&>(*gpu().getConfiguration());
    // Given back however the test ends: the suite's other tests share the
    // context.
    struct Restore
    {
        qix::Boolean& choice;
        const bool was = choice.getValue();
        ~Restore() { choice.setValue(was, false); }
    } restore{configuration.inlineShaderChoices};
    const Picture smooth = smoothPicture();
    FloatColourTexture input(gpu(), smooth, pictureSide);
    const RadialParameters about{0.0f, {0.3f, 0.7f}};
    step->center.setPoint(about.center, true);
    for (const bool inlined : {true, false})
    {
        configuration.inlineShaderChoices.setValue(inlined, false);
        for (const int n : {16, 5, 16})
        {
            SCOPED_TRACE(testing::Message() << (inlined ? "inlined, " : "read, ") << n << " entries");
            const std::vector<float> k = gaussian(n);
            qix::Float32Buffer kernel;
            fill(kernel, k);
            kavel::BlurShape::configureStepTexture(*step, &input.texture, kernel, 2.0f * onePixel);
            const auto signature = gpu().createProgramSignature(step.get(), kglsl::FragmentStage);
            ASSERT_NE(signature, nullptr);
            EXPECT_EQ(signature->toString().find("kernelLength = " + std::to_string(n)) != std::string::npos, inlined)
                << signature->toString();
            EXPECT_TRUE(near(draw(*step, smooth, k, 2.0f * onePixel), reference([&](const glm::vec2& uv) {
                                 return radialReference(smooth, uv, k, 2.0f * onePixel, about);
                             })));
        }
    }
}

// The spin taps turn about the centre by their angle: with centering +1 the
// last tap is the pixel, with -1 the first; with 0 the taps' mean turns the
// pixel by nothing. Only the ratio of the step's components matters.
TEST_F(BlurStepDrawing, SpinTapsTurnAsTheCenteringSaysAndOnlyTheStepsRatioMatters)
{
    const auto step = makeStep<kavel::SpinStepBlurTexture>("SpinStepBlurTexture");
    ASSERT_NE(step.get(), nullptr);
    const Picture probe = coordinateProbePicture();
    struct Case
    {
        float centering;
        int tap;
        float turnInSteps;
    };
    const Case cases[] = {{1.0f, 0, -15.0f},  {1.0f, 15, 0.0f}, {-1.0f, 0, 0.0f},
                          {-1.0f, 15, 15.0f}, {0.0f, 0, -7.5f}, {0.0f, 15, 7.5f}};
    step->baseAngle.setValue(0.02);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "centering " << c.centering << " tap " << c.tap);
        step->centering.setValue(c.centering);
        const Picture drawn = draw(*step, probe, oneTap(16, c.tap), onePixel);
        ASSERT_EQ(drawn.size(), positions.size());
        for (int y = 4; y < 28; ++y)
            for (int x = 4; x < 28; ++x)
            {
                const glm::vec2 uv = positions[index(x, y)];
                const glm::vec2 expected = turned(uv - glm::vec2(0.5f), c.turnInSteps * 0.02f) + glm::vec2(0.5f);
                const glm::vec2 read = readPosition(drawn[index(x, y)]);
                ASSERT_NEAR(read.x, expected.x, 2e-4f) << x << ", " << y;
                ASSERT_NEAR(read.y, expected.y, 2e-4f) << x << ", " << y;
            }
    }
    // Centred taps: the mean read position has no turn, only the slight pull
    // towards the centre of points on an arc.
    step->centering.setValue(0.0);
    step->baseAngle.setValue(0.05);
    const Picture mean = draw(*step, probe, gaussian(16), onePixel);
    ASSERT_EQ(mean.size(), positions.size());
    for (int y = 4; y < 28; ++y)
        for (int x = 4; x < 28; ++x)
        {
            const glm::vec2 fromCentre = positions[index(x, y)] - glm::vec2(0.5f);
            if (glm::length(fromCentre) < 2.0f / pictureSide)
                continue;
            const glm::vec2 tangent = glm::normalize(glm::vec2(-fromCentre.y, fromCentre.x));
            const float turn = glm::dot(readPosition(mean[index(x, y)]) - positions[index(x, y)], tangent);
            ASSERT_NEAR(turn * pictureSide, 0.0f, 0.01f) << "pixels of turn at " << x << ", " << y;
        }

    const Picture smooth = smoothPicture();
    step->baseAngle.setValue(0.03);
    for (const SpinParameters s : {SpinParameters{0.03f, 0.0f, {0.5f, 0.5f}}, SpinParameters{0.03f, 1.0f, {0.3f, 0.6f}},
                                   SpinParameters{0.03f, -0.25f, {0.7f, 0.4f}}})
    {
        SCOPED_TRACE(testing::Message() << "centering " << s.centering);
        step->centering.setValue(s.centering);
        step->center.setPoint(s.center, true);
        const std::vector<float> k = gaussian(16);
        const glm::vec2 size(1.0f / pictureSide, 2.0f / pictureSide);
        const Picture drawn = draw(*step, smooth, k, size);
        EXPECT_TRUE(near(drawn, reference([&](const glm::vec2& uv) { return spinReference(smooth, uv, k, size, s); })));
        EXPECT_TRUE(near(draw(*step, smooth, k, 3.0f * size), drawn, 1e-5f)) << "the same ratio, three times larger";
    }
    // A step without a component (a distance of 0) turns plainly, as a
    // square step does, instead of dividing by 0.
    const std::vector<float> k = gaussian(16);
    step->centering.setValue(0.0);
    step->center.setPoint({0.5f, 0.5f}, true);
    const Picture square = draw(*step, smooth, k, onePixel);
    for (const glm::vec2 degenerate : {glm::vec2(0.0f), glm::vec2(onePixel.x, 0.0f)})
    {
        SCOPED_TRACE(testing::Message() << "step " << degenerate.x << ", " << degenerate.y);
        EXPECT_TRUE(near(draw(*step, smooth, k, degenerate), square, 1e-5f));
    }
}

// The star's eight fading branches, bright samples favoured; with two
// entries each branch adds only the pixel, as do branches of weight 0; with
// no highlights or no amount it is a plain weighted average.
TEST_F(BlurStepDrawing, TheStarSpreadsItsBranchesAsItsReferenceDoes)
{
    const auto step = makeStep<kavel::StarStepBlurTexture>("StarStepBlurTexture");
    ASSERT_NE(step.get(), nullptr);
    const Picture smooth = smoothPicture();
    qix::PositiveReal* branches[8] = {&step->top,    &step->topRight,   &step->right, &step->bottomRight,
                                      &step->bottom, &step->bottomLeft, &step->left,  &step->topLeft};
    struct Case
    {
        const char* what;
        int n;
        StarParameters star;
        bool isTheInput;
    };
    StarParameters uneven;
    uneven.branches = {1.0f, 0.0f, 2.0f, 0.5f, 0.0f, 1.5f, 1.0f, 0.25f};
    uneven.rotation = 0.4f;
    uneven.scale = 1.5f;
    StarParameters noHighlights, noAmount, noBranches;
    noHighlights.highlights = 0.0f;
    noAmount.amount = 0.0f;
    noBranches.branches.fill(0.0f);
    const Case cases[] = {{"defaults", 16, {}, false},
                          {"uneven branches, turned and scaled", 16, uneven, false},
                          {"no highlights", 16, noHighlights, false},
                          {"no amount", 16, noAmount, false},
                          {"two entries", 2, {}, true},
                          {"no branches", 16, noBranches, true}};
    Picture plain;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        step->scale.setValue(c.star.scale);
        step->rotation.setValue(c.star.rotation);
        step->highlights.setValue(c.star.highlights);
        step->amount.setValue(c.star.amount);
        for (size_t b = 0; b < 8; ++b)
            branches[b]->setValue(c.star.branches[b]);
        const std::vector<float> k = gaussian(c.n);
        const Picture drawn = draw(*step, smooth, k, onePixel);
        EXPECT_TRUE(near(drawn, reference([&](const glm::vec2& uv) {
                             return starReference(smooth, uv, k.size(), onePixel, c.star);
                         })));
        if (c.isTheInput)
            EXPECT_TRUE(near(drawn, smooth, 1e-5f));
        if (c.star.highlights == 0.0f || c.star.amount == 0.0f)
        {
            if (plain.empty())
                plain = drawn;
            else
                EXPECT_TRUE(near(drawn, plain, 1e-5f)) << "the same plain average";
        }
    }
}

// The ring of taps `radius` steps away, the pixel itself left out.
TEST_F(BlurStepDrawing, TheCircularStepReadsARingAroundThePixelButNotThePixel)
{
    const auto step = makeStep<kavel::CircularStepBlurTexture>("CircularStepBlurTexture");
    ASSERT_NE(step.get(), nullptr);
    const Picture smooth = smoothPicture();
    for (const float radius : {10.0f, 3.5f})
    {
        SCOPED_TRACE(radius);
        step->radius.setValue(radius);
        const std::vector<float> k = gaussian(16);
        EXPECT_TRUE(near(draw(*step, smooth, k, onePixel), reference([&](const glm::vec2& uv) {
                             return circularReference(smooth, uv, k, onePixel, radius);
                         })));
    }
    Picture white(static_cast<size_t>(pictureSide * pictureSide), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    white[index(16, 16)] = glm::vec4(1.0f);
    step->radius.setValue(4.0);
    const Picture ring = draw(*step, white, gaussian(16), onePixel);
    ASSERT_EQ(ring.size(), white.size());
    EXPECT_EQ(ring[index(16, 16)].r, 0.0f);
    EXPECT_GT(ring[index(20, 16)].r, 0.0f) << "a pixel on the ring reads the white one";
}

// The golden-angle spiral: the same at every pixel without random sampling
// (a plain mean of positions on the coordinate probe moves every pixel by
// the same offset), turned per pixel with it, the same in two frames.
TEST_F(BlurStepDrawing, TheBokehFollowsItsSpiralTurnedPerPixelOnlyWhenAsked)
{
    const auto step = makeStep<kavel::CircularBokehStepBlurTexture>("CircularBokehStepBlurTexture");
    ASSERT_NE(step.get(), nullptr);
    const Picture smooth = smoothPicture();
    const BokehParameters cases[] = {
        {false, 5.0f, 0.95f}, {true, 5.0f, 0.95f}, {false, 0.0f, 0.95f}, {false, 5.0f, 0.0f}, {true, 2.0f, 0.5f}};
    const glm::vec2 size = 0.5f * onePixel;
    for (const BokehParameters& b : cases)
    {
        SCOPED_TRACE(testing::Message() << "random " << b.randomSampling << " highlights " << b.highlights << " amount "
                                        << b.amount);
        step->randomSampling.setValue(b.randomSampling);
        step->highlights.setValue(b.highlights);
        step->amount.setValue(b.amount);
        const std::vector<float> k = gaussian(16);
        const Picture first = draw(*step, smooth, k, size);
        EXPECT_TRUE(
            near(first, reference([&](const glm::vec2& uv) { return bokehReference(smooth, uv, k.size(), size, b); })));
        EXPECT_TRUE(near(draw(*step, smooth, k, size), first, 0.0f)) << "the same in the next frame";
    }

    const Picture probe = coordinateProbePicture();
    step->amount.setValue(0.0);
    for (const bool random : {false, true})
    {
        SCOPED_TRACE(random);
        step->randomSampling.setValue(random);
        const Picture drawn = draw(*step, probe, gaussian(16), size);
        ASSERT_EQ(drawn.size(), positions.size());
        const glm::vec2 offset = readPosition(drawn[index(12, 12)]) - positions[index(12, 12)];
        float largest = 0.0f;
        for (int y = 8; y < 24; ++y)
            for (int x = 8; x < 24; ++x)
                largest =
                    std::max(largest, glm::length(readPosition(drawn[index(x, y)]) - positions[index(x, y)] - offset));
        if (random)
            EXPECT_GT(largest * pictureSide, 0.02f) << "each pixel turns its spiral";
        else
            EXPECT_LT(largest * pictureSide, 1e-3f) << "one spiral everywhere";
    }
}

// The random disc draws, zero weights drawn too (they move the seed on and
// count in the disc's size: a kernel with holes draws the other entries'
// points where a full one does), the same in two frames.
TEST_F(BlurStepDrawing, TheRandomStepDrawsTheSameDiscEveryFrame)
{
    const auto step = makeStep<kavel::RandomStepBlurTexture>("RandomStepBlurTexture");
    ASSERT_NE(step.get(), nullptr);
    const Picture smooth = smoothPicture();
    std::vector<float> holes = gaussian(16);
    for (size_t i = 0; i < holes.size(); i += 3)
        holes[i] = 0.0f;
    for (const auto& k : {gaussian(16), holes, gaussian(4)})
    {
        SCOPED_TRACE(testing::Message() << k.size() << " entries, the first " << k[0]);
        const Picture first = draw(*step, smooth, k, onePixel);
        // A kernel with holes sums to less than 1, alpha too: the draw
        // writes the colour premultiplied.
        EXPECT_TRUE(near(first, premultiplied(reference(
                                    [&](const glm::vec2& uv) { return randomReference(smooth, uv, k, onePixel); }))));
        EXPECT_TRUE(near(draw(*step, smooth, k, onePixel), first, 0.0f)) << "the same in the next frame";
    }
}

// The diffuse walk up the luminance gradient; on a picture of one luminance
// it advances by the same small offset at every step.
TEST_F(BlurStepDrawing, TheDiffuseStepWalksUpTheGradientOrByAFixedOffsetOnAFlatPicture)
{
    const auto step = makeStep<kavel::DiffuseStepBlurTexture>("DiffuseStepBlurTexture");
    ASSERT_NE(step.get(), nullptr);
    const Picture smooth = smoothPicture();
    for (const float direction : {0.0f, 1.2f})
    {
        SCOPED_TRACE(direction);
        step->direction.setValue(direction);
        const std::vector<float> k = gaussian(16);
        EXPECT_TRUE(near(draw(*step, smooth, k, 4.0f * onePixel), reference([&](const glm::vec2& uv) {
                             return diffuseReference(smooth, uv, k, 4.0f * onePixel, direction);
                         })));
    }

    // Grey everywhere, the position in alpha: the walk reads its own place.
    step->direction.setValue(0.0);
    const glm::vec2 size = 16.0f * onePixel;
    for (const int axis : {0, 1})
    {
        Picture flat;
        for (int y = 0; y < pictureSide; ++y)
            for (int x = 0; x < pictureSide; ++x)
                flat.emplace_back(0.5f, 0.5f, 0.5f, (static_cast<float>(axis == 0 ? x : y) + 0.5f) / pictureSide);
        for (const int tap : {1, 2, 6})
        {
            SCOPED_TRACE(testing::Message() << "axis " << axis << " step " << tap);
            const Picture drawn = draw(*step, flat, oneTap(8, tap), size);
            ASSERT_EQ(drawn.size(), positions.size());
            for (int y = 8; y < 24; ++y)
                for (int x = 8; x < 24; ++x)
                {
                    const glm::vec2 uv = positions[index(x, y)];
                    const glm::vec2 offset((random2(uv) - 0.5f) * 0.1f, (random2({uv.y, uv.x}) - 0.5f) * 0.1f);
                    const glm::vec2 expected = uv + static_cast<float>(tap) * offset * size;
                    const float read = axis == 0 ? drawn[index(x, y)].a : 1.0f - drawn[index(x, y)].a;
                    ASSERT_NEAR(read, axis == 0 ? expected.x : expected.y, 1e-4f) << x << ", " << y;
                }
        }
    }
}

// The hexagonal shape's two passes: the first writes both its pictures in
// one draw, the second mixes their blurs one to two; a first pass that
// draws nothing, or other than two pictures, gives no blur.
TEST_F(BlurStepDrawing, TheHexagonalPassesMatchTheirOneSidedBlurs)
{
    const qix::Ref<kavel::HexagonalBlurShape> shape =
        layerplugintest::makeByName<kavel::HexagonalBlurShape>("HexagonalBlurShape");
    ASSERT_NE(shape.get(), nullptr);
    ASSERT_TRUE(shape->onPreload());
    graphics::SamplingParameters bilinear;
    bilinear.anisotropy.setValue(1, false);
    shape->getFirstPassRenderer().setSamplingParameters(bilinear);
    shape->getSecondPassRenderer().setSamplingParameters(bilinear);

    const Picture smooth = smoothPicture();
    FloatColourTexture input(gpu(), smooth, pictureSide);
    qix::Float32Buffer kernel;
    kernel.resize(16, false);
    ASSERT_TRUE(shape->computeKernel(kernel));
    for (int i = 0; i < 16; ++i)
        ASSERT_FLOAT_EQ(kernel[static_cast<size_t>(i)], 1.0f / 16.0f);
    const std::vector<float> k(kernel.getData(), kernel.getData() + kernel.size());

    graphics::FrameBufferParameters parameters;
    parameters.width.setValue(pictureSide);
    parameters.height.setValue(pictureSide);
    parameters.addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                    graphics::PixelComponents::colorWithAlpha, graphics::PixelType::hdr32Bits, false,
                                    true, graphics::CubeFace::positiveX);
    kavel::Texture* blurred = shape->applyBlur(parameters, &input.texture, kernel, onePixel);
    ASSERT_NE(blurred, nullptr);
    const auto& outputs = shape->getFirstPassRenderer().outputTextures;
    ASSERT_EQ(outputs.size(), 2u) << "two targets of one draw";
    const glm::vec2 up(0.0f, onePixel.y), right(0.8660254f * onePixel.x, -0.5f * onePixel.y),
        left(-0.8660254f * onePixel.x, -0.5f * onePixel.y);
    const Picture first = reference([&](const glm::vec2& uv) { return oneSided(smooth, uv, k, up); });
    const Picture second = reference(
        [&](const glm::vec2& uv) { return (oneSided(smooth, uv, k, up) + oneSided(smooth, uv, k, right)) / 2.0f; });
    EXPECT_TRUE(near(renderTexture(outputs[0].get(), pictureSide, pictureSide), first));
    EXPECT_TRUE(near(renderTexture(outputs[1].get(), pictureSide, pictureSide), second));
    const Picture result = reference([&](const glm::vec2& uv) {
        return (oneSided(first, uv, k, right) + 2.0f * oneSided(second, uv, k, left)) / 3.0f;
    });
    EXPECT_TRUE(near(renderTexture(blurred, pictureSide, pictureSide), result));

    // Nothing to draw into: no blur.
    graphics::FrameBufferParameters empty;
    parameters.copyTo(empty);
    empty.width.setValue(0);
    EXPECT_EQ(shape->applyBlur(empty, &input.texture, kernel, onePixel), nullptr);
    // A first pass of three pictures is not the hexagonal one.
    shape->getFirstPassRenderer().parameters.addColorRenderTarget(
        graphics::RenderTargetType::pixel2dBuffer, graphics::PixelComponents::colorWithAlpha,
        graphics::PixelType::hdr32Bits, false, true, graphics::CubeFace::positiveX);
    EXPECT_EQ(shape->applyBlur(parameters, &input.texture, kernel, onePixel), nullptr);
    shape->onUnload();
}

// Through the modifier: the hexagonal shape's first pass keeps the pixel
// type of its targets when the modifier's changes later, and the bokeh's
// step spans its radius.
TEST_F(BlurStepDrawing, ThroughTheModifierTheShapesKeepTheirTargetsAndSteps)
{
    qix::OwnedVector<kavel::LayerModifier> modifiers;
    auto* blur = append<kavel::BlurLayerModifier>(modifiers, "BlurLayerModifier");
    ASSERT_NE(blur, nullptr);
    ASSERT_TRUE(blur->onPreload());
    kavel::SimpleCanvas canvas;
    canvas.resolution = {static_cast<float>(pictureSide), static_cast<float>(pictureSide)};
    blur->samples.downSampling.width.setValue(kavel::DownSamplingFactor::one);
    blur->samples.downSampling.height.setValue(kavel::DownSamplingFactor::one);
    blur->samples.distance.setSize(1.0 / pictureSide, 1.0 / pictureSide, true);
    blur->pixelType.setValue(graphics::PixelType::hdr32Bits);
    FloatColourTexture input(gpu(), smoothPicture(), pictureSide);

    const qix::Ref<kavel::HexagonalBlurShape> hexagonal =
        layerplugintest::makeByName<kavel::HexagonalBlurShape>("HexagonalBlurShape");
    ASSERT_NE(hexagonal.get(), nullptr);
    blur->shape.set(hexagonal.get(), true);
    ASSERT_TRUE(hexagonal->onPreload());
    ASSERT_NE(kavel::applyLayerModifiers(modifiers, {&input.texture, nullptr, &canvas}), nullptr);
    const auto& targets = hexagonal->getFirstPassRenderer().parameters.renderTargets;
    const auto pixelTypes = [&] {
        std::vector<int64_t> types;
        for (int i = 0; i < targets.size(); ++i)
            types.push_back(dynamic_cast<graphics::ColorRenderTargetParameters*>(targets[i])->type.getValue());
        return types;
    };
    EXPECT_EQ(pixelTypes(), std::vector<int64_t>(2, graphics::PixelType::hdr32Bits));
    blur->pixelType.setValue(graphics::PixelType::hdr16Bits);
    ASSERT_NE(kavel::applyLayerModifiers(modifiers, {&input.texture, nullptr, &canvas}), nullptr);
    EXPECT_EQ(pixelTypes(), std::vector<int64_t>(2, graphics::PixelType::hdr32Bits)) << "kept as they were made";
    EXPECT_EQ(dynamic_cast<graphics::ColorRenderTargetParameters*>(
                  hexagonal->getSecondPassRenderer().parameters.renderTargets[0])
                  ->type.getValue(),
              graphics::PixelType::hdr16Bits)
        << "the second pass follows the modifier";
    hexagonal->onUnload();

    const qix::Ref<kavel::CircularBokehBlurShape> bokeh =
        layerplugintest::makeByName<kavel::CircularBokehBlurShape>("CircularBokehBlurShape");
    ASSERT_NE(bokeh.get(), nullptr);
    blur->shape.set(bokeh.get(), true);
    ASSERT_TRUE(bokeh->onPreload());
    auto* texture = dynamic_cast<kavel::CircularBokehStepBlurTexture*>(bokeh->getShader());
    ASSERT_NE(texture, nullptr);
    texture->radius.setValue(3.0);
    ASSERT_NE(kavel::applyLayerModifiers(modifiers, {&input.texture, nullptr, &canvas}), nullptr);
    const double reach = kavel::computeBokehSpiralLength(16);
    EXPECT_NEAR(texture->size.x.getValue() * reach, 3.0 / pictureSide, 1e-6) << "the last tap radius distances away";
    EXPECT_NEAR(texture->size.y.getValue() * reach, 3.0 / pictureSide, 1e-6);
    bokeh->onUnload();
    blur->onUnload();
    modifiers.clear(false);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
