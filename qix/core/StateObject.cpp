#include <qix/core/StateObject.h>

#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>

namespace qix
{
void StateObject::setState(StatePtr newState, bool notify)
{
    if (newState == state)
        return;
    state = std::move(newState);
    if (notify)
        changed();
}

void StateObject::copyTo(Object& target) const
{
    auto* destination = dynamic_cast<StateObject*>(&target);
    if (destination == nullptr || destination == this)
        return;
    propagateClassTo(*destination);
    destination->setState(state, true);
}

bool StateObject::equals(const Object& other) const
{
    const auto* o = dynamic_cast<const StateObject*>(&other);
    return o != nullptr && o->state == state;
}

juce::String StateObject::toString() const
{
    return state != nullptr ? state->toString(1) : juce::String("<null>");
}

void StateObject::save(ObjectExporter& exporter) const
{
    if (state != nullptr)
        exporter.exportState(state);
}

bool StateObject::load(ObjectImporter& importer)
{
    StatePtr pointee;
    if (!importer.readPointeeState(pointee))
        return false;
    setState(pointee, true);
    return true;
}
} // namespace qix
