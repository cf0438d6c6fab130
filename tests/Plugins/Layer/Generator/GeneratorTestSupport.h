#pragma once

// Test classes of the generator module's suites: a composition-based
// modifier standing for the modifier module's, whose picture is what the
// parent-input generator inside its composition shows (a green fallback
// when that shows nothing), and a modifier that runs a probe while it
// modifies.

#include <Plugins/Layer/Generator/ParentInputLayerGenerator.h>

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
class TestCompoBasedLayerModifier : public kavel::LayerModifier
{
public:
    TestCompoBasedLayerModifier() { fallback.color.setValue(0.0, 1.0, 0.0, 1.0); }

    qix::OwnedPointer<kavel::Compo> compo;
    kavel::UniformTexture fallback;
    int modified = 0;

    // The parent-input generator of the composition's first layer, if any.
    kavel::ParentInputLayerGenerator* findParentInput() const
    {
        const kavel::Compo* held = compo.get();
        if (held == nullptr || held->renderables.size() == 0)
            return nullptr;
        auto* layer = qix::Object::castTo<kavel::Layer>(held->renderables[0]);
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

    QIX_CLASS(TestCompoBasedLayerModifier, LayerModifier, .name = "CompoBasedLayerModifier",
              .members = {{QIX_MEMBER(compo)}})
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
        declare<TestCompoBasedLayerModifier>();
        declare<ProbeModifier>();
    }
    juce::String getName() const override { return "GeneratorTest"; }
};

// A composition-based modifier whose composition, of width × height, holds
// one layer showing a new parent-input generator.
inline TestCompoBasedLayerModifier* makeCompoBasedModifier(int width, int height)
{
    auto* modifier = new TestCompoBasedLayerModifier();
    auto* compo = new kavel::Compo();
    compo->processor.resolution.width.setValue(width);
    compo->processor.resolution.height.setValue(height);
    modifier->compo.set(compo, false);
    auto* layer = new kavel::Layer();
    compo->renderables.append(layer, false);
    qix::Class* parentInputClass = qix::findClass("ParentInputLayerGenerator");
    layer->generator.set(parentInputClass != nullptr
                             ? qix::Object::castTo<kavel::LayerGenerator>(parentInputClass->createObject())
                             : nullptr,
                         false);
    return modifier;
}
} // namespace generatortest
