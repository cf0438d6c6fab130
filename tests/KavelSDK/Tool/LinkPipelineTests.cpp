#include "KavelSDK/SdkTestSupport.h"
#include "KavelSDK/Tool/LinkTestSupport.h"

#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Tool/Link.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/VariableDependencies.h>
#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using linktest::addModifier;
using linktest::makeLink;
using linktest::sourceOf;
using linktest::targetOf;
using linktest::TestLinkModifier;
using linktest::TestLinkSource;
using linktest::TestLinkTarget;
using State = qix::ActivationState;

class LinkPipeline : public sdktest::SdkTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new linktest::LinkTestLibrary(); }

    kavel::FrameInformation frame;
};

TEST_F(LinkPipeline, ALinkWithoutSourceOrValueStaysPendingAndIsTriedAgain)
{
    qix::Ref<kavel::Link> link(new kavel::Link());
    link->pending = true;
    link->propagate(frame);
    EXPECT_TRUE(link->pending) << "no source";

    link->source.set(new TestLinkSource(), false);
    link->targets.append(new TestLinkTarget(), false);
    link->propagate(frame);
    link->propagate(frame);
    EXPECT_TRUE(link->pending) << "no value yet";
    EXPECT_EQ(sourceOf(*link)->reads, 2) << "asked again at each evaluation";
    EXPECT_EQ(targetOf(*link, 0)->writes, 0);

    sourceOf(*link)->feed(0.5);
    link->propagate(frame);
    EXPECT_FALSE(link->pending);
    EXPECT_EQ(targetOf(*link, 0)->writes, 1);
    EXPECT_DOUBLE_EQ(targetOf(*link, 0)->driven.getValue(), 0.5);
}

// A source marks the nearest link host above it, however deep it sits.
TEST_F(LinkPipeline, ASourceMarksTheNearestLinkHostAboveIt)
{
    qix::Ref<kavel::Link> link(makeLink({0.0}));
    TestLinkSource* source = sourceOf(*link);
    ASSERT_EQ(source->getOwner()->getOwner(), link.get()) << "two owners below the link";
    source->feed(0.25);
    EXPECT_TRUE(link->pending);

    link->pending = false;
    TestLinkModifier* deeper = addModifier(source->modifiers, 0.0);
    kavel::requestLinkHostUpdate(*deeper);
    EXPECT_TRUE(link->pending);

    // Without a host above it, nothing happens.
    qix::Ref<TestLinkSource> loose(new TestLinkSource());
    loose->feed(1.0);
    EXPECT_TRUE(loose->held.getValue());
}

// A Real reaching a Percentage target is converted once into the target's
// holder, which later evaluations reuse.
TEST_F(LinkPipeline, AValueIsConvertedIntoTheTargetsHolderAndTheHeldObjectIsReused)
{
    qix::Ref<kavel::Link> link(makeLink({0.0}));
    TestLinkTarget* target = targetOf(*link, 0);
    sourceOf(*link)->feed(0.4);
    link->propagate(frame);
    const qix::Object* held = target->convertedValue.get();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->getClass(), qix::Percentage::getStaticClass());
    EXPECT_DOUBLE_EQ(kavel::getNumber(held), 0.4);
    EXPECT_DOUBLE_EQ(target->driven.getValue(), 0.4);

    sourceOf(*link)->feed(0.6);
    link->propagate(frame);
    EXPECT_EQ(target->convertedValue.get(), held) << "the same object, written again";
    EXPECT_DOUBLE_EQ(target->driven.getValue(), 0.6);
    EXPECT_EQ(target->writes, 2);
}

// The source's modifiers run once per value, from a copy of the first
// target's value, and every target takes their result: a time-dependent
// modifier sees each value once, however many targets the link has.
TEST_F(LinkPipeline, SourceModifiersRunOncePerValueForEveryTarget)
{
    qix::Ref<kavel::Link> link(makeLink({0.25, 0.75, 0.5}));
    TestLinkModifier* modifier = addModifier(sourceOf(*link)->modifiers, 0.125);
    targetOf(*link, 0)->activation.setValue(State::inactive);
    sourceOf(*link)->feed(0.5);
    link->propagate(frame);
    EXPECT_EQ(modifier->startingOutputs, (std::vector<double>{0.75})) << "from the first target served";
    EXPECT_DOUBLE_EQ(targetOf(*link, 0)->driven.getValue(), 0.25) << "an inactive target is not served";
    EXPECT_DOUBLE_EQ(targetOf(*link, 1)->driven.getValue(), 0.625);
    EXPECT_DOUBLE_EQ(targetOf(*link, 2)->driven.getValue(), 0.625);
    ASSERT_NE(modifier->previousInput.get(), nullptr);
    EXPECT_DOUBLE_EQ(kavel::getNumber(modifier->previousInput.get()), 0.5);

    // A source chain that stops the value serves no target.
    modifier->passes.setValue(false, false);
    sourceOf(*link)->feed(0.0);
    link->propagate(frame);
    EXPECT_EQ(modifier->startingOutputs.size(), 2u);
    EXPECT_EQ(targetOf(*link, 1)->writes, 1);
    EXPECT_EQ(targetOf(*link, 2)->writes, 1);
}

struct ChainCase
{
    const char* what;
    // Offsets of the target's modifiers, in order; a modifier is switched
    // off where `off` says, and stops the value where `stops` says.
    std::vector<double> offsets;
    std::vector<bool> off;
    std::vector<bool> stops;
    double fed;
    // The first target's value afterwards, and whether it was written.
    double expected;
    bool written;
};

// A target's own chain: inactive modifiers are skipped (the one before
// feeds the one after), a modifier that stops the value leaves the target
// as it was, and the other targets are still served.
TEST_F(LinkPipeline, TargetChainsSkipInactiveModifiersAndStopWhereAModifierSaysSo)
{
    const ChainCase cases[] = {
        {"one modifier", {0.25}, {false}, {false}, 0.25, 0.5, true},
        {"middle one off", {0.125, 100.0, 0.25}, {false, true, false}, {false, false, false}, 0.25, 0.625, true},
        {"all off", {0.5, 0.5}, {true, true}, {false, false}, 0.25, 0.25, true},
        {"first stops", {0.125, 0.25}, {false, false}, {true, false}, 0.25, 0.1, false},
        {"last stops", {0.125, 0.25}, {false, false}, {false, true}, 0.25, 0.1, false},
        {"stopping one is off", {0.125, 0.25}, {false, true}, {false, true}, 0.25, 0.375, true},
    };
    for (const ChainCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        qix::Ref<kavel::Link> link(makeLink({0.1, 0.9}));
        TestLinkTarget* first = targetOf(*link, 0);
        std::vector<TestLinkModifier*> chain;
        for (size_t i = 0; i < c.offsets.size(); ++i)
        {
            TestLinkModifier* m = addModifier(first->modifiers, c.offsets[i]);
            if (c.off[i])
                m->activation.setValue(State::inactive);
            m->passes.setValue(!c.stops[i], false);
            chain.push_back(m);
        }
        sourceOf(*link)->feed(c.fed);
        link->propagate(frame);
        EXPECT_NEAR(first->driven.getValue(), c.expected, 1e-12);
        EXPECT_EQ(first->writes, c.written ? 1 : 0);
        EXPECT_DOUBLE_EQ(targetOf(*link, 1)->driven.getValue(), c.fed) << "the other target is served";
        EXPECT_FALSE(link->pending);
        for (size_t i = 0; i < chain.size(); ++i)
        {
            if (c.off[i])
            {
                EXPECT_TRUE(chain[i]->startingOutputs.empty()) << "an inactive modifier never runs";
            }
            // A modifier that stopped the value still remembers its input.
            if (c.stops[i] && !c.off[i])
            {
                EXPECT_NE(chain[i]->previousInput.get(), nullptr);
            }
        }
    }
}

// A modifier of a class with a default input class gets its input converted
// to that class, and gives that class out.
TEST_F(LinkPipeline, AModifierWithADefaultInputClassWorksOnThatClass)
{
    qix::Ref<kavel::Link> link(makeLink({0.0}));
    auto* modifier = addModifier(targetOf(*link, 0)->modifiers, 0.25, new linktest::TestPercentageModifier());
    EXPECT_EQ(modifier->getDefaultInputClass(), qix::Percentage::getStaticClass());
    EXPECT_EQ(modifier->getOutputClass(qix::Real::getStaticClass()), qix::Percentage::getStaticClass());
    sourceOf(*link)->feed(3.0);
    link->propagate(frame);
    ASSERT_NE(modifier->convertedInput.get(), nullptr);
    EXPECT_EQ(modifier->convertedInput.get()->getClass(), qix::Percentage::getStaticClass());
    EXPECT_DOUBLE_EQ(kavel::getNumber(modifier->convertedInput.get()), 1.0) << "clamped as a percentage";
    EXPECT_DOUBLE_EQ(targetOf(*link, 0)->driven.getValue(), 1.25) << "the clamped input plus the offset";
}

TEST_F(LinkPipeline, AnInactiveTargetOrOneWithoutValueClassIsSkipped)
{
    qix::Ref<kavel::Link> link(makeLink({0.1, 0.2, 0.3}));
    targetOf(*link, 0)->activation.setValue(State::inactive);
    targetOf(*link, 1)->typed.setValue(false, false);
    sourceOf(*link)->feed(0.5);
    link->propagate(frame);
    EXPECT_EQ(targetOf(*link, 0)->writes, 0);
    EXPECT_EQ(targetOf(*link, 1)->writes, 0);
    EXPECT_DOUBLE_EQ(targetOf(*link, 2)->driven.getValue(), 0.5);
}

struct CheckCase
{
    const char* what;
    std::function<void(kavel::Link&)> arrange;
    // What the link's check says, then the first target's and the source's:
    // "" passes, "-" fails without a message of its own (the source's chain
    // has reported), none is not checked.
    const char* linkMessage;
    const char* targetMessage;
    const char* sourceMessage;
};

TEST_F(LinkPipeline, ChecksReportTheFirstFailureWordForWord)
{
    const auto refusing = [](qix::OwnedVector<kavel::LinkModifier>& chain) {
        TestLinkModifier* m = addModifier(chain, 0.0);
        m->label.setValue("Gate", false);
        m->refuses.setValue(true, false);
    };
    const CheckCase cases[] = {
        {"sound", [](kavel::Link&) {}, "", "", ""},
        {"no source", [](kavel::Link& l) { l.source.set(nullptr, false); }, "Missing source in link", "", nullptr},
        {"no targets", [](kavel::Link& l) { l.targets.clear(false); }, "Link has no targets", nullptr, ""},
        {"a target that drives nothing", [](kavel::Link& l) { targetOf(l, 0)->connected.setValue(false, false); },
         "Target \"Dimmer\"  has no value", "Missing target", ""},
        {"a target without type", [](kavel::Link& l) { targetOf(l, 0)->typed.setValue(false, false); }, "",
         "Could not compute type", ""},
        {"a source without type", [](kavel::Link& l) { sourceOf(l)->typed.setValue(false, false); }, "-", "",
         "Source doesn't have a type"},
        {"a source modifier refusing the class", [&](kavel::Link& l) { refusing(sourceOf(l)->modifiers); }, "-", "",
         "Modifier Gate does not support inputs of type Real"},
        {"a target modifier refusing the class", [&](kavel::Link& l) { refusing(targetOf(l, 0)->modifiers); },
         "Modifier Gate does not support inputs of type Real", "", ""},
        {"a target modifier after an untyped source",
         [](kavel::Link& l) {
             sourceOf(l)->typed.setValue(false, false);
             addModifier(targetOf(l, 0)->modifiers, 0.0)->label.setValue("Scale", false);
         },
         "Modifier Scale does not have any input.", "", "Source doesn't have a type"},
        {"a chain that ends in a class the target cannot take",
         [](kavel::Link& l) { addModifier(targetOf(l, 0)->modifiers, 0.0)->outputClass.setValue("String", false); },
         "Cannot convert String to Percentage for target: Dimmer", "", ""},
        {"an inactive target is not checked",
         [](kavel::Link& l) {
             targetOf(l, 0)->connected.setValue(false, false);
             targetOf(l, 0)->activation.setValue(State::inactive);
         },
         "", "Missing target", ""},
    };
    for (const CheckCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        qix::Ref<kavel::Link> link(makeLink({0.0}));
        targetOf(*link, 0)->label.setValue("Dimmer", false);
        c.arrange(*link);
        const auto expectCheck = [](kavel::Element* element, const char* message, const char* who) {
            if (message == nullptr || element == nullptr)
                return;
            qix::SuccessStatus status;
            const bool ok = element->checkValidity(status);
            const juce::String expected = juce::String(message) == "-" ? "" : message;
            EXPECT_EQ(ok, juce::String(message).isEmpty()) << who;
            EXPECT_EQ(status.getMessage(), expected) << who;
            EXPECT_EQ(status.isError(), expected.isNotEmpty()) << who;
        };
        expectCheck(link.get(), c.linkMessage, "link");
        expectCheck(link->targets.isEmpty() ? nullptr : link->targets[0], c.targetMessage, "target");
        expectCheck(link->source.get(), c.sourceMessage, "source");
    }
    qix::SuccessStatus status;
    EXPECT_FALSE(kavel::checkTargets(qix::OwnedVector<kavel::LinkTarget>(), "Parameter", status, nullptr));
    EXPECT_EQ(status.getMessage(), "Parameter has no targets");
}

// Evaluating reports nothing: a refused class or a failed conversion only
// stops the value.
TEST_F(LinkPipeline, EvaluationNeverReports)
{
    std::vector<juce::String> reports;
    auto* recording = new runtime_test::RecordingView(reports);
    program->getExecutionContext().addView(recording);
    qix::Ref<kavel::Link> link(makeLink({0.3, 0.6}));
    addModifier(targetOf(*link, 0)->modifiers, 0.0)->refuses.setValue(true, false);
    addModifier(targetOf(*link, 1)->modifiers, 0.0)->outputClass.setValue("String", false);
    sourceOf(*link)->feed(0.5);
    link->propagate(frame);
    EXPECT_EQ(targetOf(*link, 0)->writes, 0);
    EXPECT_EQ(targetOf(*link, 1)->writes, 0);
    EXPECT_DOUBLE_EQ(targetOf(*link, 0)->driven.getValue(), 0.3);
    EXPECT_EQ(link->status.getMessage(), "");
    program->getExecutionContext().removeView(recording);
    EXPECT_EQ(reports.size(), 0u);
}

TEST_F(LinkPipeline, ALinkIsNamedAfterItsSourceAndShowsItsColours)
{
    qix::Ref<kavel::Link> link(new kavel::Link());
    EXPECT_EQ(link->getFriendlyName(), "<Link with no source>");
    auto* source = new TestLinkSource();
    source->label.setValue("Fader 3", false);
    link->source.set(source, false);
    EXPECT_EQ(link->getFriendlyName(), "Fader 3");
    link->label.setValue("Mine", false);
    EXPECT_EQ(link->getFriendlyName(), "Mine");
    EXPECT_EQ(link->getTypeColour(), 0xFFDB77DBu);
    EXPECT_EQ(TestLinkTarget().getTypeColour(), 0xFFD4405Au);

    struct Recorder : qix::VariableDependenciesDeclarator
    {
        std::vector<qix::Object*> declared;
        void declare(qix::Object* object) override { declared.push_back(object); }
    } recorder;
    link->declareFriendlyNameDependencies(recorder);
    ASSERT_GE(recorder.declared.size(), 3u);
    EXPECT_EQ(recorder.declared[0], &link->source);
    EXPECT_EQ(recorder.declared[1], &source->label) << "then what the source's name depends on";
}

qix::StatePtr parse(const juce::String& text)
{
    qix::ExecutionContext context;
    return qix::State::parse(context, text, "link");
}

// Older links kept one target and the source's modifiers on the link.
TEST_F(LinkPipeline, OlderLinksLoadWithOneTargetAndTheModifiersOnTheirSource)
{
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const auto state = parse("'Link {source = => 'TestLinkSource {}, target = => 'TestLinkTarget {label = \"Old\"}, "
                             "actions = {=> 'TestLinkModifier {offset = 0.5}}}");
    ASSERT_NE(state, nullptr);
    qix::Ref<kavel::Link> link(new kavel::Link());
    EXPECT_TRUE(link->loadFromState(context, *state)) << report;
    EXPECT_EQ(report, "") << "no warning about the old entries";
    ASSERT_EQ(link->targets.size(), 1);
    EXPECT_EQ(link->targets[0]->label.getValue(), "Old");
    EXPECT_EQ(link->targets[0]->getOwner(), &link->targets);
    ASSERT_EQ(sourceOf(*link)->modifiers.size(), 1);
    EXPECT_DOUBLE_EQ(static_cast<TestLinkModifier*>(sourceOf(*link)->modifiers[0])->offset.getValue(), 0.5);

    // Sources and targets read their own "actions" as their modifiers.
    const auto target = parse("'TestLinkTarget {actions = {=> 'TestLinkModifier {}, => 'TestLinkModifier {}}}");
    qix::Ref<TestLinkTarget> loaded(new TestLinkTarget());
    EXPECT_TRUE(loaded->loadFromState(context, *target)) << report;
    EXPECT_EQ(loaded->modifiers.size(), 2);

    // The modifiers stored ahead of the source find no source.
    const auto early = parse("'Link {actions = {=> 'TestLinkModifier {}}, source = => 'TestLinkSource {}}");
    qix::Ref<kavel::Link> failed(new kavel::Link());
    EXPECT_FALSE(failed->loadFromState(context, *early));

    // A stored target that does not load is dropped; the link loads.
    const auto broken = parse("'Link {source = => 'TestLinkSource {}, target = => 'NoSuchTarget {}}");
    qix::Ref<kavel::Link> without(new kavel::Link());
    without->loadFromState(context, *broken);
    EXPECT_TRUE(without->targets.isEmpty());
    EXPECT_NE(without->source.get(), nullptr);

    // Today's links save and load as they are.
    qix::Ref<kavel::Link> today(makeLink({0.5, 0.25}));
    addModifier(sourceOf(*today)->modifiers, 0.125);
    const qix::StatePtr saved = qix::exportObjectToState(*today, 0);
    qix::Ref<kavel::Link> again(new kavel::Link());
    EXPECT_TRUE(again->loadFromState(context, *saved)) << report;
    EXPECT_EQ(again->targets.size(), 2);
    EXPECT_EQ(sourceOf(*again)->modifiers.size(), 1);
}

// Many links in a bank, evaluated over and over with changing values.
TEST_F(LinkPipeline, ABankOfManyLinksCarriesEachValueToItsTargets)
{
    qix::Ref<kavel::LinkBank> bank(new kavel::LinkBank());
    constexpr int count = 2000;
    for (int i = 0; i < count; ++i)
    {
        kavel::Link* link = makeLink({0.0, 0.0});
        if (i % 2 == 1)
            addModifier(sourceOf(*link)->modifiers, 0.0)->recording = false;
        bank->links.append(link, false);
    }
    for (int round = 1; round <= 3; ++round)
    {
        for (int i = 0; i < count; ++i)
            sourceOf(*bank->links[i])->feed((i % 100) / 100.0 / round);
        for (int i = 0; i < count; ++i)
            bank->links[i]->propagate(frame);
        for (int i = 0; i < count; i += 97)
        {
            EXPECT_FALSE(bank->links[i]->pending);
            EXPECT_DOUBLE_EQ(targetOf(*bank->links[i], 1)->driven.getValue(), (i % 100) / 100.0 / round) << i;
        }
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
