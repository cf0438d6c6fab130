#pragma once

#include <qix/Class.h>
#include <qix/ClassRegistry.h>
#include <qix/Number.h>
#include <qix/Object.h>
#include <qix/VariableHolder.h>

namespace qix
{
// An optional value: an "enabled" flag beside a value of the declared class.
// The value keeps its content while the option is disabled.
class ObjectOption : public Object
{
    QIX_OBJECT(ObjectOption)

public:
    ObjectOption();
    explicit ObjectOption(Class* valueClass);
    ~ObjectOption() override = default;

    Boolean enabled;

    bool isEnabled() const noexcept { return enabled.getValue(); }
    void setEnabled(bool on, bool notify = true) { enabled.setValue(on, notify); }
    Object* getValue() const noexcept { return value.get(); }
    Class* getValueClass() const;

    void setClass(Class* classObject) override;
    bool declareVariableDependencies(const Object* variable, VariableDependenciesDeclarator& declarator) const override;

private:
    VariableHolder value;
};

// An option whose value is of class T.
template <class T>
class Option : public ObjectOption
{
public:
    Option() { setClass(computeClass()); }

    T* getValue() const noexcept { return static_cast<T*>(ObjectOption::getValue()); }

    juce::String getClassName() const override
    {
        const Class* c = getClass();
        return c != nullptr ? c->getName() : juce::String("<InvalidClass>");
    }
    Class* computeClass() const override { return findTemplateClass("Option", T::getStaticClass()); }
};
} // namespace qix
