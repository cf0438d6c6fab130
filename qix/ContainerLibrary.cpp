#include <qix/ContainerLibrary.h>

#include <qix/Container.h>
#include <qix/ObjectMap.h>
#include <qix/ObjectOption.h>
#include <qix/ObjectOwnedVector.h>
#include <qix/ObjectSelection.h>
#include <qix/PointerLibrary.h>
#include <qix/StringVector.h>

namespace qix
{
namespace
{
// Option(X): the option's own variables, then the held value of class X.
class ObjectOptionClassGenerator : public TemplateClassGenerator
{
public:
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

    TemplateGeneratedClass* createClass() override { return new ObjectOptionClass(); }
    void declareParameters(ExecutionContext&) override { declareParameter("value", "Object"); }
};
} // namespace

QixContainerLibrary::QixContainerLibrary()
{
    using qix::memberAccess;
    declareClass("Container", new DescribedClass<Container>({"Object", true}));
    declareClass("ObjectOwnedVector",
                 new DescribedClass<ObjectOwnedVector>({"Container", false, {{"target", "Object"}}}));
    declareClassGenerator("OwnedVector", new SimpleTemplateClassGenerator<ObjectOwnedVector>("ObjectOwnedVector",
                                                                                             {{"target", "Object"}}));
    declareClass("StringVector", new DescribedClass<StringVector>({"OwnedVector(String)"}));
    declareClass("ObjectMap", new DescribedClass<ObjectMap>({"Container"}));
    declareClassGenerator(
        "Map", new SimpleTemplateClassGenerator<ObjectMap>("ObjectMap", {{"key", "Object"}, {"value", "Object"}}));
    declareClass("NamedObjectMap", new DescribedClass<NamedObjectMap>({"Map({key=String,value=Object})"}));
    declareClass("ObjectSelection",
                 new DescribedClass<ObjectSelection>({"Container", false, {{"heightWhenUsedInParameterRow", "70"}}}));
    declareClassGenerator("Selection",
                          new SimpleTemplateClassGenerator<ObjectSelection>("ObjectSelection", {{"target", "Object"}}));
    declareClass("ObjectOption",
                 new DescribedClass<ObjectOption>(
                     {"Object", false, {}, {{"Boolean", "enabled", &memberAccess<&ObjectOption::enabled>}}}));
    declareClassGenerator("Option", new ObjectOptionClassGenerator());
}

Library* createQixContainerLibrary()
{
    return new QixContainerLibrary();
}
} // namespace qix
