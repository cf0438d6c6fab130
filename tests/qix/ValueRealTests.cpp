#include "ValueTestSupport.h"

#include <cmath>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace valuetest;

namespace
{
constexpr double largest = std::numeric_limits<double>::max();

struct TextCase
{
    const char* className;
    double value;
    const char* text;
};
} // namespace

TEST_F(ValueTypes, RealTextForms)
{
    const TextCase cases[] = {
        {"Real", 0.5, "0.5"},
        {"Real", 30.0, "30"},
        {"Real", 1.5e6, "1.5e+06"},
        {"Real", 1.0 / 3.0, "0.333333"},
        {"Real", largest, "+oo"},
        {"PositiveMeters", 2.25, "2.25"},
        {"Frequency", largest, "+oo"},
        {"Percentage", 0.5, "50.000"},
        {"Percentage", 0.125, "12.500"},
        {"SignedPercentage", -0.25, "-25.000"},
        {"UnboundedPercentage", 1.5, "150.000"},
        {"Angle", 7.5 * qix::pi, "3 turns and 270 deg"},
        {"Angle", 2 * qix::pi, "1 turn"},
        {"Angle", 0.0, "0 deg"},
        {"Angle", qix::pi / 6, "30 deg"},
        {"Angle", 2 * qix::pi + qix::pi / 6, "1 turn and 30 deg"},
        {"SignedAngle", -qix::pi / 2, "-90"},
        {"SingleTurnAngle", qix::pi, "180"},
        {"PositiveAngle", qix::pi / 4, "45"},
        {"Decibel", 0.5, "-6.02"},
        {"Decibel", 1.0, "0.00"},
        {"Decibel", 0.0, "-50.00"},
        {"Decibel", 1e-9, "-50.00"},
        {"Decibel", 2.0, "6.02"},
        {"Seconds", 1.5, "0:00:01:25"},
        {"Seconds", 3725.5, "1:02:05:25"},
        {"Seconds", 0.0, "0:00:00:00"},
        {"Seconds", largest, "+oo"},
        {"Seconds", 1.7e9, "14 Nov 2023 22:13:20:00"},
        {"RelativeTime", 0.0, "0"},
        {"RelativeTime", 90.0, "1 min 30 secs"},
        {"RelativeTime", -7200.0, "-2 hrs"},
    };
    for (const auto& c : cases)
    {
        auto real = make<qix::Real>(c.className);
        ASSERT_TRUE(real) << c.className;
        real->setValue(c.value);
        EXPECT_EQ(real->toString(), c.text) << c.className << " " << c.value;
    }
}

TEST_F(ValueTypes, RealParsers)
{
    struct Case
    {
        const char* className;
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"Real", "2.5", true, 2.5},
        {"Real", " +OO ", true, largest},
        {"Real", "1e3", true, 1000.0},
        {"Real", "", true, 0.0},
        {"Real", "12px", false, 9.0},
        {"PositiveReal", "-3", true, -3.0},
        {"Frequency", "-3", true, -3.0},
        {"Seconds", "-3", true, -0.06},
        {"Percentage", "150%", true, 1.0},
        {"Percentage", "12.5", true, 0.125},
        {"Percentage", " 50 % ", true, 0.5},
        {"Percentage", "abc", true, 0.0},
        {"UnboundedPercentage", "150", true, 1.5},
        {"SignedPercentage", "-250", true, -1.0},
        {"Angle", "90", true, qix::pi / 2},
        {"Angle", "45 deg", true, qix::pi / 4},
        {"Angle", "1 turn and 30 deg", true, qix::pi / 180},
        {"Decibel", "-60", true, 0.0},
        {"Decibel", "0", true, 1.0},
        {"Decibel", "20", true, 10.0},
        {"Seconds", "1:30", true, 1.6},
        {"Seconds", "12", true, 0.24},
        {"Seconds", "1:00:00:00", true, 3600.0},
        {"Seconds", "9:1:00:00:10", true, 3600.2},
        {"Seconds", "+oo", true, largest},
    };
    for (const auto& c : cases)
    {
        auto real = make<qix::Real>(c.className);
        real->setValue(9.0);
        juce::String error;
        EXPECT_EQ(real->fromString(c.text, error), c.ok) << c.className << " " << c.text;
        EXPECT_NEAR(real->getValue(), c.value, std::abs(c.value) * 1e-12 + 1e-12) << c.className << " " << c.text;
    }
    qix::Real real;
    juce::String error;
    EXPECT_FALSE(real.fromString("12PX", error));
    EXPECT_EQ(error, "Could not parse Real value \"12px\"");
}

TEST_F(ValueTypes, PositiveRealsClampOnlyThroughNumericValues)
{
    auto meters = make<qix::PositiveMeters>("PositiveMeters");
    meters->setValue(-2.0);
    EXPECT_EQ(meters->getValue(), -2.0);
    meters->setNumericValue(-3.0);
    EXPECT_EQ(meters->getValue(), -3.0);
    EXPECT_EQ(meters->constrain(-3.0), 0.0);

    for (const char* name : {"PositiveReal", "Seconds", "Decibel", "Frequency"})
    {
        auto real = make<qix::Real>(name);
        real->setNumericValue(-3.0);
        EXPECT_EQ(real->getValue(), 0.0) << name;
    }
    auto unbounded = make<qix::UnboundedPercentage>("UnboundedPercentage");
    EXPECT_EQ(unbounded->constrain(4.0), 4.0);
    EXPECT_EQ(make<qix::Percentage>("Percentage")->constrain(4.0), 1.0);
    EXPECT_EQ(make<qix::SignedAngle>("SignedAngle")->constrain(-4.0), -qix::pi);
}

TEST_F(ValueTypes, RealUnitsAndRangesComeFromTheDeclarationFirst)
{
    auto holder = make<Holder>("ValueHolder");
    EXPECT_EQ(holder->amount.getUnit(), "parts");
    EXPECT_EQ(holder->amount.getMaximum(), 2.0);
    EXPECT_EQ(holder->amount.getMinimum(), 0.0);
    EXPECT_EQ(holder->amount.constrain(3.0), 2.0);
    EXPECT_EQ(make<qix::Percentage>("Percentage")->getUnit(), "%");
    EXPECT_EQ(holder->angle.getUnit(), "deg");
    EXPECT_EQ(qix::Real().getUnit(), "");
}

TEST_F(ValueTypes, NaNIsNeverEqual)
{
    qix::Real a;
    a.setValue(std::nan(""));
    a.setValue(std::nan(""));
    EXPECT_EQ(a.getNumChanges(), 2u);
    qix::Real b;
    b.setValue(std::nan(""), false);
    EXPECT_FALSE(a.equals(b));
    EXPECT_FALSE(a.equals(a));
}

TEST_F(ValueTypes, AngleLoadingAndHelpers)
{
    auto angle = make<qix::Angle>("Angle");
    ASSERT_TRUE(load(*angle, "\"45 deg\""));
    EXPECT_NEAR(angle->getValue(), qix::pi / 4, 1e-15);
    ASSERT_TRUE(load(*angle, "0.5"));
    EXPECT_EQ(angle->getValue(), 0.5);
    ASSERT_TRUE(load(*angle, "2"));
    EXPECT_EQ(angle->getValue(), 2.0);
    EXPECT_FALSE(load(*angle, "\"north\""));

    angle->setTurnsAndDegrees(2, 90);
    EXPECT_EQ(angle->getTurns(), 2.0);
    EXPECT_NEAR(angle->getDegreesInTurn(), 90.0, 1e-9);
    angle->setTurns(5);
    EXPECT_EQ(angle->getTurns(), 5.0);
    EXPECT_NEAR(angle->getDegreesInTurn(), 90.0, 1e-9);
    EXPECT_NEAR(qix::Angle::wrapToPi(3 * qix::pi / 2), -qix::pi / 2, 1e-12);
    EXPECT_NEAR(qix::Angle::wrapToPi(-3 * qix::pi / 2), qix::pi / 2, 1e-12);
    EXPECT_EQ(angle->getIncrement(), 0.0017453292519943296);
}

TEST_F(ValueTypes, SecondsFollowTheNearestTimeBase)
{
    auto holder = make<Holder>("ValueHolder");
    qix::Seconds& time = holder->time;
    EXPECT_EQ(time.getFramesPerSecond(), 25.0);
    time.setValue(1.5);
    EXPECT_EQ(time.toString(), "0:00:01:12");
    juce::String error;
    time.fromString("1:30", error);
    EXPECT_NEAR(time.getValue(), 2.2, 1e-12);
    EXPECT_EQ(time.getResolution(), 1.0 / 25.0);

    // A time base without frames per second gives no frames, never an infinity.
    holder->timeBase.p.setValue(0);
    time.fromString("1:30", error);
    EXPECT_EQ(time.getValue(), 1.0);
    EXPECT_EQ(time.toString(), "0:00:01:00");

    qix::Seconds alone(1.5);
    EXPECT_EQ(alone.getFramesPerSecond(), 50.0);
    EXPECT_EQ(alone.getFrameCount(), 75);
    EXPECT_EQ(qix::Seconds(1, 2, 3, 25, 50).getValue(), 3723.5);
}

TEST_F(ValueTypes, SecondsLoadFromATimeEntry)
{
    auto seconds = make<qix::Seconds>("Seconds");
    ASSERT_TRUE(load(*seconds, "{time = 2.5, other = 1}"));
    EXPECT_EQ(seconds->getValue(), 2.5);
    ASSERT_TRUE(load(*seconds, "4"));
    EXPECT_EQ(seconds->getValue(), 4.0);
    EXPECT_FALSE(load(*seconds, "{other = 1}"));
}

TEST_F(ValueTypes, SecondsOutsideAnyCalendarPrintAsNumbers)
{
    qix::Seconds huge(1e300);
    EXPECT_EQ(huge.toString(), "1e+300");
    qix::Seconds invalid(std::nan(""));
    EXPECT_EQ(invalid.toString(), "nan");
}

TEST_F(ValueTypes, RealsRoundTripThroughState)
{
    auto real = make<qix::Real>("Real");
    real->setValue(largest);
    EXPECT_EQ(save(*real), "+oo");
    auto other = make<qix::Real>("Real");
    ASSERT_TRUE(load(*other, save(*real)));
    EXPECT_EQ(other->getValue(), largest);
    EXPECT_FALSE(load(*other, "\"1.5\""));
    EXPECT_EQ(other->getValue(), largest);
}

TEST_F(ValueTypes, MetersInDetail)
{
    struct Case
    {
        double value, precision;
        const char* text;
    };
    const Case cases[] = {
        {0.0, 0.0, "0 m"},
        {1234.5, 0.0, "1 km 234 m 50 cm"},
        {1234.5, 2.0, "234 m 50 cm"},
        {1234.5, 5000.0, "1 km 234 m 50 cm"},
        {2.0, 0.0, "2 m"},
        {0.25, 0.0, "25 cm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qix::Meters(c.value).toDetailedText(c.precision), c.text) << c.value;
    EXPECT_EQ(qix::zeroPadded(7, 3), "007");
    EXPECT_EQ(qix::zeroPadded(1234, 2), "1234");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
