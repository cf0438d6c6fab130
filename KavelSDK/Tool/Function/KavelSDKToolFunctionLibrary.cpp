#include <KavelSDK/Tool/Function/KavelSDKToolFunctionLibrary.h>

#include <KavelSDK/Tool/Function/SampledRealFunction.h>

namespace kavel
{
// The module's classes in registration order; torn down in reverse.
KavelSDKToolFunctionLibrary::KavelSDKToolFunctionLibrary()
{
    declare<SampledRealFunction>();
}
} // namespace kavel
