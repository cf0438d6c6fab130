#include <qix/ObjectImporter.h>

#include <qix/ExecutionContext.h>
#include <qix/Object.h>

namespace qix
{
namespace
{
const State& voidState()
{
    static const State empty;
    return empty;
}
} // namespace

ObjectImporter::ObjectImporter(ExecutionContext& c, ObjectSpace* s, int o) : context(c), space(s), options(o)
{
}

bool ObjectImporter::readObject(Object& object, const State& state)
{
    states.push_back(&state);
    const bool ok = object.load(*this);
    states.pop_back();
    return ok;
}

const State& ObjectImporter::getCurrentState() const
{
    return states.empty() ? voidState() : *states.back();
}

const State& ObjectImporter::getCurrentEntry() const
{
    return entries.empty() ? voidState() : *entries.back();
}

bool ObjectImporter::loadNamedEntry(Object& object, const juce::String& name, const State& entry)
{
    entries.push_back(&entry);
    const bool ok = object.loadVariable(*this, name);
    entries.pop_back();
    return ok;
}

juce::String ObjectImporter::located(const juce::String& message) const
{
    for (auto it = states.rbegin(); it != states.rend(); ++it)
        if ((*it)->streamName.isNotEmpty())
            return message + " (in " + (*it)->streamName + ")";
    return message;
}

void ObjectImporter::error(const juce::String& message)
{
    context.error(located(message));
}

void ObjectImporter::warning(const juce::String& message)
{
    context.warning(located(message));
}

void ObjectImporter::sendUnknownVariableWarning(const juce::String& name, const Object& object)
{
    warning("Unknown variable " + name + " in " + object.getClassName());
}
} // namespace qix
