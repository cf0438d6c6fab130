// Particles and fields on a real Mesa context: a probe fragment stage reads a
// particle from a buffer texture and runs a test field on it, the result
// written to a float target; the field and sampler interfaces pass the
// validator in a chain of their own.

#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "KavelSDK/Node/ProbeStageTestSupport.h"
#include "support/GlslangValidation.h"

#include <KavelSDK/Node/Field.h>
#include <KavelSDK/Node/VertexMask.h>

#include <graphics/Vector.h>

#include <qix/containers/Buffer.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Integer.h>
#include <qix/values/Number.h>

#include <cmath>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using sdkshadertest::shaderSourceLiteral;

// Adds its intensity along x.
class PushTestField : public kavel::Field
{
    QIX_CLASS(PushTestField, Field, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "Field.kglsl"
struct PushTestField : Field
{
    void processParticleWithIntensity(inout ParticleAttributes attributes, inout vec3 forces, float intensity,
                                      float deltaTime)
    {
        forces.x += intensity;
    }
};
)")}})
};

// A constant, the age the mask sees, or a quarter plus half the length of the
// normal (NaN for a normal of no direction).
class ParticleTestMask : public kavel::VertexMask
{
public:
    qix::Integer answer;
    qix::Real constant;

    QIX_CLASS(ParticleTestMask, VertexMask, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "VertexMask.kglsl"
struct ParticleTestMask : VertexMask
{
    int answer;
    float constant;

    vec3 computeMask(const in VertexAttributes attributes, const float smoothingEpsilon)
    {
        if (answer == 1)
            return vec3(attributes.age, 0.0, 0.0);
        if (answer == 2)
            return vec3(0.25 + 0.5 * length(attributes.normal), 0.0, 0.0);
        return vec3(constant, 0.0, 0.0);
    }
};
)")}},
              .members = {{QIX_MEMBER(answer)}, {QIX_MEMBER(constant)}})
};

// Pixel 0 to 3 of a 4 x 1 target: the fields of particle `index` in order
// (position, seed; velocity, age; lifetime, group, red, green; blue, alpha),
// unless `field` is set: then the forces the field adds, in every pixel, and
// 1 in alpha when they are numbers.
class ParticleTestProbe : public qix::Object
{
public:
    qix::WeakPointer<qix::Buffer> data;
    qix::Integer index;
    qix::Boolean withField;
    qix::WeakPointer<kavel::Field> field;

    QIX_CLASS(ParticleTestProbe, Object, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "Field.kglsl"
#include "NodeProbeTypes.kglsl"
#include "ColorFragmentOutputAttributes.kglsl"
struct ParticleTestProbe
{
    samplerBuffer data;
    int index;
    bool withField;
    Field field;

    ColorFragmentOutputAttributes kglslMain(NodeProbeVertexOut v)
    {
        ParticleAttributes p = fetchParticleAttributes(data, index);
        ColorFragmentOutputAttributes o;
        if (withField)
        {
            vec3 forces = vec3(0.0);
            bool processed = field.processParticle(p, forces, 0.1);
            o.color0 = vec4(forces, processed && !any(isnan(forces)) ? 1.0 : 0.0);
            return o;
        }
        int pixel = int(v.uv.x * 4.0);
        if (pixel == 0)
            o.color0 = vec4(p.position, p.seed);
        else if (pixel == 1)
            o.color0 = vec4(p.velocity, p.life.x);
        else if (pixel == 2)
            o.color0 = vec4(p.life.yz, p.color.rg);
        else
            o.color0 = vec4(p.color.ba, 0.0, 0.0);
        return o;
    }
};
)")}},
              .members = {{QIX_MEMBER(data)}, {QIX_MEMBER(index)}, {QIX_MEMBER(withField)}, {QIX_MEMBER(field)}})
};

// Samples the one point at the origin, for the validation chain.
class OriginTestSampler : public kavel::PositionSampler
{
    QIX_CLASS(OriginTestSampler, PositionSampler, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "PositionSampler.kglsl"
struct OriginTestSampler : PositionSampler
{
    bool samplePosition(float seed, out vec3 position, out vec3 normal, out vec3 tangent, out vec3 bitangent,
                        out vec2 texCoord, out vec4 color)
    {
        position = vec3(0.0);
        normal = vec3(0.0, 1.0, 0.0);
        tangent = vec3(1.0, 0.0, 0.0);
        bitangent = vec3(0.0, 0.0, 1.0);
        texCoord = vec2(seed, 0.0);
        color = vec4(1.0);
        return true;
    }
};
)")}})
};

class SamplerTestProbe : public qix::Object
{
public:
    qix::WeakPointer<kavel::PositionSampler> sampler;

    QIX_CLASS(SamplerTestProbe, Object, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "PositionSampler.kglsl"
#include "NodeProbeTypes.kglsl"
#include "ColorFragmentOutputAttributes.kglsl"
struct SamplerTestProbe
{
    PositionSampler sampler;

    ColorFragmentOutputAttributes kglslMain(NodeProbeVertexOut v)
    {
        vec3 position;
        vec3 normal;
        vec3 tangent;
        vec3 bitangent;
        vec2 texCoord;
        vec4 color;
        bool found = sampler.samplePosition(v.uv.x, position, normal, tangent, bitangent, texCoord, color);
        ColorFragmentOutputAttributes o;
        o.color0 = found ? vec4(normal, texCoord.x) : vec4(0.0);
        return o;
    }
};
)")}},
              .members = {{QIX_MEMBER(sampler)}})
};

class ParticleProbeLibrary : public qix::Library
{
public:
    ParticleProbeLibrary()
    {
        declare<nodetest::NodeProbeIncludes>();
        declare<nodetest::NodeProbeVertex>();
        declare<PushTestField>();
        declare<ParticleTestMask>();
        declare<ParticleTestProbe>();
        declare<OriginTestSampler>();
        declare<SamplerTestProbe>();
    }
    juce::String getName() const override { return "ParticleProbeTest"; }
};

constexpr int particleSize = 14;

class FieldShaders : public sdkshadertest::SdkShaderTest
{
protected:
    qix::Library* createTestLibrary() override { return new ParticleProbeLibrary(); }

    void SetUp() override
    {
        SdkShaderTest::SetUp();
        // The program needs every member set, the field too when unused.
        probe.data.set(&data, false);
        probe.field.set(&field, false);
    }

    // Texel k holds 100 + k, for four particles.
    void fillNumbered()
    {
        data.clear(false);
        for (int k = 0; k < 4 * particleSize; ++k)
            data.append(100.0f + static_cast<float>(k));
        data.changed();
    }

    // One particle at the origin moving at `velocity`, of that age and lifetime.
    void fillParticle(const glm::vec3& velocity, float age, float lifetime)
    {
        const float values[particleSize] = {0,   0,        0, velocity.x, velocity.y, velocity.z, 0.5f,
                                            age, lifetime, 2, 1,          1,          1,          1};
        data.clear(false);
        for (float value : values)
            data.append(value);
        data.changed();
    }

    ParticleTestMask* addMask(int answer, double constant = 0.0)
    {
        auto* mask = new ParticleTestMask();
        mask->answer.setValue(answer, false);
        mask->constant.setValue(constant, false);
        field.masks.append(mask, false);
        return mask;
    }

    nodetest::NodeProbeVertex vertex;
    ParticleTestProbe probe;
    PushTestField field;
    qix::Float32Buffer data;
};

TEST_F(FieldShaders, AParticleIsReadFromItsFourteenTexels)
{
    fillNumbered();
    probe.index.setValue(3, false);
    const std::vector<glm::vec4> pixels = drawFloatTarget(vertex, probe, 4, 1, {1, 1, 1, 1});
    ASSERT_EQ(pixels.size(), 4u) << reports.joinIntoString("\n");
    std::vector<float> read;
    for (const glm::vec4& p : pixels)
        for (int k = 0; k < 4; ++k)
            read.push_back(p[k]);
    // position, seed; velocity, age; lifetime, group, red, green; blue, alpha
    const int texel[16] = {0, 1, 2, 6, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, -1, -1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(read[static_cast<size_t>(i)], texel[i] < 0 ? 0.0f : 142.0f + static_cast<float>(texel[i]))
            << "channel " << i;
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(FieldShaders, AFieldActsWithItsIntensityWeightedByTheSumOfItsMasks)
{
    enum Answer
    {
        constant = 0,
        age = 1,
        normal = 2
    };
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, double>> masks;
        glm::vec3 velocity;
        float expectedWeight;
    };
    const Case cases[] = {
        {"no mask: the intensity", {}, {1, 0, 0}, 1.0f},
        {"two masks of 0.8: 1.6 times the intensity, unclamped", {{constant, 0.8}, {constant, 0.8}}, {1, 0, 0}, 1.6f},
        {"age 2 of lifetime 8 is a quarter", {{age, 0.0}}, {1, 0, 0}, 0.25f},
        {"a moving particle's normal is its direction", {{normal, 0.0}}, {0, 3, 4}, 0.75f},
        {"a particle at rest has a zero normal", {{normal, 0.0}}, {0, 0, 0}, 0.25f},
    };
    const double intensity = 0.5;
    field.intensity.setValue(intensity, false);
    probe.withField.setValue(true, false);
    probe.index.setValue(0, false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        field.masks.clear(false);
        for (const auto& [answer, value] : c.masks)
            addMask(answer, value);
        fillParticle(c.velocity, 2.0f, 8.0f);
        const std::vector<glm::vec4> pixels = drawFloatTarget(vertex, probe, 1, 1, {1, 1, 1, 1});
        ASSERT_EQ(pixels.size(), 1u) << reports.joinIntoString("\n");
        EXPECT_NEAR(pixels[0].x, c.expectedWeight * intensity, 1e-5);
        EXPECT_EQ(pixels[0].y, 0.0f);
        EXPECT_EQ(pixels[0].w, 1.0f) << "processed, and numbers throughout";
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(FieldShaders, TheFieldAndSamplerInterfacesPassTheValidator)
{
    addMask(0, 0.5);
    probe.withField.setValue(true, false);
    OriginTestSampler sampler;
    SamplerTestProbe samplerProbe;
    samplerProbe.sampler.set(&sampler, false);
    for (qix::Object* stage : {static_cast<qix::Object*>(&probe), static_cast<qix::Object*>(&samplerProbe)})
    {
        const juce::String vertexText = generate(vertex, kglsl::VertexStage);
        const juce::String fragmentText = generate(*stage, kglsl::FragmentStage);
        ASSERT_TRUE(vertexText.isNotEmpty() && fragmentText.isNotEmpty()) << reports.joinIntoString("\n");
        const auto validation =
            glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
    }
    const std::vector<glm::vec4> pixels = drawFloatTarget(vertex, samplerProbe, 2, 1, {1, 1, 1, 1});
    ASSERT_EQ(pixels.size(), 2u);
    EXPECT_EQ(pixels[1], glm::vec4(0.0f, 1.0f, 0.0f, 0.75f));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
