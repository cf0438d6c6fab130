#pragma once

#include <qix/Class.h>
#include <qix/ClassRegistry.h>
#include <qix/Library.h>

namespace qix
{
// A generator of the template classes of one pointer or container: each
// parameter set gives a concrete class over the named base class whose
// instances are made by the base's implementation class.
template <class Instance>
class SimpleTemplateClassGenerator : public TemplateClassGenerator
{
public:
    struct Parameter
    {
        juce::String name;
        juce::String requiredBaseClass;
    };

    class GeneratedClass : public TemplateGeneratedClass
    {
    public:
        explicit GeneratedClass(juce::String base) : baseClassText(std::move(base)) {}
        Class* getBaseClass() override { return resolveClassExpression(baseClassText); }
        Object* createInstance() const override { return new Instance(); }

    private:
        const juce::String baseClassText;
    };

    SimpleTemplateClassGenerator(juce::String base, std::vector<Parameter> params)
        : baseClassText(std::move(base)), parameterList(std::move(params))
    {
    }

    TemplateGeneratedClass* createClass() override { return new GeneratedClass(baseClassText); }
    void declareParameters(ExecutionContext&) override
    {
        for (const auto& p : parameterList)
            declareParameter(p.name, p.requiredBaseClass);
    }

private:
    const juce::String baseClassText;
    const std::vector<Parameter> parameterList;
};

// The module "Pointer": owned, weak and shared pointers and their templates.
class QixPointerLibrary : public Library
{
public:
    QixPointerLibrary();
    ~QixPointerLibrary() override;
    juce::String getName() const override { return "Pointer"; }
};

Library* createQixPointerLibrary();
} // namespace qix
