// The group renderable's window-space vertex modifier on a real Mesa context:
// its program passes glslangValidator, and a probe fragment stage that runs
// it on one vertex and writes the moved position to a float target gives
// what the same four steps give on the CPU, inside and outside a camera.

#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "KavelSDK/Node/ProbeStageTestSupport.h"
#include "support/GlslangValidation.h"

#include <KavelSDK/Node/NodeModifier.h>

#include <graphics/Matrix.h>
#include <graphics/Vector.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Number.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using sdkshadertest::shaderSourceLiteral;

// The part of the renderer's uniform block the modifier reads.
class WindowWarpGlobals : public qix::Object
{
public:
    qix::Boolean insideCamera;
    graphics::Matrix4d modelView;
    graphics::Matrix4d projection;

    QIX_CLASS(WindowWarpGlobals, Object, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
struct WindowWarpGlobals { bool insideCamera; mat4 modelView; mat4 projection; };
)")}},
              .members = {{QIX_MEMBER(insideCamera)}, {QIX_MEMBER(modelView)}, {QIX_MEMBER(projection)}})
};

// Runs its modifier on a vertex at `position` and writes where it went.
class WindowWarpProbe : public qix::Object
{
public:
    qix::WeakPointer<kavel::VertexModifier> modifier;
    graphics::Vector4d position;

    QIX_CLASS(WindowWarpProbe, Object, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "NodeProbeTypes.kglsl"
#include "VertexModifier.kglsl"
#include "ColorFragmentOutputAttributes.kglsl"
struct WindowWarpProbe
{
    VertexModifier modifier;
    vec3 position;

    ColorFragmentOutputAttributes kglslMain(NodeProbeVertexOut v)
    {
        VertexAttributes a = nodeProbeVertex();
        a.position = position;
        a.color = vec4(1.0);
        modifier.modify(a);
        ColorFragmentOutputAttributes o;
        o.color0 = vec4(a.position, 1.0);
        return o;
    }
};
)")}},
              .members = {{QIX_MEMBER(modifier)}, {QIX_MEMBER(position)}})
};

class WindowWarpLibrary : public qix::Library
{
public:
    WindowWarpLibrary()
    {
        declare<nodetest::NodeProbeIncludes>();
        declare<nodetest::NodeProbeVertex>();
        declare<WindowWarpGlobals>();
        declare<WindowWarpProbe>();
    }
    juce::String getName() const override { return "WindowWarpTest"; }
};

// The modifier's four steps on the CPU, the matrices as the C++ side holds them.
glm::vec3 warpOnCpu(const glm::vec3& p, const glm::mat3& h, bool insideCamera, const glm::mat4& modelView,
                    const glm::mat4& projection)
{
    const glm::mat4 toWindow = insideCamera ? projection * modelView : glm::mat4(1.0f);
    const glm::vec4 q4 = toWindow * glm::vec4(p, 1.0f);
    const glm::vec3 q = glm::vec3(q4) / q4.w;
    glm::vec3 w = h * glm::vec3(q.x, q.y, 1.0f);
    w = glm::vec3(w.x / w.z, w.y / w.z, 1.0f);
    const glm::vec4 back = glm::inverse(toWindow) * glm::vec4(w.x, w.y, q.z, 1.0f);
    return glm::vec3(back) / back.w;
}

class Homogeneous2dVertexModifierTest : public sdkshadertest::SdkShaderTest
{
protected:
    qix::Library* createTestLibrary() override { return new WindowWarpLibrary(); }

    nodetest::NodeProbeVertex vertex;
    WindowWarpGlobals globals;
    WindowWarpProbe probe;
    kavel::Homogeneous2dVertexModifier modifier;
};

TEST_F(Homogeneous2dVertexModifierTest, ItsProgramPassesTheValidatorAndItStartsAsTheIdentity)
{
    EXPECT_EQ(modifier.windowMatrix.getMatrix(), glm::mat3(1.0f));
    probe.modifier.set(&modifier, false);
    const juce::String vertexText = generate(vertex, kglsl::VertexStage, &globals);
    const juce::String fragmentText = generate(probe, kglsl::FragmentStage, &globals);
    ASSERT_TRUE(vertexText.isNotEmpty() && fragmentText.isNotEmpty()) << reports.joinIntoString("\n");
    const auto validation =
        glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
    EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
}

TEST_F(Homogeneous2dVertexModifierTest, VerticesMoveInWindowSpaceAsTheFourStepsSay)
{
    const glm::mat4 view = glm::translate(glm::mat4(1.0f), glm::vec3(0.2f, -0.1f, -3.0f))
                           * glm::rotate(glm::mat4(1.0f), 0.3f, glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::mat4 projection = glm::perspective(0.9f, 1.5f, 0.1f, 100.0f);
    const glm::mat3 identity(1.0f);
    const glm::mat3 translation(1, 0, 0, 0, 1, 0, 0.1f, 0, 1);
    // A homography with a perspective row: w = 1 + 0.2 x - 0.1 y.
    const glm::mat3 perspective(glm::vec3(0.9f, 0.1f, 0.2f), glm::vec3(-0.05f, 1.1f, -0.1f),
                                glm::vec3(0.05f, -0.02f, 1.0f));
    struct Case
    {
        const char* name;
        glm::mat3 h;
        bool insideCamera;
        float tolerance;
    };
    const Case cases[] = {
        {"the identity, outside a camera", identity, false, 1e-5f},
        {"the identity, inside a camera", identity, true, 1e-5f},
        {"a translation, outside", translation, false, 1e-5f},
        {"a translation, inside", translation, true, 1e-4f},
        {"a perspective warp, outside", perspective, false, 1e-5f},
        {"a perspective warp, inside", perspective, true, 1e-4f},
    };
    probe.modifier.set(&modifier, false);
    globals.modelView.setMatrix(view);
    globals.projection.setMatrix(projection);
    for (const Case& c : cases)
        for (const glm::vec3& p : {glm::vec3(0.3f, -0.6f, 0.2f), glm::vec3(-0.8f, 0.4f, -0.5f)})
        {
            SCOPED_TRACE(juce::String(c.name) + " at (" + juce::String(p.x) + ", " + juce::String(p.y) + ", "
                         + juce::String(p.z) + ")");
            modifier.windowMatrix.setMatrix(c.h);
            globals.insideCamera.setValue(c.insideCamera, false);
            probe.position.setVector(glm::vec4(p, 0.0f));
            const std::vector<glm::vec4> pixels = drawFloatTarget(vertex, probe, 1, 1, {1, 1, 1, 1}, &globals);
            ASSERT_EQ(pixels.size(), 1u) << reports.joinIntoString("\n");
            const glm::vec3 expected = warpOnCpu(p, c.h, c.insideCamera, view, projection);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(pixels[0][k], expected[k], c.tolerance) << "component " << k;
        }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
