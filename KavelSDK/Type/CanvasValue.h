#pragma once

#include <qix/values/Enumeration.h>
#include <qix/values/Real.h>
#include <qix/values/Trigger.h>

namespace kavel
{
class Canvas;

// The units a canvas value can be typed or shown in.
class CanvasUnit : public qix::Enumeration
{
public:
    enum : int32_t
    {
        percents = 0,
        pixels = 1,
        meters = 2
    };

    QIX_ENUMERATION(CanvasUnit,
                    .elements = {{"percents", percents, "%"}, {"pixels", pixels, "px"}, {"meters", meters, "m"}})
};

// The graduation of a canvas value shown in pixels or meters (a CanvasUnit
// value): the entry of the unit's table nearest to the magnitude on a
// logarithmic scale, with the subdivisions up to the next entry.
double pickCanvasGraduation(int64_t unit, double magnitude, double& subdivisions);

// A position or length inside a 2D canvas, stored as a fraction of the
// canvas's width or height so that a layout survives a change of resolution.
// An amount typed in a unit is converted with the canvas of the nearest
// canvas provider among the owners; while that canvas cannot tell its extent
// the amount waits and the conversion is retried on the current service.
class CanvasValue : public qix::UnboundedPercentage
{
public:
    static constexpr unsigned maximumResolveAttempts = 100;

    explicit CanvasValue(double initialValue = 0.0);

    // The canvas's extent in the unit (a CanvasUnit value); 100 for percents.
    virtual float getCanvasExtent(const Canvas& canvas, int64_t unit) const = 0;

    // Sets the fraction (limited by clamp) and ends any waiting conversion.
    void setValue(double fraction, bool notify) override;
    void setValueInUnit(double amount, int64_t unit);
    void resolve();
    // The fraction, after a last conversion attempt when one is waiting.
    double getResolvedValue();
    // The engine's current canvas unit when the canvas can express it, else percents.
    int64_t getDisplayUnit() const;
    double getValueInPixels();

    bool isWaiting() const noexcept { return resolveTrigger.isPending(); }
    unsigned getResolveAttempts() const noexcept { return resolveAttempts; }
    int64_t getPendingUnit() const noexcept { return pendingUnit; }
    double getPendingAmount() const noexcept { return pendingAmount; }
    // The value as an amount in the unit: the waiting amount when it waits in
    // that unit, else its fraction (or its waiting amount) converted with the
    // canvas; false while the canvas cannot tell the extents that takes.
    bool getAmountInUnit(int64_t unit, double& amount) const;

    bool isBounded() const override { return false; }
    void setNumericValue(double x) override { setValue(x, true); }
    double getResolution() const override;
    double getIncrement() const override;
    double getGraduation(double magnitude, double& subdivisions) const override;
    juce::String getUnit() const override;
    double constrain(double x) const override { return x; }
    // "50%", "960px", "2m" or an amount in the display unit; always succeeds.
    bool fromString(const juce::String& text, juce::String& errorText) override;

    void copyTo(qix::Object& target) const override;
    juce::String toString() const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

private:
    qix::AsyncTrigger resolveTrigger;
    unsigned resolveAttempts = 0;
    int64_t pendingUnit = CanvasUnit::percents;
    double pendingAmount = 0.0;

    float getDisplayExtent(int64_t& unit) const;

    QIX_CLASS(CanvasValue, UnboundedPercentage, .abstract = true,
              .attributes = {{"allowedCharacters", "\"+-*/0123456789.%pxm\""}})
};

// A canvas value measured against the canvas's width.
class HorizontalCanvasValue : public CanvasValue
{
public:
    explicit HorizontalCanvasValue(double initialValue = 0.0) : CanvasValue(initialValue) {}
    float getCanvasExtent(const Canvas& canvas, int64_t unit) const override;

    QIX_CLASS(HorizontalCanvasValue, CanvasValue)
};

class ClampedHorizontalCanvasValue : public HorizontalCanvasValue
{
public:
    explicit ClampedHorizontalCanvasValue(double initialValue = 0.0) : HorizontalCanvasValue(initialValue) {}
    double constrain(double x) const override;

    QIX_CLASS(ClampedHorizontalCanvasValue, HorizontalCanvasValue,
              .attributes = {{"minimum", "0.0"}, {"maximum", "1.0"}})
};

// A canvas value measured against the canvas's height.
class VerticalCanvasValue : public CanvasValue
{
public:
    explicit VerticalCanvasValue(double initialValue = 0.0) : CanvasValue(initialValue) {}
    float getCanvasExtent(const Canvas& canvas, int64_t unit) const override;

    QIX_CLASS(VerticalCanvasValue, CanvasValue)
};

class ClampedVerticalCanvasValue : public VerticalCanvasValue
{
public:
    explicit ClampedVerticalCanvasValue(double initialValue = 0.0) : VerticalCanvasValue(initialValue) {}
    double constrain(double x) const override;

    QIX_CLASS(ClampedVerticalCanvasValue, VerticalCanvasValue, .attributes = {{"minimum", "0.0"}, {"maximum", "1.0"}})
};
} // namespace kavel
