#include <KavelSDK/Engine/Engine.h>

#include <KavelSDK/Engine/LocalElementObjectSpace.h>

#include <qix/runtime/Service.h>

#include <algorithm>
#include <vector>

namespace kavel
{
namespace
{
Engine* rootEngineOf(qix::ObjectSpace* space)
{
    return space != nullptr ? qix::Object::castTo<Engine>(space->getRootObject()) : nullptr;
}

RenderingContext* renderingContextMemberOf(const qix::Object& object)
{
    const qix::Class* contextClass = RenderingContext::getStaticClass();
    if (contextClass == nullptr)
        return nullptr;
    return qix::Object::castTo<RenderingContext>(object.findVariableOfClass(contextClass));
}
} // namespace

Engine::~Engine()
{
    // The devices go first, while the configurations that follow them and
    // the rest of the engine are whole; nothing reacts to changes any more.
    markDestroying();
    devices.clear(false);
}

Device* Engine::findDevice(const DeviceIdentifier& identifier) const
{
    for (qix::Object* element : devices.getElements())
        if (auto* device = dynamic_cast<Device*>(element))
            if (qix::Object::areEqual(device->getIdentifier(), &identifier))
                return device;
    return nullptr;
}

graphics::GraphicsWindowConfiguration*
Engine::findGraphicsWindowConfiguration(const graphics::GraphicsWindow* window) const
{
    const int index = window != nullptr ? graphicsWindows.indexOf(window) : -1;
    if (index < 0 || index >= configuration.graphicsWindows.size())
        return nullptr;
    return configuration.graphicsWindows.getElement(index);
}

juce::String Engine::getDeviceKindName(const Device& device)
{
    const qix::Class* deviceClass = Device::getStaticClass();
    if (deviceClass == nullptr)
        return {};
    qix::Class* kind = device.getClass();
    for (int depth = 0; kind != nullptr && depth < maxOwnerDepth; ++depth)
    {
        qix::Class* base = kind->getBaseClass();
        if (base == deviceClass)
            return kind->getName();
        kind = base;
    }
    return {};
}

void Engine::variableChanged(qix::Object* variable, qix::Object* origin)
{
    qix::Object::variableChanged(variable, origin);
    if (variable != &devices)
        return;
    // One key per device, compared as text: a strict weak ordering whatever
    // the kinds, network devices included. The stable sort keeps the order
    // of devices of one kind, so that the same list always sorts the same way.
    std::vector<std::pair<juce::String, qix::Object*>> keyed;
    keyed.reserve(devices.getElements().size());
    for (qix::Object* element : devices.getElements())
    {
        const auto* device = dynamic_cast<const Device*>(element);
        keyed.emplace_back(device != nullptr ? getDeviceKindName(*device) : juce::String(), element);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first.compare(b.first) > 0; });
    std::vector<qix::Object*> sorted;
    sorted.reserve(keyed.size());
    for (const auto& entry : keyed)
        sorted.push_back(entry.second);
    // The same list again ends the notification here.
    devices.setElements(sorted, true);
}

MidiFilesControlDevice* Engine::getMidiFilesControlDevice(const qix::Object* element)
{
    Engine* engine = findEngine(element);
    return engine != nullptr ? &engine->midiFilesControlDevice : nullptr;
}

Engine* findEngine(const qix::Object* object)
{
    if (object != nullptr)
    {
        if (qix::ObjectSpace* space = object->getSpace(); space != nullptr && space->getName() == "engine")
            if (Engine* root = rootEngineOf(space))
                return root;
        int depth = 0;
        for (qix::Object* owner = object->getOwner(); owner != nullptr && depth < maxOwnerDepth;
             owner = owner->getOwner(), ++depth)
            if (Engine* engine = qix::Object::castTo<Engine>(owner))
                return engine;
    }
    if (qix::Service* service = qix::getCurrentService())
        return rootEngineOf(service->findObjectSpace("engine"));
    return nullptr;
}

RenderingContext* findRenderingContext(const qix::Object* object, Engine* engine)
{
    // Each local space is passed at most once: a space owned from inside its
    // own tree would otherwise send the search round for ever.
    std::vector<const qix::ObjectSpace*> passed;
    while (object != nullptr)
    {
        const auto* local = dynamic_cast<const LocalElementObjectSpace*>(object->getSpace());
        if (local == nullptr)
            break;
        if (std::find(passed.begin(), passed.end(), local) != passed.end())
            return nullptr;
        passed.push_back(local);
        if (RenderingContext* kept = local->getRenderingContext())
            return kept;
        const qix::Object* owner = local->getOwner();
        if (owner == nullptr)
            return nullptr;
        if (RenderingContext* context = renderingContextMemberOf(*owner))
            return context;
        object = owner->getOwner();
        if (object == nullptr)
            return nullptr;
        engine = nullptr;
    }
    if (engine == nullptr)
        engine = findEngine(object);
    return engine != nullptr ? &engine->renderingContext : nullptr;
}
} // namespace kavel
