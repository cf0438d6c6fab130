#include <qix/core/ObjectExporter.h>

#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Object.h>
#include <qix/core/StateTextParser.h>

#include <random>

namespace qix
{
namespace
{
uint64_t drawExportUid()
{
    thread_local std::mt19937_64 generator{std::random_device{}()};
    return generator();
}
} // namespace

uint64_t ObjectExporter::referToWrittenObject(const Object& object)
{
    const uint64_t uid = object.getUid();
    return uid != 0 && isExported(uid) ? uid : 0;
}

void ObjectExporter::exportVariable(const juce::String& name, const Object& object)
{
    beginVariable(name);
    exportObject(object, false);
    end();
}

void ObjectExporter::exportStringVariable(const juce::String& name, const juce::String& value)
{
    beginVariable(name);
    exportString(value);
    end();
}

void ObjectExporter::exportIntegerVariable(const juce::String& name, int64_t value)
{
    beginVariable(name);
    exportInteger(value);
    end();
}

void ObjectExporter::exportRealVariable(const juce::String& name, double value)
{
    beginVariable(name);
    exportReal(value);
    end();
}

void ObjectExporter::exportBooleanVariable(const juce::String& name, bool value)
{
    beginVariable(name);
    exportBoolean(value);
    end();
}

void ObjectExporter::exportWeakPointerVariable(const juce::String& name, uint64_t uid)
{
    beginVariable(name);
    exportWeakPointer(uid);
    end();
}

void ObjectExporter::exportPointeeVariable(const juce::String& name, const Object* target, const Class* declaredClass)
{
    beginVariable(name);
    exportPointee(target, declaredClass);
    end();
}

void ObjectExporter::exportStateVariable(const juce::String& name, const StatePtr& state)
{
    beginVariable(name);
    exportState(state);
    end();
}

void ObjectExporter::exportBufferVariable(const juce::String& name, uint64_t size, const void* bytes, bool copy)
{
    beginVariable(name);
    exportBuffer(size, bytes, copy);
    end();
}

void ObjectExporter::exportDeclaredVariable(const VariableSignature& declaration, const Object& value)
{
    if (declaration.readOnly && !hasOption(ExportComplete))
        return;
    static const juce::String internal("internal");
    if (declaration.attributes.getBoolean(internal, false))
        return;
    exportVariable(declaration.name, value);
}

StateObjectExporter::StateObjectExporter(int options) : ObjectExporter(options)
{
    stack.push_back(new State());
}

void StateObjectExporter::exportObject(const Object& object, bool withClass)
{
    State& state = current();
    const bool standalone = !object.isNotReferenceCounted();
    if (standalone && !hasOption(ExportNoUids))
    {
        state.setUid(object.getUid());
        if (stack.size() > 1)
        {
            if (state.getUid() != 0)
                writtenUids.insert(state.getUid());
            else
                writtenWithoutUid[&object] = stack.back();
        }
    }
    if (hasOption(ExportChangeNumbers))
        state.setChangeNumber(static_cast<int64_t>(object.getNumChanges()));
    if (withClass)
    {
        if (const Class* c = object.getClass())
            exportClass(c);
        else
            getCurrentExecutionContext().error("Error: object " + object.getRuntimeTypeName() + "has no class");
    }
    if (hasOption(ExportSkipDefaults) && !standalone)
        if (const Object* defaultValue = object.getDefaultValue();
            defaultValue != nullptr && defaultValue != &object && object.equals(*defaultValue))
            return;
    object.save(*this);
    if (hasOption(ExportSkipDefaults) && state.getKind() == State::Kind::Variables)
        state.removeVoidVariables();
}

bool StateObjectExporter::isExported(uint64_t uid) const
{
    return writtenUids.count(uid) != 0;
}

uint64_t StateObjectExporter::referToWrittenObject(const Object& object)
{
    if (hasOption(ExportNoUids))
        return 0;
    if (object.getUid() != 0)
        return ObjectExporter::referToWrittenObject(object);
    const auto written = writtenWithoutUid.find(&object);
    if (written == writtenWithoutUid.end())
        return 0;
    // An object outside any space has no uid: its first State gets one for
    // this export only, so that the later references can name it. A random
    // one, so that it meets no uid of the space it is loaded into.
    State& first = *written->second;
    while (first.getUid() == 0)
        first.setUid(drawExportUid());
    return first.getUid();
}

void StateObjectExporter::exportClass(const Class* classObject)
{
    current().setClass(classObject);
}

void StateObjectExporter::exportVersion(int version)
{
    current().version = version;
}

void StateObjectExporter::beginVariable(const juce::String& name)
{
    StatePtr variable = new State();
    current().addVariable(name, variable);
    stack.push_back(variable);
}

void StateObjectExporter::beginPointee(const juce::String& classExpression)
{
    StatePtr pointee = new State();
    if (classExpression.isNotEmpty())
    {
        juce::String ignored;
        pointee->setClassExpression(ClassRegistry::getInstance().parseClassExpression(classExpression, ignored));
    }
    current().setOwnedPointer(pointee);
    stack.push_back(pointee);
}

void StateObjectExporter::end()
{
    if (stack.size() > 1)
        stack.pop_back();
}

void StateObjectExporter::exportBoolean(bool value)
{
    current().setBoolean(value);
}

void StateObjectExporter::exportInteger(int64_t value)
{
    current().setInteger(value);
}

void StateObjectExporter::exportReal(double value)
{
    current().setReal(value);
}

void StateObjectExporter::exportString(const juce::String& value)
{
    current().setString(value);
}

void StateObjectExporter::exportClassExpression(const Class* classObject)
{
    current().setClassValue(classObject);
}

void StateObjectExporter::exportPointee(const Object* target, const Class* declaredClass)
{
    if (target == nullptr)
    {
        exportWeakPointer(0);
        return;
    }
    if (hasOption(ExportPointeesAsReferences))
    {
        exportWeakPointer(target->getUid());
        return;
    }
    // A tree built in code may nest deeper than any reader takes and deeper
    // than the thread's stack lets this walk recurse: past the reader's limit
    // the pointee is left out, and what stands in its place keeps the State
    // too deep to save, so the writer refuses it instead of storing less.
    if (stack.size() > static_cast<size_t>(StateTextParser::maximumNesting))
    {
        current().setOwnedPointer(new State());
        return;
    }
    StatePtr pointee = new State();
    current().setOwnedPointer(pointee);
    stack.push_back(pointee);
    exportObject(*target, target->getClass() != declaredClass);
    stack.pop_back();
}

void StateObjectExporter::exportWeakPointer(uint64_t uid)
{
    current().setWeakPointer(uid);
}

void StateObjectExporter::exportNativePointer(const void* pointer)
{
    current().setNativePointer(pointer);
}

void StateObjectExporter::exportState(const StatePtr& state)
{
    if (state != nullptr)
        current().setOwnedPointer(state);
}

void StateObjectExporter::exportBuffer(uint64_t size, const void* bytes, bool copy)
{
    current().setBuffer(size, bytes, copy);
}

bool StateObjectExporter::placeVariableState(const juce::String& name, const StatePtr& state)
{
    if (state == nullptr)
        return false;
    current().addVariable(name, state);
    return true;
}

StatePtr StateObjectExporter::takeRootState(int newOptions)
{
    StatePtr root = stack.front();
    stack.clear();
    stack.push_back(new State());
    if (!writtenUids.empty())
        writtenUids.clear();
    if (!writtenWithoutUid.empty())
        writtenWithoutUid.clear();
    setOptions(newOptions);
    return root;
}

StatePtr exportObjectToState(const Object& object, int options)
{
    StateObjectExporter exporter(options);
    exporter.exportObject(object, true);
    return exporter.getRootState();
}

StatePtr exportObjectToTrackedState(const Object& object, bool complete, bool pointeesAsReferences)
{
    return exportObjectToState(object, ExportChangeNumbers | (complete ? ExportComplete : 0)
                                           | (pointeesAsReferences ? ExportPointeesAsReferences : 0));
}
} // namespace qix
