#pragma once

#include <qix/core/State.h>

#include <cstdint>

namespace qix
{
class AsyncTrigger;
class ExecutionContext;
class Object;
class ObjectSpace;
class Service;

// What the lower layers of the library ask of the running program: its
// services, their uid generators and trigger queues. The runtime installs its
// answers before a program or the libraries start, and each answer speaks of
// the program of the moment; until then every answer is that of a process
// without a program.
struct RuntimeHooks
{
    bool (*hasProgram)();
    // The context of the calling thread's service, else the program's; none without a program.
    ExecutionContext* (*getCurrentExecutionContext)();
    // The calling thread's service.
    Service* (*getCurrentService)();
    // The object as a service, when it is one.
    Service* (*asService)(Object* object);
    juce::String (*getServiceName)(Service& service);
    ObjectSpace* (*findObjectSpace)(Service& service, const juce::String& name);
    uint64_t (*drawUid)(Service& service);
    void (*queueTrigger)(Service& service, AsyncTrigger& trigger);
    void (*removeTrigger)(Service& service, AsyncTrigger& trigger);
    // Hands a message to the program's service of that name, when there is one.
    void (*deliverMessage)(const juce::String& serviceName, const StatePtr& message, Object* sender);
};

// The table must outlive every later call (the runtime's is static).
void installRuntimeHooks(const RuntimeHooks* hooks);
// None before the runtime installed its table.
const RuntimeHooks* getRuntimeHooks();

// The answers of the installed table, or those of a process without a program.
namespace runtime
{
bool hasProgram();
Service* getCurrentService();
} // namespace runtime
} // namespace qix
