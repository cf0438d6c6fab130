#include "KavelSDK/Animation/FootageTestSupport.h"

#include <qix/containers/ObjectSelection.h>
#include <qix/core/VariableDependencies.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using footagetest::FootageTestHolder;
using footagetest::FootageTestLamp;
using kavel::AnimationState;
using kavel::FootageCue;

class FootageCues : public footagetest::FootageTest
{
protected:
    FootageTestHolder* root = nullptr;
    FootageTestLamp* lamp = nullptr;
    FootageCue* cue = nullptr;

    void SetUp() override
    {
        FootageTest::SetUp();
        root = new FootageTestHolder();
        lamp = new FootageTestLamp();
        cue = new FootageCue();
        lamp->label.setValue("Spot", true);
        root->elements.append(lamp, true);
        root->elements.append(cue, true);
        runActive(root);
        cue->target.target.set(lamp, true);
    }

    void setWindows(double preload, double unload) const
    {
        kavel::FootageActivation& edges = cue->footage.activation;
        edges.preload.getValue()->setValue(preload, true);
        edges.preload.setEnabled(preload != 0.0);
        edges.unload.getValue()->setValue(unload, true);
        edges.unload.setEnabled(unload != 0.0);
    }
};

TEST_F(FootageCues, TheFootagePlaysInsideTheWindowsOfTheCuesLength)
{
    cue->footage.position.automateTransport.setValue(false, true);
    cue->transport.length.setValue(10, true);
    setWindows(1, 2);
    setFade(cue->footage.intensity.fadeIn, 4);
    setFade(cue->footage.intensity.fadeOut, 4);
    struct Case
    {
        const char* what;
        int64_t state;
        double x;
        int64_t loading, activation;
        double intensity;
    };
    // The span is [1, 8) of the cue's 10 s: 7 s long.
    const Case cases[] = {
        {"in the preload window", AnimationState::playing, 0.5, qix::ActivationState::active,
         qix::ActivationState::inactive, 0},
        {"fading in", AnimationState::playing, 3, qix::ActivationState::active, qix::ActivationState::active, 0.5},
        {"fading out", AnimationState::playing, 6, qix::ActivationState::active, qix::ActivationState::active, 0.5},
        {"in the unload window", AnimationState::playing, 9, qix::ActivationState::active,
         qix::ActivationState::inactive, 0},
        {"finalized", AnimationState::finalized, 10, qix::ActivationState::inactive, qix::ActivationState::inactive, 0},
    };
    for (const Case& c : cases)
    {
        cue->applyTransport(c.state, c.x, 1);
        EXPECT_EQ(lamp->loading.getValue(), c.loading) << c.what;
        EXPECT_EQ(lamp->activation.getValue(), c.activation) << c.what;
        EXPECT_NEAR(lamp->opacity.getValue(), c.intensity, 1e-12) << c.what;
    }
}

TEST_F(FootageCues, TheLookAheadPredictsTheTargetTransportThroughTheFootage)
{
    setRange(cue->footage.position, 0, 10);
    cue->footage.position.speed.setValue(2, true);
    setWindows(1, 1);
    ASSERT_DOUBLE_EQ(cue->transport.length.getValue(), 7) << "content and windows";
    auto source = animationtest::make<kavel::SimpleCueTransportLookAhead>();
    source->position.setValue(3, true);
    source->running.setValue(true, true);
    cue->transport.installLookAhead(source.get());
    cue->transport.position.setNumericValue(3);
    cue->applyTransport(AnimationState::playing, 3, 1);
    const kavel::FootageCueTransportLookAhead& predicted = cue->getFootageLookAhead();
    EXPECT_EQ(lamp->transport.getLookAhead(), &predicted);
    EXPECT_EQ(predicted.sourceLookAhead.get(), source.get());
    EXPECT_DOUBLE_EQ(lamp->transport.position.getValue(), 4) << "local time 2 of the 5 s span";
    EXPECT_DOUBLE_EQ(predicted.predictPosition(0), 4);
    EXPECT_DOUBLE_EQ(predicted.predictPosition(1), 6);
    EXPECT_DOUBLE_EQ(predicted.predictPosition(10), 10) << "held at the end of the span";
    EXPECT_DOUBLE_EQ(predicted.getSpeed(), 2);
    EXPECT_TRUE(predicted.isRunning());
    cue->footage.position.playMode.setValue(kavel::CuePlayMode::backward);
    EXPECT_DOUBLE_EQ(predicted.getSpeed(), -2);

    auto alone = animationtest::make<kavel::FootageCueTransportLookAhead>();
    alone->sourceLookAhead.set(source.get(), true);
    EXPECT_DOUBLE_EQ(alone->predictPosition(1), 0) << "no footage to follow";
    EXPECT_DOUBLE_EQ(alone->getSpeed(), 1) << "the source's speed";
}

TEST_F(FootageCues, TheNameSaysWhatTheCueDoesToItsTarget)
{
    cue->footage.position.automateTransport.setValue(false, true);
    struct Case
    {
        double length;
        double preload, unload;
        bool activate, deactivate, automate;
        const char* name;
    };
    const Case cases[] = {
        {0, 1, 0, false, false, true, "Preload Spot"},
        {0, 0, 0, true, false, true, "Activate Spot"},
        {0, 0, 0, false, true, true, "Deactivate Spot"},
        {0, 0, 1, false, false, true, "Unload Spot"},
        {3, 3, 0, true, false, true, "Preload and Activate Spot"},
        {2, 0, 2, false, true, true, "Deactivate and Unload Spot"},
        {3, 2, 0, true, false, true, "Play Spot"},
        {0, 0, 0, true, true, true, "Play Spot"},
        {0, 1, 0, false, false, false, "Play Spot"},
    };
    for (const Case& c : cases)
    {
        setWindows(c.preload, c.unload);
        cue->footage.activation.activate.setValue(c.activate, true);
        cue->footage.activation.deactivate.setValue(c.deactivate, true);
        cue->footage.activation.automateActivation.setValue(c.automate, true);
        cue->transport.length.setValue(c.length, true);
        EXPECT_EQ(cue->getDefaultFriendlyName(), c.name);
    }
    qix::SuccessStatus status;
    EXPECT_TRUE(cue->checkValidity(status)) << status.getMessage();
    cue->target.target.set(nullptr, true);
    EXPECT_EQ(cue->getDefaultFriendlyName(), "Footage Cue");
    EXPECT_FALSE(cue->checkValidity(status));
    EXPECT_TRUE(status.isError());
    EXPECT_EQ(status.getMessage(), "Missing target");
}

TEST_F(FootageCues, TheLengthFollowsTheContentOnlyWhileItDrivesATransportWithoutLooping)
{
    setRange(cue->footage.position, 0, 10);
    setWindows(1, 0);
    EXPECT_DOUBLE_EQ(cue->transport.length.getValue(), 11);
    cue->footage.position.speed.setValue(2, true);
    EXPECT_DOUBLE_EQ(cue->transport.length.getValue(), 6) << "the content part halves";
    setWindows(1, 2);
    EXPECT_DOUBLE_EQ(cue->transport.length.getValue(), 8) << "a window changed";
    cue->footage.position.looping.setValue(true, true);
    cue->footage.position.speed.setValue(1, true);
    EXPECT_DOUBLE_EQ(cue->transport.length.getValue(), 8) << "looping";
    cue->footage.position.looping.setValue(false, true);
    EXPECT_DOUBLE_EQ(cue->transport.length.getValue(), 13);

    auto* plain = new footagetest::FootageTestPlain();
    root->elements.append(plain, true);
    cue->target.target.set(plain, true);
    cue->footage.position.speed.setValue(2, true);
    EXPECT_DOUBLE_EQ(cue->transport.length.getValue(), 13) << "no transport to drive";
    cue->target.target.set(lamp, true);
    EXPECT_DOUBLE_EQ(cue->transport.length.getValue(), 8) << "a new target";
}

TEST_F(FootageCues, TheLengthIsEditableUnlessTheFootageGovernsIt)
{
    struct Case
    {
        const char* what;
        bool withTransport, automate, looping;
        double speed;
        bool editable;
    };
    const Case cases[] = {
        {"driving a transport", true, true, false, 1, false},
        {"not automating the transport", true, false, false, 1, true},
        {"looping", true, true, true, 1, true},
        {"at speed 0", true, true, false, 0, true},
        {"a target without transport", false, true, false, 1, true},
    };
    auto* plain = new footagetest::FootageTestPlain();
    root->elements.append(plain, true);
    qix::IgnoreVariableDependenciesDeclarator ignore;
    for (const Case& c : cases)
    {
        cue->target.target.set(c.withTransport ? static_cast<qix::Object*>(lamp) : plain, true);
        cue->footage.position.automateTransport.setValue(c.automate, true);
        cue->footage.position.looping.setValue(c.looping, true);
        cue->footage.position.speed.setValue(c.speed, true);
        EXPECT_EQ(cue->hasEditableLength(ignore), c.editable) << c.what;
        EXPECT_EQ(cue->footage.position.isLengthFree(), c.editable) << c.what;
        EXPECT_EQ(cue->transport.length.isEditable(), c.editable) << c.what;
    }
    auto footage = animationtest::make<kavel::Footage>();
    EXPECT_TRUE(footage->position.isLengthFree()) << "no automation target";
}

TEST_F(FootageCues, TheCueAnimatesItsTargetAndTheVariablesItWrites)
{
    auto* other = new footagetest::FootageTestPlain();
    root->elements.append(other, true);
    qix::IgnoreVariableDependenciesDeclarator ignore;
    struct Case
    {
        const qix::Object* object;
        bool shallow, deep;
    };
    for (const Case c : {Case{lamp, true, true}, Case{root, false, true}, Case{other, false, false}})
    {
        EXPECT_EQ(cue->animates(c.object, false, ignore), c.shallow) << c.object->getFriendlyName();
        EXPECT_EQ(cue->animates(c.object, true, ignore), c.deep) << c.object->getFriendlyName();
    }
    qix::ObjectSelection selection;
    cue->getAnimatedElements(selection);
    EXPECT_EQ(selection.getTargets(), (std::vector<qix::Object*>{&lamp->activation, &lamp->opacity, &lamp->transport}));
    cue->footage.intensity.automateIntensity.setValue(false, true);
    qix::ObjectSelection withoutIntensity;
    cue->getAnimatedElements(withoutIntensity);
    EXPECT_EQ(withoutIntensity.getTargets(), (std::vector<qix::Object*>{&lamp->activation, &lamp->transport}));

    cue->target.target.set(nullptr, true);
    EXPECT_FALSE(cue->animates(lamp, false, ignore)) << "without target";
    EXPECT_FALSE(cue->animates(root, true, ignore)) << "without target";
}

TEST_F(FootageCues, TheFootageShowsAndEditsWhatTheTargetHas)
{
    EXPECT_FALSE(cue->isVariableVisible(&cue->parameters));
    EXPECT_TRUE(cue->isVariableVisible(&cue->footage));
    EXPECT_TRUE(cue->isVariableVisible(&cue->target));
    kavel::Footage& footage = cue->footage;
    auto* plain = new footagetest::FootageTestPlain();
    auto* inner = new FootageCue();
    root->elements.append(plain, true);
    root->elements.append(inner, true);
    struct Case
    {
        const char* what;
        qix::Object* automated;
        bool automateTransport;
        bool positionShown, intensityShown, activationShown;
        bool positionEditable, intensityEditable, activationEditable;
    };
    const Case cases[] = {
        {"an element with everything", lamp, true, true, true, true, true, true, true},
        {"an element with nothing", plain, true, true, false, true, false, false, true},
        {"not automating a transport it lacks", plain, false, false, false, true, false, false, true},
        {"a cue", inner, true, true, false, false, true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        cue->target.target.set(c.automated, true);
        footage.position.automateTransport.setValue(c.automateTransport, true);
        EXPECT_EQ(footage.isVariableVisible(&footage.position), c.positionShown);
        EXPECT_EQ(footage.isVariableVisible(&footage.intensity), c.intensityShown);
        EXPECT_EQ(footage.isVariableVisible(&footage.activation), c.activationShown);
        EXPECT_EQ(footage.position.isEditable(), c.positionEditable);
        EXPECT_EQ(footage.intensity.isEditable(), c.intensityEditable);
        EXPECT_EQ(footage.activation.isEditable(), c.activationEditable);
    }
}

TEST_F(FootageCues, APlayingCueDrivesItsTargetFrameByFrame)
{
    setRange(cue->footage.position, 0, 10);
    setWindows(1, 0);
    cue->transport.setState(AnimationState::playing, false);
    for (int k = 0; k < 4; ++k)
        step(*cue, 0.5);
    EXPECT_EQ(cue->footage.position.targetTransport.get(), &lamp->transport);
    EXPECT_DOUBLE_EQ(cue->footage.position.targetLength.getValue(), lamp->transport.length.getValue());
    EXPECT_DOUBLE_EQ(cue->transport.position.getValue(), 2);
    EXPECT_EQ(lamp->activation.getValue(), qix::ActivationState::active);
    EXPECT_EQ(lamp->loading.getValue(), qix::ActivationState::active);
    EXPECT_EQ(lamp->transport.getLookAhead(), &cue->getFootageLookAhead());
    EXPECT_GT(lamp->transport.position.getValue(), 0) << "the target's transport moves with the cue";
    EXPECT_LE(lamp->transport.position.getValue(), 1);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
