#pragma once

#include <qix/core/Class.h>
#include <qix/values/Enumeration.h>
#include <qix/values/Number.h>
#include <qix/values/Trigger.h>

namespace kavel
{
// Where a transport stands: rewound, advancing, at its end, stopped between.
class AnimationState : public qix::Enumeration
{
public:
    enum : int32_t
    {
        ready = 0,
        playing = 1,
        finalized = 2,
        paused = 3
    };

    QIX_ENUMERATION(AnimationState,
                    .elements = {{"ready", ready}, {"playing", playing}, {"finalized", finalized}, {"paused", paused}})
};

// How the activation and the intensity of an animation's element start,
// pause and rewind its transport.
class AnimationLaunchMode : public qix::Enumeration
{
public:
    enum : int32_t
    {
        restartWithActivation = 0,
        restartWithIntensity = 1,
        playWithIntensity = 2,
        manual = 3
    };

    QIX_ENUMERATION(AnimationLaunchMode, .elements = {{"restartWithActivation", restartWithActivation},
                                                      {"restartWithIntensity", restartWithIntensity},
                                                      {"playWithIntensity", playWithIntensity},
                                                      {"manual", manual}})
};

// What drives an animation in time: a state machine of four states whose
// triggers are the user's play buttons. `playing` mirrors the state.
class AnimationTransport : public qix::Object
{
public:
    qix::Trigger reset;
    qix::Trigger play;
    qix::Trigger pause;
    qix::Trigger finalize;
    qix::Trigger previous;
    qix::Trigger next;
    qix::Boolean playing;
    AnimationState state{AnimationState::ready};

    int64_t getState() const noexcept { return state.getValue(); }
    bool isPlaying() const noexcept { return state.getValue() == AnimationState::playing; }

    // The one way the code moves the transport: re-aligns `playing`, and when
    // the state changes stores it (no undo step) and, when asked, fires the
    // new state's trigger so that its observers learn of it.
    virtual void setState(int64_t newState, bool fireTrigger);
    // Whether `previous` and `next` have markers to jump to.
    virtual bool hasMarkers() const = 0;

    void copyTo(qix::Object& target) const override;
    bool load(qix::ObjectImporter& importer) override;
    void saveVariable(qix::ObjectExporter& exporter, int index) const override;
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    qix::Object* getVariableByName(const juce::String& name) const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;
    bool isVariableVisible(const qix::Object* variable) const override;
    bool isTransactionUnit() const override { return true; }

    QIX_CLASS(AnimationTransport, Object, .abstract = true, .attributes = {{"animatable", "False"}},
              .members = {{QIX_MEMBER(reset)},
                          {QIX_MEMBER(play)},
                          {QIX_MEMBER(pause)},
                          {QIX_MEMBER(finalize)},
                          {QIX_MEMBER(previous)},
                          {QIX_MEMBER(next)},
                          {QIX_MEMBER(playing), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(state), .attributes = {{"default", "\"ready\""}}}})

private:
    qix::Trigger* triggerOf(int64_t forState);
    bool isTrigger(const qix::Object* variable) const;
};
} // namespace kavel
