// The texture operators, depth maps, directional maps and 3D textures on a
// real Mesa context: each source compiles, the program of each concrete
// struct passes glslangValidator, and drawn into a 32-bit float target each
// gives what its formula says, computed here on the CPU from the same bytes
// and positions. Chains that cannot be made are reported.

#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "support/GlslangValidation.h"

#include <KavelSDK/Graphics/Texture/AlphaInterpreter.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Graphics/Texture/TextureMaps.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Graphics/WrapModes.h>
#include <KavelSDK/Tool/Function/ColorFunction.h>

#include <graphics/Color3dBuffer.h>
#include <graphics/ColorBuffer.h>
#include <graphics/GLPixelBuffer.h>
#include <graphics/Matrix.h>
#include <graphics/PixelBuffer.h>
#include <graphics/Vector.h>

#include <qix/values/Integer.h>
#include <qix/values/Real.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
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
#define TEXTURE_OPERATOR_SHADER_TEST_TYPES                                                                             \
    "\"struct TextureOperatorShaderTypesVertexIn { vec2 position; vec4 color; };\n"                                    \
    "struct TextureOperatorShaderTypesVertexOut { vec4 position; vec4 color; vec2 uv; };\n\""

class TextureOperatorShaderTypes : public qix::Object
{
    QIX_CLASS(TextureOperatorShaderTypes, Object,
              .attributes = {{"shaderIncludeTextureOperatorShaderTypes", TEXTURE_OPERATOR_SHADER_TEST_TYPES}})
};

class TextureOperatorShaderVertex : public qix::Object
{
    QIX_CLASS(TextureOperatorShaderVertex, Object,
              .attributes = {{"shaderSourceCode", "\"#include \\\"TextureOperatorShaderTypes.kglsl\\\"\n"
                                                  "struct TextureOperatorShaderVertex { "
                                                  "TextureOperatorShaderTypesVertexOut "
                                                  "kglslMain(TextureOperatorShaderTypesVertexIn v) {\n"
                                                  "  TextureOperatorShaderTypesVertexOut o; o.position = "
                                                  "vec4(v.position, 0.0, 1.0);\n"
                                                  "  o.color = v.color; o.uv = v.position * 0.5 + 0.5; return "
                                                  "o; } };\n\""}})
};

// Looks its texture up at p = frame.xy + uv * frame.zw with the derivative
// columns (1 / 8, 0, 0) and (0, 1 / 4, 0); with `lookup` 1 it answers the
// texture's resolution instead.
class TextureOperatorShaderStage : public qix::Object
{
public:
    qix::WeakPointer<kavel::Texture> texture;
    graphics::Vector4d frame;
    qix::Integer lookup;

    QIX_CLASS(TextureOperatorShaderStage, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"TextureOperatorShaderTypes.kglsl\\\"\n"
                              "#include \\\"Texture.kglsl\\\"\n"
                              "#include \\\"ColorFragmentOutputAttributes.kglsl\\\"\n"
                              "struct TextureOperatorShaderStage { Texture texture; vec4 frame; int lookup;\n"
                              "  ColorFragmentOutputAttributes kglslMain(TextureOperatorShaderTypesVertexOut v) {\n"
                              "    mat3 c = mat3(vec3(0.125, 0.0, 0.0), vec3(0.0, 0.25, 0.0),\n"
                              "                  vec3(frame.xy + v.uv * frame.zw, 1.0));\n"
                              "    ColorFragmentOutputAttributes o;\n"
                              "    if (lookup == 1) o.color0 = vec4(vec2(texture.getResolution()), 0.0, 0.0);\n"
                              "    else o.color0 = texture.compute(c);\n"
                              "    return o; } };\n\""}},
              .members = {{QIX_MEMBER(texture)}, {QIX_MEMBER(frame)}, {QIX_MEMBER(lookup)}})
};

// Reads its depth map at uv: `lookup` 0 answers (isEmpty, computeDepth,
// computeNormalizedDepth, 0), 1 the normal, 2 the position.
class TextureOperatorDepthStage : public qix::Object
{
public:
    qix::WeakPointer<kavel::DepthMap> depthMap;
    qix::Integer lookup;

    QIX_CLASS(TextureOperatorDepthStage, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"TextureOperatorShaderTypes.kglsl\\\"\n"
                              "#include \\\"DepthMap.kglsl\\\"\n"
                              "#include \\\"ColorFragmentOutputAttributes.kglsl\\\"\n"
                              "struct TextureOperatorDepthStage { DepthMap depthMap; int lookup;\n"
                              "  ColorFragmentOutputAttributes kglslMain(TextureOperatorShaderTypesVertexOut v) {\n"
                              "    mat3 c = mat3(vec3(0.125, 0.0, 0.0), vec3(0.0, 0.25, 0.0), vec3(v.uv, 1.0));\n"
                              "    ColorFragmentOutputAttributes o;\n"
                              "    if (lookup == 1) o.color0 = vec4(depthMap.computeNormalFromDepth(c), 0.0);\n"
                              "    else if (lookup == 2) o.color0 = vec4(depthMap.computePosition(c), 0.0);\n"
                              "    else o.color0 = vec4(depthMap.isEmpty() ? 1.0 : 0.0, depthMap.computeDepth(c),\n"
                              "                         depthMap.computeNormalizedDepth(c), 0.0);\n"
                              "    return o; } };\n\""}},
              .members = {{QIX_MEMBER(depthMap)}, {QIX_MEMBER(lookup)}})
};

// Reads its directional map in one direction: `lookup` 0 plainly, 1 turned
// by the map's rotation.
class TextureOperatorDirectionalStage : public qix::Object
{
public:
    qix::WeakPointer<kavel::DirectionalMap> directionalMap;
    graphics::Vector3d direction;
    qix::Integer lookup;

    QIX_CLASS(TextureOperatorDirectionalStage, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"TextureOperatorShaderTypes.kglsl\\\"\n"
                              "#include \\\"DirectionalMap.kglsl\\\"\n"
                              "#include \\\"ColorFragmentOutputAttributes.kglsl\\\"\n"
                              "struct TextureOperatorDirectionalStage { DirectionalMap directionalMap;\n"
                              "  vec3 direction; int lookup;\n"
                              "  ColorFragmentOutputAttributes kglslMain(TextureOperatorShaderTypesVertexOut v) {\n"
                              "    ColorFragmentOutputAttributes o;\n"
                              "    if (lookup == 1) o.color0 = directionalMap.computeRotated(direction, 2.0);\n"
                              "    else o.color0 = directionalMap.compute(direction, 2.0);\n"
                              "    return o; } };\n\""}},
              .members = {{QIX_MEMBER(directionalMap)}, {QIX_MEMBER(direction)}, {QIX_MEMBER(lookup)}})
};

// Reads its 3D texture at one point.
class TextureOperatorVolumeStage : public qix::Object
{
public:
    qix::WeakPointer<kavel::Texture3d> volume;
    graphics::Vector3d point;

    QIX_CLASS(TextureOperatorVolumeStage, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"TextureOperatorShaderTypes.kglsl\\\"\n"
                              "#include \\\"Texture3d.kglsl\\\"\n"
                              "#include \\\"ColorFragmentOutputAttributes.kglsl\\\"\n"
                              "struct TextureOperatorVolumeStage { Texture3d volume; vec3 point;\n"
                              "  ColorFragmentOutputAttributes kglslMain(TextureOperatorShaderTypesVertexOut v) {\n"
                              "    ColorFragmentOutputAttributes o; o.color0 = volume.compute(point);\n"
                              "    return o; } };\n\""}},
              .members = {{QIX_MEMBER(volume)}, {QIX_MEMBER(point)}})
};

// The same ramp on both paths: (x, 1 - x, x * x, 1 / 4 + x / 2).
class TextureOperatorRampGradient : public kavel::ColorFunction
{
public:
    glm::vec4 computeColor(double x) const override
    {
        const auto k = static_cast<float>(x);
        return {k, 1.0f - k, k * k, 0.25f + 0.5f * k};
    }
    void fillKeyframes(kavel::KeyframeFunction& /*target*/) const override {}

    QIX_CLASS(TextureOperatorRampGradient, ColorFunction,
              .attributes = {{"shaderSourceCode", "\"#include \\\"ColorFunction.kglsl\\\"\n"
                                                  "struct TextureOperatorRampGradient : ColorFunction {\n"
                                                  "  vec4 computeColor(float x, float seed) {\n"
                                                  "    return vec4(x, 1.0 - x, x * x, 0.25 + 0.5 * x); } };\n\""}})
};

// Shows the seed it is given in red and x in green; on the processor, which
// has no seed, 0 in red.
class TextureOperatorSeedGradient : public kavel::ColorFunction
{
public:
    glm::vec4 computeColor(double x) const override { return {0.0f, static_cast<float>(x), 0.0f, 1.0f}; }
    void fillKeyframes(kavel::KeyframeFunction& /*target*/) const override {}

    QIX_CLASS(TextureOperatorSeedGradient, ColorFunction,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"ColorFunction.kglsl\\\"\n"
                              "struct TextureOperatorSeedGradient : ColorFunction {\n"
                              "  vec4 computeColor(float x, float seed) { return vec4(seed, x, 0.0, 1.0); } };\n\""}})
};

// A scalar field of one value everywhere.
class TextureOperatorConstantComponent : public kavel::SingleComponentTexture
{
public:
    qix::Real component;

    QIX_CLASS(TextureOperatorConstantComponent, SingleComponentTexture,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"SingleComponentTexture.kglsl\\\"\n"
                              "struct TextureOperatorConstantComponent : SingleComponentTexture {\n"
                              "  float component;\n"
                              "  float computeComponent(mat3 coordinates) { return component; } };\n\""}},
              .members = {{QIX_MEMBER(component)}})
};

class TextureOperatorShaderLibrary : public qix::Library
{
public:
    TextureOperatorShaderLibrary()
    {
        declare<TextureOperatorShaderTypes>();
        declare<TextureOperatorShaderVertex>();
        declare<TextureOperatorShaderStage>();
        declare<TextureOperatorDepthStage>();
        declare<TextureOperatorDirectionalStage>();
        declare<TextureOperatorVolumeStage>();
        declare<TextureOperatorRampGradient>();
        declare<TextureOperatorSeedGradient>();
        declare<TextureOperatorConstantComponent>();
    }
    juce::String getName() const override { return "TextureOperatorShaderTest"; }
};

// The image the texture cases read: 8 x 4 texels, blue-green-red-alpha
// bytes, alpha cycling through 0, 64, 128 and 255.
constexpr int operatorShaderWidth = 8;
constexpr int operatorShaderHeight = 4;

std::array<uint8_t, 4> operatorShaderTexel(int column, int row)
{
    static const uint8_t alphas[] = {0, 64, 128, 255};
    return {200, static_cast<uint8_t>(40 + 50 * row), static_cast<uint8_t>(16 + 28 * column),
            alphas[(column + row) % 4]};
}

glm::vec4 operatorShaderTexelColor(int column, int row)
{
    const auto t = operatorShaderTexel(column, row);
    return glm::vec4(t[2], t[1], t[0], t[3]) / 255.0f;
}

// The texel a plain read at p lands on (top-to-bottom rows, nearest, clamped
// to the edge).
glm::vec4 operatorShaderTexelAt(glm::vec2 p)
{
    const int column = std::clamp(static_cast<int>(std::floor(p.x * operatorShaderWidth)), 0, operatorShaderWidth - 1);
    const int row = std::clamp(static_cast<int>(std::floor(p.y * operatorShaderHeight)), 0, operatorShaderHeight - 1);
    return operatorShaderTexelColor(column, row);
}

float operatorShaderRepeat(float v)
{
    return v - std::floor(v);
}

// Standard 8-bit blue-green-red-alpha, straight alpha, rows top to bottom.
graphics::PixelFormat operatorShaderFormat()
{
    graphics::PixelFormat format = graphics::PixelFormat::createStandard(true);
    format.setFlag(graphics::PixelFormat::premultipliedFlag, false);
    format.setFlag(graphics::PixelFormat::bottomToTopFlag, false);
    return format;
}

// Nearest texels and no anisotropy: the driver's footprint filtering then
// reads each texel as it is, which the references assume.
void operatorShaderSampleTexels(graphics::SamplingParameters& parameters)
{
    parameters.setFilters(false, false);
    parameters.anisotropy.setValue(1, false);
}

void operatorShaderSetColor(qix::ColorWithAlpha& color, glm::vec4 value)
{
    color.setRGB(value.r, value.g, value.b);
    color.alpha.setValue(value.a, true);
}

class TextureOperatorShaderTest : public sdkshadertest::SdkShaderTest
{
protected:
    qix::Library* createTestLibrary() override { return new TextureOperatorShaderLibrary(); }

    void TearDown() override
    {
        pixelBuffers.clear();
        cubeMaps.clear();
        volumes.clear();
        for (GLuint name : glTextures)
            gl->deleteTextures(1, &name);
        SdkShaderTest::TearDown();
    }

    // The image uploaded top to bottom, straight alpha, read texel by texel.
    void uploadImage(kavel::Sampler2dTexture& texture)
    {
        graphics::OwnedColor2dBuffer buffer(operatorShaderFormat(), operatorShaderWidth, operatorShaderHeight);
        uint8_t* bytes = buffer.beginWrite();
        ASSERT_NE(bytes, nullptr);
        for (int row = 0; row < operatorShaderHeight; ++row)
            for (int column = 0; column < operatorShaderWidth; ++column)
            {
                const auto t = operatorShaderTexel(column, row);
                std::copy(t.begin(), t.end(), bytes + row * buffer.getRowSize() + column * 4);
            }
        buffer.endWrite(bytes);
        qix::Ref<graphics::Pixel2dBuffer> made = context->createColorPixel2dBuffer(&buffer, false);
        ASSERT_TRUE(made);
        pixelBuffers.push_back(made);
        texture.setPixelBuffer(made.get());
        operatorShaderSampleTexels(texture.sampler.samplingParameters);
    }

    // A depth texture of the values, row 0 first, read nearest.
    graphics::Pixel2dBuffer* uploadDepth(const std::vector<float>& values)
    {
        GLuint name = 0;
        gl->genTextures(1, &name);
        glTextures.push_back(name);
        auto& bindings = gl->getTextureBindings(graphics::GLPixelBuffer::getCacheTarget(GL_TEXTURE_2D));
        bindings.bindTexture(name);
        gl->texImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, operatorShaderWidth, operatorShaderHeight, 0,
                       GL_DEPTH_COMPONENT, GL_FLOAT, values.data());
        bindings.bindTexture(0);
        graphics::PixelFormat format = graphics::PixelFormat::createStandard(false);
        qix::Ref<graphics::Pixel2dBuffer> made(context->createReferencePixel2dBuffer(
            static_cast<int>(name), "depth", format, operatorShaderWidth, operatorShaderHeight, false));
        pixelBuffers.push_back(made);
        return made.get();
    }

    std::vector<glm::vec4> draw(qix::Object& stage)
    {
        return drawFloatTarget(vertex, stage, operatorShaderWidth, operatorShaderHeight, {1.0f, 1.0f, 1.0f, 1.0f});
    }

    // Each pixel against the reference at its window position p.
    void expectPixels(const std::vector<glm::vec4>& pixels, const std::function<glm::vec4(glm::vec2)>& reference,
                      float tolerance)
    {
        sdkshadertest::expectPixels(pixels, operatorShaderWidth, operatorShaderHeight, reference, tolerance);
    }

    // The chain's errors when the stage is bound; none when it binds.
    juce::StringArray bindErrors(qix::Object& stage)
    {
        reports.clear();
        bool changed = false;
        const bool bound = context->bindShaderProgram(&vertex, nullptr, &stage, nullptr, nullptr, changed);
        juce::StringArray found = errors();
        if (!bound && found.isEmpty())
            found.add("not bound");
        gl->useProgram(0);
        return found;
    }

    TextureOperatorShaderVertex vertex;
    std::vector<qix::Ref<graphics::Pixel2dBuffer>> pixelBuffers;
    std::vector<qix::Ref<graphics::PixelCubeMapBuffer>> cubeMaps;
    std::vector<qix::Ref<graphics::Pixel3dBuffer>> volumes;
    std::vector<GLuint> glTextures;
};

class DepthMapShaderTest : public TextureOperatorShaderTest
{
};

class DirectionalMapShaderTest : public TextureOperatorShaderTest
{
protected:
    // Six faces of one colour each (+x, -x, +y, -y, +z, -z), in the format.
    graphics::PixelCubeMapBuffer* uploadCube(const graphics::PixelFormat& format)
    {
        std::vector<std::unique_ptr<graphics::OwnedColor2dBuffer>> faces;
        std::array<graphics::Color2dBuffer*, 6> pointers{};
        for (int face = 0; face < 6; ++face)
        {
            faces.push_back(std::make_unique<graphics::OwnedColor2dBuffer>(format, 2, 2));
            uint8_t* bytes = faces.back()->beginWrite();
            const auto t = faceTexel(face);
            for (int k = 0; k < 4; ++k)
                std::copy(t.begin(), t.end(), bytes + (k / 2) * faces.back()->getRowSize() + (k % 2) * 4);
            faces.back()->endWrite(bytes);
            pointers[static_cast<size_t>(face)] = faces.back().get();
        }
        qix::Ref<graphics::PixelCubeMapBuffer> made = context->createColorPixelCubeMapBuffer(pointers, false);
        cubeMaps.push_back(made);
        return made.get();
    }

    static std::array<uint8_t, 4> faceTexel(int face)
    {
        return {static_cast<uint8_t>(30 * face), static_cast<uint8_t>(200 - 20 * face), static_cast<uint8_t>(40 + face),
                static_cast<uint8_t>(face == 5 ? 128 : 255)};
    }

    static glm::vec4 faceColor(int face)
    {
        const auto t = faceTexel(face);
        return glm::vec4(t[2], t[1], t[0], t[3]) / 255.0f;
    }
};

class Texture3dShaderTest : public TextureOperatorShaderTest
{
};
} // namespace

TEST_F(TextureOperatorShaderTest, EverySourceCompilesAndEachConcreteProgramValidates)
{
    for (const char* name : {"UniformTexture", "SingleComponentTexture", "ModifyPositionTexture", "ApplyMaskTexture",
                             "ApplyUVMapTexture", "ExtractedTexture", "DepthMap", "EmptyDepthMap", "Sampler2dDepthMap",
                             "DirectionalMap", "SamplerCubeDirectionalMap", "Texture3d", "Sampler3dTexture"})
    {
        SCOPED_TRACE(name);
        const std::string unit = std::string(name) + ".kglsl";
        EXPECT_EQ(registeredSource(unit), qix::findClass(name)->getTextAttribute("shaderSourceCode").toStdString());
        EXPECT_NE(shaders().getCompiledUnit(unit), nullptr);
    }

    const juce::String vertexText = generate(vertex, kglsl::VertexStage);
    ASSERT_TRUE(vertexText.isNotEmpty()) << reports.joinIntoString("\n");
    auto validate = [&](qix::Object& fragment, const juce::String& what) {
        SCOPED_TRACE(what.toStdString());
        const juce::String fragmentText = generate(fragment, kglsl::FragmentStage);
        ASSERT_TRUE(fragmentText.isNotEmpty()) << reports.joinIntoString("\n");
        const auto validation =
            glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
    };

    kavel::UniformTexture uniform;
    kavel::Homogeneous2dTransform transform;
    kavel::ModifyPositionTexture modify;
    modify.inputTexture.set(&uniform, false);
    modify.maskTexture.set(&uniform, false);
    modify.transform.set(&transform, false);
    kavel::ApplyMaskTexture mask;
    mask.inputTexture.set(&uniform, false);
    mask.maskTexture.set(&uniform, false);
    kavel::ApplyUVMapTexture uv;
    uv.backgroundTexture.set(&uniform, false);
    uv.inputTexture.set(&uniform, false);
    uv.uvMapTexture.set(&uniform, false);
    uv.maskTexture.set(&uniform, false);
    kavel::ExtractedTexture extracted;
    extracted.texture.set(&uniform, false);
    extracted.transform.set(&transform, false);
    TextureOperatorConstantComponent ramped;
    ramped.gradient.set(new TextureOperatorRampGradient(), false);
    TextureOperatorConstantComponent seeded;
    seeded.gradient.set(new TextureOperatorSeedGradient(), false);
    TextureOperatorShaderStage stage;
    for (kavel::Texture* texture :
         std::initializer_list<kavel::Texture*>{&uniform, &modify, &mask, &uv, &extracted, &ramped, &seeded})
        for (int lookup = 0; lookup < 2; ++lookup)
        {
            stage.texture.set(texture, false);
            stage.lookup.setValue(lookup, false);
            validate(stage, texture->getClassName() + " lookup " + juce::String(lookup));
        }
    stage.texture.set(nullptr, false);

    kavel::EmptyDepthMap empty;
    kavel::Sampler2dDepthMap sampled;
    TextureOperatorDepthStage depthStage;
    for (kavel::DepthMap* map : std::initializer_list<kavel::DepthMap*>{&empty, &sampled})
        for (int lookup = 0; lookup < 3; ++lookup)
        {
            depthStage.depthMap.set(map, false);
            depthStage.lookup.setValue(lookup, false);
            validate(depthStage, map->getClassName() + " lookup " + juce::String(lookup));
        }

    kavel::SamplerCubeDirectionalMap cube;
    kavel::setAlphaInterpreterClass(cube.alphaInterpreter, kavel::PremultipliedAlphaInterpreter::getStaticClass());
    TextureOperatorDirectionalStage directionalStage;
    directionalStage.directionalMap.set(&cube, false);
    for (int lookup = 0; lookup < 2; ++lookup)
    {
        directionalStage.lookup.setValue(lookup, false);
        validate(directionalStage, "SamplerCubeDirectionalMap lookup " + juce::String(lookup));
    }

    kavel::Sampler3dTexture volume;
    TextureOperatorVolumeStage volumeStage;
    volumeStage.volume.set(&volume, false);
    validate(volumeStage, "Sampler3dTexture");
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(TextureOperatorShaderTest, OperatorsDrawAsTheirFormulaSays)
{
    kavel::Sampler2dTexture image;
    uploadImage(image);
    kavel::UniformTexture opaqueBlack;
    kavel::UniformTexture white;
    operatorShaderSetColor(white.color, glm::vec4(1.0f));
    kavel::UniformTexture background;
    operatorShaderSetColor(background.color, glm::vec4(0.2f, 0.4f, 0.6f, 0.8f));
    kavel::UniformTexture uvNowhere; // weight 0: the background
    operatorShaderSetColor(uvNowhere.color, glm::vec4(0.25f, 0.75f, 0.0f, 1.0f));
    kavel::UniformTexture uvThere; // weight 1: the input at (0.3, 0.6)
    operatorShaderSetColor(uvThere.color, glm::vec4(0.3f, 0.6f, 1.0f, 1.0f));

    kavel::ApplyMaskTexture maskFull; // the image masked by its own red
    maskFull.opacity.setValue(1.0, false);
    maskFull.inputTexture.set(&image, false);
    maskFull.maskTexture.set(&image, false);
    kavel::ApplyMaskTexture maskNone;
    maskNone.inputTexture.set(&image, false);
    maskNone.maskTexture.set(&image, false);

    kavel::ApplyUVMapTexture uvUnmasked;
    uvUnmasked.backgroundTexture.set(&background, false);
    uvUnmasked.inputTexture.set(&image, false);
    uvUnmasked.uvMapTexture.set(&uvNowhere, false);
    uvUnmasked.maskTexture.set(&opaqueBlack, false);
    kavel::ApplyUVMapTexture uvBackground;
    uvBackground.backgroundTexture.set(&background, false);
    uvBackground.inputTexture.set(&image, false);
    uvBackground.uvMapTexture.set(&uvNowhere, false);
    uvBackground.maskTexture.set(&white, false);
    kavel::ApplyUVMapTexture uvMapped;
    uvMapped.backgroundTexture.set(&background, false);
    uvMapped.inputTexture.set(&image, false);
    uvMapped.uvMapTexture.set(&uvThere, false);
    uvMapped.maskTexture.set(&white, false);

    // Moved by a quarter, but not masked: the input where it was, through the
    // wrap modes (repeat), over a frame reaching outside the unit square.
    kavel::Homogeneous2dTransform quarter(glm::mat3(1, 0, 0, 0, 1, 0, 0.25f, 0.25f, 1));
    kavel::ModifyPositionTexture unmoved;
    unmoved.inputTexture.set(&image, false);
    unmoved.maskTexture.set(&opaqueBlack, false);
    unmoved.transform.set(&quarter, false);
    unmoved.wrapModes.setAll(kavel::FrameWrapMode::repeat);

    // x' = x / 2 + 1 / 4.
    kavel::Homogeneous2dTransform halfWidth(glm::mat3(0.5f, 0, 0, 0, 1, 0, 0.25f, 0, 1));
    kavel::ExtractedTexture extracted;
    extracted.setDecoratedTexture(&image, false);
    extracted.transform.set(&halfWidth, false);

    const glm::vec4 identityFrame(0.0f, 0.0f, 1.0f, 1.0f);
    const glm::vec4 outsideFrame(-0.3f, -0.3f, 2.0f, 2.0f);
    struct Case
    {
        const char* what;
        kavel::Texture& texture;
        glm::vec4 frame;
        std::function<glm::vec4(glm::vec2)> reference;
    };
    const Case cases[] = {
        {"a default uniform: opaque black", opaqueBlack, identityFrame,
         [](glm::vec2) { return glm::vec4(0, 0, 0, 1); }},
        {"mask at opacity 1: alpha times the mask", maskFull, identityFrame,
         [](glm::vec2 p) {
             glm::vec4 c = operatorShaderTexelAt(p);
             c.a *= c.r;
             return c;
         }},
        {"mask at opacity 0: alpha times 1 + the mask", maskNone, identityFrame,
         [](glm::vec2 p) {
             glm::vec4 c = operatorShaderTexelAt(p);
             c.a *= 1.0f + c.r;
             return c;
         }},
        {"UV map, mask 0: the input at the screen position", uvUnmasked, identityFrame,
         [](glm::vec2 p) { return operatorShaderTexelAt(p); }},
        {"UV map, mask 1, weight 0: the background", uvBackground, identityFrame,
         [](glm::vec2) { return glm::vec4(0.2f, 0.4f, 0.6f, 0.8f); }},
        {"UV map, mask 1, weight 1: the input where the map points", uvMapped, identityFrame,
         [](glm::vec2) {
             return operatorShaderTexelAt({0.3f, 0.6f});
         }},
        {"modify position, mask 0: the input unmoved, repeated", unmoved, outsideFrame,
         [](glm::vec2 p) {
             const glm::vec2 q(-0.3f + 2.0f * p.x, -0.3f + 2.0f * p.y);
             return operatorShaderTexelAt({operatorShaderRepeat(q.x), operatorShaderRepeat(q.y)});
         }},
        {"extracted through a transform", extracted, identityFrame,
         [](glm::vec2 p) {
             return operatorShaderTexelAt({0.5f * p.x + 0.25f, p.y});
         }},
    };
    TextureOperatorShaderStage stage;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        stage.texture.set(&c.texture, false);
        stage.frame.setValues(c.frame.x, c.frame.y, c.frame.z, c.frame.w);
        expectPixels(draw(stage), c.reference, 1e-5f);
    }

    // The resolution: the wrapped texture's for the extracted one, the input's
    // for the operators, none for a uniform colour.
    struct Resolution
    {
        kavel::Texture& texture;
        glm::vec2 expected;
    };
    const Resolution resolutions[] = {
        {extracted, {8, 4}}, {maskFull, {8, 4}}, {uvUnmasked, {8, 4}}, {unmoved, {8, 4}}, {white, {0, 0}}};
    stage.lookup.setValue(1, false);
    for (const Resolution& r : resolutions)
    {
        SCOPED_TRACE(r.texture.getClassName().toStdString());
        stage.texture.set(&r.texture, false);
        expectPixels(
            draw(stage), [&](glm::vec2) { return glm::vec4(r.expected, 0.0f, 0.0f); }, 0.0f);
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(TextureOperatorShaderTest, ASingleComponentIsMappedThroughItsGradientClampedOrTransparentAtMinusOne)
{
    const TextureOperatorRampGradient ramp;
    const glm::vec4 transparent(0.0f);
    struct Case
    {
        double component;
        glm::vec4 expected;
    };
    const Case cases[] = {
        {-1.0, transparent},
        {0.0, ramp.computeColor(0.0)},
        {0.25, ramp.computeColor(0.25)},
        {1.0, ramp.computeColor(1.0)},
        {-0.5, ramp.computeColor(0.0)},
        {1.5, ramp.computeColor(1.0)},
        // Close to the mark is no mark.
        {-1.0009765625, ramp.computeColor(0.0)},
    };
    TextureOperatorConstantComponent texture;
    texture.gradient.set(new TextureOperatorRampGradient(), false);
    TextureOperatorShaderStage stage;
    stage.texture.set(&texture, false);
    stage.frame.setValues(0.0, 0.0, 1.0, 1.0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.component);
        texture.component.setValue(c.component, false);
        expectPixels(
            draw(stage), [&](glm::vec2) { return c.expected; }, 1e-6f);
    }

    // The seed is the sum of the lookup position's coordinates.
    TextureOperatorConstantComponent seeded;
    seeded.gradient.set(new TextureOperatorSeedGradient(), false);
    seeded.component.setValue(0.5, false);
    stage.texture.set(&seeded, false);
    stage.frame.setValues(0.5, -0.25, 2.0, 1.0);
    expectPixels(
        draw(stage), [](glm::vec2 p) { return glm::vec4((0.5f + 2.0f * p.x) + (-0.25f + p.y), 0.5f, 0.0f, 1.0f); },
        1e-5f);
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(TextureOperatorShaderTest, AMovedImageChainEqualsItsReferencePixelForPixel)
{
    kavel::Sampler2dTexture image;
    uploadImage(image);
    kavel::UniformTexture mask;
    operatorShaderSetColor(mask.color, glm::vec4(1.0f));
    kavel::Homogeneous2dTransform quarter(glm::mat3(1, 0, 0, 0, 1, 0, 0.25f, 0.25f, 1));
    kavel::ModifyPositionTexture moved;
    moved.inputTexture.set(&image, false);
    moved.maskTexture.set(&mask, false);
    moved.transform.set(&quarter, false);
    moved.wrapModes.setAll(kavel::FrameWrapMode::repeat);

    TextureOperatorShaderStage stage;
    stage.texture.set(&moved, false);
    stage.frame.setValues(0.0, 0.0, 1.0, 1.0);
    expectPixels(
        draw(stage),
        [](glm::vec2 p) {
            return operatorShaderTexelAt({operatorShaderRepeat(p.x + 0.25f), operatorShaderRepeat(p.y + 0.25f)});
        },
        1e-6f);

    // A black mask keeps the untransformed position.
    operatorShaderSetColor(mask.color, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    expectPixels(
        draw(stage), [](glm::vec2 p) { return operatorShaderTexelAt(p); }, 1e-6f);
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(TextureOperatorShaderTest, ChainsWithEmptyPointersAreReported)
{
    kavel::UniformTexture uniform;
    kavel::Homogeneous2dTransform transform;
    kavel::ModifyPositionTexture noInput;
    noInput.maskTexture.set(&uniform, false);
    noInput.transform.set(&transform, false);
    kavel::ModifyPositionTexture noTransform;
    noTransform.inputTexture.set(&uniform, false);
    noTransform.maskTexture.set(&uniform, false);
    kavel::ApplyMaskTexture noMask;
    noMask.inputTexture.set(&uniform, false);
    kavel::ExtractedTexture noWrapped;
    noWrapped.transform.set(&transform, false);
    // What a single-component texture holds when its default gradient's
    // class is not there.
    TextureOperatorConstantComponent noGradient;

    struct Case
    {
        kavel::Texture& texture;
        const char* error;
    };
    const Case cases[] = {
        {noInput, "Null pointer ModifyPositionTexture::inputTexture"},
        {noTransform, "Null pointer ModifyPositionTexture::transform"},
        {noMask, "Null pointer ApplyMaskTexture::maskTexture"},
        {noWrapped, "Null pointer ExtractedTexture::texture"},
        {noGradient, "Null pointer TextureOperatorConstantComponent::gradient"},
    };
    TextureOperatorShaderStage stage;
    for (const Case& c : cases)
    {
        stage.texture.set(&c.texture, false);
        EXPECT_EQ(bindErrors(stage), juce::StringArray({c.error, "Could not create shader signature"})) << c.error;
    }

    kavel::SamplerCubeDirectionalMap cube;
    TextureOperatorDirectionalStage directionalStage;
    directionalStage.directionalMap.set(&cube, false);
    EXPECT_EQ(bindErrors(directionalStage),
              juce::StringArray(
                  {"Null pointer SamplerCubeDirectionalMap::alphaInterpreter", "Could not create shader signature"}));
    EXPECT_EQ(gl->getError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DepthMapShaderTest, DepthsPositionsAndNormalsFollowTheInverseProjection)
{
    // An off-centre frustum: its inverse is not symmetric, so a transposed
    // product would show.
    const glm::mat4 projection = glm::frustum(-1.0f, 2.0f, -0.5f, 1.5f, 0.5f, 10.0f);
    const glm::mat4 inverse = glm::inverse(projection);
    auto unproject = [inverse](glm::vec2 t, float depth) {
        const glm::vec4 p = inverse * glm::vec4(t.x, t.y, depth, 1.0f);
        return glm::vec3(p) / p.w;
    };

    kavel::EmptyDepthMap empty;
    empty.projectionMatrix.setMatrix(projection);
    empty.inverseProjectionMatrix.setMatrix(inverse);
    kavel::Sampler2dDepthMap halfway;
    halfway.setPixelBuffer(uploadDepth(std::vector<float>(operatorShaderWidth * operatorShaderHeight, 0.5f)));
    halfway.inverseProjectionMatrix.setMatrix(inverse);

    // A plane in the depth texture, read through an identity projection: the
    // position is (x, y, 2 v - 1) of the nearest texel, rows flipped.
    std::vector<float> plane;
    for (int row = 0; row < operatorShaderHeight; ++row)
        for (int column = 0; column < operatorShaderWidth; ++column)
            plane.push_back(0.25f + 0.05f * static_cast<float>(column) + 0.02f * static_cast<float>(row));
    kavel::Sampler2dDepthMap planar;
    planar.setPixelBuffer(uploadDepth(plane));
    operatorShaderSampleTexels(planar.sampler.samplingParameters);
    auto planarDepth = [&plane](glm::vec2 t) {
        const int column =
            std::clamp(static_cast<int>(std::floor(t.x * operatorShaderWidth)), 0, operatorShaderWidth - 1);
        const int row =
            std::clamp(static_cast<int>(std::floor((1.0f - t.y) * operatorShaderHeight)), 0, operatorShaderHeight - 1);
        return plane[static_cast<size_t>(row * operatorShaderWidth + column)] * 2.0f - 1.0f;
    };
    auto planarNormal = [&](glm::vec2 t) {
        const glm::vec2 right(1.0f / operatorShaderWidth, 0.0f), down(0.0f, 1.0f / operatorShaderHeight);
        const glm::vec3 p(t, planarDepth(t));
        const glm::vec3 pr(t + right, planarDepth(t + right));
        const glm::vec3 pd(t + down, planarDepth(t + down));
        return glm::normalize(glm::cross(pd - p, pr - p));
    };

    struct Case
    {
        const char* what;
        kavel::DepthMap& map;
        int lookup;
        std::function<glm::vec4(glm::vec2)> reference;
        float tolerance;
    };
    const Case cases[] = {
        {"empty: depth of the inverse projection at 0", empty, 0,
         [&](glm::vec2 t) { return glm::vec4(1.0f, unproject(t, 0.0f).z, 0.0f, 0.0f); }, 1e-4f},
        {"empty: the position at depth 0", empty, 2, [&](glm::vec2 t) { return glm::vec4(unproject(t, 0.0f), 0.0f); },
         1e-4f},
        {"empty: facing the viewer", empty, 1, [](glm::vec2) { return glm::vec4(0, 0, 1, 0); }, 0.0f},
        {"0.5 in the texture: normalised depth 0", halfway, 0,
         [&](glm::vec2 t) { return glm::vec4(0.0f, unproject(t, 0.0f).z, 0.0f, 0.0f); }, 1e-4f},
        {"a plane: depths of the flipped rows", planar, 2,
         [&](glm::vec2 t) { return glm::vec4(t, planarDepth(t), 0.0f); }, 1e-5f},
        {"a plane: its normals", planar, 1, [&](glm::vec2 t) { return glm::vec4(planarNormal(t), 0.0f); }, 1e-4f},
    };
    TextureOperatorDepthStage stage;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        stage.depthMap.set(&c.map, false);
        stage.lookup.setValue(c.lookup, false);
        expectPixels(draw(stage), c.reference, c.tolerance);
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(DirectionalMapShaderTest, ACubeMapIsReadByDirectionFlippedWhenBottomToTop)
{
    const graphics::PixelFormat topToBottom = operatorShaderFormat();
    graphics::PixelFormat bottomToTop = topToBottom;
    bottomToTop.setFlag(graphics::PixelFormat::bottomToTopFlag, true);
    kavel::SamplerCubeDirectionalMap plain;
    plain.setPixelBuffer(uploadCube(topToBottom));
    kavel::SamplerCubeDirectionalMap flipped;
    flipped.setPixelBuffer(uploadCube(bottomToTop));
    ASSERT_TRUE(flipped.bottomToTop.getValue());
    ASSERT_FALSE(plain.bottomToTop.getValue());
    // A quarter turn about z: +x goes to +y.
    kavel::SamplerCubeDirectionalMap turned;
    turned.setPixelBuffer(uploadCube(topToBottom));
    turned.rotationMatrix.setMatrix(glm::mat3(0, 1, 0, -1, 0, 0, 0, 0, 1));

    struct Case
    {
        const char* what;
        kavel::SamplerCubeDirectionalMap& map;
        glm::vec3 direction;
        int lookup;
        int face;
    };
    const Case cases[] = {
        {"+x", plain, {1, 0.1f, 0.2f}, 0, 0},
        {"-x", plain, {-1, 0.1f, 0.2f}, 0, 1},
        {"+y", plain, {0.1f, 1, 0.2f}, 0, 2},
        {"-y", plain, {0.1f, -1, 0.2f}, 0, 3},
        {"+z", plain, {0.1f, 0.2f, 1}, 0, 4},
        {"-z: half alpha, straight", plain, {0.1f, 0.2f, -1}, 0, 5},
        {"+y bottom to top: -y", flipped, {0.1f, 1, 0.2f}, 0, 3},
        {"-y bottom to top: +y", flipped, {0.1f, -1, 0.2f}, 0, 2},
        {"+z bottom to top: +z", flipped, {0.1f, 0.2f, 1}, 0, 4},
        {"rotated by the identity: as read", plain, {0.1f, -1, 0.2f}, 1, 3},
        {"rotated by the identity, bottom to top", flipped, {0.1f, 1, 0.2f}, 1, 3},
        {"a quarter turn: +x read as +y", turned, {1, 0.1f, 0.2f}, 1, 2},
    };
    TextureOperatorDirectionalStage stage;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        stage.directionalMap.set(&c.map, false);
        stage.direction.setValues(c.direction.x, c.direction.y, c.direction.z);
        stage.lookup.setValue(c.lookup, false);
        expectPixels(
            draw(stage), [&](glm::vec2) { return faceColor(c.face); }, 1e-6f);
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(Texture3dShaderTest, AVolumeIsReadAtItsCoordinates)
{
    graphics::OwnedColor3dBuffer buffer(operatorShaderFormat());
    buffer.setSize(2, 2, 2);
    auto texel = [](int x, int y, int z) {
        return std::array<uint8_t, 4>{static_cast<uint8_t>(10 + 100 * x), static_cast<uint8_t>(20 + 100 * y),
                                      static_cast<uint8_t>(30 + 100 * z), 255};
    };
    uint8_t* bytes = buffer.beginReadWrite();
    ASSERT_NE(bytes, nullptr);
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
            {
                const auto t = texel(x, y, z);
                std::copy(t.begin(), t.end(), bytes + z * buffer.getSliceSize() + y * buffer.getRowSize() + x * 4);
            }
    buffer.endReadWrite(bytes);
    qix::Ref<graphics::Pixel3dBuffer> made = context->createColorPixel3dBuffer({&buffer}, false);
    ASSERT_TRUE(made);
    volumes.push_back(made);
    kavel::Sampler3dTexture volume;
    volume.setPixelBuffer(made.get());
    operatorShaderSampleTexels(volume.sampler.samplingParameters);

    struct Case
    {
        glm::vec3 point;
        glm::ivec3 texel;
    };
    const Case cases[] = {
        {{0.25f, 0.25f, 0.25f}, {0, 0, 0}}, {{0.75f, 0.25f, 0.75f}, {1, 0, 1}}, {{0.25f, 0.75f, 0.6f}, {0, 1, 1}}};
    TextureOperatorVolumeStage stage;
    stage.volume.set(&volume, false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.point.x + 2 * c.point.y + 4 * c.point.z);
        stage.point.setValues(c.point.x, c.point.y, c.point.z);
        const auto t = texel(c.texel.x, c.texel.y, c.texel.z);
        const glm::vec4 expected = glm::vec4(t[2], t[1], t[0], t[3]) / 255.0f;
        expectPixels(
            draw(stage), [&](glm::vec2) { return expected; }, 1e-6f);
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(Texture3dShaderTest, SettingAPixelBufferTakesWhatEachMapNeedsAndNoneEmptiesOnlyTheSampler)
{
    graphics::PixelFormat premultipliedBottomToTop = graphics::PixelFormat::createStandard(true);
    premultipliedBottomToTop.setFlag(graphics::PixelFormat::premultipliedFlag, true);
    premultipliedBottomToTop.setFlag(graphics::PixelFormat::bottomToTopFlag, true);
    graphics::PixelFormat straightTopToBottom = graphics::PixelFormat::createStandard(true);
    straightTopToBottom.setFlag(graphics::PixelFormat::premultipliedFlag, false);
    straightTopToBottom.setFlag(graphics::PixelFormat::bottomToTopFlag, false);

    // Depth map: the size.
    std::unique_ptr<graphics::Pixel2dBuffer> depth(
        context->createPixel2dBuffer("depth", straightTopToBottom, 6, 3, false));
    ASSERT_NE(depth, nullptr);
    kavel::Sampler2dDepthMap depthMap;
    depthMap.setPixelBuffer(depth.get());
    EXPECT_EQ(depthMap.sampler.getPixelBuffer(), depth.get());
    EXPECT_EQ(depthMap.resolution.width.getValue(), 6);
    EXPECT_EQ(depthMap.resolution.height.getValue(), 3);
    depthMap.setPixelBuffer(nullptr);
    EXPECT_EQ(depthMap.sampler.getPixelBuffer(), nullptr);
    EXPECT_EQ(depthMap.resolution.width.getValue(), 6) << "kept";

    // Cube map: orientation and interpreter by the format.
    struct CubeCase
    {
        const char* what;
        const graphics::PixelFormat& format;
        bool bottomToTop;
        qix::Class* interpreter;
    };
    const CubeCase cubeCases[] = {
        {"premultiplied, bottom to top", premultipliedBottomToTop, true,
         kavel::PremultipliedAlphaInterpreter::getStaticClass()},
        {"straight, top to bottom", straightTopToBottom, false, kavel::StraightAlphaInterpreter::getStaticClass()},
    };
    for (const CubeCase& c : cubeCases)
    {
        SCOPED_TRACE(c.what);
        graphics::OwnedColor2dBuffer face(c.format, 2, 2);
        std::array<graphics::Color2dBuffer*, 6> faces{};
        faces.fill(&face);
        qix::Ref<graphics::PixelCubeMapBuffer> cube = context->createColorPixelCubeMapBuffer(faces, false);
        ASSERT_TRUE(cube);
        kavel::SamplerCubeDirectionalMap map;
        map.bottomToTop.setValue(!c.bottomToTop, false);
        map.setPixelBuffer(cube.get());
        EXPECT_EQ(map.sampler.getPixelBuffer(), cube.get());
        EXPECT_EQ(map.bottomToTop.getValue(), c.bottomToTop);
        ASSERT_NE(map.alphaInterpreter.get(), nullptr);
        EXPECT_EQ(map.alphaInterpreter->getClass(), c.interpreter);
        qix::Object* interpreter = map.alphaInterpreter.get();
        map.setPixelBuffer(nullptr);
        EXPECT_EQ(map.sampler.getPixelBuffer(), nullptr);
        EXPECT_EQ(map.bottomToTop.getValue(), c.bottomToTop) << "kept";
        EXPECT_EQ(map.alphaInterpreter.get(), interpreter) << "kept";
    }

    // 3D texture: the sampler only.
    std::unique_ptr<graphics::Pixel3dBuffer> volumeBuffer(
        context->createPixel3dBuffer("volume", straightTopToBottom, 2, 2, 2, false));
    ASSERT_NE(volumeBuffer, nullptr);
    kavel::Sampler3dTexture volume;
    volume.sampler.samplingParameters.setFilters(false, false);
    volume.setPixelBuffer(volumeBuffer.get());
    EXPECT_EQ(volume.sampler.getPixelBuffer(), volumeBuffer.get());
    volume.setPixelBuffer(nullptr);
    EXPECT_EQ(volume.sampler.getPixelBuffer(), nullptr);
    EXPECT_FALSE(volume.sampler.samplingParameters.minificationFilter.getValue()) << "kept";
}
} // namespace KAVEL_TEST_UNIT
} // namespace
