// Loads arbitrary state text into the node plug-in's group, reference,
// sphere, box, geosphere, torus, cylinder, capsule and auto-resolution plane
// generators: the first byte chooses the class, the rest is its state (nested
// groups, references, meshes of any precision, zero or huge, slices reversed,
// old box face and side names and old torus names, geospheres of any
// subdivision). Every
// reference of the loaded tree that points nowhere is pointed at the loaded
// generator itself, so that references reach themselves and their groups.
// The generator is then checked for validity, computes its geometry on a
// renderer that draws nothing, answers its main geometry type, its bounds
// and a ray, is saved and loaded again and does the same, and is converted
// into an owned generator, a document and a node (each loaded anew from the
// input). Whatever the text says, nothing crashes, hangs or
// leaks.
//
// The spline generators too: windows of the knot reversed, negative or far
// past its end, precisions of 0 or 10^9 (bounded when built), empty and
// closed functions of one sample, segments whose ends coincide.
//
//   cp -r fuzz/corpus/PluginsNodeGenerator_GeneratorStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsNodeGenerator_GeneratorStateFuzzer -max_len=4096 /some/work/corpus
#include "../KavelSDK/FuzzReferences.h"
#include "../KavelSDK/FuzzState.h"

#include <Plugins/Node/Generator/ReferenceNodeGenerator.h>
#include <Plugins/Node/NodeGeneratorConverters.h>
#include <Plugins/Node/NodeLibrary.h>

#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/State.h>
#include <qix/values/SuccessStatus.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
struct Setup
{
    Setup() : module("KavelSDK/Node")
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        kavel::PluginLibrary* node = kavel::createNodeLibrary();
        node->initialize();
        top.addSubLibrary(node);
        for (const char* name : {"GroupNodeGenerator", "ReferenceNodeGenerator", "SphereNodeGenerator",
                                 "BoxNodeGenerator", "GeosphereNodeGenerator", "TorusNodeGenerator",
                                 "CylinderNodeGenerator", "CapsuleNodeGenerator", "AutoResolutionPlaneNodeGenerator"})
        {
            qix::Class* c = qix::findClass(name);
            if (c == nullptr)
                std::abort();
            classes.push_back(c);
        }
        for (const char* name :
             {"CircleNodeGenerator", "RectangleNodeGenerator", "HelixNodeGenerator", "StarNodeGenerator",
              "KnotNodeGenerator", "FunctionSplineNodeGenerator", "SegmentNodeGenerator"})
        {
            qix::Class* c = qix::findClass(name);
            if (c == nullptr)
                std::abort();
            classes.push_back(c);
        }
        for (const char* name : {"NodeGeneratorToOwnedNodeGenerator", "NodeGeneratorToDocument", "NodeGeneratorToNode"})
        {
            qix::ObjectConverter* converter =
                qix::ObjectConverters::getInstance().findConverterOfClass(qix::findClass(name));
            if (converter == nullptr)
                std::abort();
            converters.push_back(converter);
        }
    }
    fuzzsupport::ModuleClasses module;
    std::vector<qix::Class*> classes;
    std::vector<qix::ObjectConverter*> converters;
};

void exercise(kavel::NodeGenerator& generator)
{
    qix::SuccessStatus status;
    juce::ignoreUnused(generator.checkValidity(status));
    kavel::DummyGraphicsRenderer renderer;
    if (kavel::Geometry* geometry = generator.computeGeometry(renderer))
        juce::ignoreUnused(geometry->getNumTriangles(), geometry->getBoundingBox(), geometry->getBoundingSphere());
    juce::ignoreUnused(kavel::NodeGeneratorToNode::getMainGeometryType(generator), generator.getBoundingBox(),
                       generator.getBoundingSphere());
    glm::vec3 hit(0.0f);
    juce::ignoreUnused(generator.rayHitTest({{0.0f, 5.0f, 0.0f}, {0.0f, -5.0f, 0.0f}}, hit));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size == 0)
        return 0;
    qix::Class* chosen = setup.classes[data[0] % setup.classes.size()];
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const qix::StatePtr state = fuzzsupport::parseFuzzState(context, data + 1, size - 1);
    if (state == nullptr)
        return 0;

    {
        qix::ObjectOwnedPointer holder;
        holder.set(chosen->createObject(), false);
        auto* generator = qix::Object::castTo<kavel::NodeGenerator>(holder.get());
        if (generator == nullptr)
            std::abort();
        generator->loadFromState(context, *state);
        fuzzsupport::pointStrayReferences<kavel::ReferenceNodeGenerator>(*generator, holder);
        exercise(*generator);
        // Saved and loaded again while what its references point at lives.
        const qix::StatePtr saved = qix::exportObjectToState(*generator, 0);
        if (saved == nullptr)
            std::abort();
        const qix::Ref<qix::Object> reloaded(chosen->createObject());
        if (auto* again = qix::Object::castTo<kavel::NodeGenerator>(reloaded.get()))
        {
            again->loadFromState(context, *saved);
            exercise(*again);
        }
        holder.set(nullptr, false);
    }

    // Each conversion from a generator of its own: the node takes its generator.
    for (qix::ObjectConverter* converter : setup.converters)
    {
        qix::ObjectOwnedPointer source;
        source.set(chosen->createObject(), false);
        auto* generator = qix::Object::castTo<kavel::NodeGenerator>(source.get());
        if (generator == nullptr)
            std::abort();
        generator->loadFromState(context, *state);
        fuzzsupport::pointStrayReferences<kavel::ReferenceNodeGenerator>(*generator, source);
        qix::ObjectOwnedPointer target;
        juce::ignoreUnused(converter->convert(context, source, target));
        source.set(nullptr, false);
    }
    return 0;
}
