#pragma once

// Test classes of the generator module's suites: a probe on the modifier
// module's composition-based modifier, whose picture is what the
// parent-input generator inside its composition shows (a green fallback
// when that shows nothing), and a modifier that runs a probe while it
// modifies.

#include <Plugins/Layer/Generator/ParentInputLayerGenerator.h>
#include <Plugins/Layer/Modifier/Utility/StructuralLayerModifiers.h>

#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerModifier.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>

#include <functional>

namespace generatortest
{
// The modifier module's composition-based modifier, whose picture is what
// the parent-input generator inside its composition shows (a green fallback
// when that shows nothing), counting its calls.
class CompoProbeLayerModifier : public kavel::CompoBasedLayerModifier
{
public:
    CompoProbeLayerModifier() { fallback.color.setValue(0.0, 1.0, 0.0, 1.0); }

    kavel::UniformTexture fallback;
    int modified = 0;

    // The parent-input generator of the composition's first layer, if any.
    kavel::ParentInputLayerGenerator* findParentInput() const
    {
        if (compo.renderables.size() == 0)
            return nullptr;
        auto* layer = qix::Object::castTo<kavel::Layer>(compo.renderables[0]);
        return layer != nullptr ? qix::Object::castTo<kavel::ParentInputLayerGenerator>(layer->generator.get())
                                : nullptr;
    }

    kavel::Texture* modify(const kavel::LayerTexture& /*input*/) override
    {
        ++modified;
        kavel::ParentInputLayerGenerator* parentInput = findParentInput();
        kavel::Texture* shown = parentInput != nullptr ? parentInput->getTexture() : nullptr;
        return shown != nullptr ? shown : &fallback;
    }

    QIX_CLASS(CompoProbeLayerModifier, CompoBasedLayerModifier)
};

class ProbeModifier : public kavel::LayerModifier
{
public:
    std::function<void(const kavel::LayerTexture&)> probe;

    kavel::Texture* modify(const kavel::LayerTexture& input) override
    {
        if (probe)
            probe(input);
        return input.texture;
    }

    QIX_CLASS(ProbeModifier, LayerModifier)
};

class GeneratorTestClasses : public qix::Library
{
public:
    GeneratorTestClasses()
    {
        declare<CompoProbeLayerModifier>();
        declare<ProbeModifier>();
    }
    juce::String getName() const override { return "GeneratorTest"; }
};

// A composition-based modifier whose composition, of width × height, holds
// its one default layer showing a parent-input generator.
inline CompoProbeLayerModifier* makeCompoBasedModifier(int width, int height)
{
    auto* modifier = new CompoProbeLayerModifier();
    modifier->compo.processor.resolution.width.setValue(width);
    modifier->compo.processor.resolution.height.setValue(height);
    return modifier;
}
} // namespace generatortest
