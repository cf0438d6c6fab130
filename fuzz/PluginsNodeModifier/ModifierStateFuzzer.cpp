// Loads arbitrary state text into the node modifiers' group, reference,
// compute and invert-normals modifiers, the attribute modifiers (colour,
// colour function with its former "function", layer colour, opacity, scale
// and rotate, plain and by function), and the displace, position-noise and
// referential ones (over a bending block of the harness's own, and over a
// class that is no block), the spherify, set-position, quantize and 3D
// transform ones, the triangles' transform and demultiply (huge instance
// counts, degenerate scales, reversed intervals): the first byte chooses the
// class, the rest is its state (nested groups of any of them, references). Every
// reference of the loaded tree that points nowhere is pointed at the loaded
// modifier itself, so that references reach themselves and their groups.
// The point attributes and texture-coordinate modifiers come last (the
// camera mapping's former "referencedCamera", empty frames and mappings);
// a camera mapping left without a camera is given, by the first byte's top
// bits, a live camera or one that is gone before the modifier runs.
// The modifier is then checked for validity, applied to a mesh of triangles,
// lines and points and to a geometry without data on a renderer that draws
// nothing, adds and draws its helpers, is saved and loaded again and does
// the same.
// Whatever the text says, nothing crashes, hangs or leaks.
//
//   build/fuzz/fuzz/fuzz_PluginsNodeModifier_ModifierStateFuzzer -max_len=4096 /some/work/corpus
#include "../KavelSDK/FuzzReferences.h"
#include "../KavelSDK/FuzzState.h"

#include <Plugins/Node/Modifier/Attribute/TextureCoordinateModifiers.h>
#include <Plugins/Node/Modifier/ReferentialModifier.h>
#include <Plugins/Node/Modifier/Utility/ReferenceNodeModifier.h>
#include <Plugins/Node/NodeLibrary.h>
#include <Plugins/Tool/Function/ToolFunctionLibrary.h>

#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>
#include <KavelSDK/Node/Camera.h>

#include <graphics/GraphicsEnumerations.h>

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
// p -> p + (0, x^2, 0).
class FuzzBendBlock : public kavel::ReferentialModifier
{
    QIX_CLASS(FuzzBendBlock, ReferentialModifier,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"ReferentialModifier.kglsl\\\"\n"
                              "struct FuzzBendBlock : ReferentialModifier\n"
                              "{\n"
                              "    vec3 transformPosition(vec3 p) { return p + vec3(0.0, p.x * p.x, 0.0); }\n"
                              "};\n\""}})
};

class FuzzDistortClasses : public qix::Library
{
public:
    FuzzDistortClasses() { declare<FuzzBendBlock>(); }
    ~FuzzDistortClasses() override { removeEverything(); }
    juce::String getName() const override { return "FuzzDistort"; }
};

const char* const distortClassNames[] = {"DisplaceNodeModifier",
                                         "PositionNoiseNodeModifier",
                                         "ReferentialNodeModifier(FuzzBendBlock)",
                                         "ReferentialNodeModifier(DisplaceVertexModifier)",
                                         "SpherifyNodeModifier",
                                         "SetPositionNodeModifier",
                                         "QuantizeNodeModifier",
                                         "Transform3dNodeModifier",
                                         "TransformTrianglesNodeModifier",
                                         "DemultiplyNodeModifier"};

struct Setup
{
    Setup() : module("KavelSDK/Node")
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        kavel::PluginLibrary* node = kavel::createNodeLibrary();
        node->initialize();
        top.addSubLibrary(node);
        // The attribute modifiers' default masks and functions are the tool
        // plug-in's.
        top.addSubLibrary(kavel::createToolFunctionLibrary());
        for (const char* name : {"GroupNodeModifier", "ReferenceNodeModifier", "ComputeNodeModifier",
                                 "InvertNormalsNodeModifier", "ColorizeNodeModifier", "ColorizeFunctionNodeModifier",
                                 "ColorizeLayerNodeModifier", "OpacityNodeModifier", "ScaleNodeModifier",
                                 "ScaleFunctionNodeModifier", "RotateNodeModifier", "RotateFunctionNodeModifier"})
        {
            qix::Class* c = qix::findClass(name);
            if (c == nullptr)
                std::abort();
            classes.push_back(c);
        }
        top.addSubLibrary(new FuzzDistortClasses());
        for (const char* name : distortClassNames)
            if (qix::Class* c = qix::findClass(name))
                classes.push_back(c);
            else
                std::abort();
        for (const char* name : {"PointAttributesNodeModifier", "UVMappingNodeModifier", "UVCameraMappingNodeModifier",
                                 "UVTransformNodeModifier"})
            if (qix::Class* c = qix::findClass(name))
                classes.push_back(c);
            else
                std::abort();
        camera = qix::Ref<kavel::AffineCamera>(new kavel::AffineCamera());
        qix::Class* meshClass = qix::findClass("OwnedBufferArrayGeometry");
        if (meshClass == nullptr)
            std::abort();
        mesh = qix::Ref<kavel::OwnedBufferArrayGeometry>(
            dynamic_cast<kavel::OwnedBufferArrayGeometry*>(meshClass->createObject()));
        if (mesh.get() == nullptr)
            std::abort();
        mesh->addPrimitive("triangles", graphics::PrimitiveType::triangles, 3);
        for (int k = 0; k < 3; ++k)
            mesh->addIndex(mesh->addVertex({static_cast<float>(k), static_cast<float>(k % 2), 0.0f}, {0.0f, 0.0f, 1.0f},
                                           {0.0f, 0.0f}));
        mesh->endPrimitive();
        mesh->addPrimitive("lines", graphics::PrimitiveType::lines, 2);
        mesh->addIndex(0);
        mesh->addIndex(1);
        mesh->endPrimitive();
        empty.addProperty(kavel::GeometryProperty::triangles);
        empty.addProperty(kavel::GeometryProperty::points);
    }
    fuzzsupport::ModuleClasses module;
    std::vector<qix::Class*> classes;
    qix::Ref<kavel::OwnedBufferArrayGeometry> mesh;
    kavel::DummyGeometry empty;
    qix::Ref<kavel::AffineCamera> camera;
};

// A camera mapping without a camera looks through the harness's camera, or
// through one that is gone by the time it runs.
void giveCamera(Setup& setup, kavel::NodeModifier& modifier, uint8_t choice)
{
    auto* cameraMapping = qix::Object::castTo<kavel::UVCameraMappingNodeModifier>(&modifier);
    if (cameraMapping == nullptr || cameraMapping->camera.get() != nullptr)
        return;
    if ((choice & 0x80) != 0)
        cameraMapping->camera.set(setup.camera.get(), false);
    else if ((choice & 0x40) != 0)
    {
        const qix::Ref<kavel::AffineCamera> gone(new kavel::AffineCamera());
        cameraMapping->camera.set(gone.get(), false);
    }
}

void exercise(Setup& setup, kavel::NodeModifier& modifier)
{
    qix::SuccessStatus status;
    juce::ignoreUnused(modifier.checkValidity(status));
    kavel::DummyGraphicsRenderer renderer;
    for (kavel::Geometry* input :
         {static_cast<kavel::Geometry*>(setup.mesh.get()), static_cast<kavel::Geometry*>(&setup.empty)})
        if (kavel::Geometry* result = modifier.applyToGeometry(renderer, *input, nullptr))
        {
            juce::String message;
            juce::ignoreUnused(result->getNumTriangles(), result->getNumLines(), result->getNumPoints(),
                               result->hasProperty(kavel::GeometryProperty::samplable),
                               result->isComputed(graphics::GeometryType::triangles),
                               result->prepareRender(renderer, graphics::GeometryType::triangles, true, message),
                               result->render(renderer, graphics::GeometryType::triangles, 2));
        }
    juce::ignoreUnused(modifier.checkValidity(status));
    modifier.addHelpers(renderer);
    modifier.renderBuiltinHelpers(renderer, true);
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
    qix::ObjectOwnedPointer holder;
    holder.set(chosen->createObject(), false);
    auto* modifier = qix::Object::castTo<kavel::NodeModifier>(holder.get());
    if (modifier == nullptr)
        std::abort();
    modifier->loadFromState(context, *state);
    fuzzsupport::pointStrayReferences<kavel::ReferenceNodeModifier>(*modifier, holder);
    giveCamera(setup, *modifier, data[0]);
    exercise(setup, *modifier);
    // Saved and loaded again while what its references point at lives.
    const qix::StatePtr saved = qix::exportObjectToState(*modifier, 0);
    if (saved == nullptr)
        std::abort();
    const qix::Ref<qix::Object> reloaded(chosen->createObject());
    if (auto* again = qix::Object::castTo<kavel::NodeModifier>(reloaded.get()))
    {
        again->loadFromState(context, *saved);
        giveCamera(setup, *again, data[0]);
        exercise(setup, *again);
    }
    holder.set(nullptr, false);
    return 0;
}
