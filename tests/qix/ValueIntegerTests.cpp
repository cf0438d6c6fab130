#include "ValueTestSupport.h"

#include <qix/values/Seed.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace valuetest;

namespace
{
constexpr int lowestInt = std::numeric_limits<int>::min();
constexpr int highestInt = std::numeric_limits<int>::max();

qix::StatePtr parseState(const juce::String& text)
{
    qix::ExecutionContext context;
    return qix::State::parse(context, text, {});
}
} // namespace

TEST_F(ValueTypes, IntegerParsing)
{
    struct Case
    {
        const char* text;
        bool ok;
        int value;
        const char* error;
    };
    const Case cases[] = {
        {"+oo", true, highestInt, ""},
        {"+OO", true, highestInt, ""},
        {"  +oo  ", true, highestInt, ""},
        {"-oo", true, lowestInt, ""},
        {"42", true, 42, ""},
        {" -17 ", true, -17, ""},
        {"1-2", true, 1, ""},
        {"", true, 0, ""},
        {"   ", true, 0, ""},
        {"12.7", true, 12, "Truncated number from 12.7 to 12"},
        {"1e3", false, 99, "Could not parse Integer value \"1e3\""},
        {"Abc", false, 99, "Could not parse Integer value \"abc\""},
        {"99999999999", true, highestInt, ""},
    };
    for (const auto& c : cases)
    {
        qix::Integer integer(99);
        juce::String error;
        EXPECT_EQ(integer.fromString(c.text, error), c.ok) << c.text;
        EXPECT_EQ(integer.getValue(), c.value) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST_F(ValueTypes, IntegerTextForms)
{
    EXPECT_EQ(qix::Integer(highestInt).toString(), "+oo");
    EXPECT_EQ(qix::Integer(lowestInt).toString(), "-oo");
    EXPECT_EQ(qix::Integer(-12).toString(), "-12");
}

TEST_F(ValueTypes, NumericParsersStoreWithoutNotificationWhereTheyShould)
{
    qix::Integer integer;
    juce::String error;
    integer.fromString("5", error);
    EXPECT_EQ(integer.getNumChanges(), 0u);
    integer.fromString("+oo", error);
    EXPECT_EQ(integer.getNumChanges(), 1u);

    qix::Real real;
    real.fromString("2.5", error);
    EXPECT_EQ(real.getNumChanges(), 0u);
    qix::Decibel gain;
    gain.fromString("-6", error);
    EXPECT_EQ(gain.getNumChanges(), 0u);
    qix::Percentage percentage;
    percentage.fromString("50", error);
    EXPECT_EQ(percentage.getNumChanges(), 1u);
}

TEST_F(ValueTypes, IntegerExtremesRoundTripThroughState)
{
    for (int value : {highestInt, lowestInt, 7})
    {
        auto integer = make<qix::Integer>("Integer");
        integer->setValue(value);
        const juce::String text = save(*integer);
        auto other = make<qix::Integer>("Integer");
        ASSERT_TRUE(load(*other, text)) << text;
        EXPECT_EQ(other->getValue(), value) << text;
    }
    EXPECT_EQ(save(qix::Integer(highestInt)), "+oo");
    EXPECT_EQ(save(qix::Integer(lowestInt)), "-oo");
}

TEST_F(ValueTypes, IntegerLoading)
{
    auto integer = make<qix::Integer>("Integer");
    ASSERT_TRUE(load(*integer, "3.9"));
    EXPECT_EQ(integer->getValue(), 3);
    ASSERT_TRUE(load(*integer, "-3.9"));
    EXPECT_EQ(integer->getValue(), -3);
    ASSERT_TRUE(load(*integer, "1.0e300"));
    EXPECT_EQ(integer->getValue(), highestInt);
    EXPECT_FALSE(load(*integer, "\"7\""));
    EXPECT_EQ(integer->getValue(), highestInt);
    EXPECT_FALSE(errors.isEmpty());
}

TEST_F(ValueTypes, IntegersLoadOnlyValuesInTheirDeclaredRange)
{
    // What readers of these members rely on: a count never negative, a size
    // of at least 1, an integer from an actual number.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* className;
        qix::StatePtr state;
        bool accepted;
        int value; // afterwards; 9 (the value before) when refused
    };
    const Case cases[] = {
        {"PositiveInteger", new qix::State(int64_t{-1}), false, 9},
        {"PositiveInteger", new qix::State(-0.5), true, 0},
        {"PositiveInteger", new qix::State(-1.0), false, 9},
        {"PositiveInteger", new qix::State(int64_t{0}), true, 0},
        {"PositiveInteger", new qix::State(int64_t{1}), true, 1},
        {"PositiveInteger", new qix::State(qix::Number::largest), true, highestInt},
        {"StrictlyPositiveInteger", new qix::State(int64_t{0}), false, 9},
        {"StrictlyPositiveInteger", new qix::State(int64_t{-3}), false, 9},
        {"StrictlyPositiveInteger", new qix::State(int64_t{1}), true, 1},
        {"StrictlyPositiveInteger", new qix::State(int64_t{highestInt}), true, highestInt},
        {"PositiveInteger7Bits", new qix::State(int64_t{127}), true, 127},
        {"PositiveInteger7Bits", new qix::State(int64_t{128}), false, 9},
        {"PositiveInteger7Bits", new qix::State(qix::Number::largest), false, 9},
        {"Integer", new qix::State(infinity), false, 9},
        {"Integer", new qix::State(-infinity), false, 9},
        {"Integer", new qix::State(nan), false, 9},
        {"Integer", new qix::State(qix::Number::lowest), true, lowestInt},
        {"Integer", new qix::State(int64_t{-7}), true, -7},
        {"StrictlyPositiveInteger", new qix::State(infinity), false, 9},
        {"PositiveInteger9Bits", parseState("{value = -1, other = 1}"), false, 9},
        {"PositiveInteger9Bits", parseState("{value = 511, other = 1}"), true, 511},
        {"BoundedPositiveInteger", parseState("{value = -1, bound = 20}"), false, 9},
    };
    for (const auto& c : cases)
    {
        auto integer = make<qix::Integer>(c.className);
        ASSERT_NE(integer.get(), nullptr) << c.className;
        if (auto* bounded = dynamic_cast<qix::BoundedPositiveInteger*>(integer.get()))
            bounded->setValueAndBound(9, 20);
        else
            integer->setValue(9);
        errors.clear();
        qix::ExecutionContext context;
        context.addView(new Messages(errors, warnings));
        const juce::String what = juce::String(c.className) + " " + c.state->toString();
        EXPECT_EQ(integer->loadFromState(context, *c.state), c.accepted) << what;
        EXPECT_EQ(integer->getValue(), c.value) << what;
        EXPECT_EQ(errors.size(), c.accepted ? 0 : 1) << what;
    }
}

TEST_F(ValueTypes, AMemberOutOfItsDeclaredRangeKeepsItsValue)
{
    auto holder = make<Holder>("ValueHolder");
    holder->limited.setValue(2);
    EXPECT_FALSE(load(*holder, "{limited = 6}"));
    EXPECT_EQ(holder->limited.getValue(), 2);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "Value 6 out of the range of Integer (-5 to 5) (in Integer::load)");
    EXPECT_TRUE(load(*holder, "{limited = -5}"));
    EXPECT_EQ(holder->limited.getValue(), -5);
}

TEST_F(ValueTypes, OneBasedIntegersPrintAndParseShifted)
{
    auto holder = make<Holder>("ValueHolder");
    qix::PositiveInteger& index = holder->index;
    EXPECT_EQ(index.toString(), "1");
    index.setValue(4);
    EXPECT_EQ(index.toString(), "5");
    index.setValue(highestInt);
    EXPECT_EQ(index.toString(), "+oo");

    juce::String error;
    for (auto [text, expected] : {std::pair{"1", 0}, {"0", 0}, {"5", 4}, {"+oo", highestInt}})
    {
        ASSERT_TRUE(index.fromString(text, error));
        EXPECT_EQ(index.getValue(), expected) << text;
    }
    // The same class without the declaration attribute is zero-based.
    qix::PositiveInteger plain(4);
    EXPECT_EQ(plain.toString(), "4");
}

TEST_F(ValueTypes, IntegerRangesComeFromTheDeclarationFirst)
{
    auto holder = make<Holder>("ValueHolder");
    EXPECT_EQ(holder->limited.getMinimum(), -5.0);
    EXPECT_EQ(holder->limited.getMaximum(), 5.0);
    EXPECT_TRUE(holder->limited.isBounded());
    EXPECT_EQ(holder->limited.constrain(9.4), 5.0);
    // setValue never clamps.
    holder->limited.setValue(50);
    EXPECT_EQ(holder->limited.getValue(), 50);

    auto bits7 = make<qix::PositiveInteger7Bits>("PositiveInteger7Bits");
    EXPECT_EQ(bits7->getMinimum(), 0.0);
    EXPECT_EQ(bits7->getMaximum(), 127.0);
    EXPECT_EQ(bits7->constrain(-3.0), 0.0);
    EXPECT_EQ(qix::Integer().getMinimum(), qix::Number::lowest);
    EXPECT_FALSE(make<qix::PositiveInteger>("PositiveInteger")->isBounded());
}

TEST_F(ValueTypes, IntegerRoundingAndGraduation)
{
    qix::Integer integer;
    integer.setNumericValue(2.5);
    EXPECT_EQ(integer.getValue(), 3);
    integer.setNumericValue(-2.5);
    EXPECT_EQ(integer.getValue(), -3);
    integer.setNumericValue(1e20);
    EXPECT_EQ(integer.getValue(), highestInt);

    struct Case
    {
        double value, graduation, factor;
    };
    for (const auto& c : {Case{3, 2, 2.5}, Case{70, 50, 2}, Case{1, 1, 2}, Case{1e9, 10000, 2}, Case{0, 0, -1}})
    {
        double factor = -1;
        EXPECT_EQ(integer.getGraduation(c.value, factor), c.graduation) << c.value;
        EXPECT_EQ(factor, c.factor) << c.value;
    }
    double factor = 0;
    EXPECT_EQ(qix::Real().getGraduation(300, factor), 100.0);
    EXPECT_EQ(factor, 10.0);
}

TEST_F(ValueTypes, SettersNotifyOnlyOnChange)
{
    qix::Integer integer(3);
    integer.setValue(3);
    EXPECT_EQ(integer.getNumChanges(), 0u);
    integer.setValue(4);
    integer.setValue(5, false);
    EXPECT_EQ(integer.getNumChanges(), 1u);
    EXPECT_EQ(integer.getValue(), 5);

    qix::Boolean boolean;
    boolean.setValue(false);
    boolean.setValue(true);
    EXPECT_EQ(boolean.getNumChanges(), 1u);
}

TEST_F(ValueTypes, BooleanFormsAndState)
{
    auto boolean = make<qix::Boolean>("Boolean");
    EXPECT_EQ(boolean->toString(), "False");
    ASSERT_TRUE(load(*boolean, "True"));
    EXPECT_EQ(boolean->toString(), "True");
    EXPECT_EQ(save(*boolean), "True");
    EXPECT_FALSE(load(*boolean, "1"));
    EXPECT_TRUE(boolean->getValue());
}

TEST_F(ValueTypes, BooleansAssignToBoundedNumbersOnly)
{
    auto bits7 = make<qix::PositiveInteger7Bits>("PositiveInteger7Bits");
    qix::Boolean on(true);
    ASSERT_TRUE(on.canAssignTo(*bits7));
    on.assignTo(*bits7);
    EXPECT_EQ(bits7->getValue(), 127);
    qix::Boolean(false).assignTo(*bits7);
    EXPECT_EQ(bits7->getValue(), 0);

    auto positive = make<qix::PositiveInteger>("PositiveInteger");
    positive->setValue(9);
    EXPECT_FALSE(on.canAssignTo(*positive));
    on.assignTo(*positive);
    EXPECT_EQ(positive->getValue(), 9);
}

TEST_F(ValueTypes, NumbersAssignByNormalisedValue)
{
    auto bits7 = make<qix::PositiveInteger7Bits>("PositiveInteger7Bits");
    auto percentage = make<qix::Percentage>("Percentage");
    bits7->setValue(127);
    bits7->assignTo(*percentage);
    EXPECT_EQ(percentage->getValue(), 1.0);
    bits7->setValue(0);
    bits7->assignTo(*percentage);
    EXPECT_EQ(percentage->getValue(), 0.0);

    // A bounded source into an unbounded angle spans one turn around zero.
    auto angle = make<qix::Angle>("Angle");
    percentage->setValue(0.75);
    percentage->assignTo(*angle);
    EXPECT_NEAR(angle->getValue(), qix::pi / 2, 1e-12);

    // An unbounded source passes its value, constrained by the target.
    auto integer = make<qix::Integer>("Integer");
    integer->setValue(300);
    integer->assignTo(*bits7);
    EXPECT_EQ(bits7->getValue(), 127);

    auto boolean = make<qix::Boolean>("Boolean");
    percentage->setValue(0.5);
    percentage->assignTo(*boolean);
    EXPECT_TRUE(boolean->getValue());
    integer->setValue(0);
    integer->assignTo(*boolean);
    EXPECT_FALSE(boolean->getValue());
}

TEST_F(ValueTypes, NumbersSelectChoicesAndElementsByPosition)
{
    auto choices = make<qix::StringWithChoices>("StringWithChoices");
    choices->setChoices(juce::StringArray("low", "mid", "high"));
    auto percentage = make<qix::Percentage>("Percentage");
    for (auto [fraction, expected] : {std::pair{0.0, "low"}, {0.5, "mid"}, {1.0, "high"}})
    {
        percentage->setValue(fraction);
        ASSERT_TRUE(percentage->canAssignTo(*choices));
        percentage->assignTo(*choices);
        EXPECT_EQ(choices->getValue(), expected) << fraction;
    }
    auto integer = make<qix::Integer>("Integer");
    for (auto [value, expected] : {std::pair{1, "mid"}, {7, "high"}, {-4, "low"}})
    {
        integer->setValue(value);
        integer->assignTo(*choices);
        EXPECT_EQ(choices->getValue(), expected) << value;
    }

    auto holder = make<Holder>("ValueHolder");
    integer->setValue(2);
    integer->assignTo(holder->mode);
    EXPECT_EQ(holder->mode.getValue(), 2);
    integer->setValue(10);
    integer->assignTo(holder->mode);
    EXPECT_EQ(holder->mode.getValue(), 3);
}

TEST_F(ValueTypes, NumberTextsGoThroughStateTextByDefault)
{
    // The base parser reads state text; an integer takes its own.
    auto size = make<qix::MemorySize>("MemorySize");
    juce::String error;
    EXPECT_TRUE(size->qix::Number::fromString("1024", error));
    EXPECT_EQ(size->getValue(), 1024u);
    EXPECT_FALSE(size->qix::Number::fromString("{", error));
    EXPECT_TRUE(error.startsWith("Error: ")) << error;
}

TEST_F(ValueTypes, DefaultRangeValues)
{
    EXPECT_EQ(qix::Real().getDefaultSmallValue(), 0.0);
    EXPECT_EQ(qix::Real().getDefaultLargeValue(), 1.0);
    auto angle = make<qix::Angle>("Angle");
    EXPECT_NEAR(angle->getDefaultLargeValue(), 2 * qix::pi, 1e-15);
    auto bits7 = make<qix::PositiveInteger7Bits>("PositiveInteger7Bits");
    EXPECT_EQ(bits7->getDefaultLargeValue(), 127.0);
    EXPECT_EQ(bits7->getIncrement(), 1.0);
    auto percentage = make<qix::Percentage>("Percentage");
    EXPECT_EQ(percentage->getIncrement(), 0.001);
    auto created = qix::Ref<qix::Object>(qix::createNumber(qix::findClass("Percentage"), 3.0));
    EXPECT_EQ(static_cast<qix::Percentage*>(created.get())->getValue(), 1.0);
}

TEST_F(ValueTypes, BoundedPositiveIntegersKeepTheirInvariant)
{
    qix::BoundedPositiveInteger bounded(3, 10);
    bounded.setBound(0);
    EXPECT_EQ(bounded.getValue(), 0);
    bounded.setValueAndBound(7, 5);
    EXPECT_EQ(bounded.getValue(), 4);
    EXPECT_EQ(bounded.getBound(), 5u);
    const uint64_t mark = bounded.getNumChanges();
    bounded.setValueAndBound(4, 5);
    EXPECT_EQ(changes(bounded, mark), 0);
    bounded.setValue(9);
    EXPECT_EQ(bounded.getValue(), 4);
    bounded.setValueClamped(2);
    EXPECT_EQ(bounded.getValue(), 2);
    EXPECT_EQ(bounded.getMaximum(), 4.0);

    juce::String error;
    EXPECT_TRUE(bounded.fromString("1 3", error));
    EXPECT_EQ(bounded.getValue(), 1);
    EXPECT_EQ(bounded.getBound(), 3u);
    EXPECT_FALSE(bounded.fromString("1", error));
    EXPECT_EQ(error, "Not enough tokens");
}

TEST_F(ValueTypes, BoundedPositiveIntegerState)
{
    auto bounded = make<qix::BoundedPositiveInteger>("BoundedPositiveInteger");
    bounded->setValueAndBound(2, 6);
    EXPECT_EQ(save(*bounded), "{value = 2, bound = 6}");

    auto other = make<qix::BoundedPositiveInteger>("BoundedPositiveInteger");
    EXPECT_TRUE(load(*other, "{value = 2, bound = 6}"));
    EXPECT_TRUE(other->equals(*bounded));

    EXPECT_FALSE(load(*other, "{value = 5, bound = 5}"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "value is too large (in BoundedPositiveInteger::load)");
    EXPECT_EQ(other->getValue(), 2);

    EXPECT_TRUE(load(*other, "{value = 0, bound = 0}"));
    EXPECT_EQ(other->getBound(), 0u);
    other->setValueAndBound(1, 3);
    EXPECT_TRUE(load(*other, "12"));
    EXPECT_EQ(other->getValue(), 0);
    EXPECT_EQ(other->getBound(), 0u);

    EXPECT_TRUE(load(*other, "{value = 1, bound = 2, extra = 3}"));
    EXPECT_EQ(warnings.size(), 1);
}

TEST_F(ValueTypes, NineBitIntegersLoadFromAValuePair)
{
    auto bits9 = make<qix::PositiveInteger9Bits>("PositiveInteger9Bits");
    EXPECT_TRUE(load(*bits9, "{value = 300, other = 1}"));
    EXPECT_EQ(bits9->getValue(), 300);
    EXPECT_FALSE(load(*bits9, "{a = 1, b = 2}"));
    EXPECT_TRUE(load(*bits9, "17"));
    EXPECT_EQ(bits9->getValue(), 17);
}

TEST_F(ValueTypes, SeedsAssignTheirValueToIntegers)
{
    auto seed = make<qix::Seed>("Seed");
    seed->value.setValue(1234);
    auto integer = make<qix::Integer>("Integer");
    ASSERT_TRUE(seed->canAssignTo(*integer));
    seed->assignTo(*integer);
    EXPECT_EQ(integer->getValue(), 1234);
    EXPECT_EQ(save(*seed), "{value = 1234, incrementAtActivation = False}");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
