// One frame of a 1920 × 1080 processor composition, in one run (under
// xvfb-run), on the tests' whole rendering start: one layer of a uniform
// picture, the mouse cross as its post-processor and opacity 0.5, shown
// through an output's rasterizer map and drawn into a picture of the
// output's size, then the driver's finish.
//
// Against it, the same OpenGL calls issued by hand on the same context:
// - the layer's quad into a frame buffer made as the map's resampled frame
//   buffer is (drawn, then resolved into the frame buffer its texture reads),
//   that texture again with the cross's lines into a second pair, and that
//   blended at 0.5 into the output's pair, each resolved as the composition
//   resolves its post-processor's and the output's frame buffers (the
//   baseline; goal: the composition within 1.3 times it);
// - the same three draws without the resolves (the bare draws, reported
//   beside it).
// Every texture drawn is sampled as the SDK samples here: linear filters and
// an anisotropy of 16.

#include "KavelSDK/Engine/EngineTestSupport.h"
#include "KavelSDK/VideoProcessor/ProcessorCompoTestSupport.h"
#include "KavelSDK/WholeStartTestSupport.h"
#include "HandDrawnGL.h"

#include <KavelSDK/Engine/RenderingService.h>

#include <graphics/GLFunctions.h>
#include <graphics/GraphicsContext.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace
{
using processorcompotest::ChainTestGenerator;

constexpr int outputWidth = 1920;
constexpr int outputHeight = 1080;

// Two pixels of the output's picture, read from the frame buffer bound for
// reading: one of the layer alone (left of the middle, above it) and one of
// the cross's vertical line at the same height, 8 bits a channel.
std::array<std::array<int, 4>, 2> readChainSamples(const graphics::GLEntryPoints& gl)
{
    std::array<std::array<int, 4>, 2> samples{};
    const int columns[2] = {outputWidth / 4, outputWidth / 2};
    for (size_t k = 0; k < 2; ++k)
    {
        std::array<unsigned char, 4> raw{};
        gl.ReadPixels(columns[k], outputHeight / 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
        samples[k] = {raw[0], raw[1], raw[2], raw[3]};
    }
    return samples;
}

// What both sides must show there, premultiplied at the composition's
// opacity 0.5: the layer's colour, and on the line's column the green mixed
// with the layer as the composition shows it (the hand-written calls show the
// same to the unit).
bool showsTheChainsPicture(const std::array<std::array<int, 4>, 2>& samples)
{
    const std::array<std::array<int, 4>, 2> expected{{{26, 51, 77, 128}, {26, 95, 32, 128}}};
    for (size_t k = 0; k < 2; ++k)
        for (size_t c = 0; c < 4; ++c)
            if (std::abs(samples[k][c] - expected[k][c]) > 2)
                return false;
    return true;
}

// The tests' whole start with the processor composition's test classes, set
// up and taken down by the benchmark itself.
class ChainBenchWorld : public sdktest::WholeStartTest
{
public:
    ChainBenchWorld()
    {
        SetUp();
        startFullServices();
        if (program != nullptr && program->rendering() != nullptr)
            context = program->rendering()->graphicsContext.get();
    }
    ~ChainBenchWorld() override
    {
        screen.reset();
        output.reset();
        if (task)
            task->space.clearRootElement();
        compo = nullptr;
        task.reset();
        TearDown();
    }

    ChainBenchWorld(const ChainBenchWorld&) = delete;
    ChainBenchWorld& operator=(const ChainBenchWorld&) = delete;

    void TestBody() override {}

    // The composition with its layer, cross and opacity, live in a space of
    // its own, shown through an output's map into an 8-bit picture.
    bool makeComposition()
    {
        task = std::make_unique<enginetest::TestTask>();
        compo = new kavel::ProcessorCompo();
        compo->processor.resolution.setResolution(outputWidth, outputHeight);
        compo->processor.quality.automatic.setValue(false);
        compo->processor.quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
        compo->opacity.setValue(0.5, false);
        compo->mousePosition.x.setValue(0.5, false);
        compo->mousePosition.y.setValue(0.5, false);
        auto* layer = new kavel::Layer();
        compo->renderables.append(layer, false);
        auto* generator = static_cast<ChainTestGenerator*>(ChainTestGenerator::getStaticClass()->createObject());
        generator->size = {static_cast<float>(outputWidth), static_cast<float>(outputHeight)};
        generator->picture.color.setValue(0.2, 0.4, 0.6, 1.0);
        layer->generator.set(generator, false);
        auto* renderer =
            static_cast<kavel::SingleLayerRenderer*>(kavel::SingleLayerRenderer::getStaticClass()->createObject());
        renderer->placement.set(nullptr, false);
        layer->renderer.set(renderer, false);
        compo->customPostProcessor.set(new kavel::MouseCrossVideoPostProcessor(), false);
        if (!task->space.setRootElement(compo.get(), nullptr, true))
            return false;
        output = std::make_unique<kavel::VideoRasterizerInfoMap>();
        output->contentRenderable.set(&compo->renderableScene, false);
        output->setOwner(context, compo.get());
        screen = std::make_unique<kavel::FrameBufferRenderer>();
        kavel::RenderingQuality quality;
        quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
        screen->configure(quality, glm::vec2(outputWidth, outputHeight), true, false);
        screen->initialize(context, nullptr, "chain bench output", false);
        return true;
    }

    // One frame: the composition updated and shown, its picture drawn into
    // the output's, and the driver's finish. False when nothing was shown.
    bool renderFrame()
    {
        kavel::FrameInformation& frame = task->context.frameInformation;
        frame.number.setValue(frame.number.getValue() + 1, false);
        compo->callUpdate(frame);
        output->update(frame.number.getValue());
        kavel::Texture* shown = output->getTexture(compo->processor);
        if (shown == nullptr || !screen->bindFrameBuffer())
            return false;
        screen->beginRender(glm::vec4(0.0f), false);
        screen->renderer->drawTexture(shown, 1.0);
        screen->endRender(frame.number.getValue());
        context->finish();
        return true;
    }

    graphics::GraphicsContext* context = nullptr;
    std::unique_ptr<enginetest::TestTask> task;
    qix::Ref<kavel::ProcessorCompo> compo;
    std::unique_ptr<kavel::VideoRasterizerInfoMap> output;
    std::unique_ptr<kavel::FrameBufferRenderer> screen;

protected:
    // The task's class too: its rendering context, which the composition's
    // frame number comes from, is found as a member of its class.
    class ChainBenchClasses : public processorcompotest::ProcessorCompoTestClasses
    {
    public:
        ChainBenchClasses() { declare<enginetest::TestTask>(); }
    };
    qix::Library* makeTestClassesFirst() override { return new ChainBenchClasses(); }
};

void BM_ProcessorCompositionFrame(benchmark::State& state)
{
    ChainBenchWorld world;
    if (world.context == nullptr || !world.makeComposition())
    {
        state.SkipWithError("no rendering start");
        return;
    }
    for (int i = 0; i < 3; ++i)
        world.renderFrame();
    if (world.screen->frameBuffer == nullptr || !world.screen->frameBuffer->bind())
    {
        state.SkipWithError("no output picture to read");
        return;
    }
    const auto samples = readChainSamples(graphics::getCurrentGLFunctions(*world.context).getEntryPoints());
    world.screen->frameBuffer->unbind();
    if (!showsTheChainsPicture(samples))
    {
        state.SkipWithError("the composition does not show the picture the hand-written calls show");
        return;
    }
    for (auto _ : state)
        if (!world.renderFrame())
        {
            state.SkipWithError("the composition showed nothing");
            break;
        }
}
BENCHMARK(BM_ProcessorCompositionFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

const char* const chainVertexSource =
    "#version 330 core\n"
    "layout(location = 0) in vec2 position;\n"
    "out vec2 uv;\n"
    "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";
const char* const chainFillSource = "#version 330 core\n"
                                    "uniform vec4 fill;\n"
                                    "out vec4 color;\n"
                                    "void main() { color = fill; }\n";
const char* const chainTextureSource = "#version 330 core\n"
                                       "uniform sampler2D picture;\n"
                                       "uniform float opacity;\n"
                                       "in vec2 uv;\n"
                                       "out vec4 color;\n"
                                       "void main() { color = texture(picture, uv) * opacity; }\n";

// The three draws by hand; `resolved` draws each picture (the layer's, the
// cross's and the output's) into a frame buffer of its own and resolves it
// into the one its texture reads, as the map's, the post-processor's and the
// output's resampled frame buffers do.
void byHand(benchmark::State& state, bool resolved)
{
    ChainBenchWorld world;
    if (world.context == nullptr)
    {
        state.SkipWithError("no rendering start");
        return;
    }
    const graphics::GLEntryPoints& gl = graphics::getCurrentGLFunctions(*world.context).getEntryPoints();
    const GLuint fill = handdrawn::linkProgram(gl, chainVertexSource, chainFillSource);
    const GLuint textured = handdrawn::linkProgram(gl, chainVertexSource, chainTextureSource);

    // Pairs: the drawing target, then the picture it resolves into, of the
    // layer (0, 1), the cross (2, 3) and the output (4, 5). The bare draws go
    // straight into the pictures.
    GLuint textures[6] = {}, frameBuffers[6] = {};
    handdrawn::makePictureTargets(gl, 6, outputWidth, outputHeight, 16, textures, frameBuffers);

    // The full quad, then the cross: two lines through the middle, the
    // frame on the outermost pixels and the dot, in clip coordinates.
    const float px = 2.0f * 960.5f / outputWidth - 1.0f, py = 2.0f * 540.5f / outputHeight - 1.0f;
    const float ex = 1.0f - 1.0f / outputWidth, ey = 1.0f - 1.0f / outputHeight;
    const float vertices[][2] = {{-1, -1},   {1, -1},   {1, 1},     {-1, -1}, {1, 1},
                                 {-1, 1},    {px, -1},  {px, 1},    {-1, py}, {1, py},
                                 {-ex, -ey}, {ex, -ey}, {ex, -ey},  {ex, ey}, {ex, ey},
                                 {-ex, ey},  {-ex, ey}, {-ex, -ey}, {px, py}, {px, py - 1.2f / outputHeight}};
    GLuint array = 0, buffer = 0;
    handdrawn::makePositionArray(gl, vertices, sizeof(vertices), array, buffer);

    const auto drawPicture = [&](GLuint texture, float opacity) {
        gl.UseProgram(textured);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, texture);
        gl.Uniform1i(gl.GetUniformLocation(textured, "picture"), 0);
        gl.Uniform1f(gl.GetUniformLocation(textured, "opacity"), opacity);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
    };
    // Binds where the pair's picture is drawn.
    const auto beginPicture = [&](int pair) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, frameBuffers[2 * pair + (resolved ? 0 : 1)]);
    };
    const auto resolve = [&](int pair) {
        if (!resolved)
            return;
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, frameBuffers[2 * pair]);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, frameBuffers[2 * pair + 1]);
        gl.BlitFramebuffer(0, 0, outputWidth, outputHeight, 0, 0, outputWidth, outputHeight, GL_COLOR_BUFFER_BIT,
                           GL_NEAREST);
    };
    const auto renderFrame = [&] {
        gl.Viewport(0, 0, outputWidth, outputHeight);
        gl.Disable(GL_BLEND);
        // The layer.
        beginPicture(0);
        gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        gl.UseProgram(fill);
        gl.Uniform4f(gl.GetUniformLocation(fill, "fill"), 0.2f, 0.4f, 0.6f, 1.0f);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
        resolve(0);
        // The cross over the layer's picture.
        beginPicture(1);
        gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        drawPicture(textures[1], 1.0f);
        gl.UseProgram(fill);
        gl.Uniform4f(gl.GetUniformLocation(fill, "fill"), 0.2f, 1.0f, 0.0f, 1.0f);
        gl.DrawArrays(GL_LINES, 6, 12);
        gl.Uniform4f(gl.GetUniformLocation(fill, "fill"), 0.0f, 1.0f, 1.0f, 1.0f);
        gl.DrawArrays(GL_LINES, 18, 2);
        resolve(1);
        // The output, blended at half opacity.
        beginPicture(2);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        gl.Enable(GL_BLEND);
        gl.BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        drawPicture(textures[3], 0.5f);
        gl.Disable(GL_BLEND);
        resolve(2);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    };
    if (fill == 0 || textured == 0)
        state.SkipWithError("a program did not link");
    else
    {
        for (int i = 0; i < 3; ++i)
            renderFrame();
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, frameBuffers[5]);
        const bool same = showsTheChainsPicture(readChainSamples(gl));
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        if (!same)
            state.SkipWithError("the hand-written calls do not show the composition's picture");
        else
            for (auto _ : state)
                renderFrame();
    }

    handdrawn::deleteDrawing(gl, 6, textures, frameBuffers, array, buffer);
    gl.DeleteProgram(fill);
    gl.DeleteProgram(textured);
    world.context->resetRenderState();
}

void BM_ByHandWithTheMapsResolve(benchmark::State& state)
{
    byHand(state, true);
}
BENCHMARK(BM_ByHandWithTheMapsResolve)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_ByHandBareDraws(benchmark::State& state)
{
    byHand(state, false);
}
BENCHMARK(BM_ByHandBareDraws)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace
