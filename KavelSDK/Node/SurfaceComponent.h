#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Graphics/ShaderHost.h>
#include <KavelSDK/Node/NodeClassGenerator.h>

namespace kavel
{
// The shader half of a surface component: what it writes into the surface state.
class SurfaceComponentShader : public qix::Object
{
public:
    QIX_CLASS(SurfaceComponentShader, Object, .abstract = true)
};

class SurfaceComponentClassGenerator;

// A material building block of the surface renderer; "SurfaceComponent(X)"
// is the component whose shader is of class X.
class SurfaceComponent : public ShaderHost<AnnotatedElement, SurfaceComponentShader>
{
public:
    void accept(ElementVisitor& visitor) override { visitor.visitSurfaceComponent(*this); }

    QIX_CLASS(SurfaceComponent, AnnotatedElement, .abstract = true,
              .templates = {
                  {.name = "SurfaceComponent", .create = &qix::makeGenerator<SurfaceComponentClassGenerator>}})
};

class SurfaceComponentClassGenerator : public OneParameterClassGenerator<SurfaceComponent>
{
public:
    using SurfaceComponentClass = GeneratedClass;
    SurfaceComponentClassGenerator() : OneParameterClassGenerator("SurfaceComponent", "shader") {}
};

// The shader of a component that reads a layer's texture.
class LayerBasedSurfaceComponentShader : public SurfaceComponentShader
{
public:
    QIX_CLASS(LayerBasedSurfaceComponentShader, SurfaceComponentShader, .abstract = true)
};

class LayerBasedSurfaceComponentClassGenerator;

// A component that reads a layer generator's texture.
class LayerBasedSurfaceComponent : public SurfaceComponent
{
public:
    QIX_CLASS(LayerBasedSurfaceComponent, SurfaceComponent, .abstract = true,
              .templates = {{.name = "LayerBasedSurfaceComponent",
                             .create = &qix::makeGenerator<LayerBasedSurfaceComponentClassGenerator>}})
};

class LayerBasedSurfaceComponentClassGenerator : public OneParameterClassGenerator<LayerBasedSurfaceComponent>
{
public:
    using LayerBasedSurfaceComponentClass = GeneratedClass;
    LayerBasedSurfaceComponentClassGenerator() : OneParameterClassGenerator("LayerBasedSurfaceComponent", "shader") {}
};

// The shader of a component that reads a directional map.
class DirectionalMapBasedSurfaceComponentShader : public SurfaceComponentShader
{
public:
    QIX_CLASS(DirectionalMapBasedSurfaceComponentShader, SurfaceComponentShader, .abstract = true)
};

class DirectionalMapBasedSurfaceComponentClassGenerator;

// A component that reads the directional map of a generator.
class DirectionalMapBasedSurfaceComponent : public SurfaceComponent
{
public:
    QIX_CLASS(DirectionalMapBasedSurfaceComponent, SurfaceComponent, .abstract = true,
              .templates = {{.name = "DirectionalMapBasedSurfaceComponent",
                             .create = &qix::makeGenerator<DirectionalMapBasedSurfaceComponentClassGenerator>}})
};

class DirectionalMapBasedSurfaceComponentClassGenerator
    : public OneParameterClassGenerator<DirectionalMapBasedSurfaceComponent>
{
public:
    using DirectionalMapBasedSurfaceComponentClass = GeneratedClass;
    DirectionalMapBasedSurfaceComponentClassGenerator()
        : OneParameterClassGenerator("DirectionalMapBasedSurfaceComponent", "shader")
    {
    }
};
} // namespace kavel
