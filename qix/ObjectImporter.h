#pragma once

#include <qix/State.h>

#include <vector>

namespace qix
{
class ExecutionContext;
class Object;
class ObjectSpace;

// Turns a tree of States back into objects: each object reads the State the
// importer holds as current, and its variables read their entries in turn.
class ObjectImporter
{
public:
    ObjectImporter(ExecutionContext& context, ObjectSpace* space, int options);
    virtual ~ObjectImporter() = default;

    ExecutionContext& getContext() noexcept { return context; }
    ObjectSpace* getSpace() const noexcept { return space; }
    int getOptions() const noexcept { return options; }

    // Makes the State current while the object loads it.
    bool readObject(Object& object, const State& state);
    bool readVariable(Object& variable, const State& state) { return readObject(variable, state); }

    const State& getCurrentState() const;
    // The entry being loaded by name, for loadVariable.
    const State& getCurrentEntry() const;
    bool loadNamedEntry(Object& object, const juce::String& name, const State& entry);

    // Message + " (in " + location + ")", where the location is the stream
    // name of the current State or, lacking one, the reporting operation.
    void error(const juce::String& message);
    void warning(const juce::String& message);
    void sendUnknownVariableWarning(const juce::String& name, const Object& object);

private:
    ExecutionContext& context;
    ObjectSpace* space;
    int options;
    std::vector<const State*> states;
    std::vector<const State*> entries;

    juce::String located(const juce::String& message) const;
};
} // namespace qix
