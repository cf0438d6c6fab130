// Keyframe functions and their keys: evaluation and its held ends, triggers,
// conversion from other functions, splitting, the linked interpolators of a
// key, older documents, the validity of point-list curves and the
// extraction of one component.

#include "KavelSDK/Tool/Function/KeyframeTestSupport.h"

#include <KavelSDK/Tool/Function/Keyframe.h>
#include <KavelSDK/Tool/Function/KeyframeFunction.h>
#include <KavelSDK/Tool/Function/KeyframeInterpolator.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>
#include <qix/values/SuccessStatus.h>
#include <qix/values/Trigger.h>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::Keyframe;
using kavel::KeyframeFunction;
using keyframetest::KeyframeTest;
using keyframetest::makeFunction;
using keyframetest::real;

using KeyframeFunctions = KeyframeTest;

enum class Side
{
    none,
    step,
    linear
};

kavel::KeyframeInterpolator* makeSide(Side side)
{
    switch (side)
    {
        case Side::step:
            return static_cast<kavel::KeyframeInterpolator*>(
                kavel::StepKeyframeInterpolator::getStaticClass()->createObject());
        case Side::linear:
            return static_cast<kavel::KeyframeInterpolator*>(
                kavel::LinearKeyframeInterpolator::getStaticClass()->createObject());
        case Side::none: break;
    }
    return nullptr;
}

struct KeySpec
{
    double x;
    double value;
    Side in = Side::linear;
    Side out = Side::linear;
};

// A value of the output's key class from a number: a boolean for booleans
// and activation states.
qix::Ref<qix::Object> keyValue(const char* output, double v)
{
    const juce::String name(output);
    if (name == "Boolean" || name == "ActivationState")
    {
        auto made = keyframetest::makeObject("Boolean");
        static_cast<qix::Boolean*>(made.get())->setValue(v != 0.0);
        return made;
    }
    return keyframetest::value(name, {v});
}

double numberIn(const qix::Object& output)
{
    if (const auto* b = qix::Object::castTo<qix::Boolean>(&output))
        return b->getValue() ? 1.0 : 0.0;
    if (const auto* state = qix::Object::castTo<qix::ActivationState>(&output))
        return state->getValue() == qix::ActivationState::active ? 1.0 : 0.0;
    return keyframetest::componentsOf(output).at(0);
}

void addKeys(KeyframeFunction& function, const char* output, const std::vector<KeySpec>& keys)
{
    for (const KeySpec& k : keys)
    {
        Keyframe* key = function.addKeyframe(k.x, *keyValue(output, k.value), true, false);
        key->linkInterpolators.setValue(false, true);
        key->inputInterpolator.set(makeSide(k.in), true);
        key->outputInterpolator.set(makeSide(k.out), true);
    }
}

TEST_F(KeyframeFunctions, EvaluationInterpolatesBetweenKeysAndHoldsTheEnds)
{
    struct Row
    {
        const char* what;
        const char* output;
        std::vector<KeySpec> keys;
        double x;
        double expected;
    };
    const std::vector<KeySpec> linear = {{0.0, 0.0}, {10.0, 100.0}};
    const std::vector<KeySpec> step = {{0.0, 0.0, Side::step, Side::step}, {10.0, 100.0, Side::step, Side::step}};
    const std::vector<KeySpec> twoAtFive = {{0.0, 0.0}, {5.0, 7.0}, {5.0, 9.0}, {10.0, 100.0}};
    const std::vector<KeySpec> flags = {{2.0, 1.0, Side::step, Side::step}, {4.0, 0.0, Side::step, Side::step}};
    const Row rows[] = {
        {"linear in the middle", "Real", linear, 5.0, 50.0},
        {"linear before the first key", "Real", linear, -1.0, 0.0},
        {"linear after the last key", "Real", linear, 12.0, 100.0},
        {"linear on the first key", "Real", linear, 0.0, 0.0},
        {"step from the first key", "Real", step, 0.0, 0.0},
        {"step inside", "Real", step, 5.0, 0.0},
        {"step just before the second key", "Real", step, 9.999, 0.0},
        {"step on the second key", "Real", step, 10.0, 100.0},
        {"step after the last key", "Real", step, 12.0, 100.0},
        {"two keys at one position give the later one", "Real", twoAtFive, 5.0, 9.0},
        {"between the later key at a position and the next", "Real", twoAtFive, 7.5, 54.5},
        {"a real before the first key is the first key's", "Real", {{2.0, 7.0}, {4.0, 8.0}}, 1.0, 7.0},
        {"a boolean before the first key is false", "Boolean", flags, 1.0, 0.0},
        {"a boolean on the first key", "Boolean", flags, 2.0, 1.0},
        {"an activation state before the first key is inactive", "ActivationState", flags, 1.0, 0.0},
        {"an activation state on the first key", "ActivationState", flags, 3.0, 1.0},
        {"no output interpolator on the earlier key holds it",
         "Real",
         {{0.0, 0.0, Side::linear, Side::none}, {10.0, 100.0}},
         5.0,
         0.0},
        {"no input interpolator on the later key holds the earlier",
         "Real",
         {{0.0, 0.0}, {10.0, 100.0, Side::none, Side::linear}},
         5.0,
         0.0},
    };
    for (const Row& row : rows)
    {
        auto function = makeFunction("Seconds", row.output);
        ASSERT_NE(function.get(), nullptr) << row.what;
        addKeys(*function, row.output, row.keys);
        const auto output = keyframetest::makeObject(row.output);
        ASSERT_TRUE(function->compute(row.x, *output)) << row.what;
        EXPECT_NEAR(numberIn(*output), row.expected, 1e-9) << row.what;
    }

    auto function = makeFunction("Seconds", "Real");
    addKeys(*function, "Real", twoAtFive);
    EXPECT_EQ(function->getKeyframe(1)->priority.getValue(), 0);
    EXPECT_EQ(function->getKeyframe(2)->priority.getValue(), 1);
    EXPECT_FALSE(makeFunction("Seconds", "Real")->compute(0.0, *real(0.0))) << "no keys, no value";
}

TEST_F(KeyframeFunctions, ATriggerFiresOnceForEachKeyItPasses)
{
    constexpr uint64_t base = KeyframeFunction::triggerBase;
    struct Step
    {
        double x;
        bool fires;
        uint64_t count;
    };
    struct Run
    {
        const char* what;
        std::vector<double> keys;
        std::vector<Step> steps;
    };
    const Run runs[] = {
        {"forward, then back",
         {1.0, 2.0, 3.0},
         {{0.5, false, base},
          {1.0, true, base + 1},
          {1.5, false, base + 1},
          {2.5, true, base + 2},
          {2.7, false, base + 2},
          {3.5, true, base + 3},
          {4.0, false, base + 3},
          {1.5, false, base + 1},
          {0.2, false, base},
          {2.0, true, base + 2}}},
        {"a key at exactly 0", {0.0, 1.0}, {{0.0, true, base + 1}, {0.0, true, base + 1}, {0.0, true, base + 1}}},
    };
    for (const Run& run : runs)
    {
        auto function = makeFunction("Seconds", "Trigger");
        for (const double x : run.keys)
            function->addKeyframe(x, *keyframetest::makeObject("Trigger"), true, true);
        qix::Trigger trigger;
        for (const Step& s : run.steps)
        {
            const uint64_t changes = trigger.getNumChanges();
            ASSERT_TRUE(function->compute(s.x, trigger));
            EXPECT_EQ(trigger.getNumChanges() != changes, s.fires) << run.what << " at " << s.x;
            EXPECT_EQ(trigger.getCount(), s.count) << run.what << " at " << s.x;
            EXPECT_GE(trigger.getCount(), base);
            EXPECT_LE(trigger.getCount(), base + run.keys.size());
        }
    }
}

TEST_F(KeyframeFunctions, OtherFunctionsConvertIntoKeys)
{
    // A ramp of percentages collects the ends of its range, 0 and 1: two
    // keys without interpolators, which hold their values.
    keyframetest::KeyframeTestRamp ramp(keyframetest::classNamed("Percentage"), keyframetest::classNamed("Real"));
    ramp.slope.setValue(3.0);
    auto function = makeFunction("Percentage", "Real");
    addKeys(*function, "Real", {{0.2, 5.0}, {0.4, 6.0}, {0.6, 7.0}});
    ASSERT_TRUE(function->canConvertFrom(ramp));
    ASSERT_TRUE(ramp.canAssignTo(*function));
    ramp.assignTo(*function);
    ASSERT_EQ(function->getNumKeyframes(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        const Keyframe* key = function->getKeyframe(i);
        EXPECT_EQ(key->getPositionValue(), static_cast<double>(i));
        EXPECT_EQ(key->getValue()->getNumericValue(), 3.0 * static_cast<double>(i));
        EXPECT_EQ(key->inputInterpolator.get(), nullptr);
        EXPECT_EQ(key->outputInterpolator.get(), nullptr);
    }
    const auto output = real(-1.0);
    ASSERT_TRUE(function->compute(0.5, *output));
    EXPECT_EQ(numberIn(*output), 0.0);

    // A gradient replaces the keys of a keyframe function of its input class
    // with its own; of another input class the generic rule refuses it.
    struct GradientCase
    {
        const char* what;
        const char* input;
        bool takesTheGradient;
    };
    const auto gradient = keyframetest::makeObject("KeyframeTestGradient");
    for (const GradientCase& c :
         {GradientCase{"percentages", "Percentage", true}, GradientCase{"seconds", "Seconds", false}})
    {
        auto colors = makeFunction(c.input, "ColorWithAlpha");
        colors->addKeyframe(0.5, *keyframetest::value("ColorWithAlpha", {0.3, 0.3, 0.3, 0.3}), true, true);
        EXPECT_EQ(gradient->canAssignTo(*colors), c.takesTheGradient) << c.what;
        gradient->assignTo(*colors);
        std::vector<std::vector<double>> keys;
        for (size_t i = 0; i < colors->getNumKeyframes(); ++i)
            keys.push_back(keyframetest::componentsOf(*colors->getKeyframe(i)->getKeyValue()));
        const std::vector<std::vector<double>> expected =
            c.takesTheGradient ? std::vector<std::vector<double>>{{0, 0, 0, 1}, {1, 0.5, 0, 1}}
                               : std::vector<std::vector<double>>{{0.3, 0.3, 0.3, 0.3}};
        EXPECT_EQ(keys, expected) << c.what;
    }

    // A function that cannot compute its value makes no key.
    ramp.fails.setValue(true);
    EXPECT_EQ(ramp.createKeyframe(0.5), nullptr);
    ramp.fails.setValue(false);
    const qix::Ref<Keyframe> made(ramp.createKeyframe(0.5));
    ASSERT_NE(made.get(), nullptr);
    EXPECT_EQ(made->getPositionValue(), 0.5);
    EXPECT_EQ(made->getValue()->getNumericValue(), 1.5);
}

std::vector<double> positionsOf(const KeyframeFunction& function)
{
    std::vector<double> out;
    for (size_t i = 0; i < function.getNumKeyframes(); ++i)
        out.push_back(function.getKeyframe(i)->getPositionValue());
    return out;
}

std::vector<double> valuesOf(const KeyframeFunction& function)
{
    std::vector<double> out;
    for (size_t i = 0; i < function.getNumKeyframes(); ++i)
        out.push_back(function.getKeyframe(i)->getValue()->getNumericValue());
    return out;
}

TEST_F(KeyframeFunctions, ASplitMovesThePartFromTheCutIntoTheTarget)
{
    struct Split
    {
        double at;
        std::vector<double> herePositions;
        std::vector<double> hereValues;
        std::vector<double> targetPositions;
        std::vector<double> targetValues;
    };
    // Keys 0, 4 and 8 holding ten times their positions, linear throughout.
    const Split splits[] = {
        {5.0, {0, 4, 5}, {0, 40, 50}, {0, 3}, {50, 80}}, {4.0, {0, 4}, {0, 40}, {0, 4}, {40, 80}},
        {0.0, {0}, {0}, {0, 4, 8}, {0, 40, 80}},         {8.0, {0, 4, 8}, {0, 40, 80}, {}, {}},
        {9.0, {0, 4, 8}, {0, 40, 80}, {}, {}},
    };
    for (const Split& s : splits)
    {
        auto here = makeFunction("Seconds", "Real");
        addKeys(*here, "Real", {{0.0, 0.0}, {4.0, 40.0}, {8.0, 80.0}});
        auto target = makeFunction("Seconds", "Real");
        here->copyFunction(s.at, *target);
        EXPECT_EQ(positionsOf(*here), s.herePositions) << s.at;
        EXPECT_EQ(valuesOf(*here), s.hereValues) << s.at;
        EXPECT_EQ(positionsOf(*target), s.targetPositions) << s.at;
        EXPECT_EQ(valuesOf(*target), s.targetValues) << s.at;
    }
}

TEST_F(KeyframeFunctions, TheKeysMadeAtACutTakeTheInterpolatorsAroundIt)
{
    auto here = makeFunction("Seconds", "Real");
    addKeys(*here, "Real", {{0.0, 0.0}, {4.0, 40.0}, {8.0, 80.0}});
    here->getKeyframe(1)->outputInterpolator.set(
        static_cast<kavel::KeyframeInterpolator*>(kavel::SmoothKeyframeInterpolator::getStaticClass()->createObject()),
        true);
    here->getKeyframe(2)->inputInterpolator.set(keyframetest::copyOf(keyframetest::makeBezier(2.0, 0.5).get()), true);
    auto target = makeFunction("Seconds", "Real");
    here->copyFunction(5.0, *target);
    const Keyframe* cut = here->getKeyframe(2);
    ASSERT_EQ(cut->getPositionValue(), 5.0);
    EXPECT_NE(qix::Object::castTo<kavel::BezierKeyframeInterpolator>(cut->inputInterpolator.get()), nullptr)
        << "B's input interpolator";
    const Keyframe* start = target->getKeyframe(0);
    ASSERT_EQ(start->getPositionValue(), 0.0);
    EXPECT_NE(qix::Object::castTo<kavel::SmoothKeyframeInterpolator>(start->outputInterpolator.get()), nullptr)
        << "A's output interpolator";
}

juce::String interpolatorClass(const qix::OwnedPointer<kavel::KeyframeInterpolator>& pointer)
{
    return pointer.get() != nullptr ? pointer.get()->getClassName() : juce::String("none");
}

template <class T>
kavel::KeyframeInterpolator* newInterpolator()
{
    return static_cast<T*>(T::getStaticClass()->createObject());
}

TEST_F(KeyframeFunctions, LinkedInterpolatorsFollowEachOtherButNotALoad)
{
    auto function = makeFunction("Seconds", "Real");
    Keyframe* key = function->addKeyframe(1.0, *real(2.0), true, false);
    EXPECT_TRUE(key->linkInterpolators.getValue());
    EXPECT_EQ(interpolatorClass(key->inputInterpolator), "StepKeyframeInterpolator");

    key->linkInterpolators.setValue(false, true);
    key->inputInterpolator.set(newInterpolator<kavel::SmoothKeyframeInterpolator>(), true);
    EXPECT_EQ(interpolatorClass(key->outputInterpolator), "StepKeyframeInterpolator") << "unlinked";
    key->linkInterpolators.setValue(true, true);
    EXPECT_EQ(interpolatorClass(key->outputInterpolator), "SmoothKeyframeInterpolator") << "switched on";
    EXPECT_NE(key->outputInterpolator.get(), key->inputInterpolator.get());
    key->outputInterpolator.set(newInterpolator<kavel::LinearKeyframeInterpolator>(), true);
    EXPECT_EQ(interpolatorClass(key->inputInterpolator), "LinearKeyframeInterpolator") << "copied back";
    // A change inside one interpolator reaches the other one too.
    auto* bezier = static_cast<kavel::BezierKeyframeInterpolator*>(
        keyframetest::copyOf(keyframetest::makeBezier(1.0, 0.333).get()));
    key->inputInterpolator.set(bezier, true);
    bezier->timeProportion.setValue(0.5, true);
    const auto* copied = qix::Object::castTo<kavel::BezierKeyframeInterpolator>(key->outputInterpolator.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->timeProportion.getValue(), 0.5);

    // Loaded states, current and older.
    struct Loaded
    {
        const char* what;
        const char* state;
        const char* input;
        const char* output;
        bool linked;
        const char* reported;
    };
    const Loaded loads[] = {
        {"two different interpolators unlink the key",
         "{position = 1.0, key = 2.0, linkInterpolators = True, inputInterpolator = => 'LinearKeyframeInterpolator "
         "void,"
         " outputInterpolator = => 'SmoothKeyframeInterpolator void}",
         "LinearKeyframeInterpolator", "SmoothKeyframeInterpolator", false, ""},
        {"two equal interpolators stay linked",
         "{position = 1.0, key = 2.0, inputInterpolator = => 'SmoothKeyframeInterpolator void,"
         " outputInterpolator = => 'SmoothKeyframeInterpolator void}",
         "SmoothKeyframeInterpolator", "SmoothKeyframeInterpolator", true, ""},
        {"older texts", "{position = 1.0, key = 2.0, inputInterpolator = \"Linear\", outputInterpolator = \"Smooth\"}",
         "LinearKeyframeInterpolator", "SmoothKeyframeInterpolator", false, ""},
        {"an older unknown text is a step",
         "{position = 1.0, key = 2.0, inputInterpolator = \"Hold\", outputInterpolator = \"Hold\"}",
         "StepKeyframeInterpolator", "StepKeyframeInterpolator", true, ""},
        {"an older Bezier with its data",
         "{position = 1.0, key = 2.0, inputInterpolator = \"Bezier\", inputInterpolationData = => {time = 0.25, value "
         "= 4.0}, outputInterpolator = \"Bezier\", outputInterpolationData = => {time = 0.25, value = 4.0}}",
         "BezierKeyframeInterpolator(Real)", "BezierKeyframeInterpolator(Real)", true,
         "Unknown variable deltaValue in BezierKeyframeInterpolator(Real)"},
        {"one interpolator for both sides",
         "{position = 1.0, key = 2.0, interpolator = => 'SmoothKeyframeInterpolator void}",
         "SmoothKeyframeInterpolator", "SmoothKeyframeInterpolator", true, ""},
    };
    for (const Loaded& l : loads)
    {
        const qix::Ref<Keyframe> loaded(function->newKeyframe(false));
        juce::String report;
        qix::ToStringExecutionContext context(&report);
        const qix::StatePtr state = qix::State::parse(context, l.state, "key");
        ASSERT_NE(state, nullptr) << l.what << report;
        loaded->loadFromState(context, *state);
        EXPECT_EQ(interpolatorClass(loaded->inputInterpolator), l.input) << l.what;
        EXPECT_EQ(interpolatorClass(loaded->outputInterpolator), l.output) << l.what;
        EXPECT_NE(loaded->inputInterpolator.get(), loaded->outputInterpolator.get()) << l.what;
        EXPECT_EQ(loaded->linkInterpolators.getValue(), l.linked) << l.what;
        EXPECT_EQ(loaded->getPositionValue(), 1.0) << l.what;
        if (juce::String(l.reported).isNotEmpty())
            EXPECT_TRUE(report.contains(l.reported)) << l.what << ": " << report;
        if (const auto* b = qix::Object::castTo<kavel::BezierKeyframeInterpolator>(loaded->inputInterpolator.get()))
        {
            EXPECT_EQ(b->timeProportion.getValue(), 0.25) << l.what;
            EXPECT_EQ(keyframetest::componentsOf(*b->getSlope()), std::vector<double>{0.0})
                << "the old tangent is not used";
        }
    }
}

TEST_F(KeyframeFunctions, DefaultInterpolatorsFollowTheOutputClass)
{
    struct Default
    {
        const char* output;
        const char* interpolator;
        bool visible;
    };
    const Default defaults[] = {
        {"Real", "LinearKeyframeInterpolator", true},
        {"ColorWithAlpha", "LinearKeyframeInterpolator", true},
        {"OwnedVector(Canvas2dPosition)", "SmoothKeyframeInterpolator", true},
        {"String", "StepKeyframeInterpolator", false},
    };
    for (const Default& d : defaults)
    {
        auto function = makeFunction("Seconds", d.output);
        const qix::Ref<Keyframe> key(function->newKeyframe(false));
        qix::ToStringExecutionContext context;
        key->loadFromState(context, *qix::State::parse(context, "{interpolator = \"default\"}", "key"));
        EXPECT_EQ(interpolatorClass(key->inputInterpolator), d.interpolator) << d.output;
        EXPECT_EQ(interpolatorClass(key->outputInterpolator), d.interpolator) << d.output;
        EXPECT_EQ(kavel::isInterpolable(keyframetest::classNamed(d.output)), d.visible) << d.output;
        EXPECT_EQ(key->isVariableVisible(&key->outputInterpolator), d.visible) << d.output;
        EXPECT_TRUE(key->isVariableVisible(&key->priority)) << d.output;
    }
}

TEST_F(KeyframeFunctions, PointListsOfDifferentSizesWarnAndStep)
{
    const auto holder = keyframetest::makeObject("KeyframeTestCurveHolder");
    auto* curveHolder = static_cast<keyframetest::KeyframeTestCurveHolder*>(holder.get());
    curveHolder->label.setValue("Path");
    auto made = makeFunction("Seconds", "OwnedVector(Canvas2dPosition)");
    KeyframeFunction* function = made.get();
    curveHolder->curve.set(made.get(), true);
    const std::vector<std::pair<double, double>> three = {{0, 0}, {0.5, 0.5}, {1, 0}};
    const std::vector<std::pair<double, double>> four = {{1, 1}, {0.5, 0}, {0, 1}, {0.2, 0.2}};
    function->addKeyframe(0.0, *keyframetest::pointList(three), true, true);
    function->addKeyframe(10.0, *keyframetest::pointList(four), true, true);

    qix::SuccessStatus status;
    EXPECT_FALSE(function->checkValidity(status));
    EXPECT_EQ(status.getState(), qix::SuccessState::warning);
    EXPECT_EQ(status.message.getValue(),
              curveHolder->getFriendlyName()
                  + ": Not all keys have the same number of points, forcing step interpolation");
    const auto output = keyframetest::pointList({});
    ASSERT_TRUE(function->compute(5.0, *output));
    EXPECT_EQ(dynamic_cast<const qix::ObjectOwnedVector*>(output.get())->size(), 3) << "the first key, held";

    // Without a parent element the warning stands alone; keys of one size are valid.
    auto alone = makeFunction("Seconds", "OwnedVector(Canvas2dPosition)");
    alone->addKeyframe(0.0, *keyframetest::pointList(three), true, true);
    alone->addKeyframe(1.0, *keyframetest::pointList(four), true, true);
    qix::SuccessStatus aloneStatus;
    EXPECT_FALSE(alone->checkValidity(aloneStatus));
    EXPECT_EQ(aloneStatus.message.getValue(),
              "Not all keys have the same number of points, forcing step interpolation");
    auto even = makeFunction("Seconds", "OwnedVector(Canvas2dPosition)");
    even->addKeyframe(0.0, *keyframetest::pointList(three), true, true);
    even->addKeyframe(1.0, *keyframetest::pointList(three), true, true);
    qix::SuccessStatus evenStatus;
    EXPECT_TRUE(even->checkValidity(evenStatus));
}

TEST_F(KeyframeFunctions, OneComponentOfAColourCurveIsACurveOfItsOwn)
{
    auto colors = makeFunction("Seconds", "Color");
    const qix::Class* colorClass = keyframetest::classNamed("Color");
    for (const auto& [x, rgb] :
         std::vector<std::pair<double, std::vector<double>>>{{0.0, {0.1, 0.2, 0.3}}, {10.0, {0.4, 0.6, 0.8}}})
    {
        Keyframe* key = colors->addKeyframe(x, *keyframetest::value("Color", {rgb[0], rgb[1], rgb[2]}), true, true);
        auto* bezier = keyframetest::copyOf(keyframetest::makeBezier(0.0, 0.25, colorClass->getName()).get());
        ASSERT_NE(bezier, nullptr);
        keyframetest::setComponents(*static_cast<kavel::BezierKeyframeInterpolator*>(bezier)->getSlope(),
                                    {1.0, 2.0 + x, 3.0});
        key->outputInterpolator.set(bezier, true);
    }
    const qix::Ref<KeyframeFunction> green(colors->extractComponentFunction(1));
    ASSERT_NE(green.get(), nullptr);
    EXPECT_EQ(green->getInputClass(), keyframetest::classNamed("Seconds"));
    const qix::Class* componentClass = keyframetest::makeObject("Color")->getNumericComponent(1)->getClass();
    EXPECT_EQ(green->getOutputClass(), componentClass);
    EXPECT_EQ(green->getClass(), kavel::findFunctionClass("KeyframeFunction", green->getInputClass(), componentClass));
    EXPECT_EQ(positionsOf(*green), (std::vector<double>{0.0, 10.0}));
    EXPECT_NEAR(valuesOf(*green)[0], 0.2, 1e-6);
    EXPECT_NEAR(valuesOf(*green)[1], 0.6, 1e-6);
    for (size_t i = 0; i < 2; ++i)
    {
        const auto* slope =
            qix::Object::castTo<kavel::BezierKeyframeInterpolator>(green->getKeyframe(i)->outputInterpolator.get());
        ASSERT_NE(slope, nullptr) << i;
        EXPECT_EQ(keyframetest::componentsOf(*slope->getSlope()),
                  std::vector<double>{2.0 + 10.0 * static_cast<double>(i)});
        EXPECT_EQ(slope->timeProportion.getValue(), 0.25);
    }
}

TEST_F(KeyframeFunctions, OlderDocumentsLoadAsKeysAndEveryLoadMakesTheBufferStale)
{
    auto source = makeFunction("Seconds", "Real");
    addKeys(*source, "Real", {{0.0, 1.0}, {2.0, 3.0}});
    const qix::StatePtr saved = source->exportToState(false);
    const qix::StatePtr keys = saved->findVariable("keyframes");
    ASSERT_NE(keys, nullptr);
    qix::StatePtr tracked(new qix::State());
    tracked->addVariable("trackPoints", qix::StatePtr(new qix::State(*keys)));

    struct Form
    {
        const char* what;
        qix::StatePtr state;
        std::vector<double> positions;
    };
    const Form forms[] = {
        {"today's form", saved, {0.0, 2.0}},
        {"an unnamed list", qix::StatePtr(new qix::State(*keys)), {0.0, 2.0}},
        {"track points", tracked, {0.0, 2.0}},
        {"nothing", qix::StatePtr(new qix::State()), {}},
    };
    for (const Form& f : forms)
    {
        auto function = makeFunction("Seconds", "Real");
        addKeys(*function, "Real", {{5.0, 5.0}});
        function->bufferise();
        ASSERT_FALSE(function->isBufferStale()) << f.what;
        juce::String report;
        qix::ToStringExecutionContext context(&report);
        EXPECT_TRUE(function->loadFromState(context, *f.state)) << f.what << ": " << report;
        EXPECT_EQ(positionsOf(*function), f.positions) << f.what;
        EXPECT_TRUE(function->isBufferStale()) << f.what;
    }

    // Without its classes a function loads nothing.
    KeyframeFunction untyped;
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    EXPECT_FALSE(untyped.loadFromState(context, *saved));
    EXPECT_TRUE(report.contains("Missing value class (in KeyframeFunction::load)")) << report;
    EXPECT_EQ(untyped.getNumKeyframes(), 0u);
}

TEST_F(KeyframeFunctions, KeyQueriesFindTheirIndexes)
{
    auto function = makeFunction("Seconds", "Real");
    addKeys(*function, "Real", {{4.0, 0.0}, {0.0, 0.0}, {2.0, 0.0}, {2.0, 1.0}});
    const size_t n = function->getNumKeyframes();
    // Key order: 0 (index 0), 2 (1), 2 with priority 1 (2), 4 (3).
    struct Query
    {
        double x;
        size_t at;
        size_t firstAfter;
        size_t firstAtOrAfter;
        size_t lastBefore;
        size_t lastAtOrBefore;
        size_t nearest;
    };
    const Query queries[] = {
        {-1.0, n, 0, 0, n, n, 0}, {0.0, 0, 1, 0, n, 0, 0}, {1.0, n, 1, 1, 0, 0, 0},
        {2.0, 1, 3, 1, 0, 2, 2},  {3.5, n, 3, 3, 2, 2, 3}, {9.0, n, n, n, 3, 3, 3},
    };
    for (const Query& q : queries)
    {
        EXPECT_EQ(function->findKeyAt(q.x), q.at) << q.x;
        EXPECT_EQ(function->findFirstKeyAfter(q.x, false), q.firstAfter) << q.x;
        EXPECT_EQ(function->findFirstKeyAfter(q.x, true), q.firstAtOrAfter) << q.x;
        EXPECT_EQ(function->findLastKeyBefore(q.x, false), q.lastBefore) << q.x;
        EXPECT_EQ(function->findLastKeyBefore(q.x, true), q.lastAtOrBefore) << q.x;
        EXPECT_EQ(function->findNearestKey(q.x), q.nearest) << q.x;
        const KeyframeFunction::Segment s = function->findSegment(q.x);
        EXPECT_EQ(s.before, q.lastBefore) << q.x;
        EXPECT_EQ(s.atOrBefore, q.lastAtOrBefore) << q.x;
        EXPECT_EQ(s.atOrAfter, q.firstAtOrAfter) << q.x;
        EXPECT_EQ(s.after, q.firstAfter) << q.x;
    }
    EXPECT_EQ(function->indexOf(function->getKeyframe(2)), 2u);
    EXPECT_EQ(function->getLastKeyPosition(), 4.0);
    EXPECT_EQ(makeFunction("Seconds", "Real")->getLastKeyPosition(), qix::Number::lowest);
    EXPECT_EQ(makeFunction("Seconds", "Real")->findNearestKey(3.0), 0u);

    // Moving a key reorders the index; the ranges follow the keys.
    function->getKeyframe(0)->setPositionValue(5.0);
    EXPECT_EQ(function->getKeyframe(3)->getPositionValue(), 5.0);
    double begin = 0.0;
    double end = 0.0;
    ASSERT_TRUE(function->getInputRange(begin, end));
    EXPECT_EQ(begin, 2.0);
    EXPECT_EQ(end, 5.0);
    double low = 0.0;
    double high = 0.0;
    ASSERT_TRUE(function->getOutputRange(low, high));
    EXPECT_EQ(low, 0.0);
    EXPECT_EQ(high, 1.0);
    std::set<double> inputs;
    function->collectKeyInputs(inputs);
    EXPECT_EQ(inputs, (std::set<double>{2.0, 4.0, 5.0}));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
