#include <KavelSDK/Animation/KavelSDKAnimationLibrary.h>

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Animation/CuePlayParameters.h>
#include <KavelSDK/Animation/CueTransportDynamicVariable.h>
#include <KavelSDK/Animation/CueTransportSeekMessage.h>
#include <KavelSDK/Animation/ElementAutomationTarget.h>
#include <KavelSDK/Animation/ElementTrack.h>
#include <KavelSDK/Animation/Footage.h>
#include <KavelSDK/Animation/FootageCue.h>
#include <KavelSDK/Animation/ParameterTrack.h>
#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/Animation/TimeMarker.h>
#include <KavelSDK/Animation/TimelineAction.h>
#include <KavelSDK/Animation/TimelineCue.h>

namespace kavel
{
// The module's classes in registration order.
KavelSDKAnimationLibrary::KavelSDKAnimationLibrary()
{
    declare<AnimationLaunchMode>();
    declare<AnimationState>();
    declare<AnimationTransport>();
    declare<AnimationPlayParameters>();
    declare<Animation>();
    declare<AnimationBank>();
    declare<CueTransportLookAhead>();
    declare<SimpleCueTransportLookAhead>();
    declare<DecoratorCueTransportLookAhead>();
    declare<ShiftAndClampCueTransportLookAhead>();
    declare<MasterCueTransportLookAhead>();
    declare<CueTransport>();
    declare<CueTransportSeekMessage>();
    CueTransportDynamicVariable::declareIn(*this);
    declare<CuePlayParameters>();
    declare<Cue>();
    declare<CompositeCue>();
    declare<CuePlayMode>();
    declare<FootagePosition>();
    declare<OpacityEaseParameters>();
    declare<FootageIntensity>();
    declare<FootageActivation>();
    declare<Footage>();
    declare<ElementAutomationTarget>();
    declare<FootageCueTransportLookAhead>();
    declare<FootageCue>();
    declare<StandalonePlayer>();
    declare<StandalonePlayableCueTransport>();
    declare<TimelinePosition>();
    declare<MarkerTimelinePosition>();
    declare<TimeTimelinePosition>();
    declare<TimelineAction>();
    declare<GotoTimelineAction>();
    declare<FinalizeTimelineAction>();
    declare<TransportAction>();
    declare<CueTimelineAction>();
    declare<ActivationAction>();
    declare<ContentAction>();
    declare<ContentTimelineAction>();
    declare<TimeMarker>();
    declare<TimeMarkerVector>();
    declare<PositionTrackCueTransportLookAhead>();
    declare<ParameterTrack>();
    declare<ElementTrackBlock>();
    declare<ElementTrackCueTransportLookAhead>();
    declare<ElementTrack>();
    declare<TimelineClockBinding>();
    declare<TimelineCue>();
    declare<MainAnimationOwnedPointer>();
}

KavelSDKAnimationLibrary::~KavelSDKAnimationLibrary()
{
    removeEverything();
}

qix::Library* createKavelSDKAnimationLibrary()
{
    return new KavelSDKAnimationLibrary();
}
} // namespace kavel
