#include <qix/AtomicLibrary.h>

#include <qix/Enumeration.h>
#include <qix/Integer.h>
#include <qix/Real.h>
#include <qix/StringObject.h>
#include <qix/Trigger.h>

namespace qix
{
namespace
{
template <class T>
Class* declared(const char* base, std::vector<typename DescribedClass<T>::Attribute> attributes = {},
                bool abstract = false)
{
    return new DescribedClass<T>({base, abstract, std::move(attributes), {}});
}

// Presets shared by several classes.
const char* const signedPresets = "{minus100 = -1.0, minus50 = -0.5, 0 = 0.0, 50 = 0.5, 100 = 1.0}";
const char* const percentPresets = "{0 = 0.0, 25 = 0.25, 50 = 0.5, 75 = 0.75, 100 = 1.0}";
const char* const anglePresets = "{0degree = 0.0, 90degrees = 1.5707963267948966192313216916398, "
                                 "180degrees = 3.1415926535897932384626433832795, "
                                 "1turn = 6.283185307179586476925286766559, "
                                 "2turns = 12.566370614359172953850573533118, "
                                 "5turns = 31.415926535897932384626433832795, "
                                 "10turns = 62.83185307179586476925286766559}";
const char* const piText = "3.1415926535897932384626433832795";
const char* const minusPiText = "-3.1415926535897932384626433832795";
const char* const twoPiText = "6.283185307179586476925286766559";
} // namespace

QixAtomicLibrary::QixAtomicLibrary()
{
    declareClass("Void", declared<Void>("Object", {{"animatable", "False"}}));
    declareClass("Trigger", declared<Trigger>("Object", {{"learnable", "True"}}));
    declareClass("AsyncTrigger", declared<AsyncTrigger>("Object"));
    declareClass("Boolean", declared<Boolean>("Object", {{"learnable", "True"}}));
    declare<Enumeration>();

    declareClass("Number", declared<Number>("Object", {{"learnable", "True"}}, true));
    declareClass("Integer", declared<Integer>("Number", {{"keepNameInFriendlyNames", "True"},
                                                         {"allowedCharacters", "\"()+-*/0123456789o\""}}));
    declareClass("PositiveInteger", declared<PositiveInteger>(
                                        "Integer", {{"minimum", "0"}, {"allowedCharacters", "\"()+-*/0123456789o\""}}));
    declareClass("PositiveInteger7Bits", declared<PositiveInteger7Bits>("PositiveInteger", {{"maximum", "127"}}));
    declareClass("PositiveInteger8Bits", declared<PositiveInteger8Bits>("PositiveInteger", {{"maximum", "255"}}));
    declareClass("PositiveInteger9Bits", declared<PositiveInteger9Bits>("PositiveInteger", {{"maximum", "511"}}));
    declareClass("PositiveInteger14Bits", declared<PositiveInteger14Bits>("PositiveInteger", {{"maximum", "16383"}}));
    declareClass("StrictlyPositiveInteger", declared<StrictlyPositiveInteger>("PositiveInteger", {{"minimum", "1"}}));
    declareClass("BoundedPositiveInteger",
                 declared<BoundedPositiveInteger>("PositiveInteger", {{"interpolationKey", "PositiveInteger"}}));

    declareClass("Real", declared<Real>("Number", {{"keepNameInFriendlyNames", "True"},
                                                   {"presets", "{0 = 0.0}"},
                                                   {"diff", "Real"},
                                                   {"allowedCharacters", "\"()+-*/0123456789.e\""}}));
    declareClass("PositiveReal",
                 declared<PositiveReal>("Real", {{"minimum", "0.0"}, {"allowedCharacters", "\"()+-*/0123456789.e\""}}));
    declareClass("UnboundedPercentage",
                 declared<UnboundedPercentage>(
                     "Real", {{"unit", "\"%\""}, {"minimum", "0.0"}, {"maximum", "1.0"}, {"presets", signedPresets}}));
    declareClass("Percentage", declared<Percentage>("UnboundedPercentage",
                                                    {{"diff", "SignedPercentage"}, {"presets", percentPresets}}));
    declareClass("SignedPercentage",
                 declared<SignedPercentage>("UnboundedPercentage", {{"minimum", "-1.0"}, {"presets", signedPresets}}));
    declareClass("Angle", declared<Angle>("Real", {{"unit", "\"deg\""},
                                                   {"defaultLargeValue", twoPiText},
                                                   {"presets", anglePresets},
                                                   {"diff", "Angle"}}));
    declareClass(
        "SignedAngle",
        declared<SignedAngle>("Angle", {{"minimum", minusPiText}, {"maximum", piText}, {"diff", "SingleTurnAngle"}}));
    declareClass(
        "SingleTurnAngle",
        declared<SingleTurnAngle>("Angle", {{"minimum", "0.0"}, {"maximum", twoPiText}, {"diff", "SignedAngle"}}));
    declareClass("PositiveAngle", declared<PositiveAngle>("Angle", {{"minimum", "0.0"}, {"maximum", piText}}));
    declareClass("Meters", declared<Meters>("Real", {{"unit", "\"m\""}}));
    declareClass("Millimeters", declared<Millimeters>("Real", {{"unit", "\"mm\""}}));
    declareClass("PositiveMeters", declared<PositiveMeters>("Meters", {{"minimum", "0.0"}, {"diff", "Meters"}}));
    declareClass("PositiveMillimeters",
                 declared<PositiveMillimeters>("Millimeters", {{"minimum", "0.0"}, {"diff", "Millimeters"}}));
    declareClass("Pixels", declared<Pixels>("Real", {{"unit", "\"px\""}}));
    declareClass("PositivePixels", declared<PositivePixels>("Pixels", {{"minimum", "0.0"}}));
    declareClass("Seconds",
                 declared<Seconds>("PositiveReal", {{"unit", "\"s\""}, {"allowedCharacters", "\"0123456789:.o\""}}));
    declareClass("LuminousPower", declared<LuminousPower>("PositiveReal", {{"unit", "\"lm\""}}));
    declareClass("Illuminance", declared<Illuminance>("PositiveReal", {{"unit", "\"lx\""}}));
    declareClass("Brightness", declared<Brightness>("PositiveReal", {{"unit", "\"nit\""}}));
    declareClass("Frequency", declared<Frequency>("PositiveReal", {{"unit", "\"Hz\""}}));
    declareClass("Decibel",
                 declared<Decibel>("PositiveReal", {{"unit", "\"dB\""}, {"presets", "{identity = 1.0, mute = 0.0}"}}));
    declareClass("RelativeTime", declared<RelativeTime>("Real"));

    declareClass("String", declared<StringObject>("Object", {{"learnable", "True"}}));
    declareClass("ConfigurableString", declared<ConfigurableString>("String", {}, true));
    declareClass("StringWithChoices", declared<StringWithChoices>("ConfigurableString"));
    declareClass("MultiLineString", declared<MultiLineString>("String", {{"friendlyName", "\"Multi-line Text\""},
                                                                         {"heightWhenUsedInParameterRow", "100"}}));
    declareClass("SourceCode", declared<SourceCode>("MultiLineString", {{"displayInParameters", "False"}}));
    declareClass("NameableObject",
                 new DescribedClass<NameableObject>(
                     {"Object", false, {}, {{"String", "name", &memberAccess<&NameableObject::name>}}}));
    declare<ClassObject>();
}

Library* createQixAtomicLibrary()
{
    return new QixAtomicLibrary();
}
} // namespace qix
