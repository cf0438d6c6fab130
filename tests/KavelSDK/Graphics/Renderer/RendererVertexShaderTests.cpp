// The renderer's vertex shaders on a real Mesa context, bound through the
// graphics context with the renderer's uniform block and the rendering
// service's shader interface: every source compiles as a unit, every vertex
// shader with test geometry and fragment stages generates a program that
// passes glslangValidator linked, and what the stages compute, written to a
// 32-bit float target (or captured by a transform feedback), matches the
// same formulas on the CPU.

#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "support/DialectRandom.h"
#include "support/GlslangValidation.h"

#include <KavelSDK/Graphics/Geometry/RenderedGeometry.h>
#include <KavelSDK/Graphics/Geometry/VertexModifier.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>

#include <graphics/GLBufferManager.h>
#include <graphics/KglslProgramInstance.h>
#include <graphics/ShaderSourceCode.h>
#include <graphics/TransformFeedback.h>

#include <qix/containers/Buffer.h>
#include <qix/values/Integer.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
juce::String rendererVertexShaderLiteral(const juce::String& source)
{
    return "\"" + source.replace("\\", "\\\\").replace("\"", "\\\"") + "\"";
}

// Writes one field of what the vertex stage handed over, with 1 in alpha:
// 0 position, 1 colour, 2 (texCoord, seed), 3 to 5 the view normal, tangent
// and bitangent, 6 (position.w, colour alpha, age).
class RendererVertexShaderProbe : public qix::Object
{
public:
    qix::Integer field;

    QIX_CLASS(RendererVertexShaderProbe, Object, .attributes = {{"shaderSourceCode", rendererVertexShaderLiteral(R"(
#include "VertexToFragmentAttributes.kglsl"
#include "ColorFragmentOutputAttributes.kglsl"
struct RendererVertexShaderProbe
{
    int field;

    ColorFragmentOutputAttributes kglslMain(VertexToFragmentAttributes v)
    {
        vec3 r = v.position.xyz;
        if (field == 1)
            r = v.color.rgb;
        else if (field == 2)
            r = vec3(v.texCoord, v.seed);
        else if (field == 3)
            r = v.viewNormal;
        else if (field == 4)
            r = v.viewTangent;
        else if (field == 5)
            r = v.viewBitangent;
        else if (field == 6)
            r = vec3(v.position.w, v.color.a, v.age);
        ColorFragmentOutputAttributes o;
        o.color0 = vec4(r, 1.0);
        return o;
    }
};
)")}},
              .members = {{QIX_MEMBER(field)}})
};

// One stored vertex record over five columns of the target: position and
// texCoord.x, texCoord.y and colour.rgb, colour.a and normal, tangent and
// bitangent.x, bitangent.yz.
class RendererVertexShaderFetchProbe : public qix::Object
{
public:
    qix::Float32Buffer data;
    qix::Integer index;

    QIX_CLASS(RendererVertexShaderFetchProbe, Object,
              .attributes = {{"shaderSourceCode", rendererVertexShaderLiteral(R"(
#include "VertexToFragmentAttributes.kglsl"
#include "BaseGeometryAttributes.kglsl"
#include "ColorFragmentOutputAttributes.kglsl"
struct RendererVertexShaderFetchProbe
{
    samplerBuffer data;
    int index;

    ColorFragmentOutputAttributes kglslMain(VertexToFragmentAttributes v)
    {
        BaseGeometryAttributes a = fetchBaseGeometryAttributes(data, index);
        int column = int((v.position.x * 0.5 + 0.5) * 5.0);
        vec4 r = vec4(a.position, a.texCoord.x);
        if (column == 1)
            r = vec4(a.texCoord.y, a.color.xyz);
        else if (column == 2)
            r = vec4(a.color.w, a.normal);
        else if (column == 3)
            r = vec4(a.tangent, a.bitangent.x);
        else if (column == 4)
            r = vec4(a.bitangent.yz, 0.0, 0.0);
        ColorFragmentOutputAttributes o;
        o.color0 = r;
        return o;
    }
};
)")}},
              .members = {{QIX_MEMBER(data)}, {QIX_MEMBER(index)}})
};

// The vertex referential of kinds 2 (columns 0 to 2: its x, y and z axes)
// and 5 (columns 3 to 5) over six columns of the target.
class RendererVertexShaderReferentialProbe : public qix::Object
{
    QIX_CLASS(RendererVertexShaderReferentialProbe, Object,
              .attributes = {{"shaderSourceCode", rendererVertexShaderLiteral(R"(
#include "VertexToFragmentAttributes.kglsl"
#include "ColorFragmentOutputAttributes.kglsl"
struct RendererVertexShaderReferentialProbe
{
    ColorFragmentOutputAttributes kglslMain(VertexToFragmentAttributes v)
    {
        int column = int((v.position.x * 0.5 + 0.5) * 6.0);
        VertexAttributes a;
        a.position = v.position.xyz;
        a.texCoord = v.texCoord;
        a.color = v.color;
        a.normal = vec3(0.0, 1.0, 0.0);
        a.tangent = vec3(1.0, 0.0, 0.0);
        a.bitangent = vec3(0.0, 0.0, 1.0);
        a.seed = 0.0;
        a.scale = vec3(1.0);
        a.rotation = vec3(0.0);
        a.group = 0.0;
        a.age = 0.0;
        a.velocity = 0.0;
        a.mask = 1.0;
        a.vertexId = 0;
        int referential = 2;
        int axis = column;
        if (column >= 3)
        {
            referential = 5;
            axis = column - 3;
        }
        mat3 axes = computeVertexReferential(a, referential);
        ColorFragmentOutputAttributes o;
        o.color0 = vec4(axes[axis], 1.0);
        return o;
    }
};
)")}})
};

// The vertex rebuilt from fragment attributes made of what the vertex stage
// handed over (texture coordinates homogeneous with h = 2): 0 its position,
// 1 (texCoord, seed).
class RendererVertexShaderRebuildProbe : public qix::Object
{
public:
    qix::Integer field;

    QIX_CLASS(RendererVertexShaderRebuildProbe, Object,
              .attributes = {{"shaderSourceCode", rendererVertexShaderLiteral(R"(
#include "VertexToFragmentAttributes.kglsl"
#include "ColorFragmentOutputAttributes.kglsl"
struct RendererVertexShaderRebuildProbe
{
    int field;

    ColorFragmentOutputAttributes kglslMain(VertexToFragmentAttributes v)
    {
        FragmentAttributes f;
        f.color = v.color;
        f.windowPosition = v.position;
        f.orientation = mat3(v.viewTangent, v.viewBitangent, v.viewNormal);
        f.coordinates = mat3(vec3(0.0), vec3(0.0), vec3(v.texCoord * 2.0, 2.0));
        f.seed = v.seed;
        f.age = v.age;
        VertexAttributes a = fragmentToVertexAttributes(f);
        vec3 r = a.position;
        if (field == 1)
            r = vec3(a.texCoord, a.seed);
        ColorFragmentOutputAttributes o;
        o.color0 = vec4(r, 1.0);
        return o;
    }
};
)")}},
              .members = {{QIX_MEMBER(field)}})
};

// What a full-target vertex stage handed over: (texCoord, position.xy).
class RendererVertexShaderEncoderProbe : public qix::Object
{
    QIX_CLASS(RendererVertexShaderEncoderProbe, Object,
              .attributes = {{"shaderSourceCode", rendererVertexShaderLiteral(R"(
#include "EncoderVertexToFragmentAttributes.kglsl"
#include "ColorFragmentOutputAttributes.kglsl"
struct RendererVertexShaderEncoderProbe
{
    ColorFragmentOutputAttributes kglslMain(EncoderVertexToFragmentAttributes v)
    {
        ColorFragmentOutputAttributes o;
        o.color0 = vec4(v.texCoord, v.position.xy);
        return o;
    }
};
)")}})
};

// Samples a geometry at the fragment's seed: (position, found).
class RendererVertexShaderSampleProbe : public qix::Object
{
public:
    qix::WeakPointer<kavel::Geometry> geometry;

    QIX_CLASS(RendererVertexShaderSampleProbe, Object,
              .attributes = {{"shaderSourceCode", rendererVertexShaderLiteral(R"(
#include "VertexToFragmentAttributes.kglsl"
#include "Geometry.kglsl"
#include "ColorFragmentOutputAttributes.kglsl"
struct RendererVertexShaderSampleProbe
{
    Geometry geometry;

    ColorFragmentOutputAttributes kglslMain(VertexToFragmentAttributes v)
    {
        vec3 p;
        vec3 n;
        vec3 t;
        vec3 b;
        vec2 uv;
        vec4 c;
        float found = 0.0;
        if (geometry.samplePosition(v.seed, p, n, t, b, uv, c))
            found = 1.0;
        ColorFragmentOutputAttributes o;
        o.color0 = vec4(p, found);
        return o;
    }
};
)")}},
              .members = {{QIX_MEMBER(geometry)}})
};

// A geometry stage that hands each point on with its rotation in the colour
// and its scale in the view normal.
class RendererVertexShaderPointStage : public graphics::GeometryShader
{
    QIX_CLASS(RendererVertexShaderPointStage, GeometryShader,
              .attributes = {{"inputGeometryType", "\"points\""},
                             {"outputGeometryType", "\"points\""},
                             {"shaderSourceCode", rendererVertexShaderLiteral(R"(
#include "VertexToFragmentAttributes.kglsl"
layout(points) in;
layout(points, max_vertices = 1) out;
struct RendererVertexShaderPointStage
{
    VertexToFragmentAttributes kglslMain(const VertexAttributes vertices[])
    {
        VertexToFragmentAttributes o = makeVertexToFragmentAttributes(vertices[0]);
        o.color = vec4(vertices[0].rotation, 1.0);
        o.viewNormal = vertices[0].scale;
        emitVertex(o);
    }
};
)")}})
};

// A geometry stage that re-emits its triangle.
class RendererVertexShaderTriangleStage : public graphics::GeometryShader
{
    QIX_CLASS(RendererVertexShaderTriangleStage, GeometryShader,
              .attributes = {{"inputGeometryType", "\"triangles\""},
                             {"outputGeometryType", "\"triangles\""},
                             {"shaderSourceCode", rendererVertexShaderLiteral(R"(
#include "VertexToFragmentAttributes.kglsl"
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
struct RendererVertexShaderTriangleStage
{
    VertexToFragmentAttributes kglslMain(const VertexAttributes vertices[])
    {
        for (int k = 0; k < 3; ++k)
            emitVertex(makeVertexToFragmentAttributes(vertices[k]));
    }
};
)")}})
};

// Rendered points with their records given by hand: the capture pass that
// fills them is the renderer's.
class RendererVertexShaderPoints : public kavel::PointsRenderedGeometry
{
public:
    bool hasProperty(int32_t) override { return false; }
    bool render(kavel::GraphicsRenderer&, int32_t, int) override { return false; }
    uint64_t getNumPoints() override { return 0; }
    uint64_t getNumLines() override { return 0; }
    uint64_t getNumTriangles() override { return 0; }

    QIX_CLASS(RendererVertexShaderPoints, PointsRenderedGeometry)
};

class RendererVertexShaderTestLibrary : public qix::Library
{
public:
    RendererVertexShaderTestLibrary()
    {
        declare<RendererVertexShaderProbe>();
        declare<RendererVertexShaderFetchProbe>();
        declare<RendererVertexShaderReferentialProbe>();
        declare<RendererVertexShaderRebuildProbe>();
        declare<RendererVertexShaderEncoderProbe>();
        declare<RendererVertexShaderSampleProbe>();
        declare<RendererVertexShaderPointStage>();
        declare<RendererVertexShaderTriangleStage>();
        declare<RendererVertexShaderPoints>();
    }
    juce::String getName() const override { return "RendererVertexShaderTest"; }
};

// --- CPU references -----------------------------------------------------------------------------------

// The normal of a vertex without normal or velocity, from its random seed.
glm::vec3 rendererTestRandomNormal(float seed)
{
    return glm::normalize(glm::vec3(dialectrandom::random2(seed, 1.0f) * 2.0f - 1.0f,
                                    dialectrandom::random2(seed, 2.0f) * 2.0f - 1.0f,
                                    dialectrandom::random2(seed, 3.0f) * 2.0f - 1.0f));
}

const glm::mat4 rendererTestDefaultWindow(glm::vec4(2, 0, 0, 0), glm::vec4(0, -2, 0, 0), glm::vec4(0, 0, 1, 0),
                                          glm::vec4(-1, 1, 0, 1));

// The clip x or y of the centre of pixel i of n.
float rendererTestCentre(int i, int n)
{
    return (static_cast<float>(i) + 0.5f) / static_cast<float>(n) * 2.0f - 1.0f;
}

// --- drawing ------------------------------------------------------------------------------------------

struct RendererTestAttribute
{
    const char* name;
    int components;
};

// Vertices as interleaved values of the named attributes.
struct RendererTestVertices
{
    std::vector<RendererTestAttribute> attributes;
    std::vector<float> values;
};

// What one pixel must hold, its row counted from the top.
struct RendererTestPixel
{
    int x;
    int yFromTop;
    glm::vec4 value;
};

struct RendererTestDraw
{
    qix::Object* vertex = nullptr;
    qix::Object* geometry = nullptr;
    qix::Object* fragment = nullptr;
    RendererTestVertices vertices;
    int32_t primitive = graphics::PrimitiveType::points;
    int width = 1;
    int height = 1;
    double pointSize = 1.0;
};

RendererTestDraw rendererTestDraw(qix::Object* vertex, qix::Object* geometry, qix::Object* fragment)
{
    RendererTestDraw d;
    d.vertex = vertex;
    d.geometry = geometry;
    d.fragment = fragment;
    return d;
}

class RendererVertexShaderTest : public sdkshadertest::SdkShaderTest
{
protected:
    qix::Library* createTestLibrary() override { return new RendererVertexShaderTestLibrary(); }

    void TearDown() override
    {
        withoutGS.vertexModifiers.clear(false);
        SdkShaderTest::TearDown();
    }

    // A buffer array of the vertices over one interleaved buffer.
    struct Arrays
    {
        qix::BufferArray arrays;
        qix::Ref<qix::Float32Buffer> buffer{new qix::Float32Buffer()};
        int count = 0;

        explicit Arrays(const RendererTestVertices& vertices)
        {
            int stride = 0;
            for (const auto& a : vertices.attributes)
            {
                qix::BufferLayout layout(static_cast<uint64_t>(a.components), qix::BufferComponentType::float32, 0, 0);
                layout.setName(a.name, false);
                arrays.addBuffer(layout, true);
                stride += a.components;
            }
            buffer->resize(vertices.values.size(), false);
            std::copy(vertices.values.begin(), vertices.values.end(), buffer->getData());
            buffer->changed();
            EXPECT_TRUE(arrays.setBuffer(buffer.get()));
            count = stride > 0 ? static_cast<int>(vertices.values.size()) / stride : 0;
        }
    };

    void release(Arrays& arrays)
    {
        context->releaseBufferArray(&arrays.arrays);
        context->releaseBuffer(arrays.buffer.get());
    }

    // Draws into a cleared float target of the draw's size with the uniform
    // block, and reads every pixel back, rows from the bottom.
    std::vector<glm::vec4> draw(const RendererTestDraw& d)
    {
        std::vector<glm::vec4> pixels;
        auto parameters = std::make_unique<graphics::FrameBufferParameters>(d.width, d.height, 1, false);
        parameters->addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                         graphics::PixelComponents::colorWithAlpha, graphics::PixelType::hdr32Bits,
                                         true, true, 0);
        graphics::GLFrameBuffer* frameBuffer = context->createManagedFrameBuffer(*parameters, nullptr, "target");
        if (frameBuffer == nullptr || !frameBuffer->bind())
        {
            ADD_FAILURE() << "no float target";
            return pixels;
        }
        context->resetRenderState();
        context->setPointSize(d.pointSize);
        context->clearColorBuffer({0.0f, 0.0f, 0.0f, 0.0f});
        globals.updateDerivedMatrices();
        bool changed = false;
        if (context->bindShaderProgram(d.vertex, d.geometry, d.fragment, nullptr, &globals, changed))
        {
            Arrays arrays(d.vertices);
            EXPECT_TRUE(context->drawArrays(&arrays.arrays, d.primitive, 0, arrays.count));
            std::vector<float> raw(static_cast<size_t>(4 * d.width * d.height));
            gl->readPixels(0, 0, d.width, d.height, GL_RGBA, GL_FLOAT, raw.data());
            for (size_t k = 0; k + 3 < raw.size(); k += 4)
                pixels.emplace_back(raw[k], raw[k + 1], raw[k + 2], raw[k + 3]);
            release(arrays);
        }
        else
            ADD_FAILURE() << "the program could not be bound: " << reports.joinIntoString("\n");
        frameBuffer->unbind();
        context->releaseManagedFrameBuffer(frameBuffer);
        return pixels;
    }

    // The GLSL of one stage of a chain, with the block as `globals`.
    juce::String generateStage(qix::Object& object, int32_t stage, bool withGeometryStage)
    {
        const auto signature = context->createProgramSignature(&object, stage, withGeometryStage, &globals);
        if (signature == nullptr)
            return {};
        graphics::KglslShader shader(stage);
        return shader.generate(shaders(), *signature) ? shader.getSource() : juce::String();
    }

public:
    // What the cases of the table set up.
    kavel::GraphicsRendererGlobals globals;
    kavel::GraphicsRendererWithoutGSVertexShader withoutGS;
    kavel::GraphicsRendererWithGSVertexShader withGS;
    kavel::Simple2dVertexShader simple2d;
    RendererVertexShaderProbe probe;
    RendererVertexShaderFetchProbe fetchProbe;
    RendererVertexShaderReferentialProbe referentialProbe;
    RendererVertexShaderRebuildProbe rebuildProbe;
    RendererVertexShaderEncoderProbe encoderProbe;
    RendererVertexShaderSampleProbe sampleProbe;
    RendererVertexShaderPointStage pointStage;
    RendererVertexShaderTriangleStage triangleStage;
    kavel::RenderToUVVertexModifier toUV;
    kavel::HomogeneousVertexModifier homogeneous;
    RendererVertexShaderPoints renderedPoints;
};

TEST_F(RendererVertexShaderTest, EverySourceCompilesAsAUnit)
{
    for (const char* name :
         {"BaseGeometryAttributes", "GeometryAttributes", "VertexToFragmentAttributes", "GraphicsRendererGlobals",
          "GraphicsRendererWithoutGSVertexShader", "GraphicsRendererWithGSVertexShader", "Simple2dVertexShader",
          "EncoderVertexToFragmentAttributes", "FragmentAttributes"})
    {
        SCOPED_TRACE(name);
        const std::string unit = std::string(name) + ".kglsl";
        EXPECT_EQ(registeredSource(unit), qix::findClass(name)->getTextAttribute("shaderSourceCode").toStdString());
        EXPECT_NE(shaders().getCompiledUnit(unit), nullptr);
    }
    ASSERT_NE(shaders().commonUnit, nullptr) << "the interface's common unit is registered, so it is loaded";
    EXPECT_EQ(shaders().commonUnit->name, "Common.kglsl");
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(RendererVertexShaderTest, EachVertexShaderGeneratesALinkedProgram)
{
    withoutGS.vertexModifiers.add(&toUV, false, true);
    withoutGS.vertexModifiers.add(&homogeneous, false, true);
    sampleProbe.geometry.set(&renderedPoints, false);
    struct Chain
    {
        const char* what;
        qix::Object* vertex;
        qix::Object* geometry;
        qix::Object* fragment;
    };
    const Chain chains[] = {
        {"without geometry stage, two modifiers", &withoutGS, nullptr, &probe},
        {"with a triangle stage", &withGS, &triangleStage, &probe},
        {"with a point stage", &withGS, &pointStage, &probe},
        {"full target", &simple2d, nullptr, &encoderProbe},
        {"stored records", &withoutGS, nullptr, &fetchProbe},
        {"vertex referentials", &withoutGS, nullptr, &referentialProbe},
        {"rebuilt vertex", &withoutGS, nullptr, &rebuildProbe},
        {"rendered points", &withoutGS, nullptr, &sampleProbe},
    };
    for (const Chain& c : chains)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, std::string>> stages;
        const juce::String vertexText = generateStage(*c.vertex, kglsl::VertexStage, c.geometry != nullptr);
        ASSERT_TRUE(vertexText.isNotEmpty()) << reports.joinIntoString("\n");
        stages.emplace_back(vertexText.toStdString(), "vert");
        if (c.geometry != nullptr)
        {
            const juce::String geometryText = generateStage(*c.geometry, kglsl::GeometryStage, false);
            ASSERT_TRUE(geometryText.isNotEmpty()) << reports.joinIntoString("\n");
            stages.emplace_back(geometryText.toStdString(), "geom");
        }
        const juce::String fragmentText = generateStage(*c.fragment, kglsl::FragmentStage, false);
        ASSERT_TRUE(fragmentText.isNotEmpty()) << reports.joinIntoString("\n");
        stages.emplace_back(fragmentText.toStdString(), "frag");
        const auto validation = glslangtest::validateGlsl(stages);
        EXPECT_TRUE(validation.passed) << validation.output << "\n" << vertexText;
        bool changed = false;
        EXPECT_TRUE(context->bindShaderProgram(c.vertex, c.geometry, c.fragment, nullptr, &globals, changed))
            << reports.joinIntoString("\n");
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

// Each case draws once with its own uniform block values and checks the
// pixels it names against the CPU.
TEST_F(RendererVertexShaderTest, WhatTheStagesComputeMatchesTheirFormulas)
{
    struct Case
    {
        const char* what;
        std::function<RendererTestDraw(RendererVertexShaderTest&)> prepare;
        std::vector<RendererTestPixel> expected;
        float tolerance;
    };
    const RendererTestAttribute position{"position", 3};
    const float x0 = rendererTestCentre(0, 3), x1 = rendererTestCentre(1, 3), x2 = rendererTestCentre(2, 3);

    // Three stored records of 18 values, each value its texel index.
    std::vector<RendererTestPixel> fetched;
    for (int column = 0; column < 5; ++column)
    {
        glm::vec4 v(0.0f);
        for (int k = 0; k < 4 && column * 4 + k < 18; ++k)
            v[k] = static_cast<float>(36 + column * 4 + k);
        fetched.push_back({column, 0, v});
    }

    // The referential axes of kinds 2 and 5: the camera's axes in model
    // coordinates.
    const glm::mat4 view = glm::lookAt(glm::vec3(1, 2, 5), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0));
    const glm::mat4 model = glm::rotate(glm::scale(glm::mat4(1.0f), glm::vec3(2.0f)), 0.5f, glm::vec3(0, 0, 1));
    std::vector<RendererTestPixel> axes;
    for (int column = 0; column < 6; ++column)
    {
        glm::vec4 e(0.0f);
        e[column % 3] = 1.0f;
        axes.push_back({column, 0, glm::vec4(glm::normalize(glm::vec3(glm::inverse(view * model) * e)), 1.0f)});
    }

    // A vertex seen through a camera, then rebuilt from its fragment.
    const glm::mat4 rebuildModel =
        glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(0.1f, -0.2f, 0.3f)), glm::vec3(0.5f));
    const glm::mat4 rebuildView = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -2.0f));
    const glm::mat4 rebuildProjection = glm::ortho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
    const glm::vec3 rebuilt(0.35f, 0.45f, 0.2f);
    const glm::vec4 rebuiltClip = rebuildProjection * rebuildView * rebuildModel * glm::vec4(rebuilt, 1.0f);
    const int rebuiltX = static_cast<int>((rebuiltClip.x + 1.0f) * 4.0f);
    const int rebuiltYFromTop = 7 - static_cast<int>((rebuiltClip.y + 1.0f) * 4.0f);

    std::vector<RendererTestPixel> fullTarget;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            fullTarget.push_back(
                {x, y,
                 glm::vec4((x + 0.5f) / 8.0f, (y + 0.5f) / 4.0f, rendererTestCentre(x, 8), -rendererTestCentre(y, 4))});

    const glm::vec3 randomNormal = rendererTestRandomNormal(dialectrandom::random2(0.5f, 0.0f));
    const Case cases[] = {
        {"fetchBaseGeometryAttributes of index 2 reads texels 36 to 53",
         [](RendererVertexShaderTest& t) {
             t.fetchProbe.data.resize(54, false);
             for (int k = 0; k < 54; ++k)
                 t.fetchProbe.data[static_cast<size_t>(k)] = static_cast<float>(k);
             t.fetchProbe.data.changed();
             t.fetchProbe.index.setValue(2, false);
             RendererTestDraw d = rendererTestDraw(&t.withoutGS, nullptr, &t.fetchProbe);
             d.vertices = {{{"position", 2}}, {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1}};
             d.primitive = graphics::PrimitiveType::triangles;
             d.width = 5;
             return d;
         },
         fetched, 0.0f},
        {"a seed of 1 seeds from the vertex number, any other from itself; both with the instance number",
         [=](RendererVertexShaderTest& t) {
             t.probe.field.setValue(2, false);
             RendererTestDraw d = rendererTestDraw(&t.withoutGS, nullptr, &t.probe);
             d.vertices = {{position, {"seed", 1}}, {x0, 0, 0, 1.0f, x1, 0, 0, 0.25f, x2, 0, 0, 1.0f}};
             d.width = 3;
             return d;
         },
         {{0, 0, {1, 1, dialectrandom::random2(0.0f, 0.0f), 1}},
          {1, 0, {1, 1, dialectrandom::random2(0.25f, 0.0f), 1}},
          {2, 0, {1, 1, dialectrandom::random2(2.0f, 0.0f), 1}}},
         0.0f},
        {"a zero normal takes the velocity's direction, or without velocity a unit normal of the seed",
         [=](RendererVertexShaderTest& t) {
             t.probe.field.setValue(3, false);
             RendererTestDraw d = rendererTestDraw(&t.withoutGS, nullptr, &t.probe);
             const float c[4] = {rendererTestCentre(0, 4), rendererTestCentre(1, 4), rendererTestCentre(2, 4),
                                 rendererTestCentre(3, 4)};
             // The last vertex has the seed of the first and another number.
             d.vertices = {{position, {"normal", 3}, {"velocity", 3}, {"seed", 1}},
                           {c[0], 0, 0, 0, 0, 0, 0, 0, 0, 0.5f, //
                            c[1], 0, 0, 0, 0, 0, 0, 3, 4, 0.5f, //
                            c[2], 0, 0, 0, 0, 1, 0, 0, 0, 0.5f, //
                            c[3], 0, 0, 0, 0, 0, 0, 0, 0, 0.5f}};
             d.width = 4;
             return d;
         },
         {{0, 0, glm::vec4(randomNormal, 1)},
          {1, 0, {0, 0.6f, 0.8f, 1}},
          {2, 0, {0, 0, 1, 1}},
          {3, 0, glm::vec4(randomNormal, 1)}},
         1e-5f},
        {"outside a camera the default window matrix puts (0, 0, 0) at clip (-1, 1)",
         [](RendererVertexShaderTest& t) {
             t.globals.window.setMatrix(rendererTestDefaultWindow);
             t.probe.field.setValue(0, false);
             RendererTestDraw d = rendererTestDraw(&t.withoutGS, nullptr, &t.probe);
             d.vertices = {{{"position", 3}}, {0, 0, 0}};
             d.width = 8;
             d.height = 8;
             d.pointSize = 2.0;
             return d;
         },
         {{0, 0, {-1, 1, 0, 1}}},
         0.0f},
        {"and a point of the unit square where the target has it",
         [](RendererVertexShaderTest& t) {
             t.globals.window.setMatrix(rendererTestDefaultWindow);
             t.probe.field.setValue(0, false);
             RendererTestDraw d = rendererTestDraw(&t.withoutGS, nullptr, &t.probe);
             d.vertices = {{{"position", 3}}, {4.5f / 8, 2.5f / 8, 0}};
             d.width = 8;
             d.height = 8;
             return d;
         },
         {{4, 2, {0.125f, 0.375f, 0, 1}}},
         1e-6f},
        {"a rotation of (1, 1, 1) reaches the geometry stage as none, other rotations and scales as they are",
         [=](RendererVertexShaderTest& t) {
             t.probe.field.setValue(1, false);
             RendererTestDraw d = rendererTestDraw(&t.withGS, &t.pointStage, &t.probe);
             d.vertices = {{position, {"rotation", 3}, {"scale", 3}},
                           {x0, 0, 0, 1, 1, 1, 2, 3, 4, x1, 0, 0, 0.5f, 0.25f, 0.125f, 1, 1, 1}};
             d.width = 3;
             return d;
         },
         {{0, 0, {0, 0, 0, 1}}, {1, 0, {0.5f, 0.25f, 0.125f, 1}}, {2, 0, {0, 0, 0, 0}}},
         0.0f},
        {"the scale reaches the geometry stage",
         [=](RendererVertexShaderTest& t) {
             t.probe.field.setValue(3, false);
             RendererTestDraw d = rendererTestDraw(&t.withGS, &t.pointStage, &t.probe);
             d.vertices = {{position, {"rotation", 3}, {"scale", 3}}, {x0, 0, 0, 1, 1, 1, 2, 3, 4}};
             d.width = 3;
             return d;
         },
         {{0, 0, {2, 3, 4, 1}}},
         0.0f},
        {"computeVertexReferential gives the camera's axes for kinds 2 and 5",
         [=](RendererVertexShaderTest& t) {
             t.globals.view.setMatrix(view);
             t.globals.model.setMatrix(model);
             RendererTestDraw d = rendererTestDraw(&t.withoutGS, nullptr, &t.referentialProbe);
             d.vertices = {{{"position", 2}}, {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1}};
             d.primitive = graphics::PrimitiveType::triangles;
             d.width = 6;
             return d;
         },
         axes, 1e-5f},
        {"RenderToUVVertexModifier puts the vertex at its texture coordinates with z 0",
         [](RendererVertexShaderTest& t) {
             t.withoutGS.vertexModifiers.add(&t.toUV, false, true);
             t.globals.model.setMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)));
             t.probe.field.setValue(0, false);
             RendererTestDraw d = rendererTestDraw(&t.withoutGS, nullptr, &t.probe);
             d.vertices = {{{"position", 3}, {"texCoord", 2}, {"normal", 3}},
                           {0.3f, 0.6f, 0.9f, 0.5625f, 0.6875f, 0, 0, 1}};
             d.width = 8;
             d.height = 8;
             return d;
         },
         {{6, 1, {0.5625f, 0.6875f, 0, 1}}},
         1e-6f},
        {"and keeps its texture coordinates",
         [](RendererVertexShaderTest& t) {
             t.withoutGS.vertexModifiers.add(&t.toUV, false, true);
             t.probe.field.setValue(2, false);
             RendererTestDraw d = rendererTestDraw(&t.withoutGS, nullptr, &t.probe);
             d.vertices = {{{"position", 3}, {"texCoord", 2}, {"seed", 1}}, {0.3f, 0.6f, 0.9f, 0.5625f, 0.6875f, 1.0f}};
             d.width = 8;
             d.height = 8;
             return d;
         },
         {{6, 1, {0.5625f, 0.6875f, dialectrandom::random2(0.0f, 0.0f), 1}}},
         1e-6f},
        {"and its normal",
         [](RendererVertexShaderTest& t) {
             t.withoutGS.vertexModifiers.add(&t.toUV, false, true);
             t.globals.model.setMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)));
             t.probe.field.setValue(3, false);
             RendererTestDraw d = rendererTestDraw(&t.withoutGS, nullptr, &t.probe);
             d.vertices = {{{"position", 3}, {"texCoord", 2}, {"normal", 3}},
                           {0.3f, 0.6f, 0.9f, 0.5625f, 0.6875f, 0, 0.6f, 0.8f}};
             d.width = 8;
             d.height = 8;
             return d;
         },
         {{6, 1, {0, 0.6f, 0.8f, 1}}},
         1e-6f},
        {"the world position in the colour",
         [](RendererVertexShaderTest& t) {
             t.withoutGS.vertexModifiers.add(&t.toUV, false, true);
             t.globals.model.setMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)));
             t.probe.field.setValue(1, false);
             RendererTestDraw d = rendererTestDraw(&t.withoutGS, nullptr, &t.probe);
             d.vertices = {{{"position", 3}, {"texCoord", 2}}, {0.3f, 0.6f, 0.9f, 0.5625f, 0.6875f}};
             d.width = 8;
             d.height = 8;
             return d;
         },
         {{6, 1, {1.3f, 2.6f, 3.9f, 1}}},
         1e-6f},
        {"Simple2dVertexShader puts (0, 0) at the top-left corner with texture coordinates (0, 0)",
         [](RendererVertexShaderTest& t) {
             RendererTestDraw d = rendererTestDraw(&t.simple2d, nullptr, &t.encoderProbe);
             d.vertices = {{{"position", 2}}, {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1}};
             d.primitive = graphics::PrimitiveType::triangles;
             d.width = 8;
             d.height = 4;
             return d;
         },
         fullTarget, 1e-6f},
        {"fragmentToVertexAttributes rebuilds the position of a vertex seen through a camera",
         [=](RendererVertexShaderTest& t) {
             t.globals.insideCamera.setValue(true);
             t.globals.model.setMatrix(rebuildModel);
             t.globals.view.setMatrix(rebuildView);
             t.globals.projection.setMatrix(rebuildProjection);
             t.rebuildProbe.field.setValue(0, false);
             RendererTestDraw d = rendererTestDraw(&t.withoutGS, nullptr, &t.rebuildProbe);
             d.vertices = {{{"position", 3}, {"texCoord", 2}}, {rebuilt.x, rebuilt.y, rebuilt.z, 0.25f, 0.75f}};
             d.width = 8;
             d.height = 8;
             return d;
         },
         {{rebuiltX, rebuiltYFromTop, glm::vec4(rebuilt, 1)}},
         1e-5f},
        {"and its texture coordinates",
         [=](RendererVertexShaderTest& t) {
             t.globals.insideCamera.setValue(true);
             t.globals.model.setMatrix(rebuildModel);
             t.globals.view.setMatrix(rebuildView);
             t.globals.projection.setMatrix(rebuildProjection);
             t.rebuildProbe.field.setValue(1, false);
             RendererTestDraw d = rendererTestDraw(&t.withoutGS, nullptr, &t.rebuildProbe);
             d.vertices = {{{"position", 3}, {"texCoord", 2}}, {rebuilt.x, rebuilt.y, rebuilt.z, 0.25f, 0.75f}};
             d.width = 8;
             d.height = 8;
             return d;
         },
         {{rebuiltX, rebuiltYFromTop, {0.25f, 0.75f, dialectrandom::random2(0.0f, 0.0f), 1}}},
         1e-6f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        globals.window.setMatrix(glm::mat4(1.0f));
        globals.projection.setMatrix(glm::mat4(1.0f));
        globals.view.setMatrix(glm::mat4(1.0f));
        globals.model.setMatrix(glm::mat4(1.0f));
        globals.insideCamera.setValue(false);
        withoutGS.vertexModifiers.clear(false);
        const RendererTestDraw d = c.prepare(*this);
        const auto pixels = draw(d);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(d.width * d.height));
        for (const RendererTestPixel& p : c.expected)
        {
            const glm::vec4 actual = pixels[static_cast<size_t>((d.height - 1 - p.yFromTop) * d.width + p.x)];
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(actual[k], p.value[k], c.tolerance)
                    << "pixel " << p.x << "," << p.yFromTop << " channel " << k;
        }
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

// With choices inlined a program reads the camera flag as the literal of its
// value at binding and keeps only the branch it takes (so the other branch's
// matrix is no uniform of it); the pictures are those of the flag read as a
// uniform, inside and outside the camera, and switching the flag between
// draws switches programs.
TEST_F(RendererVertexShaderTest, TheCameraFlagFixedInTheProgramDrawsWhatTheUniformFlagDraws)
{
    const glm::mat4 model = glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(-0.3f, 0.1f, 0.2f)), glm::vec3(0.8f));
    const glm::mat4 view = glm::translate(glm::mat4(1.0f), glm::vec3(0.1f, 0.0f, -2.0f));
    const glm::mat4 projection = glm::ortho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
    auto prepare = [&](bool insideCamera) {
        globals.window.setMatrix(rendererTestDefaultWindow);
        globals.model.setMatrix(model);
        globals.view.setMatrix(view);
        globals.projection.setMatrix(projection);
        globals.insideCamera.setValue(insideCamera);
        probe.field.setValue(0, false);
        RendererTestDraw d = rendererTestDraw(&withoutGS, nullptr, &probe);
        d.vertices = {{{"position", 3}},
                      {0.1f, 0.2f, 0.3f, 0.7f, 0.2f, 0.3f, 0.7f, 0.6f, 0.3f, //
                       0.1f, 0.2f, 0.3f, 0.7f, 0.6f, 0.3f, 0.1f, 0.6f, 0.3f}};
        d.primitive = graphics::PrimitiveType::triangles;
        d.width = 16;
        d.height = 16;
        return d;
    };
    const bool flags[] = {true, false, true};
    std::vector<glm::vec4> pictures[2][3];
    for (const bool inlined : {true, false})
    {
        configuration.inlineShaderChoices.setValue(inlined, false);
        const int programsBefore = context->getProgramManager().getNumKglslPrograms();
        for (size_t k = 0; k < 3; ++k)
        {
            SCOPED_TRACE(std::string(inlined ? "inlined, " : "uniform, ") + (flags[k] ? "inside" : "outside"));
            pictures[inlined ? 0 : 1][k] = draw(prepare(flags[k]));
            ASSERT_EQ(pictures[inlined ? 0 : 1][k].size(), 16u * 16u);
            const auto* bound = context->getProgramManager().getBoundKglslProgram();
            ASSERT_NE(bound, nullptr);
            // The branch not taken reads no uniform once the flag is fixed.
            EXPECT_EQ(bound->findUniform("globals.window") == nullptr, inlined && flags[k]);
            EXPECT_EQ(bound->findUniform("globals.modelViewProjectionWindow") == nullptr, inlined && !flags[k]);
            EXPECT_EQ(bound->findUniform("globals.insideCamera") == nullptr, inlined);
            const juce::String text = generateStage(withoutGS, kglsl::VertexStage, false);
            EXPECT_EQ(text.contains("globals.window"), !inlined || !flags[k]) << text;
            EXPECT_EQ(text.contains("globals.modelViewProjectionWindow"), !inlined || flags[k]) << text;
        }
        EXPECT_EQ(context->getProgramManager().getNumKglslPrograms() - programsBefore, inlined ? 2 : 1)
            << "one program per value of the flag, only when it is fixed";
    }
    for (size_t k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        int covered = 0;
        for (size_t i = 0; i < pictures[0][k].size(); ++i)
        {
            EXPECT_EQ(pictures[0][k][i], pictures[1][k][i]) << "pixel " << i;
            covered += pictures[0][k][i].w > 0.0f ? 1 : 0;
        }
        EXPECT_GT(covered, 0);
        EXPECT_EQ(pictures[0][k], pictures[0][flags[k] ? 0 : 1]);
    }
    EXPECT_NE(pictures[0][0], pictures[0][1]) << "the camera moves the quad";
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

// The vertex stage's outputs captured by a transform feedback, through the
// same binding the renderer's capture passes use (no fragment stage).
TEST_F(RendererVertexShaderTest, ACaptureTakesTheVertexStageOutputsNamedByTheArray)
{
    qix::BufferArray captureArrays;
    qix::BufferLayout clip(4, qix::BufferComponentType::float32, 0, 0);
    clip.setName("position", false);
    qix::BufferLayout texCoord(2, qix::BufferComponentType::float32, 0, 0);
    texCoord.setName("texCoord", false);
    captureArrays.addBuffer(clip, true);
    captureArrays.addBuffer(texCoord, true);
    qix::Ref<qix::Float32Buffer> captureBuffer(new qix::Float32Buffer());
    captureBuffer->resize(4 * 6, false);
    captureBuffer->changed();
    ASSERT_TRUE(captureArrays.setBuffer(captureBuffer.get()));
    graphics::TransformFeedback feedback;
    feedback.bufferArray.set(&captureArrays, false);

    globals.window.setMatrix(rendererTestDefaultWindow);
    globals.updateDerivedMatrices();
    bool changed = false;
    ASSERT_TRUE(context->bindShaderProgram(&withoutGS, nullptr, nullptr, &feedback, &globals, changed))
        << reports.joinIntoString("\n");
    Arrays vertices({{{"position", 3}, {"texCoord", 2}}, {0, 0, 0, 0.25f, 0.5f, 1, 0.5f, 0, 0.75f, 1}});
    ASSERT_TRUE(context->beginTransformFeedback(&feedback, graphics::GeometryType::points, false));
    EXPECT_TRUE(context->drawArrays(&vertices.arrays, graphics::PrimitiveType::points, 0, 2));
    ASSERT_TRUE(context->endTransformFeedback(&feedback));
    uint64_t generated = 0, written = 0;
    ASSERT_TRUE(context->getTransformFeedbackPrimitiveCounts(&feedback, generated, written));
    EXPECT_EQ(written, 2u);

    auto gpu = context->getBufferManager().getBuffer(captureBuffer.get(), "<TransformFeedback>",
                                                     graphics::BufferType::transformFeedback,
                                                     graphics::BufferUsage::dynamicCopy);
    ASSERT_NE(gpu, nullptr);
    float values[12] = {};
    gl->bindBuffer(GL_COPY_READ_BUFFER, gpu->getGLName());
    if (const void* mapped = gl->mapBufferRange(GL_COPY_READ_BUFFER, 0, sizeof values, GL_MAP_READ_BIT))
    {
        std::memcpy(values, mapped, sizeof values);
        gl->unmapBuffer(GL_COPY_READ_BUFFER);
    }
    gl->bindBuffer(GL_COPY_READ_BUFFER, 0);
    const float expected[12] = {-1, 1, 0, 1, 0.25f, 0.5f, 1, 0, 0, 1, 0.75f, 1};
    for (int k = 0; k < 12; ++k)
        EXPECT_FLOAT_EQ(values[k], expected[k]) << k;
    release(vertices);
    context->releaseBuffer(captureBuffer.get());
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
