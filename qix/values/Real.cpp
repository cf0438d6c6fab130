#include <qix/values/Real.h>

#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>
#include <qix/values/Rational.h>

#include <cmath>

namespace qix
{
// --- helpers -------------------------------------------------------------------------------

double degreesToRadians(double degrees)
{
    return degrees * pi / 180.0;
}

float degreesToRadians(float degrees)
{
    return degrees * static_cast<float>(pi) / 180.0f;
}

double radiansToDegrees(double radians)
{
    return radians * 180.0 / pi;
}

bool isFinite(double x)
{
    return std::isfinite(x);
}

bool isFinite(float x)
{
    return std::isfinite(x);
}

juce::String zeroPadded(int64_t number, int width)
{
    juce::String text(static_cast<juce::int64>(number));
    while (text.length() < width)
        text = "0" + text;
    return text;
}

// --- reals -----------------------------------------------------------------------------------

juce::String Real::toString() const
{
    return getValue() == largest ? juce::String("+oo") : formatStreamNumber(getValue());
}

bool Real::loadNumber(ObjectImporter& importer)
{
    const State& s = importer.getCurrentState();
    if (s.getKind() == State::Kind::Integer)
    {
        setNumericValue(static_cast<double>(s.getInteger()));
        return true;
    }
    double read = 0.0;
    if (!importer.readReal(read))
        return false;
    setNumericValue(read);
    return true;
}

bool Real::load(ObjectImporter& importer)
{
    return loadNumber(importer);
}

double Real::getMinimum() const
{
    double v = 0.0;
    return findNumericAttribute(minimumAttributeName(), v) ? v : lowest;
}

double Real::getMaximum() const
{
    double v = 0.0;
    return findNumericAttribute(maximumAttributeName(), v) ? v : largest;
}

bool Real::fromString(const juce::String& text, juce::String& errorText)
{
    const juce::String t = text.trim().toLowerCase();
    if (t == "+oo")
    {
        storeSilently(largest);
        return true;
    }
    if (t.containsOnly("+-0123456789.e"))
    {
        storeSilently(t.getDoubleValue());
        return true;
    }
    errorText = "Could not parse Real value \"" + t + "\"";
    return false;
}

// --- percentages ---------------------------------------------------------------------------------

juce::String UnboundedPercentage::toString() const
{
    return formatFixedNumber(getValue() * 100.0, 3);
}

bool UnboundedPercentage::fromString(const juce::String& text, juce::String&)
{
    juce::String t = text.trim();
    if (t.endsWithChar('%'))
        t = t.dropLastCharacters(1);
    setNumericValue(constrain(readLeadingDouble(t.trim()) / 100.0));
    return true;
}

// --- angles ----------------------------------------------------------------------------------------

double Angle::getResolution() const
{
    return 1.7453292519943296e-05;
}

double Angle::getIncrement() const
{
    return 0.0017453292519943296;
}

double Angle::getTurns() const
{
    return std::round((getValue() - std::fmod(getValue(), twoPi)) / twoPi);
}

double Angle::getDegreesInTurn() const
{
    return radiansToDegrees(std::fmod(getValue(), twoPi));
}

juce::String Angle::toString() const
{
    const double turns = getTurns();
    const double degrees = getDegreesInTurn();
    juce::String turnsText;
    if (turns != 0.0)
        turnsText = formatStreamNumber(turns) + (turns > 1.0 ? " turns" : " turn");
    juce::String degreesText;
    if (std::abs(degrees) > 1e-9)
        degreesText = formatStreamNumber(degrees) + " deg";
    if (turnsText.isNotEmpty() && degreesText.isNotEmpty())
        return turnsText + " and " + degreesText;
    if (turnsText.isNotEmpty())
        return turnsText;
    if (degreesText.isNotEmpty())
        return degreesText;
    return "0 deg";
}

bool Angle::fromString(const juce::String& text, juce::String&)
{
    setValue(degreesToRadians(readLeadingDouble(text)), true);
    return true;
}

bool Angle::load(ObjectImporter& importer)
{
    const State& s = importer.getCurrentState();
    if (s.getKind() == State::Kind::String && s.getString().endsWith("deg"))
    {
        setValue(degreesToRadians(readLeadingDouble(s.getString().dropLastCharacters(3).trim())), true);
        return true;
    }
    return loadNumber(importer);
}

void Angle::setDegrees(double degrees)
{
    setValue(degreesToRadians(degrees), true);
}

void Angle::setTurnsAndRadians(double turns, double radians)
{
    setValue(turns * twoPi + radians, true);
}

void Angle::setTurnsAndDegrees(double turns, double degrees)
{
    setTurnsAndRadians(turns, degreesToRadians(degrees));
}

void Angle::setTurns(double turns)
{
    setTurnsAndRadians(turns, std::fmod(getValue(), twoPi));
}

double Angle::wrapToPi(double x)
{
    double r = std::fmod(x, twoPi);
    if (r > pi)
        r -= twoPi;
    else if (r <= -pi)
        r += twoPi;
    return r;
}

juce::String SignedAngle::toString() const
{
    return formatStreamNumber(getDegreesInTurn());
}

juce::String SingleTurnAngle::toString() const
{
    return formatStreamNumber(getDegreesInTurn());
}

juce::String PositiveAngle::toString() const
{
    return formatStreamNumber(getDegreesInTurn());
}

// --- meters ------------------------------------------------------------------------------------------

juce::String Meters::toDetailedText(double precision) const
{
    const double v = getValue();
    if (v == 0.0)
        return "0 m";
    const double kilometres = std::trunc(v / 1000.0);
    const double rest = v - kilometres * 1000.0;
    const double metres = std::trunc(rest);
    const double centimetres = (rest - metres) * 100.0;
    juce::StringArray parts;
    if ((precision == 0.0 || precision > 1000.0) && kilometres != 0.0)
        parts.add(formatStreamNumber(kilometres) + " km");
    if ((precision == 0.0 || precision > 1.0) && metres != 0.0)
        parts.add(formatStreamNumber(metres) + " m");
    if ((precision == 0.0 || precision > 0.01) && centimetres != 0.0)
        parts.add(formatStreamNumber(centimetres) + " cm");
    return parts.joinIntoString(" ");
}

// --- seconds ---------------------------------------------------------------------------------------------

namespace
{
// Seconds far beyond any calendar have no timecode; whole seconds must fit 64 bits.
constexpr double timecodeLimit = 1e15;

struct Timecode
{
    int64_t hours = 0, minutes = 0, seconds = 0, frames = 0;
};

Timecode splitSeconds(double v, double fps)
{
    Timecode t;
    const auto whole = static_cast<int64_t>(std::trunc(v));
    t.hours = whole / 3600;
    t.minutes = whole / 60 - t.hours * 60;
    t.seconds = whole % 60;
    t.frames = fps == 0.0 ? 0 : static_cast<int64_t>(std::trunc((v - static_cast<double>(whole)) * fps));
    return t;
}
} // namespace

Seconds::Seconds(int hours, int minutes, int seconds, int frames, double framesPerSecond)
    : PositiveReal(hours * 3600.0 + minutes * 60.0 + seconds + frames / framesPerSecond)
{
}

double Seconds::getFramesPerSecond() const
{
    if (const auto* timeBase = castTo<Rational>(findAncestorVariable("timeBase", Rational::getStaticClass())))
    {
        const int q = timeBase->q.getValue();
        return q == 0 ? 0.0 : static_cast<double>(static_cast<float>(timeBase->p.getValue()) / static_cast<float>(q));
    }
    return 50.0;
}

double Seconds::getResolution() const
{
    const double fps = getFramesPerSecond();
    return fps == 0.0 ? 0.0 : 1.0 / fps;
}

int64_t Seconds::getHours() const
{
    return std::abs(getValue()) < timecodeLimit ? splitSeconds(getValue(), 0).hours : 0;
}

int64_t Seconds::getMinutesPart() const
{
    return std::abs(getValue()) < timecodeLimit ? splitSeconds(getValue(), 0).minutes : 0;
}

int64_t Seconds::getSecondsPart() const
{
    return std::abs(getValue()) < timecodeLimit ? splitSeconds(getValue(), 0).seconds : 0;
}

int64_t Seconds::getFramesPart() const
{
    return std::abs(getValue()) < timecodeLimit ? splitSeconds(getValue(), getFramesPerSecond()).frames : 0;
}

int64_t Seconds::getFrameCount() const
{
    const double fps = getFramesPerSecond();
    return fps == 0.0 ? 0 : roundToInt64(std::trunc(getValue() * fps));
}

juce::String Seconds::toString() const
{
    if (getValue() == largest)
        return "+oo";
    const double v = getValue() + 1e-9;
    if (!(std::abs(v) < timecodeLimit))
        return formatStreamNumber(getValue());
    const Timecode t = splitSeconds(v, getFramesPerSecond());
    const juce::String rest =
        ":" + zeroPadded(t.minutes, 2) + ":" + zeroPadded(t.seconds, 2) + ":" + zeroPadded(t.frames, 2);
    if (t.hours < 8785)
        return juce::String(static_cast<juce::int64>(t.hours)) + rest;
    const juce::Time date(static_cast<juce::int64>(v * 1000.0));
    return juce::String(date.getDayOfMonth()) + " " + date.getMonthName(true) + " " + juce::String(date.getYear()) + " "
           + juce::String(date.getHours()) + rest;
}

bool Seconds::fromString(const juce::String& text, juce::String&)
{
    if (text == "+oo")
    {
        setValue(largest, true);
        return true;
    }
    juce::StringArray pieces;
    pieces.addTokens(text, ":.", "");
    while (pieces.size() > 4)
        pieces.remove(0);
    int64_t parts[4] = {0, 0, 0, 0}; // frames, seconds, minutes, hours
    for (int i = 0; i < pieces.size(); ++i)
        parts[i] = pieces[pieces.size() - 1 - i].getLargeIntValue();
    const double fps = getFramesPerSecond();
    // Without a frame rate the frames add nothing rather than an infinity.
    const double frames = fps == 0.0 ? 0.0 : static_cast<double>(parts[0]) / fps;
    setValue(static_cast<double>(parts[3]) * 3600.0 + static_cast<double>(parts[2]) * 60.0
                 + static_cast<double>(parts[1]) + frames,
             true);
    return true;
}

bool Seconds::load(ObjectImporter& importer)
{
    const State& s = importer.getCurrentState();
    if (s.getKind() == State::Kind::Variables && s.getNumVariables() > 0 && s.getVariableEntry(0).name == "time")
    {
        ObjectImporter::VariableScope scope(importer, 0);
        return loadNumber(importer);
    }
    return loadNumber(importer);
}

// --- decibels --------------------------------------------------------------------------------------------

juce::String Decibel::toString() const
{
    if (!(getValue() > 0.0))
        return "-50.00";
    return formatFixedNumber(juce::jmax(-50.0, 20.0 * std::log10(getValue())), 2);
}

bool Decibel::fromString(const juce::String& text, juce::String&)
{
    const double x = readLeadingDouble(text);
    storeSilently(x > -50.0 ? std::pow(10.0, x * 0.05) : 0.0);
    return true;
}

// --- relative time ------------------------------------------------------------------------------------------

juce::String RelativeTime::toString() const
{
    return juce::RelativeTime(getValue()).getDescription("0");
}
} // namespace qix
