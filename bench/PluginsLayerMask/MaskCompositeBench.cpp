// A layer's composite mask at 1920 x 1080: a placement mask (its placement
// half size, adding), a radial mask (multiplying) and a polygonal mask of 16
// points with a soft edge (adding), drawn by a mask compositor into its
// grayscale target, every mask changed every frame (the placement moved, the
// ellipse moved, one point of the polygon moved); against, in the same run
// (under xvfb-run), the same OpenGL calls issued by hand: the three programs
// the renderer generated, with the uniform blocks, buffer textures, blending
// and vertex arrays each of its draws had, taken call by call from the
// compositor's first frame, drawn into the compositor's own target after the
// same clear and followed by the same resolve blit (the baseline). Before
// either is timed, both draw the taken frame and every pixel of the resolved
// target must agree. Every frame ends with glFinish; the ratio within one run
// is what counts. The counters say what a compositor frame issues.
//
// Beside it, the same way: a colour mask reading a 1920 x 1080 layer texture
// through a channel selector (luminance through a level function), its
// weights changed every frame, drawn by the compositor into its target,
// against its one generated program issued by hand on the same texture; and
// a group mask of four children that nothing changes, whose frames cost a
// stamp and no drawing.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" taskset -c 7 build/rel/bench/PluginsLayerMask_bench
#include "KavelSDKLayer/LayerFrameBenchSupport.h"
#include "KavelSDKLayer/TakenDrawCalls.h"

#include <Plugins/Layer/Mask/ColorSelectors.h>
#include <Plugins/Layer/Mask/CompositeMasks.h>
#include <Plugins/Layer/Mask/ContentMasks.h>
#include <Plugins/Layer/Mask/GeometricMasks.h>
#include <Plugins/Layer/Mask/LayerMaskLibrary.h>
#include <Plugins/Layer/Mask/PolygonalMask.h>
#include <Plugins/Layer/Placement/LayerPlacementLibrary.h>
#include <Plugins/Layer/Placement/Parametric2dPlacement.h>
#include <Plugins/Tool/Function/ToolFunctionLibrary.h>

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Layer/BorderParameters.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/Mask.h>
#include <KavelSDK/Type/Canvas2d.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>
#include <qix/values/EnumerationTypes.h>

#include <glm/glm.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace
{
constexpr int maskFrameWidth = layerbench::layerFrameWidth;
constexpr int maskFrameHeight = layerbench::layerFrameHeight;
constexpr int polygonPoints = 16;

// The canvas the masks lie on: the full-HD frame.
class MaskBenchArea : public kavel::AnnotatedElement, public kavel::Canvas, public kavel::CanvasProvider
{
public:
    qix::OwnedVector<kavel::Mask> masks;

    glm::vec2 getSize() const override { return {16.0f / 9.0f, 1.0f}; }
    glm::vec2 getResolution() const override { return {maskFrameWidth, maskFrameHeight}; }
    qix::Object* getObject() const override { return const_cast<MaskBenchArea*>(this); }
    const kavel::Canvas* getCanvas(const qix::Object* /*child*/) const override { return this; }
    const kavel::Canvas* getPlacementCanvas(const qix::Object* /*child*/) const override { return this; }

    QIX_CLASS(MaskBenchArea, AnnotatedElement, .members = {{QIX_MEMBER(masks)}})
};

class MaskBenchLibrary : public layerbench::LayerFrameBenchLibrary
{
public:
    MaskBenchLibrary() : LayerFrameBenchLibrary("MaskCompositeBench", kavel::createLayerMaskLibrary())
    {
        // The placement mask's placement is a parametric one; the channel
        // selector reads through a level function.
        addSubLibrary(kavel::createLayerPlacementLibrary());
        addSubLibrary(kavel::createToolFunctionLibrary());
        declare<MaskBenchArea>();
    }
};

using MaskBenchHost = graphicsbench::RenderingBenchHost<layerbench::LayerFrameBenchService>;

struct MaskBenchContext : MaskBenchHost
{
    MaskBenchContext() : MaskBenchHost(new MaskBenchLibrary(), "mask composite bench") {}
};

// A new mask of the class with the state given, appended to the area's at
// the frame's resolution; none when it cannot be made.
kavel::Mask* addMask(MaskBenchArea& area, const char* className, const juce::String& text)
{
    qix::Class* maskClass = qix::findClass(className);
    const qix::Ref<qix::Object> made(maskClass != nullptr ? maskClass->createObject() : nullptr);
    auto* mask = qix::Object::castTo<kavel::Mask>(made.get());
    qix::ExecutionContext context;
    const qix::StatePtr parameters = qix::State::parse(context, text, "bench");
    if (mask == nullptr || parameters == nullptr || !mask->loadFromState(context, *parameters))
        return nullptr;
    mask->resolution.setResolution(maskFrameWidth, maskFrameHeight);
    area.masks.append(mask, true);
    return mask;
}

// The points of a star of 16 points around the centre, turned by the angle.
glm::vec2 starPoint(int index, float turn)
{
    const float angle = turn + 6.2831853f * static_cast<float>(index) / static_cast<float>(polygonPoints);
    const float radius = index % 2 == 0 ? 0.4f : 0.25f;
    return {0.5f + radius * std::cos(angle) * 9.0f / 16.0f, 0.5f + radius * std::sin(angle)};
}

// The three masks on their area, and what a frame changes in them.
struct MaskBenchScene
{
    bool make()
    {
        placement = dynamic_cast<kavel::PlacementMask*>(
            addMask(*area, "PlacementMask",
                    "{blendingMode = 0, placement = => 'Parametric2dPlacement {scale = => "
                    "'ScaleFactorPlacement2dScale {scaleFactor = {width=0.5, height=0.5, linked=False}}}}"));
        radial = dynamic_cast<kavel::RadialMask*>(addMask(
            *area, "RadialMask", "{blendingMode = 2, ellipse = {size = {width = 0.7, height = 0.6, linked = False}}}"));
        polygon = dynamic_cast<kavel::PolygonalMask*>(
            addMask(*area, "PolygonalMask", "{blendingMode = 0, closed = True, feather = 40.}"));
        for (int i = 0; polygon != nullptr && i < polygonPoints; ++i)
        {
            auto* point = new kavel::Canvas2dPosition();
            point->setPoint(starPoint(i, 0.0f), false);
            polygon->points.append(point, true);
        }
        canvas.resolution = {maskFrameWidth, maskFrameHeight};
        if (placement == nullptr || radial == nullptr || polygon == nullptr || polygon->points.size() != polygonPoints
            || placement->getMemberTexture() == nullptr || radial->getMemberTexture() == nullptr)
            return false;
        setFeather(placement->getMemberTexture()->feather, 0.1f, 0.1f);
        setFeather(radial->getMemberTexture()->feather, 0.2f, 0.3f);
        return true;
    }

    // Unlinked sides: top and left of one width, bottom and right of the other.
    static void setFeather(kavel::FeatherParameters& feather, float first, float second)
    {
        feather.link.setValue(qix::FrameSidesLink::none);
        feather.top.setValue(first, true);
        feather.left.setValue(first, true);
        feather.bottom.setValue(second, true);
        feather.right.setValue(second, true);
    }

    // Every mask moved a little, with change notification, as an animation
    // would.
    void change(int64_t frame)
    {
        const float t = static_cast<float>(frame % 1000) / 1000.0f;
        if (auto* parametric = dynamic_cast<kavel::Parametric2dPlacement*>(placement->placement.get()))
            parametric->position.setPoint({0.4f + 0.2f * t, 0.5f}, true);
        if (kavel::RadialMaskTexture* texture = radial->getMemberTexture())
            texture->ellipse.center.setPoint({0.5f, 0.4f + 0.2f * t}, true);
        const int index = static_cast<int>(frame % polygonPoints);
        polygon->points[index]->setPoint(starPoint(index, 0.01f * t), true);
    }

    qix::Ref<MaskBenchArea> area{new MaskBenchArea()};
    kavel::PlacementMask* placement = nullptr;
    kavel::RadialMask* radial = nullptr;
    kavel::PolygonalMask* polygon = nullptr;
    kavel::SimpleCanvas canvas;
    kavel::LayerTexture input{nullptr, nullptr, &canvas};
};

// The compositor's frame: the composite of the area's masks, which draws
// them into its target whenever one changed.
bool drawComposite(MaskBenchContext& d, MaskBenchScene& scene, kavel::MaskCompositor& compositor, int64_t frame)
{
    d.context->beginFrame({}, static_cast<uint64_t>(frame));
    d.context->resetRenderState();
    return compositor.getCompositeTexture(scene.input, scene.area->masks, 1.0) == &compositor.normalizeMask;
}

// --- one frame of the compositor taken call by call --------------------------------------------------------------

using layerbench::DrawTaker;
using layerbench::TakenBlit;
using layerbench::TakenDraw;

// The compositor's frame with every call taken; what it drew into.
struct TakenFrame
{
    std::vector<TakenDraw> draws;
    std::vector<TakenBlit> blits;
    GLint framebuffer = 0;
    int clears = 0;
    int others = 0;
};

TakenFrame takeCompositeFrame(MaskBenchContext& d, MaskBenchScene& scene, kavel::MaskCompositor& compositor,
                              int64_t frame)
{
    TakenFrame taken;
    {
        DrawTaker taker(*d.gl);
        if (!drawComposite(d, scene, compositor, frame))
            return taken;
        taken.draws = std::move(taker.draws);
        taken.blits = std::move(taker.blits);
        taken.clears = taker.clears;
        taken.others = taker.others;
    }
    if (!taken.draws.empty())
        taken.framebuffer = taken.draws.front().framebuffer;
    d.gl->resetStateCache();
    return taken;
}

// The target bound over the frame and cleared as the compositor clears it.
void beginClearedTarget(const graphics::GLEntryPoints& gl, GLint framebuffer)
{
    gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    gl.Viewport(0, 0, maskFrameWidth, maskFrameHeight);
    gl.Disable(GL_SCISSOR_TEST);
    gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The taken frame by hand: the target cleared as the compositor clears it,
// then each draw with its program, uniform blocks, buffer textures (filled
// again, as the polygon's are after a change), blending and vertex array.
void drawTakenFrame(const graphics::GLEntryPoints& gl, const TakenFrame& frame)
{
    gl.Disable(GL_BLEND);
    beginClearedTarget(gl, frame.framebuffer);
    for (const TakenDraw& draw : frame.draws)
        layerbench::issueTakenDraw(gl, draw);
    gl.BindVertexArray(0);
    // What unbinding the target does: the resolve into the frame buffer its
    // texture is read from.
    gl.Disable(GL_SCISSOR_TEST);
    for (const TakenBlit& blit : frame.blits)
        layerbench::issueTakenBlit(gl, blit);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The target's values, every pixel.
std::vector<uint8_t> readTarget(const graphics::GLEntryPoints& gl, GLint framebuffer)
{
    return layerbench::readTakenTarget(gl, framebuffer, maskFrameWidth, maskFrameHeight, GL_RED);
}

// The scene and its compositor on the bench's context, with the taken first
// frame; whether both ways of drawing it give the same values is checked
// here, before anything is timed.
struct MaskBenchRun
{
    explicit MaskBenchRun(benchmark::State& state, MaskBenchContext& d) : d(d)
    {
        if (!scene.make())
        {
            state.SkipWithError("the masks could not be made");
            return;
        }
        compositor.frameBuffer.initialize(d.context.get(), scene.area.get(), "mask composite bench", false);
        scene.change(0);
        frame = takeCompositeFrame(d, scene, compositor, 1);
        if (frame.draws.size() != 3 || frame.framebuffer == 0)
        {
            state.SkipWithError("the compositor's frame could not be taken");
            return;
        }
        // What the layer reads: the resolved target when the frame resolves.
        const GLint read = frame.blits.empty() ? frame.framebuffer : frame.blits.back().drawFramebuffer;
        const graphics::GLEntryPoints& gl = d.gl->getEntryPoints();
        const std::vector<uint8_t> composite = readTarget(gl, read);
        // Cleared first, so that the hand-written frame has to draw it again.
        beginClearedTarget(gl, read);
        drawTakenFrame(gl, frame);
        const std::vector<uint8_t> byHand = readTarget(gl, read);
        d.gl->resetStateCache();
        size_t differing = 0;
        for (size_t i = 0; i < composite.size(); ++i)
        {
            differing += std::abs(static_cast<int>(composite[i]) - static_cast<int>(byHand[i])) > 1 ? 1 : 0;
            softPixels += composite[i] > 0 && composite[i] < 255 ? 1 : 0;
            fullPixels += composite[i] == 255 ? 1 : 0;
        }
        // The soft edges and the kept parts both show, and every pixel agrees.
        if (differing > 0 || softPixels == 0 || fullPixels == 0)
        {
            state.SkipWithError("the hand-written frame does not draw the compositor's values");
            return;
        }
        ready = true;
    }
    ~MaskBenchRun() { compositor.frameBuffer.release(); }
    MaskBenchRun(const MaskBenchRun&) = delete;
    MaskBenchRun& operator=(const MaskBenchRun&) = delete;

    void count(benchmark::State& state) const
    {
        state.counters["draws/frame"] = static_cast<double>(frame.draws.size());
        state.counters["blits/frame"] = static_cast<double>(frame.blits.size());
        state.counters["clears/frame"] = static_cast<double>(frame.clears);
        state.counters["otherDraws/frame"] = static_cast<double>(frame.others);
        state.counters["softPixels"] = static_cast<double>(softPixels);
    }

    MaskBenchContext& d;
    MaskBenchScene scene;
    kavel::MaskCompositor compositor;
    TakenFrame frame;
    size_t softPixels = 0;
    size_t fullPixels = 0;
    bool ready = false;
};

// The frames of one side: through the compositor, the masks changed first,
// or the taken frame by hand.
void drawMaskFrames(benchmark::State& state, bool throughTheCompositor)
{
    MaskBenchContext& d = graphicsbench::getHost<MaskBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    MaskBenchRun run(state, d);
    if (!run.ready)
        return;
    const graphics::GLEntryPoints& gl = d.gl->getEntryPoints();
    int64_t frame = 2;
    for (auto _ : state)
    {
        if (throughTheCompositor)
        {
            run.scene.change(frame);
            if (!drawComposite(d, run.scene, run.compositor, frame++))
            {
                state.SkipWithError("the composite was not drawn");
                break;
            }
        }
        else
            drawTakenFrame(gl, run.frame);
        d.gl->finish();
    }
    if (!throughTheCompositor)
    {
        gl.UseProgram(0);
        d.gl->resetStateCache();
    }
    run.count(state);
}

// --- the colour mask and the unchanged group ----------------------------------------------------------------

// A colour mask over a grey ramp rendered once into a full-HD texture, and a
// group of four linear masks.
struct ColourMaskBenchScene
{
    bool make(graphics::GraphicsContext* context)
    {
        layerbench::initializeLayerFrameTarget(picture, context, "colour mask bench picture");
        kavel::LinearMaskTexture ramp;
        ramp.segment.begin.setPoint({0.0f, 0.0f}, false);
        ramp.segment.end.setPoint({1.0f, 1.0f}, false);
        context->resetRenderState();
        if (picture.renderTexture(&ramp) == nullptr || picture.outputTextures.empty())
            return false;
        canvas.resolution = {maskFrameWidth, maskFrameHeight};
        input = {picture.outputTextures.front().get(), nullptr, &canvas};
        colour = dynamic_cast<kavel::ColorMask*>(addMask(*area, "ColorMask", "{blendingMode = 3}"));
        selector =
            colour != nullptr ? qix::Object::castTo<kavel::ChannelColorSelector>(colour->colorSelector.get()) : nullptr;
        group = dynamic_cast<kavel::GroupMask*>(addMask(*groupArea, "GroupMask", "{}"));
        if (selector == nullptr || group == nullptr || selector->function.get() == nullptr)
            return false;
        // The bench's context, which the group's preload keeps.
        group->getFrameBufferRenderer().initialize(context, group, "group mask bench", false);
        if (!group->onPreload())
            return false;
        for (int i = 0; i < 4; ++i)
        {
            auto* linear = new kavel::LinearMask();
            linear->segment.end.setPoint({0.25f * static_cast<float>(i + 1), 1.0f}, true);
            linear->blendingMode.setValue(i == 0 ? kavel::MaskBlendingMode::replace : kavel::MaskBlendingMode::add);
            linear->opacity.setValue(0.25);
            group->masks.append(linear, true);
        }
        selector->channel.setValue(kavel::TextureChannel::custom);
        return true;
    }
    ~ColourMaskBenchScene()
    {
        if (group != nullptr)
            group->onUnload();
        picture.release();
    }

    // The weights moved a little, as an animation would.
    void change(int64_t frame)
    {
        const float t = static_cast<float>(frame % 1000) / 1000.0f;
        selector->coefficients.setWeights({0.2f + 0.1f * t, 0.7f - 0.1f * t, 0.1f, 0.0f});
    }

    kavel::FrameBufferRenderer picture;
    qix::Ref<MaskBenchArea> area{new MaskBenchArea()};
    qix::Ref<MaskBenchArea> groupArea{new MaskBenchArea()};
    kavel::ColorMask* colour = nullptr;
    kavel::ChannelColorSelector* selector = nullptr;
    kavel::GroupMask* group = nullptr;
    kavel::SimpleCanvas canvas;
    kavel::LayerTexture input;
};

// The compositor's frame of the colour mask. Its change count follows the
// frame number, which no engine advances here: the compositor's stamp is
// dropped instead, so that it draws as in every frame of a player.
bool drawColourFrame(MaskBenchContext& d, ColourMaskBenchScene& scene, kavel::MaskCompositor& compositor, int64_t frame)
{
    d.context->beginFrame({}, static_cast<uint64_t>(frame));
    d.context->resetRenderState();
    compositor.frameBuffer.lastRenderedFrame = -1;
    return compositor.renderMasks({maskFrameWidth, maskFrameHeight}, scene.input, scene.area->masks) != nullptr;
}

void drawColourMaskFrames(benchmark::State& state, bool throughTheCompositor)
{
    MaskBenchContext& d = graphicsbench::getHost<MaskBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    ColourMaskBenchScene scene;
    kavel::MaskCompositor compositor;
    if (!scene.make(d.context.get()))
    {
        state.SkipWithError("the colour mask could not be made");
        return;
    }
    compositor.frameBuffer.initialize(d.context.get(), scene.area.get(), "colour mask bench", false);
    scene.change(0);
    TakenFrame frame;
    {
        DrawTaker taker(*d.gl);
        if (drawColourFrame(d, scene, compositor, 1))
        {
            frame.draws = std::move(taker.draws);
            frame.blits = std::move(taker.blits);
            frame.clears = taker.clears;
            frame.others = taker.others;
        }
    }
    d.gl->resetStateCache();
    if (frame.draws.size() != 1)
    {
        state.SkipWithError("the colour mask's frame could not be taken");
        compositor.frameBuffer.release();
        return;
    }
    frame.framebuffer = frame.draws.front().framebuffer;
    const graphics::GLEntryPoints& gl = d.gl->getEntryPoints();
    const GLint read = frame.blits.empty() ? frame.framebuffer : frame.blits.back().drawFramebuffer;
    const std::vector<uint8_t> composite = readTarget(gl, read);
    beginClearedTarget(gl, read);
    drawTakenFrame(gl, frame);
    const std::vector<uint8_t> byHand = readTarget(gl, read);
    d.gl->resetStateCache();
    size_t differing = 0, soft = 0;
    for (size_t i = 0; i < composite.size(); ++i)
    {
        differing += std::abs(static_cast<int>(composite[i]) - static_cast<int>(byHand[i])) > 1 ? 1 : 0;
        soft += composite[i] > 0 && composite[i] < 255 ? 1 : 0;
    }
    if (differing > 0 || soft == 0)
    {
        state.SkipWithError("the hand-written frame does not draw the compositor's values");
        compositor.frameBuffer.release();
        return;
    }
    int64_t n = 2;
    for (auto _ : state)
    {
        if (throughTheCompositor)
        {
            scene.change(n);
            if (!drawColourFrame(d, scene, compositor, n++))
            {
                state.SkipWithError("the colour mask was not drawn");
                break;
            }
        }
        else
            drawTakenFrame(gl, frame);
        d.gl->finish();
    }
    if (!throughTheCompositor)
    {
        gl.UseProgram(0);
        d.gl->resetStateCache();
    }
    state.counters["draws/frame"] = static_cast<double>(frame.draws.size());
    state.counters["softPixels"] = static_cast<double>(soft);
    compositor.frameBuffer.release();
}

void BM_ColourMaskChangedEachFrameThroughTheCompositor(benchmark::State& state)
{
    drawColourMaskFrames(state, true);
}

void BM_ColourMaskSameProgramStraightToOpenGL(benchmark::State& state)
{
    drawColourMaskFrames(state, false);
}

// The group drawn once, then asked for its texture each frame with nothing
// changed: what an unchanged group costs.
void BM_GroupOfFourMasksUnchanged(benchmark::State& state)
{
    MaskBenchContext& d = graphicsbench::getHost<MaskBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    ColourMaskBenchScene scene;
    if (!scene.make(d.context.get()))
    {
        state.SkipWithError("the group could not be made");
        return;
    }
    d.context->resetRenderState();
    if (scene.group->getMaskTexture(scene.input) == nullptr)
    {
        state.SkipWithError("the group was not drawn");
        return;
    }
    const int64_t drawn = scene.group->getFrameBufferRenderer().lastRenderedFrame;
    for (auto _ : state)
    {
        d.context->resetRenderState();
        benchmark::DoNotOptimize(scene.group->getMaskTexture(scene.input));
        d.gl->finish();
    }
    if (scene.group->getFrameBufferRenderer().lastRenderedFrame != drawn)
        state.SkipWithError("the unchanged group drew again");
}

void BM_ThreeMasksChangedEachFrameThroughTheCompositor(benchmark::State& state)
{
    drawMaskFrames(state, true);
}

void BM_ThreeMasksSameProgramsStraightToOpenGL(benchmark::State& state)
{
    drawMaskFrames(state, false);
}

BENCHMARK(BM_ThreeMasksChangedEachFrameThroughTheCompositor)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_ThreeMasksSameProgramsStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ColourMaskChangedEachFrameThroughTheCompositor)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_ColourMaskSameProgramStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_GroupOfFourMasksUnchanged)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);
} // namespace
