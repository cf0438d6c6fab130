#include <KavelSDK/Engine/KavelSDKEngineLibrary.h>

#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Engine/LocalElementObjectSpace.h>
#include <KavelSDK/Engine/RenderingContext.h>
#include <KavelSDK/Engine/RenderingService.h>

namespace kavel
{
using qix::DeclaredClass;
using qix::memberAccess;

// The module's catalogue in declaration order; torn down in reverse.
KavelSDKEngineLibrary::KavelSDKEngineLibrary()
{
    using F = FrameInformation;
    declareClass("FrameInformation",
                 new DeclaredClass<F>({"Object",
                                       false,
                                       {},
                                       {{"Seconds", "time", &memberAccess<&F::time>, true},
                                        {"Seconds", "deltaTime", &memberAccess<&F::deltaTime>, true},
                                        {"PositiveInteger", "number", &memberAccess<&F::number>, true},
                                        {"FramePerSecond", "rate", &memberAccess<&F::rate>, true},
                                        {"FramePerSecond", "imperfectRate", &memberAccess<&F::imperfectRate>, true},
                                        {"PositiveInteger",
                                         "rateCurveHistorySize",
                                         &memberAccess<&F::rateCurveHistorySize>,
                                         false,
                                         {{"default", juce::String(F::defaultRateCurveHistorySize)}}},
                                        {"SampledRealFunction", "rateCurve", &memberAccess<&F::rateCurve>},
                                        {"Boolean", "synchronous", &memberAccess<&F::synchronous>},
                                        {"Boolean", "clockSync", &memberAccess<&F::clockSync>, true},
                                        {"Boolean", "outputToLog", &memberAccess<&F::outputToLog>},
                                        {"Trigger", "logTrig", &memberAccess<&F::logTrig>},
                                        {"Boolean", "profile", &memberAccess<&F::profile>},
                                        {"Seconds", "lastUnsyncTime", &memberAccess<&F::lastUnsyncTime>, true}}}));
    declareClass("RenderingContext",
                 new DeclaredClass<RenderingContext>(
                     {"Object",
                      false,
                      {},
                      {{"FrameInformation", "frameInformation", &memberAccess<&RenderingContext::frameInformation>}}}));
    declareClass("LocalElementObjectSpace", new DeclaredClass<LocalElementObjectSpace>({"ObjectSpace"}));
    declareClass("LocalElementRenderingContext", new DeclaredClass<LocalElementRenderingContext>({"RenderingContext"}));
    declareClass("RenderingService", new DeclaredClass<RenderingService>({"Service"}));
}

KavelSDKEngineLibrary::~KavelSDKEngineLibrary()
{
    removeEverything();
}
} // namespace kavel
