#include <KavelSDK/Tool/Function/KavelSDKToolFunctionLibrary.h>

#include <KavelSDK/Tool/Function/BufferFunctionShape.h>
#include <KavelSDK/Tool/Function/BufferScalarFunction.h>
#include <KavelSDK/Tool/Function/BufferisableFunction.h>
#include <KavelSDK/Tool/Function/ColorFunction.h>
#include <KavelSDK/Tool/Function/FunctionSelection.h>
#include <KavelSDK/Tool/Function/FunctionShape.h>
#include <KavelSDK/Tool/Function/Keyframe.h>
#include <KavelSDK/Tool/Function/KeyframeFunction.h>
#include <KavelSDK/Tool/Function/KeyframeInterpolator.h>
#include <KavelSDK/Tool/Function/NoiseFunctionParameters.h>
#include <KavelSDK/Tool/Function/PositionedKey.h>
#include <KavelSDK/Tool/Function/SampledRealFunction.h>
#include <KavelSDK/Tool/Function/ScalarFunction.h>
#include <KavelSDK/Tool/Function/SyncSpeed.h>

namespace kavel
{
// The module's classes in registration order, each family's generator right
// after its class; torn down in reverse.
KavelSDKToolFunctionLibrary::KavelSDKToolFunctionLibrary()
{
    declare<FunctionShape>(new FunctionShapeClass());
    declare<EasingFunctionShape>(new EasingFunctionShapeClass());
    declare<ConvolutionParameters>(new ConvolutionParametersClass());
    declare<BufferFunctionShape>(new BufferFunctionShapeClass());
    declare<Function>(new FunctionClass());
    declare<FunctionSelection>(new FunctionSelectionClass());
    declare<ScalarFunction>(new ScalarFunctionClass());
    declare<BufferScalarFunction>(new BufferScalarFunctionClass());
    declare<OwnedBufferScalarFunction>(new OwnedBufferScalarFunctionClass());
    declare<SampledRealFunction>(new SampledRealFunctionClass());
    declare<ColorFunction>(new ColorFunctionClass());
    declare<BufferisableFunction>(new BufferisableFunctionClass());
    declare<KeyframeInterpolator>(new KeyframeInterpolatorClass());
    declare<StepKeyframeInterpolator>(new StepKeyframeInterpolatorClass());
    declare<NumberKeyframeInterpolator>(new NumberKeyframeInterpolatorClass());
    declare<LinearKeyframeInterpolator>(new LinearKeyframeInterpolatorClass());
    declare<SmoothKeyframeInterpolator>(new SmoothKeyframeInterpolatorClass());
    declare<BezierKeyframeInterpolator>(new BezierKeyframeInterpolatorClass());
    declare<EaseKeyframeInterpolator>(new EaseKeyframeInterpolatorClass());
    declare<NoiseFunctionParameters>(new NoiseFunctionParametersClass());
    declare<PositionedKey>(new PositionedKeyClass());
    declare<PositionedKeySelection>(new PositionedKeySelectionClass());
    declare<Keyframe>(new KeyframeClass());
    declare<KeyframeFunction>(new KeyframeFunctionClass());
    declare<SyncSpeed>(new SyncSpeedClass());
}
} // namespace kavel
