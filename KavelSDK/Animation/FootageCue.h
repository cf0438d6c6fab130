#pragma once

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Animation/ElementAutomationTarget.h>
#include <KavelSDK/Animation/Footage.h>

namespace kavel
{
// The source's prediction of a footage cue's time, seen as the position of
// the transport the cue's footage drives: the cue's windows taken off, then
// the footage position's map. Reads fields only.
class FootageCueTransportLookAhead : public DecoratorCueTransportLookAhead
{
public:
    // What it reads: the footage and the cue transport's position and length.
    void follow(const Footage* followed, const qix::Seconds* cuePosition, const qix::Seconds* cueLength) noexcept
    {
        footage = followed;
        position = cuePosition;
        length = cueLength;
    }

    double getSpeed() const override;
    double predictPosition(double dt) const override;

    QIX_CLASS(FootageCueTransportLookAhead, DecoratorCueTransportLookAhead)

private:
    const Footage* footage = nullptr;
    const qix::Seconds* position = nullptr;
    const qix::Seconds* length = nullptr;
};

// A cue that plays one footage on one target over its own time: the
// footage's span runs inside the cue's length, after the preload window and
// before the unload window. A cue that drives a transport without looping is
// as long as its content and windows.
class FootageCue : public Cue
{
public:
    FootageCue();

    ElementAutomationTarget target;
    Footage footage;

    // Finds the target's variables again and hands the footage its transport.
    void refreshTarget();
    const FootageCueTransportLookAhead& getFootageLookAhead() const noexcept { return lookAhead; }

    void applyTransport(int64_t state, double position, int frameNumber) override;
    // Gives the timeline one block on the target element's track that plays
    // this footage.
    void exportToTimeline(TimelineCue& timeline) const override;
    bool hasEditableLength(qix::VariableDependenciesDeclarator& declarator) const override;
    void getAnimatedElements(qix::ObjectSelection& selection) const override;
    bool animates(const qix::Object* object, bool deep, qix::VariableDependenciesDeclarator& declarator) const override;
    void update(const FrameInformation& frame) override;
    bool onPreload() override;
    bool checkValidity(qix::SuccessStatus& result) override;
    juce::String getDefaultFriendlyName() const override;
    void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool isVariableVisible(const qix::Object* variable) const override;
    bool isTransactionUnit() const override { return true; }

    QIX_CLASS(FootageCue, Cue,
              .attributes = {{"friendlyName", "\"Footage Cue\""}, {"mainParameterObject", "\"footage\""}},
              .members = {{QIX_MEMBER(target)}, {QIX_MEMBER(footage)}})

private:
    FootageCueTransportLookAhead lookAhead;

    // What the cue does, named after the edges of the span it plays.
    juce::String getActionLabel() const;
};
} // namespace kavel
