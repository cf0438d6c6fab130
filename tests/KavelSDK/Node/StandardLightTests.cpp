// Standard lights and their parameters: what a light writes into its
// standard light shader, what older documents stored, the defaults of the
// component parameters, and what a light does in a render pass.

#include "KavelSDK/Element/ElementTestSupport.h"
#include "KavelSDK/Layer/LayerInterpreterTestSupport.h"
#include "KavelSDK/Node/LightTestSupport.h"
#include "KavelSDK/Type/RecordingRenderer.h"
#include "qix/StateTestSupport.h"

#include <KavelSDK/Node/Light.h>

#include <qix/core/ClassRegistry.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using lighttest::PointTestLight;
using lighttest::PointTestLightShader;

class StandardLights : public elementtest::ElementTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override { top.addSubLibrary(new lighttest::LightTestLibrary()); }

    // A light made from its class: its components take their declared defaults.
    static qix::Ref<PointTestLight> makeLight()
    {
        return qix::Ref<PointTestLight>(
            qix::Object::castTo<PointTestLight>(qix::findClass("PointTestLight")->createObject()));
    }
};

void expectVector(const glm::vec3& actual, const glm::vec3& expected)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(actual[k], expected[k], 1e-6) << "component " << k;
}

void expectMatrix(const glm::mat4& actual, const glm::mat4& expected)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(actual[c][r], expected[c][r], 1e-5) << "column " << c << " row " << r;
}

TEST_F(StandardLights, EachComponentReachesItsShaderColourAtTheIntensityTimesItsLevel)
{
    struct Case
    {
        const char* what;
        double intensity;
        bool enable;
        double level;
        glm::vec3 color;
        glm::vec3 expected;
    };
    const Case cases[] = {
        {"intensity 0.5, level 2", 0.5, true, 2.0, {1.0f, 0.5f, 0.0f}, {1.0f, 0.5f, 0.0f}},
        {"disabled at level 2", 0.5, false, 2.0, {1.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {"disabled at level 0.25", 1.0, false, 0.25, {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}},
        {"full intensity, level 0.25", 1.0, true, 0.25, {0.4f, 0.8f, 1.0f}, {0.1f, 0.2f, 0.25f}},
        {"intensity 0", 0.0, true, 3.0, {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}},
    };
    struct Component
    {
        const char* name;
        kavel::LightComponentParameters& (*parameters)(kavel::StandardLight& light);
        graphics::Vector3d kavel::StandardLightShader::*uniform;
    };
    const Component components[] = {
        {"diffuse", [](kavel::StandardLight& l) -> kavel::LightComponentParameters& { return l.diffuse; },
         &kavel::StandardLightShader::diffuseColor},
        {"specular", [](kavel::StandardLight& l) -> kavel::LightComponentParameters& { return l.specular; },
         &kavel::StandardLightShader::specularColor},
        {"volumetric", [](kavel::StandardLight& l) -> kavel::LightComponentParameters& { return l.volumetric; },
         &kavel::StandardLightShader::volumetricColor},
    };
    for (const Component& component : components)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(juce::String(component.name) + ": " + c.what);
            const qix::Ref<PointTestLight> light = makeLight();
            ASSERT_NE(light.get(), nullptr);
            light->intensity.setValue(c.intensity);
            kavel::LightComponentParameters& parameters = component.parameters(*light);
            parameters.enable.setValue(c.enable);
            parameters.level.setValue(c.level);
            parameters.color.setRGB(c.color.r, c.color.g, c.color.b);
            ASSERT_EQ(light->getLightShader(), &light->shader);
            expectVector((light->shader.*component.uniform).getVector(), c.expected);
        }
}

TEST_F(StandardLights, TheShaderShininessIsNeverBelowAHundredth)
{
    struct Case
    {
        double shininess;
        double expected;
    };
    // A shininess that is not a number gets the lowest one too.
    const Case cases[] = {{0.0, 0.01}, {0.001, 0.01}, {0.01, 0.01}, {0.5, 0.5}, {16.0, 16.0}, {std::nan(""), 0.01}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shininess);
        const qix::Ref<PointTestLight> light = makeLight();
        light->specular.shininess.setValue(c.shininess);
        light->getLightShader();
        EXPECT_DOUBLE_EQ(light->shader.specularShininess.getValue(), c.expected);
    }
}

// The world matrix is the pre-pass's; the given matrix acts first.
TEST_F(StandardLights, TheLightMatricesAreTheWorldMatrixTimesTheGivenOneAndItsInverse)
{
    const qix::Ref<PointTestLight> light = makeLight();
    const glm::mat4 world = glm::rotate(glm::translate(glm::mat4(1.0f), {1.0f, -2.0f, 3.0f}), 0.6f, {0.0f, 1.0f, 0.0f});
    light->worldMatrix.setMatrix(world);
    const glm::mat4 given = glm::scale(glm::translate(glm::mat4(1.0f), {0.0f, 0.0f, 2.0f}), {2.0f, 1.0f, 0.5f});
    PointTestLightShader shader;
    const uint64_t before = shader.getNumChanges();
    light->updateStandardLightShader(shader, given);
    expectMatrix(shader.lightWorldMatrix.getMatrix(), world * given);
    expectMatrix(shader.inverseLightWorldMatrix.getMatrix(), glm::inverse(world * given));
    EXPECT_GT(shader.getNumChanges(), before) << "written with notification";

    // The light's own shader gets the identity as the given matrix.
    light->getLightShader();
    expectMatrix(light->shader.lightWorldMatrix.getMatrix(), world);
    expectMatrix(light->getProjectionMatrix(), glm::mat4(1.0f));
}

TEST_F(StandardLights, OlderStatesKeepTheirDiffuseColourAndVolumetricLevel)
{
    struct Case
    {
        const char* what;
        const char* text;
        glm::vec3 diffuse;
        double volumetricLevel;
    };
    const Case cases[] = {
        {"both at the top level",
         "'PointTestLight {color = {red = 0.25, green = 0.5, blue = 0.75}, volumetricLevel = 3.0}",
         {0.25f, 0.5f, 0.75f},
         3.0},
        {"the colour alone", "'PointTestLight {color = {red = 0.0, green = 1.0, blue = 0.0}}", {0.0f, 1.0f, 0.0f}, 1.0},
        {"today's members",
         "'PointTestLight {diffuse = {color = {red = 0.5, green = 0.5, blue = 0.5}}, volumetric = "
         "{level = 0.5}}",
         {0.5f, 0.5f, 0.5f},
         0.5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qix::testing::RecordingContext recorder;
        const qix::StatePtr state = qix::State::parse(recorder.context, c.text, "light");
        ASSERT_NE(state, nullptr);
        const qix::Ref<PointTestLight> light = makeLight();
        EXPECT_TRUE(light->loadFromState(recorder.context, *state));
        EXPECT_TRUE(recorder.recording.errors.empty()) << recorder.recording.errors[0];
        EXPECT_TRUE(recorder.recording.warnings.empty()) << recorder.recording.warnings[0];
        expectVector({light->diffuse.color.red.getValue(), light->diffuse.color.green.getValue(),
                      light->diffuse.color.blue.getValue()},
                     c.diffuse);
        EXPECT_DOUBLE_EQ(light->volumetric.level.getValue(), c.volumetricLevel);
        // Nothing of the older names lands in the other components.
        EXPECT_DOUBLE_EQ(light->specular.color.red.getValue(), 1.0);
        EXPECT_DOUBLE_EQ(light->diffuse.level.getValue(), 1.0);
    }
}

// Made from their classes, the components take the declared enabled, level 1,
// white; their constructors build them black.
TEST_F(StandardLights, ComponentParametersMadeByTheirClassesAreEnabledAtLevelOneAndWhite)
{
    for (const char* name : {"LightComponentParameters", "LightSpecularParameters"})
    {
        SCOPED_TRACE(name);
        const qix::Ref<qix::Object> made(qix::findClass(name)->createObject());
        auto* parameters = qix::Object::castTo<kavel::LightComponentParameters>(made.get());
        ASSERT_NE(parameters, nullptr);
        EXPECT_TRUE(parameters->enable.getValue());
        EXPECT_DOUBLE_EQ(parameters->level.getValue(), 1.0);
        expectVector(
            {parameters->color.red.getValue(), parameters->color.green.getValue(), parameters->color.blue.getValue()},
            {1.0f, 1.0f, 1.0f});
        const kavel::LightComponentParameters built;
        EXPECT_TRUE(built.enable.getValue());
        EXPECT_DOUBLE_EQ(built.level.getValue(), 1.0);
        EXPECT_DOUBLE_EQ(built.color.red.getValue() + built.color.green.getValue() + built.color.blue.getValue(), 0.0);
    }
    const qix::Ref<qix::Object> specular(qix::findClass("LightSpecularParameters")->createObject());
    EXPECT_DOUBLE_EQ(qix::Object::castTo<kavel::LightSpecularParameters>(specular.get())->shininess.getValue(), 1.0);
    const qix::VariableSignature* shininess =
        qix::findClass("LightSpecularParameters")->findVariableDeclaration("shininess");
    ASSERT_NE(shininess, nullptr);
    EXPECT_DOUBLE_EQ(shininess->attributes.getReal("minimum", 0.0), 0.01);

    // A light made from its class starts with white components.
    const qix::Ref<PointTestLight> light = makeLight();
    for (const kavel::LightComponentParameters* component :
         {static_cast<kavel::LightComponentParameters*>(&light->diffuse),
          static_cast<kavel::LightComponentParameters*>(&light->specular), &light->volumetric})
        EXPECT_DOUBLE_EQ(component->color.green.getValue(), 1.0);
}

// Writes down where the light registers with the helpers.
class HelperTestRenderer : public typetest::RecordingRenderer
{
public:
    void addHelper(kavel::Element& element) override { passCalls.add("helper " + element.getClass()->getName()); }
};

TEST_F(StandardLights, ALightRegistersWithTheHelpersInCameraSpaceOnlyInPassesThatDraw3dRenderers)
{
    struct Case
    {
        const char* what;
        bool draws3d;
        bool depthOnly;
        const char* calls;
    };
    const Case cases[] = {
        {"a pass drawing 3D renderers", true, false, "enterCamera,helper PointTestLight,leaveCamera"},
        {"a depth-only pass", true, true, ""},
        {"a pass drawing no 3D renderer", false, false, ""},
    };
    const qix::Ref<PointTestLight> light = makeLight();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HelperTestRenderer renderer;
        layertest::TestLayerInterpreter interpreter;
        interpreter.draws3d = c.draws3d;
        interpreter.depthOnly = c.depthOnly;
        light->render3d(renderer, interpreter);
        EXPECT_EQ(renderer.passCalls.joinIntoString(","), c.calls);
        EXPECT_TRUE(renderer.calls.isEmpty()) << "a light draws nothing of its own";
    }
    EXPECT_FALSE(light->writesDepth());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
