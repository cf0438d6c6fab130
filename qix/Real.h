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

namespace literals
{
// Presets and bounds shared by the declarations of several classes.
inline constexpr const char* signedPresets = "{minus100 = -1.0, minus50 = -0.5, 0 = 0.0, 50 = 0.5, 100 = 1.0}";
inline constexpr const char* percentPresets = "{0 = 0.0, 25 = 0.25, 50 = 0.5, 75 = 0.75, 100 = 1.0}";
inline constexpr const char* anglePresets = "{0degree = 0.0, 90degrees = 1.5707963267948966192313216916398, "
                                            "180degrees = 3.1415926535897932384626433832795, "
                                            "1turn = 6.283185307179586476925286766559, "
                                            "2turns = 12.566370614359172953850573533118, "
                                            "5turns = 31.415926535897932384626433832795, "
                                            "10turns = 62.83185307179586476925286766559}";
inline constexpr const char* pi = "3.1415926535897932384626433832795";
inline constexpr const char* minusPi = "-3.1415926535897932384626433832795";
inline constexpr const char* twoPi = "6.283185307179586476925286766559";
} // namespace literals

// A number that holds a double; setValue never clamps. Subclasses fix a unit,
// a range, a text form and a parser for one kind of quantity.
class Real : public ScalarValue<Real, Number, double>
{
public:
    Real() = default;
    explicit Real(double v) : ScalarValue(v) {}
    explicit Real(float v) : ScalarValue(static_cast<double>(v)) {}

    juce::String toString() const override;
    bool load(ObjectImporter& importer) override;

    double getNumericValue() const override { return getValue(); }
    void setNumericValue(double x) override { setValue(x, true); }
    double getMinimum() const override;
    double getMaximum() const override;
    bool fromString(const juce::String& text, juce::String& errorText) override;

protected:
    bool loadNumber(ObjectImporter& importer);

    QIX_CLASS(Real, Number,
              .attributes = {{"keepNameInFriendlyNames", "True"},
                             {"presets", "{0 = 0.0}"},
                             {"diff", "Real"},
                             {"allowedCharacters", "\"()+-*/0123456789.e\""}})
};

// Negative values given through setNumericValue become 0.
class PositiveReal : public Real
{
public:
    PositiveReal() = default;
    explicit PositiveReal(double v) : Real(v) {}
    void setNumericValue(double x) override { setValue(x < 0.0 ? 0.0 : x, true); }

    QIX_CLASS(PositiveReal, Real, .attributes = {{"minimum", "0.0"}, {"allowedCharacters", "\"()+-*/0123456789.e\""}})
};

// A fraction shown as percent. Unlike its subclasses it is not clamped.
class UnboundedPercentage : public Real
{
public:
    UnboundedPercentage() = default;
    explicit UnboundedPercentage(double v) : Real(v) {}

    double getIncrement() const override { return 0.001; }
    double constrain(double x) const override { return x; }
    juce::String toString() const override;
    bool fromString(const juce::String& text, juce::String& errorText) override;

    QIX_CLASS(UnboundedPercentage, Real,
              .attributes = {
                  {"unit", "\"%\""}, {"minimum", "0.0"}, {"maximum", "1.0"}, {"presets", literals::signedPresets}})
};

class Percentage : public UnboundedPercentage
{
public:
    Percentage() = default;
    explicit Percentage(double v) : UnboundedPercentage(v) {}
    double constrain(double x) const override { return Number::constrain(x); }

    QIX_CLASS(Percentage, UnboundedPercentage,
              .attributes = {{"diff", "SignedPercentage"}, {"presets", literals::percentPresets}})
};

class SignedPercentage : public UnboundedPercentage
{
public:
    SignedPercentage() = default;
    explicit SignedPercentage(double v) : UnboundedPercentage(v) {}
    double constrain(double x) const override { return Number::constrain(x); }

    QIX_CLASS(SignedPercentage, UnboundedPercentage,
              .attributes = {{"minimum", "-1.0"}, {"presets", literals::signedPresets}})
};

// Radians, shown and typed in degrees.
class Angle : public Real
{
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

    QIX_CLASS(Angle, Real,
              .attributes = {{"unit", "\"deg\""},
                             {"defaultLargeValue", literals::twoPi},
                             {"presets", literals::anglePresets},
                             {"diff", "Angle"}})
};

// Angles within one turn, shown as their degrees.
class SignedAngle : public Angle
{
public:
    SignedAngle() = default;
    explicit SignedAngle(double radians) : Angle(radians) {}
    juce::String toString() const override;

    QIX_CLASS(SignedAngle, Angle,
              .attributes = {{"minimum", literals::minusPi}, {"maximum", literals::pi}, {"diff", "SingleTurnAngle"}})
};

class SingleTurnAngle : public Angle
{
public:
    SingleTurnAngle() = default;
    explicit SingleTurnAngle(double radians) : Angle(radians) {}
    juce::String toString() const override;

    QIX_CLASS(SingleTurnAngle, Angle,
              .attributes = {{"minimum", "0.0"}, {"maximum", literals::twoPi}, {"diff", "SignedAngle"}})
};

class PositiveAngle : public Angle
{
public:
    PositiveAngle() = default;
    explicit PositiveAngle(double radians) : Angle(radians) {}
    juce::String toString() const override;

    QIX_CLASS(PositiveAngle, Angle, .attributes = {{"minimum", "0.0"}, {"maximum", literals::pi}})
};

class Meters : public Real
{
public:
    Meters() = default;
    explicit Meters(double v) : Real(v) {}
    double getResolution() const override { return 1e-06; }
    double getIncrement() const override { return 0.01; }
    juce::String toDetailedText(double precision) const;

    QIX_CLASS(Meters, Real, .attributes = {{"unit", "\"m\""}})
};

class PositiveMeters : public Meters
{
public:
    PositiveMeters() = default;
    explicit PositiveMeters(double v) : Meters(v) {}

    QIX_CLASS(PositiveMeters, Meters, .attributes = {{"minimum", "0.0"}, {"diff", "Meters"}})
};

class Millimeters : public Real
{
    QIX_CLASS(Millimeters, Real, .attributes = {{"unit", "\"mm\""}})
};

class PositiveMillimeters : public Millimeters
{
    QIX_CLASS(PositiveMillimeters, Millimeters, .attributes = {{"minimum", "0.0"}, {"diff", "Millimeters"}})
};

class Pixels : public Real
{
public:
    Pixels() = default;
    explicit Pixels(double v) : Real(v) {}
    double getResolution() const override { return 0.01; }
    double getIncrement() const override { return 0.5; }

    QIX_CLASS(Pixels, Real, .attributes = {{"unit", "\"px\""}})
};

class PositivePixels : public Pixels
{
public:
    PositivePixels() = default;
    explicit PositivePixels(double v) : Pixels(v) {}

    QIX_CLASS(PositivePixels, Pixels, .attributes = {{"minimum", "0.0"}})
};

// Seconds, shown as a timecode at the frame rate of the nearest "timeBase".
class Seconds : public PositiveReal
{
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

    QIX_CLASS(Seconds, PositiveReal, .attributes = {{"unit", "\"s\""}, {"allowedCharacters", "\"0123456789:.o\""}})
};

#define QIX_UNIT_REAL(ClassName, BaseName, unitLiteral)                                                                \
    class ClassName : public BaseName                                                                                  \
    {                                                                                                                  \
    public:                                                                                                            \
        ClassName() = default;                                                                                         \
        explicit ClassName(double v) : BaseName(v) {}                                                                  \
                                                                                                                       \
        QIX_CLASS(ClassName, BaseName, .attributes = {{"unit", unitLiteral}})                                          \
    };

QIX_UNIT_REAL(LuminousPower, PositiveReal, "\"lm\"")
QIX_UNIT_REAL(Illuminance, PositiveReal, "\"lx\"")
QIX_UNIT_REAL(Brightness, PositiveReal, "\"nit\"")
QIX_UNIT_REAL(Frequency, PositiveReal, "\"Hz\"")
#undef QIX_UNIT_REAL

// A linear gain factor shown in decibels.
class Decibel : public PositiveReal
{
public:
    Decibel() : PositiveReal(1.0) {}
    explicit Decibel(double v) : PositiveReal(v) {}
    juce::String toString() const override;
    bool fromString(const juce::String& text, juce::String& errorText) override;

    QIX_CLASS(Decibel, PositiveReal, .attributes = {{"unit", "\"dB\""}, {"presets", "{identity = 1.0, mute = 0.0}"}})
};

// A duration in seconds that may be negative.
class RelativeTime : public Real
{
public:
    RelativeTime() = default;
    explicit RelativeTime(double v) : Real(v) {}
    juce::String toString() const override;

    QIX_CLASS(RelativeTime, Real)
};
} // namespace qix
