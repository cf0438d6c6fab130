#include <Plugins/Tool/Animation/FunctionCue.h>

#include <Plugins/Tool/Function/ScalarFunctions.h>
#include <Plugins/Tool/Link/Target/LinkTargets.h>

#include <KavelSDK/Engine/RenderingService.h>

#include <qix/core/ScopedAssignment.h>
#include <qix/core/VariableDependencies.h>
#include <qix/state/TransactionBuilder.h>
#include <qix/values/Number.h>
#include <qix/values/SuccessStatus.h>

#include <algorithm>
#include <cmath>

namespace kavel
{
namespace
{
// The class expression of the member "function" of "FunctionCue(X)".
constexpr const char* functionClassText = "OwnedPointer(Function({input=Seconds,output=value}))";

// Evaluating at the very end would give the start of a next period.
constexpr double endMargin = 1e-9;

class FunctionCueGeneratedClass : public qix::TemplateGeneratedClass
{
public:
    qix::Class* getBaseClass() override { return resolveClassExpression("FunctionCue"); }
    bool isAbstract() const override { return false; }
    qix::Object* createInstance() const override { return new FunctionCue(); }

    void declareClassAttributes(qix::ExecutionContext& context) override
    {
        setAttribute(context, "friendlyName", parseDeclarationLiteral(context, "\"Function Cue\"", "friendlyName"));
        TemplateGeneratedClass::declareClassAttributes(context);
    }

    void declareVariables(qix::ExecutionContext& context) override
    {
        declareVariable(context, functionClassText, "function", false, {});
    }

    qix::Object* getVariable(qix::Object* instance, int index) const override
    {
        if (index == getNumVariables() - 1)
        {
            auto* cue = dynamic_cast<FunctionCue*>(instance);
            return cue != nullptr ? &cue->function : nullptr;
        }
        return Class::getVariable(instance, index);
    }
};

// The object itself, or one of the objects that hold it.
bool isItselfOrOwnerOf(const qix::Object* candidate, const qix::Object* inner)
{
    for (const qix::Object* o = inner; o != nullptr; o = o->getOwner())
        if (o == candidate)
            return true;
    return false;
}

bool isActiveTarget(const LinkTarget& target)
{
    return target.activation.getValue() == qix::ActivationState::active;
}

// The parameter a target drives, when it drives a parameter.
qix::Object* parameterOf(const LinkTarget* target)
{
    const auto* parameterTarget = dynamic_cast<const ParameterLinkTarget*>(target);
    return parameterTarget != nullptr ? parameterTarget->target.get() : nullptr;
}

const ParametricScalarFunction* asParametric(const Function* function)
{
    return dynamic_cast<const ParametricScalarFunction*>(function);
}
} // namespace

qix::TemplateGeneratedClass* FunctionCueClassGenerator::createClass()
{
    return new FunctionCueGeneratedClass();
}

void FunctionCueClassGenerator::declareParameters(qix::ExecutionContext& /*context*/)
{
    declareParameter("value", "Object");
}

qix::ClassGenerator* FunctionCue::createGenerator()
{
    return new FunctionCueClassGenerator();
}

FunctionCue::FunctionCue()
{
    function.setOwner(this);
    value.setOwner(this);
    transport.length.setValue(1.0, false);
}

void FunctionCue::setClass(qix::Class* classObject)
{
    Cue::setClass(classObject);
    // The pointer takes the class the generated class declares for it.
    const qix::Class* own = getClassIfKnown();
    const qix::VariableSignature* declaration = own != nullptr ? own->findVariableDeclaration("function") : nullptr;
    if (declaration != nullptr && declaration->declaredClass != nullptr)
        function.setClass(declaration->declaredClass);
}

Function* FunctionCue::getFunction() const
{
    return dynamic_cast<Function*>(function.get());
}

qix::Class* FunctionCue::getValueClass() const
{
    const Function* f = getFunction();
    qix::Class* output = f != nullptr ? f->getOutputClass() : nullptr;
    return output != nullptr ? output : qix::Object::getStaticClass();
}

double FunctionCue::computeLength() const
{
    const Function* f = getFunction();
    if (f == nullptr)
        return 0.0;
    if (const ParametricScalarFunction* parametric = asParametric(f))
        return parametric->parameters.getPeriodValue();
    double begin = 0.0;
    double end = 0.0;
    return f->getInputRange(begin, end) ? end : 0.0;
}

void FunctionCue::getAnimatedElements(qix::ObjectSelection& selection) const
{
    for (int i = 0; i < targets.size(); ++i)
        if (qix::Object* parameter = parameterOf(targets[i]))
            selection.add(parameter, false, true);
}

bool FunctionCue::animates(const qix::Object* object, bool deep, qix::VariableDependenciesDeclarator& declarator) const
{
    declarator.declare(const_cast<qix::OwnedVector<LinkTarget>*>(&targets));
    for (int i = 0; i < targets.size(); ++i)
    {
        auto* parameterTarget = dynamic_cast<ParameterLinkTarget*>(targets[i]);
        if (parameterTarget == nullptr)
            continue;
        declarator.declare(&parameterTarget->target);
        const qix::Object* parameter = parameterTarget->target.get();
        if (parameter != nullptr && object != nullptr
            && (deep ? isItselfOrOwnerOf(object, parameter) : object == parameter))
            return true;
    }
    return false;
}

qix::Object* FunctionCue::getAnimationFunction(const qix::Object* animated) const
{
    if (animated == nullptr)
        return nullptr;
    for (int i = 0; i < targets.size(); ++i)
        if (parameterOf(targets[i]) == animated)
            return function.get();
    return nullptr;
}

void FunctionCue::applyTransport(int64_t /*state*/, double position, int /*frameNumber*/)
{
    const Function* f = getFunction();
    if (f == nullptr || targets.size() == 0)
        return;
    qix::Class* valueClass = getValueClass();
    if (value.get() == nullptr || value.get()->getClass() != valueClass)
    {
        if (valueClass == nullptr || valueClass->isAbstract())
            return;
        value.set(valueClass->createObject(nullptr), true);
    }
    qix::Object* held = value.get();
    if (held == nullptr)
        return;
    // A cue without length would evaluate before its start, which no
    // function of Seconds takes: it evaluates at 0.
    const double input = std::max(0.0, std::min(position, transport.length.getValue() - endMargin));
    if (!f->compute(input, *held))
        return;
    for (int i = 0; i < targets.size(); ++i)
        if (LinkTarget* target = targets[i]; target != nullptr && isActiveTarget(*target))
            target->apply(*held);
}

void FunctionCue::update(const FrameInformation& frame)
{
    Cue::update(frame);
    const double length = computeLength();
    if (transport.length.getValue() == length)
        return;
    const qix::ScopedVolatileTransaction volatileEdit(&transport);
    transport.length.setValue(length, true);
}

bool FunctionCue::onPreload()
{
    savedLength = transport.length.getValue();
    return Cue::onPreload();
}

void FunctionCue::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (origin == &transport.length && isRenderingServiceThread())
    {
        const double previous = savedLength;
        const double length = transport.length.getValue();
        if (!hasFlag(qix::Object::BeingAssigned) && previous != 0.0 && length != 0.0 && length != CueTransport::endless
            && length != previous)
        {
            const double position = transport.position.getValue();
            const double moved = std::abs(position - previous) < 0.01 ? length : position / previous * length;
            const qix::ScopedAssignment rescaling(*this);
            transport.position.setValue(std::clamp(moved, 0.0, length), true);
        }
        savedLength = length;
    }
    Cue::variableChanged(variable, origin);
}

bool FunctionCue::checkValidity(qix::SuccessStatus& result)
{
    if (!Cue::checkValidity(result))
        return false;
    if (getFunction() == nullptr)
    {
        result.setError("Missing function in cue");
        return false;
    }
    if (!checkTargets(targets, "Cue", result, getValueClass()))
        return false;
    if (transport.length.getValue() == 0.0)
    {
        result.setWarning("function cue as no length");
        return false;
    }
    return true;
}

juce::String FunctionCue::getDefaultFriendlyName() const
{
    const Function* f = getFunction();
    juce::String head = parameters.looping.getValue() ? juce::String("Loop")
                        : f != nullptr                ? f->getFriendlyName()
                                                      : juce::String("Animation");
    if (const ParametricScalarFunction* parametric = asParametric(f);
        parametric != nullptr && parametric->getOutputClass() == qix::Percentage::getStaticClass()
        && head == "Linear Ramp" && parametric->parameters.repetitions.getValue() == 1)
    {
        const double minimum = parametric->parameters.getMinimumValue();
        const double maximum = parametric->parameters.getMaximumValue();
        if (minimum == 0.0 && maximum == 1.0)
            head = "Fade In";
        else if (minimum == 1.0 && maximum == 0.0)
            head = "Fade Out";
    }
    const juce::String tail =
        targets.size() == 1 && targets[0] != nullptr ? targets[0]->getFriendlyName() : juce::String("Multi-target");
    return head + " " + tail;
}

void FunctionCue::declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const
{
    declarator.declare(const_cast<qix::OwnedVector<LinkTarget>*>(&targets));
    if (targets.size() == 1 && targets[0] != nullptr)
        targets[0]->declareFriendlyNameDependencies(declarator);
    declarator.declare(const_cast<qix::ObjectOwnedPointer*>(&function));
    if (const Function* f = getFunction())
        f->declareFriendlyNameDependencies(declarator);
    if (const ParametricScalarFunction* parametric = asParametric(getFunction()))
    {
        if (qix::Object* minimum = parametric->parameters.getMinimum())
            declarator.declare(minimum);
        if (qix::Object* maximum = parametric->parameters.getMaximum())
            declarator.declare(maximum);
        declarator.declare(const_cast<qix::StrictlyPositiveInteger*>(&parametric->parameters.repetitions));
    }
    declarator.declare(const_cast<qix::Boolean*>(&parameters.looping));
    Cue::declareFriendlyNameDependencies(declarator);
}

const Canvas* FunctionCue::getCanvas(const qix::Object* child) const
{
    if (child != nullptr && isItselfOrOwnerOf(&function, child))
        for (int i = 0; i < targets.size(); ++i)
            if (const LinkTarget* target = targets[i]; target != nullptr && isActiveTarget(*target))
                if (qix::Object* parameter = parameterOf(target))
                    return &CanvasProvider::findCanvas(parameter);
    return DefaultCanvasProvider<Cue>::getCanvas(child);
}
} // namespace kavel
