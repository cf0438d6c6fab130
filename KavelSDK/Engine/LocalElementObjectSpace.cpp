#include <KavelSDK/Engine/LocalElementObjectSpace.h>

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/RenderingService.h>

#include <qix/ExecutionContext.h>
#include <qix/Service.h>

namespace kavel
{
LocalElementObjectSpace::LocalElementObjectSpace() : qix::ObjectSpace("data")
{
}

LocalElementObjectSpace::~LocalElementObjectSpace()
{
    clear();
}

bool LocalElementObjectSpace::setRootElement(Element* element, qix::ObjectSpace* parent, bool active)
{
    if (element == nullptr)
        return false;
    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    if (!isRenderingServiceThread())
    {
        // Off that thread the element would load without its reactions and
        // without the engine's clock.
        context.error("LocalElementObjectSpace: the root element can only be set on the rendering-service thread");
        return false;
    }
    qix::Service* service = qix::getCurrentService();
    if (parent == nullptr && service != nullptr)
        parent = service->findObjectSpace("data");
    if (parent != nullptr)
        setParentSpace(parent);
    {
        qix::ExecutionContextScope scope(context, "LocalElementObjectSpace callInitializeObject");
        element->setActivation(active ? qix::ActivationState::active : qix::ActivationState::inactive);
        setRootObject(element, false);
    }
    {
        qix::ExecutionContextScope scope(context, "LocalElementObjectSpace callPreloadAndActivate");
        qix::ObjectSpace* engineSpace = service != nullptr ? service->findObjectSpace("engine") : nullptr;
        element->preloadAndActivate(engineSpace != nullptr ? castTo<Engine>(engineSpace->getRootObject()) : nullptr,
                                    false);
    }
    return true;
}

void LocalElementObjectSpace::clearRootElement()
{
    if (auto* element = castTo<Element>(getRootObject()))
        element->deactivateAndUnload();
    clearRoot();
}
} // namespace kavel
