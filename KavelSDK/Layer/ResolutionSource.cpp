#include <KavelSDK/Layer/ResolutionSource.h>

#include <KavelSDK/Device/VideoOutputDevice.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/EnclosingObject.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Node/NodeUser.h>
#include <KavelSDK/Node/SurfaceComponent.h>
#include <KavelSDK/VideoProcessor/SceneTarget.h>

namespace kavel
{
namespace
{
Element* parentElementOf(const qix::Object* object)
{
    return findEnclosing<Element>(object);
}

// A content map's picture is its rasterizer's.
const Canvas* contentMapCanvas(const Element& contentMap)
{
    return dynamic_cast<const Canvas*>(contentMap.getVariableByName("processor"));
}

const Canvas* named(const Canvas* source, const char* sourceName, juce::String& name)
{
    if (source != nullptr)
        name = sourceName;
    return source;
}
} // namespace

const Canvas* findModifierResolutionSource(const Element* modifier, juce::String& name)
{
    name.clear();
    Element* p = modifier != nullptr ? modifier->getParentElement() : nullptr;
    while (qix::Object::castTo<LayerModifier>(p) != nullptr)
        p = p->getParentElement();
    if (auto* generator = qix::Object::castTo<LayerGenerator>(p))
        return named(generator, "Parent", name);
    if (isOfClassNamed(p, "ContentMap"))
        return named(contentMapCanvas(*p), "Content Map", name);
    if (qix::Object::castTo<LayerRenderer>(p) != nullptr)
    {
        const Layer* layer = findEnclosing<Layer>(p);
        return named(layer != nullptr ? layer->generator.get() : nullptr, "Layer Generator", name);
    }
    return nullptr;
}

const Canvas* findResolutionSource(const qix::Object* object, juce::String& name)
{
    name.clear();
    Element* e = parentElementOf(object);
    if (e == nullptr)
        return named(findEnclosing<VideoOutputDevice>(object), "Device", name);

    // A shared element and a surface component stand for what holds them.
    if (isOfClassNamed(e, "SharedElement"))
        e = e->getParentElement();
    else if (qix::Object::castTo<SurfaceComponent>(e) != nullptr)
    {
        e = findEnclosing<NodeRenderer>(e);
        if (e == nullptr)
            return nullptr;
    }
    if (e == nullptr)
        return nullptr;

    if (qix::Object::castTo<LayerModifier>(e) != nullptr)
        return findModifierResolutionSource(e, name);
    if (isOfClassNamed(e, "ContentMap"))
        return named(contentMapCanvas(*e), "Content Map", name);
    if (const auto* canvas = dynamic_cast<const Canvas*>(e))
        return named(canvas, "Parent", name);
    if (auto* layer = qix::Object::castTo<Layer>(e))
    {
        if (const Compo* compo = findEnclosing<Compo>(layer))
            return named(compo, "Parent Compo", name);
        SceneTargetSet targets;
        layer->collectSceneTargets(targets, false);
        return targets.size() == 1 ? named(*targets.begin(), "Scene Target", name) : nullptr;
    }
    return nullptr;
}
} // namespace kavel
