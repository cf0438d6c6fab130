// The attribute modifiers' changes as the vertex stage makes them on Mesa,
// weighted by the node modifier's masks and intensity: colours, alphas,
// scales and rotations read back through the vertex probe and compared with
// the blending formulas on the CPU.

#include "Plugins/Node/Modifier/Attribute/AttributeTestSupport.h"

#include <KavelSDK/Node/NodeGenerator.h>

#include <qix/values/SuccessStatus.h>

#include <glm/gtc/constants.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using attributetest::AttributeVertex;
using attributetest::blendOnCpu;
using vertexprobetest::ProbeVertex;

const char* const modeNames[] = {"add", "remove", "multiply", "replace"};

class AttributeValues : public attributetest::AttributeOnMesa
{
protected:
    kavel::ColorizeNodeModifier* colorize(const glm::vec4& color, int mode, double intensity = 1.0)
    {
        auto* modifier = makeModifier<kavel::ColorizeNodeModifier>("ColorizeNodeModifier");
        auto* shader = hosted<kavel::ColorizeVertexModifier>(*modifier);
        shader->color.setValue(color.r, color.g, color.b, color.a);
        shader->blendingMode.setValue(mode);
        modifier->intensity.setValue(intensity, false);
        return modifier;
    }

    // Vertices at those horizontal texture coordinates, of those colours in turn.
    static std::vector<AttributeVertex> verticesAt(const std::vector<float>& us,
                                                   const std::vector<glm::vec4>& colors = {glm::vec4(1.0f)})
    {
        std::vector<AttributeVertex> vertices;
        for (size_t i = 0; i < us.size(); ++i)
        {
            AttributeVertex v;
            v.texCoord = {us[i], 0.25f};
            v.color = colors[i % colors.size()];
            v.scale = {0.5f + 0.25f * static_cast<float>(i), 1.5f, 2.0f - 0.125f * static_cast<float>(i)};
            v.rotation = {0.1f * static_cast<float>(i), -0.2f, 0.3f + 0.05f * static_cast<float>(i)};
            vertices.push_back(v);
        }
        return vertices;
    }
};

TEST_F(AttributeValues, WithoutMasksTheWeightIsTheClampedIntensityInEveryMode)
{
    const glm::vec4 source(0.2f, 0.4f, 0.6f, 0.8f);
    const std::vector<glm::vec4> colors = {{0.9f, 0.5f, 0.3f, 0.7f}, {0.1f, 0.8f, 0.6f, 1.0f}};
    const std::vector<AttributeVertex> vertices = verticesAt({0.0f, 1.0f}, colors);
    const struct
    {
        double intensity;
        float w;
    } weights[] = {{0.0, 0.0f}, {0.5, 0.5f}, {1.0, 1.0f}, {1.7, 1.0f}, {-0.3, 0.0f}};
    for (int mode = 0; mode < 4; ++mode)
        for (const auto& weight : weights)
        {
            const std::string name = std::string(modeNames[mode]) + " at intensity " + std::to_string(weight.intensity);
            const std::vector<AttributeVertex> got = probe(*colorize(source, mode, weight.intensity), vertices);
            ASSERT_EQ(got.size(), vertices.size()) << name;
            for (size_t i = 0; i < got.size(); ++i)
                expectVec(got[i].color, blendOnCpu(mode, vertices[i].color, source, weight.w),
                          name + ", vertex " + std::to_string(i));
        }
    // The cases the formulas name: at w = 1 "replace" sets and "multiply"
    // multiplies by the colour, at w = 0.5 "multiply" by (1 + S) / 2.
    EXPECT_EQ(blendOnCpu(3, colors[0], source, 1.0f), source);
    EXPECT_EQ(blendOnCpu(2, colors[0], source, 1.0f), colors[0] * source);
    EXPECT_EQ(blendOnCpu(2, colors[0], source, 0.5f), colors[0] * (glm::vec4(1.0f) + source) * 0.5f);
}

TEST_F(AttributeValues, AMaskGivesEachVertexItsOwnWeightAndAnOuterMaskMultipliesIt)
{
    const glm::vec4 source(0.0f, 0.5f, 1.0f, 0.25f);
    const std::vector<float> us = {0.0f, 0.25f, 0.6f, 1.0f, 1.5f, -0.5f};
    const std::vector<AttributeVertex> vertices = verticesAt(us, {{0.8f, 0.6f, 0.4f, 1.0f}});
    kavel::ColorizeNodeModifier* modifier = colorize(source, 2, 0.8);
    modifier->masks.append(make<kavel::VertexMask>("HorizontalTestVertexMask"), false);
    std::vector<AttributeVertex> got = probe(*modifier, vertices);
    ASSERT_EQ(got.size(), vertices.size());
    for (size_t i = 0; i < got.size(); ++i)
        expectVec(got[i].color, blendOnCpu(2, vertices[i].color, source, 0.8f * glm::clamp(us[i], 0.0f, 1.0f)),
                  "vertex at u " + std::to_string(us[i]));

    // An outer mask at one half halves every weight.
    auto* outer = make<nodemasktest::AnsweringTestVertexMask>("AnsweringTestVertexMask");
    outer->setAnswer({0.5f, 0.0f, 0.0f});
    got = probe(*modifier, vertices, outer);
    ASSERT_EQ(got.size(), vertices.size());
    for (size_t i = 0; i < got.size(); ++i)
        expectVec(got[i].color, blendOnCpu(2, vertices[i].color, source, 0.5f * 0.8f * glm::clamp(us[i], 0.0f, 1.0f)),
                  "under the outer mask, vertex at u " + std::to_string(us[i]));
}

TEST_F(AttributeValues, ColorizeTintsByItsColourAndItsModeKeepsAlphaAboveOne)
{
    const glm::vec4 white(1.0f);
    const struct
    {
        const char* what;
        glm::vec4 color;
        int mode;
        double intensity;
        glm::vec4 input;
        glm::vec4 expected;
    } cases[] = {
        {"the default white tint", white, 2, 1.0, {0.3f, 0.6f, 0.9f, 0.5f}, {0.3f, 0.6f, 0.9f, 0.5f}},
        {"red at one half on white", {1.0f, 0.0f, 0.0f, 1.0f}, 2, 0.5, white, {1.0f, 0.5f, 0.5f, 1.0f}},
        {"replace at one", {0.2f, 0.4f, 0.6f, 0.3f}, 3, 1.0, white, {0.2f, 0.4f, 0.6f, 0.3f}},
        {"add at one", {0.25f, 0.25f, 0.25f, 0.5f}, 0, 1.0, {0.5f, 0.5f, 0.5f, 1.0f}, {0.75f, 0.75f, 0.75f, 1.5f}},
    };
    for (const auto& c : cases)
    {
        AttributeVertex v;
        v.color = c.input;
        const std::vector<AttributeVertex> got = probe(*colorize(c.color, c.mode, c.intensity), {v});
        ASSERT_EQ(got.size(), 1u) << c.what;
        expectVec(got[0].color, c.expected, c.what);
    }
    // A new modifier is the white tint.
    auto* fresh = makeModifier<kavel::ColorizeNodeModifier>("ColorizeNodeModifier");
    AttributeVertex v;
    v.color = {0.3f, 0.6f, 0.9f, 0.5f};
    const std::vector<AttributeVertex> got = probe(*fresh, {v});
    ASSERT_EQ(got.size(), 1u);
    expectVec(got[0].color, v.color, "a new colorize modifier");
}

TEST_F(AttributeValues, ColorizeFunctionBlendsTheGradientAtTheMaskValue)
{
    auto* modifier = makeModifier<kavel::ColorizeFunctionNodeModifier>("ColorizeFunctionNodeModifier");
    auto* shader = hosted<kavel::ColorizeFunctionVertexModifier>(*modifier);
    shader->mask.set(make<kavel::VertexMask>("HorizontalTestVertexMask"), false);
    shader->gradient.set(make<kavel::ColorFunction>("TwoToneTestGradient"), false);
    modifier->intensity.setValue(0.6, false);
    const std::vector<float> us = {0.0f, 0.3f, 0.8f, 1.0f};
    const std::vector<AttributeVertex> vertices = verticesAt(us, {{0.9f, 0.7f, 0.5f, 0.8f}, glm::vec4(1.0f)});
    for (int mode : {2, 3, 0})
    {
        shader->blendingMode.setValue(mode);
        const std::vector<AttributeVertex> got = probe(*modifier, vertices);
        ASSERT_EQ(got.size(), vertices.size()) << modeNames[mode];
        for (size_t i = 0; i < got.size(); ++i)
        {
            // The mask is the hosted one's composite: clamped to [0, 1].
            const float m = glm::clamp(us[i], 0.0f, 1.0f);
            expectVec(got[i].color, blendOnCpu(mode, vertices[i].color, glm::vec4(m, 1.0f - m, 0.0f, 1.0f), 0.6f),
                      std::string(modeNames[mode]) + " at u " + std::to_string(us[i]));
        }
    }
    // A weight below 0, as a removing mask gives it, leaves the vertex.
    shader->blendingMode.setValue(2);
    auto* removing = make<kavel::VertexMask>("HorizontalTestVertexMask");
    removing->blendingMode.setValue(kavel::MaskBlendingMode::remove);
    kavel::ApplyMaskVertexModifier negative;
    negative.modifier.set(shader, false);
    negative.mask.set(removing, false);
    const std::vector<AttributeVertex> got =
        probeModifier(negative, verticesAt({0.5f, 1.0f}, {{0.9f, 0.7f, 0.5f, 0.8f}}));
    ASSERT_EQ(got.size(), 2u);
    for (const AttributeVertex& v : got)
        expectVec(v.color, {0.9f, 0.7f, 0.5f, 0.8f}, "a negative weight");
}

TEST_F(AttributeValues, ColorizeLayerMultipliesByTheLayerAtEachVertexsCoordinates)
{
    const std::vector<AttributeVertex> vertices = [] {
        std::vector<AttributeVertex> v(4);
        const glm::vec2 at[] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};
        for (size_t i = 0; i < v.size(); ++i)
        {
            v[i].texCoord = at[i];
            v[i].color = {0.5f + 0.1f * static_cast<float>(i), 0.8f, 1.0f, 0.9f};
        }
        return v;
    }();
    auto* modifier = makeModifier<kavel::ColorizeLayerNodeModifier>("ColorizeLayerNodeModifier");
    ASSERT_NE(modifier->map.get(), nullptr);
    std::vector<AttributeVertex> got = probe(*modifier, vertices);
    ASSERT_EQ(got.size(), vertices.size());
    for (size_t i = 0; i < got.size(); ++i)
        expectVec(got[i].color, vertices[i].color, "the default white layer, vertex " + std::to_string(i));

    modifier->map.set(make<kavel::LayerGenerator>("FourTexelsTestGenerator"), false);
    modifier->intensity.setValue(1.0, false);
    got = probe(*modifier, vertices);
    ASSERT_EQ(got.size(), vertices.size());
    for (size_t i = 0; i < got.size(); ++i)
        expectVec(got[i].color, vertices[i].color * nodemasktest::FourTexelsTestPicture::at(vertices[i].texCoord),
                  "the four texels, vertex " + std::to_string(i));
    modifier->intensity.setValue(0.5, false);
    got = probe(*modifier, vertices);
    ASSERT_EQ(got.size(), vertices.size());
    for (size_t i = 0; i < got.size(); ++i)
        expectVec(got[i].color,
                  blendOnCpu(2, vertices[i].color, nodemasktest::FourTexelsTestPicture::at(vertices[i].texCoord), 0.5f),
                  "the four texels at one half, vertex " + std::to_string(i));
}

TEST_F(AttributeValues, OpacityChangesTheAlphaAloneByTheDefaultFunctionOfTheHorizontalCoordinate)
{
    auto* modifier = makeModifier<kavel::OpacityNodeModifier>("OpacityNodeModifier");
    ASSERT_NE(hosted<kavel::OpacityVertexModifier>(*modifier)->opacity.get(), nullptr);
    const std::vector<float> us = {0.0f, 0.2f, 0.5f, 0.9f, 1.0f};
    const std::vector<AttributeVertex> vertices = verticesAt(us, {{0.3f, 0.6f, 0.9f, 0.8f}, {1.0f, 0.0f, 0.5f, 1.0f}});
    for (double intensity : {1.0, 0.5})
    {
        modifier->intensity.setValue(intensity, false);
        const std::vector<AttributeVertex> got = probe(*modifier, vertices);
        ASSERT_EQ(got.size(), vertices.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            glm::vec4 expected = vertices[i].color;
            expected.a *= glm::mix(1.0f, us[i], static_cast<float>(intensity));
            expectVec(got[i].color, expected, "at u " + std::to_string(us[i]) + ", w " + std::to_string(intensity));
        }
    }
}

TEST_F(AttributeValues, ScaleModifiersBlendTheirScaleOrTheFunctionOfTheMask)
{
    const std::vector<float> us = {0.0f, 0.4f, 1.0f};
    const std::vector<AttributeVertex> vertices = verticesAt(us);
    auto* scale = makeModifier<kavel::ScaleNodeModifier>("ScaleNodeModifier");
    auto* scaleShader = hosted<kavel::ScaleVertexModifier>(*scale);
    auto* function = makeModifier<kavel::ScaleFunctionNodeModifier>("ScaleFunctionNodeModifier");
    auto* functionShader = hosted<kavel::ScaleFunctionVertexModifier>(*function);
    ASSERT_NE(functionShader->function.get(), nullptr);
    functionShader->mask.set(make<kavel::VertexMask>("HorizontalTestVertexMask"), false);
    const struct
    {
        const char* what;
        glm::vec3 size;
        int mode;
        double intensity;
        bool byFunction;
    } cases[] = {
        {"the default scale", glm::vec3(1.0f), 2, 1.0, false},
        {"doubled at one", glm::vec3(2.0f), 2, 1.0, false},
        {"doubled at one half", glm::vec3(2.0f), 2, 0.5, false},
        {"replaced at one", {0.5f, 3.0f, 1.25f}, 3, 1.0, false},
        {"the default function", glm::vec3(0.0f), 2, 1.0, true},
        {"the function replacing at one", glm::vec3(0.0f), 3, 1.0, true},
        {"the function added at one half", glm::vec3(0.0f), 0, 0.5, true},
    };
    for (const auto& c : cases)
    {
        kavel::ShaderVertexNodeModifier* modifier = c.byFunction
                                                        ? static_cast<kavel::ShaderVertexNodeModifier*>(function)
                                                        : static_cast<kavel::ShaderVertexNodeModifier*>(scale);
        if (c.byFunction)
            functionShader->blendingMode.setValue(c.mode);
        else
        {
            scaleShader->scale.setSize(c.size);
            scaleShader->blendingMode.setValue(c.mode);
        }
        modifier->intensity.setValue(c.intensity, false);
        const std::vector<AttributeVertex> got = probe(*modifier, vertices);
        ASSERT_EQ(got.size(), vertices.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i)
        {
            // The default function is the mask value clamped to [0, 1].
            const glm::vec3 source = c.byFunction ? glm::vec3(glm::clamp(us[i], 0.0f, 1.0f)) : c.size;
            expectVec(got[i].scale, blendOnCpu(c.mode, vertices[i].scale, source, static_cast<float>(c.intensity)),
                      std::string(c.what) + ", vertex " + std::to_string(i));
            expectVec(got[i].rotation, vertices[i].rotation, std::string(c.what) + ", rotation kept");
        }
    }
}

TEST_F(AttributeValues, RotateModifiersAddTheirAnglesOrATurnOfTheMaskAboutZ)
{
    const std::vector<float> us = {0.0f, 0.25f, 0.7f, 1.0f};
    const std::vector<AttributeVertex> vertices = verticesAt(us);
    auto* rotate = makeModifier<kavel::RotateNodeModifier>("RotateNodeModifier");
    auto* rotateShader = hosted<kavel::RotateVertexModifier>(*rotate);
    rotate->intensity.setValue(0.4, false);
    std::vector<AttributeVertex> got = probe(*rotate, vertices);
    ASSERT_EQ(got.size(), vertices.size());
    for (size_t i = 0; i < got.size(); ++i)
        expectVec(got[i].rotation, vertices[i].rotation, "the default angles, vertex " + std::to_string(i));
    rotateShader->angles.setAngles({0.0f, 0.0f, 0.5f});
    got = probe(*rotate, vertices);
    ASSERT_EQ(got.size(), vertices.size());
    for (size_t i = 0; i < got.size(); ++i)
        expectVec(got[i].rotation, vertices[i].rotation + glm::vec3(0.0f, 0.0f, 0.5f * 0.4f),
                  "one half about z at 0.4, vertex " + std::to_string(i));

    auto* function = makeModifier<kavel::RotateFunctionNodeModifier>("RotateFunctionNodeModifier");
    hosted<kavel::RotateFunctionVertexModifier>(*function)->mask.set(
        make<kavel::VertexMask>("HorizontalTestVertexMask"), false);
    for (double intensity : {1.0, 0.5})
    {
        function->intensity.setValue(intensity, false);
        got = probe(*function, vertices);
        ASSERT_EQ(got.size(), vertices.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            const float turn = glm::two_pi<float>() * (us[i] - std::floor(us[i]));
            expectVec(got[i].rotation,
                      vertices[i].rotation + glm::vec3(0.0f, 0.0f, static_cast<float>(intensity) * turn),
                      "the default turn at u " + std::to_string(us[i]) + ", w " + std::to_string(intensity));
            expectVec(got[i].scale, vertices[i].scale, "scale kept");
        }
    }
}
TEST_F(AttributeValues, AColorizeFunctionWithoutAWorkingMaskMakesItsNodeYieldNothing)
{
    auto* plane = make<kavel::PlaneNodeGenerator>("PlaneNodeGenerator");
    ASSERT_NE(plane, nullptr);
    auto* modifier = makeModifier<kavel::ColorizeFunctionNodeModifier>("ColorizeFunctionNodeModifier");
    plane->modifiers.append(modifier, false);
    auto* shader = hosted<kavel::ColorizeFunctionVertexModifier>(*modifier);
    kavel::DummyGraphicsRenderer drawless;
    EXPECT_NE(modifier->getVertexModifier(probeShape()), nullptr) << "the default random mask";
    EXPECT_NE(plane->computeGeometry(drawless), nullptr);

    shader->mask.set(nullptr, false);
    EXPECT_EQ(modifier->getVertexModifier(probeShape()), nullptr) << "no mask";
    EXPECT_EQ(modifier->applyToGeometry(drawless, probeShape(), nullptr), nullptr);
    EXPECT_EQ(plane->computeGeometry(drawless), nullptr);

    // An age mask on a plane, which has no ages: refused, and the mask says why.
    auto* age = make<kavel::VertexMask>("AgeVertexMask");
    shader->mask.set(age, false);
    EXPECT_EQ(modifier->getVertexModifier(probeShape()), nullptr) << "an age mask without ages";
    EXPECT_EQ(plane->computeGeometry(drawless), nullptr);
    qix::SuccessStatus status;
    EXPECT_FALSE(age->checkValidity(status));
    EXPECT_TRUE(status.getMessage().isNotEmpty());
}

TEST_F(AttributeValues, AColorizeLayerWithoutItsLayerOrAMaskSaysWhichIsMissing)
{
    auto* modifier = makeModifier<kavel::ColorizeLayerNodeModifier>("ColorizeLayerNodeModifier");
    qix::SuccessStatus status;
    EXPECT_TRUE(modifier->checkValidity(status)) << status.getMessage();
    modifier->vertical.set(nullptr, false);
    EXPECT_FALSE(modifier->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "Missing horizontal or vertical mask");
    EXPECT_EQ(modifier->getVertexModifier(probeShape()), nullptr);
    modifier->map.set(nullptr, false);
    EXPECT_FALSE(modifier->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "Missing layer generator");
    EXPECT_EQ(modifier->getVertexModifier(probeShape()), nullptr);
}
TEST_F(AttributeValues, ModifiersInOneChainEachApplyTheirOwnChange)
{
    const std::vector<float> us = {0.0f, 0.5f, 1.0f};
    const std::vector<AttributeVertex> vertices = verticesAt(us, {{0.8f, 0.6f, 0.4f, 1.0f}});
    kavel::ColorizeNodeModifier* colour = colorize({1.0f, 0.0f, 0.0f, 1.0f}, 2, 0.5);
    auto* function = makeModifier<kavel::ScaleFunctionNodeModifier>("ScaleFunctionNodeModifier");
    hosted<kavel::ScaleFunctionVertexModifier>(*function)->mask.set(make<kavel::VertexMask>("HorizontalTestVertexMask"),
                                                                    false);
    auto* rotate = makeModifier<kavel::RotateNodeModifier>("RotateNodeModifier");
    hosted<kavel::RotateVertexModifier>(*rotate)->angles.setAngles({0.1f, 0.2f, 0.3f});
    rotate->intensity.setValue(0.5, false);
    // Each modifier wraps the geometry the one before it answered, as a
    // node generator chains them.
    kavel::DummyGraphicsRenderer drawless;
    kavel::Geometry* geometry = &probeShape();
    std::vector<kavel::VertexModifier*> chain;
    for (kavel::VertexNodeModifier* modifier : std::vector<kavel::VertexNodeModifier*>{colour, function, rotate})
    {
        auto* applied =
            dynamic_cast<kavel::VertexModifiedGeometry*>(modifier->applyToGeometry(drawless, *geometry, nullptr));
        ASSERT_NE(applied, nullptr);
        chain.push_back(applied->modifier.get());
        geometry = applied;
    }
    attributetest::AttributesInTestModifier in;
    attributetest::AttributesOutTestModifier out;
    std::vector<ProbeVertex> probed;
    for (const AttributeVertex& v : vertices)
    {
        ProbeVertex p;
        p.color = v.color;
        p.texCoord = v.texCoord;
        p.bitangent = v.scale;
        p.tangent = v.rotation;
        probed.push_back(p);
    }
    vertexprobetest::ProbeRun run;
    run.mask = make<kavel::VertexMask>("HorizontalTestVertexMask");
    run.keepColor = true;
    run.particlesFromColor = false;
    run.chain = {&in, chain[0], chain[1], chain[2], &out};
    const std::vector<kavel::RenderedVertex> got = vertexprobetest::probeVertices(gpu(), probed, run);
    ASSERT_EQ(got.size(), vertices.size());
    for (size_t i = 0; i < got.size(); ++i)
    {
        const std::string at = "at u " + std::to_string(us[i]);
        expectVec(got[i].color, blendOnCpu(2, vertices[i].color, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f), 0.5f), at);
        expectVec(got[i].normal, vertices[i].scale * us[i], "scale " + at);
        expectVec(got[i].tangent, vertices[i].rotation + 0.5f * glm::vec3(0.1f, 0.2f, 0.3f), "rotation " + at);
    }
}

} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
