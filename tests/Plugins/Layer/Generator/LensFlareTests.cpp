#include "KavelSDK/Type/RecordingRenderer.h"
#include "Plugins/Layer/Generator/ProceduralTestSupport.h"

#include <Plugins/Layer/Generator/LensFlares.h>
#include <Plugins/Layer/Placement/Parametric2dPlacement.h>

#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Type/VectorMath.h>

#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
constexpr int canvasSide = 64;
constexpr int imageSide = 8;

// A flare's image: one colour at 8 x 8 pixels (none when `empty`),
// counting its evaluations.
class FlareTestImage : public kavel::ConfigurableResolutionLayerGenerator
{
public:
    FlareTestImage()
    {
        picture.color.setValue(1.0, 1.0, 1.0, 1.0);
        resolution.width.setValue(imageSide, false);
        resolution.height.setValue(imageSide, false);
    }

    kavel::UniformTexture picture;
    bool empty = false;
    int evaluations = 0;

    kavel::Texture* getTexture() override
    {
        ++evaluations;
        return empty ? nullptr : &picture;
    }

    QIX_CLASS(FlareTestImage, ConfigurableResolutionLayerGenerator)
};

class FlareTestClasses : public qix::Library
{
public:
    FlareTestClasses() { declare<FlareTestImage>(); }
    juce::String getName() const override { return "FlareTest"; }
};

// Records the window matrix of each unit square drawn and the blending
// modes pushed.
class FlareRecordingRenderer : public typetest::RecordingRenderer
{
public:
    std::vector<glm::mat4> windowMatrices{glm::mat4(1.0f)};
    std::vector<glm::mat4> quads;
    std::vector<int32_t> blendingModes;
    int draws = 0;

    void pushWindowMatrix(const glm::mat4& m) override { windowMatrices.push_back(windowMatrices.back() * m); }
    void popWindowMatrix() override { windowMatrices.pop_back(); }
    void pushBlendingMode(int32_t mode) override { blendingModes.push_back(mode); }
    bool beginDraw(kavel::FragmentColorShader& /*colorShader*/, graphics::GeometryShader* /*geometryShader*/) override
    {
        ++draws;
        return true;
    }
    void drawQuad() override { quads.push_back(windowMatrices.back()); }
};

// Where the 48-bit sequence of a seed goes, step by step: the uniform
// values it draws.
std::vector<double> uniformsFromSeed(int32_t seed, int count)
{
    uint64_t state = static_cast<uint64_t>(static_cast<int64_t>(seed));
    std::vector<double> values;
    for (int i = 0; i < count; ++i)
    {
        state = (state * 0x5DEECE66DULL + 11) & ((uint64_t{1} << 48) - 1);
        values.push_back(static_cast<double>(static_cast<uint32_t>(state >> 16)) / 4294967295.0);
    }
    return values;
}

bool isFinite(const glm::mat3& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            if (!std::isfinite(m[c][r]))
                return false;
    return true;
}

class LensFlares : public proceduraltest::ProceduralGeneratorTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        ProceduralGeneratorTest::addLibraries(top);
        top.addSubLibrary(new FlareTestClasses());
    }

    kavel::LensFlareLayerGenerator* showLensFlare()
    {
        return show<kavel::LensFlareLayerGenerator>("LensFlareLayerGenerator", canvasSide, canvasSide);
    }

    // A flare of the class, made as documents make it, showing a test image.
    template <class T>
    T* addFlare(kavel::LensFlareLayerGenerator& lensFlare, const char* className)
    {
        auto* flare = qix::Object::castTo<T>(qix::findClass(className)->createObject());
        EXPECT_NE(flare, nullptr) << className;
        flare->generator.set(new FlareTestImage(), false);
        lensFlare.flares.append(flare, true);
        return flare;
    }

    static FlareTestImage& imageOf(kavel::LensFlare& flare)
    {
        return *qix::Object::castTo<FlareTestImage>(flare.generator.get());
    }

    // The alpha-weighted centre of the frame's pixels, canvas-relative, rows
    // from the top; the alpha summed.
    static glm::vec3 centroidOf(const std::vector<glm::vec4>& pixels)
    {
        glm::vec3 sum(0.0f);
        for (int j = 0; j < canvasSide; ++j)
            for (int i = 0; i < canvasSide; ++i)
            {
                const float a = pixels[static_cast<size_t>(j * canvasSide + i)].a;
                sum += glm::vec3((static_cast<float>(i) + 0.5f) * a, (static_cast<float>(j) + 0.5f) * a, a);
            }
        if (sum.z == 0.0f)
            return glm::vec3(0.0f);
        return {sum.x / sum.z / canvasSide, sum.y / sum.z / canvasSide, sum.z};
    }

    std::vector<glm::vec4> render() { return renderFloat(canvasSide, canvasSide); }
};

// Without flares the picture is transparent and the check asks for a
// preset; a canvas with a side of 0 has no picture.
TEST_F(LensFlares, WithoutFlaresThePictureIsTransparentAndTheCheckWarns)
{
    auto* lensFlare = showLensFlare();
    ASSERT_NE(lensFlare, nullptr);
    EXPECT_EQ(lensFlare->segment.end.getPoint(), glm::vec2(1.0f, 1.0f));
    qix::SuccessStatus status;
    EXPECT_FALSE(lensFlare->checkValidity(status));
    EXPECT_EQ(status.message.getValue(), "Lens flare is empty (no flares or trails). Select a preset to fill it.");
    EXPECT_EQ(status.state.getValue(), qix::SuccessState::warning);
    EXPECT_NE(lensFlare->getTexture(), nullptr);
    EXPECT_EQ(centroidOf(render()).z, 0.0f);

    addFlare<kavel::LightLensFlare>(*lensFlare, "LightLensFlare");
    qix::SuccessStatus filled;
    EXPECT_TRUE(lensFlare->checkValidity(filled));

    lensFlare->resolution.height.setValue(0, true);
    EXPECT_EQ(lensFlare->getTexture(), nullptr);
}

// A light flare's image sits on the segment at its distance, moved across
// it by its offset; a flare without scale shows nothing; an unchanged lens
// flare is rendered once.
TEST_F(LensFlares, ALightFlareSitsAtItsDistanceMovedAcrossTheSegmentByItsOffset)
{
    auto* lensFlare = showLensFlare();
    auto* light = addFlare<kavel::LightLensFlare>(*lensFlare, "LightLensFlare");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->distance.getValue(), 0.5);
    EXPECT_EQ(light->blendingMode.getValue(), kavel::BlendingMode::normal);

    const glm::vec3 centred = centroidOf(render());
    EXPECT_NEAR(centred.x, 0.5f, 0.01f);
    EXPECT_NEAR(centred.y, 0.5f, 0.01f);
    EXPECT_NEAR(centred.z, static_cast<float>(imageSide * imageSide), 2.0f) << "the image at its own pixel size";
    const int evaluations = imageOf(*light).evaluations;
    render();
    render();
    EXPECT_EQ(imageOf(*light).evaluations, evaluations) << "rendered once while nothing changes";

    light->offset.setValue(0.1, true);
    const glm::vec3 moved = centroidOf(render());
    EXPECT_EQ(imageOf(*light).evaluations, evaluations + 1);
    const float shift = 0.1f * std::sqrt(0.5f);
    EXPECT_NEAR(moved.x, 0.5f - shift, 0.01f);
    EXPECT_NEAR(moved.y, 0.5f + shift, 0.01f);

    light->scale.set(nullptr, true);
    EXPECT_EQ(centroidOf(render()).z, 0.0f);
}

// Aligned to the segment, the copy turns with it: by pi/4 on the default
// segment of a square canvas.
TEST_F(LensFlares, AnAlignedCopyTurnsWithTheSegment)
{
    auto* lensFlare = showLensFlare();
    auto* light = addFlare<kavel::LightLensFlare>(*lensFlare, "LightLensFlare");
    const glm::vec2 b(0.0f), e(1.0f);
    const glm::vec2 s(0.125f);
    const glm::mat3 aligned = light->getCopyMatrix(b, e, 0.5f, 0.0f, 0.0f, true, s);
    const glm::mat3 turned = kavel::makeParametric2dPlacementMatrix({0.5f, 0.5f}, {0.5f, 0.5f}, 0.785398163f, s, 1.0f);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(aligned[c][r], turned[c][r], 1e-6f) << c << ", " << r;
    const glm::vec2 xAxis(aligned[0]);
    EXPECT_NEAR(std::atan2(xAxis.y, xAxis.x), 0.785398163f, 1e-6f);

    // Begin and end at one point: along x, at begin moved by the offset,
    // every number finite.
    const kavel::LensFlareCopyPlacement still = kavel::placeLensFlareCopy({0.3f, 0.4f}, {0.3f, 0.4f}, 1.5f, 0.5f, 0.1f);
    EXPECT_EQ(still.direction, glm::vec2(1.0f, 0.0f));
    EXPECT_NEAR(still.position.x, 0.3f, 1e-6f);
    EXPECT_NEAR(still.position.y, 0.5f, 1e-6f);
    EXPECT_TRUE(isFinite(light->getCopyMatrix({0.3f, 0.4f}, {0.3f, 0.4f}, 0.5f, 0.1f, 0.2f, true, s)));
}

// A trail's copies follow the seeded sequence: without spreads every copy
// is the light flare's, the same seed gives the same copies and another
// seed others.
TEST_F(LensFlares, ATrailScattersItsCopiesByTheSeededSequence)
{
    auto* lensFlare = showLensFlare();
    auto* trail = addFlare<kavel::TrailLensFlare>(*lensFlare, "TrailLensFlare");
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->count.getValue(), 5);
    trail->scaleRandom.setValue(0.0, true);

    FlareRecordingRenderer recording;
    kavel::UniformTexture image;
    trail->drawFlare(recording, image, {0.0f, 0.0f}, {1.0f, 1.0f});
    EXPECT_EQ(recording.draws, 1) << "one draw for every copy";
    ASSERT_EQ(recording.quads.size(), 5u);
    const glm::mat4 light = kavel::xyHomographyToMat4(
        trail->getCopyMatrix({0.0f, 0.0f}, {1.0f, 1.0f}, 0.5f, 0.0f, 0.0f, false, trail->scale.get()->getScale()));
    for (const glm::mat4& quad : recording.quads)
        EXPECT_EQ(quad, light);
    EXPECT_EQ(recording.blendingModes, std::vector<int32_t>{kavel::BlendingMode::normal});

    trail->distanceRandom.setValue(0.25, true);
    trail->offsetRandom.setValue(-0.125, true);
    trail->angleRandom.setValue(0.5, true);
    trail->scaleRandom.setValue(0.75, true);
    trail->seed.value.setValue(0, true);
    const std::vector<kavel::TrailLensFlare::Copy> first = trail->computeCopies();
    const std::vector<double> q = uniformsFromSeed(0, 4);
    ASSERT_EQ(first.size(), 5u);
    EXPECT_DOUBLE_EQ(first[0].distance, q[0] * 2.0 * 0.25 + (0.5 - 0.25));
    EXPECT_DOUBLE_EQ(first[0].offset, q[1] * 2.0 * -0.125 + (0.0 + 0.125));
    EXPECT_DOUBLE_EQ(first[0].angle, q[2] * 2.0 * 0.5 + (0.0 - 0.5));
    EXPECT_DOUBLE_EQ(first[0].sizeFactor, std::exp(q[3] * 2.0 * 0.75 - 0.75));

    const std::vector<kavel::TrailLensFlare::Copy> again = trail->computeCopies();
    trail->seed.value.setValue(1, true);
    const std::vector<kavel::TrailLensFlare::Copy> other = trail->computeCopies();
    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_EQ(first[i].distance, again[i].distance) << i;
        EXPECT_EQ(first[i].sizeFactor, again[i].sizeFactor) << i;
        EXPECT_NE(first[i].distance, other[i].distance) << i;
    }

    // A count a document makes huge draws the most copies a trail draws.
    trail->count.setValue(1 << 30, true);
    EXPECT_EQ(trail->computeCopies().size(), static_cast<size_t>(kavel::largestTrailCount));

    // On the graphics card, a trail without spreads shows what its light
    // flare would.
    trail->count.setValue(3, true);
    for (qix::Real* spread : std::initializer_list<qix::Real*>{&trail->distanceRandom, &trail->offsetRandom,
                                                               &trail->angleRandom, &trail->scaleRandom})
        spread->setValue(0.0, true);
    const glm::vec3 centre = centroidOf(render());
    EXPECT_NEAR(centre.x, 0.5f, 0.01f);
    EXPECT_NEAR(centre.y, 0.5f, 0.01f);
    EXPECT_NEAR(centre.z, static_cast<float>(imageSide * imageSide), 2.0f);
}

// Flares that are not active, or whose image gives no texture, are left
// out; the others are drawn.
TEST_F(LensFlares, InactiveFlaresAndFlaresWithoutPictureAreLeftOut)
{
    auto* lensFlare = showLensFlare();
    auto* shown = addFlare<kavel::LightLensFlare>(*lensFlare, "LightLensFlare");
    shown->distance.setValue(0.25, true);
    auto* inactive = addFlare<kavel::LightLensFlare>(*lensFlare, "LightLensFlare");
    inactive->distance.setValue(0.75, true);
    inactive->setActivation(qix::ActivationState::inactive);
    auto* empty = addFlare<kavel::LightLensFlare>(*lensFlare, "LightLensFlare");
    imageOf(*empty).empty = true;
    auto* without = addFlare<kavel::LightLensFlare>(*lensFlare, "LightLensFlare");
    without->generator.set(nullptr, true);

    const glm::vec3 centre = centroidOf(render());
    EXPECT_NEAR(centre.x, 0.25f, 0.01f);
    EXPECT_NEAR(centre.y, 0.25f, 0.01f);
    EXPECT_NEAR(centre.z, static_cast<float>(imageSide * imageSide), 2.0f);
    EXPECT_EQ(imageOf(*inactive).evaluations, 0);
    EXPECT_GT(imageOf(*empty).evaluations, 0);
}

// The colour shader corrects the image by gamma, brightness and contrast,
// scales its alpha by the opacity and tints it, as the formula does.
TEST_F(LensFlares, TheColourShaderCorrectsTheImageAsItsFormulaDoes)
{
    auto* lensFlare = showLensFlare();
    auto* light = addFlare<kavel::LightLensFlare>(*lensFlare, "LightLensFlare");
    imageOf(*light).picture.color.setValue(0.6, 0.4, 0.2, 1.0);
    // Scaled to cover the canvas.
    auto* factor = qix::Object::castTo<kavel::ScaleFactorPlacement2dScale>(light->scale.get());
    ASSERT_NE(factor, nullptr);
    factor->scaleFactor.setSize(8.0, 8.0, true);

    struct Case
    {
        double gamma, brightness, contrast, opacity;
        glm::vec4 tint;
    };
    const Case cases[] = {{0.0, 0.0, 0.0, 1.0, glm::vec4(1.0f)},          {0.5, 0.0, 0.0, 1.0, glm::vec4(1.0f)},
                          {-0.5, 0.0, 0.0, 1.0, glm::vec4(1.0f)},         {0.0, 0.5, 0.0, 1.0, glm::vec4(1.0f)},
                          {0.0, -0.5, 0.0, 1.0, glm::vec4(1.0f)},         {0.0, 0.0, 0.5, 1.0, glm::vec4(1.0f)},
                          {0.0, 0.0, -0.5, 1.0, glm::vec4(1.0f)},         {0.0, 0.0, 0.0, 0.5, glm::vec4(1.0f)},
                          {0.0, 0.0, 0.0, 1.0, {1.0f, 0.5f, 0.25f, 0.5f}}};
    for (const Case& c : cases)
    {
        light->gamma.setValue(c.gamma, true);
        light->brightness.setValue(c.brightness, true);
        light->contrast.setValue(c.contrast, true);
        light->opacity.setValue(c.opacity, true);
        light->color.setValue(c.tint.r, c.tint.g, c.tint.b, c.tint.a);
        const glm::vec3 source(0.6f, 0.4f, 0.2f);
        glm::vec3 rgb = glm::pow(source, glm::vec3(std::exp(static_cast<float>(c.gamma) * 5.0f)));
        rgb += glm::vec3(static_cast<float>(c.brightness));
        rgb = (rgb - 0.5f) * std::exp(static_cast<float>(c.contrast) * 5.0f) + 0.5f;
        const glm::vec4 straight = glm::vec4(rgb, static_cast<float>(c.opacity)) * c.tint;
        // The frame holds the blend over transparent black, 8 bits a channel.
        const glm::vec4 expected(glm::clamp(glm::vec3(straight) * straight.a, 0.0f, 1.0f), straight.a);
        const std::vector<glm::vec4> pixels = render();
        const glm::vec4 seen = pixel(pixels, canvasSide / 2, canvasSide / 3, canvasSide);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(seen[k], expected[k], 3.0f / 255.0f)
                << "gamma " << c.gamma << " brightness " << c.brightness << " contrast " << c.contrast << " opacity "
                << c.opacity << " channel " << k;
    }
}

// The flare's colour shader and the test pattern's texture make programs
// that glslang links.
TEST_F(LensFlares, TheColourShaderAndTheOutputMakeValidPrograms)
{
    kavel::UniformTexture image;
    kavel::LensFlareFragmentColorShader colour;
    colour.texture.set(&image, false);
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

    auto* lensFlare = showLensFlare();
    addFlare<kavel::LightLensFlare>(*lensFlare, "LightLensFlare");
    expectValidProgram(lensFlare->getTexture());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
