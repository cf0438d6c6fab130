#pragma once

#include <KavelSDK/Tool/Function/Function.h>
#include <KavelSDK/Tool/Link.h>

#include <qix/core/ClassRegistry.h>

namespace kavel
{
// The base of the modifiers that pass their value through a function they
// own. The concrete classes are made per pair of classes:
// "FunctionLinkModifier({input=Real, output=Percentage})" owns a
// Function({input=Real, output=Percentage}) in `function`, takes what
// converts to the function's input and gives the function's output.
class FunctionLinkModifier : public LinkModifier
{
public:
    FunctionLinkModifier();

    // Declared only by the concrete classes.
    qix::OwnedPointer<Function> function;

    // Without a function, nothing.
    bool acceptsInputClass(const qix::Class* inputClass) override;
    // The function's output class; the input class without a function.
    qix::Class* getOutputClass(qix::Class* inputClass) override;
    // The function at the input's number, written into the output.
    bool process(const qix::Object& input, const qix::Object* previousInput, qix::ObjectOwnedPointer& output) override;
    // An edit of the function runs the link again; a new function changes
    // what may be edited.
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

private:
    static qix::ClassGenerator* createGenerator();

    QIX_CLASS(FunctionLinkModifier, LinkModifier, .abstract = true,
              .templates = {{.name = "FunctionLinkModifier", .create = &createGenerator}})
};

// Makes FunctionLinkModifier({input=I, output=O}). Older documents name the
// two classes without their parameter names, "(Percentage, Real)": they are
// taken in order.
class FunctionLinkModifierClassGenerator : public qix::TemplateClassGenerator
{
public:
    class FunctionLinkModifierClass : public qix::TemplateGeneratedClass
    {
    public:
        qix::Class* getBaseClass() override { return resolveClassExpression("FunctionLinkModifier"); }
        bool isAbstract() const override { return false; }
        qix::Object* createInstance() const override { return new FunctionLinkModifier(); }
        void declareClassAttributes(qix::ExecutionContext& context) override;
        void declareVariables(qix::ExecutionContext& context) override;
        qix::Object* getVariable(qix::Object* instance, int index) const override;
    };

    qix::Class* generateClass(const qix::StatePtr& parameters, juce::String& errorText) override;
    qix::TemplateGeneratedClass* createClass() override { return new FunctionLinkModifierClass(); }
    void declareParameters(qix::ExecutionContext& context) override;
};
} // namespace kavel
