// The masks' values and derivatives as the vertex stage computes them on
// Mesa, read back through the vertex probe and compared with the formulas
// on the CPU.

#include "Plugins/Node/Mask/NodeMaskTestSupport.h"
#include "support/DialectRandom.h"

#include <KavelSDK/Graphics/Geometry/Geometry.h>
#include <KavelSDK/Graphics/WrapModes.h>
#include <KavelSDK/Layer/Mask.h>

#include <Plugins/Layer/Mask/ColorSelectors.h>

#include <qix/containers/ObjectOwnedPointer.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using nodemasktest::AnsweringTestVertexMask;
using vertexprobetest::ProbeRun;
using vertexprobetest::ProbeVertex;

constexpr float tolerance = 1e-5f;

class MaskValues : public nodemasktest::NodeMaskTest
{
protected:
    AnsweringTestVertexMask* answering(const glm::vec3& value, int mode = 0, double opacity = 1.0)
    {
        auto* mask = make<AnsweringTestVertexMask>("AnsweringTestVertexMask");
        mask->setAnswer(value);
        mask->blendingMode.setValue(mode);
        mask->opacity.setValue(opacity, false);
        return mask;
    }

    // One vertex at the texture coordinate.
    static std::vector<ProbeVertex> at(const glm::vec2& uv)
    {
        ProbeVertex v;
        v.texCoord = uv;
        return {v};
    }

    static void expectTriple(const std::vector<glm::vec3>& got, const glm::vec3& expected, const std::string& name,
                             float within = tolerance)
    {
        ASSERT_EQ(got.size(), 1u) << name;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[0][k], expected[k], within) << name << ", component " << k;
    }
};

TEST_F(MaskValues, AGroupCompositesItsEntriesAndAReferenceItsTargetsRawValue)
{
    auto* group = make<kavel::GroupVertexMask>("GroupVertexMask");
    group->masks.append(answering({0.8f, 0.0f, 0.0f}), false);
    group->masks.append(answering({0.8f, 0.0f, 0.0f}), false);
    ProbeRun raw;
    raw.tripleMode = 2;
    expectTriple(probe(*group, at({0.5f, 0.5f}), raw), {1.6f, 0.0f, 0.0f}, "two adds of 0.8 inside the group");
    expectTriple(probe(*group, at({0.5f, 0.5f})), {1.0f, 0.0f, 0.0f}, "the group's own clamp");

    auto* empty = make<kavel::GroupVertexMask>("GroupVertexMask");
    expectTriple(probe(*empty, at({0.5f, 0.5f}), raw), glm::vec3(0.0f), "an empty group, raw");
    expectTriple(probe(*empty, at({0.5f, 0.5f})), glm::vec3(0.0f), "an empty group");

    // A reference bound to a target that answers 1.5 at opacity 0.3: its
    // own opacity and mode act on the target's raw value.
    AnsweringTestVertexMask* target = answering({1.5f, 0.25f, -0.5f}, 3, 0.3);
    auto* reference = make<kavel::ReferenceVertexMask>("ReferenceVertexMask");
    reference->targetMask.set(target, false);
    reference->opacity.setValue(0.5, false);
    expectTriple(probe(*reference, at({0.5f, 0.5f}), raw), {1.5f, 0.25f, -0.5f}, "the target's raw triple");
    expectTriple(probe(*reference, at({0.5f, 0.5f})),
                 nodemasktest::compositeOnCpu({1.5f, 0.25f, -0.5f}, 0, 0.5f, false), "at the reference's opacity");
    EXPECT_NEAR(nodemasktest::compositeOnCpu({1.5f, 0.0f, 0.0f}, 0, 0.5f, false).x, 0.5f, 1e-7f);
    reference->inverse.setValue(true, false);
    expectTriple(probe(*reference, at({0.5f, 0.5f})), glm::vec3(0.0f, -0.125f, 0.25f), "inverted by the reference");
}

TEST_F(MaskValues, RandomValuesFollowTheHashOfTheSeedAttributeTheSeedAndThePower)
{
    std::vector<ProbeVertex> vertices(64);
    for (size_t i = 0; i < vertices.size(); ++i)
        vertices[i].color = {0.013f * static_cast<float>(i) + 0.5f, 0.0f, 0.0f, 0.0f};
    vertices[63].color.r = vertices[0].color.r; // equal seed attributes
    auto* mask = make<kavel::RandomVertexMask>("RandomVertexMask");
    ASSERT_EQ(mask->seed.value.getValue(), 0);
    ASSERT_DOUBLE_EQ(mask->power.getValue(), 1.0);
    const auto reference = [&](int seed, float power) {
        std::vector<glm::vec3> expected;
        for (const ProbeVertex& v : vertices)
            expected.emplace_back(std::pow(dialectrandom::random(v.color.r + static_cast<float>(seed) + 51.0f), power),
                                  0.0f, 0.0f);
        return expected;
    };
    ProbeRun raw;
    raw.tripleMode = 2;
    const std::vector<glm::vec3> first = probe(*mask, vertices, raw);
    vertexprobetest::expectTriples(first, reference(0, 1.0f), {});
    ASSERT_EQ(first.size(), 64u);
    EXPECT_EQ(first[0], first[63]) << "equal seeds, equal values";
    EXPECT_EQ(probe(*mask, vertices, raw), first) << "the same in the next frame";

    mask->seed.value.setValue(1, true);
    const std::vector<glm::vec3> moved = probe(*mask, vertices, raw);
    vertexprobetest::expectTriples(moved, reference(1, 1.0f), {});
    int changed = 0;
    for (size_t i = 0; i < moved.size(); ++i)
        changed += moved[i] != first[i] ? 1 : 0;
    EXPECT_GT(changed, 60);

    mask->power.setValue(2.0, true);
    vertexprobetest::expectTriples(probe(*mask, vertices, raw), reference(1, 2.0f), {});

    // The seed grows at each activation when told to.
    mask->seed.incrementAtActivation.setValue(true, false);
    mask->seed.value.setValue(0, false);
    for (int64_t expected : {1, 2})
    {
        mask->activate();
        mask->deactivateAndUnload();
        EXPECT_EQ(mask->seed.value.getValue(), expected);
    }
    vertexprobetest::expectTriples(probe(*mask, vertices, raw), reference(2, 2.0f), {});
}

TEST_F(MaskValues, AgeAndVelocityMasksReadTheParticleAttributes)
{
    auto* age = make<kavel::AgeVertexMask>("AgeVertexMask");
    std::vector<ProbeVertex> vertices(2);
    vertices[0].color = {0.0f, 0.0f, 1.5f, 0.0f};
    vertices[1].color = {0.0f, 0.0f, 0.25f, 0.0f};
    vertexprobetest::expectTriples(probe(*age, vertices), {{1.0f, 0.0f, 0.0f}, {0.25f, 0.0f, 0.0f}},
                                   {"age 1.5 contributes 1", "age 0.25"});

    auto* velocity = make<kavel::VelocityVertexMask>("VelocityVertexMask");
    velocity->minimumVelocity.setValue(0.2, false);
    velocity->maximumVelocity.setValue(0.6, false);
    std::vector<ProbeVertex> speeds(4);
    const float at[] = {0.2f, 0.4f, 0.6f, 0.9f};
    for (int i = 0; i < 4; ++i)
        speeds[static_cast<size_t>(i)].color = {0.0f, 0.0f, 0.0f, at[i]};
    ProbeRun raw;
    raw.tripleMode = 2;
    vertexprobetest::expectTriples(probe(*velocity, speeds, raw),
                                   {{0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
                                   {"0.2", "0.4", "0.6", "0.9"});
    velocity->minimumVelocity.setValue(0.4, false);
    velocity->maximumVelocity.setValue(0.4, false);
    vertexprobetest::expectTriples(probe(*velocity, speeds, raw),
                                   {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
                                   {"below the bound", "at the bound", "above", "far above"});
}

TEST_F(MaskValues, TheGroupSelectorSelectsOneGroupOrARangeOfGroups)
{
    auto* mask = make<kavel::GroupSelectorVertexMask>("GroupSelectorVertexMask");
    const auto groups = [](std::initializer_list<float> values) {
        std::vector<ProbeVertex> vertices;
        for (float g : values)
        {
            ProbeVertex v;
            v.color = {0.0f, g, 0.0f, 0.0f};
            vertices.push_back(v);
        }
        return vertices;
    };
    mask->singleSelection.setValue(true, false);
    mask->group.setValue(3, false);
    vertexprobetest::expectTriples(probe(*mask, groups({3.0f, 3.7f, 2.0f})),
                                   {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}, {"3", "3.7", "2"});
    mask->singleSelection.setValue(false, false);
    mask->rangeMaximum.setValue(6, true);
    mask->rangeMinimum.setValue(2, true);
    vertexprobetest::expectTriples(probe(*mask, groups({4.0f, 1.0f, 9.0f})),
                                   {{0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, {"4", "1", "9"});
    mask->rangeMinimum.setValue(4, true);
    mask->rangeMaximum.setValue(4, true);
    vertexprobetest::expectTriples(probe(*mask, groups({4.0f, 5.0f})), {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
                                   {"at the bound", "the next group"});

    // Group attribute 0: the instance drawn, or the renderer's group.
    mask->singleSelection.setValue(true, false);
    mask->group.setValue(2, false);
    ProbeRun instanced;
    instanced.instances = 3;
    vertexprobetest::expectTriples(probe(*mask, groups({0.0f}), instanced),
                                   {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
                                   {"instance 0", "instance 1", "instance 2"});
    ProbeRun grouped;
    grouped.before = [](kavel::GraphicsRenderer& renderer) { renderer.beginGroup(2, 5); };
    grouped.after = [](kavel::GraphicsRenderer& renderer) { renderer.endGroup(); };
    vertexprobetest::expectTriples(probe(*mask, groups({0.0f}), grouped), {{1.0f, 0.0f, 0.0f}}, {"current group 2"});
    vertexprobetest::expectTriples(probe(*mask, groups({0.0f})), {{0.0f, 0.0f, 0.0f}}, {"outside any group"});
}

TEST_F(MaskValues, TextureCoordinatesWrapAndTurnIntoAnglesAndRadii)
{
    struct Case
    {
        const char* name;
        int coordinate;
        int positive;
        glm::vec2 uv;
        glm::vec3 expected;
    };
    const int repeat = kavel::FrameWrapMode::repeat;
    // The angle's derivatives: d atan2 = (x dy - y dx) / r^2, C = 2 uv - 1.
    const auto angle = [](glm::vec2 uv, float value) {
        const glm::vec2 c = 2.0f * uv - 1.0f;
        const float r2 = glm::dot(c, c);
        const float f = 1.0f / (2.0f * 3.14159f);
        return glm::vec3(value, -2.0f * c.y / r2 * f, 2.0f * c.x / r2 * f);
    };
    const Case cases[] = {
        {"u 0.3", 0, repeat, {0.3f, 0.1f}, {0.3f, 1.0f, 0.0f}},
        {"u 1.25 repeated", 0, repeat, {1.25f, 0.1f}, {0.25f, 1.0f, 0.0f}},
        {"u -0.25 repeated", 0, repeat, {-0.25f, 0.1f}, {0.75f, 1.0f, 0.0f}},
        {"v 0.4", 1, repeat, {0.9f, 0.4f}, {0.4f, 0.0f, 1.0f}},
        {"u 1.25 mirrored", 0, kavel::FrameWrapMode::mirroredRepeat, {1.25f, 0.1f}, {0.75f, 1.0f, 0.0f}},
        {"u 1.7 at the edge", 0, kavel::FrameWrapMode::edge, {1.7f, 0.1f}, {1.0f, 1.0f, 0.0f}},
        {"u 1.25 at the blurred edge", 0, kavel::FrameWrapMode::blurredEdge, {1.25f, 0.1f}, {1.0f, 100.0f, 0.0f}},
        {"u 1.25 in white", 0, kavel::FrameWrapMode::white, {1.25f, 0.1f}, {1.25f, 1.0f, 0.0f}},
        {"angle (1, 0.5)", 2, repeat, {1.0f, 0.5f}, angle({1.0f, 0.5f}, 0.5f)},
        {"angle (0.5, 1)", 2, repeat, {0.5f, 1.0f}, angle({0.5f, 1.0f}, 0.75f)},
        {"angle (0, 0.5)", 2, repeat, {0.0f, 0.5f}, angle({0.0f, 0.5f}, 1.0f)},
        {"angle (0.75, 0.5), r 0.5", 2, repeat, {0.75f, 0.5f}, angle({0.75f, 0.5f}, 0.5f)},
        {"angle at the centre", 2, repeat, {0.5f, 0.5f}, {0.5f, 0.0f, 0.0f}},
        {"radius (1, 1)",
         3,
         repeat,
         {1.0f, 1.0f},
         {1.0f, 2.0f / std::sqrt(2.0f) / std::sqrt(2.0f), 2.0f / std::sqrt(2.0f) / std::sqrt(2.0f)}},
        {"radius (0.5, 0.5)", 3, repeat, {0.5f, 0.5f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        auto* mask = make<kavel::TextureCoordinateVertexMask>("TextureCoordinateVertexMask");
        mask->coordinate.setValue(c.coordinate);
        mask->wrapMode.linked.setValue(false, false);
        mask->wrapMode.positive.setValue(c.positive);
        ProbeRun raw;
        raw.tripleMode = 2;
        expectTriple(probe(*mask, at(c.uv), raw), c.expected, c.name,
                     tolerance * std::max(1.0f, std::abs(c.expected.y)));
    }
    // The Part's angle derivatives, divided by r only, differ where r is not 1.
    const glm::vec3 mended = angle({0.75f, 0.5f}, 0.5f);
    EXPECT_NEAR(mended.z, 4.0f / (2.0f * 3.14159f), 1e-5f) << "2 C.x / r^2 with C = (0.5, 0)";
}

TEST_F(MaskValues, TheColourMaskSelectsTheLuminanceTimesTheAlpha)
{
    auto* mask = make<kavel::ColorVertexMask>("ColorVertexMask");
    ASSERT_NE(mask->colorSelector.get(), nullptr);
    ProbeRun fromColour;
    fromColour.particlesFromColor = false;
    fromColour.tripleMode = 2;
    std::vector<ProbeVertex> vertices(1);
    vertices[0].color = {0.5f, 0.25f, 1.0f, 0.5f};
    const float luminance = glm::clamp(0.2126f * 0.5f + 0.7152f * 0.25f + 0.0724f * 1.0f, 0.0f, 1.0f);
    expectTriple(probe(*mask, vertices, fromColour), {luminance * 0.5f, 0.0f, 0.0f}, "(0.5, 0.25, 1, 0.5)");
}

TEST_F(MaskValues, TheFunctionMaskRemapsItsInnerMaskAndScalesItsDerivatives)
{
    auto* mask = make<kavel::FunctionVertexMask>("FunctionVertexMask");
    ASSERT_NE(mask->function.get(), nullptr);
    AnsweringTestVertexMask* inner = answering({0.6f, 0.5f, -0.25f}, 0, 0.5);
    mask->mask.set(inner, false);
    ProbeRun raw;
    raw.tripleMode = 2;
    const glm::vec3 composited = nodemasktest::compositeOnCpu({0.6f, 0.5f, -0.25f}, 0, 0.5f, false);
    expectTriple(probe(*mask, at({0.5f, 0.5f}), raw), composited, "the identity ramp");
    mask->function.set(make<kavel::Function>("HalvingTestFunction"), false);
    expectTriple(probe(*mask, at({0.5f, 0.5f}), raw), 0.5f * composited, "half the input");
}

TEST_F(MaskValues, TheNoiseMaskSamplesItsNoiseAtTheTransportsTimeAndStepsAlongTheSurface)
{
    auto* mask = make<kavel::NoiseVertexMask>("NoiseVertexMask");
    mask->noise.function.set(make<kavel::NoiseFunction>("LinearTestNoise"), false);
    mask->transport.position.setValue(2.0, false);
    std::vector<ProbeVertex> vertices(2);
    vertices[0].position = {0.3f, -0.2f, 0.5f};
    vertices[0].tangent = {1.0f, 0.5f, 0.0f};
    vertices[0].bitangent = {0.0f, -0.5f, 2.0f};
    vertices[1].position = {-0.4f, 0.1f, 0.2f};
    vertices[1].tangent = {0.0f, 1.0f, 0.0f};
    vertices[1].bitangent = {0.0f, 0.0f, 1.0f};
    const float w = 2.0f * 0.2f + 1664.51f;
    const auto value = [w](const glm::vec3& p) {
        return (nodemasktest::LinearTestNoise::at(p.x, p.y, p.z, w) + 1.0f) * 0.5f;
    };
    for (double step : {0.001, std::pow(10.0, -2.5)})
    {
        const auto e = static_cast<float>(step);
        ProbeRun run;
        run.tripleMode = 1;
        run.step = step;
        run.particlesFromColor = false;
        std::vector<glm::vec3> expected;
        for (const ProbeVertex& v : vertices)
        {
            const float x = value(v.position);
            expected.emplace_back(x, (value(v.position + e * v.tangent) - x) / e,
                                  (value(v.position + e * v.bitangent) - x) / e);
        }
        const std::vector<glm::vec3> got = probe(*mask, vertices, run);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            SCOPED_TRACE("step " + std::to_string(step) + ", vertex " + std::to_string(i));
            EXPECT_NEAR(got[i].x, expected[i].x, tolerance);
            // A difference of two values near 0.5 over the step: a few
            // single-precision steps of the value, divided by the step.
            EXPECT_NEAR(got[i].y, expected[i].y, 4.0f * 6e-8f / e);
            EXPECT_NEAR(got[i].z, expected[i].z, 4.0f * 6e-8f / e);
        }
    }
}

TEST_F(MaskValues, TheLayerMaskReadsItsGeneratorsPictureThroughItsSelector)
{
    auto* mask = make<kavel::LayerVertexMask>("LayerVertexMask");
    kavel::DummyGeometry withCoordinates;
    withCoordinates.addProperty(kavel::GeometryProperty::texCoords);
    ASSERT_TRUE(mask->checkGeometry(withCoordinates)) << mask->status.getMessage();
    ASSERT_NE(mask->generatorTexture.get(), nullptr);
    ProbeRun raw;
    raw.tripleMode = 2;
    std::vector<ProbeVertex> vertices(3);
    vertices[0].texCoord = {0.1f, 0.2f};
    vertices[1].texCoord = {0.5f, 0.5f};
    vertices[2].texCoord = {0.9f, 0.7f};
    vertexprobetest::expectTriples(probe(*mask, vertices, raw),
                                   {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, {"a", "b", "c"});

    // Four texels through the default luminance selector (times alpha), at
    // texel centres and just before the middle, where the step crosses into
    // the next texel.
    auto* texels = make<nodemasktest::FourTexelsTestGenerator>("FourTexelsTestGenerator");
    mask->generator.set(texels, false);
    ASSERT_TRUE(mask->checkGeometry(withCoordinates));
    ASSERT_NE(mask->generatorTexture.get(), nullptr);
    EXPECT_EQ(mask->generatorTexture.get(), texels->updateTexture()) << "the generator's picture of this frame";
    const auto selected = [](const glm::vec2& p) {
        const glm::vec4 c = nodemasktest::FourTexelsTestPicture::at(p);
        return glm::clamp(0.2126f * c.r + 0.7152f * c.g + 0.0724f * c.b, 0.0f, 1.0f) * c.a;
    };
    for (double step : {0.001, 0.01})
    {
        const auto e = static_cast<float>(step);
        std::vector<ProbeVertex> points(6);
        const glm::vec2 places[] = {
            {0.25f, 0.25f},           {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}, {0.5f - 0.25f * e, 0.25f},
            {0.25f, 0.5f - 0.25f * e}};
        std::vector<glm::vec3> expected;
        for (size_t i = 0; i < points.size(); ++i)
        {
            points[i].texCoord = places[i];
            const float i1 = selected(places[i]);
            expected.emplace_back(i1, (selected(places[i] + glm::vec2(e, 0.0f)) - i1) / e,
                                  (selected(places[i] + glm::vec2(0.0f, e)) - i1) / e);
        }
        ASSERT_GT(std::abs(expected[4].y), 1.0f) << "the step crosses a texel edge";
        ProbeRun stepped;
        stepped.tripleMode = 2;
        stepped.step = step;
        vertexprobetest::expectTriples(probe(*mask, points, stepped), expected,
                                       {"bottom left", "bottom right", "top left", "top right",
                                        "before the middle of u", "before the middle of v"},
                                       2e-5f / e);
    }

    // A generator without a picture: the mask is left out.
    texels->withoutPicture = true;
    EXPECT_FALSE(mask->checkGeometry(withCoordinates));
    EXPECT_EQ(mask->generatorTexture.get(), nullptr);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
