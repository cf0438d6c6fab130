#include <KavelSDK/Tool/KavelSDKToolLibrary.h>

#include <KavelSDK/Tool/CountAndRate.h>
#include <KavelSDK/Tool/FramePerSecond.h>
#include <KavelSDK/Tool/Function/KavelSDKToolFunctionLibrary.h>

namespace kavel
{
// The module's classes in registration order, then its sub-library.
KavelSDKToolLibrary::KavelSDKToolLibrary()
{
    declare<FramePerSecond>();
    declare<CountAndRate>();
    addSubLibrary(new KavelSDKToolFunctionLibrary());
}

qix::Library* createKavelSDKToolLibrary()
{
    return new KavelSDKToolLibrary();
}
} // namespace kavel
