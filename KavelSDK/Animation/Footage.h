#pragma once

#include <KavelSDK/Animation/CuePlayParameters.h>
#include <KavelSDK/Animation/CueTransport.h>
#include <KavelSDK/Tool/Function/FunctionShape.h>

#include <qix/containers/ObjectOption.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Real.h>
#include <qix/values/SuccessStatus.h>

#include <set>

namespace kavel
{
class CueTransportLookAhead;
class ElementAutomationTarget;

// A time inside a span of the given length: 0 before it, the length after it.
inline double clampToSpan(double t, double length)
{
    return t < 0.0 ? 0.0 : (t > length ? length : t);
}

// One fade: how long it takes and the curve it follows.
class OpacityEaseParameters : public qix::Object
{
public:
    qix::Seconds length{1.0};
    qix::OwnedPointer<FunctionShape> shape;

    // The fade's level x seconds after its start, from 0 to 1: 0 before, 1
    // from its end on.
    double evaluate(double x) const;

    QIX_CLASS(OpacityEaseParameters, Object,
              .members = {{QIX_MEMBER(length), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(shape), .attributes = {{"default", "=> 'LinearRampFunctionShape void"},
                                                             {"propagateChildrenChanges", "True"},
                                                             {"advanced", "True"}}}})
};

// How footage fades an element in and out over its span, between a minimum
// and a maximum intensity.
class FootageIntensity : public qix::Object
{
public:
    qix::Boolean automateIntensity{true};
    qix::Option<OpacityEaseParameters> fadeIn;
    qix::Option<OpacityEaseParameters> fadeOut;
    qix::Percentage minimum;
    qix::Percentage maximum{1.0};

    // The intensity at local time t of a span of length L.
    double compute(double t, double length) const;
    // The times at which the intensity's course bends.
    void collectKeyTimes(double length, std::set<double>& times) const;

    // Older documents called the maximum "level".
    qix::Object* getVariableByName(const juce::String& name) const override;
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;

    QIX_CLASS(FootageIntensity, Object,
              .members = {{QIX_MEMBER(automateIntensity), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(fadeIn)},
                          {QIX_MEMBER(fadeOut)},
                          {QIX_MEMBER(minimum), .attributes = {{"default", "0.0"}}},
                          {QIX_MEMBER(maximum), .attributes = {{"default", "1.0"}}}})
};

// When footage loads, activates, deactivates and unloads an element: the
// span's own edges, and windows before it (preload) and after it (unload)
// during which the element stays loaded.
class FootageActivation : public qix::Object
{
public:
    FootageActivation();

    qix::Boolean automateActivation{true};
    qix::Option<qix::Seconds> preload;
    qix::Option<qix::Seconds> unload;
    qix::Boolean activate{true};
    qix::Boolean deactivate{true};

    // The windows' lengths while they count, else 0.
    double getPreloadWindow() const;
    double getUnloadWindow() const;
    // Writes the loading and activation states of the phase at local time t
    // of a span of length L; each writes only on change.
    void compute(int64_t phase, double t, double length, qix::ActivationState& loadingState,
                 qix::ActivationState& activationState) const;

    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;

    QIX_CLASS(FootageActivation, Object,
              .members = {{QIX_MEMBER(automateActivation), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(preload), .attributes = {{"default", "{enabled=False, value=1.0}"}}},
                          {QIX_MEMBER(unload), .attributes = {{"default", "{enabled=False, value=1.0}"}}},
                          {QIX_MEMBER(activate), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(deactivate), .attributes = {{"default", "True"}}}})
};

// How footage moves the transport of what it plays while the span runs: the
// cue play parameters seen as a map from local time to transport position,
// through an easing shape, over the length of the driven transport.
class FootagePosition : public CuePlayParameters
{
public:
    ~FootagePosition() override;

    qix::OwnedPointer<FunctionShape> shape;
    qix::WeakPointer<CueTransport> targetTransport;

    // The time the content takes to play once (there and back for the
    // ping-pongs); 0 when it does not move, `CueTransport::endless` for
    // content without an end.
    double getNaturalLength() const;
    // How far the play has come at local time t, from 0 to 1.
    double getPhase(double t) const;
    // The transport position at local time t of a span of length L.
    double compute(double t, double length) const;
    // The transport's speed relative to the span's, signed by the direction.
    double getSpeedFactor(double t, double length) const;
    // The times at which the position's course bends or wraps.
    void collectKeyTimes(double length, std::set<double>& times) const;
    // Whether the length of what plays this footage may be set by hand.
    bool isLengthFree() const;

    // Older documents called the offset "shift".
    qix::Object* getVariableByName(const juce::String& name) const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    void objectChanged(qix::Object* observed, qix::Object* origin) override;
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;
    bool isVariableVisible(const qix::Object* variable) const override;

    QIX_CLASS(FootagePosition, CuePlayParameters,
              .members = {{QIX_MEMBER(shape), .attributes = {{"default", "=> 'LinearRampFunctionShape void"},
                                                             {"propagateChildrenChanges", "True"},
                                                             {"advanced", "True"}}},
                          {QIX_MEMBER(targetTransport), .readOnly = true}})
};

// How one element plays during a span of time: its loading and activation,
// its intensity and its own transport. Stateless: what it writes depends only
// on the local time, the span's length and the phase.
class Footage : public qix::Object
{
public:
    FootagePosition position;
    FootageIntensity intensity;
    FootageActivation activation;

    // Writes what the footage automates of the target, each only when the
    // target has it.
    void apply(double t, double length, int64_t phase, CueTransportLookAhead* lookAhead,
               const ElementAutomationTarget& target, int frameNumber);
    // Cuts the footage at local time t: this part keeps what comes before,
    // `second` (a copy) takes what comes after.
    void split(double t, double length, Footage& second);
    // The automation target among the owners, or none.
    ElementAutomationTarget* findTarget() const;

    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;
    bool isVariableVisible(const qix::Object* variable) const override;

    QIX_CLASS(Footage, Object, .members = {{QIX_MEMBER(position)}, {QIX_MEMBER(intensity)}, {QIX_MEMBER(activation)}})
};
} // namespace kavel
