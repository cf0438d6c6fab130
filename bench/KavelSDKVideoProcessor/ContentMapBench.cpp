// One frame of a 1920 × 1080 content map, in one run (under xvfb-run), on
// the tests' whole rendering start: eight sub-areas side by side, each the
// target of one layer of a uniform picture, the scene rendered through the
// map's rasterizer into its render target, then the driver's finish.
//
// Against it, the same OpenGL calls issued by hand on the same context:
// - the eight quads into a frame buffer of the map's format, each through a
//   fragment shader that clips it to its area (as the areas' target
//   modifier does), then resolved into the frame buffer its texture reads,
//   as the map's render target is (the baseline; goal: the map within 1.3
//   times it);
// - the same eight draws without clipping or resolve (the bare draws,
//   reported beside it).

#include "KavelSDK/Engine/EngineTestSupport.h"
#include "KavelSDK/VideoProcessor/ContentMapTestSupport.h"
#include "KavelSDK/WholeStartTestSupport.h"
#include "HandDrawnGL.h"

#include <KavelSDK/Engine/RenderingService.h>

#include <graphics/FrameBuffer.h>
#include <graphics/GLFunctions.h>
#include <graphics/GraphicsContext.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace
{
constexpr int mapWidth = 1920;
constexpr int mapHeight = 1080;
constexpr int numAreas = 8;

// The colour of the layer of area i.
std::array<float, 4> areaColor(int i)
{
    const float k = static_cast<float>(i) / (numAreas - 1);
    return {k, 1.0f - k, 0.5f, 1.0f};
}

// Whether the frame buffer bound for reading shows each area's colour at the
// middle of its column, to the unit at 8 bits a channel.
bool showsTheAreas(const graphics::GLEntryPoints& gl)
{
    for (int i = 0; i < numAreas; ++i)
    {
        std::array<unsigned char, 4> raw{};
        gl.ReadPixels((2 * i + 1) * mapWidth / (2 * numAreas), mapHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                      raw.data());
        const std::array<float, 4> expected = areaColor(i);
        for (size_t c = 0; c < 4; ++c)
            if (std::abs(static_cast<int>(raw[c]) - static_cast<int>(expected[c] * 255.0f + 0.5f)) > 1)
                return false;
    }
    return true;
}

// What holds the map and the scene in the benchmark's space.
class ContentMapBenchRoot : public kavel::Element
{
public:
    qix::OwnedVector<kavel::Element> children;

    QIX_CLASS(ContentMapBenchRoot, Element, .members = {{QIX_MEMBER(children)}})
};

// The tests' whole start with the classes the map needs, set up and taken
// down by the benchmark itself.
class ContentMapBenchWorld : public sdktest::WholeStartTest
{
public:
    ContentMapBenchWorld()
    {
        SetUp();
        startFullServices();
        if (program != nullptr && program->rendering() != nullptr)
            context = program->rendering()->graphicsContext.get();
    }
    ~ContentMapBenchWorld() override
    {
        shown.reset();
        if (task)
            task->space.clearRootElement();
        root = nullptr;
        task.reset();
        TearDown();
    }

    ContentMapBenchWorld(const ContentMapBenchWorld&) = delete;
    ContentMapBenchWorld& operator=(const ContentMapBenchWorld&) = delete;

    void TestBody() override {}

    template <class T, class V>
    static T* append(V& vector)
    {
        auto* made = static_cast<T*>(T::getStaticClass()->createObject());
        vector.append(made, false);
        return made;
    }

    // The map with its eight areas and the scene of their layers, live in a
    // space of their own, shown through one rasterizer map.
    bool makeContentMap()
    {
        task = std::make_unique<enginetest::TestTask>();
        root = new ContentMapBenchRoot();
        map = append<kavel::ContentMap>(root->children);
        map->processor.resolution.setResolution(mapWidth, mapHeight);
        map->processor.quality.automatic.setValue(false);
        map->processor.quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
        map->rootArea.placement.set(nullptr, false);
        auto* scene = append<kavel::Scene>(root->children);
        for (int i = 0; i < numAreas; ++i)
        {
            auto* area = append<kavel::ContentArea>(map->rootArea.areas);
            auto* placement = static_cast<contentmaptest::AreaTestPlacement*>(
                contentmaptest::AreaTestPlacement::getStaticClass()->createObject());
            placement->setHomography(contentmaptest::placedBy(1.0f / numAreas, 1.0f, static_cast<float>(i) / numAreas));
            area->placement.set(placement, false);
            auto* layer = append<kavel::Layer>(scene->renderables);
            auto* generator = static_cast<processorcompotest::ChainTestGenerator*>(
                processorcompotest::ChainTestGenerator::getStaticClass()->createObject());
            const std::array<float, 4> color = areaColor(i);
            generator->picture.color.setValue(color[0], color[1], color[2], color[3]);
            generator->size = {static_cast<float>(mapWidth) / numAreas, static_cast<float>(mapHeight)};
            layer->generator.set(generator, false);
            auto* renderer =
                static_cast<kavel::SingleLayerRenderer*>(kavel::SingleLayerRenderer::getStaticClass()->createObject());
            renderer->placement.set(nullptr, false);
            renderer->target.set(area, false);
            layer->renderer.set(renderer, false);
        }
        if (!task->space.setRootElement(root.get(), nullptr, true))
            return false;
        shown = std::make_unique<kavel::VideoRasterizerInfoMap>();
        shown->contentRenderable.set(scene, false);
        shown->setOwner(context, root.get());
        return true;
    }

    // One frame: the render state an output sets at the start of each of
    // its frames (primitive restart among it, which the map's quads rely
    // on), the tree updated, the map rendered, and the driver's finish.
    // False when nothing was rendered.
    bool renderFrame()
    {
        context->resetRenderState();
        kavel::FrameInformation& frame = task->context.frameInformation;
        frame.number.setValue(frame.number.getValue() + 1, false);
        root->callUpdate(frame);
        shown->update(frame.number.getValue());
        kavel::Texture* picture = shown->getTexture(map->processor);
        context->finish();
        return picture != nullptr;
    }

    graphics::GraphicsContext* context = nullptr;
    std::unique_ptr<enginetest::TestTask> task;
    qix::Ref<ContentMapBenchRoot> root;
    kavel::ContentMap* map = nullptr;
    std::unique_ptr<kavel::VideoRasterizerInfoMap> shown;

protected:
    class ContentMapBenchClasses : public processorcompotest::ProcessorCompoTestClasses
    {
    public:
        ContentMapBenchClasses()
        {
            // The task's rendering context, which the map's frame number
            // comes from, is found as a member of its class.
            declare<enginetest::TestTask>();
            declare<contentmaptest::AreaTestPlacement>();
            declare<ContentMapBenchRoot>();
        }
    };
    qix::Library* makeTestClassesFirst() override { return new ContentMapBenchClasses(); }
};

void BM_ContentMapFrame(benchmark::State& state)
{
    ContentMapBenchWorld world;
    if (world.context == nullptr || !world.makeContentMap())
    {
        state.SkipWithError("no rendering start");
        return;
    }
    for (int i = 0; i < 3; ++i)
        world.renderFrame();
    graphics::FrameBuffer* target = world.shown->getInfo(world.map->processor).frameBufferRenderer.frameBuffer;
    if (target == nullptr || !target->bind())
    {
        state.SkipWithError("no render target to read");
        return;
    }
    const bool same = showsTheAreas(graphics::getCurrentGLFunctions(*world.context).getEntryPoints());
    target->unbind();
    if (!same)
    {
        state.SkipWithError("the map does not show the areas the hand-written calls show");
        return;
    }
    for (auto _ : state)
        if (!world.renderFrame())
        {
            state.SkipWithError("the map rendered nothing");
            break;
        }
}
BENCHMARK(BM_ContentMapFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

const char* const areaVertexSource = "#version 330 core\n"
                                     "layout(location = 0) in vec2 position;\n"
                                     "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
const char* const bareFillSource = "#version 330 core\n"
                                   "uniform vec4 fill;\n"
                                   "out vec4 color;\n"
                                   "void main() { color = fill; }\n";
// The areas' clipping: the window position back into the area's unit
// square, dropped outside it, multiplied by a mask of 1.
const char* const clippedFillSource = "#version 330 core\n"
                                      "uniform vec4 fill;\n"
                                      "uniform mat4 inverseWindowMatrix;\n"
                                      "uniform vec2 targetSize;\n"
                                      "uniform float mask;\n"
                                      "out vec4 color;\n"
                                      "void main() {\n"
                                      "  vec4 hp = inverseWindowMatrix * vec4(gl_FragCoord.xy / targetSize * 2.0 - 1.0,"
                                      " 0.0, 1.0);\n"
                                      "  vec2 p = hp.xy / hp.w;\n"
                                      "  float e = 1e-6;\n"
                                      "  if (p.x < -e || p.y < -e || p.x > 1.0 + e || p.y > 1.0 + e) discard;\n"
                                      "  if (mask == 0.0) discard;\n"
                                      "  color = vec4(fill.rgb, fill.a * mask);\n"
                                      "}\n";

// The eight draws by hand; `asTheMap` clips each to its area and draws into
// a frame buffer resolved into the one its texture reads, as the map does.
void contentMapByHand(benchmark::State& state, bool asTheMap)
{
    ContentMapBenchWorld world;
    if (world.context == nullptr)
    {
        state.SkipWithError("no rendering start");
        return;
    }
    const graphics::GLEntryPoints& gl = graphics::getCurrentGLFunctions(*world.context).getEntryPoints();
    const GLuint program = handdrawn::linkProgram(gl, areaVertexSource, asTheMap ? clippedFillSource : bareFillSource);

    // The drawing target, then the picture it resolves into; the bare draws
    // go straight into the picture.
    GLuint textures[2] = {}, frameBuffers[2] = {};
    handdrawn::makePictureTargets(gl, 2, mapWidth, mapHeight, 0, textures, frameBuffers);

    // Each area's quad, in clip coordinates.
    float vertices[numAreas * 6][2] = {};
    for (int i = 0; i < numAreas; ++i)
    {
        const float x0 = -1.0f + 2.0f * static_cast<float>(i) / numAreas;
        const float x1 = -1.0f + 2.0f * static_cast<float>(i + 1) / numAreas;
        const float corners[6][2] = {{x0, -1.0f}, {x1, -1.0f}, {x1, 1.0f}, {x0, -1.0f}, {x1, 1.0f}, {x0, 1.0f}};
        for (int k = 0; k < 6; ++k)
        {
            vertices[6 * i + k][0] = corners[k][0];
            vertices[6 * i + k][1] = corners[k][1];
        }
    }
    GLuint array = 0, buffer = 0;
    handdrawn::makePositionArray(gl, vertices, sizeof(vertices), array, buffer);

    const GLint fill = gl.GetUniformLocation(program, "fill");
    const GLint inverseWindow = gl.GetUniformLocation(program, "inverseWindowMatrix");
    const GLint targetSize = gl.GetUniformLocation(program, "targetSize");
    const GLint mask = gl.GetUniformLocation(program, "mask");
    const auto renderFrame = [&] {
        gl.Viewport(0, 0, mapWidth, mapHeight);
        gl.BindFramebuffer(GL_FRAMEBUFFER, frameBuffers[asTheMap ? 0 : 1]);
        gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        gl.Enable(GL_BLEND);
        gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        gl.UseProgram(program);
        for (int i = 0; i < numAreas; ++i)
        {
            const std::array<float, 4> color = areaColor(i);
            gl.Uniform4f(fill, color[0], color[1], color[2], color[3]);
            if (asTheMap)
            {
                // From clip space into the area's unit square (x only; the
                // areas span the whole height).
                const float sx = numAreas * 0.5f, tx = (numAreas * 0.5f) - static_cast<float>(i);
                const float inverse[16] = {sx, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 0, 0, tx, 0.5f, 0, 1};
                gl.UniformMatrix4fv(inverseWindow, 1, GL_FALSE, inverse);
                gl.Uniform2f(targetSize, static_cast<float>(mapWidth), static_cast<float>(mapHeight));
                gl.Uniform1f(mask, 1.0f);
            }
            gl.DrawArrays(GL_TRIANGLES, 6 * i, 6);
        }
        gl.Disable(GL_BLEND);
        if (asTheMap)
        {
            gl.BindFramebuffer(GL_READ_FRAMEBUFFER, frameBuffers[0]);
            gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, frameBuffers[1]);
            gl.BlitFramebuffer(0, 0, mapWidth, mapHeight, 0, 0, mapWidth, mapHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    };
    if (program == 0)
        state.SkipWithError("the program did not link");
    else
    {
        for (int i = 0; i < 3; ++i)
            renderFrame();
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, frameBuffers[1]);
        const bool same = showsTheAreas(gl);
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        if (!same)
            state.SkipWithError("the hand-written calls do not show the map's areas");
        else
            for (auto _ : state)
                renderFrame();
    }

    handdrawn::deleteDrawing(gl, 2, textures, frameBuffers, array, buffer);
    gl.DeleteProgram(program);
    world.context->resetRenderState();
}

void BM_ContentMapByHandClippedWithTheMapsResolve(benchmark::State& state)
{
    contentMapByHand(state, true);
}
BENCHMARK(BM_ContentMapByHandClippedWithTheMapsResolve)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_ContentMapByHandBareDraws(benchmark::State& state)
{
    contentMapByHand(state, false);
}
BENCHMARK(BM_ContentMapByHandBareDraws)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace
