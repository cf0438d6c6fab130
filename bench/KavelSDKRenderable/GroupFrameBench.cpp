// One frame of a 1280 x 720 composition of 50 3D groups ("normal", opacity
// 0.5), each holding one child that fills the target with a uniform red:
// through the composition's texture (its rasterizer-info map, the groups'
// own maps and frame buffers, their textures blended at the opacity), with
// one child's label changed each frame, so that the stamps of that group and
// of the composition move: that group is rendered again, the others keep
// their pictures, and all 50 are blended again. Also the same frame with
// nothing changed, whose stamp spares the render. Against, in the same run
// (under xvfb-run), the same OpenGL calls issued by hand in the order the
// composition issues them (the baseline): the composition's target cleared;
// for each group, when it is the changed one, its child quad into an 8-bit
// frame buffer and the blit into the texture that frame buffer resolves to,
// then that texture drawn blended at 0.5 into the composition's target; at
// the end the composition's own resolve. And a bare program drawing 50 quads
// into 50 frame buffers. Both sides read their pictures linearly, clamped,
// without anisotropy (the composition's pictures are read at their scale,
// where its samplers are limited to anisotropy 1); every frame ends with
// glFinish. One read-back of the frame's middle pixel checks that both sides
// draw the same picture.
//
//   xvfb-run -a taskset -c 7 build/bench-rel/bench/KavelSDKRenderable_bench --benchmark_filter=GroupFrame

#include "KavelSDKGraphics/GraphicsBenchHost.h"

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Renderable/GroupRenderable.h>

#include <graphics/FrameBuffer.h>

#include <qix/runtime/Service.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
constexpr int groupFrameGroups = 50;
constexpr int groupFrameWidth = 1280;
constexpr int groupFrameHeight = 720;
constexpr double groupFrameOpacity = 0.5;

class GroupFrameBenchService : public qix::Service
{
public:
    GroupFrameBenchService() : qix::Service("rendering") {}

    qix::OwnedPointer<kavel::GraphicsStandardResources> standardResources;

    QIX_CLASS(GroupFrameBenchService, qix::Service, .members = {{QIX_MEMBER(standardResources)}})
};

// Fills the target with opaque red.
class GroupFrameBenchChild : public kavel::Renderable
{
public:
    GroupFrameBenchChild() { red.color.setValue(1.0, 0.0, 0.0, 1.0); }

    kavel::UniformTexture red;

    void render3d(kavel::GraphicsRenderer& renderer, kavel::LayerInterpreter& /*interpreter*/) override
    {
        renderer.drawTexture(&red, 1.0);
    }

    QIX_CLASS(GroupFrameBenchChild, Renderable)
};

class GroupFrameBenchLibrary : public qix::Library
{
public:
    GroupFrameBenchLibrary()
    {
        declare<GroupFrameBenchService>();
        declare<GroupFrameBenchChild>();
    }
    juce::String getName() const override { return "GroupFrameBench"; }
};

struct GroupFrameBenchContext : graphicsbench::RenderingBenchHost<GroupFrameBenchService>
{
    GroupFrameBenchContext() : RenderingBenchHost(new GroupFrameBenchLibrary(), "group frame bench") {}
};

using Pixel = std::array<int, 4>;

Pixel readMiddle(const graphics::GLEntryPoints& gl)
{
    std::array<unsigned char, 4> raw{};
    gl.ReadPixels(groupFrameWidth / 2, groupFrameHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    return {raw[0], raw[1], raw[2], raw[3]};
}

bool samePicture(const Pixel& a, const Pixel& b)
{
    for (size_t c = 0; c < 4; ++c)
        if (std::abs(a[c] - b[c]) > 2)
            return false;
    return true;
}

// The composition of the benchmark, its maps owned as preloads own them.
struct BenchGroups
{
    explicit BenchGroups(graphics::GraphicsContext* context) : compo(new kavel::Compo())
    {
        compo->processor.resolution.setResolution(groupFrameWidth, groupFrameHeight);
        compo->processor.quality.automatic.setValue(false, false);
        compo->processor.quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
        compo->background.setValue(0.0, 0.0, 0.0, 0.0);
        for (int i = 0; i < groupFrameGroups; ++i)
        {
            auto* group = new kavel::Group3d();
            group->blendingMode.setValue(kavel::BlendingMode::normal);
            group->opacity.setValue(groupFrameOpacity, false);
            group->placement.set(nullptr, false);
            auto* child = new GroupFrameBenchChild();
            group->renderables.append(child, false);
            compo->renderables.append(group, false);
            group->rasterizerInfos.setOwner(context, group);
            groups.push_back(group);
            children.push_back(child);
        }
        compo->rasterizerInfos.contentRenderable.set(&compo->renderableScene, false);
        compo->rasterizerInfos.setOwner(context, compo.get());
    }
    ~BenchGroups()
    {
        for (kavel::Group3d* group : groups)
            group->rasterizerInfos.releaseAll();
        compo->rasterizerInfos.releaseAll();
    }

    // The frame's picture, rendered when the stamp moved.
    kavel::Texture* frame(int64_t number)
    {
        for (kavel::Group3d* group : groups)
            group->rasterizerInfos.update(number);
        compo->rasterizerInfos.update(number);
        return compo->getTexture();
    }

    // The composition's target as the last frame left it.
    Pixel readBack(const graphics::GLEntryPoints& gl)
    {
        kavel::FrameBufferRenderer& target = compo->rasterizerInfos.renderToTarget(compo->processor, false);
        if (target.frameBuffer == nullptr || !target.frameBuffer->bind())
            return {-1, -1, -1, -1};
        const Pixel pixel = readMiddle(gl);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        return pixel;
    }

    qix::Ref<kavel::Compo> compo;
    std::vector<kavel::Group3d*> groups;
    std::vector<GroupFrameBenchChild*> children;
};

// The calls the maps and the composition make, issued by hand: each map's
// frame buffer is a pair, the one drawn into and the one its texture is
// resolved into when it is unbound; a program filling with red and one
// drawing a texture at an opacity.
struct HandFrame
{
    // A map's frame buffer as the graphics context makes it.
    struct Pair
    {
        graphicsbench::RawGLObjects::Target drawn;
        graphicsbench::RawGLObjects::Target resolved;
    };

    explicit HandFrame(graphics::GLFunctions& functions) : objects(functions), gl(objects.gl)
    {
        fill = objects.makeProgram("#version 330 core\n"
                                   "layout(location = 0) in vec2 position;\n"
                                   "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n",
                                   "#version 330 core\n"
                                   "out vec4 result;\n"
                                   "void main() { result = vec4(1.0, 0.0, 0.0, 1.0); }\n");
        blend =
            objects.makeProgram("#version 330 core\n"
                                "layout(location = 0) in vec2 position;\n"
                                "out vec2 uv;\n"
                                "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n",
                                "#version 330 core\n"
                                "uniform sampler2D picture;\n"
                                "uniform float opacity;\n"
                                "in vec2 uv;\n"
                                "out vec4 result;\n"
                                "void main() { result = texture(picture, uv) * opacity; }\n");
        for (int i = 0; i < groupFrameGroups; ++i)
            targets.push_back(makePair());
        compoTarget = makePair();
        const float square[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
        array = objects.makeVertexArray(square, sizeof(square), 8, {{0, 2, 0}});
        sampler = objects.makeLinearClampSampler();
        opacityLocation = gl.GetUniformLocation(blend, "opacity");
        for (size_t i = 0; i < targets.size(); ++i)
            renderChild(i);
    }

    bool linked(benchmark::State& state) const
    {
        return graphicsbench::isLinked(state, gl, fill) && graphicsbench::isLinked(state, gl, blend);
    }

    Pair makePair()
    {
        return {objects.makeColorTarget(groupFrameWidth, groupFrameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE),
                objects.makeColorTarget(groupFrameWidth, groupFrameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE)};
    }

    void resolve(const Pair& pair)
    {
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, pair.drawn.framebuffer);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, pair.resolved.framebuffer);
        gl.BlitFramebuffer(0, 0, groupFrameWidth, groupFrameHeight, 0, 0, groupFrameWidth, groupFrameHeight,
                           GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }

    void drawChild(size_t index)
    {
        graphicsbench::beginClearedFrame(gl, targets[index].drawn.framebuffer, groupFrameWidth, groupFrameHeight);
        gl.UseProgram(fill);
        gl.BindVertexArray(array);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
    }

    void renderChild(size_t index)
    {
        drawChild(index);
        resolve(targets[index]);
    }

    // The composition's target cleared; the changed group's child rendered
    // and resolved, every group's picture blended; the composition resolved.
    void frame(size_t changed)
    {
        graphicsbench::beginClearedFrame(gl, compoTarget.drawn.framebuffer, groupFrameWidth, groupFrameHeight);
        for (size_t i = 0; i < targets.size(); ++i)
        {
            if (i == changed)
                renderChild(i);
            gl.BindFramebuffer(GL_FRAMEBUFFER, compoTarget.drawn.framebuffer);
            gl.Enable(GL_BLEND);
            gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
            gl.BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            gl.UseProgram(blend);
            gl.Uniform1f(opacityLocation, static_cast<float>(groupFrameOpacity));
            gl.BindVertexArray(array);
            gl.ActiveTexture(GL_TEXTURE0);
            gl.BindSampler(0, sampler);
            gl.BindTexture(GL_TEXTURE_2D, targets[i].resolved.texture);
            gl.DrawArrays(GL_TRIANGLES, 0, 6);
        }
        resolve(compoTarget);
    }

    Pixel readBack()
    {
        gl.BindFramebuffer(GL_FRAMEBUFFER, compoTarget.resolved.framebuffer);
        const Pixel pixel = readMiddle(gl);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        return pixel;
    }

    graphicsbench::RawGLObjects objects;
    const graphics::GLEntryPoints& gl;
    GLuint fill = 0, blend = 0, array = 0, sampler = 0;
    GLint opacityLocation = -1;
    std::vector<Pair> targets;
    Pair compoTarget;
};

void runGroupFrames(benchmark::State& state, bool changeEachFrame)
{
    GroupFrameBenchContext& d = graphicsbench::getHost<GroupFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    Pixel expected{};
    {
        HandFrame hand(*d.gl);
        if (!hand.linked(state))
            return;
        hand.frame(0);
        expected = hand.readBack();
    }
    BenchGroups bench(d.context.get());
    int64_t number = 1;
    d.context->beginFrame({}, static_cast<uint64_t>(number));
    d.context->resetRenderState();
    if (bench.frame(number++) == nullptr)
    {
        state.SkipWithError("no picture");
        return;
    }
    if (!samePicture(bench.readBack(d.context->getCurrentFunctions()->getEntryPoints()), expected))
    {
        state.SkipWithError("the composition and the hand-written calls draw different pictures");
        return;
    }
    d.gl->finish();
    for (auto _ : state)
    {
        if (changeEachFrame)
            bench.children[static_cast<size_t>(number % groupFrameGroups)]->label.setValue(
                (number & 1) != 0 ? "odd" : "even", true);
        d.context->beginFrame({}, static_cast<uint64_t>(number));
        d.context->resetRenderState();
        benchmark::DoNotOptimize(bench.frame(number++));
        d.gl->finish();
    }
    state.counters["groups/frame"] = groupFrameGroups;
}

void BM_GroupFrameThroughTheComposition(benchmark::State& state)
{
    runGroupFrames(state, true);
}

void BM_GroupFrameWithAnUnchangedStamp(benchmark::State& state)
{
    runGroupFrames(state, false);
}

// Frames of hand-written calls, `step` drawing one.
template <class Step>
void runHandFrames(benchmark::State& state, Step&& step)
{
    GroupFrameBenchContext& d = graphicsbench::getHost<GroupFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    HandFrame hand(*d.gl);
    if (!hand.linked(state))
        return;
    size_t number = 1;
    for (auto _ : state)
    {
        step(hand, number++);
        hand.gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        hand.gl.Finish();
    }
    state.counters["groups/frame"] = groupFrameGroups;
}

// The baseline: the same calls by hand.
void BM_GroupFrameByHand(benchmark::State& state)
{
    runHandFrames(state, [](HandFrame& hand, size_t number) { hand.frame(number % groupFrameGroups); });
}

// A bare program: 50 quads into 50 frame buffers.
void BM_GroupFrameBareQuadsIntoFrameBuffers(benchmark::State& state)
{
    runHandFrames(state, [](HandFrame& hand, size_t /*number*/) {
        for (size_t i = 0; i < hand.targets.size(); ++i)
            hand.drawChild(i);
    });
}

BENCHMARK(BM_GroupFrameThroughTheComposition)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_GroupFrameByHand)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_GroupFrameBareQuadsIntoFrameBuffers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_GroupFrameWithAnUnchangedStamp)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);
} // namespace
