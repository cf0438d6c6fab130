// The 2D transforms' dialect sources on a real Mesa context: registered when
// the context starts, generated into programs that glslangValidator accepts,
// and drawn over a grid of points into a float target, where the GPU's
// transformed coordinate matrices are compared with the CPU transforms: the
// positions with transformPosition, the derivative columns with the
// derivatives of the CPU map.

#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "support/GlslangValidation.h"

#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <graphics/GLFrameBuffer.h>
#include <graphics/KglslShader.h>
#include <graphics/Vector.h>

#include <kglsl/ProgramSignature.h>
#include <kglsl/ShaderLibrary.h>

#include <qix/containers/ObjectOwnedPointer.h>

#include <glm/mat3x3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
#define TRANSFORM2D_SHADER_TEST_TYPES                                                                                  \
    "\"struct Transform2dShaderTestVertexIn { vec2 position; vec4 color; };\n"                                         \
    "struct Transform2dShaderTestVertexOut { vec4 position; vec4 color; vec2 "                                         \
    "uv; };\n\""

class Transform2dShaderTestTypes : public qix::Object
{
    QIX_CLASS(Transform2dShaderTestTypes, Object,
              .attributes = {{"shaderIncludeTransform2dShaderTestTypes", TRANSFORM2D_SHADER_TEST_TYPES}})
};

class Transform2dShaderTestVertex : public qix::Object
{
    QIX_CLASS(Transform2dShaderTestVertex, Object,
              .attributes = {{"shaderSourceCode", "\"#include \\\"Transform2dShaderTestTypes.kglsl\\\"\n"
                                                  "struct Transform2dShaderTestVertex { "
                                                  "Transform2dShaderTestVertexOut "
                                                  "kglslMain(Transform2dShaderTestVertexIn v) {\n"
                                                  "  Transform2dShaderTestVertexOut o; o.position = "
                                                  "vec4(v.position, 0.0, 1.0);\n"
                                                  "  o.color = v.color; o.uv = v.position * 0.5 + 0.5; return "
                                                  "o; } };\n\""}})
};

// The grid: gridSize × gridSize points, each drawn as three pixels side by
// side that receive the three columns of its transformed coordinate matrix.
constexpr int transform2dShaderGridSize = 4;
constexpr int transform2dShaderTargetWidth = 3 * transform2dShaderGridSize;
constexpr int transform2dShaderTargetHeight = transform2dShaderGridSize;

glm::vec2 transform2dShaderGridPoint(int i, int j)
{
    return {0.1f + 0.27f * static_cast<float>(i), 0.05f + 0.3f * static_cast<float>(j)};
}

// The derivative columns the stage hands in, along window x and y.
const glm::vec3 transform2dShaderDx(0.02f, 0.005f, 0.0f);
const glm::vec3 transform2dShaderDy(-0.004f, 0.03f, 0.0f);

class Transform2dShaderTestStage : public qix::Object
{
public:
    qix::OwnedPointer<kavel::Transform2d> transform;

    QIX_CLASS(Transform2dShaderTestStage, Object,
              .attributes = {{"shaderSourceCode", "\"#include \\\"Transform2dShaderTestTypes.kglsl\\\"\n"
                                                  "#include \\\"Transform2d.kglsl\\\"\n"
                                                  "#include \\\"ColorFragmentOutputAttributes.kglsl\\\"\n"
                                                  "struct Transform2dShaderTestStage { Transform2d transform;\n"
                                                  "  ColorFragmentOutputAttributes "
                                                  "kglslMain(Transform2dShaderTestVertexOut v) {\n"
                                                  "    int px = int(v.uv.x * 12.0); int py = int(v.uv.y * 4.0);\n"
                                                  "    int column = px - (px / 3) * 3; int i = px / 3;\n"
                                                  "    vec2 p = vec2(0.1 + 0.27 * float(i), 0.05 + 0.3 * "
                                                  "float(py));\n"
                                                  "    mat3 c = mat3(vec3(0.02, 0.005, 0.0), vec3(-0.004, 0.03, "
                                                  "0.0), vec3(p, 1.0));\n"
                                                  "    mat3 r = transform.transformPosition(c);\n"
                                                  "    ColorFragmentOutputAttributes o; o.color0 = vec4(r[column], "
                                                  "1.0); return o; } };\n\""}},
              .members = {{QIX_MEMBER(transform)}})
};

class Transform2dShaderTestLibrary : public qix::Library
{
public:
    Transform2dShaderTestLibrary()
    {
        declare<Transform2dShaderTestTypes>();
        declare<Transform2dShaderTestVertex>();
        declare<Transform2dShaderTestStage>();
    }
    juce::String getName() const override { return "Transform2dShaderTest"; }
};

class Transform2dShaderTest : public sdkshadertest::SdkShaderTest
{
protected:
    qix::Library* createTestLibrary() override { return new Transform2dShaderTestLibrary(); }

    // Every pixel of the grid target, row by row.
    std::vector<glm::vec4> drawGrid(qix::Object& vertex, qix::Object& fragment)
    {
        return drawFloatTarget(vertex, fragment, transform2dShaderTargetWidth, transform2dShaderTargetHeight,
                               {1.0f, 1.0f, 1.0f, 1.0f});
    }
};

// The derivative of the CPU map along d: the quotient rule for a homography,
// the forward difference with EPSILON for the bilinear transform, as each
// source computes it.
glm::vec2 transform2dShaderCpuDerivative(const kavel::Transform2d& t, const glm::vec2& p, const glm::vec3& d)
{
    glm::vec2 here(0.0f);
    EXPECT_TRUE(t.transformPosition(p, here));
    if (const auto* homogeneous = dynamic_cast<const kavel::Homogeneous2dTransform*>(&t))
    {
        const glm::dmat3 h(homogeneous->matrix.getMatrix());
        const glm::dvec3 q = h * glm::dvec3(p, 1.0);
        const glm::dvec3 dq = h * glm::dvec3(d);
        return glm::vec2((dq.x * q.z - q.x * dq.z) / (q.z * q.z), (dq.y * q.z - q.y * dq.z) / (q.z * q.z));
    }
    constexpr float epsilon = 0.001f;
    glm::vec2 there(0.0f);
    EXPECT_TRUE(t.transformPosition(p + epsilon * glm::vec2(d), there));
    return (there - here) / epsilon;
}
} // namespace

TEST_F(Transform2dShaderTest, TheSourcesAreRegisteredAndValidate)
{
    for (const char* name : {"Transform2d", "Homogeneous2dTransform", "Bilerp2dTransform"})
    {
        SCOPED_TRACE(name);
        qix::Class* c = qix::findClass(name);
        ASSERT_NE(c, nullptr);
        const juce::String embedded = c->getTextAttribute("shaderSourceCode");
        EXPECT_TRUE(embedded.contains(name));
        EXPECT_EQ(c->getTextAttribute("shaderSourceCodeOrigin"), "Graphics/" + juce::String(name) + ".kglsl");
        const auto found = shaders().units.find(std::string(name) + ".kglsl");
        ASSERT_NE(found, shaders().units.end());
        EXPECT_EQ(found->second->source, embedded.toStdString());
    }
    EXPECT_EQ(qix::findClass("Transform2d")->getTextAttribute("nameForFriendlyNames"), "2dTransform");

    Transform2dShaderTestVertex vertex;
    const juce::String vertexText = generate(vertex, kglsl::VertexStage);
    ASSERT_TRUE(vertexText.isNotEmpty()) << reports.joinIntoString("\n");
    Transform2dShaderTestStage stage;
    for (kavel::Transform2d* transform : std::initializer_list<kavel::Transform2d*>{
             new kavel::Homogeneous2dTransform(glm::mat3(1.0f)), new kavel::Bilerp2dTransform()})
    {
        stage.transform.set(transform, false);
        SCOPED_TRACE(transform->getClassName());
        const juce::String fragmentText = generate(stage, kglsl::FragmentStage);
        ASSERT_TRUE(fragmentText.isNotEmpty()) << reports.joinIntoString("\n");
        const auto validation =
            glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
    }
    juce::StringArray errors;
    for (const auto& line : reports)
        if (line.startsWith("error "))
            errors.add(line);
    EXPECT_TRUE(errors.isEmpty()) << errors.joinIntoString("\n");
}

TEST_F(Transform2dShaderTest, TheGpuMapsTheGridAsTheCpuDoes)
{
    // Tolerances: positions in single precision on both sides; the bilinear
    // derivatives are differences over EPSILON, which lose about three digits.
    struct Case
    {
        const char* name;
        kavel::Transform2d* transform;
        float positionTolerance;
        float derivativeTolerance;
    };
    const glm::mat3 projective(glm::vec3(1.2f, 0.1f, 0.05f), glm::vec3(-0.2f, 0.9f, 0.1f),
                               glm::vec3(0.3f, -0.4f, 1.0f));
    const Case cases[] = {
        {"projective homography", new kavel::Homogeneous2dTransform(projective), 1e-5f, 1e-5f},
        {"bilinear quadrilateral", new kavel::Bilerp2dTransform({0, 0}, {3, 0.5f}, {4, 3}, {-0.5f, 2}), 1e-5f, 2e-3f},
    };
    Transform2dShaderTestVertex vertex;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Transform2dShaderTestStage stage;
        stage.transform.set(c.transform, false);
        const std::vector<glm::vec4> pixels = drawGrid(vertex, stage);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(transform2dShaderTargetWidth * transform2dShaderTargetHeight));
        for (int j = 0; j < transform2dShaderGridSize; ++j)
            for (int i = 0; i < transform2dShaderGridSize; ++i)
            {
                const glm::vec2 p = transform2dShaderGridPoint(i, j);
                const auto at = [&](int column) {
                    return glm::vec3(pixels[static_cast<size_t>(j * transform2dShaderTargetWidth + 3 * i + column)]);
                };
                glm::vec2 expected(0.0f);
                ASSERT_TRUE(c.transform->transformPosition(p, expected));
                const glm::vec3 position = at(2);
                EXPECT_NEAR(position.x / position.z, expected.x, c.positionTolerance) << i << "," << j;
                EXPECT_NEAR(position.y / position.z, expected.y, c.positionTolerance) << i << "," << j;
                const glm::vec3 dx = at(0), dy = at(1);
                const glm::vec2 expectedDx = transform2dShaderCpuDerivative(*c.transform, p, transform2dShaderDx);
                const glm::vec2 expectedDy = transform2dShaderCpuDerivative(*c.transform, p, transform2dShaderDy);
                EXPECT_NEAR(dx.x, expectedDx.x, c.derivativeTolerance) << "dx " << i << "," << j;
                EXPECT_NEAR(dx.y, expectedDx.y, c.derivativeTolerance) << "dx " << i << "," << j;
                EXPECT_NEAR(dy.x, expectedDy.x, c.derivativeTolerance) << "dy " << i << "," << j;
                EXPECT_NEAR(dy.y, expectedDy.y, c.derivativeTolerance) << "dy " << i << "," << j;
                EXPECT_EQ(dx.z, 0.0f);
                EXPECT_EQ(dy.z, 0.0f);
            }
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
