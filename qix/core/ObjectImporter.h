#pragma once

#include <qix/core/State.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace qix
{
class Class;
class ExecutionContext;
class Object;
class ObjectSpace;

using PendingStates = std::unordered_map<uint64_t, StatePtr>;

// Reads a State tree back into objects. The object drives the walk: the
// importer makes one State current at a time and the object's load reads it.
// Problems are reported to the execution context and the import goes on.
class ObjectImporter
{
public:
    ObjectImporter(ExecutionContext& context, StatePtr root, ObjectSpace* space = nullptr,
                   PendingStates* pendingStates = nullptr, bool keepNewerObjects = false);
    virtual ~ObjectImporter();

    ObjectImporter(const ObjectImporter&) = delete;
    ObjectImporter& operator=(const ObjectImporter&) = delete;

    virtual bool importObject(Object& object);
    virtual Object* createPointedObject(Object* owner, const Class* declaredClass);

    // Enters a variable of the current State for as long as it lives.
    class VariableScope
    {
    public:
        VariableScope(ObjectImporter& importer, const juce::String& name);
        VariableScope(ObjectImporter& importer, int index);
        ~VariableScope();
        bool isEntered() const noexcept { return entered; }

        VariableScope(const VariableScope&) = delete;
        VariableScope& operator=(const VariableScope&) = delete;

    private:
        ObjectImporter& importer;
        bool entered = false;
    };

    void pushState(StatePtr state);
    void popState();
    State& getCurrentState() const { return *stack.back(); }
    const StatePtr& getCurrentStatePtr() const { return stack.back(); }

    bool checkType(State::Kind kind);
    bool readBoolean(bool& value);
    bool readInteger(int64_t& value);
    bool readReal(double& value);
    bool readString(juce::String& value);
    bool readWeakPointer(uint64_t& uid);
    bool readClassExpression(const Class*& classObject);
    bool readBuffer(void* destination, uint64_t capacity);
    bool readPointeeState(StatePtr& pointee);
    uint64_t getBufferSize() const;

    bool importVariable(const juce::String& name, Object& object);
    bool importVariableAt(int index, Object& object);
    bool readObject(Object* owner, Object*& target, const Class* declaredClass);

    juce::String getLocation(const juce::String& functionName) const;
    void reportError(const juce::String& where, const juce::String& message);
    void reportWarning(const juce::String& where, const juce::String& message);
    void sendUnknownVariableWarning(const juce::String& className, const juce::String& variableName);

    ExecutionContext& getContext() noexcept { return context; }
    ObjectSpace* getSpace() const noexcept { return space; }
    void setSpace(ObjectSpace* newSpace) noexcept { space = newSpace; }
    bool keepsNewerObjects() const noexcept { return keepNewerObjects; }
    void setKeepNewerObjects(bool keep) noexcept { keepNewerObjects = keep; }

    // The rule of change numbers importObject applies before loading an
    // object from a State sent with `changeNumber` (negative: none). False
    // when the object keeps what it has (keepsNewerObjects, and it changed
    // more often here). Else `pin` tells whether the object must show that
    // number once loaded, whatever the load did: its count is then put just
    // below it, and endChange puts it there.
    bool beginChange(Object& object, int64_t changeNumber, bool& pin) const;
    static void endChange(Object& object, int64_t changeNumber, bool pin);

private:
    ExecutionContext& context;
    std::vector<StatePtr> stack;
    ObjectSpace* space;
    PendingStates* pendingStates;
    bool keepNewerObjects;
    // The objects createPointedObject made or found, by the uid of their
    // State, for the references that follow; an object deleted since leaves.
    class CreatedObjects;
    std::unique_ptr<CreatedObjects> created;
    // Whether the object the last createPointedObject made loaded without a fault.
    bool pointeeLoaded = true;

    bool loadMarked(Object& object);
    juce::String describeOwners(const Object* owner) const;
    bool acceptsPointeeClass(const Class* found, const Class* declaredClass, const Object* owner);
};
} // namespace qix
