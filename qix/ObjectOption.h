#pragma once

#include <qix/Class.h>
#include <qix/ClassRegistry.h>
#include <qix/Number.h>
#include <qix/Object.h>
#include <qix/VariableHolder.h>

namespace qix
{
class ObjectOptionClassGenerator;

// An optional value: an "enabled" flag beside a value of the declared class.
// The value keeps its content while the option is disabled.
class ObjectOption : public Object
{
public:
    ObjectOption() = default;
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

    QIX_CLASS(ObjectOption, Object, .members = {{QIX_MEMBER(enabled)}},
              .templates = {{.name = "Option", .create = &makeGenerator<ObjectOptionClassGenerator>}})
};

// An option whose value is of class T.
template <class T>
class Option : public ObjectOption
{
public:
    // The class expression of this instance of the template ("Option(...)").
    using QixThisClass = Option;
    static juce::String getClassExpression() { return "Option(" + detail::classExpressionOf<T>() + ")"; }

    Option() { setClass(computeClass()); }

    T* getValue() const noexcept { return static_cast<T*>(ObjectOption::getValue()); }

    juce::String getClassName() const override
    {
        const Class* c = getClass();
        return c != nullptr ? c->getName() : juce::String("<InvalidClass>");
    }
    Class* computeClass() const override { return findTemplateClass("Option", T::getStaticClass()); }
};

// The template "Option(value)": the option's own variables, then the held
// value of the parameter's class.
class ObjectOptionClassGenerator : public TemplateClassGenerator
{
public:
    TemplateGeneratedClass* createClass() override;
    void declareParameters(ExecutionContext&) override { declareParameter("value", "Object"); }
};
} // namespace qix
