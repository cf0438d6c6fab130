#include <qix/core/RuntimeHooks.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>
#include <qix/values/Trigger.h>

namespace qix
{
namespace
{
ExecutionContext* currentExecutionContext()
{
    if (Service* service = getCurrentService())
        return &service->getExecutionContext();
    if (Program* program = getProgram())
        return &program->getExecutionContext();
    return nullptr;
}

const RuntimeHooks programHooks{
    .hasProgram = [] { return hasProgram(); },
    .getCurrentExecutionContext = &currentExecutionContext,
    .getCurrentService = [] { return getCurrentService(); },
    .asService = [](Object* object) { return dynamic_cast<Service*>(object); },
    .getServiceName = [](Service& service) { return juce::String(service.getName()); },
    .findObjectSpace = [](Service& service, const juce::String& name) { return service.findObjectSpace(name); },
    .drawUid = [](Service& service) { return service.getRandomGenerator().nextUint64(); },
    .queueTrigger = [](Service& service, AsyncTrigger& trigger) { service.queueTrigger(&trigger); },
    .removeTrigger = [](Service& service, AsyncTrigger& trigger) { service.removeTrigger(&trigger); },
    .deliverMessage =
        [](const juce::String& serviceName, const StatePtr& message, Object* sender) {
            Program* program = getProgram();
            Service* target = program != nullptr ? program->getServiceByName(serviceName) : nullptr;
            if (target != nullptr)
                target->processMessages({message}, sender);
        },
};
} // namespace

void installProgramHooks()
{
    installRuntimeHooks(&programHooks);
}
} // namespace qix
