// The function module's nine dialect sources run on a real Mesa context:
// test programs draw each over a row of a float target, and every pixel is
// compared with a CPU reference of the source's own formula (not with the
// CPU lookups, which map their ranges otherwise).

#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "KavelSDK/Tool/Function/BufferFunctionTestSupport.h"

#include <KavelSDK/Tool/Function/BufferFunctionShape.h>
#include <KavelSDK/Tool/Function/BufferScalarFunction.h>
#include <KavelSDK/Tool/Function/BufferisableFunction.h>
#include <KavelSDK/Tool/Function/ColorFunction.h>
#include <KavelSDK/Tool/Function/FunctionShape.h>
#include <KavelSDK/Tool/Function/NoiseFunctionParameters.h>
#include <KavelSDK/Tool/Function/SampledRealFunction.h>

#include <graphics/PixelBuffer.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ClassRegistry.h>
#include <qix/values/Integer.h>
#include <qix/values/Real.h>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
constexpr float epsilon = 0.001f;
constexpr int targetWidth = 64;

#define BUFFER_SHADER_TEST_TYPES                                                                                       \
    "\"struct BufferShaderTestVertexIn { vec2 position; vec4 color; };\n"                                              \
    "struct BufferShaderTestVertexOut { vec4 position; vec4 color; vec2 uv; };\n\""

class BufferShaderTestTypes : public qix::Object
{
    QIX_CLASS(BufferShaderTestTypes, Object,
              .attributes = {{"shaderIncludeBufferShaderTestTypes", BUFFER_SHADER_TEST_TYPES}})
};

class BufferShaderTestVertex : public qix::Object
{
    QIX_CLASS(BufferShaderTestVertex, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"BufferShaderTestTypes.kglsl\\\"\n"
                              "struct BufferShaderTestVertex { BufferShaderTestVertexOut "
                              "kglslMain(BufferShaderTestVertexIn v) {\n"
                              "  BufferShaderTestVertexOut o; o.position = vec4(v.position, 0.0, 1.0);\n"
                              "  o.color = v.color; o.uv = v.position * 0.5 + 0.5; return o; } };\n\""}})
};

// x³ on both sides, with the interface's derivatives.
class BufferShaderCubicShape : public kavel::FunctionShape
{
public:
    double evaluate(double x) const override { return x * x * x; }

    QIX_CLASS(BufferShaderCubicShape, FunctionShape,
              .attributes = {{"shaderSourceCode", "\"#include \\\"FunctionShape.kglsl\\\"\n"
                                                  "struct BufferShaderCubicShape : FunctionShape {\n"
                                                  "  float compute(float x) { return x * x * x; } };\n\""}})
};

class BufferShaderEasing : public kavel::EasingFunctionShape
{
public:
    double computeEaseIn(double x) const override { return x * x; }
    double computeEaseOut(double x) const override { return 1.0 - (1.0 - x) * (1.0 - x); }
    double computeEaseInOut(double x) const override { return 0.25 + 0.5 * x; }

    QIX_CLASS(BufferShaderEasing, EasingFunctionShape,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"EasingFunctionShape.kglsl\\\"\n"
                              "struct BufferShaderEasing : EasingFunctionShape {\n"
                              "  float computeEaseIn(float x) { return x * x; }\n"
                              "  float computeEaseOut(float x) { return 1.0 - (1.0 - x) * (1.0 - x); }\n"
                              "  float computeEaseInOut(float x) { return 0.25 + 0.5 * x; } };\n\""}})
};

// A buffer shape of no source of its own: the shader reads its sampler.
using bufferfunctiontest::SamplesProbeShape;

// Records set by the test, on the typed bufferisable functions of reals.
class BufferShaderRecords : public kavel::BufferisableFunction
{
public:
    bool compute(double /*x*/, qix::Object& /*output*/) const override { return false; }

    QIX_CLASS(BufferShaderRecords, BufferisableFunction)
};

class BufferShaderRecordsClass : public qix::DeclaredClass<BufferShaderRecords>
{
public:
    qix::Class* getBaseClass() override
    {
        return resolveClassExpression("BufferisableFunction({input=Real,output=Real})");
    }
};

// A two-colour gradient whose red is the shared bitone step of its members.
class BufferShaderBitone : public kavel::ColorFunction
{
public:
    qix::Real midPoint{0.4};
    qix::Boolean quantize;
    qix::Integer steps{4};
    qix::Real smoothing{0.5};

    glm::vec4 computeColor(double x) const override { return glm::vec4(static_cast<float>(x)); }
    void fillKeyframes(kavel::KeyframeFunction& /*target*/) const override {}

    QIX_CLASS(
        BufferShaderBitone, ColorFunction,
        .attributes = {{"shaderSourceCode",
                        "\"#include \\\"ColorFunction.kglsl\\\"\n"
                        "struct BufferShaderBitone : ColorFunction {\n"
                        "  float midPoint; bool quantize; int steps; float smoothing;\n"
                        "  vec4 computeColor(float x, float seed) {\n"
                        "    float k = computeBitoneCoefficient(x, seed, midPoint, quantize, steps, smoothing, 0.0);\n"
                        "    return vec4(k, 0.0, 0.0, 1.0); } };\n\""}},
        .members = {{QIX_MEMBER(midPoint)}, {QIX_MEMBER(quantize)}, {QIX_MEMBER(steps)}, {QIX_MEMBER(smoothing)}})
};

// Each stage maps the pixel's u in [0, 1] to x = u · scale + offset.
class BufferShaderStageBase : public qix::Object
{
public:
    qix::Real scale{1.0};
    qix::Real offset;

    QIX_CLASS(BufferShaderStageBase, Object, .members = {{QIX_MEMBER(scale)}, {QIX_MEMBER(offset)}})
};

// The source of the stage `name` holding `member`, whose pixel at
// x = u · scale + offset takes the colour `body` gives o.color0.
#define BUFFER_SHADER_STAGE_SOURCE(include, name, member, body)                                                        \
    "\"#include \\\"BufferShaderTestTypes.kglsl\\\"\n#include \\\"" include "\\\"\n"                                   \
    "#include \\\"ColorFragmentOutputAttributes.kglsl\\\"\n"                                                           \
    "struct " name " { float scale; float offset; " member ";\n"                                                       \
    "  ColorFragmentOutputAttributes kglslMain(BufferShaderTestVertexOut v) {\n"                                       \
    "    float x = v.uv.x * scale + offset; ColorFragmentOutputAttributes o;\n    " body " return o; } };\n\""

// (y, derivative) of computeValueAndDerivative, compute(x), 1.
class BufferShaderShapeStage : public BufferShaderStageBase
{
public:
    qix::OwnedPointer<kavel::FunctionShape> shape;

    QIX_CLASS(BufferShaderShapeStage, BufferShaderStageBase,
              .attributes = {{"shaderSourceCode",
                              BUFFER_SHADER_STAGE_SOURCE("FunctionShape.kglsl", "BufferShaderShapeStage",
                                                         "FunctionShape shape",
                                                         "float y; float d; shape.computeValueAndDerivative(x, y, d);"
                                                         " o.color0 = vec4(y, d, shape.compute(x), 1.0);")}},
              .members = {{QIX_MEMBER(shape)}})
};

// (y, derivative) of computeScalarAndDerivative, computeScalar(x), 1.
class BufferShaderScalarStage : public BufferShaderStageBase
{
public:
    qix::OwnedPointer<kavel::Function> function;

    QIX_CLASS(BufferShaderScalarStage, BufferShaderStageBase,
              .attributes = {{"shaderSourceCode", BUFFER_SHADER_STAGE_SOURCE(
                                                      "Function.kglsl", "BufferShaderScalarStage", "Function function",
                                                      "float y; float d; function.computeScalarAndDerivative(x, y, d);"
                                                      " o.color0 = vec4(y, d, function.computeScalar(x), 1.0);")}},
              .members = {{QIX_MEMBER(function)}})
};

// compute(x) as it is.
class BufferShaderVectorStage : public BufferShaderStageBase
{
public:
    qix::OwnedPointer<kavel::Function> function;

    QIX_CLASS(BufferShaderVectorStage, BufferShaderStageBase,
              .attributes = {{"shaderSourceCode",
                              BUFFER_SHADER_STAGE_SOURCE("Function.kglsl", "BufferShaderVectorStage",
                                                         "Function function", "o.color0 = function.compute(x);")}},
              .members = {{QIX_MEMBER(function)}})
};

// The noise parameters' number and flag uniforms, four to a pixel.
class BufferShaderNoiseStage : public qix::Object
{
public:
    kavel::NoiseFunctionParameters noise;

    QIX_CLASS(BufferShaderNoiseStage, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"BufferShaderTestTypes.kglsl\\\"\n"
                              "#include \\\"NoiseFunctionParameters.kglsl\\\"\n"
                              "#include \\\"ColorFragmentOutputAttributes.kglsl\\\"\n"
                              "struct BufferShaderNoiseStage { NoiseFunctionParameters noise;\n"
                              "  ColorFragmentOutputAttributes kglslMain(BufferShaderTestVertexOut v) {\n"
                              "    int p = int(v.uv.x * 3.0); ColorFragmentOutputAttributes o;\n"
                              "    if (p == 0) o.color0 = vec4(float(noise.octaves), noise.fractalize, noise.scale);\n"
                              "    else if (p == 1) o.color0 = vec4(noise.offset, noise.frequencyMultiplier, 0.0);\n"
                              "    else o.color0 = vec4(noise.absolute ? 1.0 : 0.0, float(noise.seed),\n"
                              "                         noise.transport, 0.0);\n"
                              "    return o; } };\n\""}},
              .members = {{QIX_MEMBER(noise)}})
};

class BufferShaderTestLibrary : public qix::Library
{
public:
    BufferShaderTestLibrary()
    {
        declare<BufferShaderTestTypes>();
        declare<BufferShaderTestVertex>();
        declare<BufferShaderCubicShape>();
        declare<BufferShaderEasing>();
        declare<SamplesProbeShape>();
        declare<BufferShaderRecords>(new BufferShaderRecordsClass());
        declare<BufferShaderBitone>();
        declare<BufferShaderStageBase>();
        declare<BufferShaderShapeStage>();
        declare<BufferShaderScalarStage>();
        declare<BufferShaderVectorStage>();
        declare<BufferShaderNoiseStage>();
    }
    juce::String getName() const override { return "BufferShaderTest"; }
};

class BufferFunctionShaderTest : public sdkshadertest::SdkShaderTest
{
protected:
    qix::Library* createTestLibrary() override { return new BufferShaderTestLibrary(); }

    // Draws the stage over a row of pixels and compares each with the
    // reference at its x, value channels and derivative channels each
    // with their tolerance.
    void expectRow(BufferShaderStageBase& stage, float scale, float offset,
                   const std::function<glm::vec4(float)>& reference, glm::bvec4 derivatives)
    {
        stage.scale.setValue(scale, false);
        stage.offset.setValue(offset, false);
        BufferShaderTestVertex vertex;
        const std::vector<glm::vec4> pixels = drawFloatTarget(vertex, stage, targetWidth, 1, {1.0f, 1.0f, 1.0f, 1.0f});
        ASSERT_EQ(pixels.size(), static_cast<size_t>(targetWidth)) << reports.joinIntoString("\n");
        int mismatches = 0;
        for (int i = 0; i < targetWidth; ++i)
        {
            const float u = (static_cast<float>(i) + 0.5f) / targetWidth;
            const float x = u * scale + offset;
            const glm::vec4 expected = reference(x);
            for (int k = 0; k < 4; ++k)
            {
                const float tolerance = derivatives[k] ? 1e-3f : 1e-5f;
                if (!(std::abs(pixels[static_cast<size_t>(i)][k] - expected[k]) <= tolerance) && ++mismatches <= 4)
                    ADD_FAILURE() << "x " << x << " channel " << k << ": " << pixels[static_cast<size_t>(i)][k]
                                  << " instead of " << expected[k];
            }
        }
        EXPECT_EQ(mismatches, 0);
    }

    // A float texture of the values, kept until the test ends.
    graphics::Pixel1dBuffer* makeTexture(const std::vector<float>& values)
    {
        auto buffer = std::make_unique<qix::Float32Buffer>();
        for (float v : values)
            buffer->append(v);
        qix::Ref<graphics::Pixel1dBuffer> texture = context->createFloat32Pixel1dBuffer({buffer.get()}, false);
        textureSources.push_back(std::move(buffer));
        textures.push_back(texture);
        return texture.get();
    }

    void TearDown() override
    {
        textures.clear();
        textureSources.clear();
        SdkShaderTest::TearDown();
    }

    std::vector<std::unique_ptr<qix::Float32Buffer>> textureSources;
    std::vector<qix::Ref<graphics::Pixel1dBuffer>> textures;
};

void fill(qix::Float32Buffer& buffer, const std::vector<float>& values)
{
    buffer.resize(values.size(), false);
    for (size_t i = 0; i < values.size(); ++i)
        buffer[i] = values[i];
    buffer.changed();
}

// mix(a, b, t) as GLSL computes it.
float mixOf(float a, float b, float t)
{
    return a * (1.0f - t) + b * t;
}

float fractOf(float x)
{
    return x - std::floor(x);
}
} // namespace

TEST_F(BufferFunctionShaderTest, TheNewSourcesAreRegisteredUnderTheirClassNames)
{
    for (const char* name : {"BufferFunctionShape", "BufferScalarFunction", "BufferisableFunction"})
    {
        SCOPED_TRACE(name);
        qix::Class* c = qix::findClass(name);
        ASSERT_NE(c, nullptr);
        const juce::String embedded = c->getTextAttribute("shaderSourceCode");
        EXPECT_TRUE(embedded.contains(juce::String("struct ") + name));
        EXPECT_EQ(c->getTextAttribute("shaderSourceCodeOrigin"), "Tool/Function/" + juce::String(name) + ".kglsl");
        EXPECT_EQ(registeredSource(std::string(name) + ".kglsl"), embedded.toStdString());
    }
}

TEST_F(BufferFunctionShaderTest, TheShapeSourcesComputeTheirFormulas)
{
    BufferShaderShapeStage stage;
    {
        SCOPED_TRACE("the interface's derivatives of a cubic");
        stage.shape.set(new BufferShaderCubicShape(), false);
        expectRow(stage, 1.0f, 0.0f,
                  [](float x) {
                      const float y = x * x * x;
                      const float there = (x + epsilon) * (x + epsilon) * (x + epsilon);
                      return glm::vec4(y, (there - y) / epsilon, y, 1.0f);
                  },
                  {false, true, false, false});
    }
    struct Flags
    {
        bool in;
        bool out;
    };
    for (const Flags flags : {Flags{true, true}, Flags{true, false}, Flags{false, true}, Flags{false, false}})
    {
        SCOPED_TRACE(::testing::Message() << "easing in " << flags.in << ", out " << flags.out);
        auto* easing = new BufferShaderEasing();
        easing->easeIn.setValue(flags.in, false);
        easing->easeOut.setValue(flags.out, false);
        stage.shape.set(easing, false);
        const auto curve = [flags](float x) {
            if (flags.in && flags.out)
                return 0.25f + 0.5f * x;
            if (flags.in)
                return x * x;
            if (flags.out)
                return 1.0f - (1.0f - x) * (1.0f - x);
            return x;
        };
        expectRow(stage, 1.0f, 0.0f,
                  [&curve, flags](float x) {
                      const float y = curve(x);
                      const float d = flags.in || flags.out ? (curve(x + epsilon) - y) / epsilon : 1.0f;
                      return glm::vec4(y, d, y, 1.0f);
                  },
                  {false, true, false, false});
    }
    {
        SCOPED_TRACE("a buffer shape through its sampler, filtered linearly and repeated");
        std::vector<float> samples(1024);
        for (size_t k = 0; k < samples.size(); ++k)
            samples[k] = 0.5f + 0.1f * std::sin(6.2831853f * static_cast<float>(k) / 1024.0f);
        auto* shape = new SamplesProbeShape();
        shape->shapeSampler.samplingParameters.setFilters(true, true);
        shape->shapeSampler.setPixelBuffer(makeTexture(samples), false);
        stage.shape.set(shape, false);
        const auto texel = [&samples](float x) {
            const float u = x * 1024.0f - 0.5f;
            const float first = std::floor(u);
            const auto wrap = [](float k) { return static_cast<size_t>(k - 1024.0f * std::floor(k / 1024.0f)); };
            return mixOf(samples[wrap(first)], samples[wrap(first + 1.0f)], u - first);
        };
        expectRow(stage, 1.5f, -0.25f,
                  [&texel](float x) {
                      const float y = texel(x);
                      return glm::vec4(y, (texel(x + epsilon) - y) / epsilon, y, 1.0f);
                  },
                  {false, true, false, false});
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

// The sampled, buffer and bufferisable sources, each by its own formula:
// before and past their samples the end texel, flat; derivatives per unit
// of x.
TEST_F(BufferFunctionShaderTest, TheFunctionSourcesReadTheirTexelsAsTheirFormulasSay)
{
    const std::vector<float> texels{0.0f, 10.0f, 20.0f, 15.0f, -5.0f, 2.0f};
    const int s = static_cast<int>(texels.size());
    BufferShaderScalarStage stage;
    {
        SCOPED_TRACE("a sampled function, x from -2 to 8");
        auto* sampled = new kavel::SampledRealFunction();
        fill(sampled->values, texels);
        stage.function.set(sampled, false);
        expectRow(stage, 10.0f, -2.0f,
                  [&](float x) {
                      const int i = static_cast<int>(std::floor(x));
                      if (i >= s - 1)
                          return glm::vec4(texels.back(), 0.0f, texels.back(), 1.0f);
                      if (i < 0)
                          return glm::vec4(texels.front(), 0.0f, texels.front(), 1.0f);
                      const float a = texels[static_cast<size_t>(i)];
                      const float b = texels[static_cast<size_t>(i + 1)];
                      const float y = mixOf(a, b, fractOf(x));
                      return glm::vec4(y, b - a, y, 1.0f);
                  },
                  {false, true, false, false});
    }
    {
        SCOPED_TRACE("a buffer scalar function over [1, 3], x from 0 to 4");
        qix::Class* c = qix::findClass("OwnedBufferScalarFunction({input=Real,output=Real})");
        ASSERT_NE(c, nullptr);
        auto* function = dynamic_cast<kavel::OwnedBufferScalarFunction*>(c->createObject());
        ASSERT_NE(function, nullptr);
        ASSERT_TRUE(function->setRange(1.0, 3.0));
        fill(function->values, texels);
        function->refreshSmoothing();
        stage.function.set(function, false);
        const float begin = 1.0f;
        const float end = 3.0f;
        expectRow(stage, 4.0f, 0.0f,
                  [&](float x) {
                      const float f = std::clamp((x - begin) / (end - begin), 0.0f, 1.0f);
                      const float index = f * static_cast<float>(s - 1);
                      const int i = static_cast<int>(index);
                      if (i >= s - 1)
                          return glm::vec4(texels.back(), 0.0f, texels.back(), 1.0f);
                      const float a = texels[static_cast<size_t>(i)];
                      const float b = texels[static_cast<size_t>(i + 1)];
                      const float y = mixOf(a, b, fractOf(index));
                      const float d = (b - a) * static_cast<float>(s - 1) / (end - begin);
                      return glm::vec4(y, d, y, 1.0f);
                  },
                  {false, true, false, false});
    }
    {
        SCOPED_TRACE("a bufferisable function of one component over [-1, 2], x from -2 to 3");
        auto* records = dynamic_cast<BufferShaderRecords*>(qix::findClass("BufferShaderRecords")->createObject());
        ASSERT_NE(records, nullptr);
        fill(records->bufferData, texels);
        records->bufferComponents.setValue(1, false);
        records->bufferBegin.setValue(-1.0, false);
        records->bufferEnd.setValue(2.0, false);
        stage.function.set(records, false);
        expectRow(stage, 5.0f, -2.0f,
                  [&](float x) {
                      const float index = std::clamp((x + 1.0f) / 3.0f, 0.0f, 1.0f) * static_cast<float>(s - 1);
                      const int i = static_cast<int>(index);
                      if (i >= s - 1)
                          return glm::vec4(texels.back(), 0.0f, texels.back(), 1.0f);
                      const float a = texels[static_cast<size_t>(i)];
                      const float b = texels[static_cast<size_t>(i + 1)];
                      const float y = mixOf(a, b, fractOf(index));
                      return glm::vec4(y, (b - a) * static_cast<float>(s - 1) / 3.0f, y, 1.0f);
                  },
                  {false, true, false, false});
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

// compute of a bufferisable function reads records of its component count.
TEST_F(BufferFunctionShaderTest, ABufferisableFunctionGivesItsRecordsByComponentCount)
{
    constexpr int records = 5;
    BufferShaderVectorStage stage;
    for (const int k : {1, 2, 3, 4, 6, 10, 5})
    {
        SCOPED_TRACE(::testing::Message() << k << " components");
        std::vector<float> data(static_cast<size_t>(k * records));
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<float>((i * 7) % 11) - 3.0f;
        auto* function = dynamic_cast<BufferShaderRecords*>(qix::findClass("BufferShaderRecords")->createObject());
        ASSERT_NE(function, nullptr);
        fill(function->bufferData, data);
        function->bufferComponents.setValue(k, false);
        function->bufferBegin.setValue(0.0, false);
        function->bufferEnd.setValue(1.0, false);
        stage.function.set(function, false);
        const auto value = [&](int r) {
            const auto t = [&](int j) { return data[static_cast<size_t>(r * k + j)]; };
            switch (k)
            {
                case 1: return glm::vec4(t(0), 0.0f, 0.0f, 0.0f);
                case 2: return glm::vec4(t(0), t(1), 0.0f, 0.0f);
                case 3:
                case 6: return glm::vec4(t(0), t(1), t(2), 0.0f);
                case 4: return glm::vec4(t(0), t(1), t(2), t(3));
                case 10: return glm::vec4(t(0), t(1), 0.0f, 0.0f);
                default: return glm::vec4(1.0f);
            }
        };
        expectRow(stage, 1.4f, -0.2f,
                  [&](float x) {
                      const int n = k == 1 ? static_cast<int>(data.size()) : records;
                      const float index = std::clamp(x, 0.0f, 1.0f) * static_cast<float>(n - 1);
                      const int i = static_cast<int>(index);
                      if (k == 1)
                      {
                          const float y = i >= n - 1 ? data.back()
                                                     : mixOf(data[static_cast<size_t>(i)],
                                                             data[static_cast<size_t>(i + 1)], fractOf(index));
                          return glm::vec4(y);
                      }
                      if (i >= n - 1)
                          return value(n - 1);
                      const glm::vec4 a = value(i);
                      const glm::vec4 b = value(i + 1);
                      const float t = fractOf(index);
                      return a * (1.0f - t) + b * t;
                  },
                  {false, false, false, false});
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(BufferFunctionShaderTest, TheBitoneStepMapsTheMidPointAndQuantizes)
{
    BufferShaderVectorStage stage;
    struct Case
    {
        bool quantize;
        int steps;
        float smoothing;
    };
    for (const Case& c : {Case{false, 4, 0.5f}, Case{true, 4, 0.5f}, Case{true, 5, 0.5f}})
    {
        SCOPED_TRACE(::testing::Message() << "quantize " << c.quantize << ", " << c.steps << " steps");
        auto* gradient = new BufferShaderBitone();
        gradient->quantize.setValue(c.quantize, false);
        gradient->steps.setValue(c.steps, false);
        gradient->smoothing.setValue(c.smoothing, false);
        stage.function.set(gradient, false);
        expectRow(stage, 1.0f, 0.0f,
                  [&c](float x) {
                      const float mid = 0.4f;
                      float k = x < mid ? 0.5f * x / mid : 1.0f - 0.5f * (1.0f - x) / (1.0f - mid);
                      const float s = c.quantize ? static_cast<float>(c.steps) : 256.0f;
                      k = std::clamp(k, 0.0f, 1.0f);
                      if (!c.quantize)
                          return glm::vec4(k, 0.0f, 0.0f, 1.0f);
                      const float index = k * s;
                      const int segment = static_cast<int>(index);
                      float correction = 0.0f;
                      if (segment > 0 && index < static_cast<float>(segment) + c.smoothing / 2.0f)
                          correction = (index - static_cast<float>(segment)) / c.smoothing - 0.5f;
                      else if (segment < c.steps - 1 && index > static_cast<float>(segment + 1) - c.smoothing / 2.0f)
                          correction = 0.5f - (static_cast<float>(segment + 1) - index) / c.smoothing;
                      // Held within [0, 1]: the top of the last level is no overshoot.
                      return glm::vec4(std::clamp((static_cast<float>(segment) + correction) / (s - 1.0f), 0.0f, 1.0f),
                                       0.0f, 0.0f, 1.0f);
                  },
                  {false, false, false, false});
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}
TEST_F(BufferFunctionShaderTest, TheNoiseParametersUniformsCarryTheirMembers)
{
    BufferShaderNoiseStage stage;
    kavel::NoiseFunctionParameters& noise = stage.noise;
    noise.octaves.setValue(3, false);
    noise.fractalize.setValue(0.75, false);
    noise.scale.setSize(0.25, 0.125, false);
    noise.offset.setPoint({0.3f, 0.6f}, false);
    noise.frequencyMultiplier.setValue(0.375, false);
    noise.absolute.setValue(true, false);
    noise.seed.value.setValue(37, false);
    noise.transport.position.setValue(2.5, false);
    BufferShaderTestVertex vertex;
    const std::vector<glm::vec4> pixels = drawFloatTarget(vertex, stage, 3, 1, {1.0f, 1.0f, 1.0f, 1.0f});
    ASSERT_EQ(pixels.size(), 3u) << reports.joinIntoString("\n");
    const glm::vec4 expected[] = {{3.0f, 0.75f, 0.25f, 0.125f}, {0.3f, 0.6f, 0.375f, 0.0f}, {1.0f, 37.0f, 2.5f, 0.0f}};
    const char* const names[3][4] = {{"octaves", "fractalize", "scale.x", "scale.y"},
                                     {"offset.x", "offset.y", "frequencyMultiplier", "-"},
                                     {"absolute", "seed", "transport", "-"}};
    for (int p = 0; p < 3; ++p)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(pixels[static_cast<size_t>(p)][k], expected[p][k], 1e-6f) << names[p][k];
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
