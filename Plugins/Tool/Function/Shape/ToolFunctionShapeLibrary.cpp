#include <Plugins/Tool/Function/Shape/ToolFunctionShapeLibrary.h>

#include <Plugins/Tool/Function/Shape/BasicFunctionShapes.h>
#include <Plugins/Tool/Function/Shape/EasingFunctionShapes.h>
#include <Plugins/Tool/Function/Shape/NoiseFunctionShapes.h>

namespace kavel
{
ToolFunctionShapeLibrary::ToolFunctionShapeLibrary()
{
    declare<LinearRampFunctionShape>();
    declare<SinusFunctionShape>();
    declare<SquareFunctionShape>();
    declare<TriangleFunctionShape>();
    declare<SigmoidFunctionShape>();
    declare<BrightnessContrastGammaFunctionShape>();
    declare<SuperFormulaFunctionShape>();
    declare<WhiteNoiseFunctionShape>();
    declare<NoiseFunctionShapeType>();
    declare<NoiseFunctionShape>();
    declare<SineFunctionShape>();
    declare<QuadFunctionShape>();
    declare<CubicFunctionShape>();
    declare<QuartFunctionShape>();
    declare<QuintFunctionShape>();
    declare<ExpoFunctionShape>();
    declare<CircFunctionShape>();
    declare<BackFunctionShape>();
    declare<ElasticFunctionShape>();
    declare<BounceFunctionShape>();
}

ToolFunctionShapeLibrary::~ToolFunctionShapeLibrary()
{
    removeEverything();
}

qix::Library* createToolFunctionShapeLibrary()
{
    return new ToolFunctionShapeLibrary();
}
} // namespace kavel
