#include <qix/state/DynamicVariable.h>

#include <qix/core/ExecutionContext.h>
#include <qix/containers/ObjectConverter.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/StateObject.h>
#include <qix/state/TransactionBuilder.h>

namespace qix
{
namespace
{
// Sets the copy guard of a dynamic variable for as long as it lives.
class CopyGuard
{
public:
    explicit CopyGuard(DynamicVariable& v) : variable(v) { variable.setFlag(DynamicVariable::copyGuard, true); }
    ~CopyGuard() { variable.setFlag(DynamicVariable::copyGuard, false); }
    CopyGuard(const CopyGuard&) = delete;
    CopyGuard& operator=(const CopyGuard&) = delete;

private:
    DynamicVariable& variable;
};
} // namespace

// --- dynamic variable ------------------------------------------------------------------------

DynamicVariable::DynamicVariable() : declaration(new VariableSignature())
{
    initialiseMembers();
}

DynamicVariable::DynamicVariable(const juce::String& name) : friendlyName(name), declaration(new VariableSignature())
{
    initialiseMembers();
}

DynamicVariable::~DynamicVariable() = default;

void DynamicVariable::initialiseMembers()
{
    // The declared members get their owners from the class declaration; the
    // class of `parameters`, Map({key=String,value=State}), is its declared
    // class, given when the class initialises the new variable: a class lookup
    // here would run under the lock of a prototype being made.
    target.setOwner(this);
}

Class* DynamicVariable::getValueClass() const
{
    const Class* c = getClass();
    return c != nullptr ? c->getClassAttribute("value") : nullptr;
}

void DynamicVariable::setClass(Class* classObject)
{
    Object::setClass(classObject);
    if (value.get() == nullptr && classObject != nullptr)
        if (Class* valueClass = classObject->getClassAttribute("value"))
            value.createIfEmpty(valueClass, this);
}

juce::String DynamicVariable::getFriendlyName() const
{
    return friendlyName.getValue();
}

Object* DynamicVariable::cloneDefault(const Object& object)
{
    return object.clone();
}

void DynamicVariable::update(const Object* /*value*/, const Object* newDefault)
{
    setDefaultValue(newDefault);
}

void DynamicVariable::setDefaultValue(const Object* object)
{
    if (object == nullptr)
    {
        defaultValue.set(nullptr, true);
        return;
    }
    Object* held = defaultValue.get();
    if (held != nullptr && held->getClass() == object->getClass())
    {
        object->copyTo(*held);
        return;
    }
    defaultValue.set(cloneDefault(*object), true);
}

void DynamicVariable::setValueAndDefault(const Object* source, const Object* newDefault)
{
    Object* held = value.get();
    if (source != nullptr && held != nullptr)
    {
        if (source->getClass() == held->getClass())
            source->copyTo(*held);
        else
            ObjectConverters::getInstance().convert(*source, *held);
    }
    setDefaultValue(newDefault);
}

void DynamicVariable::setTarget(Object* object, bool push)
{
    target.set(object, true);
    if (push)
        pushValueToTarget();
}

void DynamicVariable::pushValueToTarget()
{
    Object* linked = target.get();
    Object* held = value.get();
    if (linked == nullptr || held == nullptr || linked->getClass() != held->getClass() || isCopying())
        return;
    CopyGuard guard(*this);
    held->copyTo(*linked);
}

void DynamicVariable::objectChanged(Object* observed, Object* /*origin*/)
{
    Object* held = value.get();
    if (observed == nullptr || observed != observedTarget.get() || held == nullptr || isCopying())
        return;
    CopyGuard guard(*this);
    ScopedVolatileTransaction transaction(this);
    observed->copyTo(*held);
}

void DynamicVariable::variableChanged(Object* variable, Object* /*origin*/)
{
    if (variable == &target)
    {
        Object* current = target.get();
        Object* observed = observedTarget.get();
        if (current == observed)
            return;
        switchObserved(observed, current);
        observedTarget.set(current, true);
        return;
    }
    if (variable != nullptr && variable == value.get())
    {
        pushValueToTarget();
        return;
    }
    if (variable == &parameters)
    {
        getDeclaration();
        for (const auto& [key, state] : parameters.getEntries())
        {
            const auto* stateObject = Object::castTo<StateObject>(state);
            if (key != nullptr && stateObject != nullptr)
                declaration->attributes.set(key->toString(), stateObject->getState());
        }
    }
}

const VariableSignature& DynamicVariable::getDeclaration()
{
    declaration->declaredClass = getValueClass();
    declaration->name = friendlyName.getValue();
    declaration->readOnly = false;
    if (const Object* held = defaultValue.get())
        declaration->attributes.set("default", exportObjectToState(*held, 0));
    else
        declaration->attributes.remove("default");
    return *declaration;
}

void DynamicVariable::saveVariable(ObjectExporter& exporter, int index) const
{
    const Object* variable = getVariable(index);
    const bool isValue =
        variable != nullptr && variable == value.get() && Object::castTo<ObjectOwnedPointer>(variable) == nullptr;
    if (!isValue || !exporter.hasOption(ExportSkipDefaults))
    {
        Object::saveVariable(exporter, index);
        return;
    }
    // The value is written even when it equals the default: a re-declaration
    // may change the default, and the document must keep what the user set.
    const int options = exporter.getOptions();
    exporter.setOptions(options & ~ExportSkipDefaults);
    Object::saveVariable(exporter, index);
    exporter.setOptions(options);
}

// --- declarator that updates a vector ----------------------------------------------------------

UpdateDynamicVariableDeclarator::UpdateDynamicVariableDeclarator(const DynamicVariableVector& vector)
{
    for (int i = 0; i < vector.size(); ++i)
        if (DynamicVariable* variable = vector.getElement(i))
            existing[Key{variable->getValueClass(), variable->getFriendlyName()}] = variable;
}

UpdateDynamicVariableDeclarator::~UpdateDynamicVariableDeclarator()
{
    // Variables that nobody took: the new ones made here are not referenced yet.
    for (auto* object : result)
        if (object != nullptr && object->getReferenceCount() == 0)
            object->destroy();
}

void UpdateDynamicVariableDeclarator::declare(const juce::String& name, const Object* value, const Object* defaultValue,
                                              const Parameters& parameters, Class* classObject)
{
    const Class* valueClass = value != nullptr ? value->getClass() : nullptr;
    DynamicVariable* variable = nullptr;
    if (const auto it = existing.find(Key{valueClass, name}); it != existing.end())
    {
        variable = it->second;
        variable->update(value, defaultValue);
    }
    else
    {
        Class* variableClass = classObject;
        if (variableClass == nullptr || variableClass == DynamicVariable::getStaticClass())
            variableClass =
                valueClass != nullptr ? findClass("DynamicVariable(" + valueClass->getName() + ")") : nullptr;
        Object* created = variableClass != nullptr ? variableClass->createObject(nullptr) : nullptr;
        variable = Object::castTo<DynamicVariable>(created);
        if (variable == nullptr)
        {
            if (created != nullptr)
                created->destroy();
            getCurrentExecutionContext().error("Could not declare the dynamic variable \"" + name + "\"");
            return;
        }
        variable->friendlyName.setValue(name, true);
        variable->setValueAndDefault(value, defaultValue);
    }

    if (!parameters.empty())
    {
        Class* stringClass = StringObject::getStaticClass();
        Class* stateClass = StateObject::getStaticClass();
        for (const auto& [key, state] : parameters)
        {
            auto* keyObject = static_cast<StringObject*>(stringClass->createObject(nullptr));
            auto* stateObject = static_cast<StateObject*>(stateClass->createObject(nullptr));
            keyObject->setValue(key, false);
            stateObject->setState(state, false);
            variable->parameters.set(keyObject, stateObject, false);
        }
        variable->parameters.changed();
    }
    result.push_back(variable);
}

std::vector<Object*> UpdateDynamicVariableDeclarator::takeResult()
{
    std::vector<Object*> taken;
    taken.swap(result);
    return taken;
}

// --- vector ------------------------------------------------------------------------------------

void DynamicVariableVector::updateVariables()
{
    UpdateDynamicVariableDeclarator declarator(*this);
    declareVariables(declarator);
    setElements(declarator.takeResult(), true);
}

int DynamicVariableVector::findVariableIndex(const juce::String& name) const
{
    for (int i = 0; i < size(); ++i)
        if (const DynamicVariable* variable = getElement(i); variable != nullptr && variable->getFriendlyName() == name)
            return i;
    return -1;
}

bool DynamicVariableVector::load(ObjectImporter& importer)
{
    // Older documents wrote a variable without class and its value as a
    // separate pointee: load them as the generated class with an embedded value.
    const StatePtr current = importer.getCurrentStatePtr();
    StatePtr upgraded;
    for (int i = 0; current != nullptr && i < current->getNumVariables(); ++i)
    {
        const StatePtr& entry = current->getVariable(i);
        if (entry == nullptr || entry->getKind() != State::Kind::OwnedPointer)
            continue;
        const StatePtr& pointee = entry->getPointedState();
        if (pointee == nullptr || pointee->getClassExpression() != nullptr)
            continue;
        const StatePtr valueEntry = pointee->findVariable("value");
        if (valueEntry == nullptr || valueEntry->getKind() != State::Kind::OwnedPointer)
            continue;
        const StatePtr& valueState = valueEntry->getPointedState();
        if (valueState == nullptr || valueState->getClassExpression() == nullptr)
            continue;

        juce::String errorText;
        const auto* expression = ClassRegistry::getInstance().parseClassExpression(
            "DynamicVariable(" + valueState->getClassExpression()->toString() + ")", errorText);
        if (expression == nullptr)
            continue;
        // The States may be shared: change copies.
        if (upgraded == nullptr)
            upgraded = new State(*current);
        StatePtr newValue = new State(*valueState);
        newValue->setUid(0);
        StatePtr newPointee = new State(*pointee);
        newPointee->setClassExpression(expression);
        for (int k = 0; k < newPointee->getNumVariables(); ++k)
            if (newPointee->getVariableEntry(k).name == "value")
                newPointee->setVariable(k, newValue);
        StatePtr newEntry = new State(*entry);
        newEntry->setOwnedPointer(newPointee);
        upgraded->setVariable(i, newEntry);
    }
    if (upgraded == nullptr)
        return ObjectOwnedVector::load(importer);
    importer.pushState(upgraded);
    const bool ok = ObjectOwnedVector::load(importer);
    importer.popState();
    return ok;
}

// --- generator ----------------------------------------------------------------------------------

namespace
{
class DynamicVariableClass : public TemplateGeneratedClass
{
public:
    Class* getBaseClass() override { return resolveClassExpression("DynamicVariable"); }
    Object* createInstance() const override { return new DynamicVariable(); }
    void declareVariables(ExecutionContext& context) override { declareVariable(context, "value", "value", false); }
    Object* getVariable(Object* instance, int index) const override
    {
        const Class* base = getBaseClassIfKnown();
        const int inherited = base != nullptr ? base->getNumVariables() : 0;
        if (index < inherited)
            return Class::getVariable(instance, index);
        auto* variable = dynamic_cast<DynamicVariable*>(instance);
        return index == inherited && variable != nullptr ? variable->getValue() : nullptr;
    }
};
} // namespace

TemplateGeneratedClass* DynamicVariableClassGenerator::createClass()
{
    return new DynamicVariableClass();
}

void DynamicVariableClassGenerator::declareParameters(ExecutionContext& /*context*/)
{
    declareParameter("value", "Object");
}
} // namespace qix
