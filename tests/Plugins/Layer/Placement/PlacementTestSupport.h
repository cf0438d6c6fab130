#pragma once

// An element that hands its placements a canvas and a placement canvas of
// the test's choosing, under three member names (the older relative scales
// read the name of the member holding the placement), with the layer plug-in
// loaded after the SDK's modules.

#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <Plugins/Layer/Placement/Parametric2dPlacement.h>

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Layer/Canvas.h>

#include <glm/gtc/epsilon.hpp>
#include <glm/mat4x4.hpp>

#include <cmath>

namespace placementtest
{
class CanvasHolder : public kavel::Element, public kavel::CanvasProvider
{
public:
    qix::OwnedPointer<kavel::Placement2d> placement;
    qix::OwnedPointer<kavel::Placement2d> extractor;
    qix::OwnedPointer<kavel::Placement2d> frame;

    kavel::SimpleCanvas canvas;
    kavel::SimpleCanvas placementCanvas;

    const kavel::Canvas* getCanvas(const qix::Object* /*child*/) const override { return &canvas; }
    const kavel::Canvas* getPlacementCanvas(const qix::Object* /*child*/) const override { return &placementCanvas; }

    QIX_CLASS(CanvasHolder, Element, .members = {{QIX_MEMBER(placement)}, {QIX_MEMBER(extractor)}, {QIX_MEMBER(frame)}})
};

class PlacementTestClasses : public qix::Library
{
public:
    PlacementTestClasses() { declare<CanvasHolder>(); }
    juce::String getName() const override { return "PlacementTest"; }
};

// The largest difference between two matrices' elements; NaN when an
// element of either is not a number, so that such a matrix is near none.
inline float largestDifference(const glm::mat4& a, const glm::mat4& b)
{
    float largest = 0.0f;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (const float difference = std::fabs(a[c][r] - b[c][r]); !(difference <= largest))
                largest = difference;
    return largest;
}

inline ::testing::AssertionResult matricesNear(const glm::mat4& a, const glm::mat4& b, float tolerance)
{
    const float difference = largestDifference(a, b);
    if (difference <= tolerance)
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    failure << "they differ by " << difference << ":";
    for (int r = 0; r < 4; ++r)
    {
        failure << "\n  (";
        for (int c = 0; c < 4; ++c)
            failure << a[c][r] << (c < 3 ? ", " : ")");
        failure << " vs (";
        for (int c = 0; c < 4; ++c)
            failure << b[c][r] << (c < 3 ? ", " : ")");
    }
    return failure;
}

// The plug-in with a holder whose `placement` is a new parametric placement;
// the canvas and the placement canvas start as 200 × 100 pixels.
class ParametricPlacementTest : public layerplugintest::LayerPluginTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new PlacementTestClasses(); }

    void SetUp() override
    {
        LayerPluginTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        holder = layerplugintest::makeByName<CanvasHolder>("CanvasHolder");
        ASSERT_NE(holder.get(), nullptr);
        setCanvases({200.0f, 100.0f}, {200.0f, 100.0f});
        placement = putNewPlacement(holder->placement);
        ASSERT_NE(placement, nullptr);
    }

    void TearDown() override
    {
        holder = nullptr;
        LayerPluginTest::TearDown();
    }

    // Resolutions; the sizes stay unknown.
    void setCanvases(const glm::vec2& canvas, const glm::vec2& placementCanvas)
    {
        holder->canvas.resolution = canvas;
        holder->placementCanvas.resolution = placementCanvas;
    }

    static kavel::Parametric2dPlacement* putNewPlacement(qix::OwnedPointer<kavel::Placement2d>& pointer)
    {
        const auto made = layerplugintest::makeByName<kavel::Parametric2dPlacement>("Parametric2dPlacement");
        if (!made)
            return nullptr;
        pointer.set(made.get(), true);
        return made.get();
    }

    kavel::ScaleFactorPlacement2dScale* factorScale() const
    {
        return qix::Object::castTo<kavel::ScaleFactorPlacement2dScale>(placement->scale.get());
    }

    qix::Ref<CanvasHolder> holder;
    kavel::Parametric2dPlacement* placement = nullptr;
};
} // namespace placementtest
