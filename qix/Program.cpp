#include <qix/Program.h>

#include <qix/Service.h>

#include <algorithm>
#include <atomic>

namespace qix
{
namespace
{
std::atomic<Program*> theProgram{nullptr};
}

Program::Program(const juce::String& programName) : name(programName)
{
    Program* expected = nullptr;
    // A second program object would leave the first unreachable.
    jassert(theProgram.load() == nullptr);
    theProgram.compare_exchange_strong(expected, this);
}

Program::~Program()
{
    Program* expected = this;
    theProgram.compare_exchange_strong(expected, nullptr);
}

void Program::addService(Service* service)
{
    const juce::ScopedLock sl(servicesLock);
    if (service != nullptr && std::find(services.begin(), services.end(), service) == services.end())
        services.push_back(service);
}

void Program::removeService(Service* service)
{
    const juce::ScopedLock sl(servicesLock);
    services.erase(std::remove(services.begin(), services.end(), service), services.end());
}

Service* Program::getServiceByName(const juce::String& serviceName) const
{
    const juce::ScopedLock sl(servicesLock);
    for (auto* s : services)
        if (s->getName() == serviceName)
            return s;
    return nullptr;
}

Service* Program::findServiceOfThread(uint32_t threadId) const
{
    if (threadId == invalidThreadId)
        return nullptr;
    const juce::ScopedLock sl(servicesLock);
    for (auto* s : services)
        if (s->getThreadId() == threadId)
            return s;
    return nullptr;
}

bool hasProgram()
{
    return theProgram.load() != nullptr;
}

Program* getProgram()
{
    return theProgram.load();
}
} // namespace qix
