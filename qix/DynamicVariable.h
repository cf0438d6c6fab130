#pragma once

#include <qix/Class.h>
#include <qix/ClassRegistry.h>
#include <qix/ObjectMap.h>
#include <qix/ObjectOwnedPointer.h>
#include <qix/ObjectOwnedVector.h>
#include <qix/ObjectWeakPointer.h>
#include <qix/StringObject.h>
#include <qix/VariableHolder.h>
#include <qix/View.h>

#include <map>
#include <utility>
#include <vector>

namespace qix
{
class DynamicVariableClassGenerator;

// A member declared at run time: a name, a value of any class, a default and
// named parameters. It can be linked to a target object whose state it follows
// and updates. A variable holding a value of class T has the generated class
// DynamicVariable(T), which declares that value as its variable "value".
class DynamicVariable : public Object, public View
{
public:
    DynamicVariable();
    explicit DynamicVariable(const juce::String& name);
    ~DynamicVariable() override;

    StringObject friendlyName;
    ObjectOwnedPointer defaultValue;
    ObjectMap parameters;

    // --- operations of dynamic variables ------------------------------------------
    virtual Class* getValueClass() const;
    virtual void pushValueToTarget();
    // A new default made from the object; the caller owns it.
    virtual Object* cloneDefault(const Object& object);
    // Called when a declaration names this variable again: the value stays.
    virtual void update(const Object* value, const Object* newDefault);

    Object* getValue() const noexcept { return value.get(); }
    Object* getTarget() const { return target.get(); }
    Object* getObservedTarget() const { return observedTarget.get(); }
    void setDefaultValue(const Object* object);
    void setValueAndDefault(const Object* source, const Object* newDefault);
    void setTarget(Object* object, bool push);

    // The record that describes the variable to code reading declarations,
    // brought up to date first. (Not the declaration this object is held under.)
    const VariableSignature& getDeclaration();

    // --- object overrides ---------------------------------------------------------
    void setClass(Class* classObject) override;
    juce::String getFriendlyName() const override;
    void variableChanged(Object* variable, Object* origin) override;
    void saveVariable(ObjectExporter& exporter, int index) const override;
    bool isDynamicVariable() const override { return true; }
    Object* getDynamicDefaultValue() const override { return defaultValue.get(); }

    // --- view -----------------------------------------------------------------------
    void objectChanged(Object* observed, Object* origin) override;

    // Bits of the flag word set while the value and the target are copied
    // into each other; further copies asked for meanwhile do nothing.
    static constexpr uint32_t copyGuard = 0xF000u;
    bool isCopying() const noexcept { return (getFlags() & copyGuard) == copyGuard; }

private:
    VariableHolder value;
    ObjectWeakPointer target;
    ObjectWeakPointer observedTarget;
    VariableSignature::Ptr declaration;

    void initialiseMembers();

    QIX_CLASS(DynamicVariable, Object, .abstract = true,
              .members = {{QIX_MEMBER(friendlyName)},
                          {QIX_MEMBER(defaultValue), .readOnly = true},
                          {QIX_MEMBER(parameters), .type = "Map({key=String,value=State})", .readOnly = true}},
              .templates = {{.name = "DynamicVariable", .create = &makeGenerator<DynamicVariableClassGenerator>}})
};

// Receives the declarations of a dynamic-variable vector's variables.
class DynamicVariableDeclarator
{
public:
    using Parameters = std::vector<std::pair<juce::String, StatePtr>>;

    virtual ~DynamicVariableDeclarator() = default;
    // With `classObject` "DynamicVariable" itself, the variable's class is
    // generated for the value's class.
    virtual void declare(const juce::String& name, const Object* value, const Object* defaultValue,
                         const Parameters& parameters, Class* classObject) = 0;
};

class DynamicVariableVector;

// Declares a vector's variables again: variables declared with the same value
// class and name survive with their values, new ones are made.
class UpdateDynamicVariableDeclarator : public DynamicVariableDeclarator
{
public:
    explicit UpdateDynamicVariableDeclarator(const DynamicVariableVector& vector);
    ~UpdateDynamicVariableDeclarator() override;

    void declare(const juce::String& name, const Object* value, const Object* defaultValue,
                 const Parameters& parameters, Class* classObject) override;

    // The declared variables in order; the caller takes them.
    std::vector<Object*> takeResult();

private:
    struct Key
    {
        const Class* valueClass;
        juce::String name;
        bool operator<(const Key& other) const
        {
            if (valueClass != other.valueClass)
                return std::less<const Class*>()(valueClass, other.valueClass);
            return name < other.name;
        }
    };

    std::map<Key, DynamicVariable*> existing;
    std::vector<Object*> result;
};

// The vector of an object's dynamic variables; each concrete vector declares
// its variables through a declarator.
class DynamicVariableVector : public OwnedVector<DynamicVariable>
{
public:
    virtual void declareVariables(DynamicVariableDeclarator& declarator) = 0;

    void updateVariables();
    // Index of the first variable with that friendly name, or -1.
    int findVariableIndex(const juce::String& name) const;
    bool load(ObjectImporter& importer) override;

    QIX_CLASS(DynamicVariableVector, OwnedVector<DynamicVariable>, .abstract = true)
};

// The generator of the classes DynamicVariable(T).
class DynamicVariableClassGenerator : public TemplateClassGenerator
{
public:
    TemplateGeneratedClass* createClass() override;
    void declareParameters(ExecutionContext& context) override;
};
} // namespace qix
