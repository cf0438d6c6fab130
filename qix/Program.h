#pragma once

#include <qix/ExecutionContext.h>

#include <vector>

namespace qix
{
class Service;

// The process-wide program object: its own execution context and the
// services it runs. There is at most one at a time.
class Program
{
public:
    explicit Program(const juce::String& name);
    virtual ~Program();

    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    const juce::String& getName() const noexcept { return name; }
    ExecutionContext& getExecutionContext() noexcept { return executionContext; }

    // Services are looked up by name and by the thread that runs them.
    void addService(Service* service);
    void removeService(Service* service);
    Service* getServiceByName(const juce::String& serviceName) const;
    Service* findServiceOfThread(uint32_t threadId) const;

private:
    const juce::String name;
    ExecutionContext executionContext;
    mutable juce::CriticalSection servicesLock;
    std::vector<Service*> services;
};

bool hasProgram();
Program* getProgram();
} // namespace qix
