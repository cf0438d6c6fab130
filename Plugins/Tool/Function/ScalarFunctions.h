#pragma once

#include <KavelSDK/Tool/Function/FunctionShape.h>
#include <KavelSDK/Tool/Function/ScalarFunction.h>
#include <KavelSDK/Tool/Function/TypedFunctionClass.h>

#include <Plugins/Tool/Function/ConstantFunction.kglsl.h>
#include <Plugins/Tool/Function/ParametricScalarFunction.kglsl.h>
#include <Plugins/Tool/Function/ParametricScalarFunctionParameters.kglsl.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/VariableHolder.h>
#include <qix/values/Enumeration.h>
#include <qix/values/Integer.h>
#include <qix/values/Real.h>

namespace kavel
{
class KeyframeFunction;

// The generator of a function family whose typed classes are made by one
// function of the family: "Family({input=I, output=O})" over the base,
// attributes and members the family gives; with `inputOnly`, "Family(I)".
class FunctionFamilyClassGenerator : public qix::TemplateClassGenerator
{
public:
    struct Family
    {
        const char* base;
        TypedFunctionClass::Factory factory;
        TypedFunctionClass::PlainClass plainClass;
        const qix::AttributeDeclarations& attributes;
        const std::vector<TypedFunctionMember>& members;
        TypedFunctionClass::MemberAccess access;
        bool inputOnly = false;
    };

    explicit FunctionFamilyClassGenerator(const Family& made) : family(made) {}

    qix::TemplateGeneratedClass* createClass() override;
    void declareParameters(qix::ExecutionContext& context) override;

private:
    const Family& family;
};

// A function whose every value is `value`, an object of the output class,
// whatever the input. Kept for older documents: new ones use a parametric
// function or a parameter.
class ConstantFunction : public Function
{
public:
    ConstantFunction() = default;
    ConstantFunction(const ConstantFunction&) = delete;
    ConstantFunction& operator=(const ConstantFunction&) = delete;

    // The constant, an object of the output class; none until the object's
    // class is known.
    qix::Object* getValue() const noexcept { return value.get(); }

    // Gives `value` an object of the output class.
    void setClass(qix::Class* classObject) override;
    // Writes `value` into the output through the object model's conversion.
    bool compute(double x, qix::Object& output) const override;
    bool computeScalar(double x, double& y) const override;
    // Both ends are the constant.
    bool getOutputRange(double& minimum, double& maximum) const override;
    // A keyframe function of the same classes takes one key at 0 with the constant.
    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;
    // The constant becomes another function's value at 0.
    bool canConvertFrom(const qix::Object& source) const override;
    void convertFrom(const qix::Object& source) override;

    // The typed classes' own member: value.
    static qix::Object* getTypedMember(qix::Object& instance, int member);

private:
    qix::VariableHolder value;

    static qix::ClassGenerator* createGenerator();

    QIX_CLASS(ConstantFunction, Function, .abstract = true,
              .attributes = {{"deprecated", "True"},
                             {"shaderSourceCode", shadersource::ToolFunction_ConstantFunction},
                             {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/ConstantFunction.kglsl\""}},
              .templates = {{.name = "ConstantFunction", .create = &createGenerator}})
};

// The family's plain class rests on the scalar functions.
class ConstantFunctionClass : public qix::DeclaredClass<ConstantFunction>
{
public:
    qix::Class* getBaseClass() override { return resolveClassExpression("ScalarFunction"); }
};

// How a parametric function brings its scaled input into [0, 1]: held at
// the ends, repeated, or repeated back and forth.
class FunctionWrapMode : public qix::Enumeration
{
public:
    enum : int32_t
    {
        clamp = 0,
        repeat = 1,
        mirroredRepeat = 2
    };

    // f brought into [0, 1] by the mode; any other mode clamps.
    static double apply(int32_t mode, double f);

    QIX_ENUMERATION(FunctionWrapMode,
                    .elements = {{"clamp", clamp}, {"repeat", repeat}, {"mirroredRepeat", mirroredRepeat}})
};

// The settings of a parametric function: its output from `minimum` (shape
// value 0) to `maximum` (shape value 1), or the other way with `inverse`,
// over `period` of the input repeated `repetitions` times, moved by `offset`
// periods, with `phase` the input fraction that reaches the shape's middle.
// The period and the two bounds are objects of the input and output
// classes, made with the object's class.
class ParametricScalarFunctionParameters : public qix::Object
{
public:
    ParametricScalarFunctionParameters();
    ParametricScalarFunctionParameters(const ParametricScalarFunctionParameters&) = delete;
    ParametricScalarFunctionParameters& operator=(const ParametricScalarFunctionParameters&) = delete;

    // In the order of the struct's members.
    qix::Percentage phase{0.5};
    qix::Percentage offset;
    FunctionWrapMode wrapMode;
    qix::StrictlyPositiveInteger repetitions{1};
    qix::Boolean inverse;

    qix::Object* getPeriod() const noexcept { return period.get(); }
    qix::Object* getMinimum() const noexcept { return minimum.get(); }
    qix::Object* getMaximum() const noexcept { return maximum.get(); }
    // The numbers of the three held objects; 0 for one that is not there.
    double getPeriodValue() const;
    double getMinimumValue() const;
    double getMaximumValue() const;
    // Sets a held number, with change notification; nothing without it.
    void setPeriodValue(double v);
    void setMinimumValue(double v);
    void setMaximumValue(double v);

    // The scaled input of x brought into [0, 1] and moved by the phase, for
    // the shape; false for a period of exactly 0.
    bool computeShapeInput(double x, double& shapeInput) const;
    // The output for a shape value s.
    double rescaleShapeOutput(double s) const;

    // Fills the empty holders with objects of the input and output classes.
    void setClass(qix::Class* classObject) override;

    // The typed classes' members, in declaration order: minimum, maximum,
    // inverse, period, offset, phase, wrapMode, repetitions.
    static qix::Object* getTypedMember(qix::Object& instance, int member);

private:
    qix::VariableHolder period;
    qix::VariableHolder minimum;
    qix::VariableHolder maximum;

    static qix::ClassGenerator* createGenerator();

    QIX_CLASS(ParametricScalarFunctionParameters, Object, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::ToolFunction_ParametricScalarFunctionParameters},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Tool/Function/ParametricScalarFunctionParameters.kglsl\""}},
              .templates = {{.name = "ParametricScalarFunctionParameters", .create = &createGenerator}})
};

// A scalar function drawn by a function shape: the input scaled by the
// period, wrapped, moved by the phase and given to the shape, whose value is
// mapped onto [minimum, maximum].
class ParametricScalarFunction : public ScalarFunction
{
public:
    ParametricScalarFunction();

    qix::OwnedPointer<FunctionShape> shape;
    ParametricScalarFunctionParameters parameters;

    // Gives `parameters` the settings class of the function's two classes.
    void setClass(qix::Class* classObject) override;
    Element* getContentElement() const override;
    void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const override;
    // The shape's name when there is a shape.
    juce::String getDefaultFriendlyName() const override;
    // Clamped: 0 to the period; wrapped: the whole input class.
    bool getInputRange(double& begin, double& end) const override;
    bool getDisplayedInputRange(double& begin, double& end) const override;
    qix::Object* getInputEndVariable() const override { return parameters.getPeriod(); }
    // Fails without a shape and for a period of exactly 0.
    bool computeScalar(double x, double& y) const override;
    // The bounds through the shape's value range.
    bool getOutputRange(double& minimumValue, double& maximumValue) const override;
    // A keyframe function of the same input class takes (0, minimum) and
    // (period, maximum).
    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;
    // Takes the period and the bounds from another function's ranges, repeated.
    bool canConvertFrom(const qix::Object& source) const override;
    void convertFrom(const qix::Object& source) override;

    // The typed classes' own members: shape, parameters.
    static qix::Object* getTypedMember(qix::Object& instance, int member);

private:
    static qix::ClassGenerator* createGenerator();

    QIX_CLASS(ParametricScalarFunction, ScalarFunction, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::ToolFunction_ParametricScalarFunction},
                             {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/ParametricScalarFunction.kglsl\""}},
              .templates = {{.name = "ParametricScalarFunction", .create = &createGenerator}})
};

// Whether two functions map the same input class to the same output class.
bool haveSameClasses(const Function& a, const qix::Object& b);
// The keyframe function that target is when its input class is the
// function's (and, with `sameOutput`, its output class too); else none.
KeyframeFunction* asKeyframeTarget(const Function& function, const qix::Object& target, bool sameOutput);
} // namespace kavel
