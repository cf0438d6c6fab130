#include <Plugins/Tool/Parameter/ParameterCurve.h>

#include <KavelSDK/Tool/Function/BufferScalarFunction.h>
#include <KavelSDK/Type/VectorMath.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/VariableDependencies.h>
#include <qix/values/Number.h>
#include <qix/values/SuccessStatus.h>

namespace kavel
{
namespace
{
// The classes "ParameterCurve(X)": concrete curves whose last member,
// "values", is the recorded history as a function to X.
class ParameterCurveClassGenerator : public qix::TemplateClassGenerator
{
public:
    class ParameterCurveClass : public qix::TemplateGeneratedClass
    {
    public:
        qix::Class* getBaseClass() override { return resolveClassExpression("ParameterCurve"); }
        qix::Object* createInstance() const override { return new ParameterCurve(); }

        void declareVariables(qix::ExecutionContext& context) override
        {
            declareVariable(context, parameterCurveValuesClassText("value"), "values", true, {});
        }

        qix::Object* getVariable(qix::Object* instance, int index) const override
        {
            if (index == getNumVariables() - 1)
            {
                auto* curve = dynamic_cast<ParameterCurve*>(instance);
                return curve != nullptr ? curve->getValues() : nullptr;
            }
            return Class::getVariable(instance, index);
        }
    };

    qix::TemplateGeneratedClass* createClass() override { return new ParameterCurveClass(); }
    void declareParameters(qix::ExecutionContext& /*context*/) override { declareParameter("value", "Object"); }
};
} // namespace

juce::String parameterCurveValuesClassText(const juce::String& valueClassText)
{
    return "OwnedBufferScalarFunction({input=PositiveInteger,output=" + valueClassText + "})";
}

qix::ClassGenerator* ParameterCurve::createGenerator()
{
    return new ParameterCurveClassGenerator();
}

void ParameterCurve::setClass(qix::Class* classObject)
{
    Tool::setClass(classObject);
    const qix::Class* own = getClassIfKnown();
    const qix::Class* valueClass = own != nullptr ? own->getClassAttribute("value") : nullptr;
    qix::Class* valuesClass =
        qix::findClass(parameterCurveValuesClassText(valueClass != nullptr ? valueClass->getName() : "Real"));
    if (values.get() != nullptr || valuesClass == nullptr || valuesClass->isAbstract())
        return;
    values.createIfEmpty(valuesClass, this);
}

OwnedBufferScalarFunction* ParameterCurve::getValuesFunction() const noexcept
{
    return castTo<OwnedBufferScalarFunction>(values.get());
}

void ParameterCurve::writeHistory()
{
    if (OwnedBufferScalarFunction* function = getValuesFunction())
        copyDequeToBuffer(history, function->values);
}

void ParameterCurve::writeRange()
{
    if (OwnedBufferScalarFunction* function = getValuesFunction())
        function->setRange(0.0, static_cast<double>(function->values.getNumElements()) - 1.0);
}

void ParameterCurve::dropOldest()
{
    const auto limit = static_cast<size_t>(historySize.getValue());
    while (history.size() > limit)
        history.pop_front();
}

void ParameterCurve::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &target)
        updateObservedTarget();
    else if (variable == &historySize && isActive())
    {
        dropOldest();
        writeHistory();
        writeRange();
    }
    Tool::variableChanged(variable, origin);
}

void ParameterCurve::declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const
{
    declarator.declare(const_cast<qix::ObjectWeakPointer*>(&target));
    Tool::declareFriendlyNameDependencies(declarator);
}

void ParameterCurve::update(const FrameInformation& frame)
{
    Tool::update(frame);
    if (!updateOnlyChanges.getValue() || changedSinceUpdate)
    {
        if (const qix::Object* observed = target.get())
        {
            // A target that is no number records nothing.
            if (const auto* number = dynamic_cast<const qix::Number*>(observed))
            {
                if (historySize.getValue() != 0)
                    history.push_back(number->getNumericValue());
                dropOldest();
            }
        }
        else
            history.clear();
        writeHistory();
        changedSinceUpdate = false;
    }
    writeRange();
}

bool ParameterCurve::checkValidity(qix::SuccessStatus& result)
{
    if (!Tool::checkValidity(result))
        return false;
    if (target.get() == nullptr)
    {
        result.setError("No target");
        return false;
    }
    return true;
}

juce::String ParameterCurve::getDefaultFriendlyName() const
{
    const qix::Object* observed = target.get();
    return (observed != nullptr ? observed->getFriendlyName() : juce::String("<detached>")) + " Curve";
}

bool ParameterCurve::onActivate()
{
    updateObservedTarget();
    return true;
}

void ParameterCurve::targetChanged()
{
    if (isActive())
        changedSinceUpdate = true;
}
} // namespace kavel
