#pragma once

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Tool/Function/Function.kglsl.h>

#include <atomic>
#include <set>

namespace kavel
{
class FunctionClassGenerator;
class Keyframe;

// A map from values of one class (the input class) to values of another
// (the output class): a parameter curve over time, a gradient over a
// percentage, a curve drawn by the user. Everything that evaluates one goes
// through `compute`, `computeScalar` and the ranges, whatever the kind.
// Typed classes come from the generators: Function({input=Seconds,
// output=Real}) is a function from seconds to reals, and a function made by
// class name learns its two classes from that class's attributes.
class Function : public Element
{
public:
    Function() = default;
    Function(qix::Class* input, qix::Class* output);

    // The class attributes "input" and "output" of the object's class, looked
    // up once and kept; none for an untyped class.
    qix::Class* getInputClass() const;
    qix::Class* getOutputClass() const;

    // The bounds of the input class when it is a number bounded on both sides.
    virtual bool getInputRange(double& begin, double& end) const;
    virtual bool getDisplayedInputRange(double& begin, double& end) const;
    // Writes the value at x into output, an object of the output class.
    virtual bool compute(double x, qix::Object& output) const = 0;
    virtual qix::Object* getInputEndVariable() const { return nullptr; }
    // Adds the inputs where the function has a key: the ends of the input range.
    virtual void collectKeyInputs(std::set<double>& inputs) const;
    // A new keyframe holding the value at x, owned by the caller, without
    // interpolators; none when the value cannot be computed.
    virtual Keyframe* createKeyframe(double x) const;
    // Copies this function into target; the position plays no part here.
    virtual void copyFunction(double position, Function& target) const;
    // The numeric value at x, through `compute` into an object of the output
    // class kept for the calling thread; the first component of one that is
    // not a number.
    virtual bool computeScalar(double x, double& y) const;
    virtual bool getOutputRange(double& minimum, double& maximum) const;

    // Older documents store an entry "tools", which no function has any more.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

private:
    mutable std::atomic<qix::Class*> inputClass{nullptr};
    mutable std::atomic<qix::Class*> outputClass{nullptr};

    static qix::ClassGenerator* createGenerator();

    QIX_CLASS(Function, Element, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Tool_Function_Function},
                             {"shaderSourceCodeOrigin", "\"Tool/Function/Function.kglsl\""},
                             {"heightWhenUsedInParameterRow", "50"}},
              .templates = {{.name = "Function", .create = &createGenerator}})
};

// The class object of the untyped functions.
class FunctionClass : public qix::DeclaredClass<Function>
{
};

// The generator of a function family: "Family({input=I, output=O})" records
// I and O as the class attributes "input" and "output" after its own and
// rests on the family's base of the same two classes. The typed classes of
// the abstract families make no instances.
class FamilyClassGenerator : public qix::TemplateClassGenerator
{
public:
    class FamilyClass : public qix::TemplateGeneratedClass
    {
    public:
        explicit FamilyClass(juce::String base) : baseExpression(std::move(base)) {}
        qix::Class* getBaseClass() override { return resolveClassExpression(baseExpression); }
        bool isAbstract() const override { return true; }

    private:
        const juce::String baseExpression;
    };

    explicit FamilyClassGenerator(juce::String base) : baseExpression(std::move(base)) {}

    qix::TemplateGeneratedClass* createClass() override { return new FamilyClass(baseExpression); }
    void declareParameters(qix::ExecutionContext& context) override;

private:
    const juce::String baseExpression;
};

// Makes the typed functions Function({input=I, output=O}), on "Function".
class FunctionClassGenerator : public FamilyClassGenerator
{
public:
    using FunctionClass = FamilyClass;
    FunctionClassGenerator() : FamilyClassGenerator("Function") {}
};

// The typed class of a function family for two classes, made on first use:
// templateName({input=I, output=O}); none for a family that is not
// registered or classes it cannot take.
qix::Class* findFunctionClass(const juce::String& templateName, const qix::Class* inputClass,
                              const qix::Class* outputClass);
} // namespace kavel
