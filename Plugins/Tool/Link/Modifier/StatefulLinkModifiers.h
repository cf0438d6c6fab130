#pragma once

#include <KavelSDK/Tool/Link.h>
#include <KavelSDK/Type/ObjectAndSpeed.h>

#include <qix/containers/ObjectOption.h>
#include <qix/values/Real.h>

#include <optional>

namespace kavel
{
// A modifier whose output depends on time and on what it saw before. Its
// time step is the delta time of its rendering context's frame; a frame of
// no time leaves the output and the modifier's state as they were. While
// active it runs its link at every frame, so that its output keeps moving
// without new inputs.
class DynamicLinkModifier : public LinkModifier
{
public:
    DynamicLinkModifier();

    // When enabled, an input that jumps by more than the value moves the
    // output by the same jump, past the computation.
    qix::Option<qix::PositiveReal> bypassModifierAboveDelta;

    // Numbers only; the output is of the input's class.
    bool acceptsInputClass(const qix::Class* inputClass) override;
    qix::Class* getOutputClass(qix::Class* inputClass) override { return inputClass; }
    bool process(const qix::Object& input, const qix::Object* previousInput, qix::ObjectOwnedPointer& output) override;

    // The new output for the input x, from the previous input and the
    // current output (none when there is none) after dt seconds.
    virtual double computeDynamic(double x, std::optional<double> previous, std::optional<double> current,
                                  double dt) = 0;

    void update(const FrameInformation& frame) override;

protected:
    // The delta time of the frame the modifier is evaluated in; 0 outside a rendering context.
    double getDeltaTime() const;

    QIX_CLASS(DynamicLinkModifier, LinkModifier, .abstract = true,
              .members = {{QIX_MEMBER(bypassModifierAboveDelta), .type = "Option(PositiveReal)",
                           .attributes = {{"default", "{enabled = False, value = 1.0}"}}}})
};

// The change of the input per second, times `gain`; 0 at the first evaluation.
class DerivativeLinkModifier : public DynamicLinkModifier
{
public:
    qix::Real gain{1.0};

    qix::Class* getOutputClass(qix::Class* inputClass) override;
    double computeDynamic(double x, std::optional<double> previous, std::optional<double> current, double dt) override;

    QIX_CLASS(DerivativeLinkModifier, DynamicLinkModifier, .attributes = {{"mainValue", "\"gain\""}},
              .members = {{QIX_MEMBER(gain), .attributes = {{"default", "1"}}}})
};

// Moves the output toward the input by the fraction dt × speed of the way
// (all of it once that reaches 1), rising at `positiveSpeed` and falling at
// `negativeSpeed`.
class SmoothLinkModifier : public DynamicLinkModifier
{
public:
    qix::Real positiveSpeed{1.0};
    qix::Real negativeSpeed{1.0};

    double computeDynamic(double x, std::optional<double> previous, std::optional<double> current, double dt) override;

    QIX_CLASS(SmoothLinkModifier, DynamicLinkModifier,
              .attributes = {{"mainValue", "\"positiveSpeed\""}, {"secondValue", "\"negativeSpeed\""}},
              .members = {{QIX_MEMBER(positiveSpeed), .attributes = {{"default", "1"}}},
                          {QIX_MEMBER(negativeSpeed), .attributes = {{"default", "1"}}}})
};

// A spring toward the input: a velocity that adapts to the distance times
// `speed` at the rate `adaptationSpeed`, added to the output at each frame.
class BounceLinkModifier : public DynamicLinkModifier
{
public:
    qix::Real speed{1.0};
    qix::Real adaptationSpeed{10.0};

    double computeDynamic(double x, std::optional<double> previous, std::optional<double> current, double dt) override;

    double getVelocity() const noexcept { return velocity; }

private:
    double velocity = 0.0;

    QIX_CLASS(BounceLinkModifier, DynamicLinkModifier,
              .attributes = {{"mainValue", "\"speed\""}, {"secondValue", "\"adaptationSpeed\""}},
              .members = {{QIX_MEMBER(speed), .attributes = {{"default", "1"}}},
                          {QIX_MEMBER(adaptationSpeed), .attributes = {{"default", "10"}}}})
};

// Follows the input with a speed that grows by `acceleration` per second up
// to `maxSpeed` and brakes near the input; `currentSpeed` shows the speed.
class InertiaLinkModifier : public DynamicLinkModifier
{
public:
    qix::Real maxSpeed{1.0};
    qix::PositiveReal acceleration{1.0};
    qix::Real currentSpeed;

    double computeDynamic(double x, std::optional<double> previous, std::optional<double> current, double dt) override;

    double getPosition() const noexcept { return position; }

private:
    double position = 0.0;

    QIX_CLASS(InertiaLinkModifier, DynamicLinkModifier,
              .attributes = {{"mainValue", "\"acceleration\""},
                             {"secondValue", "\"maxSpeed\""},
                             {"thirdValue", "\"currentSpeed\""}},
              .members = {{QIX_MEMBER(maxSpeed), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(acceleration), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(currentSpeed), .readOnly = true}})
};

// Projects the input ahead by its last change (or the fixed `speed` when
// enabled) times `extrapolationDuration`, scaled by the smoothed frame time
// when `useDeltaTime` is set.
class ExtrapolateLinkModifier : public DynamicLinkModifier
{
public:
    ExtrapolateLinkModifier();

    qix::Option<qix::Real> speed;
    qix::Boolean useDeltaTime;
    qix::Real smoothedDeltaTime;
    qix::PositiveReal extrapolationDuration{0.1};
    qix::Option<qix::Percentage> smoothDeltaTime;

    double computeDynamic(double x, std::optional<double> previous, std::optional<double> current, double dt) override;
    // `smoothedDeltaTime` is computed, never edited.
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;

    QIX_CLASS(ExtrapolateLinkModifier, DynamicLinkModifier, .attributes = {{"mainValue", "\"extrapolationDuration\""}},
              .members = {{QIX_MEMBER(speed), .type = "Option(Real)",
                           .attributes = {{"default", "{enabled=False, value=0.0}"}}},
                          {QIX_MEMBER(useDeltaTime), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(smoothedDeltaTime)},
                          {QIX_MEMBER(extrapolationDuration), .attributes = {{"default", "0.1"}}},
                          {QIX_MEMBER(smoothDeltaTime), .type = "Option(Percentage)",
                           .attributes = {{"default", "{enabled=True, value=0.5}"}}}})
};

// Plays values that carry their speed: between samples the output follows
// the last sample's trajectory; a new sample fades from where the previous
// trajectory is to the new one within `smoothingTime` seconds.
class InterpretSpeedLinkModifier : public LinkModifier
{
public:
    qix::Seconds smoothingTime{0.1};

    // Values with speed only; the output is of the input's class.
    bool acceptsInputClass(const qix::Class* inputClass) override;
    qix::Class* getOutputClass(qix::Class* inputClass) override { return inputClass; }
    bool process(const qix::Object& input, const qix::Object* previousInput, qix::ObjectOwnedPointer& output) override;

    // Writes into `target` the blend, by the time elapsed over
    // `smoothingTime`, from the previous trajectory (advanced by the
    // interval between the samples) to the last one.
    void blendTrajectories(double interval, double elapsedTime, const ObjectAndSpeed& previous,
                           const ObjectAndSpeed& last, qix::Object& target) const;

    // Forgets both samples.
    bool onActivate() override;
    void update(const FrameInformation& frame) override;

    bool hasLastSample() const noexcept { return hasSample; }
    bool hasPreviousSampleKept() const noexcept { return hasPreviousSample; }
    double getElapsed() const noexcept { return elapsed; }

private:
    // The samples are kept as copies of the inputs' own class.
    qix::Ref<ObjectAndSpeed> lastSample;
    qix::Ref<ObjectAndSpeed> previousSample;
    bool hasSample = false;
    bool hasPreviousSample = false;
    double elapsed = 0.0;
    double sampleInterval = 0.0;

    QIX_CLASS(InterpretSpeedLinkModifier, LinkModifier, .attributes = {{"mainValue", "\"smoothingTime\""}},
              .members = {{QIX_MEMBER(smoothingTime), .attributes = {{"default", "0.1"}}}})
};
} // namespace kavel
