// The point attributes modifier on Mesa: colour, alpha, scale and rotation
// from four keyed functions of one selector, read back through the vertex
// probe and compared with the blends on the CPU, the rotation added where
// the mode multiplies; its defaults, which change nothing, and an age
// selector on a geometry without ages.

#include "Plugins/Node/Modifier/Attribute/AttributeTestSupport.h"

#include <Plugins/Node/Modifier/Attribute/PointAttributesModifier.h>

#include <KavelSDK/Tool/Function/KeyframeFunction.h>

#include <qix/values/SuccessStatus.h>

#include <glm/gtc/constants.hpp>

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

// A keyframe function of two keys, as the state text of a member.
juce::String twoKeys(const char* output, const juce::String& first, const juce::String& last)
{
    return "=> 'KeyframeFunction({input=Percentage,output=" + juce::String(output) + "}) {keyframes = {"
           + "=> {position=0.0, key=" + first + ", interpolator=\"default\"}, " + "=> {position=1.0, key=" + last
           + ", interpolator=\"default\"}}}";
}

class PointAttributes : public attributetest::AttributeOnMesa
{
protected:
    kavel::PointAttributesNodeModifier* pointAttributes(const juce::String& state = "{}")
    {
        auto* modifier = makeModifier<kavel::PointAttributesNodeModifier>("PointAttributesNodeModifier");
        EXPECT_NE(modifier, nullptr);
        if (modifier != nullptr)
        {
            EXPECT_TRUE(plugintest::loadText(*modifier, state)) << state;
            bufferise(*modifier);
        }
        return modifier;
    }

    // The functions' samples, as a frame's update leaves them.
    static void bufferise(kavel::PointAttributesNodeModifier& modifier)
    {
        auto* shader = dynamic_cast<kavel::PointAttributesVertexModifier*>(modifier.getShader());
        ASSERT_NE(shader, nullptr);
        for (kavel::Function* f :
             {shader->opacity.get(), shader->color.get(), shader->scale.get(), shader->rotation.get()})
            if (auto* sampled = dynamic_cast<kavel::BufferisableFunction*>(f))
                sampled->bufferise();
    }

    // Vertices of various colours, scales and rotations; the blue of the
    // colour is the age when the probe takes the particles from it.
    static std::vector<AttributeVertex> pointsAtAges(const std::vector<float>& ages)
    {
        std::vector<AttributeVertex> vertices;
        for (size_t i = 0; i < ages.size(); ++i)
        {
            const float f = static_cast<float>(i);
            AttributeVertex v;
            v.color = {0.2f + 0.1f * f, 0.6f, ages[i], 0.9f - 0.1f * f};
            v.scale = {0.5f + 0.25f * f, 1.5f, 2.0f};
            v.rotation = {0.1f * f, -0.2f, 0.3f};
            vertices.push_back(v);
        }
        return vertices;
    }
};

TEST_F(PointAttributes, TheDefaultsAreTwoKeyFunctionsOverTheAgeAndChangeNothing)
{
    kavel::PointAttributesVertexModifier fresh;
    ASSERT_NE(fresh.selector.get(), nullptr);
    EXPECT_EQ(fresh.selector.get()->getClassName(), "AgeVertexMask");
    EXPECT_EQ(fresh.blendingMode.getValue(), kavel::MaskBlendingMode::multiply);
    const struct
    {
        kavel::Function* function;
        const char* className;
    } functions[] = {
        {fresh.opacity.get(), "KeyframeFunction({input = Percentage, output = Percentage})"},
        {fresh.color.get(), "KeyframeFunction({input = Percentage, output = ColorWithAlpha})"},
        {fresh.scale.get(), "KeyframeFunction({input = Percentage, output = Size3d(Real)})"},
        {fresh.rotation.get(), "KeyframeFunction({input = Percentage, output = EulerAngles})"},
    };
    for (const auto& f : functions)
    {
        SCOPED_TRACE(f.className);
        auto* keys = dynamic_cast<kavel::KeyframeFunction*>(f.function);
        ASSERT_NE(keys, nullptr);
        EXPECT_EQ(keys->getClassName().removeCharacters(" "), juce::String(f.className).removeCharacters(" "));
        ASSERT_EQ(keys->getNumKeyframes(), 2u);
        EXPECT_EQ(keys->getKeyframe(0)->getPositionValue(), 0.0);
        EXPECT_EQ(keys->getKeyframe(1)->getPositionValue(), 1.0);
    }

    // Weighted by 1 and by 0.6, the vertices keep all four attributes.
    const std::vector<AttributeVertex> vertices = pointsAtAges({0.0f, 0.4f, 1.0f});
    auto* modifier = pointAttributes();
    for (double intensity : {1.0, 0.6})
    {
        modifier->intensity.setValue(intensity, false);
        const std::vector<AttributeVertex> got = probe(*modifier, vertices, nullptr, true);
        ASSERT_EQ(got.size(), vertices.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            const std::string at = "vertex " + std::to_string(i) + " at w " + std::to_string(intensity);
            expectVec(got[i].color, vertices[i].color, "colour, " + at);
            expectVec(got[i].scale, vertices[i].scale, "scale, " + at);
            expectVec(got[i].rotation, vertices[i].rotation, "rotation, " + at);
        }
    }
}

TEST_F(PointAttributes, ARotationIsAddedWhereTheModeMultipliesAndReplacedWhereItReplaces)
{
    const std::vector<AttributeVertex> vertices = pointsAtAges({0.0f, 0.5f, 1.0f});
    const glm::vec3 quarter(0.0f, 0.0f, glm::half_pi<float>());
    const juce::String quarterKey = "{x=0.0, y=0.0, z=" + juce::String(glm::half_pi<double>(), 10) + "}";
    const struct
    {
        const char* what;
        juce::String state;
        int rotationMode;
        glm::vec3 angles;
        int otherMode;
    } cases[] = {
        {"multiply with a quarter turn", "{rotation = " + twoKeys("EulerAngles", quarterKey, quarterKey) + "}", 0,
         quarter, 2},
        {"replace with the default rotation", "{blendingMode=\"replace\"}", 3, glm::vec3(0.0f), 3},
        {"remove with a quarter turn",
         "{blendingMode=\"remove\", rotation = " + twoKeys("EulerAngles", quarterKey, quarterKey) + "}", 1, quarter, 1},
    };
    for (const auto& c : cases)
        for (double intensity : {1.0, 0.5})
        {
            SCOPED_TRACE(std::string(c.what) + " at w " + std::to_string(intensity));
            auto* modifier = pointAttributes(c.state);
            modifier->intensity.setValue(intensity, false);
            const auto w = static_cast<float>(intensity);
            const std::vector<AttributeVertex> got = probe(*modifier, vertices, nullptr, true);
            ASSERT_EQ(got.size(), vertices.size());
            for (size_t i = 0; i < got.size(); ++i)
            {
                const std::string at = "vertex " + std::to_string(i);
                expectVec(got[i].rotation, blendOnCpu(c.rotationMode, vertices[i].rotation, c.angles, w),
                          "rotation, " + at);
                // White, opacity 1 and scale 1 in the modifier's own mode.
                expectVec(got[i].color, blendOnCpu(c.otherMode, vertices[i].color, glm::vec4(1.0f), w),
                          "colour, " + at);
                expectVec(got[i].scale, blendOnCpu(c.otherMode, vertices[i].scale, glm::vec3(1.0f), w), "scale, " + at);
            }
        }
}

TEST_F(PointAttributes, EachFunctionIsReadAtTheSelectorsValueAndTheOpacityScalesTheColoursAlpha)
{
    // The opacity falls with the age; the colour goes from red to blue, the
    // scale from 1 to 3, the rotation about x from 0 to 1.
    const juce::String state =
        "{opacity = " + twoKeys("Percentage", "1.0", "0.0") + ", color = "
        + twoKeys("ColorWithAlpha", "{red=1.0, green=0.0, blue=0.0, alpha=1.0}",
                  "{red=0.0, green=0.0, blue=1.0, alpha=0.5}")
        + ", scale = "
        + twoKeys("Size3d(Real)", "{x=1.0, y=1.0, z=1.0, linked=False}", "{x=3.0, y=2.0, z=1.0, linked=False}")
        + ", rotation = " + twoKeys("EulerAngles", "{x=0.0, y=0.0, z=0.0}", "{x=1.0, y=0.0, z=0.0}") + "}";
    const std::vector<float> ages = {0.0f, 0.25f, 0.5f, 1.0f};
    const std::vector<AttributeVertex> vertices = pointsAtAges(ages);
    for (const char* mode : {"multiply", "replace", "add"})
    {
        SCOPED_TRACE(mode);
        auto* modifier = pointAttributes(state);
        ASSERT_TRUE(plugintest::loadText(*modifier, "{blendingMode=\"" + juce::String(mode) + "\"}"));
        bufferise(*modifier);
        const int m = static_cast<int>(
            dynamic_cast<kavel::PointAttributesVertexModifier*>(modifier->getShader())->blendingMode.getValue());
        modifier->intensity.setValue(0.8, false);
        const std::vector<AttributeVertex> got = probe(*modifier, vertices, nullptr, true);
        ASSERT_EQ(got.size(), vertices.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            const float k = ages[i];
            glm::vec4 colour = glm::mix(glm::vec4(1.0f, 0.0f, 0.0f, 1.0f), glm::vec4(0.0f, 0.0f, 1.0f, 0.5f), k);
            colour.a *= 1.0f - k;
            const std::string at = "age " + std::to_string(k);
            expectVec(got[i].color, blendOnCpu(m, vertices[i].color, colour, 0.8f), "colour, " + at);
            expectVec(got[i].scale,
                      blendOnCpu(m, vertices[i].scale, glm::mix(glm::vec3(1.0f), glm::vec3(3.0f, 2.0f, 1.0f), k), 0.8f),
                      "scale, " + at);
            expectVec(got[i].rotation, blendOnCpu(m == 2 ? 0 : m, vertices[i].rotation, glm::vec3(k, 0.0f, 0.0f), 0.8f),
                      "rotation, " + at);
        }
    }

    // The opacity alone: alpha 0 at age 1, kept at age 0, in "multiply" at w 1.
    auto* fading = pointAttributes("{opacity = " + twoKeys("Percentage", "1.0", "0.0") + "}");
    const std::vector<AttributeVertex> got = probe(*fading, pointsAtAges({0.0f, 1.0f}), nullptr, true);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(got[0].color.a, 0.9f, 1e-5f) << "age 0 keeps its alpha";
    EXPECT_NEAR(got[1].color.a, 0.0f, 1e-5f) << "age 1 fades out";
}

TEST_F(PointAttributes, AnAgeSelectorOnAGeometryWithoutAgesLeavesTheModifierWorkingAndSaysWhy)
{
    auto* plane = make<kavel::PlaneNodeGenerator>("PlaneNodeGenerator");
    ASSERT_NE(plane, nullptr);
    auto* modifier = pointAttributes();
    plane->modifiers.append(modifier, false);
    auto* shader = dynamic_cast<kavel::PointAttributesVertexModifier*>(modifier->getShader());
    ASSERT_NE(shader, nullptr);
    kavel::DummyGraphicsRenderer drawless;
    EXPECT_NE(modifier->getVertexModifier(probeShape()), nullptr);
    EXPECT_NE(plane->computeGeometry(drawless), nullptr) << "the plane is drawn all the same";
    qix::SuccessStatus status;
    EXPECT_FALSE(shader->selector.get()->checkValidity(status));
    EXPECT_TRUE(status.getMessage().isNotEmpty());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
