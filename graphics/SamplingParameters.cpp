#include <graphics/SamplingParameters.h>

#include <qix/ScopedAssignment.h>

namespace graphics
{
SamplingParameters::SamplingParameters() = default;

void SamplingParameters::setFilters(bool minification, bool magnification)
{
    const qix::ScopedAssignment assignment(*this);
    if (minification != magnification)
        bindFilters.setValue(false);
    minificationFilter.setValue(minification);
    magnificationFilter.setValue(magnification);
}

void SamplingParameters::variableChanged(qix::Object* variable, qix::Object* /*origin*/)
{
    // Also set while the record is loaded: stored values stay as stored.
    if (hasFlag(BeingAssigned))
        return;
    const qix::ScopedAssignment assignment(*this);
    if (bindFilters.getValue())
    {
        if (variable == &minificationFilter)
            magnificationFilter.setValue(minificationFilter.getValue());
        else if (variable == &magnificationFilter)
            minificationFilter.setValue(magnificationFilter.getValue());
        else if (variable == &bindFilters)
        {
            const bool linear = minificationFilter.getValue() || magnificationFilter.getValue();
            minificationFilter.setValue(linear);
            magnificationFilter.setValue(linear);
        }
    }
    if (bindWrapModes.getValue())
    {
        if (variable == &horizontalWrapMode || variable == &bindWrapModes)
        {
            verticalWrapMode.setValue(horizontalWrapMode.getValue());
            depthWrapMode.setValue(horizontalWrapMode.getValue());
        }
        else if (variable == &verticalWrapMode)
        {
            horizontalWrapMode.setValue(verticalWrapMode.getValue());
            depthWrapMode.setValue(verticalWrapMode.getValue());
        }
        else if (variable == &depthWrapMode)
        {
            horizontalWrapMode.setValue(depthWrapMode.getValue());
            verticalWrapMode.setValue(depthWrapMode.getValue());
        }
    }
}
} // namespace graphics
