// The Mandelbrot, Monjori and glitch generators drawn at 64 x 64 into a
// float target against their references; the glitch's flag over stepped
// frame information; and every program of this family and of the noise
// family checked as linked GLSL.
#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Layer/Generator/NoiseFormulaTestSupport.h"

#include <Plugins/Layer/Generator/FormulaTextures.h>
#include <Plugins/Layer/Generator/ShaderTextureGenerators.h>

#include <KavelSDK/Engine/FrameInformation.h>

#include <qix/core/ClassRegistry.h>
#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using proceduraltest::Lookup;

class FormulaGenerators : public noiseformulatest::NoiseFormulaTest
{
protected:
    static glm::vec4 mandelbrotColour(const kavel::MandelbrotFractalsTexture& t, const Lookup& at)
    {
        return proceduraltest::gradientColour(t, noiseformulatest::mandelbrotEscape(t, at).k);
    }

    // The share of the texels within the tolerance of the reference, none
    // of them NaN or infinite.
    static double shareWithin(const std::vector<glm::vec4>& pixels, const kavel::MonjoriTexture& t, int w, int h,
                              float tolerance)
    {
        int near = 0;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
            {
                const glm::vec4 seen = pixels.at(static_cast<size_t>(j * w + i));
                const glm::vec4 expected = noiseformulatest::monjoriColour(t, proceduraltest::pixelLookup(i, j, w, h));
                bool close = true;
                for (int c = 0; c < 4; ++c)
                {
                    EXPECT_TRUE(std::isfinite(seen[c])) << i << ", " << j;
                    close = close && std::abs(seen[c] - expected[c]) <= tolerance;
                }
                near += close ? 1 : 0;
            }
        return static_cast<double>(near) / static_cast<double>(w * h);
    }

    const kavel::FrameInformation& frameAt(int64_t number, double time)
    {
        frame.number.setValue(number);
        frame.time.setValue(time);
        return frame;
    }

    kavel::FrameInformation frame;
};

TEST_F(FormulaGenerators, TheGeneratorsShowTheirOwnAndTheirTexturesMembers)
{
    const qix::Class* base = qix::findClass("ShaderBasedLayerGenerator(GlitchTexture)");
    ASSERT_NE(base, nullptr);
    const int first = base->getNumVariables();
    EXPECT_EQ(base->getVariableDeclaration(first - 1)->name, "resolution");
    const sdktest::MemberRow glitchRows[] = {{"frequency", "FramePerSecond"},
                                             {"periodInFrames", "Option(StrictlyPositiveInteger)"},
                                             {"color", "ColorWithAlpha"},
                                             {"glitch", "Boolean"}};
    sdktest::expectMemberRows(qix::findClass("GlitchLayerGenerator"), glitchRows, first);
    const sdktest::MemberRow mandelbrotRows[] = {
        {"gradient", "OwnedPointer(Function({input = Percentage, output = ColorWithAlpha}))"},
        {"iterations", "StrictlyPositiveInteger"},
        {"anchor", "Canvas2dPosition"},
        {"position", "Canvas2dPosition"},
        {"distortOffset", "Canvas2dPosition"},
        {"size", "Size2d(Real)"},
        {"distortScale", "Size2d(Real)"}};
    sdktest::expectMemberRows(qix::findClass("MandelbrotFractalsLayerGenerator"), mandelbrotRows, first);
    const sdktest::MemberRow monjoriRows[] = {{"transport", "StandalonePlayableCueTransport"},
                                              {"horizontalDistort", "Real"},
                                              {"verticalDistort", "Real"},
                                              {"vortexize", "Real"},
                                              {"colorize", "Real"}};
    sdktest::expectMemberRows(qix::findClass("MonjoriLayerGenerator"), monjoriRows, first);
    const sdktest::MemberAttributeRow attributes[] = {
        {"GlitchLayerGenerator", "frequency", "default", "50.0"},
        {"GlitchLayerGenerator", "periodInFrames", "default", "{enabled=False,value=1}"},
        {"MandelbrotFractalsLayerGenerator", "distortOffset", "advanced", "True"},
        {"MandelbrotFractalsLayerGenerator", "distortScale", "advanced", "True"},
        {"MonjoriLayerGenerator", "transport", "excludeFromPresets", "True"},
        {"MonjoriLayerGenerator", "colorize", "advanced", "True"}};
    sdktest::expectMemberAttributes(attributes);

    auto* generator = qix::Object::castTo<kavel::GlitchLayerGenerator>(show("GlitchLayerGenerator"));
    ASSERT_NE(generator, nullptr);
    EXPECT_DOUBLE_EQ(generator->frequency.getValue(), 50.0);
    EXPECT_FALSE(generator->periodInFrames.isEnabled());
    ASSERT_NE(generator->periodInFrames.getValue(), nullptr);
    EXPECT_EQ(generator->periodInFrames.getValue()->getValue(), 1);
    auto* mandelbrot = showTexture<kavel::MandelbrotFractalsTexture>("MandelbrotFractalsLayerGenerator");
    ASSERT_NE(mandelbrot, nullptr);
    EXPECT_EQ(mandelbrot->iterations.getValue(), 45);
    EXPECT_NEAR(mandelbrot->getLookupCost(), 18.3, 1e-12);
    mandelbrot->iterations.setValue(10);
    EXPECT_NEAR(mandelbrot->getLookupCost(), 4.3, 1e-12);
    EXPECT_EQ(mandelbrot->position.getPoint(), glm::vec2(0.95f, 0.5f));
    EXPECT_DOUBLE_EQ(mandelbrot->size.getHeightValue(), 0.45);
    auto* monjori = showTexture<kavel::MonjoriTexture>("MonjoriLayerGenerator");
    ASSERT_NE(monjori, nullptr);
    EXPECT_EQ(layer->generator.get()->findTransport(), &monjori->transport);
    EXPECT_EQ(monjori->transport.length.getValue(), kavel::CueTransport::endless);
    EXPECT_DOUBLE_EQ(monjori->colorize.getValue(), 0.52);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(FormulaGenerators, EachDefaultDrawsItsReference)
{
    auto* mandelbrot = showTexture<kavel::MandelbrotFractalsTexture>("MandelbrotFractalsLayerGenerator");
    ASSERT_NE(mandelbrot, nullptr);
    EXPECT_TRUE(squareMatches([&](const Lookup& at) { return mandelbrotColour(*mandelbrot, at); })) << "Mandelbrot";

    show("GlitchLayerGenerator");
    EXPECT_TRUE(squareMatches([](const Lookup&) { return glm::vec4(1.0f); })) << "glitch";

    // The plasma's trigonometry of large arguments amplifies rounding.
    auto* monjori = showTexture<kavel::MonjoriTexture>("MonjoriLayerGenerator");
    ASSERT_NE(monjori, nullptr);
    for (const double position : {0.0, 1.75})
    {
        monjori->transport.position.setValue(position);
        EXPECT_GE(shareWithin(renderSquare(), *monjori, side, side, 2.0f / 255.0f), 0.99) << position;
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(FormulaGenerators, MandelbrotGivesTheShareOfTheIterationsToEscape)
{
    auto* texture = showTexture<kavel::MandelbrotFractalsTexture>("MandelbrotFractalsLayerGenerator");
    ASSERT_NE(texture, nullptr);
    // One iteration: every component is at least 1.
    texture->iterations.setValue(1);
    EXPECT_TRUE(squareMatches([](const Lookup&) { return glm::vec4(1.0f); }));

    // With 45: a point escaping after k passes gets k / 45, one never
    // escaping 1.
    texture->iterations.setValue(45);
    const std::vector<glm::vec4> p = renderSquare();
    EXPECT_TRUE(matches(
        p, [&](const Lookup& at) { return mandelbrotColour(*texture, at); }, side, side));
    int escapedEarly = 0;
    int neverEscaped = 0;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
        {
            const noiseformulatest::Escape e =
                noiseformulatest::mandelbrotEscape(*texture, proceduraltest::pixelLookup(i, j, side, side));
            if (e.k == 1.0f && e.passes == 46)
            {
                ++neverEscaped;
                EXPECT_EQ(pixel(p, i, j, side).r, 1.0f);
            }
            else if (e.passes <= 5)
            {
                ++escapedEarly;
                EXPECT_NEAR(pixel(p, i, j, side).r, static_cast<float>(e.passes) / 45.0f, 1e-5f);
            }
        }
    EXPECT_GT(escapedEarly, 100);
    EXPECT_GT(neverEscaped, 100);

    // The distortion bends the added c: scale 0 and offset 0 iterate z -> z^2
    // from c, so points inside the unit circle never escape.
    texture->distortScale.setSize(0.0, 0.0, true);
    EXPECT_TRUE(squareMatches([&](const Lookup& at) { return mandelbrotColour(*texture, at); }));
    Lookup inside;
    // c = 0 there: x = 0.5 + 0.3 (0.95 - 0.5).
    inside.x = 0.635f;
    inside.y = 0.5f;
    EXPECT_EQ(noiseformulatest::mandelbrotEscape(*texture, inside).passes, 46);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(FormulaGenerators, MonjoriIsDeprecatedDrawsAndStaysFiniteWhereItsFormulaIsNot)
{
    kavel::ShaderBasedLayerGenerator* generator = show("MonjoriLayerGenerator", 65, 65);
    ASSERT_NE(generator, nullptr);
    qix::SuccessStatus status;
    EXPECT_FALSE(generator->checkValidity(status));
    EXPECT_TRUE(status.isWarning());
    EXPECT_EQ(status.getMessage(), qix::findClass("MonjoriLayerGenerator")->getFriendlyName() + " is deprecated.");

    // Without the distortions the centre distance is 0 at (0.5, 0.5), the
    // middle pixel of 65, when sin(5 + a / 150) is 0: a = 150 (2 pi - 5).
    auto* texture = textureOf<kavel::MonjoriTexture>(generator);
    ASSERT_NE(texture, nullptr);
    texture->horizontalDistort.setValue(0.0);
    texture->verticalDistort.setValue(0.0);
    texture->transport.position.setValue(150.0 * (2.0 * M_PI - 5.0) / 40.0);
    int nearest = 0;
    float smallest = std::numeric_limits<float>::max();
    for (int k = 0; k < 65 * 65; ++k)
    {
        const Lookup at = proceduraltest::pixelLookup(k % 65, k / 65, 65, 65);
        const float r = noiseformulatest::monjoriDistance(*texture, at.x, at.y);
        if (r < smallest)
        {
            smallest = r;
            nearest = k;
        }
    }
    EXPECT_EQ(nearest, 32 * 65 + 32);
    EXPECT_LT(smallest, 1e-3f);
    const std::vector<glm::vec4> p = renderFloat(65, 65);
    ASSERT_EQ(p.size(), static_cast<size_t>(65 * 65));
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(std::isfinite(p[static_cast<size_t>(nearest)][c])) << c;
    EXPECT_GE(shareWithin(p, *texture, 65, 65, 2.0f / 255.0f), 0.99);
}

TEST_F(FormulaGenerators, TheGlitchFollowsTheFramesOrTheFrequency)
{
    auto* generator = qix::Object::castTo<kavel::GlitchLayerGenerator>(show("GlitchLayerGenerator"));
    ASSERT_NE(generator, nullptr);
    auto* texture = textureOf<kavel::GlitchTexture>(generator);
    ASSERT_NE(texture, nullptr);
    struct Case
    {
        const char* what;
        bool byFrames;
        int64_t period;
        double frequency;
        std::vector<std::pair<int64_t, double>> frames; // number, time
        std::vector<bool> shown;
    };
    const Case cases[] = {
        {"every frame",
         true,
         1,
         50.0,
         {{0, 0.0}, {1, 0.0}, {2, 0.0}, {3, 0.0}, {4, 0.0}, {5, 0.0}},
         {false, true, false, true, false, true}},
        {"every three frames",
         true,
         3,
         50.0,
         {{0, 0.}, {1, 0.}, {2, 0.}, {3, 0.}, {4, 0.}, {5, 0.}, {6, 0.}, {8, 0.}},
         {false, false, false, true, true, true, false, false}},
        {"once a second",
         false,
         1,
         1.0,
         {{0, 0.0}, {1, 0.5}, {2, 1.0}, {3, 1.5}, {4, 2.2}, {5, 3.9}, {6, 1e12}},
         {false, false, true, true, false, true, false}},
        {"the default frequency", false, 1, 50.0, {{0, 0.01}, {1, 0.03}, {2, 0.05}}, {false, true, false}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        generator->periodInFrames.setEnabled(c.byFrames);
        generator->periodInFrames.getValue()->setValue(c.period);
        generator->frequency.setValue(c.frequency);
        ASSERT_EQ(c.frames.size(), c.shown.size());
        for (size_t k = 0; k < c.frames.size(); ++k)
        {
            generator->update(frameAt(c.frames[k].first, c.frames[k].second));
            EXPECT_EQ(texture->glitch.getValue(), c.shown[k]) << "frame " << c.frames[k].first;
            EXPECT_EQ(generator->getVariableByName("glitch"), &texture->glitch);
        }
    }

    // Drawn at the frames of the rendering context, which the layer's
    // update hands the generator: the colour while on, transparent black
    // while off.
    texture->color.setValue(0.2, 0.4, 0.6, 1.0);
    generator->periodInFrames.setEnabled(true);
    generator->periodInFrames.getValue()->setValue(1);
    task->context.frameInformation.number.setValue(7);
    EXPECT_TRUE(squareMatches([](const Lookup&) { return glm::vec4(0.2f, 0.4f, 0.6f, 1.0f); }));
    task->context.frameInformation.number.setValue(8);
    EXPECT_TRUE(squareMatches([](const Lookup&) { return glm::vec4(0.0f); }));

    // Written on the generator, the flag lasts until the next update.
    auto* exposed = qix::Object::castTo<qix::Boolean>(generator->getVariableByName("glitch"));
    ASSERT_NE(exposed, nullptr);
    exposed->setValue(true);
    EXPECT_TRUE(texture->glitch.getValue());
    generator->update(frameAt(8, 0.0));
    EXPECT_FALSE(texture->glitch.getValue());

    // The frequency is editable only while no period in frames is set.
    generator->periodInFrames.setEnabled(false);
    EXPECT_TRUE(generator->frequency.isEditable());
    generator->periodInFrames.setEnabled(true);
    EXPECT_FALSE(generator->frequency.isEditable());
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(FormulaGenerators, EveryProgramLinksAsGlsl)
{
    for (const char* generator :
         {"MarbleLayerGenerator", "WoodLayerGenerator", "NoiseLayerGenerator", "WhiteNoiseLayerGenerator",
          "MandelbrotFractalsLayerGenerator", "MonjoriLayerGenerator", "GlitchLayerGenerator"})
    {
        SCOPED_TRACE(generator);
        kavel::ShaderBasedLayerGenerator* shown = show(generator);
        ASSERT_NE(shown, nullptr);
        expectValidProgram(shown->getTexture());
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
