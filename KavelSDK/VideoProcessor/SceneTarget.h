#pragma once

#include <KavelSDK/Layer/Canvas.h>

#include <juce_core/juce_core.h>

#include <cstddef>
#include <set>

namespace qix
{
class Object;
}

namespace kavel
{
class Camera;
class ContentMap;
class GraphicsRenderer;
class SingleLayerRenderer;
class Texture;

// Content maps, each once, in address order.
using ContentMapSet = std::set<ContentMap*>;

// A canvas that the layers of a scene can name as where they are drawn:
// a layer bound to it is drawn into it by the pass of the owner it belongs
// to, and refused by every other pass.
class SceneTarget : public Canvas
{
public:
    // The name under which a layer shows its target.
    virtual juce::String getTargetName() const = 0;
    // The camera the target looks through; none unless it has one.
    virtual Camera* getCamera() const { return nullptr; }
    // Whether the object owns the targets this one belongs to.
    virtual bool belongsTo(const qix::Object* owner) const = 0;
    virtual void collectContentMaps(ContentMapSet& maps) = 0;
    // Draws a layer's texture into the target; false when the target does
    // not belong to the owner.
    virtual bool drawLayer(GraphicsRenderer& renderer, qix::Object* owner, SingleLayerRenderer& layerRenderer,
                           Texture* texture, double opacity) = 0;
};

// The scene targets that renderables draw into, each once, in address order.
class SceneTargetSet
{
public:
    using Targets = std::set<SceneTarget*>;

    // True when the target was not in the set yet.
    bool add(SceneTarget& target) { return targets.insert(&target).second; }
    bool contains(const SceneTarget& target) const { return targets.count(const_cast<SceneTarget*>(&target)) != 0; }
    size_t size() const noexcept { return targets.size(); }
    bool empty() const noexcept { return targets.empty(); }
    void clear() noexcept { targets.clear(); }

    Targets::const_iterator begin() const noexcept { return targets.begin(); }
    Targets::const_iterator end() const noexcept { return targets.end(); }

private:
    Targets targets;
};
} // namespace kavel
