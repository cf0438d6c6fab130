#include <Plugins/Tool/Function/ScalarFunctions.h>

#include <KavelSDK/Tool/Function/BufferScalarFunction.h>
#include <KavelSDK/Tool/Function/KeyframeFunction.h>
#include <KavelSDK/Tool/Function/KeyframeInterpolator.h>

#include <qix/values/Number.h>

#include <cmath>
#include <utility>

namespace kavel
{
namespace
{
qix::Number* numberOf(qix::Object* object)
{
    return qix::Object::castTo<qix::Number>(object);
}

double numericValueOf(const qix::Object* object)
{
    double v = 0.0;
    if (object != nullptr)
        getFirstNumericValue(*object, v);
    return v;
}

void setNumber(qix::Object* object, double v)
{
    if (qix::Number* number = numberOf(object))
        number->setNumericValue(v);
}

// A new object of the class, read as a number; none when it is not one.
qix::Ref<qix::Object> numberOfClass(qix::Class* c)
{
    qix::Ref<qix::Object> made(c != nullptr ? c->createObject() : nullptr);
    return numberOf(made.get()) != nullptr ? made : qix::Ref<qix::Object>();
}

// --- constant --------------------------------------------------------------------------------------------

const qix::AttributeDeclarations& constantAttributes()
{
    static const qix::AttributeDeclarations attributes = {
        {"friendlyName", "\"Constant\""},
        {"deprecated", "True"},
        {"shaderSourceCode", shadersource::ToolFunction_ConstantFunction},
        {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/ConstantFunction.kglsl\""}};
    return attributes;
}

const std::vector<TypedFunctionMember>& constantMembers()
{
    static const std::vector<TypedFunctionMember> members = {{.type = "output", .name = "value"}};
    return members;
}

qix::Object* makeConstantFunction()
{
    return new ConstantFunction();
}

const FunctionFamilyClassGenerator::Family& constantFamily()
{
    static const FunctionFamilyClassGenerator::Family family{"Function({input=input,output=output})",
                                                             &makeConstantFunction,
                                                             &ConstantFunction::getStaticClass,
                                                             constantAttributes(),
                                                             constantMembers(),
                                                             &ConstantFunction::getTypedMember};
    return family;
}

// --- parametric ------------------------------------------------------------------------------------------

const qix::AttributeDeclarations& parametersAttributes()
{
    static const qix::AttributeDeclarations attributes = {
        {"shaderSourceCode", shadersource::ToolFunction_ParametricScalarFunctionParameters},
        {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/ParametricScalarFunctionParameters.kglsl\""}};
    return attributes;
}

const std::vector<TypedFunctionMember>& parametersMembers()
{
    static const std::vector<TypedFunctionMember> members = {
        {.type = "output", .name = "minimum"},
        {.type = "output", .name = "maximum"},
        {.type = "Boolean", .name = "inverse"},
        {.type = "input", .name = "period"},
        {.type = "Percentage", .name = "offset", .attributes = {{"default", "0.0"}}},
        {.type = "Percentage", .name = "phase", .attributes = {{"default", "0.5"}}},
        {.type = "FunctionWrapMode", .name = "wrapMode", .attributes = {{"default", "\"repeat\""}}},
        {.type = "StrictlyPositiveInteger", .name = "repetitions", .attributes = {{"default", "1"}}}};
    return members;
}

qix::Object* makeParameters()
{
    return new ParametricScalarFunctionParameters();
}

const FunctionFamilyClassGenerator::Family& parametersFamily()
{
    static const FunctionFamilyClassGenerator::Family family{"ParametricScalarFunctionParameters",
                                                             &makeParameters,
                                                             &ParametricScalarFunctionParameters::getStaticClass,
                                                             parametersAttributes(),
                                                             parametersMembers(),
                                                             &ParametricScalarFunctionParameters::getTypedMember};
    return family;
}

const qix::AttributeDeclarations& parametricAttributes()
{
    static const qix::AttributeDeclarations attributes = {
        {"friendlyName", "\"Parametric\""},
        {"mainParameterObject", "\"parameters\""},
        {"shaderSourceCode", shadersource::ToolFunction_ParametricScalarFunction},
        {"shaderSourceCodeOrigin", "\"Plugins/Tool/Function/ParametricScalarFunction.kglsl\""}};
    return attributes;
}

const std::vector<TypedFunctionMember>& parametricMembers()
{
    static const std::vector<TypedFunctionMember> members = {
        {.type = "OwnedPointer(FunctionShape)",
         .name = "shape",
         .attributes = {{"default", "=> 'LinearRampFunctionShape void"},
                        {"propagateChildrenChanges", "True"},
                        {"displayValueInParameters", "\"False\""}}},
        {.type = "ParametricScalarFunctionParameters({input=input,output=output})", .name = "parameters"}};
    return members;
}

qix::Object* makeParametricScalarFunction()
{
    return new ParametricScalarFunction();
}

const FunctionFamilyClassGenerator::Family& parametricFamily()
{
    static const FunctionFamilyClassGenerator::Family family{"ScalarFunction({input=input,output=output})",
                                                             &makeParametricScalarFunction,
                                                             &ParametricScalarFunction::getStaticClass,
                                                             parametricAttributes(),
                                                             parametricMembers(),
                                                             &ParametricScalarFunction::getTypedMember};
    return family;
}
} // namespace

bool haveSameClasses(const Function& a, const qix::Object& b)
{
    const auto* other = qix::Object::castTo<Function>(&b);
    return other != nullptr && a.getInputClass() != nullptr && a.getOutputClass() != nullptr
           && other->getInputClass() == a.getInputClass() && other->getOutputClass() == a.getOutputClass();
}

KeyframeFunction* asKeyframeTarget(const Function& function, const qix::Object& target, bool sameOutput)
{
    auto* keys = qix::Object::castTo<KeyframeFunction>(const_cast<qix::Object*>(&target));
    if (keys == nullptr || function.getInputClass() == nullptr || keys->getInputClass() != function.getInputClass())
        return nullptr;
    if (sameOutput && keys->getOutputClass() != function.getOutputClass())
        return nullptr;
    return keys->getOutputClass() != nullptr ? keys : nullptr;
}

// --- family generator ------------------------------------------------------------------------------------

qix::TemplateGeneratedClass* FunctionFamilyClassGenerator::createClass()
{
    return new TypedFunctionClass(family.base, family.factory, family.plainClass, family.attributes, family.members,
                                  family.access);
}

void FunctionFamilyClassGenerator::declareParameters(qix::ExecutionContext& /*context*/)
{
    declareParameter("input", "Object");
    if (!family.inputOnly)
        declareParameter("output", "Object");
}

// --- constant --------------------------------------------------------------------------------------------

void ConstantFunction::setClass(qix::Class* classObject)
{
    Function::setClass(classObject);
    qix::Class* output = getOutputClass();
    if (output != nullptr && !output->isAbstract())
        value.createIfEmpty(output, this);
}

bool ConstantFunction::compute(double /*x*/, qix::Object& output) const
{
    if (value.get() == nullptr)
        return false;
    convertValue(*value.get(), output);
    return true;
}

bool ConstantFunction::computeScalar(double /*x*/, double& y) const
{
    // A constant that is not a number has no numeric value.
    return value.get() != nullptr && getFirstNumericValue(*value.get(), y);
}

bool ConstantFunction::getOutputRange(double& minimum, double& maximum) const
{
    double v = 0.0;
    if (!computeScalar(0.0, v))
        return false;
    minimum = v;
    maximum = v;
    return true;
}

bool ConstantFunction::canAssignTo(const qix::Object& target) const
{
    return Function::canAssignTo(target) || asKeyframeTarget(*this, target, true) != nullptr;
}

void ConstantFunction::assignTo(qix::Object& target) const
{
    KeyframeFunction* keys = asKeyframeTarget(*this, target, true);
    if (keys == nullptr || value.get() == nullptr)
    {
        Function::assignTo(target);
        return;
    }
    keys->keyframes.clear(false);
    keys->clearSortedIndex();
    keys->addKeyframe(0.0, *value.get(), true, true);
}

bool ConstantFunction::canConvertFrom(const qix::Object& source) const
{
    return haveSameClasses(*this, source);
}

void ConstantFunction::convertFrom(const qix::Object& source)
{
    const auto* function = castTo<Function>(&source);
    if (function != nullptr && value.get() != nullptr)
        function->compute(0.0, *value.get());
}

qix::Object* ConstantFunction::getTypedMember(qix::Object& instance, int member)
{
    auto* function = dynamic_cast<ConstantFunction*>(&instance);
    return function != nullptr && member == 0 ? function->value.get() : nullptr;
}

qix::ClassGenerator* ConstantFunction::createGenerator()
{
    return new FunctionFamilyClassGenerator(constantFamily());
}

// --- wrap modes ------------------------------------------------------------------------------------------

double FunctionWrapMode::apply(int32_t mode, double f)
{
    switch (mode)
    {
        case repeat: return f - std::floor(f);
        case mirroredRepeat: {
            const double h = f * 0.5;
            const double m = (h - std::floor(h)) * 2.0;
            return m <= 1.0 ? m : 2.0 - m;
        }
        default: return std::min(std::max(f, 0.0), 1.0);
    }
}

// --- parameters ------------------------------------------------------------------------------------------

ParametricScalarFunctionParameters::ParametricScalarFunctionParameters() : wrapMode(FunctionWrapMode::repeat)
{
    // Declared only by the typed classes, the fields tell this object of
    // their changes in every class.
    for (qix::Object* field :
         {static_cast<qix::Object*>(&phase), static_cast<qix::Object*>(&offset), static_cast<qix::Object*>(&wrapMode),
          static_cast<qix::Object*>(&repetitions), static_cast<qix::Object*>(&inverse)})
        field->setOwner(this);
}

double ParametricScalarFunctionParameters::getPeriodValue() const
{
    return numericValueOf(period.get());
}

double ParametricScalarFunctionParameters::getMinimumValue() const
{
    return numericValueOf(minimum.get());
}

double ParametricScalarFunctionParameters::getMaximumValue() const
{
    return numericValueOf(maximum.get());
}

void ParametricScalarFunctionParameters::setPeriodValue(double v)
{
    setNumber(period.get(), v);
}

void ParametricScalarFunctionParameters::setMinimumValue(double v)
{
    setNumber(minimum.get(), v);
}

void ParametricScalarFunctionParameters::setMaximumValue(double v)
{
    setNumber(maximum.get(), v);
}

bool ParametricScalarFunctionParameters::computeShapeInput(double x, double& shapeInput) const
{
    const double p = getPeriodValue();
    if (p == 0.0)
        return false;
    double f = static_cast<double>(repetitions.getValue()) * x / p + offset.getValue();
    f = FunctionWrapMode::apply(static_cast<int32_t>(wrapMode.getValue()), f);
    const double ph = phase.getValue();
    if (ph != 0.5)
    {
        if (f < ph)
            f = f * 0.5 / ph;
        else if (ph != 1.0)
            f = 1.0 - (1.0 - f) * 0.5 / (1.0 - ph);
    }
    shapeInput = f;
    return true;
}

double ParametricScalarFunctionParameters::rescaleShapeOutput(double s) const
{
    const double lo = getMinimumValue();
    const double hi = getMaximumValue();
    return inverse.getValue() ? hi + (lo - hi) * s : lo + (hi - lo) * s;
}

void ParametricScalarFunctionParameters::setClass(qix::Class* classObject)
{
    qix::Object::setClass(classObject);
    const qix::Class* own = getClassIfKnown();
    if (own == nullptr)
        return;
    if (qix::Class* input = own->getClassAttribute("input"); input != nullptr && !input->isAbstract())
        period.createIfEmpty(input, this);
    if (qix::Class* output = own->getClassAttribute("output"); output != nullptr && !output->isAbstract())
    {
        minimum.createIfEmpty(output, this);
        maximum.createIfEmpty(output, this);
    }
}

qix::Object* ParametricScalarFunctionParameters::getTypedMember(qix::Object& instance, int member)
{
    auto* p = dynamic_cast<ParametricScalarFunctionParameters*>(&instance);
    if (p == nullptr)
        return nullptr;
    switch (member)
    {
        case 0: return p->minimum.get();
        case 1: return p->maximum.get();
        case 2: return &p->inverse;
        case 3: return p->period.get();
        case 4: return &p->offset;
        case 5: return &p->phase;
        case 6: return &p->wrapMode;
        case 7: return &p->repetitions;
        default: return nullptr;
    }
}

qix::ClassGenerator* ParametricScalarFunctionParameters::createGenerator()
{
    return new FunctionFamilyClassGenerator(parametersFamily());
}

// --- parametric function ---------------------------------------------------------------------------------

ParametricScalarFunction::ParametricScalarFunction()
{
    // Declared only by the typed classes.
    shape.setOwner(this);
    shape.setFlag(PropagateChildrenChanges);
    parameters.setOwner(this);
}

void ParametricScalarFunction::setClass(qix::Class* classObject)
{
    ScalarFunction::setClass(classObject);
    qix::Class* input = getInputClass();
    qix::Class* output = getOutputClass();
    if (input == nullptr || output == nullptr)
        return;
    qix::Class* settings = qix::findClass("ParametricScalarFunctionParameters({input=" + input->getName()
                                          + ", output=" + output->getName() + "})");
    if (settings != nullptr && parameters.getClassIfKnown() != settings)
        parameters.setClass(settings);
}

Element* ParametricScalarFunction::getContentElement() const
{
    return shape.get();
}

void ParametricScalarFunction::declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const
{
    declarator.declare(const_cast<qix::OwnedPointer<FunctionShape>*>(&shape));
    ScalarFunction::declareFriendlyNameDependencies(declarator);
}

juce::String ParametricScalarFunction::getDefaultFriendlyName() const
{
    if (const FunctionShape* s = shape.get())
        return s->getFriendlyName();
    return ScalarFunction::getDefaultFriendlyName();
}

bool ParametricScalarFunction::getInputRange(double& begin, double& end) const
{
    if (parameters.wrapMode.getValue() == FunctionWrapMode::clamp)
        return getDisplayedInputRange(begin, end);
    const qix::Ref<qix::Object> made = numberOfClass(getInputClass());
    const qix::Number* number = numberOf(made.get());
    begin = number != nullptr ? number->getMinimum() : qix::Number::lowest;
    end = number != nullptr ? number->getMaximum() : qix::Number::largest;
    return true;
}

bool ParametricScalarFunction::getDisplayedInputRange(double& begin, double& end) const
{
    begin = 0.0;
    end = parameters.getPeriodValue();
    return true;
}

bool ParametricScalarFunction::computeScalar(double x, double& y) const
{
    const FunctionShape* s = shape.get();
    double f = 0.0;
    if (s == nullptr || !parameters.computeShapeInput(x, f))
        return false;
    y = parameters.rescaleShapeOutput(s->evaluate(f));
    return true;
}

bool ParametricScalarFunction::getOutputRange(double& minimumValue, double& maximumValue) const
{
    double lo = parameters.getMinimumValue();
    double hi = parameters.getMaximumValue();
    if (lo > hi)
        std::swap(lo, hi);
    if (const FunctionShape* s = shape.get())
    {
        double a = 0.0;
        double b = 1.0;
        s->getValueRange(a, b);
        lo = a + (b - a) * lo;
        hi = a + (b - a) * hi;
    }
    minimumValue = lo;
    maximumValue = hi;
    return true;
}

bool ParametricScalarFunction::canAssignTo(const qix::Object& target) const
{
    return asKeyframeTarget(*this, target, false) != nullptr || ScalarFunction::canAssignTo(target);
}

void ParametricScalarFunction::assignTo(qix::Object& target) const
{
    KeyframeFunction* keys = asKeyframeTarget(*this, target, false);
    if (keys == nullptr || parameters.getMinimum() == nullptr || parameters.getMaximum() == nullptr)
    {
        ScalarFunction::assignTo(target);
        return;
    }
    keys->keyframes.clear(false);
    keys->clearSortedIndex();
    keys->addKeyframe(0.0, *parameters.getMinimum(), true, true);
    keys->addKeyframe(parameters.getPeriodValue(), *parameters.getMaximum(), true, true);
}

bool ParametricScalarFunction::canConvertFrom(const qix::Object& source) const
{
    return haveSameClasses(*this, source);
}

void ParametricScalarFunction::convertFrom(const qix::Object& source)
{
    const auto* function = castTo<Function>(&source);
    if (function == nullptr)
        return;
    double lo = 0.0;
    double hi = 0.0;
    if (function->getDisplayedInputRange(lo, hi) && hi > lo)
        parameters.setPeriodValue(hi - lo);
    else
    {
        const qix::Ref<qix::Object> input = numberOfClass(getInputClass());
        parameters.setPeriodValue(input.get() != nullptr ? numberOf(input.get())->getDefaultLargeValue() : 1.0);
    }
    lo = 0.0;
    hi = 0.0;
    if (function->getOutputRange(lo, hi) && hi > lo)
    {
        parameters.setMinimumValue(lo);
        parameters.setMaximumValue(hi);
    }
    else
    {
        const qix::Ref<qix::Object> output = numberOfClass(getOutputClass());
        const qix::Number* number = numberOf(output.get());
        parameters.setMinimumValue(number != nullptr ? number->getDefaultSmallValue() : 0.0);
        parameters.setMaximumValue(number != nullptr ? number->getDefaultLargeValue() : 1.0);
    }
    parameters.wrapMode.setValue(FunctionWrapMode::repeat);
}

qix::Object* ParametricScalarFunction::getTypedMember(qix::Object& instance, int member)
{
    auto* function = dynamic_cast<ParametricScalarFunction*>(&instance);
    if (function == nullptr)
        return nullptr;
    switch (member)
    {
        case 0: return &function->shape;
        case 1: return &function->parameters;
        default: return nullptr;
    }
}

qix::ClassGenerator* ParametricScalarFunction::createGenerator()
{
    return new FunctionFamilyClassGenerator(parametricFamily());
}
} // namespace kavel
