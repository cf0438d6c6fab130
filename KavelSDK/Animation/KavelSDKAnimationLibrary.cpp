#include <KavelSDK/Animation/KavelSDKAnimationLibrary.h>

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Animation/CuePlayParameters.h>
#include <KavelSDK/Animation/CueTransportDynamicVariable.h>
#include <KavelSDK/Animation/CueTransportSeekMessage.h>
#include <KavelSDK/Animation/StandalonePlayer.h>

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
    declare<StandalonePlayer>();
    declare<StandalonePlayableCueTransport>();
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
