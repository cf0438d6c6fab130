// A 500,000-triangle mesh recorded on the graphics card by the compute
// modifier and the recording drawn, once a frame, into a 1920 x 1080 target;
// against the same recording and draw written by hand in OpenGL with the
// very programs the renderer linked (the pass-through geometry stage, the
// draw's colour; their uniforms as the renderer left them), over vertex
// arrays and a capture of its own (glBeginTransformFeedback,
// glDrawTransformFeedback). Every frame ends with glFinish; the ratio within
// one run is what counts (goal: within 1.2 times).
//
// And smooth normals rebuilt for a mesh of 100,000 positions, once a frame:
// the recomputation pass summing the face frames into a float target by
// additive blending, then the mesh drawn through the apply modifier into a
// 1920 x 1080 target; against the same two passes by hand in OpenGL with the
// programs and blending the renderer used (goal: within 1.3 times).
//
//   xvfb-run -a taskset -c 7 build/bench/bench/PluginsNodeModifier_bench --benchmark_filter=Capture
#include "KavelSDKGraphics/GraphicsBenchHost.h"
#include "common/SharedLibraries.h"

#include <Plugins/Node/Modifier/Utility/ComputeNodeModifier.h>
#include <Plugins/Node/Modifier/Utility/NormalsModifiers.h>
#include <Plugins/Node/NodeLibrary.h>

#include <KavelSDK/Engine/RenderingShaderInterface.h>
#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>
#include <KavelSDK/Graphics/Geometry/DecoratorGeometry.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <graphics/GraphicsEnumerations.h>
#include <graphics/KglslProgramInstance.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr int captureBenchWidth = 1920;
constexpr int captureBenchHeight = 1080;
constexpr int captureBenchTriangles = 500000;
constexpr int captureBenchVertices = 3 * captureBenchTriangles;

class CaptureBenchService : public qix::Service
{
public:
    CaptureBenchService() : qix::Service("rendering") {}

    qix::OwnedPointer<kavel::GraphicsStandardResources> standardResources;

    QIX_CLASS(CaptureBenchService, qix::Service, .members = {{QIX_MEMBER(standardResources)}})
};

// The mesh's triangles only: its vertices are not recorded as points too.
class CaptureBenchTriangles : public kavel::DecoratorGeometry
{
public:
    bool hasProperty(int32_t property) override { return property == kavel::GeometryProperty::triangles; }

    QIX_CLASS(CaptureBenchTriangles, DecoratorGeometry)
};

// Notes the program that drew its geometry, while the draw's vertex
// modifiers are pushed.
class CaptureBenchProgramProbe : public kavel::DecoratorGeometry
{
public:
    bool render(kavel::GraphicsRenderer& renderer, int32_t geometryType, int instanceCount) override
    {
        const bool drawn = DecoratorGeometry::render(renderer, geometryType, instanceCount);
        if (entryPoints != nullptr && program != nullptr)
            entryPoints->GetIntegerv(GL_CURRENT_PROGRAM, program);
        return drawn;
    }

    const graphics::GLEntryPoints* entryPoints = nullptr;
    GLint* program = nullptr;

    QIX_CLASS(CaptureBenchProgramProbe, DecoratorGeometry)
};

// The fragment's frame as its colour: the rebuilt normals reach the pixels.
class CaptureBenchFrameColour : public kavel::FragmentColorShader
{
    QIX_CLASS(CaptureBenchFrameColour, FragmentColorShader,
              .attributes = {{"shaderSourceCode", "\"#include \\\"FragmentColorShader.kglsl\\\"\n"
                                                  "struct CaptureBenchFrameColour : FragmentColorShader\n"
                                                  "{\n"
                                                  "    vec4 compute(FragmentAttributes attributes)\n"
                                                  "    {\n"
                                                  "        return vec4(abs(attributes.orientation * vec3(1.0)), 1.0);\n"
                                                  "    }\n"
                                                  "};\n\""}})
};

// The benchmark's classes, then the node plug-in unless another host of
// the program has declared it.
class CaptureBenchLibrary : public qix::Library
{
public:
    CaptureBenchLibrary()
    {
        declare<CaptureBenchService>();
        declare<CaptureBenchTriangles>();
        declare<CaptureBenchProgramProbe>();
        declare<CaptureBenchFrameColour>();
        benchlibraries::addLibraryOnce(*this, "ColorizeFunctionNodeModifier", [] {
            kavel::PluginLibrary* node = kavel::createNodeLibrary();
            node->initialize();
            return node;
        });
    }
    juce::String getName() const override { return "CaptureBench"; }
};

// Small triangles over the whole target, in window coordinates.
glm::vec3 captureBenchPosition(int k)
{
    const int triangle = k / 3;
    const float x = static_cast<float>(triangle % 1000) / 1000.0f;
    const float y = static_cast<float>(triangle / 1000) / 500.0f;
    const int corner = k % 3;
    return {x + (corner == 1 ? 0.001f : 0.0f), y + (corner == 2 ? 0.002f : 0.0f), 0.0f};
}

struct CaptureBenchContext : graphicsbench::RenderingBenchHost<CaptureBenchService>
{
    CaptureBenchContext() : RenderingBenchHost(new CaptureBenchLibrary(), "capture bench")
    {
        if (context == nullptr)
            return;
        mesh.addPrimitive("triangles", graphics::PrimitiveType::triangles, captureBenchVertices);
        for (int k = 0; k < captureBenchVertices; ++k)
            mesh.addIndex(mesh.addVertex(captureBenchPosition(k), {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f}));
        mesh.endPrimitive();
        triangles.geometry.set(&mesh, false);
    }

    ~CaptureBenchContext()
    {
        if (context == nullptr)
            return;
        graphics::NativeGraphicsContextScope scope(system->getNativeContextManager(), window->getNativeContext());
        mesh.releaseGraphicsResources(*context);
    }

    kavel::OwnedBufferArrayGeometry mesh;
    CaptureBenchTriangles triangles;
};

void configureCaptureBenchTarget(CaptureBenchContext& d, kavel::FrameBufferRenderer& target)
{
    kavel::RenderingQuality quality;
    quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
    target.configure(quality, {captureBenchWidth, captureBenchHeight}, true, false);
    target.initialize(d.context.get(), nullptr, "capture bench", false);
}

// One frame: the modifier records the mesh, the recording is drawn; the
// programs bound for the recording and the draw are noted when asked for.
bool captureBenchFrame(CaptureBenchContext& d, kavel::FrameBufferRenderer& target, kavel::ComputeNodeModifier& compute,
                       int64_t frame, juce::String& message, GLint* passProgram = nullptr, GLint* drawProgram = nullptr)
{
    d.context->beginFrame({}, static_cast<uint64_t>(frame));
    if (!target.bindFrameBuffer())
    {
        message = "no frame buffer";
        return false;
    }
    d.context->resetRenderState();
    target.beginRender({0.0f, 0.0f, 0.0f, 0.0f}, false);
    kavel::ConcreteGraphicsRenderer& renderer = *target.renderer;
    const graphics::GLEntryPoints& gl = d.gl->getEntryPoints();
    kavel::Geometry* computed = compute.applyToGeometry(renderer, d.triangles, nullptr);
    if (computed == nullptr || compute.getLastError().isNotEmpty())
    {
        message = compute.getLastError();
        return false;
    }
    if (passProgram != nullptr)
        gl.GetIntegerv(GL_CURRENT_PROGRAM, passProgram);
    if (renderer.beginDraw(*renderer.getStandardResources()->getUniformColorShader(glm::vec4(1.0f)), nullptr))
    {
        computed->render(renderer, graphics::GeometryType::triangles, 1);
        renderer.endDraw();
    }
    if (drawProgram != nullptr)
        gl.GetIntegerv(GL_CURRENT_PROGRAM, drawProgram);
    target.endRender(frame);
    d.gl->finish();
    return true;
}

void BM_CaptureThroughTheComputeModifier(benchmark::State& state)
{
    CaptureBenchContext& d = graphicsbench::getHost<CaptureBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    kavel::ComputeNodeModifier compute;
    {
        kavel::FrameBufferRenderer target;
        configureCaptureBenchTarget(d, target);
        int64_t frame = 1;
        for (auto _ : state)
        {
            juce::String message;
            if (!captureBenchFrame(d, target, compute, frame++, message))
            {
                state.SkipWithError(message.toRawUTF8());
                break;
            }
        }
        kavel::IdentityTrianglesRenderedGeometry* recording = compute.getComputedGeometry().getTrianglesGeometry();
        if (recording == nullptr || recording->getNumRenderedVertices(*d.context) != captureBenchVertices)
            state.SkipWithError("the recording did not write every vertex");
    }
    compute.getComputedGeometry().releaseGraphicsResources(*d.context);
    state.counters["triangles/frame"] = captureBenchTriangles;
}

// The input vertices, interleaved: position, normal and texture coordinates.
std::vector<float> captureBenchVertexData()
{
    std::vector<float> vertices;
    vertices.reserve(static_cast<size_t>(8 * captureBenchVertices));
    for (int k = 0; k < captureBenchVertices; ++k)
    {
        const glm::vec3 p = captureBenchPosition(k);
        vertices.insert(vertices.end(), {p.x, p.y, p.z, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f});
    }
    return vertices;
}

void BM_CaptureStraightToOpenGLWithTheRenderersPrograms(benchmark::State& state)
{
    CaptureBenchContext& d = graphicsbench::getHost<CaptureBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    // One frame through the modifier links the programs and leaves their
    // uniforms set; the renderer's own objects go with it.
    GLint pass = 0, draw = 0;
    {
        kavel::ComputeNodeModifier compute;
        kavel::FrameBufferRenderer target;
        configureCaptureBenchTarget(d, target);
        juce::String message;
        const bool rendered = captureBenchFrame(d, target, compute, 1, message, &pass, &draw);
        compute.getComputedGeometry().releaseGraphicsResources(*d.context);
        if (!rendered)
        {
            state.SkipWithError(message.toRawUTF8());
            return;
        }
    }
    GLint captured = 0;
    if (pass != 0)
        d.gl->getProgramiv(static_cast<GLuint>(pass), GL_TRANSFORM_FEEDBACK_VARYINGS, &captured);
    if (pass == 0 || draw == 0 || pass == draw || captured != 6)
    {
        state.SkipWithError("the renderer's recording and draw programs were not found");
        return;
    }
    graphicsbench::RawGLObjects objects(*d.gl);
    graphics::GLFunctions& functions = objects.functions;
    const graphics::GLEntryPoints& gl = objects.gl;
    // At the locations of the renderer's shader interface.
    const std::vector<float> vertices = captureBenchVertexData();
    const GLuint inputArray = objects.makeVertexArray(vertices.data(), vertices.size() * sizeof(float), 32,
                                                      {{0, 3, 0}, {1, 3, 12}, {3, 2, 24}});
    const GLuint records = objects.makeBuffer();
    gl.BindBuffer(GL_ARRAY_BUFFER, records);
    gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr{72} * captureBenchVertices, nullptr, GL_STREAM_DRAW);
    GLuint recordArray = 0;
    gl.GenVertexArrays(1, &recordArray);
    gl.BindVertexArray(recordArray);
    for (const graphicsbench::RawGLObjects::Attribute& attribute :
         {graphicsbench::RawGLObjects::Attribute{0, 3, 0}, {3, 2, 12}, {2, 4, 20}, {1, 3, 36}, {7, 3, 48}, {8, 3, 60}})
    {
        gl.EnableVertexAttribArray(attribute.location);
        gl.VertexAttribPointer(attribute.location, attribute.components, GL_FLOAT, GL_FALSE, 72,
                               reinterpret_cast<const void*>(attribute.offset));
    }
    gl.BindVertexArray(0);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    GLuint feedback = 0, query = 0;
    functions.genTransformFeedbacks(1, &feedback);
    functions.genQueries(1, &query);
    const GLuint framebuffer =
        objects.makeColorTarget(captureBenchWidth, captureBenchHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE).framebuffer;
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_BLEND);
    GLuint64 written = 0;
    for (auto _ : state)
    {
        gl.Enable(GL_RASTERIZER_DISCARD);
        gl.UseProgram(static_cast<GLuint>(pass));
        gl.BindTransformFeedback(GL_TRANSFORM_FEEDBACK, feedback);
        functions.bindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, records);
        functions.beginQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, query);
        functions.beginTransformFeedback(GL_TRIANGLES);
        gl.BindVertexArray(inputArray);
        gl.DrawArrays(GL_TRIANGLES, 0, captureBenchVertices);
        functions.endTransformFeedback();
        functions.endQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
        gl.BindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
        gl.Disable(GL_RASTERIZER_DISCARD);
        functions.getQueryObjectui64v(query, GL_QUERY_RESULT, &written);

        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.Viewport(0, 0, captureBenchWidth, captureBenchHeight);
        gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        gl.UseProgram(static_cast<GLuint>(draw));
        gl.BindVertexArray(recordArray);
        functions.drawTransformFeedback(GL_TRIANGLES, feedback);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    }
    gl.BindVertexArray(0);
    gl.DeleteVertexArrays(1, &recordArray);
    functions.deleteTransformFeedbacks(1, &feedback);
    functions.deleteQueries(1, &query);
    if (written != static_cast<GLuint64>(captureBenchTriangles))
        state.SkipWithError("the recording did not write every triangle");
    state.counters["triangles/frame"] = captureBenchTriangles;
}

// --- normals ------------------------------------------------------------------------------------------

constexpr int normalsBenchColumns = 400;
constexpr int normalsBenchRows = 250;
constexpr int normalsBenchPositions = normalsBenchColumns * normalsBenchRows;
// Three texels a position in a square target.
const int normalsBenchSide = static_cast<int>(std::ceil(std::sqrt(3.0 * normalsBenchPositions)));

// A rippled grid over the target: its triangles' indices.
std::vector<uint32_t> normalsBenchIndices()
{
    std::vector<uint32_t> indices;
    for (int row = 0; row + 1 < normalsBenchRows; ++row)
        for (int column = 0; column + 1 < normalsBenchColumns; ++column)
        {
            const auto at = [](int c, int r) { return static_cast<uint32_t>(r * normalsBenchColumns + c); };
            indices.insert(indices.end(), {at(column, row), at(column + 1, row), at(column + 1, row + 1),
                                           at(column, row), at(column + 1, row + 1), at(column, row + 1)});
        }
    return indices;
}

glm::vec3 normalsBenchPosition(int k)
{
    const float u = static_cast<float>(k % normalsBenchColumns) / (normalsBenchColumns - 1);
    const float v = static_cast<float>(k / normalsBenchColumns) / (normalsBenchRows - 1);
    return {u, v, 0.05f * std::sin(20.0f * u) * std::cos(12.0f * v)};
}

struct NormalsBenchSetup
{
    explicit NormalsBenchSetup(CaptureBenchContext& d)
    {
        const std::vector<uint32_t> indices = normalsBenchIndices();
        for (int k = 0; k < normalsBenchPositions; ++k)
        {
            const glm::vec3 p = normalsBenchPosition(k);
            mesh.addVertex(p, {0.0f, 0.0f, 1.0f}, {p.x, p.y});
        }
        mesh.addPrimitive("triangles", graphics::PrimitiveType::triangles, indices.size());
        for (const uint32_t i : indices)
            mesh.addIndex(i);
        mesh.endPrimitive();
        recompute.geometry.set(&mesh, false);
        recompute.outputResolution.width.setValue(normalsBenchSide, false);
        recompute.outputResolution.height.setValue(normalsBenchSide, false);
        apply.geometry.set(&mesh, false);
        probe.geometry.set(&mesh, false);
        applied.geometry.set(&probe, false);
        applied.modifier.set(&apply, false);
        kavel::RenderingQuality quality;
        quality.pixelType.setValue(graphics::PixelType::hdr32Bits);
        sums.configure(quality, {static_cast<float>(normalsBenchSide), static_cast<float>(normalsBenchSide)}, true,
                       false);
        sums.initialize(d.context.get(), nullptr, "normals bench sums", false);
        configureCaptureBenchTarget(d, target);
    }

    kavel::OwnedBufferArrayGeometry mesh;
    kavel::RecomputeNormalsGeometryShader recompute;
    kavel::ApplyNormalsVertexModifier apply;
    CaptureBenchProgramProbe probe;
    kavel::VertexModifiedGeometry applied;
    kavel::ColorAttributesFragmentColorShader vertexColour;
    CaptureBenchFrameColour frameColour;
    kavel::FrameBufferRenderer sums;
    kavel::FrameBufferRenderer target;
};

// What the renderer's frame used, for the frames by hand.
struct NormalsBenchState
{
    GLint recomputeProgram = 0;
    GLint drawProgram = 0;
    GLint blend[4] = {0, 0, 0, 0};
};

// The texture unit the renderer gave the draw program's one 2D sampler (the
// sums), from the graphics library's table of the program's uniforms: the
// renderer sets its units once, so the raw side reads the sums where the
// renderer's own frames do and never moves them. -1 when there is not exactly
// one.
GLint findSumsUnit(graphics::GLFunctions& functions, GLuint program)
{
    const graphics::KglslProgramInstance uniforms(std::make_shared<graphics::GLProgram>(program, 0, false), functions);
    GLint found = -1;
    int samplers = 0;
    for (const graphics::KglslProgramInstance::Uniform& uniform : uniforms.getUniforms())
        if (uniform.type == GL_SAMPLER_2D && uniform.textureUnit >= 0)
        {
            ++samplers;
            found = uniform.textureUnit;
        }
    return samplers == 1 ? found : -1;
}

// The frame in the frame buffer bound, as RGBA bytes.
std::vector<uint8_t> readNormalsBenchFrame(const graphics::GLEntryPoints& gl)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(captureBenchWidth) * captureBenchHeight * 4);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, captureBenchWidth, captureBenchHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Whether the hand-written frame shows the modifiers' and, on most of the
// pixels drawn, a normal facing the viewer (its z, drawn blue, at least 0.5):
// sums that added nothing would leave both frames black alike.
bool normalsBenchFramesAgree(benchmark::State& state, const std::vector<uint8_t>& byTheModifiers,
                             const std::vector<uint8_t>& byHand)
{
    if (!graphicsbench::framesAgree(state, byTheModifiers, byHand, 0.0, "the modifiers'"))
        return false;
    size_t drawn = 0;
    size_t facing = 0;
    for (size_t i = 0; i + 3 < byHand.size(); i += 4)
    {
        if (byHand[i + 3] == 0)
            continue;
        ++drawn;
        facing += byHand[i + 2] >= 128 ? 1 : 0;
    }
    state.counters["drawn pixels"] = static_cast<double>(drawn);
    state.counters["facing pixels"] = static_cast<double>(facing);
    if (drawn == 0 || facing * 2 < drawn)
    {
        state.SkipWithError(("of " + std::to_string(drawn) + " pixels drawn, " + std::to_string(facing)
                             + " show a normal facing the viewer")
                                .c_str());
        return false;
    }
    return true;
}

bool normalsBenchFrame(CaptureBenchContext& d, NormalsBenchSetup& s, int64_t frame, juce::String& message,
                       NormalsBenchState* noted = nullptr)
{
    d.context->beginFrame({}, static_cast<uint64_t>(frame));
    const graphics::GLEntryPoints& gl = d.gl->getEntryPoints();
    if (!s.sums.bindFrameBuffer())
    {
        message = "no float target";
        return false;
    }
    d.context->resetRenderState();
    s.sums.beginRender({0.0f, 0.0f, 0.0f, 0.0f}, false);
    kavel::ConcreteGraphicsRenderer& first = *s.sums.renderer;
    first.pushBlendingMode(kavel::BlendingMode::linearDodge);
    const bool prepared = s.mesh.prepareRender(first, graphics::GeometryType::triangles, false, message);
    const bool began = prepared && first.beginDraw(s.vertexColour, &s.recompute);
    if (began)
    {
        s.mesh.render(first, graphics::GeometryType::triangles, 1);
        if (noted != nullptr)
        {
            gl.GetIntegerv(GL_CURRENT_PROGRAM, &noted->recomputeProgram);
            gl.GetIntegerv(GL_BLEND_SRC_RGB, &noted->blend[0]);
            gl.GetIntegerv(GL_BLEND_DST_RGB, &noted->blend[1]);
            gl.GetIntegerv(GL_BLEND_SRC_ALPHA, &noted->blend[2]);
            gl.GetIntegerv(GL_BLEND_DST_ALPHA, &noted->blend[3]);
        }
        first.endDraw();
    }
    first.popBlendingMode();
    kavel::Sampler2dTexture* normals = s.sums.endRenderToTexture(frame);
    if (!began || normals == nullptr)
    {
        message = "the recomputation did not run";
        return false;
    }
    s.apply.normals.set(&normals->sampler, false);
    if (!s.target.bindFrameBuffer())
    {
        message = "no frame buffer";
        return false;
    }
    s.target.beginRender({0.0f, 0.0f, 0.0f, 0.0f}, false);
    kavel::ConcreteGraphicsRenderer& second = *s.target.renderer;
    s.probe.entryPoints = &gl;
    s.probe.program = noted != nullptr ? &noted->drawProgram : nullptr;
    if (second.beginDraw(s.frameColour, nullptr))
    {
        s.applied.render(second, graphics::GeometryType::triangles, 1);
        second.endDraw();
    }
    s.target.endRender(frame);
    d.gl->finish();
    return true;
}

void BM_NormalsThroughTheModifiers(benchmark::State& state)
{
    CaptureBenchContext& d = graphicsbench::getHost<CaptureBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    {
        NormalsBenchSetup s(d);
        int64_t frame = 1;
        for (auto _ : state)
        {
            juce::String message;
            if (!normalsBenchFrame(d, s, frame++, message))
            {
                state.SkipWithError(message.toRawUTF8());
                break;
            }
        }
        s.mesh.releaseGraphicsResources(*d.context);
    }
    state.counters["positions"] = normalsBenchPositions;
}

void BM_NormalsStraightToOpenGLWithTheRenderersPrograms(benchmark::State& state)
{
    CaptureBenchContext& d = graphicsbench::getHost<CaptureBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    NormalsBenchSetup s(d);
    NormalsBenchState noted;
    juce::String message;
    const bool framed = normalsBenchFrame(d, s, 1, message, &noted);
    if (!framed)
    {
        s.mesh.releaseGraphicsResources(*d.context);
        state.SkipWithError(message.toRawUTF8());
        return;
    }
    // The modifiers' frame, to hold the hand-written one against.
    std::vector<uint8_t> byTheModifiers;
    if (s.target.bindFrameBuffer())
        byTheModifiers = readNormalsBenchFrame(d.gl->getEntryPoints());
    const GLint sumsUnit = noted.drawProgram != 0 ? findSumsUnit(*d.gl, static_cast<GLuint>(noted.drawProgram)) : -1;
    if (noted.recomputeProgram == 0 || noted.drawProgram == 0 || sumsUnit < 0)
    {
        s.mesh.releaseGraphicsResources(*d.context);
        const juce::String why = "the renderer's programs were not found: " + juce::String(noted.recomputeProgram) + " "
                                 + juce::String(noted.drawProgram) + " " + juce::String(sumsUnit);
        state.SkipWithError(why.toRawUTF8());
        return;
    }
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    std::vector<float> vertices;
    for (int k = 0; k < normalsBenchPositions; ++k)
    {
        const glm::vec3 p = normalsBenchPosition(k);
        vertices.insert(vertices.end(), {p.x, p.y, p.z, 0.0f, 0.0f, 1.0f, p.x, p.y});
    }
    const std::vector<uint32_t> indices = normalsBenchIndices();
    // At the locations of the renderer's shader interface.
    const GLuint meshArray = objects.makeVertexArray(vertices.data(), vertices.size() * sizeof(float), 32,
                                                     {{0, 3, 0}, {1, 3, 12}, {3, 2, 24}});
    const GLuint elements = objects.makeBuffer();
    gl.BindVertexArray(meshArray);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                  GL_STATIC_DRAW);
    gl.BindVertexArray(0);
    const auto sums = objects.makeColorTarget(normalsBenchSide, normalsBenchSide, GL_RGBA32F, GL_RGBA, GL_FLOAT);
    const GLuint framebuffer =
        objects.makeColorTarget(captureBenchWidth, captureBenchHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE).framebuffer;
    const auto count = static_cast<GLsizei>(indices.size());
    gl.Disable(GL_DEPTH_TEST);
    for (auto _ : state)
    {
        gl.BindFramebuffer(GL_FRAMEBUFFER, sums.framebuffer);
        gl.Viewport(0, 0, normalsBenchSide, normalsBenchSide);
        gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        gl.Enable(GL_BLEND);
        gl.BlendFuncSeparate(static_cast<GLenum>(noted.blend[0]), static_cast<GLenum>(noted.blend[1]),
                             static_cast<GLenum>(noted.blend[2]), static_cast<GLenum>(noted.blend[3]));
        gl.UseProgram(static_cast<GLuint>(noted.recomputeProgram));
        gl.BindVertexArray(meshArray);
        gl.DrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
        gl.Disable(GL_BLEND);

        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.Viewport(0, 0, captureBenchWidth, captureBenchHeight);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        gl.UseProgram(static_cast<GLuint>(noted.drawProgram));
        gl.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + sumsUnit));
        gl.BindSampler(static_cast<GLuint>(sumsUnit), 0);
        gl.BindTexture(GL_TEXTURE_2D, sums.texture);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.DrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    }
    gl.BindVertexArray(0);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    const std::vector<uint8_t> byHand = readNormalsBenchFrame(gl);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    s.mesh.releaseGraphicsResources(*d.context);
    state.counters["positions"] = normalsBenchPositions;
    normalsBenchFramesAgree(state, byTheModifiers, byHand);
}

BENCHMARK(BM_CaptureThroughTheComputeModifier)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CaptureStraightToOpenGLWithTheRenderersPrograms)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_NormalsThroughTheModifiers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_NormalsStraightToOpenGLWithTheRenderersPrograms)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
} // namespace
