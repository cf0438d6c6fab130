#include "KavelSDK/Animation/AnimationTestSupport.h"
#include "qix/HistorySpaceTestSupport.h"
#include "qix/ServiceTestSupport.h"
#include "qix/StateTestSupport.h"

#include <KavelSDK/Element/ElementVisitor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using animationtest::AnimationTestBareStage;
using animationtest::AnimationTestHall;
using animationtest::AnimationTestShow;
using animationtest::AnimationTestStage;
using animationtest::TriggerLog;
using kavel::AnimationLaunchMode;
using kavel::AnimationState;

constexpr double justOn = 0.0078125;
constexpr double justOff = 0.0078124;

// --- launch modes ------------------------------------------------------------------------

using LaunchModes = animationtest::AnimationTest;

// A show paused somewhere, its stage lit; activated, dimmed just below the
// threshold, lit again just at it, then deactivated and dimmed once more.
TEST_F(LaunchModes, EachModeStartsPausesAndRewindsTheTransportAsItsRowSays)
{
    struct Step
    {
        int64_t state;
        const char* fired;
    };
    struct Case
    {
        int64_t mode;
        bool resetAtPreload;
        Step activated, dimmed, lit, deactivated;
    };
    const Case cases[] = {
        {AnimationLaunchMode::restartWithActivation,
         true,
         {AnimationState::playing, "reset play"},
         {AnimationState::playing, ""},
         {AnimationState::playing, ""},
         {AnimationState::ready, "reset"}},
        {AnimationLaunchMode::restartWithActivation,
         false,
         {AnimationState::playing, "reset play"},
         {AnimationState::playing, ""},
         {AnimationState::playing, ""},
         {AnimationState::playing, ""}},
        {AnimationLaunchMode::restartWithIntensity,
         true,
         {AnimationState::playing, "reset play"},
         {AnimationState::ready, "pause reset"},
         {AnimationState::playing, "play"},
         {AnimationState::playing, ""}},
        {AnimationLaunchMode::restartWithIntensity,
         false,
         {AnimationState::playing, "reset play"},
         {AnimationState::paused, "pause"},
         {AnimationState::playing, "reset play"},
         {AnimationState::playing, ""}},
        {AnimationLaunchMode::playWithIntensity,
         true,
         {AnimationState::playing, "play"},
         {AnimationState::paused, "pause"},
         {AnimationState::playing, "play"},
         {AnimationState::playing, ""}},
        {AnimationLaunchMode::manual,
         true,
         {AnimationState::paused, ""},
         {AnimationState::paused, ""},
         {AnimationState::paused, ""},
         {AnimationState::paused, ""}},
    };
    for (const Case& c : cases)
    {
        const juce::String row = "mode " + juce::String(c.mode) + (c.resetAtPreload ? " resetting" : "");
        const auto stage = animationtest::make<AnimationTestStage>();
        AnimationTestShow& show = stage->show;
        show.parameters.launchMode.setValue(c.mode);
        show.parameters.resetAtPreload.setValue(c.resetAtPreload, true);
        show.preload(nullptr);
        show.transport.setState(AnimationState::paused, false);
        stage->opacity.setValue(1.0, true);
        TriggerLog triggers(show.transport);

        ASSERT_TRUE(show.activate()) << row;
        EXPECT_EQ(show.transport.getState(), c.activated.state) << row << ", activated";
        EXPECT_EQ(triggers.take(), c.activated.fired) << row << ", activated";
        EXPECT_EQ(show.parameters.getFollowedIntensity(), &stage->opacity) << row;

        stage->opacity.setValue(justOff, true);
        EXPECT_EQ(show.transport.getState(), c.dimmed.state) << row << ", dimmed";
        EXPECT_EQ(triggers.take(), c.dimmed.fired) << row << ", dimmed";

        stage->opacity.setValue(justOn, true);
        EXPECT_EQ(show.transport.getState(), c.lit.state) << row << ", lit";
        EXPECT_EQ(triggers.take(), c.lit.fired) << row << ", lit";

        show.deactivate(true, false);
        EXPECT_EQ(show.transport.getState(), c.deactivated.state) << row << ", deactivated";
        EXPECT_EQ(triggers.take(), c.deactivated.fired) << row << ", deactivated";
        EXPECT_EQ(show.parameters.getFollowedIntensity(), nullptr) << row;
        EXPECT_FALSE(show.parameters.isActivated()) << row;

        // The old intensity reaches nobody any more.
        stage->opacity.setValue(0.0, true);
        stage->opacity.setValue(1.0, true);
        EXPECT_EQ(show.transport.getState(), c.deactivated.state) << row << ", after";
        EXPECT_EQ(triggers.take(), "") << row << ", after";
    }
}

TEST_F(LaunchModes, TheOpacityIsFollowedBeforeTheIntensityAndWithoutEitherTheTransportStaysPaused)
{
    const auto stage = animationtest::make<AnimationTestStage>();
    stage->show.parameters.launchMode.setValue(AnimationLaunchMode::playWithIntensity);
    stage->intensity.setValue(1.0, true);
    stage->opacity.setValue(0.0, true);
    ASSERT_TRUE(stage->show.activate());
    EXPECT_EQ(stage->show.parameters.getFollowedIntensity(), &stage->opacity);
    EXPECT_EQ(stage->show.transport.getState(), AnimationState::paused) << "the opacity is off";
    stage->intensity.setValue(0.5, true);
    EXPECT_EQ(stage->show.transport.getState(), AnimationState::paused);
    stage->opacity.setValue(0.5, true);
    EXPECT_EQ(stage->show.transport.getState(), AnimationState::playing);
    stage->show.deactivate(true, false);

    for (const int64_t mode : {AnimationLaunchMode::restartWithIntensity, AnimationLaunchMode::playWithIntensity})
    {
        const auto bare = animationtest::make<AnimationTestBareStage>();
        bare->show.parameters.launchMode.setValue(mode);
        bare->show.parameters.resetAtPreload.setValue(false, true);
        bare->show.preload(nullptr);
        bare->show.transport.setState(AnimationState::playing, false);
        ASSERT_TRUE(bare->show.activate());
        EXPECT_EQ(bare->show.parameters.getFollowedIntensity(), nullptr) << mode;
        EXPECT_FALSE(bare->show.parameters.getIntensityOn().getValue()) << mode;
        EXPECT_EQ(bare->show.transport.getState(), AnimationState::paused) << mode;
        bare->show.deactivate(true, false);
    }
}

TEST_F(LaunchModes, SwitchingTheModeWhileActiveAppliesTheIntensityAtOnce)
{
    const auto stage = animationtest::make<AnimationTestStage>();
    stage->opacity.setValue(1.0, true);
    ASSERT_TRUE(stage->show.activate());
    EXPECT_EQ(stage->show.transport.getState(), AnimationState::ready);
    stage->show.parameters.launchMode.setValue(AnimationLaunchMode::playWithIntensity);
    EXPECT_EQ(stage->show.transport.getState(), AnimationState::playing);
    stage->show.deactivate(true, false);
    stage->show.parameters.launchMode.setValue(AnimationLaunchMode::restartWithIntensity);
    EXPECT_EQ(stage->show.transport.getState(), AnimationState::playing) << "not while inactive";
}

// --- deactivation at the end -------------------------------------------------------------

using historytest::DiscardingProcessor;
using historytest::HistorySpace;

class DeactivationAtEnd : public animationtest::AnimationTest
{
protected:
    void SetUp() override
    {
        AnimationTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        space = std::make_unique<HistorySpace>("hall");
        program->rendering()->addObjectSpace(space.get());
        hall = new AnimationTestHall();
        space->setRootObject(hall, true);
        history = qix::Ref<qix::History>(static_cast<qix::History*>(qix::findClass("History")->createObject()));
        history->attach(space.get(), nullptr, nullptr);
        history->clear("Open");
        space->history = history.get();
        space->enableTransactions(&sink);
        stage = static_cast<AnimationTestStage*>(AnimationTestStage::getStaticClass()->createObject());
        hall->elements.append(stage, true);
        stage->show.parameters.deactivateAtEnd.setValue(true, true);
    }

    void TearDown() override
    {
        if (space != nullptr)
        {
            space->history = nullptr;
            history = {};
            program->rendering()->removeObjectSpace(space.get());
            space.reset();
        }
        AnimationTest::TearDown();
    }

    DiscardingProcessor sink;
    std::unique_ptr<HistorySpace> space;
    qix::Ref<qix::History> history;
    AnimationTestHall* hall = nullptr;
    AnimationTestStage* stage = nullptr;
};

TEST_F(DeactivationAtEnd, FinalizingSwitchesTheShownElementOffWithoutAnUndoStep)
{
    ASSERT_TRUE(kavel::Element::isShownInElementTree(stage));
    ASSERT_FALSE(kavel::Element::isShownInElementTree(&stage->show));
    const int steps = history->getNumTransactions();
    {
        animationtest::VolatileWriteLog switches(stage->activation);
        stage->show.transport.play.trigger();
        stage->show.transport.finalize.trigger();
        EXPECT_EQ(switches.writes, std::vector<bool>{true}) << "one switch-off, inside a volatile edit";
    }
    EXPECT_EQ(stage->activation.getValue(), qix::ActivationState::inactive);
    EXPECT_EQ(stage->show.activation.getValue(), qix::ActivationState::active) << "the shown element goes off";
    EXPECT_EQ(history->getNumTransactions(), steps);

    // Reaching another state, or finalizing without the flag, leaves it be.
    stage->activation.setValue(qix::ActivationState::active);
    stage->show.transport.reset.trigger();
    EXPECT_EQ(stage->activation.getValue(), qix::ActivationState::active);
    stage->show.parameters.deactivateAtEnd.setValue(false, true);
    stage->show.transport.finalize.trigger();
    EXPECT_EQ(stage->activation.getValue(), qix::ActivationState::active);
}

// A plain service on a thread of its own, where the same edits make no
// play reaction: only the element's own.
class PlainService : public qix::Service
{
public:
    PlainService() : qix::Service("plain") {}
};

TEST_F(DeactivationAtEnd, OffTheRenderingThreadTheAnimationNeitherCallsHooksNorSwitchesAnythingOff)
{
    PlainService plain;
    program->addService(&plain);
    qix::Integer configuration(0);
    ASSERT_TRUE(plain.start(&configuration));
    std::atomic<bool> renderingThere{true};
    stage->show.parameters.launchMode.setValue(AnimationLaunchMode::playWithIntensity);
    stage->show.setTransportChangePending(false);
    plain.runOnServiceThread([this, &renderingThere] {
        renderingThere = kavel::isRenderingServiceThread();
        stage->show.transport.play.trigger();
        stage->show.transport.finalize.trigger();
        stage->show.take.setValue(3, true);
        stage->show.parameters.launchMode.setValue(AnimationLaunchMode::restartWithIntensity);
    });
    EXPECT_TRUE(servicetest::eventually([&] { return !renderingThere.load(); }));
    EXPECT_EQ(stage->show.transport.getState(), AnimationState::finalized) << "the transport itself still reacts";
    EXPECT_TRUE(stage->show.hooks.empty());
    EXPECT_FALSE(stage->show.isTransportChangePending());
    EXPECT_EQ(stage->activation.getValue(), qix::ActivationState::active);
    plain.stop(10000);
    program->removeService(&plain);
}

// --- the animation itself ----------------------------------------------------------------

using AnimationBase = animationtest::AnimationTest;

TEST_F(AnimationBase, EachStateChangeCallsExactlyTheHookOfTheNewState)
{
    struct Case
    {
        int64_t from;
        int64_t to;
        const char* hook;
    };
    const Case cases[] = {
        {AnimationState::ready, AnimationState::playing, "playing"},
        {AnimationState::playing, AnimationState::paused, "paused"},
        {AnimationState::paused, AnimationState::finalized, "finalized"},
        {AnimationState::finalized, AnimationState::ready, "ready"},
        {AnimationState::paused, AnimationState::paused, ""},
    };
    for (const Case& c : cases)
    {
        const auto show = animationtest::make<AnimationTestShow>();
        show->transport.setState(c.from, false);
        show->hooks.clear();
        show->transport.setState(c.to, true);
        EXPECT_EQ(juce::StringArray(show->hooks.data(), static_cast<int>(show->hooks.size())).joinIntoString(" "),
                  c.hook)
            << c.from << " -> " << c.to;
    }
}

TEST_F(AnimationBase, OnlyAChangeOfTheSubclassesOwnWritableVariablesMarksTheTransportChangePending)
{
    struct Case
    {
        const char* what;
        std::function<void(AnimationTestShow&)> change;
        bool pending;
    };
    const Case cases[] = {
        {"its own variable", [](AnimationTestShow& s) { s.take.setValue(2, true); }, true},
        {"its transport", [](AnimationTestShow& s) { s.transport.play.trigger(); }, true},
        {"expose", [](AnimationTestShow& s) { s.expose.setValue(true, true); }, false},
        {"the label", [](AnimationTestShow& s) { s.label.setValue("Intro", true); }, false},
        {"a read-only variable", [](AnimationTestShow& s) { s.shots.setValue(5, true); }, false},
        {"an asynchronous trigger", [](AnimationTestShow& s) { s.cue.flush(true); }, false},
        {"the intensity switch", [](AnimationTestShow& s) { s.parameters.updateIntensityOn(true); }, false},
    };
    for (const Case& c : cases)
    {
        const auto stage = animationtest::make<AnimationTestStage>();
        AnimationTestShow& show = stage->show;
        if (juce::String(c.what) == "the intensity switch")
        {
            ASSERT_TRUE(show.activate());
            show.setTransportChangePending(false);
            stage->opacity.setValue(1.0, false);
        }
        if (juce::String(c.what) == "an asynchronous trigger")
            show.cue.trigger();
        c.change(show);
        EXPECT_EQ(show.isTransportChangePending(), c.pending) << c.what;
        if (show.isActive())
            show.deactivate(true, false);
    }

    // Loading clears it.
    const auto show = animationtest::make<AnimationTestShow>();
    show->take.setValue(9, true);
    ASSERT_TRUE(show->isTransportChangePending());
    qix::testing::RecordingContext recorded;
    const qix::StatePtr stored = qix::exportObjectToState(*show, qix::ExportSkipDefaults);
    ASSERT_TRUE(show->loadFromState(recorded.context, *stored));
    EXPECT_FALSE(show->isTransportChangePending());
}

TEST_F(AnimationBase, ActivationMarksAPlayingTransportPendingAndPreloadRewindsWhenAsked)
{
    for (const bool resetting : {true, false})
    {
        const auto show = animationtest::make<AnimationTestShow>();
        show->parameters.resetAtPreload.setValue(resetting, true);
        show->transport.setState(AnimationState::paused, false);
        show->preload(nullptr);
        ASSERT_TRUE(show->isLoaded());
        EXPECT_EQ(show->transport.getState(), resetting ? AnimationState::ready : AnimationState::paused);
        show->transport.setState(AnimationState::playing, false);
        show->setTransportChangePending(false);
        ASSERT_TRUE(show->activate());
        EXPECT_TRUE(show->isTransportChangePending());
        EXPECT_TRUE(show->parameters.isActivated());
        show->deactivate(true, false);
    }
}

TEST_F(AnimationBase, StoredLegacyEntriesReachThePlayParameters)
{
    struct Case
    {
        const char* stored;
        bool resetAtPreload;
        bool deactivateAtEnd;
        int64_t launchMode;
    };
    const Case cases[] = {
        {"{resetAtDeactivation = False}", false, false, AnimationLaunchMode::manual},
        {"{resetAtPreload = False}", false, false, AnimationLaunchMode::manual},
        {"{deactivateAtEnd = True}", true, true, AnimationLaunchMode::manual},
        {"{launchMode = \"playWithIntensity\"}", true, false, AnimationLaunchMode::playWithIntensity},
        {"{parameters = {launchMode = \"restartWithActivation\"}}", true, false,
         AnimationLaunchMode::restartWithActivation},
    };
    for (const Case& c : cases)
    {
        const auto show = animationtest::make<AnimationTestShow>();
        qix::testing::RecordingContext recorded;
        const qix::StatePtr state = qix::State::parse(recorded.context, c.stored, "test");
        ASSERT_NE(state, nullptr) << c.stored;
        ASSERT_TRUE(show->loadFromState(recorded.context, *state)) << c.stored;
        EXPECT_TRUE(recorded.recording.errors.empty()) << c.stored;
        EXPECT_TRUE(recorded.recording.warnings.empty()) << c.stored;
        EXPECT_EQ(show->parameters.resetAtPreload.getValue(), c.resetAtPreload) << c.stored;
        EXPECT_EQ(show->parameters.deactivateAtEnd.getValue(), c.deactivateAtEnd) << c.stored;
        EXPECT_EQ(show->parameters.launchMode.getValue(), c.launchMode) << c.stored;
    }
}

TEST_F(AnimationBase, AnimatesFindsTheDrivenElementsAndDeepAlsoWhatTheyHold)
{
    const auto hall = animationtest::make<AnimationTestHall>();
    auto* stage = static_cast<AnimationTestStage*>(AnimationTestStage::getStaticClass()->createObject());
    hall->elements.append(stage, false);
    const auto show = animationtest::make<AnimationTestShow>();
    show->drives = {&stage->show};
    qix::IgnoreVariableDependenciesDeclarator declarator;

    struct Case
    {
        const qix::Object* object;
        bool deep;
        bool animates;
    };
    const Case cases[] = {
        {&stage->show, false, true}, {&stage->show, true, true}, {stage, false, false},
        {stage, true, true},         {hall.get(), true, true},   {&stage->show.take, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show->animates(c.object, c.deep, declarator), c.animates)
            << c.object->getClassName() << (c.deep ? " deep" : "");
}

TEST_F(AnimationBase, CollectingDrivenAnimationsFollowsTransportsAndEndsOnACycle)
{
    const auto first = animationtest::make<AnimationTestShow>();
    const auto second = animationtest::make<AnimationTestShow>();
    const auto third = animationtest::make<AnimationTestShow>();
    first->drives = {&second->transport, &second->take};
    second->drives = {&first->transport, &third->transport};

    qix::ObjectSelection shallow;
    first->collectDrivenAnimations(false, shallow);
    EXPECT_EQ(shallow.getTargets(), std::vector<qix::Object*>({second.get()}));

    qix::ObjectSelection deep;
    first->collectDrivenAnimations(true, deep);
    EXPECT_EQ(deep.getTargets(), std::vector<qix::Object*>({second.get(), first.get(), third.get()}));
}

TEST_F(AnimationBase, TheMainAnimationIsWhatTheElementsMainAnimationHolds)
{
    const auto hall = animationtest::make<AnimationTestHall>();
    EXPECT_EQ(kavel::Animation::getMainAnimation(hall.get()), nullptr);
    auto* show = static_cast<AnimationTestShow*>(AnimationTestShow::getStaticClass()->createObject());
    hall->mainAnimation.set(show, false);
    EXPECT_EQ(kavel::Animation::getMainAnimation(hall.get()), show);
    const auto stage = animationtest::make<AnimationTestStage>();
    EXPECT_EQ(kavel::Animation::getMainAnimation(stage.get()), nullptr) << "no such variable";
    EXPECT_EQ(kavel::Animation::getMainAnimation(&stage->opacity), nullptr) << "not an element";
    EXPECT_EQ(kavel::Animation::getMainAnimation(nullptr), nullptr);
}

// Counts the animations and plain elements it is sent to.
class AnimationVisitRecorder : public kavel::DefaultElementVisitor
{
public:
    void visitAnimation(kavel::Element&) override { ++animations; }
    void visitElement(kavel::Element&) override { ++elements; }
    int animations = 0;
    int elements = 0;
};

TEST_F(AnimationBase, AnAnimationIsColouredVisitedAndExposedAsAnimationsAre)
{
    const auto show = animationtest::make<AnimationTestShow>();
    EXPECT_EQ(show->getTypeColour(), 0xFFFF9A7Cu);
    EXPECT_EQ(show->getChangeCount(), 0u);
    EXPECT_FALSE(show->expose.getValue());
    EXPECT_EQ(show->getExposedObject(), &show->transport);
    EXPECT_FALSE(show->isVariableVisible(&show->expose)) << "outside a vector that declares it";

    AnimationVisitRecorder visitor;
    show->accept(visitor);
    EXPECT_EQ(visitor.animations, 1);
    EXPECT_EQ(visitor.elements, 0);
}

TEST_F(AnimationBase, ThePlayParametersHideTheirSettingsInsideAnotherAnimationOrWithoutAnActivationOfTheirOwn)
{
    const auto hall = animationtest::make<AnimationTestHall>();
    auto* shown = static_cast<AnimationTestShow*>(AnimationTestShow::getStaticClass()->createObject());
    hall->elements.append(shown, false);
    auto* nested = static_cast<AnimationTestShow*>(AnimationTestShow::getStaticClass()->createObject());
    shown->nested.set(nested, false);
    const auto main = animationtest::make<AnimationTestHall>();
    auto* mainShow = static_cast<AnimationTestShow*>(AnimationTestShow::getStaticClass()->createObject());
    main->mainAnimation.set(mainShow, false);

    struct Case
    {
        const char* what;
        const kavel::AnimationPlayParameters* parameters;
        bool launchShown;
        bool deactivateShown;
    };
    const Case cases[] = {
        {"in a vector of elements", &shown->parameters, true, true},
        {"inside another animation", &nested->parameters, false, false},
        {"shown without an activation of its own", &mainShow->parameters, true, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.parameters->isVariableVisible(&c.parameters->launchMode), c.launchShown) << c.what;
        EXPECT_EQ(c.parameters->isVariableVisible(&c.parameters->resetAtPreload), c.launchShown) << c.what;
        EXPECT_EQ(c.parameters->isVariableVisible(&c.parameters->deactivateAtEnd), c.deactivateShown) << c.what;
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
