// The soft frame edges and the drop shadow drawn by the layer fixture around
// a layer placed on the middle of the target, against their formulas on the
// CPU; and the programs of their blocks.
#include "Plugins/Layer/Effect/EffectTestSupport.h"
#include "support/GlslangValidation.h"

#include <KavelSDK/Graphics/BlendingMode/BlendFragmentShaders.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>

#include <graphics/KglslShader.h>

#include <kglsl/ProgramSignature.h>

#include <qix/values/Number.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using Sides = std::array<float, 4>; // top, bottom, left, right

float smoothFeather(float k, float exponent, float centralBrightness)
{
    k = std::clamp(k, 0.0f, 1.0f);
    if (k < 0.5f)
        return std::pow(2.0f * k, exponent) * centralBrightness;
    return 1.0f - (1.0f - centralBrightness) * std::pow(2.0f * (1.0f - k), exponent);
}

float softSide(float distance, float side)
{
    return side > 0.0f ? std::max(0.0f, 1.0f - distance / side) : 0.0f;
}

float computeSoft(glm::vec2 p, float top, float bottom, float left, float right)
{
    const glm::vec4 d(softSide(p.x, left), softSide(1.0f - p.x, right), softSide(p.y, top),
                      softSide(1.0f - p.y, bottom));
    return std::max(0.0f, 1.0f - glm::length(d));
}

// The opacity of the soft edges at a point of the layer's square (which may
// lie outside it), with both feathers at exponent 2 and brightness 0.5.
float softEdgesAlpha(glm::vec2 s, const Sides& inner, const Sides& outer)
{
    const float l = std::max(outer[2], 0.001f), t = std::max(outer[0], 0.001f);
    const float r = std::max(outer[3], 0.001f), b = std::max(outer[1], 0.001f);
    const glm::vec2 p((s.x + l) / (l + 1.0f + r), (s.y + t) / (t + 1.0f + b));
    if (p.x < 0.0f || p.x > 1.0f || p.y < 0.0f || p.y > 1.0f)
        return 0.0f;
    const glm::vec2 size(outer[2] + 1.0f + outer[3], outer[0] + 1.0f + outer[1]);
    const glm::vec2 tl(outer[2] / size.x, outer[0] / size.y);
    const glm::vec2 br(1.0f - outer[3] / size.x, 1.0f - outer[1] / size.y);
    if (p.x < tl.x || p.y < tl.y || p.x > br.x || p.y > br.y)
        return smoothFeather(computeSoft(p, outer[0] / size.y, outer[1] / size.y, outer[2] / size.x, outer[3] / size.x),
                             2.0f, 0.5f);
    const glm::vec2 q = (p - tl) / (br - tl);
    return smoothFeather(1.0f - computeSoft(q, inner[0], inner[1], inner[2], inner[3]), 2.0f, 0.5f);
}

void setSides(kavel::BorderParameters& record, const Sides& sides)
{
    record.link.setValue(qix::FrameSidesLink::none);
    record.top.setValue(sides[0], true);
    record.bottom.setValue(sides[1], true);
    record.left.setValue(sides[2], true);
    record.right.setValue(sides[3], true);
}

class TextureEffectDrawing : public effecttest::EffectDrawing
{
protected:
    void SetUp() override
    {
        EffectDrawing::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        placeLayer(middleSquare());
    }

    // The pixel's centre in the layer's square (the middle half of the target).
    static glm::vec2 inLayer(int x, int y)
    {
        return (glm::vec2(x + 0.5f, y + 0.5f) / static_cast<float>(side) - 0.25f) / 0.5f;
    }
    static bool insideLayer(const glm::vec2& s) { return s.x > 0.0f && s.x < 1.0f && s.y > 0.0f && s.y < 1.0f; }
};

TEST_F(TextureEffectDrawing, FrameEdgesFollowTheirSoftnessCurves)
{
    auto* effect = addEffect<kavel::FrameEdgesLayerRendererEffect>();
    ASSERT_NE(effect, nullptr);
    kavel::SoftEdgesTexture& edges = effect->getEmbeddedObject();
    const std::vector<glm::vec4> plain = [&] {
        effect->setActivation(qix::ActivationState::inactive);
        auto frame = renderFloatLayer();
        effect->setActivation(qix::ActivationState::active);
        return frame;
    }();
    EXPECT_EQ(renderFloatLayer(), plain) << "the defaults draw nothing";

    struct Case
    {
        const char* name;
        Sides inner, outer;
    };
    const Case cases[] = {
        {"inner band", {0.1f, 0.1f, 0.1f, 0.1f}, {0, 0, 0, 0}},
        {"outer glow", {0, 0, 0, 0}, {0.1f, 0.1f, 0.1f, 0.1f}},
        {"both, unequal", {0.2f, 0.05f, 0.1f, 0.3f}, {0.05f, 0.15f, 0.2f, 0.1f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        setSides(edges.innerSoft, c.inner);
        setSides(edges.outerSoft, c.outer);
        const std::vector<glm::vec4> frame = renderFloatLayer();
        int mismatches = 0, faded = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                const glm::vec2 s = inLayer(x, y);
                const float a = softEdgesAlpha(s, c.inner, c.outer);
                faded += a > 0.01f;
                const glm::vec4& p = frame[static_cast<size_t>(y * side + x)];
                // Black at the opacity over the red layer, or over nothing.
                const float seen = insideLayer(s) ? 1.0f - p.r : p.a;
                if (std::abs(seen - a) > 1e-3f && ++mismatches <= 5)
                    ADD_FAILURE() << "at " << x << ", " << y << ": " << seen << ", expected " << a;
            }
        EXPECT_EQ(mismatches, 0);
        EXPECT_GT(faded, 0);
    }

    // The dithering, on an inner band whose corners the comparisons above
    // showed rounded as the curves say.
    setSides(edges.innerSoft, {0.25f, 0.25f, 0.25f, 0.25f});
    setSides(edges.outerSoft, {0, 0, 0, 0});
    // With straight feather segments (exponent 1) the dithering's 1/255 of
    // noise passes through unamplified.
    edges.innerSoft.exponent.setValue(1.0, true);
    const std::vector<glm::vec4> smooth = renderFloatLayer();
    edges.softDithering.setValue(1.0, true);
    const std::vector<glm::vec4> dithered = renderFloatLayer();
    float largest = 0.0f;
    for (size_t k = 0; k < smooth.size(); ++k)
        largest = std::max(largest, std::abs(smooth[k].r - dithered[k].r));
    EXPECT_LE(largest, 1.0f / 255.0f + 1e-5f);
    EXPECT_GT(largest, 0.0f) << "the dithering shows";
}

TEST_F(TextureEffectDrawing, AHardShadowIsTheLayersRectangleMovedByThePlacementUnderTheLayer)
{
    auto* effect = addEffect<kavel::DropShadowLayerRendererEffect>();
    ASSERT_NE(effect, nullptr);
    kavel::DropShadowTexture& shadow = effect->getEmbeddedObject();
    shadow.blur.setValue(0.0, true);
    const auto pixels = renderLayer();
    EXPECT_FLOAT_EQ(static_cast<float>(shadow.aspectRatio.getValue()), 1.0f);
    // 0.2 of the shorter side at 45 degrees, in the layer's square.
    const glm::vec2 offset(0.2f * std::cos(0.7853982f), 0.2f * std::sin(0.7853982f));
    int shadowed = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const glm::vec2 s = inLayer(x, y);
            const glm::vec2 o = s - offset;
            const float margin = 0.5f / 32.0f * 0.4f;
            if (std::min({std::abs(s.x), std::abs(s.x - 1), std::abs(s.y), std::abs(s.y - 1), std::abs(o.x),
                          std::abs(o.x - 1), std::abs(o.y), std::abs(o.y - 1)})
                < margin)
                continue;
            layertest::Rgba expected{0, 0, 0, 0};
            if (insideLayer(s))
                expected = {255, 0, 0, 255};
            else if (insideLayer(o))
                expected = {0, 0, 0, 102};
            shadowed += expected[3] == 102;
            ASSERT_EQ(at(pixels, x, y), expected) << x << ", " << y;
        }
    EXPECT_GT(shadowed, 100);

    // A change inside the placement reaches the effect, and moves the shadow.
    const uint64_t changes = effect->getNumChanges();
    effect->placement.distance.setValue(0.0, true);
    EXPECT_GT(effect->getNumChanges(), changes);
    const auto under = renderLayer();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            ASSERT_NE(at(under, x, y)[3], 102) << "hidden under the layer at " << x << ", " << y;
}

TEST_F(TextureEffectDrawing, AWideLayersShadowFadesOverTheSameDisplayedMarginBothWays)
{
    auto* effect = addEffect<kavel::DropShadowLayerRendererEffect>();
    ASSERT_NE(effect, nullptr);
    kavel::DropShadowTexture& shadow = effect->getEmbeddedObject();
    effect->placement.distance.setValue(0.0, true);
    // The layer on [0.25, 0.75] × [0.375, 0.625]: twice as wide as high.
    glm::mat3 wide(1.0f);
    wide[0][0] = 0.5f;
    wide[1][1] = 0.25f;
    wide[2] = glm::vec3(0.25f, 0.375f, 1.0f);
    placeLayer(wide);
    shadow.blur.setValue(0.5, true);
    const auto pixels = renderLayer();
    EXPECT_NEAR(shadow.aspectRatio.getValue(), 2.0, 1e-5);
    // The drawn quad grows by (0.25, 0.5) × blur of the layer's width and
    // height: 4 pixels both ways.
    const auto shows = [&](int x, int y) { return at(pixels, x, y)[3] > 0; };
    EXPECT_TRUE(shows(13, 32));
    EXPECT_FALSE(shows(11, 32));
    EXPECT_TRUE(shows(32, 21));
    EXPECT_FALSE(shows(32, 19));
}

TEST_F(TextureEffectDrawing, EffectsOfAStillLayerChangeNothingFromFrameToFrame)
{
    auto* shadow = addEffect<kavel::DropShadowLayerRendererEffect>();
    auto* edges = addEffect<kavel::FrameEdgesLayerRendererEffect>();
    auto* border = addEffect<kavel::BorderLayerRendererEffect>();
    ASSERT_NE(shadow, nullptr);
    ASSERT_NE(edges, nullptr);
    ASSERT_NE(border, nullptr);
    setSides(edges->getEmbeddedObject().innerSoft, {0.1f, 0.1f, 0.1f, 0.1f});
    renderLayer();
    const uint64_t changes = layer->getNumChanges();
    const auto count = compo->getChangeCount();
    renderLayer();
    renderLayer();
    EXPECT_EQ(layer->getNumChanges(), changes);
    EXPECT_EQ(compo->getChangeCount(), count);
    single->opacity.setValue(0.5, true);
    EXPECT_NE(compo->getChangeCount(), count);
}

TEST_F(TextureEffectDrawing, ATransparentShadowDrawsNothing)
{
    auto* effect = addEffect<kavel::DropShadowLayerRendererEffect>();
    ASSERT_NE(effect, nullptr);
    effect->setActivation(qix::ActivationState::inactive);
    const auto plain = renderLayer();
    effect->setActivation(qix::ActivationState::active);
    EXPECT_NE(renderLayer(), plain) << "the default shadow shows";

    qix::Object* opacity = effect->getVariableByName("opacity");
    ASSERT_NE(opacity, nullptr);
    auto* number = dynamic_cast<qix::Number*>(opacity);
    ASSERT_NE(number, nullptr);
    number->setNumericValue(0.0);
    EXPECT_EQ(effect->getEmbeddedObject().color.alpha.getValue(), 0.0);
    EXPECT_EQ(renderLayer(), plain);
    effect->getEmbeddedObject().color.setValue(0.0, 0.0, 0.0, 0.5);
    EXPECT_NE(renderLayer(), plain);
    effect->getEmbeddedObject().color.setValue(1.0, 1.0, 1.0, 0.0);
    EXPECT_EQ(renderLayer(), plain);
}

TEST_F(TextureEffectDrawing, TheBlocksProgramsValidate)
{
    kavel::GraphicsRendererGlobals globals;
    kavel::GraphicsRendererWithoutGSVertexShader vertex;
    kavel::AlphaPremulBlendFragmentShader blend;
    kavel::TextureFragmentColorShader colour;
    const auto generate = [&](qix::Object& object, int32_t stage) {
        const auto signature = gpu().createProgramSignature(&object, stage, false, &globals);
        if (signature == nullptr)
            return juce::String();
        graphics::KglslShader shader(stage);
        return shader.generate(*gpu().getShaderLibrary(), *signature) ? shader.getSource() : juce::String();
    };
    auto* edges = addEffect<kavel::FrameEdgesLayerRendererEffect>();
    auto* shadow = addEffect<kavel::DropShadowLayerRendererEffect>();
    ASSERT_NE(edges, nullptr);
    ASSERT_NE(shadow, nullptr);
    edges->getEmbeddedObject().softDithering.setValue(0.5, true);
    for (kavel::Texture* texture : {static_cast<kavel::Texture*>(&edges->getEmbeddedObject()),
                                    static_cast<kavel::Texture*>(&shadow->getEmbeddedObject())})
    {
        SCOPED_TRACE(texture->getClass()->getName());
        const juce::String vertexText = generate(vertex, kglsl::VertexStage);
        ASSERT_TRUE(vertexText.isNotEmpty());
        blend.colorShader.set(&colour, false);
        colour.texture.set(texture, false);
        const juce::String fragmentText = generate(blend, kglsl::FragmentStage);
        colour.texture.set(nullptr, false);
        blend.colorShader.set(nullptr, false);
        ASSERT_TRUE(fragmentText.isNotEmpty());
        const auto validation =
            glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
