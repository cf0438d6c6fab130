#pragma once

// Test classes of the animation module's tests: a transport that answers its
// markers by a flag, an animation that holds a transport and play parameters
// and records its hooks, the elements it plays on, and a fixture whose
// rendering service runs on the test thread.

#include "KavelSDK/SdkTestSupport.h"

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Animation/CuePlayParameters.h>
#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Engine/LocalElementObjectSpace.h>
#include <KavelSDK/Engine/RenderingContext.h>
#include <KavelSDK/Project/Setup.h>

#include <qix/core/View.h>
#include <qix/state/DynamicVariable.h>
#include <qix/state/ObjectSpace.h>
#include <qix/values/Integer.h>

#include <vector>

namespace animationtest
{
class AnimationTestTransport : public kavel::AnimationTransport
{
public:
    bool markers = false;
    bool hasMarkers() const override { return markers; }

    QIX_CLASS(AnimationTestTransport, AnimationTransport)
};

// Records its hooks by state name; drives what it is told to.
class AnimationTestShow : public kavel::Animation
{
public:
    AnimationTestTransport transport;
    kavel::AnimationPlayParameters parameters;
    qix::Integer take;
    qix::Integer shots;
    qix::AsyncTrigger cue;
    qix::OwnedPointer<kavel::Animation> nested;

    std::vector<juce::String> hooks;
    std::vector<qix::Object*> drives;

    void getAnimatedElements(qix::ObjectSelection& selection) const override
    {
        for (qix::Object* o : drives)
            selection.add(o, false, true);
    }
    kavel::AnimationTransport* getTransport() const override { return const_cast<AnimationTestTransport*>(&transport); }
    kavel::AnimationPlayParameters* getPlayParameters() const override
    {
        return const_cast<kavel::AnimationPlayParameters*>(&parameters);
    }
    void onReady() override { hooks.emplace_back("ready"); }
    void onPlaying() override { hooks.emplace_back("playing"); }
    void onPaused() override { hooks.emplace_back("paused"); }
    void onFinalized() override { hooks.emplace_back("finalized"); }

    QIX_CLASS(AnimationTestShow, Animation,
              .members = {{QIX_MEMBER(transport)},
                          {QIX_MEMBER(parameters)},
                          {QIX_MEMBER(take)},
                          {QIX_MEMBER(shots), .readOnly = true},
                          {QIX_MEMBER(cue)},
                          {QIX_MEMBER(nested)}})
};

// An element with both intensities, its show embedded.
class AnimationTestStage : public kavel::Element
{
public:
    qix::Percentage opacity;
    qix::Percentage intensity;
    AnimationTestShow show;

    QIX_CLASS(AnimationTestStage, Element,
              .members = {{QIX_MEMBER(opacity)}, {QIX_MEMBER(intensity)}, {QIX_MEMBER(show)}})
};

// An element with no intensity of its own.
class AnimationTestBareStage : public kavel::Element
{
public:
    AnimationTestShow show;

    QIX_CLASS(AnimationTestBareStage, Element, .members = {{QIX_MEMBER(show)}})
};

// The root of a test's elements, each shown in the element tree.
class AnimationTestHall : public kavel::Element
{
public:
    qix::OwnedVector<kavel::Element> elements;
    kavel::MainAnimationOwnedPointer mainAnimation;

    QIX_CLASS(AnimationTestHall, Element, .members = {{QIX_MEMBER(elements)}, {QIX_MEMBER(mainAnimation)}})
};

// An atomic cue that notes each application of its transport.
class CueTestClip : public kavel::Cue
{
public:
    struct Applied
    {
        int64_t state;
        double position;
        int frame;
    };
    std::vector<Applied> applied;

    void applyTransport(int64_t state, double position, int frameNumber) override
    {
        applied.push_back({state, position, frameNumber});
    }

    QIX_CLASS(CueTestClip, Cue)
};

// A clip that keeps the time base it has.
class CueTestOwnTimeClip : public CueTestClip
{
public:
    QIX_CLASS(CueTestOwnTimeClip, CueTestClip, .attributes = {{"cueWithCustomTimeBase", "True"}})
};

// A composite that rewinds and finalizes its children, and plays or pauses
// them all at its own position.
class CueTestSequence : public kavel::CompositeCue
{
public:
    void applyTransport(int64_t state, double /*position*/, int /*frameNumber*/) override
    {
        if (state == kavel::AnimationState::ready)
            resetCues();
        else if (state == kavel::AnimationState::finalized)
            finalizeCues();
        else if (state == kavel::AnimationState::playing)
            playCues();
        else
            pauseCues();
    }

    QIX_CLASS(CueTestSequence, CompositeCue)
};

// A setup that holds elements of any kind: cues follow its time base.
class CueTestSetup : public kavel::Setup
{
public:
    qix::OwnedVector<kavel::Element> elements;

    QIX_CLASS(CueTestSetup, Setup, .members = {{QIX_MEMBER(elements)}})
};

// An element that plays by itself once its transport has a player.
class PlayerTestDeck : public kavel::AnnotatedElement
{
public:
    kavel::StandalonePlayableCueTransport transport;

    QIX_CLASS(PlayerTestDeck, AnnotatedElement, .members = {{QIX_MEMBER(transport)}})
};

// One that nothing plays.
class PlayerTestPlainDeck : public kavel::AnnotatedElement
{
public:
    QIX_CLASS(PlayerTestPlainDeck, AnnotatedElement)
};

// One whose content has no known end.
class PlayerTestEndlessDeck : public kavel::AnnotatedElement
{
public:
    kavel::StandalonePlayableCueTransport transport;

    QIX_CLASS(PlayerTestEndlessDeck, AnnotatedElement,
              .members = {{QIX_MEMBER(transport), .attributes = {{"default", "{length=+oo}"}}}})
};

// An element that holds run-time variables, as a reference does.
class DynamicTestHolder : public kavel::Element
{
public:
    qix::OwnedVector<qix::DynamicVariable> variables;
    CueTestClip clip;

    QIX_CLASS(DynamicTestHolder, Element, .members = {{QIX_MEMBER(variables)}, {QIX_MEMBER(clip)}})
};

// Runs a root element apart from the engine, in a space with the frames of
// its own rendering context.
class CueTestTask : public qix::Object
{
public:
    CueTestTask()
    {
        space.setOwner(this);
        space.setRenderingContext(&context);
    }

    kavel::LocalElementRenderingContext context;
    kavel::LocalElementObjectSpace space;

    QIX_CLASS(CueTestTask, Object)
};

class AnimationTestLibrary : public qix::Library
{
public:
    AnimationTestLibrary()
    {
        declare<CueTestTask>();
        declare<CueTestClip>();
        declare<CueTestOwnTimeClip>();
        declare<CueTestSequence>();
        declare<CueTestSetup>();
        declare<PlayerTestDeck>();
        declare<PlayerTestEndlessDeck>();
        declare<PlayerTestPlainDeck>();
        declare<DynamicTestHolder>();
        declare<AnimationTestTransport>();
        declare<AnimationTestShow>();
        declare<AnimationTestStage>();
        declare<AnimationTestBareStage>();
        declare<AnimationTestHall>();
    }
    juce::String getName() const override { return "AnimationTest"; }
};

// Notes, in order, the firings of the observed triggers by name.
class TriggerLog : public qix::View
{
public:
    explicit TriggerLog(kavel::AnimationTransport& transport)
    {
        for (qix::Trigger* t : {&transport.reset, &transport.play, &transport.pause, &transport.finalize,
                                &transport.previous, &transport.next})
            observe(t, false);
        names = {{&transport.reset, "reset"},       {&transport.play, "play"},         {&transport.pause, "pause"},
                 {&transport.finalize, "finalize"}, {&transport.previous, "previous"}, {&transport.next, "next"}};
    }
    ~TriggerLog() override { unobserveAll(); }

    void objectChanged(qix::Object* observed, qix::Object* /*origin*/) override
    {
        for (const auto& [trigger, name] : names)
            if (trigger == observed)
                fired.add(name);
    }
    juce::String take()
    {
        const juce::String text = fired.joinIntoString(" ");
        fired.clear();
        return text;
    }

private:
    std::vector<std::pair<const qix::Object*, juce::String>> names;
    juce::StringArray fired;
};

// Notes, for each change of the watched variable, whether it was made inside
// a volatile edit of its space, which forms no undo step of its own.
class VolatileWriteLog : public qix::View
{
public:
    explicit VolatileWriteLog(qix::Object& watched) : variable(watched) { observe(&variable, false); }
    ~VolatileWriteLog() override { unobserveAll(); }

    void objectChanged(qix::Object* /*observed*/, qix::Object* /*origin*/) override
    {
        const qix::ObjectSpace* space = variable.getSpace();
        writes.push_back(space != nullptr && space->isInsideVolatileTransaction());
    }

    qix::Object& variable;
    std::vector<bool> writes;
};

template <class T>
qix::Ref<T> make()
{
    return qix::Ref<T>(static_cast<T*>(T::getStaticClass()->createObject()));
}

// The SDK's modules with the test classes, the rendering service started on
// the test thread.
class AnimationTest : public sdktest::SdkTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new AnimationTestLibrary(); }

    void SetUp() override
    {
        SdkTest::SetUp();
        startServices();
        ASSERT_TRUE(kavel::isRenderingServiceThread());
    }
};

// Elements stepped frame by frame through the frame information of a task's
// own rendering context.
class SteppedTest : public AnimationTest
{
protected:
    qix::Ref<CueTestTask> task;
    kavel::FrameInformation* frame = nullptr;

    void SetUp() override
    {
        AnimationTest::SetUp();
        task = make<CueTestTask>();
        frame = &task->context.frameInformation;
    }

    void TearDown() override
    {
        task->space.clearRootElement();
        task = nullptr;
        AnimationTest::TearDown();
    }

    // Puts the element in the task's space, loaded and inactive.
    void run(kavel::Element* root)
    {
        task->space.clearRootElement();
        ASSERT_TRUE(task->space.setRootElement(root, nullptr, false));
    }

    // Moves the engine on by one frame of dt seconds and updates the element.
    void step(kavel::Element& element, double dt)
    {
        ASSERT_NE(frame, nullptr);
        frame->number.setValue(frame->number.getValue() + 1, false);
        frame->deltaTime.setValue(dt, false);
        element.update(*frame);
    }
};
} // namespace animationtest
