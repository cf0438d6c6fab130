#include <KavelSDK/Tool/Function/SampledRealFunction.h>

namespace kavel
{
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
} // namespace kavel
