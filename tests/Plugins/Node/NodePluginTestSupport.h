#pragma once

// The node plug-in added to the top-level library as the program adds it,
// and taken down as the program's unloading does, for the tests of the
// plug-in and of its modules; and stand-ins for the classes of later modules
// that the node plug-in's converters make or test by name, under names of
// the tests' own that the converter tests hand to the converters.

#include "Plugins/PluginTestSupport.h"

#include <Plugins/Node/NodeLibrary.h>

#include <KavelSDK/Graphics/Geometry/DecoratorGeometry.h>
#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Node/NodeModifier.h>
#include <KavelSDK/Node/NodeUser.h>
#include <KavelSDK/Node/SurfaceComponent.h>
#include <KavelSDK/Node/VertexMask.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/Library.h>

#include <functional>

namespace nodeplugintest
{
inline constexpr char nodePluginName[] = "Node";

// The registry at that path below the node plug-in ("Generator/Mesh"), or none.
inline qix::Library* nodeModule(const juce::String& path)
{
    return qix::TopLevelLibrary::getInstance().findLibraryByPath(juce::String(nodePluginName) + "/" + path);
}

inline qix::Library* nodePlugin()
{
    return qix::TopLevelLibrary::getInstance().findSubLibrary(nodePluginName);
}

// Every registry of the tree below and including the library, parents first.
inline void forEachLibrary(qix::Library& library, const std::function<void(qix::Library&)>& visit)
{
    visit(library);
    for (int i = 0; i < library.getNumSubLibraries(); ++i)
        forEachLibrary(*library.getSubLibrary(i), visit);
}

using plugintest::loadText;
using plugintest::makeByName;

// --- stand-ins of later modules' classes ------------------------------------------------------------------------

// A renderer that draws nothing, with the members the converters fill.
class DrawlessTestRenderer : public kavel::NodeRenderer
{
public:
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
    bool requiresPrimitiveType(int32_t /*kind*/) const override { return false; }

    QIX_CLASS(DrawlessTestRenderer, NodeRenderer, .abstract = true)
};

class SurfaceStandInRenderer : public DrawlessTestRenderer
{
public:
    qix::OwnedVector<kavel::SurfaceComponent> components;

    QIX_CLASS(SurfaceStandInRenderer, DrawlessTestRenderer, .members = {{QIX_MEMBER(components)}})
};

class WireframeStandInRenderer : public DrawlessTestRenderer
{
    QIX_CLASS(WireframeStandInRenderer, DrawlessTestRenderer)
};

class SpritesStandInSettings : public qix::Object
{
public:
    qix::OwnedPointer<kavel::VertexMask> selector;

    QIX_CLASS(SpritesStandInSettings, Object, .members = {{QIX_MEMBER(selector)}})
};

class SpritesStandInRenderer : public DrawlessTestRenderer
{
public:
    SpritesStandInSettings sprites;

    QIX_CLASS(SpritesStandInRenderer, DrawlessTestRenderer, .members = {{QIX_MEMBER(sprites)}})
};

class AgeStandInMask : public kavel::VertexMask
{
    QIX_CLASS(AgeStandInMask, VertexMask)
};

class DiffuseStandInComponent : public kavel::SurfaceComponent
{
    QIX_CLASS(DiffuseStandInComponent, SurfaceComponent)
};

class SpecularStandInComponent : public kavel::SurfaceComponent
{
    QIX_CLASS(SpecularStandInComponent, SurfaceComponent)
};

class PointAttributesStandInModifier : public kavel::NodeModifier
{
public:
    kavel::Geometry* applyToGeometry(kavel::GraphicsRenderer& /*renderer*/, kavel::Geometry& geometry,
                                     kavel::VertexMask* /*mask*/) override
    {
        return &geometry;
    }

    QIX_CLASS(PointAttributesStandInModifier, NodeModifier)
};

// A generator of its own empty geometry, whose class says which main
// geometry type it makes.
class TypedTestGenerator : public kavel::NodeGenerator
{
public:
    TypedTestGenerator() { mesh.setOwner(this); }
    ~TypedTestGenerator() override { getPlacementTransform().geometry.set(nullptr, false); }

    kavel::Geometry* createGeometry(kavel::GraphicsRenderer& /*renderer*/) override { return &mesh; }

    kavel::OwnedBufferArrayGeometry mesh;

    QIX_CLASS(TypedTestGenerator, NodeGenerator)
};

class PointsTestGenerator : public TypedTestGenerator
{
    QIX_CLASS(PointsTestGenerator, TypedTestGenerator, .attributes = {{"mainGeometryType", "\"points\""}})
};

class LinesTestGenerator : public TypedTestGenerator
{
    QIX_CLASS(LinesTestGenerator, TypedTestGenerator, .attributes = {{"mainGeometryType", "\"lines\""}})
};

class ParticlesStandInGenerator : public TypedTestGenerator
{
    QIX_CLASS(ParticlesStandInGenerator, TypedTestGenerator, .attributes = {{"mainGeometryType", "\"points\""}})
};

// Based on the particle system by class, as a particle generator of its own would be.
class FountainTestGenerator : public ParticlesStandInGenerator
{
    QIX_CLASS(FountainTestGenerator, ParticlesStandInGenerator)
};

class SceneStandInGenerator : public TypedTestGenerator
{
    QIX_CLASS(SceneStandInGenerator, TypedTestGenerator)
};

class NodeStandInLibrary : public qix::Library
{
public:
    NodeStandInLibrary()
    {
        declare<DrawlessTestRenderer>();
        declare<SurfaceStandInRenderer>();
        declare<WireframeStandInRenderer>();
        declare<SpritesStandInSettings>();
        declare<SpritesStandInRenderer>();
        declare<AgeStandInMask>();
        declare<DiffuseStandInComponent>();
        declare<SpecularStandInComponent>();
        declare<PointAttributesStandInModifier>();
        declare<TypedTestGenerator>();
        declare<PointsTestGenerator>();
        declare<LinesTestGenerator>();
        declare<ParticlesStandInGenerator>();
        declare<FountainTestGenerator>();
        declare<SceneStandInGenerator>();
    }
    ~NodeStandInLibrary() override { removeEverything(); }
    juce::String getName() const override { return "NodeStandIns"; }
};

// The SDK's modules, then the node plug-in.
class NodePluginTest : public plugintest::PluginTest<&kavel::createNodeLibrary, nodePluginName>
{
};

// The same, with the stand-ins of the later modules' classes declared ahead
// of the SDK's modules.
class NodePluginWithStandInsTest : public NodePluginTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new NodeStandInLibrary(); }
};
} // namespace nodeplugintest
