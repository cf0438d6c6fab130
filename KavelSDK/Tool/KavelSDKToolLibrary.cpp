#include <KavelSDK/Tool/KavelSDKToolLibrary.h>

#include <KavelSDK/Tool/FramePerSecond.h>
#include <KavelSDK/Tool/Function/KavelSDKToolFunctionLibrary.h>

namespace kavel
{
using qix::DeclaredClass;

// The module's classes in registration order, then its sub-library.
KavelSDKToolLibrary::KavelSDKToolLibrary()
{
    declareClass("FramePerSecond", new DeclaredClass<FramePerSecond>({"PositiveReal", false, {{"unit", "\"fps\""}}}));
    addSubLibrary(new KavelSDKToolFunctionLibrary());
}

KavelSDKToolLibrary::~KavelSDKToolLibrary()
{
    removeEverything();
}
} // namespace kavel
