#include "KavelSDK/Layer/LayerTreeTestSupport.h"

#include <KavelSDK/Layer/ExtractorCanvas.h>

#include <Plugins/Layer/Placement/Parametric2dPlacement.h>
#include <Plugins/Layer/Placement/Placement2dScale.h>

#include <qix/core/ClassRegistry.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
using layertest::LayerTree;
using layertest::TreeTestPlacement;

// x scaled by 2 and moved by 1, y scaled by 2: the unit square becomes
// [1, 3] × [0, 2].
glm::mat3 doubledAndMoved()
{
    glm::mat3 h(1.0f);
    h[0][0] = 2.0f;
    h[1][1] = 2.0f;
    h[2][0] = 1.0f;
    return h;
}

using Placement2dBase = layertest::LayerTreeTest;

TEST_F(Placement2dBase, ANewPlacementBuildsItsTransformAtItsFirstRequestWithoutAnyCanvas)
{
    const qix::Ref<TreeTestPlacement> placement(new TreeTestPlacement());
    EXPECT_TRUE(placement->isDirty());
    placement->homography.setMatrix(doubledAndMoved());
    const glm::mat4 matrix = placement->getMatrix();
    EXPECT_EQ(placement->rebuilds, 1);
    EXPECT_FALSE(placement->isDirty());
    const qix::Ref<kavel::Transform2d> transform = placement->getTransform2d();
    ASSERT_TRUE(transform);
    EXPECT_EQ(transform->getClass(), kavel::Homogeneous2dTransform::getStaticClass());
    EXPECT_EQ(matrix, transform->getHomogeneousMatrix());
    EXPECT_EQ(matrix, kavel::xyHomographyToMat4(doubledAndMoved()));
    juce::ignoreUnused(placement->getMatrix());
    EXPECT_EQ(placement->rebuilds, 1) << "nothing changed";
}

TEST_F(Placement2dBase, AWritableMemberOrTheExtentOfEitherCanvasMakesItRebuild)
{
    LayerTree tree;
    layertest::TreeTestGenerator target;
    target.resolution = {800.0f, 600.0f};
    tree.single->target.set(&target, true);
    TreeTestPlacement& placement = *tree.placement;

    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool rebuilds;
    };
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"a read-only member", [&] { placement.measured.setValue(3.0); }, false},
        {"the element's read-only status", [&] { placement.status.setError("measured"); }, false},
        {"a writable member", [&] { placement.homography.setMatrix(doubledAndMoved()); }, true},
        {"the anchor",
         [&] {
             placement.anchor.setPoint({0.1f, 0.2f}, true);
         },
         true},
        {"the canvas's resolution",
         [&] {
             target.resolution = {1024.0f, 768.0f};
         },
         true},
        {"the canvas's size",
         [&] {
             target.size = {4.0f, 3.0f};
         },
         true},
        {"the placement canvas's resolution",
         [&] {
             tree.generator->resolution = {10.0f, 10.0f};
         },
         true},
        {"the placement canvas's size",
         [&] {
             tree.generator->size = {1.0f, 1.0f};
         },
         true},
        {"the canvas's trigger", [&] { target.invalidateCanvas(); }, true},
        {"a canvas of the same extent",
         [&] {
             target.resolution = {1024.0f, 768.0f};
         },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        juce::ignoreUnused(placement.getMatrix());
        const int before = placement.rebuilds;
        c.change();
        juce::ignoreUnused(placement.getMatrix());
        EXPECT_EQ(placement.rebuilds, before + (c.rebuilds ? 1 : 0));
    }
}

TEST_F(Placement2dBase, ARebuildLeavesTheInverseOutdatedAndTheMatrixThatOfTheTransform)
{
    LayerTree tree;
    layertest::TreeTestGenerator target;
    tree.single->target.set(&target, true);
    TreeTestPlacement& placement = *tree.placement;
    placement.homography.setMatrix(doubledAndMoved());
    const qix::Ref<kavel::Transform2d> transform = placement.getTransform2d();
    ASSERT_TRUE(transform);
    juce::ignoreUnused(transform->getInverse());
    ASSERT_FALSE(transform->isInverseOutdated());

    // The canvas alone changes: the transform is written with the values it
    // holds, which by itself would not mark its inverse.
    target.resolution = {100.0f, 100.0f};
    EXPECT_EQ(placement.getTransform2d().get(), transform.get()) << "the same transform, rebuilt";
    EXPECT_TRUE(transform->isInverseOutdated());
    EXPECT_EQ(placement.getMatrix(), transform->getHomogeneousMatrix());
}

TEST_F(Placement2dBase, ContainsThePlacedUnitSquareEdgesIncluded)
{
    const qix::Ref<TreeTestPlacement> placement(new TreeTestPlacement());
    placement->homography.setMatrix(doubledAndMoved());
    const std::pair<glm::vec3, bool> cases[] = {
        {{1.0f, 0.0f, 0.0f}, true},   {{3.0f, 2.0f, 0.0f}, true},    {{3.0f, 0.0f, 0.0f}, true},
        {{1.0f, 2.0f, 0.0f}, true},   {{2.0f, 1.0f, 0.0f}, true},    {{0.99f, 1.0f, 0.0f}, false},
        {{3.01f, 1.0f, 0.0f}, false}, {{2.0f, -0.01f, 0.0f}, false}, {{2.0f, 2.01f, 0.0f}, false},
    };
    for (const auto& [point, inside] : cases)
        EXPECT_EQ(placement->contains(point), inside) << point.x << ", " << point.y;
}

TEST_F(Placement2dBase, SnapsToTheNearestWholePixelsHalfAwayFromZero)
{
    LayerTree tree;
    layertest::TreeTestGenerator target;
    tree.single->target.set(&target, true);
    struct Case
    {
        glm::vec2 resolution, position, snapped;
    };
    const Case cases[] = {
        {{1920.0f, 1080.0f}, {0.50026f, 0.25f}, {0.5f, 0.25f}}, {{4.0f, 2.0f}, {0.625f, 0.25f}, {0.75f, 0.5f}},
        {{4.0f, 2.0f}, {-0.625f, -0.25f}, {-0.75f, -0.5f}},     {{0.0f, 0.0f}, {0.50026f, 0.3f}, {0.50026f, 0.3f}},
        {{1920.0f, 0.0f}, {0.50026f, 0.3f}, {0.50026f, 0.3f}},
    };
    for (const Case& c : cases)
    {
        target.resolution = c.resolution;
        const glm::vec2 snapped = tree.placement->snapToPixels(c.position);
        EXPECT_FLOAT_EQ(snapped.x, c.snapped.x) << c.resolution.x << " x " << c.resolution.y;
        EXPECT_FLOAT_EQ(snapped.y, c.snapped.y) << c.resolution.x << " x " << c.resolution.y;
    }
    // Without a canvas above, nothing moves.
    const qix::Ref<TreeTestPlacement> loose(new TreeTestPlacement());
    EXPECT_EQ(loose->snapToPixels({0.50026f, 0.3f}), glm::vec2(0.50026f, 0.3f));
}

TEST_F(Placement2dBase, ConvertingKeepsTheOthersAnchorAndReproducesItsMatrix)
{
    const qix::Ref<TreeTestPlacement> other(new TreeTestPlacement());
    other->anchor.setPoint({0.2f, 0.7f}, true);
    other->homography.setMatrix(doubledAndMoved());
    const qix::Ref<TreeTestPlacement> converted(new TreeTestPlacement());

    EXPECT_TRUE(converted->canConvertFrom(*other));
    EXPECT_FALSE(converted->canConvertFrom(qix::Real()));
    converted->convertFrom(*other);
    EXPECT_EQ(converted->anchor.getPoint(), glm::vec2(0.2f, 0.7f));
    EXPECT_EQ(converted->getMatrix(), other->getMatrix());

    const uint64_t changes = other->getNumChanges();
    other->convertFrom(*other);
    EXPECT_EQ(other->getNumChanges(), changes) << "from itself: nothing changes";
    EXPECT_EQ(other->anchor.getPoint(), glm::vec2(0.2f, 0.7f));
}

TEST_F(Placement2dBase, ItsTransformFollowsTheTransformClassAndGoesWithIt)
{
    const qix::Ref<TreeTestPlacement> placement(new TreeTestPlacement());
    const qix::Ref<kavel::Transform2d> first = placement->getTransform2d();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getReferenceCount(), 2);

    // Another class: a new transform, the old one released.
    placement->transformClass = kavel::Bilerp2dTransform::getStaticClass();
    juce::ignoreUnused(placement->getTransform2d());
    EXPECT_EQ(placement->getTransform2d().get(), first.get()) << "the class is asked at a rebuild only";
    placement->markDirty();
    const qix::Ref<kavel::Transform2d> second = placement->getTransform2d();
    ASSERT_TRUE(second);
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(second->getClass(), kavel::Bilerp2dTransform::getStaticClass());
    EXPECT_EQ(first->getReferenceCount(), 1);

    // A class that makes no transform leaves none, and the identity.
    for (qix::Class* none : {static_cast<qix::Class*>(nullptr), qix::Real::getStaticClass()})
    {
        placement->transformClass = none;
        placement->markDirty();
        EXPECT_FALSE(placement->getTransform2d());
        EXPECT_EQ(placement->getMatrix(), glm::mat4(1.0f));
        EXPECT_TRUE(placement->contains({0.5f, 0.5f, 0.0f}));
    }

    // Released with its placement.
    qix::Ref<kavel::Transform2d> kept;
    {
        const qix::Ref<TreeTestPlacement> gone(new TreeTestPlacement());
        kept = gone->getTransform2d();
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->getReferenceCount(), 2);
    }
    EXPECT_EQ(kept->getReferenceCount(), 1);
}

// The extent of the source that a transform keeps.
class TestExtractedCanvas : public kavel::ExtractorCanvas<layertest::TreeTestGenerator>
{
public:
    qix::Ref<kavel::Transform2d> getExtractorTransform() const override { return transform; }
    const kavel::Canvas* getSourceCanvas() const override { return source; }

    qix::Ref<kavel::Transform2d> transform;
    const kavel::Canvas* source = nullptr;
};

TEST_F(Placement2dBase, AnExtractorCanvasIsThePartOfItsSourceItsTransformKeeps)
{
    kavel::SimpleCanvas hd;
    hd.resolution = {1920.0f, 1080.0f};
    hd.size = {2.0f, 1.0f};
    glm::mat3 halfWidth(1.0f);
    halfWidth[0][0] = 0.5f;
    struct Case
    {
        const char* what;
        const kavel::Canvas* source;
        bool extract;
        glm::vec2 resolution, size;
        float aspectRatio;
    };
    const Case cases[] = {
        {"no extractor", &hd, false, {1920.0f, 1080.0f}, {2.0f, 1.0f}, 2.0f},
        {"half the width", &hd, true, {960.0f, 1080.0f}, {1.0f, 1.0f}, 1.0f},
        {"no source", nullptr, true, {0.0f, 0.0f}, {0.0f, 0.0f}, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestExtractedCanvas canvas;
        canvas.source = c.source;
        if (c.extract)
            canvas.transform = new kavel::Homogeneous2dTransform(halfWidth);
        EXPECT_EQ(canvas.getResolution(), c.resolution);
        EXPECT_EQ(canvas.getSize(), c.size);
        EXPECT_FLOAT_EQ(canvas.getAspectRatio(), c.aspectRatio);
    }

    // Without a size the aspect ratio is the source resolution's, scaled.
    kavel::SimpleCanvas pixelsOnly;
    pixelsOnly.resolution = {1920.0f, 1080.0f};
    TestExtractedCanvas canvas;
    canvas.source = &pixelsOnly;
    EXPECT_FLOAT_EQ(canvas.getAspectRatio(), 16.0f / 9.0f);
    canvas.transform = new kavel::Homogeneous2dTransform(halfWidth);
    EXPECT_FLOAT_EQ(canvas.getAspectRatio(), 16.0f / 9.0f * 0.5f);
    EXPECT_EQ(canvas.getResolution(), glm::vec2(960.0f, 1080.0f));
}

// Which of the plug-in classes the parametric helper makes are loaded.
enum class Loaded
{
    all,
    placementOnly,
    none
};

// The SDK's modules with the tree's test classes; with the layer plug-in
// unless none is loaded, its two scales taken out when only the placement is.
class ParametricPlacements : public sdktest::SdkTest, public testing::WithParamInterface<Loaded>
{
protected:
    qix::Library* makeTestClassesFirst() override { return new layertest::LayerTreeTestClasses(); }

    void SetUp() override
    {
        SdkTest::SetUp();
        if (GetParam() == Loaded::none)
            return;
        ASSERT_NE(layerplugintest::addLayerPlugin(qix::TopLevelLibrary::getInstance()), nullptr);
        if (GetParam() == Loaded::placementOnly)
        {
            qix::Library* placements = layerplugintest::layerModule("Placement");
            ASSERT_NE(placements, nullptr);
            for (const char* scale : {"SizePlacement2dScale", "ScaleFactorPlacement2dScale"})
            {
                qix::Class* scaleClass = qix::findClass(scale);
                ASSERT_NE(scaleClass, nullptr) << scale;
                placements->undeclareClass(scaleClass);
                ASSERT_EQ(qix::findClass(scale), nullptr) << scale;
            }
        }
    }

    void TearDown() override
    {
        endProgram();
        layerplugintest::removeLayerPlugin(qix::TopLevelLibrary::getInstance());
        SdkTest::TearDown();
    }
};

TEST_P(ParametricPlacements, PutsAParametricPlacementScaledBySizeOrByFactor)
{
    const bool loaded = GetParam() == Loaded::all;
    struct Case
    {
        const char* what;
        std::function<kavel::Placement2d*(qix::OwnedPointer<kavel::Placement2d>&)> held;
        bool bySize;
    };
    const Case cases[] = {
        {"into an empty pointer, by size", [](auto&) { return nullptr; }, true},
        {"over another kind, by factor", [](auto& pointer) { return layertest::put<TreeTestPlacement>(pointer); },
         false},
        {"over a parametric placement, by size",
         [](auto& pointer) { return layertest::put<kavel::Parametric2dPlacement>(pointer); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (GetParam() == Loaded::none && c.what == cases[2].what)
            continue;
        const qix::Ref<kavel::Layer> layer(new kavel::Layer());
        auto* renderer = dynamic_cast<kavel::Placement2dLayerRenderer*>(layer->renderer.get());
        ASSERT_NE(renderer, nullptr);
        qix::OwnedPointer<kavel::Placement2d>& pointer = renderer->placement;
        pointer.set(nullptr, true);
        kavel::Placement2d* held = c.held(pointer);
        const glm::vec2 heldAnchor = held != nullptr ? held->anchor.getPoint() : glm::vec2(0.0f);
        const bool heldParametric = qix::Object::castTo<kavel::Parametric2dPlacement>(held) != nullptr;

        EXPECT_EQ(kavel::setParametricPlacement(pointer, {0.25f, 0.75f}, {0.4f, 0.6f}, {2.0f, 3.0f}, c.bySize), loaded);
        if (!loaded)
        {
            EXPECT_EQ(pointer.get(), held) << "the pointer keeps what it held";
            if (held != nullptr)
            {
                EXPECT_EQ(held->anchor.getPoint(), heldAnchor);
            }
            continue;
        }
        auto* placement = qix::Object::castTo<kavel::Parametric2dPlacement>(pointer.get());
        ASSERT_NE(placement, nullptr);
        if (heldParametric)
        {
            EXPECT_EQ(placement, held) << "a parametric placement is kept";
        }
        EXPECT_EQ(placement->anchor.getPoint(), glm::vec2(0.25f, 0.75f));
        EXPECT_EQ(placement->position.getPoint(), glm::vec2(0.4f, 0.6f));
        if (c.bySize)
        {
            auto* scale = qix::Object::castTo<kavel::SizePlacement2dScale>(placement->scale.get());
            ASSERT_NE(scale, nullptr);
            EXPECT_DOUBLE_EQ(scale->size.getWidthValue(), 2.0);
            EXPECT_DOUBLE_EQ(scale->size.getHeightValue(), 3.0);
        }
        else
        {
            auto* scale = qix::Object::castTo<kavel::ScaleFactorPlacement2dScale>(placement->scale.get());
            ASSERT_NE(scale, nullptr);
            EXPECT_DOUBLE_EQ(scale->scaleFactor.getWidthValue(), 2.0);
            EXPECT_DOUBLE_EQ(scale->scaleFactor.getHeightValue(), 3.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Loaded, ParametricPlacements,
                         testing::Values(Loaded::all, Loaded::placementOnly, Loaded::none),
                         [](const testing::TestParamInfo<Loaded>& info) {
                             switch (info.param)
                             {
                                 case Loaded::all: return "AllClasses";
                                 case Loaded::placementOnly: return "WithoutTheScales";
                                 default: return "WithoutThePlacement";
                             }
                         });
} // namespace KAVEL_TEST_UNIT
} // namespace
