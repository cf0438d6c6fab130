// One preview render of a stage of 50 surfaces at 1920 × 1080, in one run
// (under xvfb-run), on the tests' whole rendering start: each surface a plane
// of one quad, placed by its placement in a 10 × 5 grid, showing the picture
// of a 1920 × 1080 content map's root area (rendered once, then kept by the
// map), drawn depth tested and written into a frame buffer of 8-bit colour
// with depth, then the driver's finish.
//
// Against it, on the same context and in the same run:
// - the OpenGL calls the preview makes for those surfaces, issued by hand:
//   per surface its program bound, its matrix and opacity uniforms set, its
//   vertex array and the picture bound, normal blending and depth state set,
//   one textured quad drawn with the same matrices, through a hand-written
//   program of the preview's steps (the baseline; goal: the preview within
//   1.3 times it);
// - the same through a plain textured lookup, reported beside it;
// - the 50 quads through one bare textured-quad program with only the matrix
//   changing (reported beside it).
// Both sides sample the picture with the anisotropy of the map's picture and
// with explicit gradients, as the SDK's 2D sampler textures do. Before
// anything is timed, each hand-written side draws one frame and compares it
// with the preview's, byte for byte: the run fails unless they agree within
// one step of rounding but for a thousandth of the bytes.

#include "KavelSDK/Engine/EngineTestSupport.h"
#include "KavelSDK/VideoProcessor/ContentMapTestSupport.h"
#include "KavelSDK/WholeStartTestSupport.h"
#include "KavelSDKGraphics/GraphicsBenchHost.h"

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Node/Frustum.h>
#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Node/PositionOrientationSize3dPlacement.h>
#include <KavelSDK/Project/Setup.h>
#include <KavelSDK/Stage/StageRendering.h>
#include <KavelSDK/Stage/StageRenderingOptions.h>
#include <KavelSDK/Stage/Surface.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <graphics/GLFunctions.h>
#include <graphics/GraphicsContext.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr int targetWidth = 1920;
constexpr int targetHeight = 1080;
constexpr int columns = 10;
constexpr int rows = 5;
constexpr int numSurfaces = columns * rows;

// The world matrix of surface i: a 0.18 m plane in a cell of the grid.
glm::mat4 surfaceMatrix(int i)
{
    const float x = -0.9f + 0.2f * static_cast<float>(i % columns);
    const float z = -0.4f + 0.2f * static_cast<float>(i / columns);
    return glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(x, 0.0f, z)), glm::vec3(0.18f));
}

// Looking down at the ground, x to the right.
glm::mat4 projectionMatrix()
{
    return kavel::Frustum::getImageBiasMatrix() * glm::ortho(-1.0f, 1.0f, -0.5625f, 0.5625f, -5.0f, 5.0f);
}
glm::mat4 viewMatrix()
{
    return glm::lookAt(glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f));
}

class SurfacePreviewBenchRoot : public kavel::Element
{
public:
    qix::OwnedVector<kavel::Element> children;

    QIX_CLASS(SurfacePreviewBenchRoot, Element, .members = {{QIX_MEMBER(children)}})
};

class SurfacePreviewWorld : public sdktest::WholeStartTest
{
public:
    SurfacePreviewWorld()
    {
        SetUp();
        startFullServices();
        if (program != nullptr && program->rendering() != nullptr)
            context = program->rendering()->graphicsContext.get();
    }
    ~SurfacePreviewWorld() override
    {
        target.release();
        shown.reset();
        if (task)
            task->space.clearRootElement();
        setup = nullptr;
        root = nullptr;
        task.reset();
        TearDown();
    }

    SurfacePreviewWorld(const SurfacePreviewWorld&) = delete;
    SurfacePreviewWorld& operator=(const SurfacePreviewWorld&) = delete;

    void TestBody() override {}

    template <class T, class V>
    static T* append(V& vector)
    {
        auto* made = static_cast<T*>(T::getStaticClass()->createObject());
        vector.append(made, false);
        return made;
    }

    // The map, its one layer over the root area, the stage of surfaces, the
    // target; the map rendered once.
    bool makeStage()
    {
        task = std::make_unique<enginetest::TestTask>();
        root = new SurfacePreviewBenchRoot();
        map = append<kavel::ContentMap>(root->children);
        map->processor.resolution.setResolution(targetWidth, targetHeight);
        map->processor.quality.automatic.setValue(false);
        map->processor.quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
        map->rootArea.placement.set(nullptr, false);
        auto* scene = append<kavel::Scene>(root->children);
        auto* layer = append<kavel::Layer>(scene->renderables);
        auto* generator = static_cast<processorcompotest::ChainTestGenerator*>(
            processorcompotest::ChainTestGenerator::getStaticClass()->createObject());
        generator->picture.color.setValue(0.2, 0.6, 0.9, 1.0);
        generator->size = {static_cast<float>(targetWidth), static_cast<float>(targetHeight)};
        layer->generator.set(generator, false);
        auto* drawer =
            static_cast<kavel::SingleLayerRenderer*>(kavel::SingleLayerRenderer::getStaticClass()->createObject());
        drawer->placement.set(nullptr, false);
        drawer->target.set(&map->rootArea, false);
        layer->renderer.set(drawer, false);

        setup = append<kavel::Setup>(root->children);
        for (int i = 0; i < numSurfaces; ++i)
        {
            auto* surface = append<kavel::Surface>(setup->stage.elements);
            auto* placement = new kavel::PositionOrientationSize3dPlacement();
            placement->setFromMatrix(surfaceMatrix(i));
            surface->placement.set(placement, false);
            auto* plane = new kavel::PlaneNodeGenerator();
            if (auto* geometry = dynamic_cast<kavel::PlaneGeometry*>(plane->getGeometryObject(true)))
                geometry->precision.setPrecision(1, 1, true);
            surface->geometry.set(plane, false);
            surface->source.set(&map->rootArea, false);
        }
        if (!task->space.setRootElement(root.get(), nullptr, true))
        {
            std::fprintf(stderr, "the stage's tree could not be made live\n");
            return false;
        }
        shown = std::make_unique<kavel::VideoRasterizerInfoMap>();
        shown->contentRenderable.set(scene, false);
        shown->setOwner(context, root.get());
        // A few frames, as an output starts: then the map keeps its picture.
        kavel::FrameInformation& frame = task->context.frameInformation;
        kavel::Texture* shownPicture = nullptr;
        for (int i = 1; i <= 3; ++i)
        {
            context->resetRenderState();
            frame.number.setValue(i, false);
            root->callUpdate(frame);
            shown->update(i);
            shownPicture = shown->getTexture(map->processor);
        }
        const auto& outputs = shown->getInfo(map->processor).frameBufferRenderer.outputTextures;
        picture = shownPicture != nullptr && !outputs.empty() ? outputs.front().get() : nullptr;

        options.renderingMode.setValue(kavel::StageRenderingMode::preview);
        options.native3dContent.setValue(false);
        options.ledLights.setValue(false);
        options.videoProjectorLights.setValue(false);
        kavel::RenderingQuality quality;
        quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
        target.configure(quality, {static_cast<float>(targetWidth), static_cast<float>(targetHeight)}, true, true);
        target.initialize(context, nullptr, "surface preview", false);
        return picture != nullptr;
    }

    // One preview of the stage into the target, then the driver's finish.
    bool renderPreview()
    {
        context->resetRenderState();
        if (!target.bindFrameBuffer())
            return false;
        target.beginRender(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), true);
        target.renderer->setCamera(projectionMatrix(), viewMatrix(), nullptr);
        kavel::renderStage(setup->stage, *target.renderer, options, shown.get(), false, false);
        target.endRender(++stamp);
        context->finish();
        return true;
    }

    graphics::GraphicsContext* context = nullptr;
    std::unique_ptr<enginetest::TestTask> task;
    qix::Ref<SurfacePreviewBenchRoot> root;
    kavel::ContentMap* map = nullptr;
    kavel::Setup* setup = nullptr;
    kavel::Sampler2dTexture* picture = nullptr;
    std::unique_ptr<kavel::VideoRasterizerInfoMap> shown;
    kavel::StageRenderingOptions options;
    kavel::FrameBufferRenderer target;
    int64_t stamp = 0;

protected:
    class SurfacePreviewBenchClasses : public processorcompotest::ProcessorCompoTestClasses
    {
    public:
        SurfacePreviewBenchClasses()
        {
            declare<enginetest::TestTask>();
            declare<SurfacePreviewBenchRoot>();
        }
    };
    qix::Library* makeTestClassesFirst() override { return new SurfacePreviewBenchClasses(); }
};

// The colour frame buffer bound for reading, as bytes.
std::vector<unsigned char> readFrame(const graphics::GLEntryPoints& gl)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(4 * targetWidth * targetHeight));
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, targetWidth, targetHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

void BM_SurfacePreview(benchmark::State& state)
{
    SurfacePreviewWorld world;
    if (world.context == nullptr)
    {
        state.SkipWithError("no rendering start");
        return;
    }
    if (!world.makeStage())
    {
        state.SkipWithError("the content map gave no picture");
        return;
    }
    for (int i = 0; i < 3; ++i)
        world.renderPreview();
    for (auto _ : state)
        if (!world.renderPreview())
        {
            state.SkipWithError("no target");
            break;
        }
    state.counters["surfaces"] = numSurfaces;
}
BENCHMARK(BM_SurfacePreview)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

const char* const quadVertexSource = "#version 330 core\n"
                                     "layout(location = 0) in vec3 position;\n"
                                     "layout(location = 1) in vec2 texCoord;\n"
                                     "uniform mat4 modelViewProjection;\n"
                                     "out vec2 uv;\n"
                                     "void main() { uv = texCoord; gl_Position = modelViewProjection * "
                                     "vec4(position, 1.0); }\n";
const char* const quadFragmentSource = "#version 330 core\n"
                                       "uniform sampler2D picture;\n"
                                       "uniform float opacity;\n"
                                       "in vec2 uv;\n"
                                       "out vec4 color;\n"
                                       "void main() { vec4 c = textureGrad(picture, uv, dFdx(uv), dFdy(uv));\n"
                                       "  color = vec4(c.rgb, c.a * opacity); }\n";

// The preview's program by hand, step for step: the pixelized lookup with
// both of its texel reads (the plain one and the one at the texel's centre,
// since a software rasterizer runs both sides of the branch for every
// fragment) and its grid test on four neighbours, each read taking the
// gradients it is given, flipped to the picture's rows, and undoing the
// picture's premultiplied alpha over its matte colour.
const char* const previewStepsFragmentSource =
    "#version 330 core\n"
    "uniform sampler2D picture;\n"
    "uniform float opacity;\n"
    "uniform vec2 size;\n"
    "uniform vec3 matte;\n"
    "in vec2 uv;\n"
    "out vec4 color;\n"
    "vec4 readAt(vec2 p, vec2 gx, vec2 gy) {\n"
    "  vec2 q = vec2(p.x, 1.0 - p.y); vec2 ax = vec2(gx.x, -gx.y); vec2 ay = vec2(gy.x, -gy.y);\n"
    "  bool given = ax != vec2(0.0) && ay != vec2(0.0);\n"
    "  vec4 c = textureGrad(picture, q, given ? ax : dFdx(q), given ? ay : dFdy(q));\n"
    "  if (c.a == 0.0) c = vec4(0.0); else c.rgb = matte + (c.rgb - matte) / c.a;\n"
    "  return vec4(c.rgb, c.a * opacity);\n"
    "}\n"
    "void main() {\n"
    "  vec2 dx = dFdx(uv); vec2 dy = -dFdy(uv);\n"
    "  float gridDistance = 1.0 / max(length(dx * size), length(dy * size));\n"
    "  vec4 c;\n"
    "  if (gridDistance < 1.0) c = readAt(uv, dx, dy);\n"
    "  else {\n"
    "    vec2 centre = (floor(uv * size) + 0.5) / size;\n"
    "    c = readAt(centre, dx, dy);\n"
    "    ivec2 left = ivec2(floor((uv - dx * 0.5) * size)); ivec2 right = ivec2(floor((uv + dx * 0.5) * size));\n"
    "    ivec2 below = ivec2(floor((uv - dy * 0.5) * size)); ivec2 above = ivec2(floor((uv + dy * 0.5) * size));\n"
    "    if (left != below || left != right || left != above)\n"
    "      c = mix(c, vec4(0.3, 0.3, 0.3, 1.0), min(1.0, (gridDistance - 1.0) / 49.0));\n"
    "  }\n"
    "  color = vec4(c.rgb, c.a * opacity);\n"
    "}\n";

enum class HandLookup
{
    previewSteps,
    plain
};

// The 50 quads by hand; `asThePreview` sets each surface's state and
// uniforms again before its draw, as the preview does. Before anything is
// timed, the preview draws its frame in the same world and the hand-written
// frame must show the same pixels.
void surfacesByHand(benchmark::State& state, bool asThePreview, HandLookup lookup)
{
    SurfacePreviewWorld world;
    if (world.context == nullptr || !world.makeStage())
    {
        state.SkipWithError("no rendering start");
        return;
    }
    const graphics::GLEntryPoints& gl = graphics::getCurrentGLFunctions(*world.context).getEntryPoints();
    if (!world.renderPreview() || !world.target.bindFrameBuffer())
    {
        state.SkipWithError("no preview");
        return;
    }
    const std::vector<unsigned char> byThePreview = readFrame(gl);
    world.context->resetRenderState();
    const GLuint program = gl.CreateProgram();
    auto& functions = graphics::getCurrentGLFunctions(*world.context);
    const GLuint vertex = graphicsbench::compileShader(functions, GL_VERTEX_SHADER, quadVertexSource);
    const GLuint fragment = graphicsbench::compileShader(functions, GL_FRAGMENT_SHADER,
                                                         lookup == HandLookup::previewSteps ? previewStepsFragmentSource
                                                                                            : quadFragmentSource);
    gl.AttachShader(program, vertex);
    gl.AttachShader(program, fragment);
    gl.LinkProgram(program);
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    if (!graphicsbench::isLinked(state, gl, program))
        return;

    // The plane of one quad: x-z from -0.5 to 0.5, u along x, v along z.
    const float vertices[] = {-0.5f, 0.0f, -0.5f, 0.0f, 0.0f, 0.5f, 0.0f, -0.5f, 1.0f, 0.0f,
                              -0.5f, 0.0f, 0.5f,  0.0f, 1.0f, 0.5f, 0.0f, 0.5f,  1.0f, 1.0f};
    const GLuint indices[] = {0, 2, 1, 1, 2, 3};
    GLuint array = 0, buffers[2] = {};
    gl.GenVertexArrays(1, &array);
    gl.GenBuffers(2, buffers);
    gl.BindVertexArray(array);
    gl.BindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    gl.BufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(12));
    gl.BindVertexArray(0);

    // The picture at the map's size and of its colour, sampled as the map's
    // picture is.
    const int anisotropy = world.picture->sampler.samplingParameters.anisotropy.getValue();
    GLuint picture = 0, colorTarget = 0, depthTarget = 0, frameBuffer = 0;
    gl.GenTextures(1, &picture);
    gl.BindTexture(GL_TEXTURE_2D, picture);
    std::vector<unsigned char> pixels(static_cast<size_t>(4 * targetWidth * targetHeight));
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = 51;
        pixels[i + 1] = 153;
        pixels[i + 2] = 230;
        pixels[i + 3] = 255;
    }
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, targetWidth, targetHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (anisotropy > 1)
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
    gl.GenTextures(1, &colorTarget);
    gl.BindTexture(GL_TEXTURE_2D, colorTarget);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, targetWidth, targetHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.GenRenderbuffers(1, &depthTarget);
    gl.BindRenderbuffer(GL_RENDERBUFFER, depthTarget);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, targetWidth, targetHeight);
    gl.GenFramebuffers(1, &frameBuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTarget, 0);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthTarget);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);

    const GLint matrixLocation = gl.GetUniformLocation(program, "modelViewProjection");
    const GLint pictureLocation = gl.GetUniformLocation(program, "picture");
    const GLint opacityLocation = gl.GetUniformLocation(program, "opacity");
    const GLint sizeLocation = gl.GetUniformLocation(program, "size");
    const GLint matteLocation = gl.GetUniformLocation(program, "matte");
    // From image space (0 to 1, y down) to clip space.
    const glm::mat4 fromImage = glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, -2.0f, 1.0f))
                                * glm::translate(glm::mat4(1.0f), glm::vec3(-0.5f, -0.5f, 0.0f));
    std::array<glm::mat4, numSurfaces> matrices{};
    for (int i = 0; i < numSurfaces; ++i)
        matrices[static_cast<size_t>(i)] = fromImage * projectionMatrix() * viewMatrix() * surfaceMatrix(i);

    const auto renderFrame = [&] {
        gl.BindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
        gl.Viewport(0, 0, targetWidth, targetHeight);
        gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl.DepthMask(GL_TRUE);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.Enable(GL_DEPTH_TEST);
        gl.UseProgram(program);
        gl.BindVertexArray(array);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, picture);
        gl.Uniform1i(pictureLocation, 0);
        gl.Uniform1f(opacityLocation, 1.0f);
        if (sizeLocation >= 0)
            gl.Uniform2f(sizeLocation, static_cast<float>(targetWidth), static_cast<float>(targetHeight));
        if (matteLocation >= 0)
            gl.Uniform3f(matteLocation, 0.0f, 0.0f, 0.0f);
        gl.Enable(GL_BLEND);
        gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        for (int i = 0; i < numSurfaces; ++i)
        {
            if (asThePreview)
            {
                gl.UseProgram(program);
                gl.BindVertexArray(array);
                gl.ActiveTexture(GL_TEXTURE0);
                gl.BindTexture(GL_TEXTURE_2D, picture);
                gl.Uniform1i(pictureLocation, 0);
                gl.Uniform1f(opacityLocation, 1.0f);
                gl.Enable(GL_BLEND);
                gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                gl.Enable(GL_DEPTH_TEST);
                gl.DepthMask(GL_TRUE);
                gl.Enable(GL_CULL_FACE);
                gl.CullFace(GL_BACK);
            }
            gl.UniformMatrix4fv(matrixLocation, 1, GL_FALSE, glm::value_ptr(matrices[static_cast<size_t>(i)]));
            gl.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
        }
        gl.Disable(GL_CULL_FACE);
        gl.Disable(GL_BLEND);
        gl.Disable(GL_DEPTH_TEST);
        gl.BindVertexArray(0);
        gl.UseProgram(0);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    };
    for (int i = 0; i < 3; ++i)
        renderFrame();
    gl.BindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    // Within one step of rounding but on a thousandth of the bytes at most
    // (quad edges).
    const bool agrees = graphicsbench::framesAgree(state, byThePreview, readFrame(gl), 0.001, "the preview's");
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!agrees)
        return;
    for (auto _ : state)
        renderFrame();
    state.counters["surfaces"] = numSurfaces;

    gl.DeleteFramebuffers(1, &frameBuffer);
    gl.DeleteRenderbuffers(1, &depthTarget);
    gl.DeleteTextures(1, &colorTarget);
    gl.DeleteTextures(1, &picture);
    gl.DeleteVertexArrays(1, &array);
    gl.DeleteBuffers(2, buffers);
    gl.DeleteProgram(program);
    world.context->resetRenderState();
}

void BM_SurfacesByHandAsThePreview(benchmark::State& state)
{
    surfacesByHand(state, true, HandLookup::previewSteps);
}
BENCHMARK(BM_SurfacesByHandAsThePreview)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_SurfacesByHandAsThePreviewPlainLookup(benchmark::State& state)
{
    surfacesByHand(state, true, HandLookup::plain);
}
BENCHMARK(BM_SurfacesByHandAsThePreviewPlainLookup)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_SurfacesByHandBareTexturedQuads(benchmark::State& state)
{
    surfacesByHand(state, false, HandLookup::plain);
}
BENCHMARK(BM_SurfacesByHandBareTexturedQuads)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace
