// The rasterizer info map, in one run (under xvfb-run), on the tests'
// whole rendering start:
// - one frame of `update` and `getTexture` over 1,000 rasterizers whose
//   stamps do not change (what every frame pays for what it shows), against
//   a plain hash map of the same records keyed by rasterizer, both counting
//   the pictures answered, the renders and the renders skipped (the peer);
// - one 1920 × 1080 rasterizer whose stamp changes every frame, rendered
//   through the map, against the same clear and quad drawn into a frame
//   buffer straight in OpenGL, both ending with a finish (the baseline).

#include "KavelSDK/VideoProcessor/RasterizerMapTestSupport.h"
#include "HandDrawnGL.h"

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/RenderingService.h>

#include <graphics/GLFunctions.h>
#include <graphics/GraphicsContext.h>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

namespace
{
using rasterizermaptest::MapTestContent;
using rasterizermaptest::MapTestRasterizer;

constexpr int numRasterizers = 1000;
constexpr int pictureWidth = 1920;
constexpr int pictureHeight = 1080;

// The tests' whole start, set up and taken down by the benchmark itself.
class MapBenchWorld : public sdktest::WholeStartTest
{
public:
    MapBenchWorld()
    {
        SetUp();
        startFullServices();
        if (program != nullptr && program->rendering() != nullptr)
            context = program->rendering()->graphicsContext.get();
        if (context != nullptr)
        {
            content = rasterizermaptest::make<MapTestContent>();
            map = std::make_unique<kavel::VideoRasterizerInfoMap>();
            map->contentRenderable.set(content.get(), false);
            map->setOwner(context, program->rendering()->engineSpace.getEngine());
        }
    }
    ~MapBenchWorld() override
    {
        map.reset();
        rasterizers.clear();
        content = {};
        TearDown();
    }

    MapBenchWorld(const MapBenchWorld&) = delete;
    MapBenchWorld& operator=(const MapBenchWorld&) = delete;

    void TestBody() override {}

    // `count` rasterizers of the size, each drawing in 8-bit colours.
    void addRasterizers(int count, int width, int height)
    {
        for (int i = 0; i < count; ++i)
        {
            rasterizers.push_back(rasterizermaptest::make<MapTestRasterizer>());
            MapTestRasterizer& r = *rasterizers.back();
            r.resolution.setResolution(width, height);
            r.quality.automatic.setValue(false);
            r.quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
        }
    }

    int renders() const
    {
        int sum = 0;
        for (const auto& r : rasterizers)
            sum += r->rasterized;
        return sum;
    }

    graphics::GraphicsContext* context = nullptr;
    qix::Ref<MapTestContent> content;
    std::vector<qix::Ref<MapTestRasterizer>> rasterizers;
    std::unique_ptr<kavel::VideoRasterizerInfoMap> map;

protected:
    qix::Library* makeTestClassesFirst() override { return new rasterizermaptest::RasterizerMapTestClasses(); }
};

// Pictures answered, renders, renders skipped.
using Counts = std::array<int64_t, 3>;

// The map's cached frame: every rasterizer asked once, none rendered.
void BM_MapFrameOverUnchangedRasterizers(benchmark::State& state)
{
    MapBenchWorld world;
    if (world.context == nullptr)
    {
        state.SkipWithError("no rendering start");
        return;
    }
    world.addRasterizers(numRasterizers, 4, 4);
    int64_t frame = 1;
    world.map->update(frame);
    for (const auto& r : world.rasterizers)
        world.map->getTexture(*r);
    const int rendersBefore = world.renders();
    int64_t answered = 0;
    for (auto _ : state)
    {
        world.map->update(++frame);
        for (const auto& r : world.rasterizers)
            answered += world.map->getTexture(*r) != nullptr ? 1 : 0;
    }
    const int64_t rendered = world.renders() - rendersBefore;
    const Counts counts{answered, rendered, answered - rendered};
    state.counters["answered"] = static_cast<double>(counts[0]);
    state.counters["rendered"] = static_cast<double>(counts[1]);
    state.counters["skipped"] = static_cast<double>(counts[2]);
    if (counts[0] != numRasterizers * static_cast<int64_t>(state.iterations()) || counts[1] != 0)
        state.SkipWithError("a rasterizer rendered or answered nothing");
}
BENCHMARK(BM_MapFrameOverUnchangedRasterizers)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The same frame's decisions over plain records in a hash map keyed by the
// rasterizer: the last use and the stamp of the last render, compared with
// the stamp of the content and the rasterizer.
void BM_HashMapFrameOverUnchangedRasterizers(benchmark::State& state)
{
    MapBenchWorld world;
    if (world.context == nullptr)
    {
        state.SkipWithError("no rendering start");
        return;
    }
    world.addRasterizers(numRasterizers, 4, 4);
    struct Record
    {
        kavel::Texture* picture = nullptr;
        int64_t lastUsedFrame = 0;
        int64_t stamp = -1;
    };
    std::unordered_map<const kavel::VideoRasterizer*, Record> records;
    kavel::UniformTexture picture;
    for (const auto& r : world.rasterizers)
        records[r.get()] = {&picture, 1, static_cast<int64_t>(r->getChangeCount() + world.content->getChangeCount())};
    int64_t frame = 1;
    Counts counts{};
    for (auto _ : state)
    {
        ++frame;
        int64_t answered = 0, rendered = 0;
        for (const auto& r : world.rasterizers)
        {
            Record& record = records.find(r.get())->second;
            record.lastUsedFrame = frame;
            const auto stamp = static_cast<int64_t>(r->getChangeCount() + world.content->getChangeCount());
            if (stamp != record.stamp)
            {
                record.stamp = stamp;
                ++rendered;
            }
            answered += record.picture != nullptr ? 1 : 0;
        }
        benchmark::DoNotOptimize(records);
        counts = {counts[0] + answered, counts[1] + rendered, counts[2] + answered - rendered};
    }
    state.counters["answered"] = static_cast<double>(counts[0]);
    state.counters["rendered"] = static_cast<double>(counts[1]);
    state.counters["skipped"] = static_cast<double>(counts[2]);
    if (counts[0] != numRasterizers * static_cast<int64_t>(state.iterations()) || counts[1] != 0)
        state.SkipWithError("a record rendered or answered nothing");
}
BENCHMARK(BM_HashMapFrameOverUnchangedRasterizers)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// One full-HD rasterizer whose content changes every frame: a clear and a
// uniform quad through the map, then the driver's finish.
void BM_MapRenderOfAChangingPicture(benchmark::State& state)
{
    MapBenchWorld world;
    if (world.context == nullptr)
    {
        state.SkipWithError("no rendering start");
        return;
    }
    world.addRasterizers(1, pictureWidth, pictureHeight);
    MapTestRasterizer& rasterizer = *world.rasterizers.front();
    int64_t frame = 0;
    const auto renderFrame = [&] {
        world.map->update(++frame);
        world.content->detail.setValue(static_cast<int>(frame));
        benchmark::DoNotOptimize(world.map->getTexture(rasterizer));
        world.context->finish();
    };
    for (int i = 0; i < 3; ++i)
        renderFrame();
    const int before = rasterizer.rasterized;
    for (auto _ : state)
        renderFrame();
    if (rasterizer.rasterized - before != static_cast<int>(state.iterations()))
        state.SkipWithError("a frame was not rendered");
}
BENCHMARK(BM_MapRenderOfAChangingPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

const char* const quadVertexSource = "#version 330 core\n"
                                     "layout(location = 0) in vec2 position;\n"
                                     "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
const char* const quadFragmentSource = "#version 330 core\n"
                                       "uniform vec4 fill;\n"
                                       "out vec4 color;\n"
                                       "void main() { color = fill; }\n";

// The same clear and quad into a frame buffer of the same size, straight in
// OpenGL on the same context (`plain`). With `copied`, the frame buffer is
// then copied into a second one of the same size, as the map's resampled
// frame buffer resolves its drawing frame buffer into the one its texture
// reads (a blit, at one sample as well). With `withTheMapsDraw`, the quad is
// also drawn by the very program, vertex array and indices the map's renderer
// left bound after one frame: the OpenGL calls the map makes, and no more.
enum class Straight
{
    plain,
    copied,
    withTheMapsDraw
};

void straightToOpenGLRender(benchmark::State& state, Straight kind)
{
    MapBenchWorld world;
    if (world.context == nullptr)
    {
        state.SkipWithError("no rendering start");
        return;
    }
    const graphics::GLEntryPoints& gl = graphics::getCurrentGLFunctions(*world.context).getEntryPoints();
    const bool copied = kind != Straight::plain;
    GLint mapProgram = 0, mapArray = 0, mapIndices = 0;
    if (kind == Straight::withTheMapsDraw)
    {
        world.addRasterizers(1, pictureWidth, pictureHeight);
        world.map->update(1);
        world.content->detail.setValue(1);
        world.map->getTexture(*world.rasterizers.front());
        world.context->finish();
        gl.GetIntegerv(GL_CURRENT_PROGRAM, &mapProgram);
        gl.GetIntegerv(GL_VERTEX_ARRAY_BINDING, &mapArray);
        gl.GetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &mapIndices);
        if (mapProgram == 0 || world.rasterizers.front()->rasterized != 1)
        {
            state.SkipWithError("the map drew nothing to take its program from");
            return;
        }
    }
    const GLuint program = handdrawn::linkProgram(gl, quadVertexSource, quadFragmentSource);

    GLuint targets[2] = {}, frameBuffers[2] = {};
    gl.GenTextures(2, targets);
    gl.GenFramebuffers(2, frameBuffers);
    for (int i = 0; i < 2; ++i)
    {
        gl.BindTexture(GL_TEXTURE_2D, targets[i]);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, pictureWidth, pictureHeight, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        gl.BindFramebuffer(GL_FRAMEBUFFER, frameBuffers[i]);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, targets[i], 0);
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    const GLuint frameBuffer = frameBuffers[0];

    const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    GLuint array = 0, buffer = 0;
    gl.GenVertexArrays(1, &array);
    gl.GenBuffers(1, &buffer);
    gl.BindVertexArray(array);
    gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
    gl.BufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    gl.BindVertexArray(0);

    if (program == 0)
        state.SkipWithError("the quad's program did not link");
    else
    {
        int64_t frame = 0;
        const auto renderFrame = [&] {
            ++frame;
            gl.BindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
            gl.Viewport(0, 0, pictureWidth, pictureHeight);
            gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            if (kind == Straight::withTheMapsDraw)
            {
                gl.UseProgram(static_cast<GLuint>(mapProgram));
                gl.BindVertexArray(static_cast<GLuint>(mapArray));
                gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(mapIndices));
                gl.DrawElements(GL_TRIANGLE_STRIP, 5, GL_UNSIGNED_INT, nullptr);
            }
            else
            {
                gl.UseProgram(program);
                gl.Uniform4f(gl.GetUniformLocation(program, "fill"), 0.2f, 0.4f, 0.6f, 1.0f);
                gl.BindVertexArray(array);
                gl.DrawArrays(GL_TRIANGLES, 0, 6);
                gl.BindVertexArray(0);
            }
            if (copied)
            {
                gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, frameBuffers[1]);
                gl.BlitFramebuffer(0, 0, pictureWidth, pictureHeight, 0, 0, pictureWidth, pictureHeight,
                                   GL_COLOR_BUFFER_BIT, GL_NEAREST);
            }
            gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
            gl.Finish();
        };
        for (int i = 0; i < 3; ++i)
            renderFrame();
        for (auto _ : state)
            renderFrame();
    }

    gl.UseProgram(0);
    gl.DeleteVertexArrays(1, &array);
    gl.DeleteBuffers(1, &buffer);
    gl.DeleteFramebuffers(2, frameBuffers);
    gl.DeleteTextures(2, targets);
    gl.DeleteProgram(program);
    world.context->resetRenderState();
}
void BM_StraightToOpenGLRenderOfAChangingPicture(benchmark::State& state)
{
    straightToOpenGLRender(state, Straight::plain);
}
BENCHMARK(BM_StraightToOpenGLRenderOfAChangingPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_StraightToOpenGLRenderAndCopyOfAChangingPicture(benchmark::State& state)
{
    straightToOpenGLRender(state, Straight::copied);
}
BENCHMARK(BM_StraightToOpenGLRenderAndCopyOfAChangingPicture)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

void BM_StraightToOpenGLWithTheMapsDrawOfAChangingPicture(benchmark::State& state)
{
    straightToOpenGLRender(state, Straight::withTheMapsDraw);
}
BENCHMARK(BM_StraightToOpenGLWithTheMapsDrawOfAChangingPicture)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
} // namespace
