// The mappings' sources on a real Mesa context: a test fragment stage hands
// one position (or one per pixel) to a mapping's generateCoordinates and
// colours the fragment by the coordinates it answers, opaque; a discarded
// fragment keeps the cleared, transparent target.

#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "support/GlslangValidation.h"

#include <KavelSDK/Node/Frustum.h>
#include <KavelSDK/Node/Mapping3d.h>

#include <graphics/Matrix.h>
#include <graphics/Vector.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Integer.h>

#include <glm/gtc/matrix_transform.hpp>

#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
#define MAPPING_SHADER_TEST_TYPES                                                                                      \
    "\"struct MappingShaderTestVertexIn { vec2 position; vec4 color; };\n"                                             \
    "struct MappingShaderTestVertexOut { vec4 position; vec4 color; vec2 uv; };\n\""

class MappingShaderTestTypes : public qix::Object
{
    QIX_CLASS(MappingShaderTestTypes, Object,
              .attributes = {{"shaderIncludeMappingShaderTestTypes", MAPPING_SHADER_TEST_TYPES}})
};

class MappingShaderTestVertex : public qix::Object
{
    QIX_CLASS(MappingShaderTestVertex, Object,
              .attributes = {{"shaderSourceCode", "\"#include \\\"MappingShaderTestTypes.kglsl\\\"\n"
                                                  "struct MappingShaderTestVertex { MappingShaderTestVertexOut "
                                                  "kglslMain(MappingShaderTestVertexIn v) {\n"
                                                  "  MappingShaderTestVertexOut o; o.position = "
                                                  "vec4(v.position, 0.0, 1.0);\n"
                                                  "  o.color = v.color; o.uv = v.position * 0.5 + 0.5; return "
                                                  "o; } };\n\""}})
};

// The position handed to the mapping: `probe`'s xyz for the whole target, or with
// perPixel 1, (frame.xy + uv * frame.zw, probe.z). The geometry's own
// coordinates are that position's x and y.
class MappingShaderTestStage : public qix::Object
{
public:
    qix::WeakPointer<kavel::Mapping3d> mapping;
    graphics::Matrix4d matrix;
    graphics::Vector4d frame;
    graphics::Vector4d probe;
    qix::Integer perPixel;

    QIX_CLASS(
        MappingShaderTestStage, Object,
        .attributes = {{"shaderSourceCode",
                        "\"#include \\\"MappingShaderTestTypes.kglsl\\\"\n"
                        "#include \\\"Mapping3d.kglsl\\\"\n"
                        "#include \\\"ColorFragmentOutputAttributes.kglsl\\\"\n"
                        "struct MappingShaderTestStage { Mapping3d mapping; mat4 matrix; vec4 frame; vec4 probe;\n"
                        "  int perPixel;\n"
                        "  ColorFragmentOutputAttributes kglslMain(MappingShaderTestVertexOut v) {\n"
                        "    vec3 pos = perPixel == 1 ? vec3(frame.xy + v.uv * frame.zw, probe.z) : probe.xyz;\n"
                        "    mat3 c = mat3(vec3(0.0), vec3(0.0), vec3(pos.xy, 1.0));\n"
                        "    mat3 r = mapping.generateCoordinates(pos, vec3(0.0), vec3(0.0), matrix, c);\n"
                        "    ColorFragmentOutputAttributes o; o.color0 = vec4(r[2].xy / r[2].z, 0.25, 1.0);\n"
                        "    return o; } };\n\""}},
        .members = {{QIX_MEMBER(mapping)},
                    {QIX_MEMBER(matrix)},
                    {QIX_MEMBER(frame)},
                    {QIX_MEMBER(probe)},
                    {QIX_MEMBER(perPixel)}})
};

class MappingShaderTestLibrary : public qix::Library
{
public:
    MappingShaderTestLibrary()
    {
        declare<MappingShaderTestTypes>();
        declare<MappingShaderTestVertex>();
        declare<MappingShaderTestStage>();
    }
    juce::String getName() const override { return "MappingShaderTest"; }
};

constexpr int mappingTargetSize = 8;

class MappingShaderTest : public sdkshadertest::SdkShaderTest
{
protected:
    qix::Library* createTestLibrary() override { return new MappingShaderTestLibrary(); }

    void SetUp() override
    {
        SdkShaderTest::SetUp();
        stage.frame.setValues(-1.0, -1.0, 2.0, 2.0);
        stage.perPixel.setValue(0, false);
        frustumObject = std::make_unique<kavel::OrthographicFrustum>();
        uvObject = std::make_unique<kavel::UVMapping>();
    }

    // The mappings are elements: they go while their classes are there.
    void TearDown() override
    {
        stage.mapping.set(nullptr, false);
        frustumObject.reset();
        uvObject.reset();
        SdkShaderTest::TearDown();
    }

    std::vector<glm::vec4> draw(kavel::Mapping3d& mapping)
    {
        stage.mapping.set(&mapping, false);
        return drawFloatTarget(vertex, stage, mappingTargetSize, mappingTargetSize, {1.0f, 1.0f, 1.0f, 1.0f});
    }

    void checkSourcesAndValidation()
    {
        for (const char* unit : {"Mapping3d", "Frustum", "UVMapping"})
        {
            SCOPED_TRACE(unit);
            const juce::String name = juce::String(unit) + ".kglsl";
            EXPECT_EQ(registeredSource(name.toStdString()),
                      qix::findClass(unit)->getTextAttribute("shaderSourceCode").toStdString());
            EXPECT_NE(shaders().getCompiledUnit(name.toStdString()), nullptr);
        }
        const juce::String vertexText = generate(vertex, kglsl::VertexStage);
        ASSERT_TRUE(vertexText.isNotEmpty()) << reports.joinIntoString("\n");
        for (kavel::Mapping3d* mapping :
             {static_cast<kavel::Mapping3d*>(&frustum()), static_cast<kavel::Mapping3d*>(&uv())})
        {
            SCOPED_TRACE(mapping->getClass()->getName());
            stage.mapping.set(mapping, false);
            const juce::String fragmentText = generate(stage, kglsl::FragmentStage);
            ASSERT_TRUE(fragmentText.isNotEmpty()) << reports.joinIntoString("\n");
            const auto validation =
                glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
            EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
        }
    }

    // With the identity as projection, the frustum maps a position to itself:
    // the bounds of the unit square and of the depth range are kept, a step
    // past them is discarded. The UV mapping keeps everything.
    void checkBounds()
    {
        struct Case
        {
            const char* what;
            bool uvMapping;
            glm::vec3 probe;
            bool kept;
        };
        const Case cases[] = {
            {"x = 1.0", false, {1.0f, 0.5f, 0.0f}, true},
            {"x = 1.0001", false, {1.0001f, 0.5f, 0.0f}, false},
            {"x = 0.0", false, {0.0f, 0.5f, 0.0f}, true},
            {"x = -0.0001", false, {-0.0001f, 0.5f, 0.0f}, false},
            {"uv (1.0, 1.0)", false, {1.0f, 1.0f, 0.0f}, true},
            {"uv (1.0, 1.01)", false, {1.0f, 1.01f, 0.0f}, false},
            {"z = -1", false, {0.5f, 0.5f, -1.0f}, true},
            {"z = 1.0001", false, {0.5f, 0.5f, 1.0001f}, false},
            {"uv mapping at (1.0, 1.01)", true, {1.0f, 1.01f, 0.0f}, true},
            {"uv mapping at (-3, 7, 9)", true, {-3.0f, 7.0f, 9.0f}, true},
        };
        frustum().projectionMatrix.setMatrix(glm::mat4(1.0f));
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            stage.probe.setValues(c.probe.x, c.probe.y, c.probe.z, 0.0);
            const std::vector<glm::vec4> pixels = draw(c.uvMapping ? static_cast<kavel::Mapping3d&>(uv()) : frustum());
            const glm::vec4 expected = c.kept ? glm::vec4(c.probe.x, c.probe.y, 0.25f, 1.0f) : glm::vec4(0.0f);
            sdkshadertest::expectPixels(
                pixels, mappingTargetSize, mappingTargetSize, [&](glm::vec2) { return expected; }, 1e-6f);
        }
    }

    // A real projection, one position per pixel: each kept pixel shows the
    // projected point of the CPU's homogeneous transform; the pixels it puts
    // outside the square are discarded.
    void checkCpuReference()
    {
        frustum().size.setSize(3.0, 2.0, true);
        frustum().clippingDistances.setBounds(-10.0, 10.0);
        frustum().updateProjectionMatrix();
        const glm::mat4 projection = frustum().projectionMatrix.getMatrix();
        // Positions over a square of 4 m about (0.5, 0, 0), some outside the box.
        stage.perPixel.setValue(1, false);
        stage.frame.setValues(-1.5, -2.0, 4.0, 4.0);
        stage.probe.setValues(0.0, 0.0, -2.0, 0.0);
        const std::vector<glm::vec4> pixels = draw(frustum());
        int kept = 0;
        sdkshadertest::expectPixels(
            pixels, mappingTargetSize, mappingTargetSize,
            [&](glm::vec2 p) {
                const glm::vec3 position(-1.5f + p.x * 4.0f, -2.0f + p.y * 4.0f, -2.0f);
                const glm::vec4 h = projection * glm::vec4(position, 1.0f);
                const glm::vec3 image = glm::vec3(h) / h.w;
                const bool inside = image.x >= 0.0f && image.x <= 1.0f && image.y >= 0.0f && image.y <= 1.0f;
                kept += inside ? 1 : 0;
                return inside ? glm::vec4(image.x, image.y, 0.25f, 1.0f) : glm::vec4(0.0f);
            },
            1e-4f);
        EXPECT_GT(kept, 0);
        EXPECT_LT(kept, mappingTargetSize * mappingTargetSize);
    }

    MappingShaderTestVertex vertex;
    MappingShaderTestStage stage;
    std::unique_ptr<kavel::OrthographicFrustum> frustumObject;
    std::unique_ptr<kavel::UVMapping> uvObject;
    kavel::OrthographicFrustum& frustum() { return *frustumObject; }
    kavel::UVMapping& uv() { return *uvObject; }
};

// The three checks share one GL context.
TEST_F(MappingShaderTest, TheSourcesValidateDiscardOutsideTheirBoundsAndMatchTheCpuReference)
{
    {
        SCOPED_TRACE("sources and validation");
        checkSourcesAndValidation();
    }
    {
        SCOPED_TRACE("bounds");
        checkBounds();
    }
    {
        SCOPED_TRACE("CPU reference");
        checkCpuReference();
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
