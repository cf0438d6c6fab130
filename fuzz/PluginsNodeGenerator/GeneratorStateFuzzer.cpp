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
// input). The file-loading generators take any path, choice and options;
// the scene-file generator also reads what follows the first zero byte of a
// small input as an OBJ scene (never through Assimp) for its choices and
// counts, mends its choice and extracts it; a first byte from 0xF0 on
// chooses a file-loading generator. Whatever the text says, nothing crashes,
// hangs or leaks.
//
// The spline generators too: windows of the knot reversed, negative or far
// past its end, precisions of 0 or 10^9 (bounded when built), empty and
// closed functions of one sample, segments whose ends coincide; texts of any
// length and lines, in fonts installed or not, of any size, with any
// justification and line width, laid out into glyph outlines.
//
//   cp -r fuzz/corpus/PluginsNodeGenerator_GeneratorStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsNodeGenerator_GeneratorStateFuzzer -max_len=4096 /some/work/corpus
#include "../KavelSDK/FuzzReferences.h"
#include "../KavelSDK/FuzzState.h"

#include <Plugins/Node/FileFormat/ObjFileFormat.h>
#include <Plugins/Node/Generator/ReferenceNodeGenerator.h>
#include <Plugins/Node/Generator/ReferencedScene3dGraphNodeGenerator.h>
#include <Plugins/Node/NodeGeneratorConverters.h>
#include <Plugins/Node/NodeLibrary.h>

#include <KavelSDK/File/DataFile.h>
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
#include <cstring>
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
              "KnotNodeGenerator", "FunctionSplineNodeGenerator", "SegmentNodeGenerator", "TextNodeGenerator"})
        {
            qix::Class* c = qix::findClass(name);
            if (c == nullptr)
                std::abort();
            classes.push_back(c);
        }
        for (const char* name : {"ReferencedGeometryNodeGenerator", "ReferencedScene3dGraphNodeGenerator",
                                 "ReferencedSvgSplineNodeGenerator"})
        {
            qix::Class* c = qix::findClass(name);
            if (c == nullptr)
                std::abort();
            fileClasses.push_back(c);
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
    ~Setup() { sceneText.deleteFile(); }

    fuzzsupport::ModuleClasses module;
    // Where the scene-file generator's input is written to be read as OBJ.
    juce::File sceneText = juce::File::createTempFile(".obj");
    std::vector<qix::Class*> classes;
    // Chosen by a first byte from 0xF0 on.
    std::vector<qix::Class*> fileClasses;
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
// The input read as the OBJ scene of the generator: the content step, the
// choice mended, the geometry extracted and computed.
void readScene(Setup& setup, kavel::ReferencedScene3dGraphNodeGenerator& generator, const uint8_t* data, size_t size)
{
    constexpr size_t largestScene = 2048;
    if (size > largestScene || !setup.sceneText.replaceWithData(data, size))
        return;
    const qix::Ref<kavel::Scene3dFile> file(new kavel::Scene3dFile());
    file->nativeFile.setValue(setup.sceneText, false);
    generator.file.file.set(file.get(), false);
    generator.loadedContent.set(new kavel::ObjScene3dGraph(file.get()), true);
    generator.checkSubGeometryToUse();
    generator.rebuildGeometry();
    exercise(generator);
    generator.loadedContent.set(nullptr, true);
    generator.file.file.set(nullptr, false);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size == 0)
        return 0;
    constexpr uint8_t firstFileClass = 0xF0;
    qix::Class* chosen = data[0] >= firstFileClass
                             ? setup.fileClasses[(data[0] - firstFileClass) % setup.fileClasses.size()]
                             : setup.classes[data[0] % setup.classes.size()];
    // The state, then, after a zero byte, the scene.
    const auto* zero = static_cast<const uint8_t*>(std::memchr(data + 1, 0, size - 1));
    const size_t stateSize = zero != nullptr ? static_cast<size_t>(zero - (data + 1)) : size - 1;
    const uint8_t* scene = zero != nullptr ? zero + 1 : nullptr;
    const size_t sceneSize = zero != nullptr ? static_cast<size_t>(data + size - scene) : 0;
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const qix::StatePtr state = fuzzsupport::parseFuzzState(context, data + 1, stateSize);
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
        if (auto* sceneGenerator = qix::Object::castTo<kavel::ReferencedScene3dGraphNodeGenerator>(generator))
            if (scene != nullptr)
                readScene(setup, *sceneGenerator, scene, sceneSize);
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
