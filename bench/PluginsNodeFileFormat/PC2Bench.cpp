// A generated point cache of 100,000 points over 84 samples (100.8 MB of
// positions), in one run:
//   - PC2ReaderLoad: the reader's load of the file into a PC2 content (the
//     header's checks, one buffer of the declared floats, one read);
//   - PlainReadIntoVector: the same file's bytes after its header read with
//     one read call into a std::vector<float> of the same count (the
//     baseline).
// Goal: the reader within 1.2x of the baseline.
//
// And one frame of a point cache of 25 samples played over an OBJ grid of
// 100,000 positions (596,106 vertices, one a triangle corner), on the GPU
// benchmarks' host, in one run:
//   - PointCacheFrameThroughTheAnimation: the point-cache animation's frame
//     (the cache's two samples around the transport's time fetched and
//     mixed for every vertex, the normals pass summing the moved faces'
//     frames into its half-float target by additive blending), then the
//     mesh drawn with the rebuilt normals into a 1920 x 1080 target;
//   - PointCacheFrameStraightToOpenGL: the same two passes written by hand
//     in OpenGL with the very programs the renderer linked (their uniforms
//     as the renderer left them, the transport's time set by hand), over
//     vertex arrays, buffer textures and targets of its own (the baseline).
// Both move the transport every frame and end it with glFinish; the frame by
// hand is checked once against the animation's, pixel for pixel. Goal: the
// animation within 1.3x of the baseline.
//
//   taskset -c 7 build/bench/bench/PluginsNodeFileFormat_bench --benchmark_filter=PC2Reader\|Plain
//   xvfb-run -a taskset -c 7 build/bench/bench/PluginsNodeFileFormat_bench --benchmark_filter=PointCacheFrame
#include "KavelSDKGraphics/GraphicsBenchHost.h"
#include "common/SharedLibraries.h"

#include <Plugins/Node/FileFormat/ObjFileFormat.h>
#include <Plugins/Node/FileFormat/PC2File.h>
#include <Plugins/Node/Generator/Animation/ReferencedPC2FileNodeGeneratorAnimation.h>
#include <Plugins/Node/NodeLibrary.h>

#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Engine/LocalElementObjectSpace.h>
#include <KavelSDK/Engine/RenderingContext.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <graphics/GLProgramManager.h>
#include <graphics/GraphicsEnumerations.h>
#include <graphics/KglslProgramInstance.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int32_t pc2BenchPoints = 100000;
constexpr int32_t pc2BenchSamples = 84;
constexpr int64_t pc2BenchFloats = int64_t{3} * pc2BenchPoints * pc2BenchSamples;

void appendBenchInt(std::string& bytes, int32_t value)
{
    const auto u = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((u >> shift) & 0xff);
}

struct PC2BenchHost
{
    PC2BenchHost()
        : file(juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("kavel-pc2-bench-" + juce::String::toHexString(juce::Random().nextInt64()) + ".pc2"))
    {
        // The program's other hosts may have declared it already.
        benchlibraries::declareObjectLibraryOnce();
        std::string header("POINTCACHE2", 12);
        appendBenchInt(header, 1);
        appendBenchInt(header, pc2BenchPoints);
        appendBenchInt(header, 0);
        const float rate = 1.0f;
        int32_t rateBits = 0;
        std::memcpy(&rateBits, &rate, 4);
        appendBenchInt(header, rateBits);
        appendBenchInt(header, pc2BenchSamples);
        std::vector<float> floats(static_cast<size_t>(pc2BenchFloats));
        for (size_t i = 0; i < floats.size(); ++i)
            floats[i] = static_cast<float>(i % 4099) * 0.25f;
        juce::FileOutputStream out(file);
        if (!out.openedOk() || !out.write(header.data(), header.size())
            || !out.write(floats.data(), floats.size() * sizeof(float)))
            std::abort();
    }
    ~PC2BenchHost() { file.deleteFile(); }

    juce::File file;
};

PC2BenchHost& pc2BenchHost()
{
    static PC2BenchHost made;
    return made;
}

void PC2ReaderLoad(benchmark::State& state)
{
    const juce::File& file = pc2BenchHost().file;
    for (auto _ : state)
    {
        auto content = std::make_unique<kavel::PC2FileContent>();
        juce::String message;
        if (!content->loadFromFile(file, message) || message.isNotEmpty()
            || static_cast<int64_t>(content->positions.getNumElements()) != pc2BenchFloats)
        {
            state.SkipWithError("the cache did not load whole");
            break;
        }
        benchmark::DoNotOptimize(content->positions.getData());
    }
    state.SetBytesProcessed(state.iterations() * pc2BenchFloats * 4);
}

void PlainReadIntoVector(benchmark::State& state)
{
    const juce::File& file = pc2BenchHost().file;
    for (auto _ : state)
    {
        juce::FileInputStream in(file);
        if (!in.openedOk() || !in.setPosition(32))
        {
            state.SkipWithError("no file");
            break;
        }
        std::vector<float> floats(static_cast<size_t>(pc2BenchFloats));
        const int64_t bytes = pc2BenchFloats * 4;
        if (in.read(floats.data(), static_cast<int>(bytes)) != bytes)
        {
            state.SkipWithError("short read");
            break;
        }
        benchmark::DoNotOptimize(floats.data());
    }
    state.SetBytesProcessed(state.iterations() * pc2BenchFloats * 4);
}

// --- one frame of an animation ----------------------------------------------------------------------

constexpr int pc2FrameColumns = 400;
constexpr int pc2FrameRows = 250;
constexpr int pc2FramePoints = pc2FrameColumns * pc2FrameRows;
constexpr int pc2FrameSamples = 25;
constexpr int pc2FrameWidth = 1920;
constexpr int pc2FrameHeight = 1080;

// Point v of sample k: the grid over the target, rippled in depth by a wave
// that travels with the samples and drifting along x.
glm::vec3 pc2FramePosition(int v, int k)
{
    const float u = static_cast<float>(v % pc2FrameColumns) / (pc2FrameColumns - 1);
    const float w = static_cast<float>(v / pc2FrameColumns) / (pc2FrameRows - 1);
    return {0.05f + 0.9f * u + 0.002f * static_cast<float>(k), 0.05f + 0.9f * w,
            0.05f * std::sin(20.0f * u + 0.4f * static_cast<float>(k)) * std::cos(12.0f * w)};
}

// The transport's time in frame f: it moves every frame, between samples
// and never past the last one (0.466 s of the cache's 0.5 s at 50 Hz).
double pc2FrameTransport(int64_t frame)
{
    return 0.0137 * static_cast<double>(frame % 35);
}

// The fragment's normal as its colour: the rebuilt normals reach the pixels.
class PC2FrameBenchNormalColour : public kavel::FragmentColorShader
{
    QIX_CLASS(PC2FrameBenchNormalColour, FragmentColorShader,
              .attributes = {{"shaderSourceCode", "\"#include \\\"FragmentColorShader.kglsl\\\"\n"
                                                  "struct PC2FrameBenchNormalColour : FragmentColorShader\n"
                                                  "{\n"
                                                  "    vec4 compute(FragmentAttributes attributes)\n"
                                                  "    {\n"
                                                  "        return vec4(0.5 + 0.5 * attributes.orientation[2], 1.0);\n"
                                                  "    }\n"
                                                  "};\n\""}})
};

// Holds the animation apart from an engine, in a space whose frames are
// those of its own rendering context.
class PC2FrameBenchTask : public qix::Object
{
public:
    PC2FrameBenchTask()
    {
        space.setOwner(this);
        space.setRenderingContext(&context);
    }

    kavel::LocalElementRenderingContext context;
    kavel::LocalElementObjectSpace space;

    QIX_CLASS(PC2FrameBenchTask, Object)
};

// The benchmark's classes, then the node plug-in.
class PC2FrameBenchLibrary : public qix::Library
{
public:
    PC2FrameBenchLibrary()
    {
        declare<PC2FrameBenchNormalColour>();
        declare<PC2FrameBenchTask>();
        kavel::PluginLibrary* node = kavel::createNodeLibrary();
        node->initialize();
        addSubLibrary(node);
    }
    juce::String getName() const override { return "PC2FrameBench"; }
};

// The player's rendering service, never started, runs on the benchmark's
// thread with the host's context: the animation finds the context as an
// element of the player does.
struct PC2FrameBenchContext : graphicsbench::RenderingBenchHost<kavel::RenderingService>
{
    PC2FrameBenchContext()
        : RenderingBenchHost(new PC2FrameBenchLibrary(), "pc2 frame bench"),
          folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-pc2-frame-bench-" + juce::String::toHexString(juce::Random().nextInt64())))
    {
        if (context == nullptr)
            return;
        service.graphicsContext.set(context.get(), false);
        if (!folder.createDirectory() || !readMesh() || !readCache())
            failure = "the mesh or the cache could not be made";
        folder.deleteRecursively();
    }

    ~PC2FrameBenchContext()
    {
        if (context == nullptr)
            return;
        {
            graphics::NativeGraphicsContextScope scope(system->getNativeContextManager(), window->getNativeContext());
            mesh.releaseGraphicsResources(*context);
            if (content.get() != nullptr)
                context->releaseBuffer(&content->positions);
        }
        // The host's context, lent to the service.
        service.graphicsContext.take();
    }

    // A grid of columns x rows positions at sample 0, two triangles a cell,
    // through the OBJ reader: one vertex a corner and the vertex-to-position
    // table.
    bool readMesh()
    {
        juce::MemoryOutputStream text;
        for (int v = 0; v < pc2FramePoints; ++v)
        {
            const glm::vec3 p = pc2FramePosition(v, 0);
            text << "v " << p.x << " " << p.y << " " << p.z << "\n";
        }
        for (int row = 0; row + 1 < pc2FrameRows; ++row)
            for (int column = 0; column + 1 < pc2FrameColumns; ++column)
            {
                const int a = 1 + column + pc2FrameColumns * row;
                text << "f " << a << " " << a + 1 << " " << a + 1 + pc2FrameColumns << "\n";
                text << "f " << a << " " << a + 1 + pc2FrameColumns << " " << a + pc2FrameColumns << "\n";
            }
        const juce::File native = folder.getChildFile("grid.obj");
        if (!native.replaceWithText(text.toString()))
            return false;
        kavel::Scene3dFile file;
        file.nativeFile.setValue(native, false);
        kavel::ObjScene3dGraph graph(&file);
        juce::String message;
        if (!graph.load(message, nullptr) || graph.getShapes().empty())
            return false;
        graph.fillGeometry(graph.getShapes().front(), mesh);
        graph.unload();
        uint64_t positions = 0;
        return mesh.getVertexToPositionIndices(positions) != nullptr && positions == pc2FramePoints
               && mesh.getPrimitives().size() == 1 && mesh.getNumTriangles() != 0;
    }

    // The cache of every point in every sample, through the reader.
    bool readCache()
    {
        std::string bytes("POINTCACHE2", 12);
        appendBenchInt(bytes, 1);
        appendBenchInt(bytes, pc2FramePoints);
        appendBenchInt(bytes, 0);
        const float rate = 1.0f;
        int32_t rateBits = 0;
        std::memcpy(&rateBits, &rate, 4);
        appendBenchInt(bytes, rateBits);
        appendBenchInt(bytes, pc2FrameSamples);
        for (int k = 0; k < pc2FrameSamples; ++k)
            for (int v = 0; v < pc2FramePoints; ++v)
            {
                const glm::vec3 p = pc2FramePosition(v, k);
                for (const float c : {p.x, p.y, p.z})
                {
                    int32_t bits = 0;
                    std::memcpy(&bits, &c, 4);
                    appendBenchInt(bytes, bits);
                }
            }
        const juce::File native = folder.getChildFile("grid.pc2");
        if (!native.replaceWithData(bytes.data(), bytes.size()))
            return false;
        content = new kavel::PC2FileContent();
        juce::String message;
        return content->loadFromFile(native, message) && message.isEmpty();
    }

    juce::File folder;
    kavel::BufferArrayGeometry mesh;
    qix::Ref<kavel::PC2FileContent> content;
    juce::String failure;
};

// One benchmark's animation of the host's mesh and cache, and the target the
// animated mesh is drawn into.
struct PC2FrameBenchScene
{
    explicit PC2FrameBenchScene(PC2FrameBenchContext& d) : d(d)
    {
        task = static_cast<PC2FrameBenchTask*>(PC2FrameBenchTask::getStaticClass()->createObject());
        qix::Class* animationClass = qix::findClass("ReferencedPC2FileNodeGeneratorAnimation");
        animation = animationClass != nullptr
                        ? dynamic_cast<kavel::ReferencedPC2FileNodeGeneratorAnimation*>(animationClass->createObject())
                        : nullptr;
        if (animation == nullptr || !task->space.setRootElement(animation, nullptr, false))
        {
            animation = nullptr;
            return;
        }
        animation->loadedContent.set(d.content.get(), true);
        kavel::RenderingQuality quality;
        quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
        target.configure(quality, {pc2FrameWidth, pc2FrameHeight}, true, false);
        target.initialize(d.context.get(), nullptr, "pc2 frame bench", false);
    }

    ~PC2FrameBenchScene()
    {
        target.release();
        task->space.clearRootElement();
    }

    PC2FrameBenchScene(const PC2FrameBenchScene&) = delete;
    PC2FrameBenchScene& operator=(const PC2FrameBenchScene&) = delete;

    PC2FrameBenchContext& d;
    qix::Ref<PC2FrameBenchTask> task;
    kavel::ReferencedPC2FileNodeGeneratorAnimation* animation = nullptr;
    PC2FrameBenchNormalColour colour;
    kavel::FrameBufferRenderer target;
};

// The blending a pass drew with.
struct PC2FrameBenchBlending
{
    GLboolean enabled = GL_FALSE;
    GLint factors[4] = {0, 0, 0, 0};
    GLint equations[2] = {0, 0};

    void note(const graphics::GLEntryPoints& gl)
    {
        enabled = gl.IsEnabled(GL_BLEND);
        gl.GetIntegerv(GL_BLEND_SRC_RGB, &factors[0]);
        gl.GetIntegerv(GL_BLEND_DST_RGB, &factors[1]);
        gl.GetIntegerv(GL_BLEND_SRC_ALPHA, &factors[2]);
        gl.GetIntegerv(GL_BLEND_DST_ALPHA, &factors[3]);
        gl.GetIntegerv(GL_BLEND_EQUATION_RGB, &equations[0]);
        gl.GetIntegerv(GL_BLEND_EQUATION_ALPHA, &equations[1]);
    }

    void apply(const graphics::GLEntryPoints& gl) const
    {
        if (enabled != GL_TRUE)
        {
            gl.Disable(GL_BLEND);
            return;
        }
        gl.Enable(GL_BLEND);
        gl.BlendEquationSeparate(static_cast<GLenum>(equations[0]), static_cast<GLenum>(equations[1]));
        gl.BlendFuncSeparate(static_cast<GLenum>(factors[0]), static_cast<GLenum>(factors[1]),
                             static_cast<GLenum>(factors[2]), static_cast<GLenum>(factors[3]));
    }
};

// What the animation's frame used, for the frames by hand.
struct PC2FrameBenchNoted
{
    GLint normalsProgram = 0;
    GLint drawProgram = 0;
    PC2FrameBenchBlending normalsBlending;
    PC2FrameBenchBlending drawBlending;
};

std::vector<uint8_t> readPC2BenchFrame(const graphics::GLEntryPoints& gl)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(pc2FrameWidth) * pc2FrameHeight * 4, 0);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, pc2FrameWidth, pc2FrameHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    return pixels;
}

// One frame: the transport moved, the animation asked for the mesh (its
// normals pass runs), the animated mesh drawn; the programs and blending of
// both passes and the frame's pixels are noted when asked for.
bool pc2AnimationFrame(PC2FrameBenchScene& s, int64_t frame, juce::String& message, PC2FrameBenchNoted* noted = nullptr,
                       std::vector<uint8_t>* pixels = nullptr)
{
    PC2FrameBenchContext& d = s.d;
    s.task->context.frameInformation.number.setValue(static_cast<int>(frame), false);
    s.animation->getVertexModifier().transport.position.setValue(pc2FrameTransport(frame), false);
    d.context->beginFrame({}, static_cast<uint64_t>(frame));
    d.context->resetRenderState();
    const graphics::GLEntryPoints& gl = d.gl->getEntryPoints();
    kavel::Geometry* animated = s.animation->animateGeometry(d.mesh);
    if (animated == nullptr || animated == &d.mesh || s.animation->getMessage().isNotEmpty())
    {
        message = "the animation did not play: " + s.animation->getMessage();
        return false;
    }
    if (noted != nullptr)
    {
        gl.GetIntegerv(GL_CURRENT_PROGRAM, &noted->normalsProgram);
        noted->normalsBlending.note(gl);
    }
    if (!s.target.bindFrameBuffer())
    {
        message = "no frame buffer";
        return false;
    }
    s.target.beginRender({0.0f, 0.0f, 0.0f, 0.0f}, false);
    kavel::ConcreteGraphicsRenderer& renderer = *s.target.renderer;
    const bool prepared = animated->prepareRender(renderer, graphics::GeometryType::triangles, false, message);
    const bool began = prepared && renderer.beginDraw(s.colour, nullptr);
    if (began)
    {
        animated->render(renderer, graphics::GeometryType::triangles, 1);
        renderer.endDraw();
    }
    if (noted != nullptr)
    {
        gl.GetIntegerv(GL_CURRENT_PROGRAM, &noted->drawProgram);
        noted->drawBlending.note(gl);
    }
    if (pixels != nullptr)
        *pixels = readPC2BenchFrame(gl);
    s.target.endRender(frame);
    d.gl->finish();
    if (!began)
        message = "the animated mesh was not drawn";
    return began;
}

void PointCacheFrameThroughTheAnimation(benchmark::State& state)
{
    PC2FrameBenchContext& d = graphicsbench::getHost<PC2FrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    if (d.failure.isNotEmpty())
    {
        state.SkipWithError(d.failure.toRawUTF8());
        return;
    }
    PC2FrameBenchScene s(d);
    if (s.animation == nullptr)
    {
        state.SkipWithError("no point-cache animation");
        return;
    }
    int64_t frame = 1;
    for (auto _ : state)
    {
        juce::String message;
        if (!pc2AnimationFrame(s, frame++, message))
        {
            state.SkipWithError(message.toRawUTF8());
            break;
        }
    }
    if (s.animation->getNormalsPassCount() != frame - 1)
        state.SkipWithError("the normals pass did not run once a frame");
    state.counters["positions"] = pc2FramePoints;
}

// A buffer texture of the format over a copy of the values.
GLuint makePC2BenchBufferTexture(graphicsbench::RawGLObjects& objects, const void* values, size_t bytes,
                                 GLenum internalFormat)
{
    const graphics::GLEntryPoints& gl = objects.gl;
    const GLuint buffer = objects.makeBuffer();
    gl.BindBuffer(GL_TEXTURE_BUFFER, buffer);
    gl.BufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(bytes), values, GL_STATIC_DRAW);
    gl.BindBuffer(GL_TEXTURE_BUFFER, 0);
    const GLuint texture = objects.makeTexture();
    gl.BindTexture(GL_TEXTURE_BUFFER, texture);
    objects.functions.texBuffer(GL_TEXTURE_BUFFER, internalFormat, buffer);
    gl.BindTexture(GL_TEXTURE_BUFFER, 0);
    return texture;
}

// The buffer textures of the frames by hand, over copies of the arrays the
// renderer's programs read: the cache's positions, and the mesh's
// positions, texture coordinates, sampling table and vertex-to-position
// table.
struct PC2FrameBenchBufferTextures
{
    GLuint cache = 0;
    GLuint positions = 0;
    GLuint texCoords = 0;
    GLuint samplingTriangles = 0;
    GLuint vertexToPositions = 0;
};

// What one of the renderer's programs reads, as the graphics library's own
// table of its uniforms gives it: the texture of each of its samplers on
// the unit the renderer chose, and the locations of the transport's time.
struct PC2FrameBenchProgram
{
    struct Binding
    {
        GLuint unit;
        GLenum target;
        GLuint texture;
    };

    GLuint program = 0;
    // One for each stage's copy of the modifier's members.
    std::vector<GLint> transports;
    std::vector<Binding> bindings;
    juce::String unknown;

    PC2FrameBenchProgram(graphics::GLFunctions& functions, GLuint name, const PC2FrameBenchBufferTextures& buffers,
                         GLuint sums)
        : program(name)
    {
        const graphics::KglslProgramInstance uniforms(std::make_shared<graphics::GLProgram>(name, 0, false), functions);
        for (const graphics::KglslProgramInstance::Uniform& uniform : uniforms.getUniforms())
        {
            const std::string& member = uniform.path.back();
            if (uniform.textureUnit < 0)
            {
                if (uniform.type == GL_FLOAT && member == "transport")
                    transports.push_back(uniform.location);
                continue;
            }
            const bool ofCache = uniform.path.size() >= 2 && uniform.path[uniform.path.size() - 2] == "data";
            GLuint texture = 0;
            GLenum target = GL_TEXTURE_BUFFER;
            if (uniform.type == GL_SAMPLER_BUFFER && member == "positions")
                texture = ofCache ? buffers.cache : buffers.positions;
            else if (uniform.type == GL_SAMPLER_BUFFER && member == "texCoords")
                texture = buffers.texCoords;
            else if (uniform.type == GL_UNSIGNED_INT_SAMPLER_BUFFER && member == "samplingTriangles")
                texture = buffers.samplingTriangles;
            else if (uniform.type == GL_UNSIGNED_INT_SAMPLER_BUFFER && member == "vertexToPositionIndices")
                texture = buffers.vertexToPositions;
            else if (uniform.type == GL_SAMPLER_2D && member == "normals" && sums != 0)
            {
                texture = sums;
                target = GL_TEXTURE_2D;
            }
            if (texture != 0)
                bindings.push_back({static_cast<GLuint>(uniform.textureUnit), target, texture});
            else
                unknown += juce::String(uniform.name) + " ";
        }
    }

    void use(const graphics::GLEntryPoints& gl, graphics::GLFunctions& functions, float seconds) const
    {
        gl.UseProgram(program);
        for (const GLint transport : transports)
            functions.uniform1f(transport, seconds);
        for (const Binding& binding : bindings)
        {
            gl.ActiveTexture(GL_TEXTURE0 + binding.unit);
            gl.BindSampler(binding.unit, 0);
            gl.BindTexture(binding.target, binding.texture);
        }
        gl.ActiveTexture(GL_TEXTURE0);
    }
};

void PointCacheFrameStraightToOpenGL(benchmark::State& state)
{
    PC2FrameBenchContext& d = graphicsbench::getHost<PC2FrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    if (d.failure.isNotEmpty())
    {
        state.SkipWithError(d.failure.toRawUTF8());
        return;
    }
    // One frame through the animation links the programs, leaves their
    // uniforms set and gives the frame to compare with; the scene stays
    // while the frames by hand run.
    PC2FrameBenchScene s(d);
    if (s.animation == nullptr)
    {
        state.SkipWithError("no point-cache animation");
        return;
    }
    PC2FrameBenchNoted noted;
    std::vector<uint8_t> animatedPixels;
    juce::String message;
    if (!pc2AnimationFrame(s, 1, message, &noted, &animatedPixels))
    {
        state.SkipWithError(message.toRawUTF8());
        return;
    }
    if (noted.normalsProgram == 0 || noted.drawProgram == 0 || noted.normalsProgram == noted.drawProgram
        || noted.normalsBlending.enabled != GL_TRUE)
    {
        state.SkipWithError("the renderer's programs were not found");
        return;
    }

    graphicsbench::RawGLObjects objects(*d.gl);
    graphics::GLFunctions& functions = objects.functions;
    const graphics::GLEntryPoints& gl = objects.gl;
    // The mesh's vertices as it holds them, one buffer an attribute, at the
    // locations of the renderer's shader interface: position, normal and
    // texture coordinates.
    const graphics::Vector3Buffer& positions = *d.mesh.getPositions();
    const graphics::Vector3Buffer& normals = *d.mesh.getNormals();
    const graphics::Vector2Buffer& texCoords = *d.mesh.getTexCoords();
    const GLuint meshArray = objects.makeVertexArray(positions.getData(), positions.getDataSize(), 12, {{0, 3, 0}});
    gl.BindVertexArray(meshArray);
    const auto addAttribute = [&](GLuint location, GLint components, const void* values, size_t bytes) {
        gl.BindBuffer(GL_ARRAY_BUFFER, objects.makeBuffer());
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), values, GL_STATIC_DRAW);
        gl.EnableVertexAttribArray(location);
        gl.VertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, components * 4, nullptr);
    };
    addAttribute(1, 3, normals.getData(), normals.getDataSize());
    addAttribute(3, 2, texCoords.getData(), texCoords.getDataSize());
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindVertexArray(0);
    const qix::UInt32Buffer& indices = d.mesh.getPrimitives().getElement(0)->indexBuffer;
    const GLuint elements = objects.makeBuffer();
    gl.BindVertexArray(meshArray);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.getDataSize()), indices.getData(),
                  GL_STATIC_DRAW);
    gl.BindVertexArray(0);
    const auto count = static_cast<GLsizei>(indices.getNumElements());
    PC2FrameBenchBufferTextures buffers;
    buffers.cache =
        makePC2BenchBufferTexture(objects, d.content->positions.getData(), d.content->positions.getDataSize(), GL_R32F);
    buffers.positions = makePC2BenchBufferTexture(objects, positions.getData(), positions.getDataSize(), GL_RGB32F);
    buffers.texCoords = makePC2BenchBufferTexture(objects, texCoords.getData(), texCoords.getDataSize(), GL_RG32F);
    buffers.samplingTriangles = makePC2BenchBufferTexture(objects, d.mesh.samplingTriangles.getData(),
                                                          d.mesh.samplingTriangles.getDataSize(), GL_R32UI);
    buffers.vertexToPositions = makePC2BenchBufferTexture(objects, d.mesh.vertexToPositionIndices.getData(),
                                                          d.mesh.vertexToPositionIndices.getDataSize(), GL_R32UI);
    const int side = kavel::ReferencedPC2FileNodeGeneratorAnimation::getNormalsTextureSide(pc2FramePoints);
    const auto sums = objects.makeColorTarget(side, side, GL_RGBA16F, GL_RGBA, GL_FLOAT);
    const GLuint framebuffer =
        objects.makeColorTarget(pc2FrameWidth, pc2FrameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE).framebuffer;
    const PC2FrameBenchProgram normalsPass(functions, static_cast<GLuint>(noted.normalsProgram), buffers, 0);
    const PC2FrameBenchProgram drawPass(functions, static_cast<GLuint>(noted.drawProgram), buffers, sums.texture);
    if (normalsPass.transports.empty() || drawPass.transports.empty() || normalsPass.unknown.isNotEmpty()
        || drawPass.unknown.isNotEmpty())
    {
        const juce::String why =
            "the renderer's programs read more than the frame by hand gives: " + normalsPass.unknown + drawPass.unknown;
        state.SkipWithError(why.toRawUTF8());
        return;
    }
    gl.Disable(GL_DEPTH_TEST);
    const auto frameByHand = [&](int64_t frame) {
        const auto seconds = static_cast<float>(pc2FrameTransport(frame));
        gl.BindFramebuffer(GL_FRAMEBUFFER, sums.framebuffer);
        gl.Viewport(0, 0, side, side);
        gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        noted.normalsBlending.apply(gl);
        normalsPass.use(gl, functions, seconds);
        gl.BindVertexArray(meshArray);
        gl.DrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);

        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.Viewport(0, 0, pc2FrameWidth, pc2FrameHeight);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        noted.drawBlending.apply(gl);
        drawPass.use(gl, functions, seconds);
        gl.DrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
    };
    // The frame by hand at the animation's time shows its pixels.
    frameByHand(1);
    const std::vector<uint8_t> byHand = readPC2BenchFrame(gl);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    // The moved mesh covers most of the frame, and its rebuilt normals face
    // the viewer: a normals pass that summed nothing leaves them empty, and
    // both frames black alike.
    size_t covered = 0, facing = 0;
    for (size_t i = 0; i < animatedPixels.size(); i += 4)
        if (animatedPixels[i + 3] != 0)
        {
            ++covered;
            facing += animatedPixels[i + 2] > 128 ? 1 : 0;
        }
    if (covered < animatedPixels.size() / 4 / 2 || facing < covered - covered / 100)
    {
        const juce::String why = "the animated frame shows " + juce::String(static_cast<juce::int64>(covered))
                                 + " pixels of the mesh, " + juce::String(static_cast<juce::int64>(facing))
                                 + " of them with a normal facing the viewer";
        state.SkipWithError(why.toRawUTF8());
        return;
    }
    if (!graphicsbench::framesAgree(state, animatedPixels, byHand, 0.0, "the animation's"))
        return;
    int64_t frame = 2;
    for (auto _ : state)
    {
        frameByHand(frame++);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    }
    gl.BindVertexArray(0);
    // The renderer uploads a value only when it changed: its programs get
    // back the time it last gave them.
    for (const PC2FrameBenchProgram* pass : {&normalsPass, &drawPass})
    {
        gl.UseProgram(pass->program);
        for (const GLint transport : pass->transports)
            functions.uniform1f(transport, static_cast<float>(pc2FrameTransport(1)));
    }
    state.counters["positions"] = pc2FramePoints;
}

BENCHMARK(PC2ReaderLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainReadIntoVector)->Unit(benchmark::kMillisecond);
BENCHMARK(PointCacheFrameThroughTheAnimation)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(PointCacheFrameStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace
