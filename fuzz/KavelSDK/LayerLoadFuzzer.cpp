// Loads arbitrary state text into a layer generator with its modifiers and
// masks, or into a whole layer: the first byte chooses the class (a uniform
// generator, an external image, a shader-based checkerboard, a layer); the
// rest is its state, which may take every older form these classes read
// ("compositeMask" and "previewMask" of modifiers, "beginColor"/"endColor" of
// checkerboards, colour masks where colour selectors now stand, a layer's
// own "opacity", "renderers" and "tools", a renderer's "target"). The
// uniform generator, the checkerboard, the parametric placement the
// defaults name, the polygonal mask the mask compositor tells by its name
// and the colour selectors older colour masks become are the layer
// plug-in's own; fuzz classes stand for the plug-ins' modifiers, other
// masks, renderer effects and tools.
// The loaded generator is checked, visited, and evaluated on a renderer that
// draws nothing: its output through its stack, each modifier's composite mask
// at the canvas the state gives, and each mask drawn. A layer is put in a
// composition, checked, visited, run through the pre-pass and rendered in
// flat, 3D and depth-only passes, with its scene targets, picking and content
// preview asked. Whatever the text says, nothing crashes, hangs or leaks.
//
//   cp -r fuzz/corpus/KavelSDK_LayerLoadFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_KavelSDK_LayerLoadFuzzer -max_len=4096 /some/work/corpus
#include "FuzzState.h"

#include <Plugins/Layer/LayerLibrary.h>

#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Element/Tool.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Layer/LayerInterpreter.h>
#include <KavelSDK/Layer/LayerModifier.h>
#include <KavelSDK/Layer/Mask.h>
#include <KavelSDK/Renderable/RenderablePrePassElementVisitor.h>
#include <KavelSDK/VideoProcessor/SceneTarget.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/State.h>
#include <qix/values/Integer.h>
#include <qix/values/Number.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
class FuzzImageGenerator : public kavel::ExternalImageLayerGenerator
{
public:
    kavel::UniformTexture picture;

    kavel::Texture* getSourceTexture() override { return &picture; }

    QIX_CLASS(FuzzImageGenerator, ExternalImageLayerGenerator, .abstract = false)
};

// A modifier whose state says what it answers, with a nested stack.
class FuzzModifier : public kavel::LayerModifier
{
public:
    qix::OwnedVector<kavel::LayerModifier> inner;
    qix::Boolean fails;
    qix::Boolean dropsDepth;

    kavel::DepthMap* getOutputDepthMap(const kavel::LayerTexture& input) override
    {
        return dropsDepth.getValue() ? nullptr : LayerModifier::getOutputDepthMap(input);
    }
    kavel::Texture* modify(const kavel::LayerTexture& input) override
    {
        if (fails.getValue())
            return nullptr;
        // Nested runs only go as deep as the loaded tree.
        kavel::Texture* nested = kavel::applyLayerModifiers(inner, input);
        juce::ignoreUnused(applyMasks(input));
        return nested != nullptr ? nested : input.texture;
    }

    QIX_CLASS(FuzzModifier, LayerModifier,
              .members = {{QIX_MEMBER(inner)}, {QIX_MEMBER(fails)}, {QIX_MEMBER(dropsDepth)}})
};

class FuzzMask : public kavel::Mask
{
public:
    kavel::UniformTexture grey;
    qix::Boolean valid{true};
    qix::Integer multiSampling;
    qix::OwnedVector<kavel::Mask> masks;
    qix::OwnedPointer<kavel::ColorSelector> selector;

    bool isValid() const override { return valid.getValue(); }
    int getMultiSampling() const override { return static_cast<int>(multiSampling.getValue() & 0xF); }
    kavel::Texture* getMaskTexture(const kavel::LayerTexture& /*input*/) override { return &grey; }
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override
    {
        if (kavel::ColorSelector::upgradeLegacyMask(importer, name, selector))
            return true;
        return Mask::loadVariable(importer, name);
    }

    QIX_CLASS(FuzzMask, Mask,
              .members = {
                  {QIX_MEMBER(valid)}, {QIX_MEMBER(multiSampling)}, {QIX_MEMBER(masks)}, {QIX_MEMBER(selector)}})
};

class FuzzEffect : public kavel::LayerRendererEffect
{
public:
    int draws = 0;

    void draw(kavel::GraphicsRenderer& renderer, kavel::Texture* texture, bool /*afterLayer*/,
              const glm::mat4& /*placementMatrix*/) override
    {
        ++draws;
        renderer.drawTexture(texture, 0.5);
    }

    QIX_CLASS(FuzzEffect, LayerRendererEffect)
};

class FuzzTool : public kavel::Tool
{
public:
    QIX_CLASS(FuzzTool, Tool)
};

// A pass whose answers the loop chooses.
class FuzzInterpreter : public kavel::LayerInterpreter
{
public:
    bool drawsFlat = true;
    bool compositionsIn3d = true;
    bool depthOnly = false;

    bool drawsFlatRenderers() const override { return drawsFlat; }
    bool acceptsSceneTarget(kavel::SceneTarget& /*target*/) const override { return true; }
    bool drawLayer(kavel::GraphicsRenderer& renderer, kavel::SingleLayerRenderer& layerRenderer,
                   kavel::Texture* texture, double opacity) override
    {
        renderer.pushBlendingMode(static_cast<int32_t>(layerRenderer.blendingMode.getValue()));
        layerRenderer.drawLayerTexture(renderer, texture, opacity);
        renderer.popBlendingMode();
        juce::ignoreUnused(layerRenderer.getPlacedTexture(renderer, texture, opacity));
        return true;
    }
    kavel::VideoRasterizer* getOwner() const override { return nullptr; }
    bool rendersCompositionsIn3d() const override { return compositionsIn3d; }
    bool draws3dRenderers() const override { return true; }
    bool isDepthOnly() const override { return depthOnly; }
};

class FuzzLayerLibrary : public qix::Library
{
public:
    FuzzLayerLibrary()
    {
        declare<FuzzEffect>();
        declare<FuzzTool>();
        declare<FuzzImageGenerator>();
        declare<FuzzModifier>();
        declare<FuzzMask>();
    }
    juce::String getName() const override { return "LayerLoadFuzzer"; }
};

struct Setup
{
    Setup() : module("KavelSDK/Layer")
    {
        kavel::PluginLibrary* layer = kavel::createLayerLibrary();
        if (layer == nullptr)
            std::abort();
        layer->initialize();
        qix::TopLevelLibrary::getInstance().addSubLibrary(layer);
        qix::TopLevelLibrary::getInstance().addSubLibrary(new FuzzLayerLibrary());
        for (const char* name :
             {"UniformLayerGenerator", "FuzzImageGenerator", "ShaderBasedLayerGenerator(CheckerBoardTexture)", "Layer"})
            if (qix::Class* c = qix::findClass(name))
                roots.push_back(c);
        if (roots.size() != 4)
            std::abort();
    }
    fuzzsupport::ModuleClasses module;
    std::vector<qix::Class*> roots;
};

// Every element of the tree below the generator, a bounded count.
void collectElements(qix::Object* object, std::vector<kavel::Element*>& elements, int depth)
{
    constexpr size_t limit = 1024;
    if (object == nullptr || elements.size() >= limit || depth > 64)
        return;
    if (auto* element = qix::Object::castTo<kavel::Element>(object))
        elements.push_back(element);
    for (int i = 0; i < object->getNumVariables(); ++i)
        collectElements(object->getVariable(i), elements, depth + 1);
    if (auto* pointer = dynamic_cast<qix::ObjectOwnedPointer*>(object))
        collectElements(pointer->get(), elements, depth + 1);
    if (auto* vector = dynamic_cast<qix::ObjectOwnedVector*>(object))
        for (unsigned i = 0; i < vector->getNumElements(); ++i)
            collectElements(vector->getElement(static_cast<int>(i)), elements, depth + 1);
}

void evaluate(kavel::LayerGenerator& generator, const std::vector<kavel::Element*>& elements)
{
    kavel::DummyGraphicsRenderer renderer;
    kavel::UniformTexture input;
    kavel::SimpleCanvas canvas;
    canvas.resolution = generator.getResolution();
    const kavel::LayerTexture layerTexture{&input, nullptr, &canvas};
    // Twice: the second frame takes the unchanged paths.
    for (int frame = 0; frame < 2; ++frame)
    {
        juce::ignoreUnused(generator.updateTexture());
        for (kavel::Element* e : elements)
        {
            if (auto* modifier = qix::Object::castTo<kavel::LayerModifier>(e))
                juce::ignoreUnused(modifier->applyMasks(layerTexture));
            if (auto* mask = qix::Object::castTo<kavel::Mask>(e))
            {
                mask->draw(renderer, layerTexture);
                juce::ignoreUnused(mask->getResolution(), mask->getSize());
            }
        }
    }
    if (auto* external = qix::Object::castTo<kavel::ExternalResolutionLayerGenerator>(&generator))
        external->updateInheritedResolution();
}

// Asks every renderer of the tree its picking and scene-target questions.
void askRenderers(const std::vector<kavel::Element*>& elements)
{
    kavel::DummyGraphicsRenderer renderer;
    for (kavel::Element* e : elements)
    {
        auto* layerRenderer = qix::Object::castTo<kavel::LayerRenderer>(e);
        if (layerRenderer == nullptr)
            continue;
        kavel::SceneTargetSet targets;
        layerRenderer->collectSceneTargets(targets, false);
        layerRenderer->collectSceneTargets(targets, true);
        juce::ignoreUnused(layerRenderer->writesDepth(), layerRenderer->getFriendlyName());
        layerRenderer->renderBuiltinHelpers(renderer, true);
        if (auto* single = qix::Object::castTo<kavel::SingleLayerRenderer>(e))
        {
            glm::vec3 hit(0.0f);
            juce::ignoreUnused(
                single->rayHitTest({{0.5f, 0.5f, -1.0f}, {0.5f, 0.5f, 1.0f}}, hit), single->getBoundingBox(),
                single->getPickedObject(),
                single->isCentreInside(glm::mat4(1.0f), {glm::vec2(0.0f), {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}));
            single->renderExtraHelpers(renderer);
            for (const qix::Object* variable : {static_cast<const qix::Object*>(&single->target),
                                                static_cast<const qix::Object*>(&single->modifiers)})
                juce::ignoreUnused(single->isVariableVisible(variable));
        }
    }
}

// The layer in a composition: checked, visited, pre-passed, rendered in
// each kind of pass and asked about its renderers.
void evaluate(kavel::Layer& layer, const std::vector<kavel::Element*>& elements)
{
    const qix::Ref<kavel::Compo> compo(new kavel::Compo());
    compo->renderables.append(&layer, false);
    for (kavel::Element* e : elements)
    {
        qix::SuccessStatus status;
        juce::ignoreUnused(e->checkValidity(status));
    }
    kavel::DefaultElementVisitor visitor;
    compo->accept(visitor);
    compo->renderables.getElement(0)->accept(visitor);
    kavel::RenderablePrePassElementVisitor prePass(glm::mat4(1.0f));
    compo->accept(prePass);

    kavel::DummyGraphicsRenderer renderer;
    FuzzInterpreter interpreter;
    const bool passes[][3] = {{true, true, false}, {false, true, false}, {false, false, false}, {false, true, true}};
    for (const auto& pass : passes)
    {
        interpreter.drawsFlat = pass[0];
        interpreter.compositionsIn3d = pass[1];
        interpreter.depthOnly = pass[2];
        kavel::renderElement(interpreter, renderer, layer);
        compo->renderableScene.render3d(renderer, interpreter);
    }
    kavel::SceneTargetSet targets;
    layer.collectSceneTargets(targets, false);
    layer.setSceneTarget(nullptr);
    juce::ignoreUnused(layer.writesDepth(), layer.getVariableByName("opacity"), layer.getVariableByName("modifiers"),
                       layer.getIntensityVariable());
    askRenderers(elements);
    compo->renderables.clear(false);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size < 1)
        return 0;
    qix::Class* c = setup.roots[data[0] % setup.roots.size()];
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const qix::StatePtr state = fuzzsupport::parseFuzzState(context, data + 1, size - 1);
    if (state == nullptr)
        return 0;
    const qix::Ref<qix::Object> loaded(c->createObject());
    loaded->loadFromState(context, *state);
    std::vector<kavel::Element*> elements;
    collectElements(loaded.get(), elements, 0);
    if (auto* layer = qix::Object::castTo<kavel::Layer>(loaded.get()))
    {
        evaluate(*layer, elements);
        return 0;
    }
    auto* generator = qix::Object::castTo<kavel::LayerGenerator>(loaded.get());
    if (generator == nullptr)
        std::abort();
    for (kavel::Element* e : elements)
    {
        qix::SuccessStatus status;
        juce::ignoreUnused(e->checkValidity(status));
    }
    kavel::DefaultElementVisitor visitor;
    generator->accept(visitor);
    evaluate(*generator, elements);
    return 0;
}
