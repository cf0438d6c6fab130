#include "Plugins/Tool/Animation/CueTestSupport.h"

#include <Plugins/Tool/Animation/FunctionCue.h>
#include <Plugins/Tool/Function/ScalarFunctions.h>
#include <Plugins/Tool/Link/Target/LinkTargets.h>

#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Tool/Function/Function.h>

#include <qix/containers/ObjectSelection.h>
#include <qix/core/VariableDependencies.h>
#include <qix/values/Number.h>
#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::AnimationState;

// A function of time that notes where it is evaluated and gives ten times
// the input; with a range its input runs from 0 to `end`, without one it
// has none.
class ProbeTimeFunction : public kavel::Function
{
public:
    bool hasRange = false;
    double end = 0.0;
    mutable std::vector<double> inputs;

    bool getInputRange(double& begin, double& rangeEnd) const override
    {
        begin = 0.0;
        rangeEnd = end;
        return hasRange;
    }
    bool compute(double x, qix::Object& output) const override
    {
        inputs.push_back(x);
        auto* number = castTo<qix::Real>(&output);
        if (number == nullptr)
            return false;
        number->setValue(10.0 * x, true);
        return true;
    }

    QIX_CLASS(ProbeTimeFunction, Function, .attributes = {{"input", "Seconds"}, {"output", "Real"}})
};

// An element whose values the cues animate, measured against a canvas of
// its own.
class CanvasDial : public kavel::Element, public kavel::CanvasProvider
{
public:
    qix::Real level;
    qix::Real other;
    qix::Percentage amount;
    kavel::SimpleCanvas canvas;

    const kavel::Canvas* getCanvas(const qix::Object* /*child*/) const override { return &canvas; }

    QIX_CLASS(CanvasDial, Element, .members = {{QIX_MEMBER(level)}, {QIX_MEMBER(other)}, {QIX_MEMBER(amount)}})
};

// Cues placed on a stage of their own canvas.
class CanvasStage : public kavel::Element, public kavel::CanvasProvider
{
public:
    qix::OwnedVector<kavel::Cue> cues;
    kavel::SimpleCanvas canvas;

    const kavel::Canvas* getCanvas(const qix::Object* /*child*/) const override { return &canvas; }

    QIX_CLASS(CanvasStage, Element, .members = {{QIX_MEMBER(cues)}})
};

class FunctionCueRigLibrary : public cuetest::CueRigLibrary
{
public:
    FunctionCueRigLibrary()
    {
        declare<ProbeTimeFunction>();
        declare<CanvasDial>();
        declare<CanvasStage>();
    }
};

class FunctionCues : public cuetest::CueTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new FunctionCueRigLibrary(); }

    void SetUp() override
    {
        CueTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        dial = new CanvasDial();
        dial->label.setValue("Dial", true);
        rig->lamps.append(dial, true);
    }

    kavel::FunctionCue* addCue(const juce::String& valueClass = "Real")
    {
        const auto made = toolplugintest::makeByName<kavel::FunctionCue>("FunctionCue(" + valueClass + ")");
        EXPECT_NE(made.get(), nullptr);
        if (made.get() != nullptr)
            rig->cues.append(made.get(), true);
        return made.get();
    }

    static kavel::ParameterLinkTarget* addTarget(kavel::FunctionCue& cue, qix::Object& parameter)
    {
        auto* target = new kavel::ParameterLinkTarget();
        target->target.set(&parameter, false);
        cue.targets.append(target, true);
        return target;
    }

    static ProbeTimeFunction* setProbe(kavel::FunctionCue& cue, bool hasRange, double end)
    {
        auto* probe = new ProbeTimeFunction();
        probe->hasRange = hasRange;
        probe->end = end;
        cue.function.set(probe, true);
        return probe;
    }

    // A parametric function of the cue's value class from minimum to maximum.
    static kavel::ParametricScalarFunction* setParametric(kavel::FunctionCue& cue, const juce::String& output,
                                                          double period, double minimum, double maximum)
    {
        const auto made = toolplugintest::makeByName<kavel::ParametricScalarFunction>(
            "ParametricScalarFunction({input=Seconds,output=" + output + "})");
        EXPECT_NE(made.get(), nullptr);
        if (made.get() == nullptr)
            return nullptr;
        made->parameters.setPeriodValue(period);
        made->parameters.setMinimumValue(minimum);
        made->parameters.setMaximumValue(maximum);
        cue.function.set(made.get(), true);
        return made.get();
    }

    CanvasDial* dial = nullptr;
};

TEST_F(FunctionCues, ALengthChangeKeepsThePositionsPlaceAndAnEndStaysAtTheEnd)
{
    struct Case
    {
        double position;
        double afterwards;
    };
    for (const Case c : {Case{2.0, 4.0}, Case{3.995, 8.0}, Case{0.0, 0.0}, Case{4.0, 8.0}})
    {
        SCOPED_TRACE(c.position);
        kavel::FunctionCue* cue = addCue();
        ASSERT_NE(cue, nullptr);
        EXPECT_DOUBLE_EQ(cue->transport.length.getValue(), 1.0) << "until the first update";
        addTarget(*cue, dial->level);
        kavel::ParametricScalarFunction* function = setParametric(*cue, "Real", 4.0, 0.0, 1.0);
        ASSERT_NE(function, nullptr);
        cue->update(nextFrame());
        EXPECT_DOUBLE_EQ(cue->transport.length.getValue(), 4.0);
        cue->transport.position.setValue(c.position, true);
        function->parameters.setPeriodValue(8.0);
        EXPECT_DOUBLE_EQ(cue->transport.length.getValue(), 4.0) << "not before the next update";
        cue->update(nextFrame());
        EXPECT_DOUBLE_EQ(cue->transport.length.getValue(), 8.0);
        EXPECT_DOUBLE_EQ(cue->transport.position.getValue(), c.afterwards);
        EXPECT_DOUBLE_EQ(cue->savedLength, 8.0);
    }
}

// The function's input range gives the length of any other function; the
// value runs through the active targets only, and the end is evaluated just
// before the length. Without length the cue is evaluated at 0.
TEST_F(FunctionCues, ItEvaluatesAtThePositionBeforeItsEndIntoItsActiveTargets)
{
    kavel::FunctionCue* cue = addCue();
    ASSERT_NE(cue, nullptr);
    ProbeTimeFunction* probe = setProbe(*cue, true, 2.5);
    addTarget(*cue, dial->level);
    kavel::ParameterLinkTarget* off = addTarget(*cue, dial->other);
    off->setActivation(qix::ActivationState::inactive);
    cue->update(nextFrame());
    ASSERT_DOUBLE_EQ(cue->transport.length.getValue(), 2.5);
    EXPECT_TRUE(cue->getDefaultFriendlyName().endsWith("Multi-target")) << cue->getDefaultFriendlyName();

    struct Case
    {
        int64_t state;
        double position;
        double input;
    };
    const Case cases[] = {{AnimationState::playing, 1.0, 1.0},
                          {AnimationState::finalized, 2.5, 2.5 - 1e-9},
                          {AnimationState::ready, 0.0, 0.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.position);
        probe->inputs.clear();
        drive(*cue, c.state, c.position);
        ASSERT_EQ(probe->inputs.size(), 1u);
        EXPECT_DOUBLE_EQ(probe->inputs.back(), c.input);
        EXPECT_DOUBLE_EQ(dial->level.getValue(), 10.0 * c.input);
        EXPECT_DOUBLE_EQ(dial->other.getValue(), 0.0) << "an inactive target gets nothing";
    }
    qix::Object* held = cue->getValue();
    drive(*cue, AnimationState::playing, 2.0);
    EXPECT_EQ(cue->getValue(), held) << "one value object, reused";

    // No length: the warning, and an evaluation at 0, never before it.
    probe->hasRange = false;
    cue->update(nextFrame());
    ASSERT_DOUBLE_EQ(cue->transport.length.getValue(), 0.0);
    qix::SuccessStatus status;
    EXPECT_FALSE(cue->checkValidity(status));
    EXPECT_TRUE(status.isWarning());
    EXPECT_EQ(status.getMessage(), "function cue as no length");
    probe->inputs.clear();
    drive(*cue, AnimationState::finalized, 0.0);
    ASSERT_EQ(probe->inputs.size(), 1u);
    EXPECT_EQ(probe->inputs.back(), 0.0);
}

TEST_F(FunctionCues, ItNamesItselfAfterWhatItDoes)
{
    struct Case
    {
        const char* what;
        bool function;
        double minimum;
        double maximum;
        bool looping;
        int numTargets;
        const char* head;
    };
    const Case cases[] = {{"fade in", true, 0.0, 1.0, false, 1, "Fade In"},
                          {"fade out", true, 1.0, 0.0, false, 1, "Fade Out"},
                          {"a ramp elsewhere", true, 0.2, 1.0, false, 1, "Linear Ramp"},
                          {"looping", true, 0.0, 1.0, true, 1, "Loop"},
                          {"no function", false, 0.0, 0.0, false, 1, "Animation"},
                          {"no target", false, 0.0, 0.0, false, 0, "Animation"},
                          {"two targets", true, 0.0, 1.0, false, 2, "Fade In"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        kavel::FunctionCue* cue = addCue("Percentage");
        ASSERT_NE(cue, nullptr);
        kavel::ParameterLinkTarget* first = nullptr;
        for (int i = 0; i < c.numTargets; ++i)
            first = addTarget(*cue, dial->amount);
        if (c.function)
            ASSERT_NE(setParametric(*cue, "Percentage", 2.0, c.minimum, c.maximum), nullptr);
        cue->parameters.looping.setValue(c.looping, true);
        const juce::String tail = c.numTargets == 1 ? first->getFriendlyName() : juce::String("Multi-target");
        EXPECT_EQ(cue->getDefaultFriendlyName(), juce::String(c.head) + " " + tail);
    }

    // Two repetitions are no fade.
    kavel::FunctionCue* cue = addCue("Percentage");
    ASSERT_NE(cue, nullptr);
    kavel::ParametricScalarFunction* ramp = setParametric(*cue, "Percentage", 2.0, 0.0, 1.0);
    ASSERT_NE(ramp, nullptr);
    ramp->parameters.repetitions.setValue(2, true);
    EXPECT_TRUE(cue->getDefaultFriendlyName().startsWith("Linear Ramp ")) << cue->getDefaultFriendlyName();
}

// Stands for the dependencies a declarator is told.
struct DeclaredToFunctionCue : qix::VariableDependenciesDeclarator
{
    void declare(qix::Object* object) override { objects.push_back(object); }
    bool has(const qix::Object* object) const
    {
        return std::find(objects.begin(), objects.end(), object) != objects.end();
    }
    std::vector<qix::Object*> objects;
};

TEST_F(FunctionCues, ChecksReportAMissingFunctionMissingTargetsAndTargetsThatCannotTakeTheValue)
{
    kavel::FunctionCue* cue = addCue();
    ASSERT_NE(cue, nullptr);
    qix::SuccessStatus status;
    EXPECT_FALSE(cue->checkValidity(status));
    EXPECT_TRUE(status.isError());
    EXPECT_EQ(status.getMessage(), "Missing function in cue");
    EXPECT_EQ(cue->getValueClass(), qix::Object::getStaticClass());

    ProbeTimeFunction* probe = setProbe(*cue, true, 3.0);
    EXPECT_FALSE(cue->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "Cue has no targets");
    drive(*cue, AnimationState::playing, 1.0);
    EXPECT_TRUE(probe->inputs.empty()) << "nothing to evaluate for";

    addTarget(*cue, dial->level);
    cue->update(nextFrame());
    EXPECT_TRUE(cue->checkValidity(status)) << status.getMessage();
    EXPECT_EQ(cue->getValueClass(), qix::Real::getStaticClass());
    EXPECT_TRUE(cue->isTransactionUnit());
}

TEST_F(FunctionCues, ItAnimatesTheParametersOfItsParameterTargets)
{
    kavel::FunctionCue* cue = addCue();
    ASSERT_NE(cue, nullptr);
    setProbe(*cue, true, 1.0);
    kavel::ParameterLinkTarget* toLevel = addTarget(*cue, dial->level);
    addTarget(*cue, dial->level);
    cue->targets.append(new kavel::ParameterLinkTarget(), true);
    addTarget(*cue, dial->other);
    auto* knob = new CanvasDial();
    rig->lamps.append(knob, true);
    addTarget(*cue, *knob);

    qix::ObjectSelection animated;
    cue->getAnimatedElements(animated);
    ASSERT_EQ(animated.size(), 3) << "each parameter once";
    EXPECT_EQ(animated.getElement(0), &dial->level);
    EXPECT_EQ(animated.getElement(1), &dial->other);
    EXPECT_EQ(animated.getElement(2), knob);

    DeclaredToFunctionCue declared;
    EXPECT_TRUE(cue->animates(&dial->level, false, declared));
    EXPECT_TRUE(declared.has(&cue->targets));
    EXPECT_TRUE(declared.has(&toLevel->target));
    EXPECT_FALSE(cue->animates(dial, false, declared)) << "the owner only when deep";
    EXPECT_TRUE(cue->animates(dial, true, declared));
    EXPECT_FALSE(cue->animates(&dial->amount, true, declared));

    // A target's parameter, and an element that is itself the parameter of
    // a target.
    EXPECT_EQ(cue->getAnimationFunction(&dial->level), cue->function.get());
    EXPECT_EQ(cue->getAnimationFunction(knob), cue->function.get());
    EXPECT_EQ(cue->getAnimationFunction(dial), nullptr);
}

// The function is measured against the canvas of the parameter it animates;
// anything else of the cue against the cue's own surroundings.
TEST_F(FunctionCues, ItsFunctionGetsTheCanvasOfTheAnimatedParameter)
{
    auto* stage = new CanvasStage();
    rig->lamps.append(stage, true);
    const auto made = toolplugintest::makeByName<kavel::FunctionCue>("FunctionCue(Real)");
    ASSERT_NE(made.get(), nullptr);
    kavel::FunctionCue* cue = made.get();
    stage->cues.append(cue, true);
    ProbeTimeFunction* probe = setProbe(*cue, true, 1.0);
    EXPECT_EQ(&kavel::CanvasProvider::findCanvas(probe), &stage->canvas) << "no target yet";

    kavel::ParameterLinkTarget* off = addTarget(*cue, dial->other);
    off->setActivation(qix::ActivationState::inactive);
    addTarget(*cue, dial->level);
    EXPECT_EQ(&kavel::CanvasProvider::findCanvas(probe), &dial->canvas);
    EXPECT_EQ(&kavel::CanvasProvider::findCanvas(&cue->transport), &stage->canvas);

    // Outside any provider there is none.
    kavel::FunctionCue* loose = addCue();
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->getCanvas(&loose->transport), nullptr);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
