#include <Plugins/Layer/Generator/FormulaTextures.h>
#include <Plugins/Layer/Generator/ShaderTextureGenerators.h>

#include <KavelSDK/Animation/CueTransport.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Type/NumberAccess.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/VariableDependencies.h>

#include <cmath>

namespace kavel
{
// The members start at their declared defaults, as the class makes them.
MandelbrotFractalsTexture::MandelbrotFractalsTexture()
    : size(qix::Real::getStaticClass(), 0.3, 0.45), distortScale(qix::Real::getStaticClass(), 1.0, 1.0)
{
    iterations.setValue(45, false);
    // 0.95 as a double: a float would store 0.949999988.
    setNumber(&position.x, 0.95, false);
    setNumber(&position.y, 0.5, false);
}

double MandelbrotFractalsTexture::getLookupCost()
{
    return static_cast<double>(iterations.getValue()) * 0.4 + 0.3;
}

MonjoriTexture::MonjoriTexture()
{
    transport.length.setValue(CueTransport::endless, false);
}

GlitchLayerGenerator::GlitchLayerGenerator()
{
    if (qix::StrictlyPositiveInteger* period = periodInFrames.getValue())
        period->setValue(1, false);
}

bool GlitchLayerGenerator::isShownIn(const FrameInformation& frame) const
{
    if (periodInFrames.isEnabled())
    {
        const qix::StrictlyPositiveInteger* period = periodInFrames.getValue();
        const int64_t p = period != nullptr ? period->getValue() : 0;
        if (p == 0)
            return false;
        // Frame numbers are never negative; a negative period counts down.
        const int64_t quotient = p == -1 ? -frame.number.getValue() : frame.number.getValue() / p;
        return quotient % 2 != 0;
    }
    // The whole number of periods as a real, so that a huge product cannot
    // overflow a conversion to an integer; not a number shows nothing.
    const double periods = std::floor(frequency.getValue() * frame.time.getValue());
    return std::fabs(std::fmod(periods, 2.0)) == 1.0;
}

void GlitchLayerGenerator::update(const FrameInformation& frame)
{
    if (auto* texture = castTo<GlitchTexture>(getShader()))
    {
        const bool on = isShownIn(frame);
        if (texture->glitch.getValue() != on)
            texture->glitch.setValue(on, true);
    }
    ShaderBasedLayerGenerator::update(frame);
}

bool GlitchLayerGenerator::declareVariableDependencies(const qix::Object* variable,
                                                       qix::VariableDependenciesDeclarator& declarator) const
{
    if (variable == &frequency)
    {
        declarator.declare(const_cast<qix::Boolean*>(&periodInFrames.enabled));
        const bool editable = ShaderBasedLayerGenerator::declareVariableDependencies(variable, declarator);
        return editable && !periodInFrames.isEnabled();
    }
    return ShaderBasedLayerGenerator::declareVariableDependencies(variable, declarator);
}
} // namespace kavel
