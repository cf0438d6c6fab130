// Loads arbitrary state text into the node plug-in's vertex masks: the first
// byte chooses the class, the rest is its state (legacy "id" and "mask"
// members, nested groups, function and layer masks holding other masks,
// references, the linear mask's former "begin" and "end", volumes, depths
// and spreads of no size). Every reference of the loaded tree that points nowhere is
// pointed at the loaded mask itself, so that references reach themselves
// and the groups that hold them. The mask is then checked for validity, on
// geometries with and without ages, velocities and texture coordinates, as
// the mask of a test modifier whose effective mask is computed (composed
// with a group of the shape and view masks), its helpers drawn selected and
// not, then saved and loaded again and checked the same way. Whatever the
// text says,
// nothing crashes, hangs or leaks.
//
//   cp -r fuzz/corpus/PluginsNodeMask_MaskStateFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsNodeMask_MaskStateFuzzer -max_len=4096 /some/work/corpus
#include "../KavelSDK/FuzzReferences.h"
#include "../KavelSDK/FuzzState.h"

#include <Plugins/Node/Mask/StructuralVertexMasks.h>
#include <Plugins/Node/NodeLibrary.h>

#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/Geometry/Geometry.h>
#include <KavelSDK/Node/NodeModifier.h>
#include <KavelSDK/Node/VertexMask.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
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
// A modifier that only holds masks, for its effective mask.
class MaskHoldingFuzzModifier : public kavel::NodeModifier
{
public:
    kavel::Geometry* applyToGeometry(kavel::GraphicsRenderer& /*renderer*/, kavel::Geometry& geometry,
                                     kavel::VertexMask* /*mask*/) override
    {
        return &geometry;
    }

    QIX_CLASS(MaskHoldingFuzzModifier, NodeModifier)
};

class MaskFuzzClasses : public qix::Library
{
public:
    MaskFuzzClasses() { declare<MaskHoldingFuzzModifier>(); }
    ~MaskFuzzClasses() override { removeEverything(); }
    juce::String getName() const override { return "MaskFuzz"; }
};

struct Setup
{
    Setup() : module("KavelSDK/Node")
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        kavel::PluginLibrary* node = kavel::createNodeLibrary();
        node->initialize();
        top.addSubLibrary(node);
        top.addSubLibrary(new MaskFuzzClasses());
        for (const char* name :
             {"ReferenceVertexMask", "GroupVertexMask", "RandomVertexMask", "GroupSelectorVertexMask", "AgeVertexMask",
              "VelocityVertexMask", "NoiseVertexMask", "TextureCoordinateVertexMask", "ColorVertexMask",
              "FunctionVertexMask", "LayerVertexMask", "LinearVertexMask", "SphereVertexMask", "CylinderVertexMask",
              "BoxVertexMask", "DepthVertexMask", "NormalVertexMask", "FresnelVertexMask"})
        {
            qix::Class* c = qix::findClass(name);
            if (c == nullptr)
                std::abort();
            classes.push_back(c);
        }
        for (int32_t p : {kavel::GeometryProperty::points, kavel::GeometryProperty::ages,
                          kavel::GeometryProperty::velocities, kavel::GeometryProperty::texCoords})
            particles.addProperty(p);
        plain.addProperty(kavel::GeometryProperty::triangles);
    }
    fuzzsupport::ModuleClasses module;
    std::vector<qix::Class*> classes;
    kavel::DummyGeometry particles;
    kavel::DummyGeometry plain;
};

void exercise(kavel::VertexMask& mask, Setup& setup)
{
    qix::SuccessStatus status;
    juce::ignoreUnused(mask.checkValidity(status));
    juce::ignoreUnused(mask.checkGeometry(setup.particles), mask.checkGeometry(setup.plain));
    juce::ignoreUnused(mask.checkValidity(status), mask.getDefaultFriendlyName());
    kavel::DummyGraphicsRenderer renderer;
    mask.renderBuiltinHelpers(renderer, false);
    mask.renderBuiltinHelpers(renderer, true);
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
    auto* mask = qix::Object::castTo<kavel::VertexMask>(holder.get());
    if (mask == nullptr)
        std::abort();
    mask->loadFromState(context, *state);
    fuzzsupport::pointStrayReferences<kavel::ReferenceVertexMask>(*mask, holder);
    exercise(*mask, setup);
    const qix::StatePtr saved = qix::exportObjectToState(*mask, 0);
    if (saved == nullptr)
        std::abort();

    // As a modifier's mask, loaded again from what was saved while what its
    // references point at lives.
    {
        MaskHoldingFuzzModifier modifier;
        auto* again = qix::Object::castTo<kavel::VertexMask>(chosen->createObject());
        if (again == nullptr)
            std::abort();
        modifier.masks.append(again, false);
        again->loadFromState(context, *saved);
        exercise(*again, setup);
        // Composed with one mask of each shape and view class, as a group.
        auto* group = new kavel::GroupVertexMask();
        for (size_t k = 11; k < setup.classes.size(); ++k)
            if (auto* shape = qix::Object::castTo<kavel::VertexMask>(setup.classes[k]->createObject()))
                group->masks.append(shape, false);
        modifier.masks.append(group, false);
        exercise(*group, setup);
        juce::ignoreUnused(modifier.computeMask(setup.particles, nullptr), modifier.computeMask(setup.plain, nullptr));
        modifier.masks.clear(false);
    }
    holder.set(nullptr, false);
    return 0;
}
