#pragma once

#include <KavelSDK/Element/Tool.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/VariableHolder.h>
#include <qix/runtime/Attachable.h>
#include <qix/values/Number.h>
#include <qix/values/Integer.h>

#include <deque>

namespace kavel
{
class OwnedBufferScalarFunction;

// Records the last values of a number of the document, its target: once
// per update, or with updateOnlyChanges only in the updates after the
// target changed. It keeps at most historySize values, oldest first.
class ParameterCurve : public Tool, public qix::Attachable
{
public:
    qix::PositiveInteger historySize{256};
    qix::Boolean updateOnlyChanges;
    // The history as a function from an index to a value, "values" of the
    // classes "ParameterCurve(X)": a buffer function of X (of Real for a
    // class that names no X), made with the curve's class. Each update
    // copies the history into its samples and sets its input range to run
    // from 0 to the last sample's index (−1 without samples).
    qix::Object* getValues() const noexcept { return values.get(); }
    OwnedBufferScalarFunction* getValuesFunction() const noexcept;

    // The values recorded, oldest first.
    const std::deque<double>& getHistory() const noexcept { return history; }

    // Gives `values` an object of its declared class.
    void setClass(qix::Class* classObject) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const override;
    void update(const FrameInformation& frame) override;
    // "No target" while not attached to a live target.
    bool checkValidity(qix::SuccessStatus& result) override;
    // The target's friendly name + " Curve", "<detached> Curve" without one.
    juce::String getDefaultFriendlyName() const override;
    // Attaches to the target.
    bool onActivate() override;
    // Marks a change of the target, once the curve was activated.
    void targetChanged() override;

private:
    qix::VariableHolder values;
    std::deque<double> history;
    bool changedSinceUpdate = false;

    void dropOldest();
    void writeHistory();
    void writeRange();

    static qix::ClassGenerator* createGenerator();

    QIX_CLASS(ParameterCurve, Tool, .abstract = true,
              .members = {{.name = "target",
                           .member = static_cast<qix::ObjectWeakPointer ParameterCurve::*>(&ParameterCurve::target),
                           .type = "ObjectWeakPointer"},
                          {QIX_MEMBER(historySize), .attributes = {{"default", "256"}}},
                          {QIX_MEMBER(updateOnlyChanges), .attributes = {{"default", "False"}}}},
              .templates = {{.name = "ParameterCurve", .create = &createGenerator}})
};

// The class text of the values function of the curves of the value class's text.
juce::String parameterCurveValuesClassText(const juce::String& valueClassText);
} // namespace kavel
