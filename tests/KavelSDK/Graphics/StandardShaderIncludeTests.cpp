// The standard shader include files that the standard resources' class
// carries: registered when the context starts, compiled alone and together
// into programs that glslangValidator accepts, and drawn on a real Mesa
// context into a float target, where each function's result is compared with
// the same formula computed on the CPU.

#include "support/GlslangValidation.h"
#include "KavelSDK/Graphics/SdkShaderTestSupport.h"

#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <graphics/GLFrameBuffer.h>
#include <graphics/KglslShader.h>
#include <graphics/Matrix.h>
#include <graphics/Vector.h>

#include <kglsl/ProgramSignature.h>
#include <kglsl/ShaderLibrary.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// The includes in the order the class declares them.
const char* const standardIncludeNames[] = {"Common",
                                            "Random",
                                            "NoiseCommon",
                                            "HSL",
                                            "HSLBlending",
                                            "CreateReferential",
                                            "MatrixUtilities",
                                            "MathematicsUtilities",
                                            "QuaternionUtilities"};

// A dialect source as the state-text literal of a class attribute.
juce::String standardIncludeTestLiteral(const juce::String& source)
{
    return "\"" + source.replace("\\", "\\\\").replace("\"", "\\\"") + "\"";
}

// The statements that call every function of one include, each adding to
// the vec4 r so that nothing is left unused; `v` is the vertex stage's output.
struct StandardIncludeTestCalls
{
    const char* include;
    const char* statements;
};

const StandardIncludeTestCalls standardIncludeTestCalls[] = {
    {"Common", R"(
        float scale;
        r.x += positionSimpleNoise(v.uv) + getLuminance(r.rgb) + getGrayScale(r.rgb) + getTextureChannel(2, r);
        r += normalBlend(r, vec4(v.uv, 0.0, 1.0)) + additiveBlend(r, vec4(0.5));
        r.xy += rotm(M_PI) * v.uv;
        r.xyz += homogeneousTransform(mat4(1.0), r.xyz) + directionTransform(mat4(2.0), r.xyz)
                 + makeHomogeneous(vec4(r.xyz, 2.0));
        r.x += applyWrapMode(r.y, 3, scale) * scale + EPSILON;)"},
    {"Random", R"(
        r.x += float(hash(7u) ^ hash2(uvec2(1u, 2u)) ^ hash3(uvec3(1u)) ^ hash4(uvec4(2u))) * 0.000001;
        r.x += floatConstruct(5u) + random(v.uv.x) + random2(v.uv) + random3(r.xyz) + random4(r);
        r.xyz += randomPositionInSphere(v.uv.y);)"},
    {"NoiseCommon", R"(
        r += permute4(r) + taylorInvSqrt4(r) + fade4(r) + grad4(r.x, r);
        r.xyz += permute3(r.xyz) + fade3(r.xyz);
        r.xy += fade2(v.uv);
        r.x += permute(r.y) + taylorInvSqrt(r.z);)"},
    {"HSL", R"(
        r.xyz += hsl2rgb(rgb2hsl(r.rgb));
        r.x += rgb2l(r.rgb) + hue2rgb(0.1, 0.2, 0.3);)"},
    {"HSLBlending", R"(
        r.xyz += setLum(r.rgb, vec3(0.5)) + setLumSat(r.rgb, vec3(0.2, 0.4, 0.6), vec3(0.5));
        r.x += minv3(r.rgb) + maxv3(r.rgb) + lumv3(r.rgb) + satv3(r.rgb);)"},
    {"CreateReferential", R"(
        vec3 j;
        vec3 k;
        createReferential(vec3(v.uv, 1.0), j, k);
        r.xyz += j + k;)"},
    {"MatrixUtilities", R"(
        mat4 m = translationMatrix(r.xyz) * rotationMatrix(vec3(0.0, 0.0, 1.0), v.uv.x)
                 * eulerRotationMatrix(r.xyz) * scaleMatrix(vec3(2.0))
                 * translationRotationScaleMatrix(r.xyz, r.yzx, vec3(2.0), v.uv.y);
        r += vec4(1.0) * m;
        r.xyz += rotate(r.xyz, vec3(0.0, 1.0, 0.0), 1.0);)"},
    {"MathematicsUtilities", R"(
        r.xyz += intersectLines(r.xyz, vec3(1.0, 0.0, 0.0), vec3(0.0), vec3(0.0, 1.0, 0.0));
        r.x += computeDistanceToSegment(v.uv, vec2(0.0), vec2(1.0));
        if (isInsidePolygon(v.uv, polygonX, polygonY))
            r.x += 1.0;)"},
    {"QuaternionUtilities", R"(
        vec4 q = quaternionFromRotationMatrix(mat3(1.0)) + quaternionFromAxes(r.xyz, r.yzx, r.zxy)
                 + quaternionFromAngleAxisRad(1.0, r.xyz) + quaternionFromRotationTo(r.xyz, vec3(v.uv, 1.0))
                 + quaternionFromLookRotation(r.xyz, vec3(0.0, 1.0, 0.0));
        r.xyz += quaternionRotateVector(q, r.xyz);)"},
};

const char* const standardIncludeTestTypes = R"(
struct StandardIncludeTestVertexIn { vec2 position; vec4 color; };
struct StandardIncludeTestVertexOut { vec4 position; vec4 color; vec2 uv; };
)";

// A fragment stage of the class `name` that includes the given includes and
// runs the statements; the polygon buffers are members, as the include's
// caller will hold them.
juce::String standardIncludeTestStage(const juce::String& name, const juce::StringArray& includes,
                                      const juce::String& statements)
{
    juce::String source = "#include \"StandardIncludeTestTypes.kglsl\"\n"
                          "#include \"ColorFragmentOutputAttributes.kglsl\"\n";
    for (const auto& include : includes)
        source << "#include \"" << include << ".kglsl\"\n";
    source << "struct " << name << "\n{\n    samplerBuffer polygonX;\n    samplerBuffer polygonY;\n"
           << "    ColorFragmentOutputAttributes kglslMain(StandardIncludeTestVertexOut v)\n    {\n"
           << "        vec4 r = v.color;\n"
           << statements << "\n        ColorFragmentOutputAttributes o;\n        o.color0 = r;\n        return o;\n"
           << "    }\n};\n";
    return standardIncludeTestLiteral(source);
}

juce::String standardIncludeTestCallsOf(int index)
{
    const auto& calls = standardIncludeTestCalls[index];
    return standardIncludeTestStage(juce::String("StandardIncludeTestCalls") + calls.include,
                                    juce::StringArray(calls.include), juce::String("{") + calls.statements + "\n}");
}

juce::String standardIncludeTestCallsOfAll()
{
    juce::StringArray includes;
    juce::String statements;
    for (const auto& calls : standardIncludeTestCalls)
    {
        includes.add(calls.include);
        statements << "{" << calls.statements << "\n}\n";
    }
    return standardIncludeTestStage("StandardIncludeTestCallsAll", includes, statements);
}

class StandardIncludeTestTypes : public qix::Object
{
    QIX_CLASS(StandardIncludeTestTypes, Object,
              .attributes = {
                  {"shaderIncludeStandardIncludeTestTypes", standardIncludeTestLiteral(standardIncludeTestTypes)}})
};

// Passes the colour on; uv runs over the unit square.
class StandardIncludeTestVertex : public qix::Object
{
    QIX_CLASS(StandardIncludeTestVertex, Object, .attributes = {{"shaderSourceCode", standardIncludeTestLiteral(R"(
#include "StandardIncludeTestTypes.kglsl"
struct StandardIncludeTestVertex
{
    StandardIncludeTestVertexOut kglslMain(StandardIncludeTestVertexIn v)
    {
        StandardIncludeTestVertexOut o;
        o.position = vec4(v.position, 0.0, 1.0);
        o.color = v.color;
        o.uv = v.position * 0.5 + 0.5;
        return o;
    }
};
)")}})
};

#define STANDARD_INCLUDE_TEST_CALLER(Name, source)                                                                     \
    class StandardIncludeTestCalls##Name : public qix::Object                                                          \
    {                                                                                                                  \
        QIX_CLASS(StandardIncludeTestCalls##Name, Object, .attributes = {{"shaderSourceCode", source}})                \
    };

STANDARD_INCLUDE_TEST_CALLER(Common, standardIncludeTestCallsOf(0))
STANDARD_INCLUDE_TEST_CALLER(Random, standardIncludeTestCallsOf(1))
STANDARD_INCLUDE_TEST_CALLER(NoiseCommon, standardIncludeTestCallsOf(2))
STANDARD_INCLUDE_TEST_CALLER(HSL, standardIncludeTestCallsOf(3))
STANDARD_INCLUDE_TEST_CALLER(HSLBlending, standardIncludeTestCallsOf(4))
STANDARD_INCLUDE_TEST_CALLER(CreateReferential, standardIncludeTestCallsOf(5))
STANDARD_INCLUDE_TEST_CALLER(MatrixUtilities, standardIncludeTestCallsOf(6))
STANDARD_INCLUDE_TEST_CALLER(MathematicsUtilities, standardIncludeTestCallsOf(7))
STANDARD_INCLUDE_TEST_CALLER(QuaternionUtilities, standardIncludeTestCallsOf(8))
STANDARD_INCLUDE_TEST_CALLER(All, standardIncludeTestCallsOfAll())
#undef STANDARD_INCLUDE_TEST_CALLER

// The probe numbers that StandardIncludeTestProbe's source tells apart.
enum StandardIncludeProbe
{
    probeBlends = 0,
    probeChannels,
    probeSimpleNoise,
    probeRotm,
    probeTransforms,
    probeWrapMode,
    probeReferential,
    probeHsl,
    probeHslBlending,
    probeRotationMatrix,
    probeEulerRotation,
    probeTranslationRotationScale,
    probeHash,
    probeRandom,
    probeSphere,
    probeNoiseHelpers,
    probeLines,
    probeQuaternionFromMatrix,
    probeQuaternionLook,
    probeQuaternionAngleAxis,
    probeQuaternionRotationTo,
    probeRotate,
};

// Draws one probe of the includes' functions: the probe number in
// selector.x picks the functions, a, b, c, selector.yzw and m are their
// arguments, and the four pixels of the target receive the four columns of
// the result.
class StandardIncludeTestProbe : public qix::Object
{
public:
    graphics::Vector4d a, b, c, selector;
    graphics::Matrix4d m;

    QIX_CLASS(StandardIncludeTestProbe, Object, .attributes = {{"shaderSourceCode", standardIncludeTestLiteral(R"(
#include "StandardIncludeTestTypes.kglsl"
#include "ColorFragmentOutputAttributes.kglsl"
#include "Random.kglsl"
#include "NoiseCommon.kglsl"
#include "HSL.kglsl"
#include "HSLBlending.kglsl"
#include "CreateReferential.kglsl"
#include "MatrixUtilities.kglsl"
#include "MathematicsUtilities.kglsl"
#include "QuaternionUtilities.kglsl"
struct StandardIncludeTestProbe
{
    vec4 a;
    vec4 b;
    vec4 c;
    vec4 selector;
    mat4 m;

    vec4 halves(uint x, uint y)
    {
        return vec4(float(x >> 16u), float(x & 0xFFFFu), float(y >> 16u), float(y & 0xFFFFu));
    }

    mat4 probeResult(int probe)
    {
        mat4 r = mat4(0.0);
        if (probe == 0)
        {
            r[0] = normalBlend(a, b);
            r[1] = additiveBlend(a, b);
        }
        else if (probe == 1)
        {
            r[0] = vec4(getLuminance(a.rgb), getGrayScale(a.rgb), 0.0, 0.0);
            r[1] = vec4(getTextureChannel(0, a), getTextureChannel(1, a), getTextureChannel(2, a), getTextureChannel(3, a));
            r[2] = vec4(getTextureChannel(4, a), getTextureChannel(5, a), getTextureChannel(-1, a), getTextureChannel(9, a));
        }
        else if (probe == 2)
        {
            r[0] = vec4(positionSimpleNoise(a.xy), positionSimpleNoise(b.xy), positionSimpleNoise(c.xy), 0.0);
        }
        else if (probe == 3)
        {
            mat2 rotation = rotm(a.x);
            r[0] = vec4(rotation[0], rotation[1]);
            r[1] = vec4(b.xy * rotation, 0.0, 0.0);
        }
        else if (probe == 4)
        {
            r[0] = vec4(homogeneousTransform(m, a.xyz), 0.0);
            r[1] = vec4(directionTransform(m, a.xyz), 0.0);
            r[2] = vec4(makeHomogeneous(b), 0.0);
        }
        else if (probe == 5)
        {
            float low;
            float high;
            float below = 1.0 - applyWrapMode(1.0 - a.x, int(b.x), low);
            float above = applyWrapMode(a.y, int(b.x), high);
            r[0] = vec4(below, low, above, high);
        }
        else if (probe == 6)
        {
            vec3 j;
            vec3 k;
            createReferential(a.xyz, j, k);
            r[0] = vec4(j, 0.0);
            r[1] = vec4(k, 0.0);
        }
        else if (probe == 7)
        {
            r[0] = vec4(rgb2hsl(a.rgb), 0.0);
            r[1] = vec4(hsl2rgb(rgb2hsl(a.rgb)), 0.0);
            r[2] = vec4(rgb2l(a.rgb), 0.0, 0.0, 0.0);
            r[3] = vec4(hsl2rgb(b.xyz), 0.0);
        }
        else if (probe == 8)
        {
            r[0] = vec4(setLum(a.rgb, b.rgb), 0.0);
            r[1] = vec4(setLumSat(a.rgb, b.rgb, c.rgb), 0.0);
        }
        else if (probe == 9)
            r = rotationMatrix(a.xyz, a.w);
        else if (probe == 10)
            r = eulerRotationMatrix(a.xyz);
        else if (probe == 11)
            r = translationRotationScaleMatrix(a.xyz, b.xyz, c.xyz, a.w);
        else if (probe == 12)
        {
            uvec4 u = uvec4(a);
            r[0] = halves(hash(u.x), hash(u.y));
            r[1] = halves(hash2(u.xy), hash3(u.xyz));
            r[2] = halves(hash4(u), 0u);
        }
        else if (probe == 13)
        {
            r[0] = vec4(random(a.x), random2(a.xy), random3(a.xyz), random4(a));
            r[1] = vec4(floatConstruct(uint(b.x)), 0.0, 0.0, 0.0);
        }
        else if (probe == 14)
        {
            vec3 p = randomPositionInSphere(a.x);
            r[0] = vec4(p, length(p));
        }
        else if (probe == 15)
        {
            r[0] = vec4(taylorInvSqrt(a.x), permute(a.y), 0.0, 0.0);
            r[1] = vec4(fade3(b.xyz), 0.0);
            r[2] = taylorInvSqrt4(c);
            r[3] = permute4(c);
        }
        else if (probe == 16)
        {
            r[0] = vec4(intersectLines(a.xyz, b.xyz, c.xyz, selector.yzw), 0.0);
            r[1] = vec4(computeDistanceToSegment(a.xy, b.xy, c.xy), computeDistanceToSegment(a.xy, b.xy, b.xy), 0.0, 0.0);
        }
        else if (probe == 17)
        {
            vec4 q = quaternionFromRotationMatrix(mat3(m));
            r[0] = vec4(quaternionRotateVector(q, a.xyz), 0.0);
            r[1] = vec4(quaternionRotateVector(q, b.xyz), 0.0);
            r[3] = vec4(length(q), 0.0, 0.0, 0.0);
        }
        else if (probe == 18)
        {
            vec4 q = quaternionFromLookRotation(a.xyz, b.xyz);
            r[0] = vec4(quaternionRotateVector(q, vec3(0.0, 0.0, 1.0)), 0.0);
            r[1] = vec4(quaternionRotateVector(q, vec3(0.0, 1.0, 0.0)), 0.0);
            r[2] = vec4(quaternionRotateVector(q, vec3(1.0, 0.0, 0.0)), 0.0);
            r[3] = vec4(length(q), 0.0, 0.0, 0.0);
        }
        else if (probe == 19)
        {
            vec4 q = quaternionFromAngleAxisRad(a.w, a.xyz);
            r[0] = vec4(quaternionRotateVector(q, b.xyz), 0.0);
            r[3] = vec4(length(q), 0.0, 0.0, 0.0);
        }
        else if (probe == 20)
        {
            vec4 q = quaternionFromRotationTo(a.xyz, b.xyz);
            r[0] = vec4(quaternionRotateVector(q, a.xyz), 0.0);
            r[3] = vec4(length(q), 0.0, 0.0, 0.0);
        }
        else if (probe == 21)
            r[0] = vec4(rotate(a.xyz, b.xyz, b.w), 0.0);
        return r;
    }

    ColorFragmentOutputAttributes kglslMain(StandardIncludeTestVertexOut v)
    {
        mat4 result = probeResult(int(selector.x + 0.5));
        int column = int(v.uv.x * 4.0);
        ColorFragmentOutputAttributes o;
        o.color0 = result[column];
        return o;
    }
};
)")}},
              .members = {{QIX_MEMBER(a)}, {QIX_MEMBER(b)}, {QIX_MEMBER(c)}, {QIX_MEMBER(selector)}, {QIX_MEMBER(m)}})
};

class StandardIncludeTestLibrary : public qix::Library
{
public:
    StandardIncludeTestLibrary()
    {
        declare<StandardIncludeTestTypes>();
        declare<StandardIncludeTestVertex>();
        declare<StandardIncludeTestCallsCommon>();
        declare<StandardIncludeTestCallsRandom>();
        declare<StandardIncludeTestCallsNoiseCommon>();
        declare<StandardIncludeTestCallsHSL>();
        declare<StandardIncludeTestCallsHSLBlending>();
        declare<StandardIncludeTestCallsCreateReferential>();
        declare<StandardIncludeTestCallsMatrixUtilities>();
        declare<StandardIncludeTestCallsMathematicsUtilities>();
        declare<StandardIncludeTestCallsQuaternionUtilities>();
        declare<StandardIncludeTestCallsAll>();
        declare<StandardIncludeTestProbe>();
    }
    juce::String getName() const override { return "StandardIncludeTest"; }
};

class StandardShaderIncludeTest : public sdkshadertest::SdkShaderTest
{
protected:
    qix::Library* createTestLibrary() override { return new StandardIncludeTestLibrary(); }

    // Draws the probe over a 4 x 1 float target and reads back its four
    // pixels, the four columns of the probe's result.
    glm::mat4 drawProbe(StandardIncludeTestProbe& shown)
    {
        glm::mat4 columns(-1.0f);
        const auto pixels = drawFloatTarget(*vertex, shown, 4, 1, {1.0f, 1.0f, 1.0f, 1.0f});
        if (pixels.size() == 4)
            for (int i = 0; i < 4; ++i)
                columns[i] = pixels[static_cast<size_t>(i)];
        return columns;
    }

    // Made once the classes are registered, gone before they are.
    void SetUp() override
    {
        sdkshadertest::SdkShaderTest::SetUp();
        vertex = std::make_unique<StandardIncludeTestVertex>();
        probe = std::make_unique<StandardIncludeTestProbe>();
    }

    void TearDown() override
    {
        probe.reset();
        vertex.reset();
        sdkshadertest::SdkShaderTest::TearDown();
    }

    std::unique_ptr<StandardIncludeTestVertex> vertex;
    std::unique_ptr<StandardIncludeTestProbe> probe;
};

// --- CPU references -------------------------------------------------------------------------------------------

// The one-at-a-time mixing of one word, in 32-bit unsigned arithmetic.
uint32_t standardIncludeHash(uint32_t x)
{
    x += x << 10;
    x ^= x >> 6;
    x += x << 3;
    x ^= x >> 11;
    x += x << 15;
    return x;
}

float standardIncludeFloatConstruct(uint32_t m)
{
    m = (m & 0x007FFFFFu) | 0x3F800000u;
    float f = 0.0f;
    std::memcpy(&f, &m, sizeof f);
    return f - 1.0f;
}

uint32_t standardIncludeBits(float f)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

float standardIncludeRandom(float x)
{
    return standardIncludeFloatConstruct(standardIncludeHash(standardIncludeBits(x)));
}

glm::vec4 standardIncludeHalves(uint32_t x, uint32_t y)
{
    return {float(x >> 16), float(x & 0xFFFFu), float(y >> 16), float(y & 0xFFFFu)};
}

glm::vec4 standardIncludeBlend(const glm::vec4& source, const glm::vec4& dest, bool additive)
{
    const float alpha = dest.a + source.a * (1.0f - dest.a);
    if (alpha <= 0.0f)
        return glm::vec4(0.0f);
    const float sourceWeight = additive ? source.a : source.a * (1.0f - dest.a);
    return glm::vec4((glm::vec3(dest) * dest.a + glm::vec3(source) * sourceWeight) / alpha, alpha);
}

float standardIncludeClamp01(float v)
{
    return std::min(1.0f, std::max(0.0f, v));
}

glm::vec3 standardIncludeRgbToHsl(const glm::vec3& c)
{
    const float maximum = std::max({c.r, c.g, c.b});
    const float minimum = std::min({c.r, c.g, c.b});
    const float delta = maximum - minimum;
    const float l = (maximum + minimum) / 2.0f;
    if (delta == 0.0f)
        return {0.0f, 0.0f, l};
    const float s = l < 0.5f ? delta / (maximum + minimum) : delta / (2.0f - maximum - minimum);
    const glm::vec3 d = ((glm::vec3(maximum) - c) / 6.0f + delta / 2.0f) / delta;
    float h = c.r == maximum ? d.b - d.g : c.g == maximum ? 1.0f / 3.0f + d.r - d.b : 2.0f / 3.0f + d.g - d.r;
    return {h - std::floor(h), s, l};
}

float standardIncludeHueToRgb(float p, float q, float h)
{
    h -= std::floor(h);
    if (6.0f * h < 1.0f)
        return p + (q - p) * 6.0f * h;
    if (2.0f * h < 1.0f)
        return q;
    if (3.0f * h < 2.0f)
        return p + (q - p) * (2.0f / 3.0f - h) * 6.0f;
    return p;
}

glm::vec3 standardIncludeHslToRgb(const glm::vec3& hsl)
{
    if (hsl.y == 0.0f)
        return glm::vec3(hsl.z);
    const float q = hsl.z < 0.5f ? hsl.z * (1.0f + hsl.y) : (hsl.z + hsl.y) - hsl.y * hsl.z;
    const float p = 2.0f * hsl.z - q;
    return {standardIncludeHueToRgb(p, q, hsl.x + 1.0f / 3.0f), standardIncludeHueToRgb(p, q, hsl.x),
            standardIncludeHueToRgb(p, q, hsl.x - 1.0f / 3.0f)};
}

float standardIncludeLum(const glm::vec3& c)
{
    return 0.30f * c.r + 0.59f * c.g + 0.11f * c.b;
}

glm::vec3 standardIncludeSetLum(const glm::vec3& base, const glm::vec3& lumColor)
{
    const float l = standardIncludeLum(lumColor);
    const glm::vec3 color = base + (l - standardIncludeLum(base));
    const float low = std::min({color.r, color.g, color.b});
    const float high = std::max({color.r, color.g, color.b});
    if (low < 0.0f)
        return l + (color - l) * l / (l - low);
    if (high > 1.0f)
        return l + (color - l) * (1.0f - l) / (high - l);
    return color;
}

glm::vec3 standardIncludeSetLumSat(const glm::vec3& base, const glm::vec3& satColor, const glm::vec3& lumColor)
{
    auto saturation = [](const glm::vec3& c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); };
    glm::vec3 color(0.0f);
    if (saturation(base) > 0.0f)
        color = (base - std::min({base.r, base.g, base.b})) * saturation(satColor) / saturation(base);
    return standardIncludeSetLum(color, lumColor);
}

// Rotations as glm builds them for column vectors.
glm::mat4 standardIncludeRotation(float angle, const glm::vec3& axis)
{
    return glm::rotate(glm::mat4(1.0f), angle, glm::normalize(axis));
}

// Heading about y, attitude about z, bank about x, bank applied first.
glm::mat4 standardIncludeEuler(const glm::vec3& rotation)
{
    return standardIncludeRotation(rotation.y, {0, 1, 0}) * standardIncludeRotation(rotation.z, {0, 0, 1})
           * standardIncludeRotation(rotation.x, {1, 0, 0});
}

glm::vec3 standardIncludeTransformPoint(const glm::mat4& m, const glm::vec3& p)
{
    const glm::vec4 t = m * glm::vec4(p, 1.0f);
    return glm::vec3(t) / t.w;
}

// --- The table ---------------------------------------------------------------------------------------------------

struct StandardIncludeGpuCase
{
    const char* what;
    int probe;
    glm::vec4 a, b, c, selector;
    glm::mat4 m;
    // The four columns the probe should draw, from the case's arguments.
    glm::mat4 (*expected)(const StandardIncludeGpuCase&);
    float tolerance;
};

glm::mat4 standardIncludeColumns(const glm::vec4& c0, const glm::vec4& c1 = {}, const glm::vec4& c2 = {},
                                 const glm::vec4& c3 = {})
{
    return glm::mat4(c0, c1, c2, c3);
}

glm::mat4 expectBlends(const StandardIncludeGpuCase& c)
{
    return standardIncludeColumns(standardIncludeBlend(c.a, c.b, false), standardIncludeBlend(c.a, c.b, true));
}

glm::mat4 expectChannels(const StandardIncludeGpuCase& c)
{
    const float lum = standardIncludeClamp01(0.2126f * c.a.r + 0.7152f * c.a.g + 0.0724f * c.a.b);
    const float gray = standardIncludeClamp01(0.2989f * c.a.r + 0.587f * c.a.g + 0.114f * c.a.b);
    return standardIncludeColumns({lum, gray, 0, 0}, {gray, lum, c.a.r, c.a.g}, {c.a.b, c.a.a, c.a.a, c.a.a});
}

glm::mat4 expectSimpleNoise(const StandardIncludeGpuCase& c)
{
    auto noise = [](const glm::vec4& p) {
        const float v = std::sin(p.x * 12.9898f + p.y * 78.233f) * 43758.5453f;
        return v - std::floor(v);
    };
    return standardIncludeColumns({noise(c.a), noise(c.b), noise(c.c), 0});
}

glm::mat4 expectRotm(const StandardIncludeGpuCase& c)
{
    const float co = std::cos(c.a.x), s = std::sin(c.a.x);
    return standardIncludeColumns({co, -s, s, co}, {co * c.b.x - s * c.b.y, s * c.b.x + co * c.b.y, 0, 0});
}

glm::mat4 expectTransforms(const StandardIncludeGpuCase& c)
{
    const glm::vec3 p(c.a);
    return standardIncludeColumns(glm::vec4(standardIncludeTransformPoint(c.m, p), 0),
                                  glm::vec4(glm::vec3(c.m * glm::vec4(p, 0)), 0), glm::vec4(glm::vec3(c.b) / c.b.w, 0));
}

glm::mat4 expectReferential(const StandardIncludeGpuCase& c)
{
    // The seed axis is the case's selector.yzw.
    const glm::vec3 i(c.a);
    const glm::vec3 k = glm::normalize(glm::cross(i, glm::vec3(c.selector.y, c.selector.z, c.selector.w)));
    const glm::vec3 j = glm::normalize(glm::cross(k, i));
    return standardIncludeColumns(glm::vec4(j, 0), glm::vec4(k, 0));
}

glm::mat4 expectHsl(const StandardIncludeGpuCase& c)
{
    const glm::vec3 rgb(c.a);
    const glm::vec3 hsl = standardIncludeRgbToHsl(rgb);
    const float l = (std::max({rgb.r, rgb.g, rgb.b}) + std::min({rgb.r, rgb.g, rgb.b})) / 2.0f;
    // The round trip gives back the colour itself.
    return standardIncludeColumns(glm::vec4(hsl, 0), glm::vec4(rgb, 0), {l, 0, 0, 0},
                                  glm::vec4(standardIncludeHslToRgb(glm::vec3(c.b)), 0));
}

glm::mat4 expectHslBlending(const StandardIncludeGpuCase& c)
{
    return standardIncludeColumns(
        glm::vec4(standardIncludeSetLum(glm::vec3(c.a), glm::vec3(c.b)), 0),
        glm::vec4(standardIncludeSetLumSat(glm::vec3(c.a), glm::vec3(c.b), glm::vec3(c.c)), 0));
}

// Matrices reach the shaders transposed, so the shader's columns are the
// rows of the column-vector matrix.
glm::mat4 expectRotationMatrix(const StandardIncludeGpuCase& c)
{
    return glm::transpose(standardIncludeRotation(c.a.w, glm::vec3(c.a)));
}

glm::mat4 expectEuler(const StandardIncludeGpuCase& c)
{
    return glm::transpose(standardIncludeEuler(glm::vec3(c.a)));
}

glm::mat4 expectTranslationRotationScale(const StandardIncludeGpuCase& c)
{
    const float k = c.a.w;
    if (k <= 0.0f)
        return glm::mat4(1.0f);
    const glm::mat4 scale = glm::scale(glm::mat4(1.0f), glm::mix(glm::vec3(1.0f), glm::vec3(c.c), k));
    const glm::mat4 rotation = standardIncludeEuler(k * glm::vec3(c.b));
    const glm::mat4 translation = glm::translate(glm::mat4(1.0f), k * glm::vec3(c.a));
    return glm::transpose(translation * rotation * scale);
}

glm::mat4 expectHash(const StandardIncludeGpuCase& c)
{
    const uint32_t x = uint32_t(c.a.x), y = uint32_t(c.a.y), z = uint32_t(c.a.z), w = uint32_t(c.a.w);
    auto h = standardIncludeHash;
    return standardIncludeColumns(standardIncludeHalves(h(x), h(y)),
                                  standardIncludeHalves(h(x ^ h(y)), h(x ^ h(y) ^ h(z))),
                                  standardIncludeHalves(h(x ^ h(y) ^ h(z) ^ h(w)), 0));
}

glm::mat4 expectRandom(const StandardIncludeGpuCase& c)
{
    const uint32_t x = standardIncludeBits(c.a.x), y = standardIncludeBits(c.a.y), z = standardIncludeBits(c.a.z),
                   w = standardIncludeBits(c.a.w);
    auto h = standardIncludeHash;
    auto f = standardIncludeFloatConstruct;
    return standardIncludeColumns({f(h(x)), f(h(x ^ h(y))), f(h(x ^ h(y) ^ h(z))), f(h(x ^ h(y) ^ h(z) ^ h(w)))},
                                  {f(uint32_t(c.b.x)), 0, 0, 0});
}

glm::mat4 expectSphere(const StandardIncludeGpuCase& c)
{
    float seed = c.a.x;
    for (int i = 0; i < 100; ++i)
    {
        glm::vec3 p;
        for (int axis = 0; axis < 3; ++axis)
        {
            p[axis] = standardIncludeRandom(seed) * 2.0f - 1.0f;
            seed += 1.0f;
        }
        if (glm::dot(p, p) < 1.0f)
            return standardIncludeColumns(glm::vec4(p, glm::length(p)));
    }
    return standardIncludeColumns(glm::vec4(0.0f));
}

glm::mat4 expectNoiseHelpers(const StandardIncludeGpuCase& c)
{
    auto permute = [](float x) {
        const float v = ((x * 34.0f) + 1.0f) * x;
        return v - 289.0f * std::floor(v / 289.0f);
    };
    auto fade = [](float t) { return 6 * std::pow(t, 5.0f) - 15 * std::pow(t, 4.0f) + 10 * std::pow(t, 3.0f); };
    auto taylor = [](float r) { return 1.79284291400159f - 0.85373472095314f * r; };
    return standardIncludeColumns({taylor(c.a.x), std::floor(permute(c.a.y)), 0, 0},
                                  {fade(c.b.x), fade(c.b.y), fade(c.b.z), 0},
                                  {taylor(c.c.x), taylor(c.c.y), taylor(c.c.z), taylor(c.c.w)},
                                  {permute(c.c.x), permute(c.c.y), permute(c.c.z), permute(c.c.w)});
}

glm::mat4 expectLines(const StandardIncludeGpuCase& c)
{
    // The closest point of the first line found by minimising the distance
    // between the two lines' points p1 + s d1 and p2 + t d2.
    const glm::vec3 p1(c.a), d1(c.b), p2(c.c), d2(c.selector.y, c.selector.z, c.selector.w);
    const glm::vec3 r = p1 - p2;
    const float a = glm::dot(d1, d1), b = glm::dot(d1, d2), e = glm::dot(d2, d2);
    const float cc = glm::dot(d1, r), f = glm::dot(d2, r);
    const float s = (b * f - cc * e) / (a * e - b * b);
    const glm::vec2 p(c.a), sa(c.b), sb(c.c);
    const glm::vec2 ab = sb - sa;
    const float t = std::clamp(glm::dot(p - sa, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
    return standardIncludeColumns(glm::vec4(p1 + s * d1, 0), {glm::length(p - (sa + t * ab)), -1.0f, 0, 0});
}

// Parallel lines have no single closest point: the first line's own point.
glm::mat4 expectParallelLines(const StandardIncludeGpuCase& c)
{
    return standardIncludeColumns(glm::vec4(glm::vec3(c.a), 0),
                                  {glm::length(glm::vec2(c.a) - glm::vec2(c.b)), -1.0f, 0, 0});
}

// The rotation the matrix stands for, applied to a and b; the quaternion is
// a unit one.
glm::mat4 expectQuaternionFromMatrix(const StandardIncludeGpuCase& c)
{
    const glm::mat3 rotation(c.m);
    return standardIncludeColumns(glm::vec4(rotation * glm::vec3(c.a), 0), glm::vec4(rotation * glm::vec3(c.b), 0), {},
                                  {1, 0, 0, 0});
}

// z turned towards the direction, y towards the part of up square to it.
glm::mat4 expectLook(const StandardIncludeGpuCase& c)
{
    const glm::vec3 forward = glm::normalize(glm::vec3(c.a));
    const glm::vec3 up(c.b);
    const glm::vec3 newUp = glm::normalize(up - glm::dot(up, forward) * forward);
    return standardIncludeColumns(glm::vec4(forward, 0), glm::vec4(newUp, 0), glm::vec4(glm::cross(newUp, forward), 0),
                                  {1, 0, 0, 0});
}

// With up along the direction, the shortest turn of z onto the direction.
glm::mat4 expectLookAlongUp(const StandardIncludeGpuCase& c)
{
    const glm::vec3 z(0, 0, 1), forward = glm::normalize(glm::vec3(c.a));
    const glm::mat3 turn(standardIncludeRotation(std::acos(glm::dot(z, forward)), glm::cross(z, forward)));
    return standardIncludeColumns(glm::vec4(turn * z, 0), glm::vec4(turn * glm::vec3(0, 1, 0), 0),
                                  glm::vec4(turn * glm::vec3(1, 0, 0), 0), {1, 0, 0, 0});
}

glm::mat4 expectAngleAxis(const StandardIncludeGpuCase& c)
{
    const glm::vec3 turned = glm::mat3(standardIncludeRotation(c.a.w, glm::vec3(c.a))) * glm::vec3(c.b);
    return standardIncludeColumns(glm::vec4(turned, 0), {}, {}, {1, 0, 0, 0});
}

glm::mat4 expectRotationTo(const StandardIncludeGpuCase& c)
{
    return standardIncludeColumns(glm::vec4(glm::normalize(glm::vec3(c.b)) * glm::length(glm::vec3(c.a)), 0), {}, {},
                                  {1, 0, 0, 0});
}

glm::mat4 expectRotate(const StandardIncludeGpuCase& c)
{
    return standardIncludeColumns(
        glm::vec4(glm::mat3(standardIncludeRotation(c.b.w, glm::vec3(c.b))) * glm::vec3(c.a), 0));
}

// The value below 0 folded as 1 - wrap(1 - v) and the value above 1 as wrap(v).
template <int below10000, int lowScale, int above10000, int highScale>
glm::mat4 expectWrap(const StandardIncludeGpuCase&)
{
    return standardIncludeColumns({below10000 / 10000.0f, float(lowScale), above10000 / 10000.0f, float(highScale)});
}

const float pi = 3.14159265358979f;

glm::mat4 standardIncludeProjective()
{
    glm::mat4 m = glm::translate(glm::mat4(1.0f), {0.5f, -2.0f, 3.0f}) * standardIncludeRotation(0.7f, {1, 2, 3});
    m[0][3] = 0.1f; // a projective row: w differs from 1
    m[2][3] = -0.2f;
    return m;
}

const StandardIncludeGpuCase standardIncludeGpuCases[] = {
    {"blends of two half-transparent colours",
     probeBlends,
     {0.8f, 0.4f, 0.2f, 0.5f},
     {0.1f, 0.6f, 0.9f, 0.25f},
     {},
     {},
     glm::mat4(1.0f),
     expectBlends,
     1e-5f},
    {"blends over an opaque destination",
     probeBlends,
     {0.8f, 0.4f, 0.2f, 0.5f},
     {0.3f, 0.2f, 0.1f, 1.0f},
     {},
     {},
     glm::mat4(1.0f),
     expectBlends,
     1e-5f},
    {"blends of two transparent colours: transparent, not a division by zero",
     probeBlends,
     {0.8f, 0.4f, 0.2f, 0.0f},
     {0.3f, 0.2f, 0.1f, 0.0f},
     {},
     {},
     glm::mat4(1.0f),
     expectBlends,
     0.0f},
    {"luminance, grey and every channel number",
     probeChannels,
     {0.3f, 0.5f, 0.9f, 0.7f},
     {},
     {},
     {},
     glm::mat4(1.0f),
     expectChannels,
     1e-5f},
    {"luminance and grey clamped to 1",
     probeChannels,
     {1.5f, 2.0f, 1.2f, 0.25f},
     {},
     {},
     {},
     glm::mat4(1.0f),
     expectChannels,
     1e-5f},
    // The noise multiplies the sine by 43758: small arguments keep the
    // drivers' sine errors below the tolerance.
    {"position noise",
     probeSimpleNoise,
     {0.01f, 0.002f, 0, 0},
     {0.005f, 0.01f, 0, 0},
     {0.0f, 0.0f, 0, 0},
     {},
     glm::mat4(1.0f),
     expectSimpleNoise,
     1e-2f},
    {"2D rotation", probeRotm, {0.6f, 0, 0, 0}, {1.0f, 0.5f, 0, 0}, {}, {}, glm::mat4(1.0f), expectRotm, 1e-5f},
    {"point, direction and homogeneous division",
     probeTransforms,
     {1.0f, 2.0f, -0.5f, 0},
     {2.0f, 4.0f, -6.0f, 2.0f},
     {},
     {},
     standardIncludeProjective(),
     expectTransforms,
     1e-4f},
    {"repeat",
     probeWrapMode,
     {-0.25f, 2.3f, 0, 0},
     {3, 0, 0, 0},
     {},
     {},
     glm::mat4(1.0f),
     expectWrap<7500, 1, 3000, 1>,
     1e-5f},
    {"mirrored repeat",
     probeWrapMode,
     {-0.25f, 2.3f, 0, 0},
     {4, 0, 0, 0},
     {},
     {},
     glm::mat4(1.0f),
     expectWrap<2500, 1, 3000, 1>,
     1e-5f},
    {"mirrored repeat of an even period below and an odd one above",
     probeWrapMode,
     {-1.25f, 1.3f, 0, 0},
     {4, 0, 0, 0},
     {},
     {},
     glm::mat4(1.0f),
     expectWrap<7500, 1, 7000, 1>,
     1e-5f},
    {"edge",
     probeWrapMode,
     {-0.25f, 2.3f, 0, 0},
     {5, 0, 0, 0},
     {},
     {},
     glm::mat4(1.0f),
     expectWrap<0, 1, 10000, 1>,
     1e-5f},
    // 10^(2 x 1.25 - 0.5) = 100 on both sides.
    {"blurred edge",
     probeWrapMode,
     {-0.25f, 1.25f, 0, 0},
     {6, 0, 0, 0},
     {},
     {},
     glm::mat4(1.0f),
     expectWrap<0, 100, 10000, 100>,
     2e-3f},
    {"referential of (1, -0.5, 0.2) seeded with z",
     probeReferential,
     {1.0f, -0.5f, 0.2f, 0},
     {},
     {},
     {0, 0, 0, 1},
     glm::mat4(1.0f),
     expectReferential,
     1e-5f},
    {"referential of (0, -1, 0.5) seeded with x",
     probeReferential,
     {0.0f, -1.0f, 0.5f, 0},
     {},
     {},
     {0, 1, 0, 0},
     glm::mat4(1.0f),
     expectReferential,
     1e-5f},
    {"referential of a tie between x and y seeded with x",
     probeReferential,
     {0.5f, 0.5f, 2.0f, 0},
     {},
     {},
     {0, 1, 0, 0},
     glm::mat4(1.0f),
     expectReferential,
     1e-5f},
    {"referential of a tie between y and z seeded with y",
     probeReferential,
     {2.0f, -0.5f, 0.5f, 0},
     {},
     {},
     {0, 0, 1, 0},
     glm::mat4(1.0f),
     expectReferential,
     1e-5f},
    {"HSL of a colour with red largest",
     probeHsl,
     {0.9f, 0.3f, 0.5f, 0},
     {0.95f, 0.5f, 0.25f, 0},
     {},
     {},
     glm::mat4(1.0f),
     expectHsl,
     1e-5f},
    {"HSL of a light colour with green largest",
     probeHsl,
     {0.6f, 0.95f, 0.7f, 0},
     {0.3f, 0.8f, 0.75f, 0},
     {},
     {},
     glm::mat4(1.0f),
     expectHsl,
     1e-5f},
    {"HSL of a colour with blue largest",
     probeHsl,
     {0.1f, 0.2f, 0.4f, 0},
     {0.6f, 1.0f, 0.5f, 0},
     {},
     {},
     glm::mat4(1.0f),
     expectHsl,
     1e-5f},
    {"HSL of a grey",
     probeHsl,
     {0.4f, 0.4f, 0.4f, 0},
     {0.5f, 0.0f, 0.3f, 0},
     {},
     {},
     glm::mat4(1.0f),
     expectHsl,
     1e-5f},
    {"set luminance within range",
     probeHslBlending,
     {0.4f, 0.5f, 0.6f, 0},
     {0.5f, 0.55f, 0.45f, 0},
     {0.2f, 0.3f, 0.1f, 0},
     {},
     glm::mat4(1.0f),
     expectHslBlending,
     1e-5f},
    {"set luminance pulled up from below 0",
     probeHslBlending,
     {0.9f, 0.1f, 0.05f, 0},
     {0.1f, 0.1f, 0.1f, 0},
     {0.05f, 0.05f, 0.1f, 0},
     {},
     glm::mat4(1.0f),
     expectHslBlending,
     1e-5f},
    {"set luminance pulled down from above 1",
     probeHslBlending,
     {0.2f, 0.9f, 0.95f, 0},
     {0.9f, 0.95f, 0.9f, 0},
     {0.95f, 0.9f, 1.0f, 0},
     {},
     glm::mat4(1.0f),
     expectHslBlending,
     1e-5f},
    {"set saturation of a grey base",
     probeHslBlending,
     {0.5f, 0.5f, 0.5f, 0},
     {0.2f, 0.8f, 0.4f, 0},
     {0.3f, 0.6f, 0.2f, 0},
     {},
     glm::mat4(1.0f),
     expectHslBlending,
     1e-5f},
    {"rotation about an axis not normalised",
     probeRotationMatrix,
     {1.0f, 2.0f, 2.0f, 0.9f},
     {},
     {},
     {},
     glm::mat4(1.0f),
     expectRotationMatrix,
     1e-5f},
    {"quarter turn about z",
     probeRotationMatrix,
     {0.0f, 0.0f, 1.0f, pi / 2},
     {},
     {},
     {},
     glm::mat4(1.0f),
     expectRotationMatrix,
     1e-5f},
    {"Euler rotation", probeEulerRotation, {0.3f, -0.7f, 1.1f, 0}, {}, {}, {}, glm::mat4(1.0f), expectEuler, 1e-5f},
    {"translation, rotation and scale at intensity 1",
     probeTranslationRotationScale,
     {1.0f, -2.0f, 0.5f, 1.0f},
     {0.3f, 0.4f, -0.5f, 0},
     {2.0f, 0.5f, 3.0f, 0},
     {},
     glm::mat4(1.0f),
     expectTranslationRotationScale,
     1e-5f},
    {"translation, rotation and scale at intensity 0.5",
     probeTranslationRotationScale,
     {1.0f, -2.0f, 0.5f, 0.5f},
     {0.3f, 0.4f, -0.5f, 0},
     {2.0f, 0.5f, 3.0f, 0},
     {},
     glm::mat4(1.0f),
     expectTranslationRotationScale,
     1e-5f},
    {"translation, rotation and scale at intensity 0: the identity",
     probeTranslationRotationScale,
     {1.0f, -2.0f, 0.5f, 0.0f},
     {0.3f, 0.4f, -0.5f, 0},
     {2.0f, 0.5f, 3.0f, 0},
     {},
     glm::mat4(1.0f),
     expectTranslationRotationScale,
     0.0f},
    {"one-at-a-time hashes", probeHash, {7, 123456, 16777215, 42}, {}, {}, {}, glm::mat4(1.0f), expectHash, 0.0f},
    {"random numbers",
     probeRandom,
     {0.25f, -3.5f, 1234.5f, 1e-3f},
     {8388607, 0, 0, 0},
     {},
     {},
     glm::mat4(1.0f),
     expectRandom,
     0.0f},
    {"random position in the sphere", probeSphere, {1.0f, 0, 0, 0}, {}, {}, {}, glm::mat4(1.0f), expectSphere, 1e-6f},
    {"random position of another seed",
     probeSphere,
     {-17.5f, 0, 0, 0},
     {},
     {},
     {},
     glm::mat4(1.0f),
     expectSphere,
     1e-6f},
    {"noise helpers",
     probeNoiseHelpers,
     {0.7f, 5.0f, 0, 0},
     {0.25f, 0.5f, 0.9f, 0},
     {0.2f, 3.0f, 10.0f, 0.5f},
     {},
     glm::mat4(1.0f),
     expectNoiseHelpers,
     1e-4f},
    {"closest point of skew lines and distances to segments",
     probeLines,
     {0.0f, 0.0f, 0.0f, 0},
     {1.0f, 1.0f, 0.0f, 0},
     {3.0f, 0.0f, 1.0f, 0},
     {0, 0.0f, 1.0f, 0.5f},
     glm::mat4(1.0f),
     expectLines,
     1e-5f},
    {"distance to the segment's end",
     probeLines,
     {2.0f, 3.0f, 1.0f, 0},
     {1.0f, 0.0f, 2.0f, 0},
     {0.0f, 1.0f, -1.0f, 0},
     {0, 1.0f, 1.0f, 0.0f},
     glm::mat4(1.0f),
     expectLines,
     1e-5f},
    {"parallel lines, and a distance to a segment's start",
     probeLines,
     {1.0f, 2.0f, 3.0f, 0},
     {2.0f, 0.0f, 1.0f, 0},
     {4.0f, -1.0f, 2.0f, 0},
     {0, -4.0f, 0.0f, -2.0f},
     glm::mat4(1.0f),
     expectParallelLines,
     1e-5f},
    {"quaternion of a small rotation (positive trace)",
     probeQuaternionFromMatrix,
     {1, 0, 0, 0},
     {0.2f, 0.5f, -1.0f, 0},
     {},
     {},
     standardIncludeRotation(0.5f, {1, 1, 0}),
     expectQuaternionFromMatrix,
     1e-5f},
    {"quaternion of a turn about x (largest diagonal x)",
     probeQuaternionFromMatrix,
     {0, 1, 0, 0},
     {0.2f, 0.5f, -1.0f, 0},
     {},
     {},
     standardIncludeRotation(3.0f, {1, 0.1f, 0}),
     expectQuaternionFromMatrix,
     1e-5f},
    {"quaternion of a turn about y (largest diagonal y)",
     probeQuaternionFromMatrix,
     {0, 0, 1, 0},
     {0.2f, 0.5f, -1.0f, 0},
     {},
     {},
     standardIncludeRotation(3.0f, {0.1f, 1, 0}),
     expectQuaternionFromMatrix,
     1e-5f},
    {"quaternion of a turn about z (largest diagonal z)",
     probeQuaternionFromMatrix,
     {1, 0, 0, 0},
     {0.2f, 0.5f, -1.0f, 0},
     {},
     {},
     standardIncludeRotation(3.0f, {0, 0.1f, 1}),
     expectQuaternionFromMatrix,
     1e-5f},
    {"look rotation",
     probeQuaternionLook,
     {1.0f, 0.5f, -0.5f, 0},
     {0.0f, 1.0f, 0.2f, 0},
     {},
     {},
     glm::mat4(1.0f),
     expectLook,
     1e-5f},
    {"look rotation backwards",
     probeQuaternionLook,
     {0.0f, 0.0f, -1.0f, 0},
     {0.0f, 1.0f, 0.0f, 0},
     {},
     {},
     glm::mat4(1.0f),
     expectLook,
     1e-5f},
    {"look rotation along up",
     probeQuaternionLook,
     {0.0f, 2.0f, 0.0f, 0},
     {0.0f, 1.0f, 0.0f, 0},
     {},
     {},
     glm::mat4(1.0f),
     expectLookAlongUp,
     1e-5f},
    {"angle and axis",
     probeQuaternionAngleAxis,
     {1.0f, 2.0f, -1.0f, 1.2f},
     {0.5f, -0.3f, 0.8f, 0},
     {},
     {},
     glm::mat4(1.0f),
     expectAngleAxis,
     1e-5f},
    {"rotation between two directions",
     probeQuaternionRotationTo,
     {1.0f, 2.0f, 2.0f, 0},
     {-2.0f, 0.5f, 1.0f, 0},
     {},
     {},
     glm::mat4(1.0f),
     expectRotationTo,
     1e-5f},
    {"rotation between opposite directions",
     probeQuaternionRotationTo,
     {0.0f, 0.0f, 2.0f, 0},
     {0.0f, 0.0f, -1.0f, 0},
     {},
     {},
     glm::mat4(1.0f),
     expectRotationTo,
     1e-5f},
    {"rotation between opposite directions along x",
     probeQuaternionRotationTo,
     {3.0f, 0.0f, 0.0f, 0},
     {-1.0f, 0.0f, 0.0f, 0},
     {},
     {},
     glm::mat4(1.0f),
     expectRotationTo,
     1e-5f},
    {"vector rotated about an axis",
     probeRotate,
     {1.0f, 0.5f, -0.25f, 0},
     {0.0f, 2.0f, 1.0f, 0.8f},
     {},
     {},
     glm::mat4(1.0f),
     expectRotate,
     1e-5f},
};

StandardIncludeTestProbe& standardIncludeSetProbe(StandardIncludeTestProbe& probe, const StandardIncludeGpuCase& c)
{
    probe.a.setVector(c.a);
    probe.b.setVector(c.b);
    probe.c.setVector(c.c);
    probe.selector.setVector({float(c.probe), c.selector.y, c.selector.z, c.selector.w});
    probe.m.setMatrix(c.m);
    return probe;
}
} // namespace

TEST_F(StandardShaderIncludeTest, TheContextRegistersTheNineIncludesInTheirOrder)
{
    qix::Class* resources = qix::findClass("GraphicsStandardResources");
    ASSERT_NE(resources, nullptr);
    const qix::StateMap& attributes = resources->getAttributes();
    juce::StringArray declared;
    for (int i = 0; i < attributes.size(); ++i)
        if (attributes.getEntryName(i).startsWith("shaderInclude"))
            declared.add(attributes.getEntryName(i));
    juce::StringArray expected;
    for (const char* name : standardIncludeNames)
    {
        expected.add(juce::String("shaderInclude") + name);
        expected.add(juce::String("shaderInclude") + name + "Origin");
    }
    EXPECT_EQ(declared.joinIntoString(" "), expected.joinIntoString(" "));

    for (const char* name : standardIncludeNames)
    {
        SCOPED_TRACE(name);
        const juce::String source = resources->getTextAttribute(juce::String("shaderInclude") + name);
        EXPECT_TRUE(source.isNotEmpty());
        EXPECT_EQ(resources->getTextAttribute(juce::String("shaderInclude") + name + "Origin"),
                  juce::String("Graphics/") + name + ".kglsl");
        EXPECT_EQ(registeredSource(std::string(name) + ".kglsl"), source.toStdString());
        EXPECT_EQ(registeredSource(std::string(name) + "Origin.kglsl"), "<none>");
    }
    ASSERT_NE(shaders().commonUnit, nullptr) << "Common.kglsl is the programs' common include";
    EXPECT_EQ(shaders().commonUnit->name, "Common.kglsl");
    juce::StringArray errors;
    for (const auto& line : reports)
        if (line.startsWith("error "))
            errors.add(line);
    EXPECT_TRUE(errors.isEmpty()) << errors.joinIntoString("\n");
}

TEST_F(StandardShaderIncludeTest, AFileAtARelativeOriginPathChangesNoInclude)
{
    qix::Class* resources = qix::findClass("GraphicsStandardResources");
    ASSERT_NE(resources, nullptr);
    std::vector<juce::String> embedded;
    for (const char* name : standardIncludeNames)
        embedded.push_back(resources->getTextAttribute(juce::String("shaderInclude") + name));

    // A working directory holding a planted file at each origin path, and at
    // the path of the source tree's own file.
    juce::TemporaryFile folder;
    const juce::File directory = folder.getFile();
    ASSERT_TRUE(directory.createDirectory());
    for (const char* name : standardIncludeNames)
    {
        const juce::String origin = resources->getTextAttribute(juce::String("shaderInclude") + name + "Origin");
        for (const juce::String& path : {origin, "KavelSDK/" + origin, juce::String(name) + ".kglsl"})
        {
            const juce::File file = directory.getChildFile(path);
            ASSERT_TRUE(file.getParentDirectory().createDirectory());
            ASSERT_TRUE(file.replaceWithText("float planted() { return 1.0; }"));
        }
    }
    const juce::File previous = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE(directory.setAsCurrentWorkingDirectory());

    // The class declares its attributes again, as at start-up, and the
    // context builds its shader library again.
    resources->deinitialize();
    resources->initialize();
    context->initializeGlsl(program->getExecutionContext());
    previous.setAsCurrentWorkingDirectory();
    directory.deleteRecursively();

    for (size_t i = 0; i < embedded.size(); ++i)
    {
        const std::string name = standardIncludeNames[i];
        SCOPED_TRACE(name);
        EXPECT_EQ(resources->getTextAttribute("shaderInclude" + juce::String(name)), embedded[i]);
        EXPECT_EQ(registeredSource(name + ".kglsl"), embedded[i].toStdString());
    }
}

TEST_F(StandardShaderIncludeTest, EachIncludeAloneAndAllTogetherPassTheReferenceValidator)
{
    StandardIncludeTestCallsCommon common;
    StandardIncludeTestCallsRandom random;
    StandardIncludeTestCallsNoiseCommon noise;
    StandardIncludeTestCallsHSL hsl;
    StandardIncludeTestCallsHSLBlending hslBlending;
    StandardIncludeTestCallsCreateReferential referential;
    StandardIncludeTestCallsMatrixUtilities matrices;
    StandardIncludeTestCallsMathematicsUtilities mathematics;
    StandardIncludeTestCallsQuaternionUtilities quaternions;
    StandardIncludeTestCallsAll all;

    const juce::String vertexText = generate(*vertex, kglsl::VertexStage);
    ASSERT_TRUE(vertexText.isNotEmpty()) << reports.joinIntoString("\n");
    for (qix::Object* fragment :
         std::initializer_list<qix::Object*>{&common, &random, &noise, &hsl, &hslBlending, &referential, &matrices,
                                             &mathematics, &quaternions, &all, probe.get()})
    {
        SCOPED_TRACE(fragment->getClassName());
        reports.clear();
        const juce::String fragmentText = generate(*fragment, kglsl::FragmentStage);
        ASSERT_TRUE(fragmentText.isNotEmpty()) << reports.joinIntoString("\n");
        const auto validation =
            glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
    }
}

TEST_F(StandardShaderIncludeTest, FunctionsDrawnOnTheGpuMatchTheirFormulas)
{
    for (const auto& c : standardIncludeGpuCases)
    {
        SCOPED_TRACE(c.what);
        const glm::mat4 actual = drawProbe(standardIncludeSetProbe(*probe, c));
        const glm::mat4 expected = c.expected(c);
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 4; ++row)
                EXPECT_NEAR(actual[column][row], expected[column][row], c.tolerance)
                    << "column " << column << " component " << row;
    }
}

TEST_F(StandardShaderIncludeTest, RandomNumbersStayInTheUnitRangeAndSpherePointsInTheSphere)
{
    const float seeds[] = {0.0f, 1.0f, -1.0f, 0.5f, 1e-20f, 3.4e38f, -77.125f, 65536.0f};
    for (float seed : seeds)
    {
        SCOPED_TRACE(seed);
        StandardIncludeGpuCase randomCase{
            "", probeRandom, {seed, -seed, seed * 0.5f, seed + 1.0f}, {}, {}, {}, glm::mat4(1.0f), expectRandom, 0.0f};
        const glm::vec4 numbers = drawProbe(standardIncludeSetProbe(*probe, randomCase))[0];
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_GE(numbers[i], 0.0f);
            EXPECT_LT(numbers[i], 1.0f);
        }
        StandardIncludeGpuCase sphereCase{"", probeSphere,     {seed, 0, 0, 0}, {},  {},
                                          {}, glm::mat4(1.0f), expectSphere,    0.0f};
        EXPECT_LT(drawProbe(standardIncludeSetProbe(*probe, sphereCase))[0].w, 1.0f);
    }
}

// The angle of an angle and an axis is the whole turn, not half of it: a
// quarter turn about z takes x to y, and opposite directions are half a turn
// apart.
TEST_F(StandardShaderIncludeTest, QuaternionsFromAnAngleTurnByThatAngle)
{
    struct StandardIncludeTurnCase
    {
        const char* what;
        int probe;
        glm::vec4 a, b;
        glm::vec3 turned;
    };
    const StandardIncludeTurnCase cases[] = {
        {"a quarter turn about z", probeQuaternionAngleAxis, {0, 0, 1, pi / 2}, {1, 0, 0, 0}, {0, 1, 0}},
        {"a half turn about y", probeQuaternionAngleAxis, {0, 1, 0, pi}, {1, 0, 0, 0}, {-1, 0, 0}},
        {"from x to minus x", probeQuaternionRotationTo, {1, 0, 0, 0}, {-1, 0, 0, 0}, {-1, 0, 0}},
        {"from y to minus y", probeQuaternionRotationTo, {0, 1, 0, 0}, {0, -1, 0, 0}, {0, -1, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        StandardIncludeGpuCase gpuCase{c.what, c.probe, c.a, c.b, {}, {}, glm::mat4(1.0f), nullptr, 0.0f};
        const glm::mat4 actual = drawProbe(standardIncludeSetProbe(*probe, gpuCase));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(actual[0][i], c.turned[i], 1e-5f) << "component " << i;
        EXPECT_NEAR(actual[3].x, 1.0f, 1e-5f) << "a unit quaternion";
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
