#pragma once

// Stand-ins for the surface and LED screen tests: the surface's default node
// renderer under the name surfaces ask for (with a side member), one without
// a side, a calibration point that notes its render, an LED screen with a
// plane, a canvas size and a light that keeps the texture it was given, and
// a recording renderer that notes the shader and primitives of each draw.

#include "KavelSDK/Stage/StageTestSupport.h"
#include "KavelSDK/Type/RecordingRenderer.h"

#include <KavelSDK/Calibration/CalibrationStageElement.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Geometry/Geometry.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Node/Light.h>
#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Node/NodeUser.h>
#include <KavelSDK/Stage/LedScreen.h>
#include <KavelSDK/Stage/Surface.h>

#include <graphics/GraphicsEnumerations.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/Library.h>

#include <vector>

namespace surfacetest
{
// Notes each render: the interpreter's kind, whether it is depth only and
// the intensity; and how deep the renderer's own timing was then.
class TestNodeRendererBase : public kavel::NodeRenderer
{
public:
    juce::StringArray renders;
    std::vector<int> timingDepths;

    // So that its timing counts.
    bool isProfiled() const override { return true; }

    void render(kavel::GraphicsRenderer& /*renderer*/, kavel::LayerInterpreter& interpreter,
                kavel::Geometry& /*geometry*/, double intensity) override
    {
        const bool pure = dynamic_cast<kavel::Pure3dLayerInterpreter*>(&interpreter) != nullptr;
        renders.add(juce::String(pure ? "pure3d" : "other") + (interpreter.isDepthOnly() ? " depthOnly" : "") + " at "
                    + juce::String(intensity, 1));
        timingDepths.push_back(getTimingDepth());
    }
    kavel::FragmentColorShader* prepareShader(kavel::GraphicsRenderer& /*renderer*/, kavel::Geometry& /*geometry*/,
                                              double /*opacity*/) override
    {
        return nullptr;
    }
    bool drawGeometry(kavel::GraphicsRenderer& /*renderer*/, kavel::LayerInterpreter& /*interpreter*/,
                      kavel::Geometry& /*geometry*/, kavel::FragmentColorShader& /*shader*/) override
    {
        return false;
    }

    QIX_CLASS(TestNodeRendererBase, NodeRenderer, .abstract = true)
};

// The surfaces' default renderer is a plug-in's; the tests stand in for it
// under its name, with a side as the real one has.
class SurfaceNodeRenderer : public TestNodeRendererBase
{
public:
    qix::Real before;
    kavel::SurfaceSide side;

    QIX_CLASS(SurfaceNodeRenderer, TestNodeRendererBase,
              .members = {{QIX_MEMBER(before)}, {QIX_MEMBER(side), .attributes = {{"default", "\"front\""}}}})
};

class SidelessTestNodeRenderer : public TestNodeRendererBase
{
    QIX_CLASS(SidelessTestNodeRenderer, TestNodeRendererBase)
};

// Notes its render on the recording renderer.
class TestCalibrationPoint : public kavel::CalibrationStageElement
{
public:
    void render(kavel::GraphicsRenderer& renderer, kavel::StageRenderArguments& /*arguments*/) override
    {
        if (auto* recording = dynamic_cast<typetest::RecordingRenderer*>(&renderer))
            recording->passCalls.add("calibration " + label.getValue());
    }

    QIX_CLASS(TestCalibrationPoint, CalibrationStageElement)
};

// Keeps the texture of the screen it lights for.
class TestLedLight : public kavel::LightShader
{
public:
    qix::WeakPointer<kavel::Texture> texture;

    QIX_CLASS(TestLedLight, LightShader,
              .attributes = {{"shaderSourceCode", "\"#include \\\"LightShader.kglsl\\\"\n"
                                                  "#include \\\"Texture.kglsl\\\"\n"
                                                  "struct TestLedLight : LightShader { Texture texture;\n"
                                                  "  vec3 computeSurfaceColor(const in SurfaceState surface) {\n"
                                                  "    return texture.compute(surface.coordinates).rgb; } };\n\""}},
              .members = {{QIX_MEMBER(texture)}})
};

// A flat screen of 4 x 2 m: its plane shows and lights what it is given.
class TestLedScreen : public kavel::LedScreen
{
public:
    TestLedScreen() { light.setOwner(this); }

    TestLedLight light;
    int layouts = 0;
    // Off: the screen casts no light.
    bool lights = true;

    void updateScreenLayout() override { ++layouts; }
    kavel::LightShader* getLightShader(kavel::Texture* texture) override
    {
        if (!lights)
            return nullptr;
        light.texture.set(texture, false);
        return &light;
    }
    glm::vec2 getSize() const override { return {4.0f, 2.0f}; }

    QIX_CLASS(TestLedScreen, LedScreen,
              .members = {{.name = "geometry",
                           .member = static_cast<qix::OwnedPointer<kavel::NodeGenerator> TestLedScreen::*>(
                               &TestLedScreen::geometry)}})
};

// Also notes what each draw is begun with and which primitives it draws.
class SurfaceDrawRecorder : public stagetest::StageTestRenderer
{
public:
    bool beginDraw(kavel::FragmentColorShader& colorShader, graphics::GeometryShader* geometryShader) override
    {
        juce::String line = "beginDraw";
        if (auto* uniform = qix::Object::castTo<kavel::UniformFragmentColorShader>(&colorShader))
            line << " colour " << text(static_cast<float>(uniform->color.red.getValue())) << " "
                 << text(static_cast<float>(uniform->color.green.getValue())) << " "
                 << text(static_cast<float>(uniform->color.blue.getValue())) << " "
                 << text(static_cast<float>(uniform->color.alpha.getValue()));
        else if (qix::Object::castTo<kavel::TextureFragmentColorShader>(&colorShader) != nullptr)
            line << " texture";
        passCalls.add(line + (geometryShader != nullptr ? " with geometry stage" : ""));
        return canBeginDraw;
    }
    void drawElements(qix::BufferArray& /*arrays*/, int32_t primitiveType, qix::Buffer& /*indices*/,
                      int /*instanceCount*/) override
    {
        passCalls.add(primitiveName(primitiveType));
    }
    void drawArrays(qix::BufferArray& /*arrays*/, int32_t primitiveType, int /*firstVertex*/, int /*vertexCount*/,
                    int /*instanceCount*/) override
    {
        passCalls.add(primitiveName(primitiveType));
    }
    static juce::String primitiveName(int32_t type)
    {
        using graphics::PrimitiveType;
        return type == PrimitiveType::points                                     ? "draw points"
               : type >= PrimitiveType::lines && type < PrimitiveType::triangles ? "draw lines"
                                                                                 : "draw triangles";
    }
    void pushBlendingMode(int32_t mode) override { passCalls.add("pushBlending " + juce::String(mode)); }
    void popBlendingMode() override { passCalls.add("popBlending"); }
};

class SurfaceTestClasses : public qix::Library
{
public:
    SurfaceTestClasses()
    {
        declare<TestNodeRendererBase>();
        declare<SurfaceNodeRenderer>();
        declare<SidelessTestNodeRenderer>();
        declare<TestCalibrationPoint>();
        declare<TestLedLight>();
        declare<TestLedScreen>();
    }
    juce::String getName() const override { return "SurfaceTest"; }
};

template <class T>
T* makeByClass(const char* className)
{
    qix::Class* c = qix::findClass(className);
    return c != nullptr ? qix::Object::castTo<T>(c->createObject()) : nullptr;
}

// A plane generator of width × height metres.
inline kavel::PlaneNodeGenerator* makePlane(double width, double height)
{
    auto* plane = makeByClass<kavel::PlaneNodeGenerator>("PlaneNodeGenerator");
    plane->size.setSize(width, height, true);
    return plane;
}
} // namespace surfacetest
