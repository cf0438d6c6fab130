#include <KavelSDK/Tool/KavelSDKToolLibrary.h>

#include <KavelSDK/Tool/Bank.h>
#include <KavelSDK/Tool/CountAndRate.h>
#include <KavelSDK/Tool/FramePerSecond.h>
#include <KavelSDK/Tool/Function/KavelSDKToolFunctionLibrary.h>
#include <KavelSDK/Tool/Link.h>
#include <KavelSDK/Tool/LinkBank.h>
#include <KavelSDK/Tool/NoiseFunction.h>
#include <KavelSDK/Tool/SharedElement.h>

namespace kavel
{
// The module's classes in registration order (the shared-element generator
// comes with its class), then its sub-library.
KavelSDKToolLibrary::KavelSDKToolLibrary()
{
    declare<Bank>();
    declare<NoiseFunction>();
    declare<ProcessedNoiseFunction>();
    declare<LinkModifier>();
    declare<LinkSource>();
    declare<DeviceLinkSource>();
    declare<LinkTarget>();
    declare<DeviceLinkTarget>();
    declare<Link>();
    declare<LinkBank>();
    declare<SharedElement>();
    declare<ElementToSharedElement>();
    declare<DocumentToReferenceElement>();
    declare<FramePerSecond>();
    declare<CountAndRate>();
    addSubLibrary(new KavelSDKToolFunctionLibrary());
}

KavelSDKToolLibrary::~KavelSDKToolLibrary()
{
    removeEverything();
}

qix::Library* createKavelSDKToolLibrary()
{
    return new KavelSDKToolLibrary();
}
} // namespace kavel
