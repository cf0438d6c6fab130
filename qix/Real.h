#pragma once

#include <qix/Number.h>

namespace qix
{
constexpr double pi = 3.141592653589793;
constexpr double twoPi = 2.0 * pi;

double degreesToRadians(double degrees);
float degreesToRadians(float degrees);
double radiansToDegrees(double radians);
bool isFinite(double x);
bool isFinite(float x);
// The decimal text of a number with "0" put in front up to `width` characters.
juce::String zeroPadded(int64_t number, int width);

// A number that holds a double. Subclasses fix a unit, a range, a text form
// and a parser for one kind of quantity.
class Real : public Number
{
    QIX_OBJECT(Real)

public:
    Real() = default;
    explicit Real(double v) : value(v) {}
    explicit Real(float v) : value(static_cast<double>(v)) {}

    double getValue() const noexcept { return value; }
    // Stores when the value differs (a NaN always differs); never clamps.
    void setValue(double newValue, bool notify = true);

    void copyTo(Object& target) const override;
    bool equals(const Object& other) const override;
    juce::String toString() const override;
    void save(ObjectExporter& exporter) const override;
    bool load(ObjectImporter& importer) override;

    double getNumericValue() const override { return value; }
    void setNumericValue(double x) override { setValue(x, true); }
    double getMinimum() const override;
    double getMaximum() const override;
    bool fromString(const juce::String& text, juce::String& errorText) override;

protected:
    void storeSilently(double newValue) noexcept { value = newValue; }
    bool loadNumber(ObjectImporter& importer);

private:
    double value = 0.0;
};

// Negative values given through setNumericValue become 0.
class PositiveReal : public Real
{
    QIX_OBJECT(PositiveReal)

public:
    PositiveReal() = default;
    explicit PositiveReal(double v) : Real(v) {}
    void setNumericValue(double x) override { setValue(x < 0.0 ? 0.0 : x, true); }
};

// A fraction shown as percent. Unlike its subclasses it is not clamped.
class UnboundedPercentage : public Real
{
    QIX_OBJECT(UnboundedPercentage)

public:
    UnboundedPercentage() = default;
    explicit UnboundedPercentage(double v) : Real(v) {}

    double getIncrement() const override { return 0.001; }
    double constrain(double x) const override { return x; }
    juce::String toString() const override;
    bool fromString(const juce::String& text, juce::String& errorText) override;
};

class Percentage : public UnboundedPercentage
{
    QIX_OBJECT(Percentage)

public:
    Percentage() = default;
    explicit Percentage(double v) : UnboundedPercentage(v) {}
    double constrain(double x) const override { return Number::constrain(x); }
};

class SignedPercentage : public UnboundedPercentage
{
    QIX_OBJECT(SignedPercentage)

public:
    SignedPercentage() = default;
    explicit SignedPercentage(double v) : UnboundedPercentage(v) {}
    double constrain(double x) const override { return Number::constrain(x); }
};

// Radians, shown and typed in degrees.
class Angle : public Real
{
    QIX_OBJECT(Angle)

public:
    Angle() = default;
    explicit Angle(double radians) : Real(radians) {}

    double getResolution() const override;
    double getIncrement() const override;
    juce::String toString() const override;
    bool fromString(const juce::String& text, juce::String& errorText) override;
    bool load(ObjectImporter& importer) override;

    double getTurns() const;
    double getDegreesInTurn() const;
    void setDegrees(double degrees);
    void setTurnsAndRadians(double turns, double radians);
    void setTurnsAndDegrees(double turns, double degrees);
    void setTurns(double turns);
    static double wrapToPi(double x);
};

// Angles within one turn, shown as their degrees.
class SignedAngle : public Angle
{
    QIX_OBJECT(SignedAngle)

public:
    SignedAngle() = default;
    explicit SignedAngle(double radians) : Angle(radians) {}
    juce::String toString() const override;
};

class SingleTurnAngle : public Angle
{
    QIX_OBJECT(SingleTurnAngle)

public:
    SingleTurnAngle() = default;
    explicit SingleTurnAngle(double radians) : Angle(radians) {}
    juce::String toString() const override;
};

class PositiveAngle : public Angle
{
    QIX_OBJECT(PositiveAngle)

public:
    PositiveAngle() = default;
    explicit PositiveAngle(double radians) : Angle(radians) {}
    juce::String toString() const override;
};

class Meters : public Real
{
    QIX_OBJECT(Meters)

public:
    Meters() = default;
    explicit Meters(double v) : Real(v) {}
    double getResolution() const override { return 1e-06; }
    double getIncrement() const override { return 0.01; }
    juce::String toDetailedText(double precision) const;
};

class PositiveMeters : public Meters
{
    QIX_OBJECT(PositiveMeters)

public:
    PositiveMeters() = default;
    explicit PositiveMeters(double v) : Meters(v) {}
};

class Millimeters : public Real
{
    QIX_OBJECT(Millimeters)
};

class PositiveMillimeters : public Millimeters
{
    QIX_OBJECT(PositiveMillimeters)
};

class Pixels : public Real
{
    QIX_OBJECT(Pixels)

public:
    Pixels() = default;
    explicit Pixels(double v) : Real(v) {}
    double getResolution() const override { return 0.01; }
    double getIncrement() const override { return 0.5; }
};

class PositivePixels : public Pixels
{
    QIX_OBJECT(PositivePixels)

public:
    PositivePixels() = default;
    explicit PositivePixels(double v) : Pixels(v) {}
};

// Seconds, shown as a timecode at the frame rate of the nearest "timeBase".
class Seconds : public PositiveReal
{
    QIX_OBJECT(Seconds)

public:
    Seconds() = default;
    explicit Seconds(double v) : PositiveReal(v) {}
    Seconds(int hours, int minutes, int seconds, int frames, double framesPerSecond);

    double getResolution() const override;
    double getIncrement() const override { return 1.0; }
    juce::String toString() const override;
    bool fromString(const juce::String& text, juce::String& errorText) override;
    bool load(ObjectImporter& importer) override;

    // Frames per second of the "timeBase" rational above this value, else 50.
    double getFramesPerSecond() const;
    int64_t getHours() const;
    int64_t getMinutesPart() const;
    int64_t getSecondsPart() const;
    int64_t getFramesPart() const;
    int64_t getFrameCount() const;
};

#define QIX_UNIT_REAL(ClassName, BaseName)                                                                             \
    class ClassName : public BaseName                                                                                  \
    {                                                                                                                  \
        QIX_OBJECT(ClassName)                                                                                          \
                                                                                                                       \
    public:                                                                                                            \
        ClassName() = default;                                                                                         \
        explicit ClassName(double v) : BaseName(v) {}                                                                  \
    };

QIX_UNIT_REAL(LuminousPower, PositiveReal)
QIX_UNIT_REAL(Illuminance, PositiveReal)
QIX_UNIT_REAL(Brightness, PositiveReal)
QIX_UNIT_REAL(Frequency, PositiveReal)
#undef QIX_UNIT_REAL

// A linear gain factor shown in decibels.
class Decibel : public PositiveReal
{
    QIX_OBJECT(Decibel)

public:
    Decibel() : PositiveReal(1.0) {}
    explicit Decibel(double v) : PositiveReal(v) {}
    juce::String toString() const override;
    bool fromString(const juce::String& text, juce::String& errorText) override;
};

// A duration in seconds that may be negative.
class RelativeTime : public Real
{
    QIX_OBJECT(RelativeTime)

public:
    RelativeTime() = default;
    explicit RelativeTime(double v) : Real(v) {}
    juce::String toString() const override;
};
} // namespace qix
