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
