#include <KavelSDK/Layer/Layer.h>

#include <KavelSDK/Element/Tool.h>
#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/LayerInterpreter.h>

#include <qix/core/ObjectImporter.h>
#include <qix/core/ScopedAssignment.h>
#include <qix/core/State.h>

#include <algorithm>
#include <cmath>

namespace kavel
{
Layer::Layer()
{
    renderer.set(new SingleLayerRenderer(), false);
    // Changes inside the generator reach the layer's owners.
    generator.setFlag(PropagateChildrenChanges);
}

void Layer::setSceneTarget(SceneTarget* sceneTarget)
{
    if (LayerRenderer* held = renderer.get())
        held->setSceneTarget(sceneTarget);
}

Layer* Layer::createLayer(LayerGenerator* newGenerator, qix::Object* parent, double x, double y)
{
    qix::Class* layerClass = getStaticClass();
    Layer* layer = layerClass != nullptr ? castTo<Layer>(layerClass->createObject(parent)) : nullptr;
    if (layer == nullptr)
    {
        layer = new Layer();
        layer->setOwner(parent);
    }
    if (newGenerator != nullptr)
        layer->generator.set(newGenerator, true);
    auto* single = new SingleLayerRenderer();
    layer->renderer.set(single, true);
    if (setParametricPlacement(single->placement, glm::vec2(0.5f), glm::vec2(0.5f), glm::vec2(1.0f), false))
        if (auto* position = dynamic_cast<Canvas2dPosition*>(single->placement.get()->getVariableByName("position")))
            position->setPointInPixels(x, y);
    return layer;
}

void Layer::render3d(GraphicsRenderer& graphicsRenderer, LayerInterpreter& interpreter)
{
    LayerGenerator* source = generator.get();
    LayerRenderer* drawer = renderer.get();
    if (source == nullptr || drawer == nullptr)
        return;
    if (drawer->canRenderWith(interpreter) || interpreter.drawsFlatRenderers()
        || !interpreter.rendersCompositionsIn3d())
    {
        Texture* texture = source->updateTexture();
        if (texture == nullptr)
            return;
        const LayerTexture input{texture, source->hasDepthMap() ? source->getDepthMap() : nullptr, source};
        {
            const ScopedElementTiming timing(*drawer);
            drawer->render(graphicsRenderer, input, 1.0, interpreter);
        }
        graphicsRenderer.addHelper(*this);
        return;
    }
    // A pass that renders compositions in 3D, and a renderer that cannot
    // draw in it: a composition's content goes straight into the pass.
    if (auto* compo = castTo<Compo>(source))
    {
        const ScopedElementTiming timing(*compo);
        compo->renderableScene.render3d(graphicsRenderer, interpreter);
    }
}

void Layer::collectSceneTargets(SceneTargetSet& targets, bool activeOnly)
{
    if (LayerRenderer* held = renderer.get())
        held->collectSceneTargets(targets, activeOnly);
}

bool Layer::writesDepth() const
{
    const LayerRenderer* held = renderer.get();
    return held != nullptr && held->writesDepth();
}

qix::Object* Layer::getVariableByName(const juce::String& name) const
{
    if (name == "opacity")
        return renderer.get() != nullptr ? &renderer.get()->opacity : nullptr;
    if (name == "modifiers")
        return generator.get() != nullptr ? &generator.get()->modifiers : nullptr;
    return DefaultCanvasProvider<Renderable>::getVariableByName(name);
}

qix::Percentage* Layer::getIntensityVariable() const
{
    return renderer.get() != nullptr ? &renderer.get()->opacity : nullptr;
}

bool Layer::isVariableVisible(const qix::Object* variable) const
{
    if (variable == &tools)
        return false;
    return DefaultCanvasProvider<Renderable>::isVariableVisible(variable);
}

bool Layer::checkValidity(qix::SuccessStatus& result)
{
    if (generator.get() == nullptr)
    {
        result.setError("No generator");
        return false;
    }
    if (renderer.get() == nullptr)
    {
        result.setError("No renderer");
        return false;
    }
    return DefaultCanvasProvider<Renderable>::checkValidity(result);
}

void Layer::moveToolsToGenerator()
{
    const qix::ScopedAssignment assigning(*this);
    // From the last: several tools arriving at once land in reverse order.
    while (generator.get() != nullptr && tools.size() > 0)
    {
        Tool* tool = tools[tools.size() - 1];
        const qix::Ref<Tool> keep(tool);
        generator.get()->tools.append(tool, true);
        tools.remove(tool, true);
    }
}

void Layer::variableChanged(qix::Object* variable, qix::Object* origin)
{
    // Changes inside the generator arrive here too: only a new generator
    // changes what the layer's parts measure against (the generator tells
    // them itself when its own canvas changes).
    if (variable == &generator && origin == &generator)
    {
        CanvasProvider::invalidateCanvas();
        if (LayerRenderer* held = renderer.get())
            held->invalidateCanvas();
        if (LayerGenerator* put = generator.get())
            put->setFlag(PropagateChildrenChanges);
    }
    else if (variable == &tools && !hasFlag(BeingAssigned))
        moveToolsToGenerator();
    DefaultCanvasProvider<Renderable>::variableChanged(variable, origin);
}

bool Layer::load(qix::ObjectImporter& importer)
{
    const qix::StatePtr stored = importer.getCurrentStatePtr();
    if (stored == nullptr || stored->getKind() != qix::State::Kind::Variables)
        return DefaultCanvasProvider<Renderable>::load(importer);
    const int count = stored->getNumVariables();
    for (int i = 0; i < count; ++i)
        if (stored->getVariableEntry(i).name.isEmpty())
            return DefaultCanvasProvider<Renderable>::load(importer);

    // The generator first: what older layers kept beside it moves into it.
    bool ok = true;
    if (stored->findVariable("generator") != nullptr)
        ok = loadVariable(importer, "generator");
    for (int i = 0; i < count; ++i)
    {
        const juce::String name = stored->getVariableEntry(i).name;
        if (name != "generator")
            ok = loadVariable(importer, name) && ok;
    }
    const qix::StatePtr oldOpacity = stored->findVariable("opacity");
    if (oldOpacity != nullptr && oldOpacity->getKind() == qix::State::Kind::Real)
        if (LayerRenderer* held = renderer.get())
        {
            const double combined = held->opacity.getValue() * oldOpacity->getReal();
            if (!std::isnan(combined))
                held->opacity.setValue(std::clamp(combined, 0.0, 1.0), true);
        }
    return ok;
}

bool Layer::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "opacity")
        return true;
    if (name == "renderers")
        return loadRenderers(importer);
    if (name == "tools")
        return loadTools(importer);
    return DefaultCanvasProvider<Renderable>::loadVariable(importer, name);
}

bool Layer::loadRenderers(qix::ObjectImporter& importer)
{
    const qix::StatePtr list = importer.getCurrentState().findVariable("renderers");
    const int count = list != nullptr ? list->getNumVariables() : 0;
    if (count > 1)
    {
        auto* group = new GroupLayerRenderer();
        renderer.set(group, true);
        return importer.importVariable("renderers", group->renderers);
    }
    if (count == 0)
        return true;
    bool ok = false;
    {
        const qix::ObjectImporter::VariableScope scope(importer, "renderers");
        if (scope.isEntered())
            ok = importer.importVariableAt(0, renderer);
    }
    auto* single = castTo<SingleLayerRenderer>(renderer.get());
    LayerGenerator* source = generator.get();
    if (single == nullptr || source == nullptr || single->modifiers.size() == 0)
        return ok;
    // The generator's stack now carries what the renderer applied after it.
    for (int i = 0; i < single->modifiers.size(); ++i)
        source->modifiers.append(single->modifiers[i], false);
    source->modifiers.changed();
    single->modifiers.clear(true);
    return ok;
}

bool Layer::loadTools(qix::ObjectImporter& importer)
{
    // Read whole either way, so that what cannot be read is reported; without
    // a generator to take them, the tools go.
    qix::OwnedVector<Tool> loaded;
    const bool ok = importer.importVariable("tools", loaded);
    if (LayerGenerator* source = generator.get())
    {
        for (int i = 0; i < loaded.size(); ++i)
            source->tools.append(loaded[i], true);
        loaded.clear(false);
    }
    return ok;
}
} // namespace kavel
