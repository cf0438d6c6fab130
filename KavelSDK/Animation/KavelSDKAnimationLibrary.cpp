#include <KavelSDK/Animation/KavelSDKAnimationLibrary.h>

#include <KavelSDK/Animation/Animation.h>

namespace kavel
{
// The module's classes in registration order.
KavelSDKAnimationLibrary::KavelSDKAnimationLibrary()
{
    declare<AnimationTransport>();
    declare<Animation>();
    declare<AnimationBank>();
    declare<CueTransport>();
    declare<Cue>();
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
