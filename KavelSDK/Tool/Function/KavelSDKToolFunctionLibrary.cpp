#include <KavelSDK/Tool/Function/KavelSDKToolFunctionLibrary.h>

#include <KavelSDK/Tool/Function/SampledRealFunction.h>

namespace kavel
{
using qix::DeclaredClass;
using qix::memberAccess;

// The module's classes in registration order; torn down in reverse.
KavelSDKToolFunctionLibrary::KavelSDKToolFunctionLibrary()
{
    // Declared on "Object" until the function classes it derives from exist.
    declareClass(
        "SampledRealFunction",
        new DeclaredClass<SampledRealFunction>(
            {"Object", false, {}, {{"Float32Buffer", "values", &memberAccess<&SampledRealFunction::values>}}}));
}

KavelSDKToolFunctionLibrary::~KavelSDKToolFunctionLibrary()
{
    removeEverything();
}
} // namespace kavel
