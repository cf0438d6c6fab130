// Content maps and their areas: one render of a scene routed layer by layer
// into the areas of a map and read back from the graphics card, the areas'
// pictures, resolutions, transforms, helpers, hit tests and names, the map's
// processing chain and the older forms of a map.

#include "KavelSDK/Type/RecordingRenderer.h"
#include "KavelSDK/VideoProcessor/ContentMapTestSupport.h"

#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace contentmaptest;

constexpr glm::vec4 red{1.0f, 0.0f, 0.0f, 1.0f};
constexpr glm::vec4 green{0.0f, 1.0f, 0.0f, 1.0f};
constexpr Rgba redPixel{255, 0, 0, 255};
constexpr Rgba greenPixel{0, 255, 0, 255};
constexpr Rgba nothing{0, 0, 0, 0};

class ContentMaps : public ContentMapTest
{
protected:
    // A 192 × 108 map "Wall" whose root area holds "Left" and "Right", and
    // a map "Other" with an area of its own.
    void makeWall()
    {
        makeRoot();
        wall = addMap("Wall", 192, 108);
        wall->processor.alphaLayer.setValue(true, false);
        left = addArea(wall->rootArea, "Left", placedBy(0.5f, 1.0f));
        right = addArea(wall->rootArea, "Right", placedBy(0.5f, 1.0f, 0.5f));
        other = addMap("Other", 192, 108);
        foreign = addArea(other->rootArea, "Foreign", placedBy(0.5f, 1.0f, 0.5f));
    }

    // The map's picture this frame, read texel for texel.
    std::vector<Rgba> readMap(kavel::ContentMap& map, int width, int height)
    {
        kavel::Texture* picture = shown->getTexture(map.processor);
        shown->getInfo(map.processor).frameBufferRenderer.setSamplingParameters(texelForTexel());
        return read(picture, width, height);
    }

    kavel::ContentMap* wall = nullptr;
    kavel::ContentArea* left = nullptr;
    kavel::ContentArea* right = nullptr;
    kavel::ContentMap* other = nullptr;
    kavel::ContentArea* foreign = nullptr;
};

// The left half of a width × height picture in one colour, the right half in another.
void expectHalves(const std::vector<Rgba>& pixels, int width, int height, const Rgba& leftHalf, const Rgba& rightHalf)
{
    ASSERT_EQ(pixels.size(), static_cast<size_t>(width) * static_cast<size_t>(height));
    offscreentest::expectPixels(
        pixels, width, [&](int x, int) { return x < width / 2 ? leftHalf : rightHalf; }, 1);
}

TEST_F(ContentMaps, OneRenderFillsTwoAreasAndEachAreaHandsOutItsHalf)
{
    makeWall();
    auto* whole = addArea(*left, "Whole", placedBy(1.0f, 1.0f));
    addLayer("red", red, left);
    kavel::Layer* greenLayer = addLayer("green", green, right);
    auto* counter = append<processorcompotest::RenderCountingContent>(scene->renderables);
    start();
    nextFrame();

    kavel::Texture* picture = shown->getTexture(wall->processor);
    ASSERT_NE(picture, nullptr);
    shown->getInfo(wall->processor).frameBufferRenderer.setSamplingParameters(texelForTexel());
    expectHalves(read(picture, 192, 108), 192, 108, redPixel, greenPixel);
    EXPECT_EQ(counter->renders, 1) << "the scene is rendered once for both areas";
    EXPECT_EQ(shown->getTexture(wall->processor), picture);
    EXPECT_EQ(counter->renders, 1);

    EXPECT_EQ(wall->rootArea.getTexture(*shown, false), picture) << "the root area covers the map";
    const struct
    {
        kavel::ContentArea* area;
        Rgba expected;
    } halves[] = {{left, redPixel}, {right, greenPixel}};
    for (const auto& h : halves)
    {
        SCOPED_TRACE(h.area->label.getValue());
        kavel::Texture* part = h.area->getTexture(*shown, false);
        EXPECT_EQ(part, &h.area->extractedTexture);
        expectUniform(read(part, 96, 108), 96, 108, h.expected, 1);
    }
    EXPECT_EQ(whole->getTexture(*shown, false), left->getTexture(*shown, false))
        << "an identity placement hands out the parent's texture itself";
    EXPECT_EQ(counter->renders, 1) << "the areas take their pixels from the one render";
    right->setActivation(qix::ActivationState::inactive);
    EXPECT_EQ(right->getTexture(*shown, false), nullptr);

    // Aimed at the other map's area, the layer is refused by this map: its
    // half stays transparent; the other map draws it.
    dynamic_cast<kavel::SingleLayerRenderer*>(greenLayer->renderer.get())->target.set(foreign, true);
    right->setActivation(qix::ActivationState::active);
    nextFrame();
    expectHalves(readMap(*wall, 192, 108), 192, 108, redPixel, nothing);
    EXPECT_EQ(counter->renders, 2);
    kavel::Texture* foreignPart = foreign->getTexture(*shown, false);
    ASSERT_NE(foreignPart, nullptr);
    shown->getInfo(other->processor).frameBufferRenderer.setSamplingParameters(texelForTexel());
    expectUniform(read(foreignPart, 96, 108), 96, 108, greenPixel, 1);
    EXPECT_EQ(counter->renders, 3) << "the other map renders the scene for itself";

    // Layers are drawn into inactive areas too.
    left->setActivation(qix::ActivationState::inactive);
    nextFrame();
    expectHalves(readMap(*wall, 192, 108), 192, 108, redPixel, nothing);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ContentMaps, ALayerInASubAreaOfASubAreaLandsThroughBothPlacements)
{
    makeRoot();
    auto* map = addMap("Map", 64, 64);
    map->processor.alphaLayer.setValue(true, false);
    auto* quarter = addArea(map->rootArea, "Quarter", placedBy(0.5f, 0.5f));
    auto* inner = addArea(*quarter, "Inner", placedBy(0.5f, 0.5f, 0.5f, 0.5f));
    addLayer("red", red, inner);
    start();
    nextFrame();

    // Parent on the left: the inner area is (0.25, 0.25)-(0.5, 0.5) of the map.
    const glm::mat3 expected = placedBy(0.5f, 0.5f) * placedBy(0.5f, 0.5f, 0.5f, 0.5f);
    const glm::mat3 actual = inner->areaTransform.matrix.getMatrix();
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            EXPECT_NEAR(actual[column][row], expected[column][row], 1e-6f) << column << " " << row;
    kavel::Texture* picture = shown->getTexture(map->processor);
    shown->getInfo(map->processor).frameBufferRenderer.setSamplingParameters(texelForTexel());
    const std::vector<Rgba> pixels = read(picture, 64, 64);
    ASSERT_EQ(pixels.size(), 64u * 64u);
    offscreentest::expectPixels(
        pixels, 64, [](int x, int y) { return x >= 16 && x < 32 && y >= 16 && y < 32 ? redPixel : nothing; }, 1);
}

// The root area follows its map; sub-areas measure their parent through
// their placement's extent, rounded half up and held within the sides a
// resolution may have.
TEST_F(ContentMaps, AreasTakeTheirResolutionFromTheMapOrTheirParentsExtent)
{
    makeRoot();
    auto* hd = addMap("HD", 1920, 1080);
    auto* odd = addMap("Odd", 1151, 1151);
    // A homography whose w vanishes at the corner (1, 1).
    const glm::mat3 toInfinity(1.0f, 0.0f, -0.5f, 0.0f, 1.0f, -0.5f, 0.0f, 0.0f, 1.0f);
    const struct
    {
        const char* name;
        kavel::ContentArea* area;
        glm::ivec2 expected;
        const char* source;
    } cases[] = {
        {"the root area", &hd->rootArea, {1920, 1080}, "Content Map Resolution"},
        {"a half by a quarter",
         addArea(hd->rootArea, "scaled", placedBy(0.5f, 0.25f)),
         {960, 270},
         "Extracted Resolution"},
        {"0.3 of 1920 and 1080",
         addArea(hd->rootArea, "third", placedBy(0.3f, 0.3f)),
         {576, 324},
         "Extracted Resolution"},
        {"half of 1151 rounds up",
         addArea(odd->rootArea, "half", placedBy(0.5f, 0.5f)),
         {576, 576},
         "Extracted Resolution"},
        {"a corner at infinity", addArea(hd->rootArea, "infinite", toInfinity), {16384, 16384}, "Extracted Resolution"},
        {"a scale of 1e12",
         addArea(hd->rootArea, "far", placedBy(1e12f, 1e12f)),
         {16384, 16384},
         "Extracted Resolution"},
        {"a scale of 0", addArea(hd->rootArea, "flat", placedBy(0.0f, 0.0f)), {0, 0}, "Extracted Resolution"},
    };
    start();
    nextFrame();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const kavel::InheritableImageResolution& resolution = c.area->resolution;
        EXPECT_EQ(resolution.sourceResolutionName.getValue(), c.source);
        EXPECT_EQ(resolution.sourceResolution.width.getValue(), c.expected.x);
        EXPECT_EQ(resolution.sourceResolution.height.getValue(), c.expected.y);
        if (c.expected.x != 0)
        {
            EXPECT_EQ(resolution.getResolution(), c.expected);
            EXPECT_EQ(c.area->getResolution(), glm::vec2(c.expected));
        }
    }
    // The extractor canvas: the parent's size and aspect ratio through the extent.
    kavel::ContentArea* scaled = cases[1].area;
    EXPECT_FLOAT_EQ(scaled->getAspectRatio(), hd->processor.getAspectRatio() * 2.0f);
    EXPECT_EQ(scaled->getSourceCanvas(), &hd->rootArea);
    EXPECT_EQ(hd->rootArea.getSourceCanvas(), &hd->processor);
    EXPECT_EQ(&kavel::CanvasProvider::findCanvas(scaled->placement.get()), &hd->rootArea)
        << "a placement measures in the parent's canvas";
    EXPECT_EQ(&kavel::CanvasProvider::findCanvas(&scaled->masks), scaled);

    // Only sub-areas edit their resolution and show their placement.
    EXPECT_FALSE(hd->rootArea.resolution.isEditable());
    EXPECT_TRUE(scaled->resolution.isEditable());
    EXPECT_FALSE(hd->rootArea.placement.isVisible());
    EXPECT_TRUE(scaled->placement.isVisible());
}

TEST_F(ContentMaps, AnOlderAreaLoadsItsThreeDimensionalFlagAndDropsIt)
{
    processorcompotest::expectLoadsQuietly<kavel::ContentArea>(
        "'ContentArea {label = \"A\", enable3d = True, displayHelperWireframe = False}",
        [](const kavel::ContentArea& loaded) {
            EXPECT_EQ(loaded.label.getValue(), "A");
            EXPECT_FALSE(loaded.displayHelperWireframe.getValue());
            EXPECT_EQ(loaded.getVariableByName("enable3d"), nullptr);
        });
}

// Records the helpers added by label, and what the helper drawing pushes.
class AreaHelperRecorder : public typetest::RecordingRenderer
{
public:
    void addHelper(kavel::Element& element) override { calls.add("helper " + element.label.getValue()); }
};

TEST_F(ContentMaps, DrawRegistersActiveMasksAndSubAreasUnderTheirPlacement)
{
    makeRoot();
    auto* map = addMap("Map", 64, 64);
    map->rootArea.label.setValue("root", false);
    for (const auto& [label, active] : {std::pair{"shown mask", true}, std::pair{"hidden mask", false}})
    {
        auto* mask = append<AreaTestMask>(map->rootArea.masks);
        mask->label.setValue(label, false);
        mask->setActivation(active ? qix::ActivationState::active : qix::ActivationState::inactive);
    }
    auto* holder = addArea(map->rootArea, "holder", placedBy(0.5f, 0.5f, 0.25f));
    addArea(*holder, "inner", placedBy(0.5f, 0.5f));
    auto* asleep = addArea(map->rootArea, "asleep", placedBy(0.5f, 0.5f));
    addArea(*asleep, "under asleep", placedBy(0.5f, 0.5f));
    asleep->setActivation(qix::ActivationState::inactive);

    AreaHelperRecorder recorder;
    map->rootArea.draw(recorder);
    EXPECT_EQ(recorder.calls.joinIntoString(", "),
              "helper shown mask, push, helper inner, pop, helper holder, helper root");
    EXPECT_EQ(recorder.pushed, holder->placement.get()->getMatrix());
    EXPECT_EQ(holder->placement.get()->getMatrix()[3], glm::vec4(0.25f, 0.0f, 0.0f, 1.0f));
}

TEST_F(ContentMaps, BuiltInHelpersShowDiagonalsWhenSelectedAndTheOutlineWhenAsked)
{
    makeRoot();
    auto* map = addMap("Map", 64, 64);
    auto* area = addArea(map->rootArea, "area", placedBy(0.5f, 0.5f));
    area->colorLabel.setRGB(0.2, 0.4, 0.6);
    const char* const outline =
        "begin 0.2 0.4 0.6 1, line (0,0,0) (1,0,0), line (1,0,0) (1,1,0), line (1,1,0) (0,1,0), "
        "line (0,1,0) (0,0,0), end";
    const struct
    {
        bool selected;
        bool wireframe;
        juce::String expected;
    } cases[] = {
        {true, true,
         juce::String("push, begin 0.2 0.4 0.6 1, line (0,0,0) (1,1,0), line (0,1,0) (1,0,0), end, ") + outline
             + ", pop"},
        {true, false,
         juce::String("push, begin 0.2 0.4 0.6 1, line (0,0,0) (1,1,0), line (0,1,0) (1,0,0), end, ") + outline
             + ", pop"},
        {false, true, juce::String("push, ") + outline + ", pop"},
        {false, false, "push, pop"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.selected ? "selected" : "not selected") + (c.wireframe ? ", wireframe" : ""));
        area->displayHelperWireframe.setValue(c.wireframe, false);
        AreaHelperRecorder recorder;
        area->renderBuiltinHelpers(recorder, c.selected);
        EXPECT_EQ(recorder.calls.joinIntoString(", "), c.expected);
        EXPECT_EQ(recorder.pushed, area->placement.get()->getMatrix());
    }
    // Without a placement nothing is pushed.
    AreaHelperRecorder recorder;
    map->rootArea.renderBuiltinHelpers(recorder, false);
    EXPECT_FALSE(recorder.calls.contains("push"));
    EXPECT_EQ(recorder.calls.size(), 6);
}

TEST_F(ContentMaps, AnAreaMovesByItsPlacementsPositionAndIsHitInsideItsUnitSquare)
{
    makeRoot();
    auto* map = addMap("Map", 64, 64);
    auto* area = addArea(map->rootArea, "area", placedBy(0.5f, 0.5f));
    auto* placement = dynamic_cast<AreaTestPlacement*>(area->placement.get());
    placement->position.setPoint({0.5f, 0.5f}, false);
    placement->markDirty();

    kavel::InteractivelyMovable& movable = *area;
    EXPECT_TRUE(movable.isMovable());
    EXPECT_FALSE(movable.isBeingMoved());
    movable.endMove();
    movable.moveBy({0.1f, 0.0f});
    EXPECT_NEAR(placement->position.getPoint().x, 0.6f, 1e-6f);
    EXPECT_NEAR(placement->position.getPoint().y, 0.5f, 1e-6f);
    placement->position.setPoint({0.5f, 0.5f}, true);
    EXPECT_EQ(area->getCamera(), nullptr);

    const kavel::BoundingBox box = area->getBoundingBox();
    EXPECT_TRUE(area->hasBoundingBox());
    EXPECT_EQ(box.min, glm::vec3(0.5f, 0.5f, 0.0f));
    EXPECT_EQ(box.max, glm::vec3(1.0f, 1.0f, 1.0f));
    const kavel::BoundingBox unit = map->rootArea.getBoundingBox();
    EXPECT_EQ(unit.min, glm::vec3(0.0f));
    EXPECT_EQ(unit.max, glm::vec3(1.0f));

    // The area covers (0.5, 0.5)-(1, 1) of the plane z = 0.
    const struct
    {
        const char* name;
        glm::vec3 start, end;
        bool hit;
        glm::vec3 at;
    } cases[] = {
        {"straight down through the area", {0.75f, 0.6f, 1.0f}, {0.75f, 0.6f, 0.0f}, true, {0.75f, 0.6f, 0.0f}},
        {"slanted, from far", {0.5f, 0.5f, 10.0f}, {0.525f, 0.525f, 9.0f}, true, {0.75f, 0.75f, 0.0f}},
        {"down beside the area", {0.25f, 0.75f, 1.0f}, {0.25f, 0.75f, 0.0f}, false, {}},
        {"along the plane", {0.75f, 0.75f, 0.0f}, {0.8f, 0.75f, 0.0f}, false, {}},
        // Normalised, the direction falls by less than 1e-4 in z.
        {"all but parallel", {0.5f, 0.75f, 2.5e-5f}, {100.5f, 0.75f, 2.5e-5f - 5e-3f}, false, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        glm::vec3 hitPosition(-7.0f);
        EXPECT_EQ(area->rayHitTest(kavel::Ray{c.start, c.end}, hitPosition), c.hit);
        if (c.hit)
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(hitPosition[i], c.at[i], 1e-5f) << i;
    }
}

TEST_F(ContentMaps, TargetsAreNamedAlongTheirAreasAndBelongToTheirMapOnly)
{
    makeWall();
    auto* inner = addArea(*left, "Inner", placedBy(0.5f, 0.5f));
    const qix::Ref<kavel::ContentArea> loose(new kavel::ContentArea());
    loose->label.setValue("Loose", false);
    const struct
    {
        const kavel::ContentArea* area;
        const char* name;
    } names[] = {{&wall->rootArea, "Wall"},
                 {left, "Wall -> Left"},
                 {inner, "Wall -> Left -> Inner"},
                 {foreign, "Other -> Foreign"},
                 {loose.get(), "Loose"}};
    for (const auto& n : names)
        EXPECT_EQ(n.area->getTargetName(), n.name);

    const struct
    {
        const kavel::ContentArea* area;
        const qix::Object* owner;
        bool belongs;
    } owners[] = {{left, wall, true},        {inner, wall, true},    {left, other, false},
                  {left, nullptr, false},    {foreign, other, true}, {loose.get(), nullptr, true},
                  {loose.get(), wall, false}};
    for (const auto& o : owners)
        EXPECT_EQ(o.area->belongsTo(o.owner), o.belongs) << o.area->label.getValue();

    kavel::ContentMapSet maps;
    for (kavel::ContentArea* area : {left, inner, &wall->rootArea})
        area->collectContentMaps(maps);
    EXPECT_EQ(maps, kavel::ContentMapSet{wall});
    loose->collectContentMaps(maps);
    foreign->collectContentMaps(maps);
    EXPECT_EQ(maps, (kavel::ContentMapSet{wall, other}));

    // Neither a foreign pass nor any pass draws into an area outside a map.
    kavel::DummyGraphicsRenderer renderer;
    kavel::SingleLayerRenderer layerRenderer;
    kavel::UniformTexture picture;
    EXPECT_FALSE(left->drawLayer(renderer, other, layerRenderer, &picture, 1.0));
    EXPECT_FALSE(loose->drawLayer(renderer, nullptr, layerRenderer, &picture, 1.0));

    start();
    for (int frame = 0; frame < 2; ++frame)
    {
        nextFrame();
        const auto number = static_cast<uint64_t>(task->context.frameInformation.number.getValue());
        EXPECT_EQ(inner->getChangeCount(), number);
        EXPECT_EQ(wall->processor.getChangeCount(), number);
    }
}

// An area's masks are composed in its mask target, named after the area and
// given its frame buffer only when a layer drawn into the area needs it; the
// unload lets it go. A single mask multiplies the layer's alpha.
TEST_F(ContentMaps, AnAreasMasksAreComposedInATargetOfItsOwnUntilTheAreaUnloads)
{
    makeRoot();
    auto* map = addMap("Map", 64, 64);
    map->processor.alphaLayer.setValue(true, false);
    auto* area = addArea(map->rootArea, "area", placedBy(0.5f, 0.5f));
    const juce::String longLabel = juce::String::repeatedString("a long name ", 30);
    auto* deep = addArea(*area, longLabel.toRawUTF8(), placedBy(0.5f, 0.5f));
    auto* half = addArea(map->rootArea, "half", placedBy(0.5f, 0.5f, 0.5f, 0.5f));
    for (kavel::ContentArea* masked : {area, area, half})
        append<AreaTestMask>(masked->masks)->grey.color.setValue(0.5, 0.5, 0.5, 1.0);
    addLayer("into two masks", red, area);
    addLayer("into one mask", red, half);
    start();
    for (kavel::ContentArea* a : {&map->rootArea, area, deep})
    {
        const kavel::FrameBufferRenderer& target = a->maskRenderer.frameBuffer;
        EXPECT_EQ(target.name, a->getPath() + " Mask");
        EXPECT_EQ(target.frameBuffer, nullptr);
    }
    EXPECT_TRUE(deep->maskRenderer.frameBuffer.name.contains(longLabel)) << "no length limit";

    nextFrame();
    const std::vector<Rgba> pixels = readMap(*map, 64, 64);
    ASSERT_EQ(pixels.size(), 64u * 64u);
    for (const auto& [x, y, expected] :
         {std::tuple{48, 48, Rgba{128, 0, 0, 128}}, std::tuple{40, 60, Rgba{128, 0, 0, 128}},
          std::tuple{48, 16, nothing}, std::tuple{16, 48, nothing}})
        for (size_t c = 0; c < 4; ++c)
            EXPECT_NEAR(pixels[static_cast<size_t>(y * 64 + x)][c], expected[c], 1) << x << "," << y << " " << c;
    EXPECT_NE(area->maskRenderer.frameBuffer.frameBuffer, nullptr) << "two masks are drawn together";
    EXPECT_EQ(half->maskRenderer.frameBuffer.frameBuffer, nullptr) << "a single mask is its own picture";
    task->space.clearRootElement();
    EXPECT_EQ(area->maskRenderer.frameBuffer.frameBuffer, nullptr);
    root = nullptr;
    shown.reset();
}

// The map's picture runs through its modifiers, then its opacity and its
// monitor; it is rendered when asked, or at the frame's start with a
// pre-pass, and shows black without an active renderable.
TEST_F(ContentMaps, TheMapsPictureGoesThroughModifiersOpacityAndMonitor)
{
    makeWall();
    addLayer("red", red, left);
    auto* counter = append<processorcompotest::RenderCountingContent>(scene->renderables);
    auto* modifier = append<processorcompotest::GreenTestModifier>(wall->modifiers);
    wall->opacity.setValue(0.5, false);
    start();
    nextFrame();
    expectUniform(read(shown->getTexture(wall->processor), 192, 108), 192, 108, {0, 128, 0, 128}, 1);
    EXPECT_EQ(modifier->runs, 1);
    EXPECT_EQ(&kavel::CanvasProvider::findCanvas(&wall->rootArea), &wall->processor);
    EXPECT_EQ(wall->getCanvas(nullptr), &wall->processor);
    EXPECT_EQ(wall->getChangeCount(), wall->processor.getChangeCount() + wall->AnnotatedElement::getChangeCount());

    const struct
    {
        const char* name;
        bool prepass;
        bool asked;
        int renders;
    } frames[] = {
        {"no pre-pass, nobody asks", false, false, 0},
        {"no pre-pass, asked", false, true, 1},
        {"pre-pass, asked after the update", true, true, 1},
        {"pre-pass, nobody asks", true, false, 1},
    };
    for (const auto& f : frames)
    {
        SCOPED_TRACE(f.name);
        wall->prepassRendering.setValue(f.prepass, false);
        const int before = counter->renders;
        nextFrame();
        if (f.asked)
            shown->getTexture(wall->processor);
        EXPECT_EQ(counter->renders - before, f.renders);
    }

    // Without an active renderable: black, transparent with an alpha
    // layer, or the monitor's picture; nothing is rendered.
    wall->prepassRendering.setValue(false, false);
    for (int i = 0; i < scene->renderables.size(); ++i)
        scene->renderables[i]->setActivation(qix::ActivationState::inactive);
    const int before = counter->renders;
    for (const bool alpha : {false, true})
    {
        wall->processor.alphaLayer.setValue(alpha, false);
        nextFrame();
        EXPECT_EQ(shown->getTexture(wall->processor), &shown->fallbackTexture);
        EXPECT_EQ(shown->fallbackTexture.color.alpha.getValue(), alpha ? 0.0 : 1.0);
    }
    wall->signalMonitor.signalMode.setValue(kavel::VideoSignalMode::white);
    expectUniform(read(shown->getTexture(wall->processor), 8, 8), 8, 8, {255, 255, 255, 255}, 1);
    EXPECT_EQ(counter->renders, before);
}

TEST_F(ContentMaps, DeactivationReleasesTheMonitor)
{
    makeWall();
    addLayer("red", red, left);
    start();
    nextFrame();
    wall->signalMonitor.freeze.setValue(true);
    ASSERT_NE(shown->getTexture(wall->processor), nullptr);
    nextFrame();
    ASSERT_NE(shown->getTexture(wall->processor), nullptr);
    ASSERT_FALSE(wall->signalMonitor.getFrozenFrameRenderer().outputTextures.empty()) << "the frozen frame is held";
    wall->setActivation(qix::ActivationState::inactive);
    EXPECT_TRUE(wall->signalMonitor.getFrozenFrameRenderer().outputTextures.empty());
}

TEST_F(ContentMaps, OlderMapsLoadTheirAreasAndTheRasterizersSettings)
{
    struct Case
    {
        const char* name;
        const char* text;
        std::function<void(const kavel::ContentMap&)> check;
    };
    const Case cases[] = {
        {"a mapper's area item becomes the root area",
         "'ContentMap {mapper = => 'ContentMapper {items = {=> 'ContentAreaProcessorItem {label = \"Old\", "
         "areas = {=> 'ContentArea {label = \"Inside\"}}}}}}",
         [](const kavel::ContentMap& m) {
             EXPECT_EQ(m.rootArea.label.getValue(), "Old");
             ASSERT_EQ(m.rootArea.areas.size(), 1);
             EXPECT_EQ(m.rootArea.areas[0]->label.getValue(), "Inside");
         }},
        {"the gone variables",
         "'ContentMap {customPostProcessor = => 'Nothing {}, mousePosition = {x = 0.5, y = 0.5}, opacity = 0.25}",
         [](const kavel::ContentMap& m) {
             EXPECT_DOUBLE_EQ(m.opacity.getValue(), 0.25);
             EXPECT_EQ(m.getVariableByName("customPostProcessor"), nullptr);
             EXPECT_EQ(m.getVariableByName("mousePosition"), nullptr);
         }},
        {"the rasterizer's settings on the map",
         "'ContentMap {resolution = {preset = \"custom\", width = 320, height = 200}, quality = {automatic = False}, "
         "alphaLayer = True}",
         [](const kavel::ContentMap& m) {
             EXPECT_EQ(m.processor.resolution.getResolution(), glm::ivec2(320, 200));
             EXPECT_FALSE(m.processor.quality.automatic.getValue());
             EXPECT_TRUE(m.processor.alphaLayer.getValue());
         }},
        {"an inheriting rasterizer keeps its size",
         "'ContentMap {processor = {resolution = {preset = \"inheritedResolution\", width = 1920, height = 1080}}}",
         [](const kavel::ContentMap& m) {
             EXPECT_EQ(m.processor.resolution.preset.getValue(), kavel::ImageResolutionPreset::hd1080);
             EXPECT_EQ(m.processor.resolution.getResolution(), glm::ivec2(1920, 1080));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        processorcompotest::expectLoadsQuietly<kavel::ContentMap>(c.text, c.check);
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
