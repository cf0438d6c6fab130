#pragma once

#include <KavelSDK/Animation/CuePlayParameters.h>
#include <KavelSDK/Animation/CueTransport.h>
#include <KavelSDK/Animation/CueTransportLookAhead.h>
#include <KavelSDK/Element/Element.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>

namespace kavel
{
// Plays the transport that holds it, as a cue plays its own: once per engine
// frame it advances a playing transport that no driver placed in that frame,
// with the range, speed, direction, looping and launch mode of its parameters.
class StandalonePlayer : public Element
{
public:
    StandalonePlayer();

    CuePlayParameters parameters;

    // The transport it plays; set by the transport that holds it.
    CueTransport* getTargetTransport() const { return targetTransport.get(); }
    void setTargetTransport(CueTransport* target, bool notify) { targetTransport.set(target, notify); }
    // The look-ahead it hands the transport it advances.
    const MasterCueTransportLookAhead& getLookAhead() const noexcept { return lookAhead; }

    uint32_t getTypeColour() const override;
    void update(const FrameInformation& frame) override;
    bool checkValidity(qix::SuccessStatus& result) override;
    bool onPreload() override;
    bool onActivate() override;
    void onDeactivate() override;
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    QIX_CLASS(StandalonePlayer, Element,
              .attributes = {{"requiresAncestorOfClass", "OwnedPointer(StandalonePlayer)"},
                             {"mainValue", "\"targetTransport\""}},
              .members = {{QIX_MEMBER(parameters)}})

private:
    // Run-time only: never declared, saved or copied.
    qix::WeakPointer<CueTransport> targetTransport;
    MasterCueTransportLookAhead lookAhead;
};

// The transport of an element that plays over time by itself once it is
// given a player, and is driven from outside (a timeline, a parent cue)
// without one. Its play parameters are its player's.
class StandalonePlayableCueTransport : public CueTransport
{
public:
    qix::OwnedPointer<StandalonePlayer> player;

    StandalonePlayer* getPlayer() const { return player.get(); }

    CuePlayParameters* getCuePlayParameters() const override;
    bool isVariableVisible(const qix::Object* variable) const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    // Documents of older versions kept the speed, the looping and the launch
    // settings in the transport: they move into a new player.
    bool load(qix::ObjectImporter& importer) override;

    // The transport an element plays by itself, when its "transport" is one.
    static StandalonePlayableCueTransport* of(const qix::Object* element);

    QIX_CLASS(StandalonePlayableCueTransport, CueTransport, .attributes = {{"friendlyName", "\"Transport\""}},
              .members = {{QIX_MEMBER(player),
                           .attributes = {{"displayInElementTree", "True"}, {"displayTypeSelector", "False"}}}})

private:
    bool isStoredInOlderLayout(const qix::State& stored) const;
    void convertOlderLayout(qix::ObjectImporter& importer, const qix::State& stored);
};
} // namespace kavel
