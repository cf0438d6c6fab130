#include <KavelSDK/Tool/Function/SampledRealFunction.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavel
{
bool SampledRealFunction::getInputRange(double& begin, double& end) const
{
    const auto n = static_cast<double>(values.getNumElements());
    begin = 0.0;
    end = std::max(1.0, n - 1.0);
    return true;
}

bool SampledRealFunction::computeScalar(double x, double& y) const
{
    const size_t n = values.getNumElements();
    // Written so that a NaN input fails too, before it reaches an index.
    if (n == 0 || !(x >= 0.0))
        return false;
    const auto last = static_cast<double>(n - 1);
    double value = 0.0;
    if (x >= last)
        value = values[n - 1];
    else
    {
        const double k = std::floor(x);
        const auto i = static_cast<size_t>(k);
        value = values[i] + (static_cast<double>(values[i + 1]) - values[i]) * (x - k);
    }
    y = static_cast<float>(value);
    return true;
}

bool SampledRealFunction::getOutputRange(double& minimum, double& maximum) const
{
    return values.getNumElements() > 1 && getSampleRange(values, minimum, maximum);
}

bool getSampleRange(const qix::Float32Buffer& samples, double& minimum, double& maximum)
{
    const size_t n = samples.getNumElements();
    if (n == 0)
        return false;
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    for (size_t i = 0; i < n; ++i)
    {
        low = std::min(low, static_cast<double>(samples[i]));
        high = std::max(high, static_cast<double>(samples[i]));
    }
    minimum = low;
    maximum = high;
    return true;
}

void SampledRealFunction::clearValues()
{
    values.clear(false);
    values.changed();
}

void SampledRealFunction::addValue(float value, bool notify)
{
    values.append(value);
    if (notify)
        values.changed();
}

qix::ClassGenerator* SampledRealFunction::createGenerator()
{
    return new SampledRealFunctionClassGenerator();
}

void SampledRealFunctionClassGenerator::SampledRealFunctionClass::declareClassAttributes(qix::ExecutionContext& context)
{
    for (const auto& a : SampledRealFunction::getClassDeclaration().attributes)
        setAttribute(context, a.name, parseDeclarationLiteral(context, a.literal, a.name));
    TemplateGeneratedClass::declareClassAttributes(context);
}

void SampledRealFunctionClassGenerator::declareParameters(qix::ExecutionContext& /*context*/)
{
    declareParameter("value", "Object");
}
} // namespace kavel
