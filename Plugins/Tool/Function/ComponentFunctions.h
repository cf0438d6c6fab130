#pragma once

#include <KavelSDK/Tool/Function/BufferisableFunction.h>
#include <KavelSDK/Tool/Function/Function.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/ClassRegistry.h>
#include <qix/values/Integer.h>

#include <memory>
#include <vector>

namespace qix
{
class VariableHolder;
}

namespace kavel
{
// One numeric component of another function's output, say the y of a
// position curve: a scalar view of any function. The plain class holds the
// members; its typed classes "ComponentFunction({input=I, output=O})" are
// made by code that shows one component of a function and declare none.
class ComponentFunction : public Function
{
public:
    ComponentFunction() = default;
    ComponentFunction(const ComponentFunction&) = delete;
    ComponentFunction& operator=(const ComponentFunction&) = delete;

    qix::WeakPointer<Function> function;
    qix::PositiveInteger index;

    // The object the referenced function computes into, made at the first
    // computation and again when the function's output class is another;
    // none before.
    const qix::Object* getCachedOutput() const noexcept { return cache.get(); }

    // Those of the referenced function; they fail without one.
    bool getInputRange(double& begin, double& end) const override;
    qix::Object* getInputEndVariable() const override;
    // The component as the output's number, unclamped.
    bool compute(double x, qix::Object& output) const override;
    bool computeScalar(double x, double& y) const override;
    // Over the keys of a keyframe function: the least and the greatest
    // component; fails for any other function.
    bool getOutputRange(double& minimum, double& maximum) const override;

private:
    mutable qix::Ref<qix::Object> cache;
    // Set while a computation or a range question runs, so that a function
    // that reaches itself through components fails instead of recursing.
    mutable bool reading = false;

    const Function* enter() const;

    static qix::ClassGenerator* createGenerator();

    QIX_CLASS(ComponentFunction, Function, .members = {{QIX_MEMBER(function)}, {QIX_MEMBER(index)}},
              .templates = {{.name = "ComponentFunction", .create = &createGenerator}})
};

// A function with a multi-component output (a position, a colour) made of
// one function per numeric component, each optional: "SeparateFunction(
// {input=Seconds, output=Position3d})" has the members x, y and z, each an
// owned Function({input=Seconds, output=Real}). A keyframe or constant
// function of the same classes splits into one.
class SeparateFunction : public BufferisableFunction
{
public:
    SeparateFunction() = default;
    ~SeparateFunction() override;
    SeparateFunction(const SeparateFunction&) = delete;
    SeparateFunction& operator=(const SeparateFunction&) = delete;

    int getNumComponents() const noexcept { return static_cast<int>(components.size()); }
    // The pointer of component i; none past the last.
    qix::ObjectOwnedPointer* getComponentPointer(int i) const;
    // The function of component i; none when it is empty.
    Function* getComponent(int i) const;

    // Makes one empty pointer per component member of the class.
    void setClass(qix::Class* classObject) override;
    // The union of the set components' ranges; fails without component
    // members or without a component that has a range.
    bool getInputRange(double& begin, double& end) const override;
    // Each set component writes its own component of the output.
    bool compute(double x, qix::Object& output) const override;
    void collectKeyInputs(std::set<double>& inputs) const override;
    // A key whose interpolators follow those the components' keys at x agree on.
    Keyframe* createKeyframe(double x) const override;
    // Each set component copies itself into a new function of its class in
    // the target's slot, when the target is a separate function.
    void copyFunction(double position, Function& target) const override;
    // A keyframe or a constant function of the same classes.
    bool canConvertFrom(const qix::Object& source) const override;
    void convertFrom(const qix::Object& source) override;

    // The state text names members by identifiers: the component of a
    // number, "<unnamed component>", is stored as "unnamedComponent".
    static constexpr char storedUnnamedComponent[] = "unnamedComponent";
    void saveVariable(qix::ObjectExporter& exporter, int index) const override;
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

private:
    std::vector<std::unique_ptr<qix::VariableHolder>> components;
    const qix::Class* componentsClass = nullptr;

    void dropComponents();
    void setComponent(int i, Function* function);

    friend class SeparateTemplateGeneratedClass;
    static qix::ClassGenerator* createGenerator();

    QIX_CLASS(SeparateFunction, BufferisableFunction, .abstract = true,
              .templates = {{.name = "SeparateFunction", .create = &createGenerator}})
};

// The class object of SeparateFunction({input=I, output=O}): one member per
// numeric component of O's default instance, named as the instance declares
// that component ("<unnamed component>" for a number), of the class
// OwnedPointer(Function({input=I, output=component class})).
class SeparateTemplateGeneratedClass : public qix::TemplateGeneratedClass
{
public:
    static constexpr char unnamedComponent[] = "<unnamed component>";

    qix::Class* getBaseClass() override;
    bool isAbstract() const override { return false; }
    qix::Object* createInstance() const override { return new SeparateFunction(); }
    void declareClassAttributes(qix::ExecutionContext& context) override;
    void declareVariables(qix::ExecutionContext& context) override;
    qix::Object* getVariable(qix::Object* instance, int index) const override;

    // How many members the class declares after its base's.
    int getNumComponentMembers() const noexcept { return numComponentMembers; }

private:
    int numComponentMembers = 0;
};

class SeparateFunctionClassGenerator : public qix::TemplateClassGenerator
{
public:
    qix::TemplateGeneratedClass* createClass() override { return new SeparateTemplateGeneratedClass(); }
    void declareParameters(qix::ExecutionContext& context) override;
};
} // namespace kavel
