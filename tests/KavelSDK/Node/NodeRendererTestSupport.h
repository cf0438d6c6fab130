#pragma once

// A node renderer of the tests: its shader is a lit surface made of the
// shaders of its surface components, and it draws the geometry's triangles
// through the pass's interpreter, or, given a log, writes down what it was
// handed and answers what the test says. Test components: a layer-based one
// whose texel colour times its reflectance is the surface's diffuse, and a
// plain one that leaves the state alone.

#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Layer/LayerInterpreter.h>
#include <KavelSDK/Node/Light.h>
#include <KavelSDK/Node/NodeUser.h>
#include <KavelSDK/Node/SurfaceComponent.h>

#include <graphics/GraphicsEnumerations.h>
#include <graphics/Matrix.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectSelection.h>
#include <qix/core/Library.h>
#include <qix/values/Real.h>

#include <functional>

namespace renderertest
{
// The sum of what its component shaders write into the surface state.
class ComponentsTestColorShader : public kavel::LightFragmentColorShader
{
public:
    qix::Selection<kavel::SurfaceComponentShader> components;

    QIX_CLASS(ComponentsTestColorShader, LightFragmentColorShader, .abstract = false,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"LightFragmentColorShader.kglsl\\\"\n"
                              "#include \\\"SurfaceComponentShader.kglsl\\\"\n"
                              "struct ComponentsTestColorShader : LightFragmentColorShader {\n"
                              "  SurfaceComponentShader components[];\n"
                              "  void computeSurfaceState(const in FragmentAttributes attributes, inout SurfaceState "
                              "state) {\n"
                              "    VertexAttributes vertex = fragmentToVertexAttributes(attributes);\n"
                              "    for (int i = 0; i < components.length; ++i)\n"
                              "      components[i].compute(vertex, state); } };\n\""}},
              .members = {{QIX_MEMBER(components)}})
};

// A colour of its own, without lights.
class UnlitTestColorShader : public kavel::FragmentColorShader
{
    QIX_CLASS(UnlitTestColorShader, FragmentColorShader,
              .attributes = {{"shaderSourceCode", "\"#include \\\"FragmentColorShader.kglsl\\\"\n"
                                                  "struct UnlitTestColorShader : FragmentColorShader {\n"
                                                  "  vec4 compute(FragmentAttributes attributes) { return "
                                                  "vec4(1.0); } };\n\""}})
};

// Diffuse: its reflectance times the texel, as far as the level and the
// texel's alpha go; premultiplied, as surface states hold it.
class DiffuseTestComponentShader : public kavel::LayerBasedSurfaceComponentShader
{
public:
    graphics::Vector3d reflectance{qix::Real::getStaticClass(), 1.0, 1.0, 1.0};

    QIX_CLASS(DiffuseTestComponentShader, LayerBasedSurfaceComponentShader, .abstract = false,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"LayerBasedSurfaceComponentShader.kglsl\\\"\n"
                              "struct DiffuseTestComponentShader : LayerBasedSurfaceComponentShader {\n"
                              "  vec3 reflectance;\n"
                              "  void computeComponent(const float level, inout SurfaceState state) {\n"
                              "    vec4 texel = computeTexture(state);\n"
                              "    state.diffuse += level * texel.a * reflectance * texel.rgb;\n"
                              "    state.opacity += level * texel.a; } };\n\""}},
              .members = {{QIX_MEMBER(reflectance), .type = "Vector3d(Real)"}})
};

// Leaves the surface as it is.
class PlainTestComponentShader : public kavel::SurfaceComponentShader
{
    QIX_CLASS(PlainTestComponentShader, SurfaceComponentShader, .abstract = false,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"SurfaceComponentShader.kglsl\\\"\n"
                              "struct PlainTestComponentShader : SurfaceComponentShader {\n"
                              "  void computeComponent(const float level, inout SurfaceState state) {} };\n\""}})
};

// Reads a directional map; nothing of it reaches the state.
class MapTestComponentShader : public kavel::DirectionalMapBasedSurfaceComponentShader
{
    QIX_CLASS(MapTestComponentShader, DirectionalMapBasedSurfaceComponentShader, .abstract = false,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"DirectionalMapBasedSurfaceComponentShader.kglsl\\\"\n"
                              "struct MapTestComponentShader : DirectionalMapBasedSurfaceComponentShader {\n"
                              "  void computeComponent(const float level, inout SurfaceState state) {} };\n\""}})
};

// Draws triangles of geometries that have them, with the components'
// shaders that contribute.
class ComponentsTestRenderer : public kavel::NodeRenderer
{
public:
    ComponentsTestRenderer()
    {
        shader.setOwner(this);
        unlit.setOwner(this);
    }

    qix::OwnedVector<kavel::SurfaceComponent> components;

    kavel::FragmentColorShader* prepareShader(kavel::GraphicsRenderer& renderer, kavel::Geometry& geometry,
                                              double opacityFactor) override
    {
        if (log != nullptr)
            log->add("prepare " + juce::String(opacityFactor, 3));
        if (answersNoShader)
            return nullptr;
        if (withoutLights)
            return &unlit;
        shader.opacity.setValue(opacityFactor, true);
        shader.autoIlluminate.setValue(autoIlluminate.getValue(), true);
        shader.components.clear(true);
        for (int i = 0; i < components.size(); ++i)
            if (kavel::SurfaceComponent* component = components.getElement(i);
                component != nullptr && component->isActivationOn())
                if (kavel::SurfaceComponentShader* part = component->getShader(renderer, geometry))
                    shader.components.add(part, true, false);
        return &shader;
    }

    bool drawGeometry(kavel::GraphicsRenderer& renderer, kavel::LayerInterpreter& interpreter,
                      kavel::Geometry& geometry, kavel::FragmentColorShader& colorShader) override
    {
        if (log == nullptr)
            return interpreter.drawGeometry(renderer, geometry, graphics::GeometryType::triangles, colorShader, nullptr,
                                            kavel::SurfaceSide::both);
        juce::String line = "draw";
        if (colorShader.getVariableByName("lights") != nullptr)
        {
            line << " lights";
            for (int i = 0; i < shader.lights.getHeldCount(); ++i)
                line << " " << shader.lights.getHeldTarget(i)->getClass()->getName();
        }
        if (readMask)
            line << " mask " << juce::String(readMask() ? "on" : "off");
        log->add(line);
        return drawAnswer;
    }

    ComponentsTestColorShader shader;
    UnlitTestColorShader unlit;
    juce::StringArray* log = nullptr;
    std::function<bool()> readMask;
    bool answersNoShader = false;
    bool withoutLights = false;
    bool drawAnswer = true;

    QIX_CLASS(ComponentsTestRenderer, NodeRenderer, .attributes = {{"geometryRequirement", "\"triangles\""}},
              .members = {{QIX_MEMBER(components)}})
};

class RendererTestLibrary : public qix::Library
{
public:
    RendererTestLibrary()
    {
        declare<ComponentsTestColorShader>();
        declare<UnlitTestColorShader>();
        declare<DiffuseTestComponentShader>();
        declare<PlainTestComponentShader>();
        declare<MapTestComponentShader>();
        declare<ComponentsTestRenderer>();
    }
    juce::String getName() const override { return "RendererTest"; }
};
} // namespace renderertest
