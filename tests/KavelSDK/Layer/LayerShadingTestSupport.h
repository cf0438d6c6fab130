#pragma once

// Test shader classes for the layer module's shading classes (the plug-ins'
// concrete shapes do not exist here) and an owner that provides a canvas of
// a resolution a test sets.

#include "KavelSDK/Graphics/Renderer/FloatFrameTestSupport.h"

#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/Shape2d.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <graphics/GLFunctions.h>
#include <graphics/GLGraphicsContext.h>

#include <qix/values/Real.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace layertest
{
// A circle about the middle of the canvas, `radius` pixels wide.
class TestCircleSdf : public kavel::Shape2dSdf
{
public:
    qix::Real radius;

    QIX_CLASS(TestCircleSdf, Shape2dSdf, .abstract = false,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"Shape2dSdf.kglsl\\\"\n"
                              "struct TestCircleSdf : Shape2dSdf { float radius;\n"
                              "  float computeSignedDistance(const in vec2 position) {\n"
                              "    return length(position - vec2(resolution) * 0.5) - radius; } };\n\""}},
              .members = {{QIX_MEMBER(radius), .attributes = {{"default", "10.0"}}}})
};

// The owner of what it provides a canvas to, of the resolution it is set.
class TestCanvasOwner : public qix::Object, public kavel::CanvasProvider
{
public:
    const kavel::Canvas* getCanvas(const qix::Object* /*child*/) const override { return &canvas; }

    kavel::SimpleCanvas canvas;
};
// The float frame of the graphics tests' support.
using offscreentest::drawFrame;
} // namespace layertest
