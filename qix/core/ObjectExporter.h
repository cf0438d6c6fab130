#pragma once

#include <qix/core/State.h>

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qix
{
class Class;
class Object;
class VariableSignature;

enum ExportOptions : int
{
    ExportPointeesAsReferences = 1,
    ExportSkipDefaults = 2,
    ExportNoUids = 4,
    ExportChangeNumbers = 8,
    ExportComplete = 16
};

// The walk that turns an object into another representation. The object
// drives it: its save calls these operations for its version, variables and
// values, and each variable's save does the same one level down.
class ObjectExporter
{
public:
    explicit ObjectExporter(int options) : options(options) {}
    virtual ~ObjectExporter() = default;

    int getOptions() const noexcept { return options; }
    bool hasOption(int option) const noexcept { return (options & option) != 0; }
    // For an object whose save needs other options for one of its variables.
    void setOptions(int newOptions) noexcept { options = newOptions; }

    virtual void exportObject(const Object& object, bool withClass) = 0;
    virtual bool isExported(uint64_t /*uid*/) const { return false; }
    // The uid of a reference that may stand for an object this export has
    // already written in full (a pointee held by several shared pointers);
    // 0 when it has not been written or cannot be referred to.
    virtual uint64_t referToWrittenObject(const Object& object);
    virtual void exportClass(const Class* classObject) = 0;
    virtual void exportVersion(int version) = 0;
    virtual void beginVariable(const juce::String& name) = 0;
    virtual void beginPointee(const juce::String& classExpression) = 0;
    virtual void end() = 0;
    virtual void exportBoolean(bool value) = 0;
    virtual void exportInteger(int64_t value) = 0;
    virtual void exportReal(double value) = 0;
    virtual void exportString(const juce::String& value) = 0;
    virtual void exportClassExpression(const Class* classObject) = 0;
    virtual void exportPointee(const Object* target, const Class* declaredClass) = 0;
    virtual void exportWeakPointer(uint64_t uid) = 0;
    virtual void exportNativePointer(const void* pointer) = 0;
    virtual void exportState(const StatePtr& state) = 0;
    virtual void exportBuffer(uint64_t size, const void* bytes, bool copy) = 0;
    // Adds a State built beforehand as a variable of the current one, shared
    // and not copied, for a caller that writes the same subtree tick after
    // tick. An exporter that builds no States takes nothing and answers
    // false: the caller then writes the variable through the operations above.
    virtual bool placeVariableState(const juce::String& /*name*/, const StatePtr& /*state*/) { return false; }

    void exportVariable(const juce::String& name, const Object& object);
    void exportStringVariable(const juce::String& name, const juce::String& value);
    void exportIntegerVariable(const juce::String& name, int64_t value);
    void exportRealVariable(const juce::String& name, double value);
    void exportBooleanVariable(const juce::String& name, bool value);
    void exportWeakPointerVariable(const juce::String& name, uint64_t uid);
    void exportPointeeVariable(const juce::String& name, const Object* target, const Class* declaredClass);
    void exportStateVariable(const juce::String& name, const StatePtr& state);
    void exportBufferVariable(const juce::String& name, uint64_t size, const void* bytes, bool copy);
    void exportDeclaredVariable(const VariableSignature& declaration, const Object& value);

private:
    int options;
};

// Builds a State tree: the only road from objects to stored and sent state.
class StateObjectExporter : public ObjectExporter
{
public:
    explicit StateObjectExporter(int options);

    StatePtr getRootState() const { return stack.front(); }
    // Hands over the State built so far and begins a new, empty one with
    // the given options: one exporter serves many exports in a row.
    StatePtr takeRootState(int newOptions);

    void exportObject(const Object& object, bool withClass) override;
    bool isExported(uint64_t uid) const override;
    uint64_t referToWrittenObject(const Object& object) override;
    void exportClass(const Class* classObject) override;
    void exportVersion(int version) override;
    void beginVariable(const juce::String& name) override;
    void beginPointee(const juce::String& classExpression) override;
    void end() override;
    void exportBoolean(bool value) override;
    void exportInteger(int64_t value) override;
    void exportReal(double value) override;
    void exportString(const juce::String& value) override;
    void exportClassExpression(const Class* classObject) override;
    void exportPointee(const Object* target, const Class* declaredClass) override;
    void exportWeakPointer(uint64_t uid) override;
    void exportNativePointer(const void* pointer) override;
    void exportState(const StatePtr& state) override;
    void exportBuffer(uint64_t size, const void* bytes, bool copy) override;
    bool placeVariableState(const juce::String& name, const StatePtr& state) override;

private:
    std::vector<StatePtr> stack;
    // The standalone objects written in full below the root, by uid, and
    // those without a uid by the State written for them.
    std::unordered_set<uint64_t> writtenUids;
    std::unordered_map<const Object*, StatePtr> writtenWithoutUid;

    State& current() { return *stack.back(); }
};

StatePtr exportObjectToState(const Object& object, int options);
StatePtr exportObjectToTrackedState(const Object& object, bool complete, bool pointeesAsReferences);
} // namespace qix
