#include <qix/Service.h>

#include <qix/ObjectSpace.h>
#include <qix/Program.h>

#include <platform/Process.h>

#include <algorithm>

namespace qix
{
Service::Service() : randomGenerator(0)
{
}

Service::Service(const juce::String& serviceName)
    : name(serviceName), randomGenerator(static_cast<uint64_t>(platform::getHighResolutionTicks()))
{
}

Service::~Service()
{
    if (Program* program = getProgram())
        program->removeService(this);
}

void Service::addObjectSpace(ObjectSpace* space)
{
    if (space != nullptr && std::find(spaces.begin(), spaces.end(), space) == spaces.end())
        spaces.push_back(space);
}

void Service::removeObjectSpace(ObjectSpace* space)
{
    spaces.erase(std::remove(spaces.begin(), spaces.end(), space), spaces.end());
}

ObjectSpace* Service::findObjectSpace(const juce::String& spaceName) const
{
    for (auto* s : spaces)
        if (s->getName() == spaceName)
            return s;
    return nullptr;
}

Service* getCurrentService()
{
    Program* program = getProgram();
    return program != nullptr ? program->findServiceOfThread(platform::getCurrentThreadId()) : nullptr;
}
} // namespace qix
