#include <Plugins/Tool/Function/Noise/NoiseFunctions.h>

namespace kavel
{
VoronoiNoiseFunction::VoronoiNoiseFunction()
{
    quality.setValue(VoronoiNoiseQuality::noise3DHQ);
}

bool VoronoiNoiseFunction::declareVariableDependencies(const qix::Object* variable,
                                                       qix::VariableDependenciesDeclarator& declarator) const
{
    const bool allowed = NoiseFunction::declareVariableDependencies(variable, declarator);
    if (variable != &animationDirection)
        return allowed;
    declarator.declare(const_cast<VoronoiNoiseQuality*>(&quality));
    return allowed && quality.getValue() < VoronoiNoiseQuality::noise4D;
}
} // namespace kavel
