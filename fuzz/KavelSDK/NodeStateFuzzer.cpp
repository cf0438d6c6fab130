// Loads arbitrary state text into the node module's classes, as documents
// carry them: the first byte chooses a concrete class of the registry or one
// of its template families; for a family, the text up to the first line
// break is the argument class ("Family(argument)"), as documents name such
// classes. The rest is the state. The loaded object is copied, saved and
// walked by a default element visitor; masks, node modifiers and fields are
// checked for validity and build their effective masks against a geometry of
// some properties; nodes and node generators (whose loading converts older
// states) are checked for validity and compute their geometry with a renderer
// that draws nothing. The same state also loads into a standard light (older
// ones stored "color" and "volumetricLevel" at the top level), which then
// fills its light shader, into a node renderer and into two generated
// surface components ("SurfaceComponent(T)", "LayerBasedSurfaceComponent(T)"
// over test shaders), which prepare their shaders and draw on that renderer.
// Whatever the text says, loading reports and returns, and nothing leaks.
//
//   cp -r fuzz/corpus/KavelSDK_NodeStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_KavelSDK_NodeStateFuzzer -max_len=4096 /some/work/corpus
#include "FuzzState.h"

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/KavelSDKLibrary.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Node/Field.h>
#include <KavelSDK/Node/Light.h>
#include <KavelSDK/Node/Node.h>
#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Node/NodeModifier.h>
#include <KavelSDK/Node/NodeUser.h>
#include <KavelSDK/Node/SurfaceComponent.h>
#include <KavelSDK/Node/VertexMask.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/State.h>
#include <qix/runtime/CoreLibrary.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Reaches every element the default traversals reach, inactive ones too, and
// counts them.
class NodeFuzzVisitor : public kavel::AllElementVisitor
{
public:
    bool visitsInactiveElements() const override { return true; }
    void visitAnyElement(kavel::Element&) override { ++reached; }
    int reached = 0;
};

// Triangles with texture coordinates and ages, nothing else.
class NodeFuzzGeometry : public kavel::Geometry
{
public:
    bool hasProperty(int32_t property) override
    {
        return property == kavel::GeometryProperty::triangles || property == kavel::GeometryProperty::texCoords
               || property == kavel::GeometryProperty::ages;
    }
    bool render(kavel::GraphicsRenderer&, int32_t, int) override { return false; }
    uint64_t getNumPoints() override { return 0; }
    uint64_t getNumLines() override { return 0; }
    uint64_t getNumTriangles() override { return 0; }
};

// A standard light whose shader is its own; the shader's source is never
// compiled here.
class NodeFuzzLightShader : public kavel::StandardLightShader
{
    QIX_CLASS(NodeFuzzLightShader, StandardLightShader)
};

class NodeFuzzLight : public kavel::StandardLight
{
public:
    NodeFuzzLightShader shader;

    kavel::LightShader* getLightShader() override
    {
        updateStandardLightShader(shader, getProjectionMatrix());
        return &shader;
    }

    QIX_CLASS(NodeFuzzLight, StandardLight)
};

// Component shaders whose sources are never compiled here.
class NodeFuzzComponentShader : public kavel::SurfaceComponentShader
{
    QIX_CLASS(NodeFuzzComponentShader, SurfaceComponentShader, .abstract = false)
};

class NodeFuzzLayerComponentShader : public kavel::LayerBasedSurfaceComponentShader
{
    QIX_CLASS(NodeFuzzLayerComponentShader, LayerBasedSurfaceComponentShader, .abstract = false)
};

class NodeFuzzColorShader : public kavel::LightFragmentColorShader
{
    QIX_CLASS(NodeFuzzColorShader, LightFragmentColorShader, .abstract = false)
};

// Prepares a lit shader from its components and draws nothing but says it
// did, so that the whole draw step runs.
class NodeFuzzRenderer : public kavel::NodeRenderer
{
public:
    NodeFuzzRenderer() { shader.setOwner(this); }

    qix::OwnedVector<kavel::SurfaceComponent> components;
    NodeFuzzColorShader shader;

    kavel::FragmentColorShader* prepareShader(kavel::GraphicsRenderer& renderer, kavel::Geometry& geometry,
                                              double opacityFactor) override
    {
        shader.opacity.setValue(opacityFactor, false);
        for (int i = 0; i < components.size(); ++i)
            if (kavel::SurfaceComponent* component = components.getElement(i))
                component->getShader(renderer, geometry);
        return &shader;
    }
    bool drawGeometry(kavel::GraphicsRenderer&, kavel::LayerInterpreter&, kavel::Geometry&,
                      kavel::FragmentColorShader&) override
    {
        return true;
    }

    QIX_CLASS(NodeFuzzRenderer, NodeRenderer, .attributes = {{"geometryRequirement", "\"triangles\""}},
              .members = {{QIX_MEMBER(components)}})
};

class NodeFuzzLibrary : public qix::Library
{
public:
    NodeFuzzLibrary()
    {
        declare<NodeFuzzLightShader>();
        declare<NodeFuzzLight>();
        declare<NodeFuzzComponentShader>();
        declare<NodeFuzzLayerComponentShader>();
        declare<NodeFuzzColorShader>();
        declare<NodeFuzzRenderer>();
    }
    juce::String getName() const override { return "NodeFuzz"; }
};

// The light loads what it can and fills its shader: the shininess there is
// never below a hundredth, whatever was stored.
void exerciseStandardLight(qix::ExecutionContext& context, const qix::State& state)
{
    static const bool declared = [] {
        qix::TopLevelLibrary::getInstance().addSubLibrary(new NodeFuzzLibrary());
        return true;
    }();
    juce::ignoreUnused(declared);
    const qix::Ref<qix::Object> made(qix::findClass("NodeFuzzLight")->createObject());
    auto* light = qix::Object::castTo<NodeFuzzLight>(made.get());
    if (light == nullptr)
        std::abort();
    light->loadFromState(context, state);
    if (light->getLightShader() != &light->shader)
        std::abort();
    const double shininess = light->shader.specularShininess.getValue();
    if (!(shininess >= 0.01))
        std::abort();
}

// The node renderer and the components load what they can, prepare their
// shaders and run the draw step, in a full pass and a depth-only one.
void exerciseRenderers(qix::ExecutionContext& context, const qix::State& state)
{
    NodeFuzzGeometry geometry;
    kavel::DummyGraphicsRenderer renderer;
    for (const char* name : {"NodeFuzzRenderer", "SurfaceComponent(NodeFuzzComponentShader)",
                             "LayerBasedSurfaceComponent(NodeFuzzLayerComponentShader)"})
    {
        qix::Class* c = qix::findClass(name);
        if (c == nullptr)
            std::abort();
        const qix::Ref<qix::Object> made(c->createObject());
        if (!made)
            std::abort();
        made->loadFromState(context, state);
        qix::SuccessStatus validity;
        if (auto* component = qix::Object::castTo<kavel::SurfaceComponent>(made.get()))
        {
            component->getShader(renderer, geometry);
            component->checkValidity(validity);
        }
        if (auto* nodeRenderer = qix::Object::castTo<NodeFuzzRenderer>(made.get()))
        {
            for (const bool depthOnly : {false, true})
            {
                kavel::Pure3dLayerInterpreter interpreter(depthOnly, false);
                nodeRenderer->render(renderer, interpreter, geometry, 1.0);
            }
            nodeRenderer->checkValidity(validity);
        }
    }
}

void checkMasks(const qix::OwnedVector<kavel::VertexMask>& masks, kavel::Geometry& geometry)
{
    for (int i = 0; i < masks.size(); ++i)
        if (kavel::VertexMask* mask = masks.getElement(i))
            mask->checkGeometry(geometry);
}

// What the node generator's pipeline asks of them, short of drawing.
void exerciseMasksAndModifiers(qix::Object& object)
{
    NodeFuzzGeometry geometry;
    qix::SuccessStatus validity;
    if (auto* mask = qix::Object::castTo<kavel::VertexMask>(&object))
    {
        mask->checkGeometry(geometry);
        mask->checkValidity(validity);
    }
    if (auto* modifier = qix::Object::castTo<kavel::NodeModifier>(&object))
    {
        kavel::FullVertexMask input;
        const kavel::VertexMask* alone = modifier->computeMask(geometry, nullptr);
        const kavel::VertexMask* masked = modifier->computeMask(geometry, &input);
        if (alone == nullptr || masked == nullptr)
            std::abort();
        modifier->checkValidity(validity);
    }
    if (auto* field = qix::Object::castTo<kavel::Field>(&object))
    {
        checkMasks(field->masks, geometry);
        field->checkValidity(validity);
    }
}
// What a node's render and the hit tests ask of a generator, short of drawing.
void exerciseGenerator(kavel::NodeGenerator& generator)
{
    kavel::DummyGraphicsRenderer renderer;
    qix::SuccessStatus validity;
    generator.updateLocalMatrix();
    generator.computeGeometry(renderer);
    // The same chain again: nothing is made anew.
    generator.computeGeometry(renderer);
    generator.getGridPoints(3, 3);
    generator.checkValidity(validity);
}

void exerciseNodes(qix::Object& object)
{
    qix::SuccessStatus validity;
    if (auto* node = qix::Object::castTo<kavel::Node>(&object))
    {
        node->checkValidity(validity);
        node->writesDepth();
        if (kavel::NodeGenerator* generator = node->generator.get())
            exerciseGenerator(*generator);
    }
    if (auto* generator = qix::Object::castTo<kavel::NodeGenerator>(&object))
        exerciseGenerator(*generator);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzsupport::ModuleClasses setup("KavelSDK/Node");
    const uint8_t* rest = data;
    size_t restSize = size;
    qix::Class* c = fuzzsupport::chooseModuleClass(setup.classes, setup.families, rest, restSize);
    if (c == nullptr)
        return 0;
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const qix::StatePtr state = fuzzsupport::parseFuzzState(context, rest, restSize);
    if (state == nullptr)
        return 0;
    const qix::Ref<qix::Object> loaded(c->createObject());
    if (!loaded)
        return 0;
    loaded->loadFromState(context, *state);
    exerciseStandardLight(context, *state);
    exerciseRenderers(context, *state);
    exerciseMasksAndModifiers(*loaded);
    exerciseNodes(*loaded);
    const qix::Ref<qix::Object> copy(loaded->clone());
    if (!copy)
        std::abort();
    for (const qix::Object* object : {loaded.get(), copy.get()})
    {
        const qix::StatePtr saved = qix::exportObjectToState(*object, 0);
        if (saved == nullptr)
            std::abort();
        const juce::String text = saved->toText();
        juce::ignoreUnused(text);
        if (auto* element = qix::Object::castTo<kavel::Element>(const_cast<qix::Object*>(object)))
        {
            NodeFuzzVisitor visitor;
            element->accept(visitor);
            if (visitor.reached < 1)
                std::abort();
        }
    }
    return 0;
}
