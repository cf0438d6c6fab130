// The ray-traced texture's source on a real Mesa context: a test texture whose
// ray colour is the ray's direction (or its origin) is drawn into a float
// target, and each pixel is compared with the ray computed here on the CPU
// from the same matrices and coordinates.

#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "support/GlslangValidation.h"

#include <KavelSDK/Renderable/RayTracedTexture.h>

#include <graphics/Vector.h>

#include <qix/values/Integer.h>
#include <qix/values/Real.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
#define RAY_TRACED_SHADER_TEST_TYPES                                                                                   \
    "\"struct RayTracedShaderTestVertexIn { vec2 position; vec4 color; };\n"                                           \
    "struct RayTracedShaderTestVertexOut { vec4 position; vec4 color; vec2 uv; };\n\""

class RayTracedShaderTestTypes : public qix::Object
{
    QIX_CLASS(RayTracedShaderTestTypes, Object,
              .attributes = {{"shaderIncludeRayTracedShaderTestTypes", RAY_TRACED_SHADER_TEST_TYPES}})
};

class RayTracedShaderTestVertex : public qix::Object
{
    QIX_CLASS(RayTracedShaderTestVertex, Object,
              .attributes = {{"shaderSourceCode", "\"#include \\\"RayTracedShaderTestTypes.kglsl\\\"\n"
                                                  "struct RayTracedShaderTestVertex { RayTracedShaderTestVertexOut "
                                                  "kglslMain(RayTracedShaderTestVertexIn v) {\n"
                                                  "  RayTracedShaderTestVertexOut o; o.position = "
                                                  "vec4(v.position, 0.0, 1.0);\n"
                                                  "  o.color = v.color; o.uv = v.position * 0.5 + 0.5; return "
                                                  "o; } };\n\""}})
};

// Looks its texture up at the homogeneous position (s * w, w), where
// s = frame.xy + uv * frame.zw: the divided position is s whatever w is.
class RayTracedShaderTestStage : public qix::Object
{
public:
    qix::WeakPointer<kavel::Texture> texture;
    graphics::Vector4d frame;
    qix::Real w;

    QIX_CLASS(RayTracedShaderTestStage, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"RayTracedShaderTestTypes.kglsl\\\"\n"
                              "#include \\\"Texture.kglsl\\\"\n"
                              "#include \\\"ColorFragmentOutputAttributes.kglsl\\\"\n"
                              "struct RayTracedShaderTestStage { Texture texture; vec4 frame; float w;\n"
                              "  ColorFragmentOutputAttributes kglslMain(RayTracedShaderTestVertexOut v) {\n"
                              "    vec2 s = frame.xy + v.uv * frame.zw;\n"
                              "    mat3 c = mat3(vec3(0.0), vec3(0.0), vec3(s * w, w));\n"
                              "    ColorFragmentOutputAttributes o; o.color0 = texture.compute(c);\n"
                              "    return o; } };\n\""}},
              .members = {{QIX_MEMBER(texture)}, {QIX_MEMBER(frame)}, {QIX_MEMBER(w)}})
};

// Colours each ray by its direction, or by its origin when asked.
class RayTracedShaderTestProbe : public kavel::RayTracedTexture
{
public:
    qix::Integer showOrigin;

    QIX_CLASS(RayTracedShaderTestProbe, RayTracedTexture, .abstract = false,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"RayTracedTexture.kglsl\\\"\n"
                              "struct RayTracedShaderTestProbe : RayTracedTexture { int showOrigin;\n"
                              "  vec4 renderRay(vec3 origin, vec3 direction, mat3 coordinates) {\n"
                              "    return showOrigin == 1 ? vec4(origin, 1.0) : vec4(direction, 1.0); } };\n\""}},
              .members = {{QIX_MEMBER(showOrigin)}})
};

class RayTracedShaderTestLibrary : public qix::Library
{
public:
    RayTracedShaderTestLibrary()
    {
        declare<RayTracedShaderTestTypes>();
        declare<RayTracedShaderTestVertex>();
        declare<RayTracedShaderTestStage>();
        declare<RayTracedShaderTestProbe>();
    }
    juce::String getName() const override { return "RayTracedShaderTest"; }
};

constexpr int rayTracedTargetSize = 8;
constexpr float rayTracedW = 2.5f;

class RayTracedTextureShaderTest : public sdkshadertest::SdkShaderTest
{
protected:
    qix::Library* createTestLibrary() override { return new RayTracedShaderTestLibrary(); }

    void SetUp() override
    {
        SdkShaderTest::SetUp();
        stage.texture.set(&probe, false);
        stage.frame.setValues(-1.0, -1.0, 2.0, 2.0);
        stage.w.setValue(rayTracedW, false);
    }

    std::vector<glm::vec4> draw()
    {
        return drawFloatTarget(vertex, stage, rayTracedTargetSize, rayTracedTargetSize, {1.0f, 1.0f, 1.0f, 1.0f});
    }

    RayTracedShaderTestVertex vertex;
    RayTracedShaderTestStage stage;
    RayTracedShaderTestProbe probe;
};

// The ray of the base's formula, on the CPU: from the eye carried by the
// inverse model-view matrix, through the screen point (x/z, y/z) at depth 0
// carried back by the inverse projection.
struct RayTracedReferenceRay
{
    glm::vec3 origin;
    glm::vec3 direction;
};

RayTracedReferenceRay rayTracedReference(const glm::mat4& inverseProjection, const glm::mat4& inverseModelView,
                                         glm::vec2 p)
{
    const glm::vec3 c(((p * 2.0f) - 1.0f) * rayTracedW, rayTracedW);
    const glm::vec4 eye = inverseModelView * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    const glm::vec4 dirP = inverseProjection * glm::vec4(c.x / c.z, c.y / c.z, 0.0f, 1.0f);
    const glm::vec3 direction = glm::normalize(glm::vec3(inverseModelView * glm::vec4(glm::vec3(dirP), 0.0f)));
    return {glm::vec3(eye) / eye.w, direction};
}
} // namespace

TEST_F(RayTracedTextureShaderTest, TheSourceCompilesAndATestChainValidates)
{
    EXPECT_EQ(registeredSource("RayTracedTexture.kglsl"),
              qix::findClass("RayTracedTexture")->getTextAttribute("shaderSourceCode").toStdString());
    EXPECT_NE(shaders().getCompiledUnit("RayTracedTexture.kglsl"), nullptr);
    const juce::String vertexText = generate(vertex, kglsl::VertexStage);
    const juce::String fragmentText = generate(stage, kglsl::FragmentStage);
    ASSERT_TRUE(vertexText.isNotEmpty()) << reports.joinIntoString("\n");
    ASSERT_TRUE(fragmentText.isNotEmpty()) << reports.joinIntoString("\n");
    const auto validation =
        glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
    EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
}

struct RayTracedCase
{
    const char* what;
    glm::mat4 inverseProjection;
    glm::mat4 inverseModelView;
};

TEST_F(RayTracedTextureShaderTest, RaysLeaveTheEyeThroughTheDividedScreenPosition)
{
    const glm::mat4 identity(1.0f);
    const RayTracedCase cases[] = {
        {"identity matrices", identity, identity},
        // A translation moves the eye but never a direction (w 0).
        {"translated eye", identity, glm::translate(identity, glm::vec3(1.0f, -2.0f, 0.5f))},
        {"turned eye", identity,
         glm::rotate(identity, 0.7f, glm::vec3(0.0f, 1.0f, 0.0f))
             * glm::translate(identity, glm::vec3(0.0f, 0.0f, 3.0f))},
        // A projection that puts the screen a unit in front of the eye and
        // stretches it: the rays fan out along -z.
        {"perspective",
         glm::translate(identity, glm::vec3(0.0f, 0.0f, -1.0f)) * glm::scale(identity, glm::vec3(2.0f, 0.5f, 1.0f)),
         identity},
    };
    for (const RayTracedCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        probe.inverseProjectionMatrix.setMatrix(c.inverseProjection);
        probe.inverseModelViewMatrix.setMatrix(c.inverseModelView);
        for (const int showOrigin : {0, 1})
        {
            SCOPED_TRACE(showOrigin == 1 ? "origin" : "direction");
            probe.showOrigin.setValue(showOrigin, false);
            const std::vector<glm::vec4> pixels = draw();
            sdkshadertest::expectPixels(
                pixels, rayTracedTargetSize, rayTracedTargetSize,
                [&](glm::vec2 p) {
                    const RayTracedReferenceRay ray = rayTracedReference(c.inverseProjection, c.inverseModelView, p);
                    return glm::vec4(showOrigin == 1 ? ray.origin : ray.direction, 1.0f);
                },
                1e-4f);
        }
    }
}

// With identity matrices the ray through pixel p leaves the origin towards
// (x/z, y/z, 0): the plain statement of the formula, without the reference.
TEST_F(RayTracedTextureShaderTest, WithIdentityMatricesTheRayGoesThroughTheDividedPosition)
{
    probe.showOrigin.setValue(0, false);
    const std::vector<glm::vec4> pixels = draw();
    sdkshadertest::expectPixels(
        pixels, rayTracedTargetSize, rayTracedTargetSize,
        [](glm::vec2 p) {
            const glm::vec2 screen = p * 2.0f - 1.0f;
            return glm::vec4(glm::normalize(glm::vec3(screen, 0.0f)), 1.0f);
        },
        1e-4f);
    probe.showOrigin.setValue(1, false);
    sdkshadertest::expectPixels(
        draw(), rayTracedTargetSize, rayTracedTargetSize, [](glm::vec2) { return glm::vec4(0.0f, 0.0f, 0.0f, 1.0f); },
        1e-6f);
}

TEST_F(RayTracedTextureShaderTest, AFileAtTheRelativeOriginPathChangesNothing)
{
    qix::Class* c = qix::findClass("RayTracedTexture");
    ASSERT_NE(c, nullptr);
    const juce::String embedded = c->getTextAttribute("shaderSourceCode");
    const juce::String origin = c->getTextAttribute("shaderSourceCodeOrigin");
    ASSERT_EQ(origin, "KavelSDK/Renderable/RayTracedTexture.kglsl");

    juce::TemporaryFile folder;
    const juce::File directory = folder.getFile();
    ASSERT_TRUE(directory.createDirectory());
    const juce::File planted = directory.getChildFile(origin);
    ASSERT_TRUE(planted.getParentDirectory().createDirectory());
    ASSERT_TRUE(planted.replaceWithText("interface RayTracedTexture { vec4 compute(mat3 c); }; // planted"));
    const juce::File previous = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE(directory.setAsCurrentWorkingDirectory());

    c->deinitialize();
    c->initialize();
    context->initializeGlsl(program->getExecutionContext());
    previous.setAsCurrentWorkingDirectory();
    directory.deleteRecursively();

    EXPECT_EQ(c->getTextAttribute("shaderSourceCode"), embedded);
    EXPECT_EQ(registeredSource("RayTracedTexture.kglsl"), embedded.toStdString());
    // And the chain still draws its rays.
    const std::vector<glm::vec4> pixels = draw();
    sdkshadertest::expectPixels(
        pixels, rayTracedTargetSize, rayTracedTargetSize,
        [](glm::vec2 p) { return glm::vec4(glm::normalize(glm::vec3(p * 2.0f - 1.0f, 0.0f)), 1.0f); }, 1e-4f);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
