#include <qix/ObjectOption.h>

#include <qix/VariableDependencies.h>

namespace qix
{
ObjectOption::ObjectOption(Class* valueClass)
{
    value.createIfEmpty(valueClass, this);
}

Class* ObjectOption::getValueClass() const
{
    const Class* c = getClass();
    return c != nullptr ? c->getClassAttribute("value", Object::getStaticClass()) : Object::getStaticClass();
}

void ObjectOption::setClass(Class* classObject)
{
    Object::setClass(classObject);
    if (value.get() == nullptr && classObject != nullptr)
        if (Class* valueClass = classObject->getClassAttribute("value"))
            value.createIfEmpty(valueClass, this);
}

bool ObjectOption::declareVariableDependencies(const Object* variable, VariableDependenciesDeclarator& declarator) const
{
    const bool editable = Object::declareVariableDependencies(variable, declarator);
    if (variable == nullptr || variable != value.get())
        return editable;
    // The value may be edited only while the option is on, so whoever asks
    // must hear when the flag changes.
    declarator.declare(const_cast<Boolean*>(&enabled));
    return editable && isEnabled();
}

namespace
{
class ObjectOptionClass : public TemplateGeneratedClass
{
public:
    Class* getBaseClass() override { return resolveClassExpression("ObjectOption"); }
    Object* createInstance() const override { return new ObjectOption(); }
    void declareVariables(ExecutionContext& context) override { declareVariable(context, "value", "value", false); }
    Object* getVariable(Object* instance, int index) const override
    {
        const Class* base = getBaseClassIfKnown();
        const int own = base != nullptr ? base->getNumVariables() : 0;
        if (index < own)
            return Class::getVariable(instance, index);
        auto* option = dynamic_cast<ObjectOption*>(instance);
        return index == own && option != nullptr ? option->getValue() : nullptr;
    }
};
} // namespace

TemplateGeneratedClass* ObjectOptionClassGenerator::createClass()
{
    return new ObjectOptionClass();
}
} // namespace qix
