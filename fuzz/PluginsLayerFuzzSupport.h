#pragma once

// What the layer plug-in's harnesses share: the plug-in added to the
// top-level library, and a 1920 × 1080 canvas to own what they load.

#include "KavelSDK/FuzzState.h"

#include <Plugins/Layer/LayerLibrary.h>

#include <KavelSDK/Layer/Canvas.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace fuzzsupport
{
// The owner of the loaded object: a 1920 × 1080 canvas.
class FuzzCanvasProvider : public qix::Object, public kavel::CanvasProvider
{
public:
    FuzzCanvasProvider() { canvas.resolution = {1920.0f, 1080.0f}; }
    const kavel::Canvas* getCanvas(const qix::Object* /*child*/) const override { return &canvas; }
    const kavel::Canvas* getPlacementCanvas(const qix::Object* /*child*/) const override { return &canvas; }

    kavel::SimpleCanvas canvas;
};

// The layer plug-in added to the top-level library, and the classes of its
// module at the path, which must number `count`; aborts otherwise.
inline std::vector<qix::Class*> addLayerPluginAndListModule(const char* modulePath, size_t count)
{
    auto& top = qix::TopLevelLibrary::getInstance();
    kavel::PluginLibrary* layer = kavel::createLayerLibrary();
    if (layer == nullptr)
        std::abort();
    layer->initialize();
    top.addSubLibrary(layer);
    const qix::Library* module = top.findLibraryByPath(modulePath);
    if (module == nullptr || module->getClasses().size() != count)
        std::abort();
    return module->getClasses();
}
// One input of a harness over a list of classes: the first byte chooses the
// class, in the list's order, and the other bytes are the state loaded into
// a new object of it owned by `owner`. None when there are no bytes, the
// state does not parse or the class makes nothing.
inline qix::Ref<qix::Object> loadChosenClass(const std::vector<qix::Class*>& classes, const uint8_t* data, size_t size,
                                             qix::ExecutionContext& context, qix::Object& owner)
{
    if (size == 0 || classes.empty())
        return {};
    qix::Class* chosen = classes[data[0] % classes.size()];
    const qix::StatePtr state = parseFuzzState(context, data + 1, size - 1);
    if (state == nullptr)
        return {};
    qix::Ref<qix::Object> loaded(chosen->createObject(&owner));
    if (loaded.get() != nullptr)
        loaded->loadFromState(context, *state);
    return loaded;
}
} // namespace fuzzsupport
