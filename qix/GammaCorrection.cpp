#include <qix/GammaCorrection.h>

#include <qix/ScopedAssignment.h>

namespace qix
{
namespace
{
void setGamma(PositiveReal& channel, double value)
{
    channel.setValue(value < 0.0 ? 0.0 : value, true);
}
} // namespace

void GammaCorrection::variableChanged(Object* variable, Object*)
{
    if (!uniform.getValue() || hasFlag(BeingAssigned))
        return;
    // Our own adjustments must not come back here.
    const ScopedAssignment adjusting(*this);
    if (variable == &uniform)
    {
        const double mean = (red.getValue() + green.getValue() + blue.getValue()) / 3.0;
        setGamma(red, mean);
        setGamma(green, mean);
        setGamma(blue, mean);
    }
    else if (variable == &red)
    {
        setGamma(green, red.getValue());
        setGamma(blue, red.getValue());
    }
    else if (variable == &green)
    {
        setGamma(red, green.getValue());
        setGamma(blue, green.getValue());
    }
    else if (variable == &blue)
    {
        setGamma(red, blue.getValue());
        setGamma(green, blue.getValue());
    }
}
} // namespace qix
