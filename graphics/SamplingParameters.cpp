#include <graphics/SamplingParameters.h>

namespace graphics
{
namespace
{
// Sets the being-assigned mark for its lifetime, and clears it only when it
// set it.
class AssignmentMark
{
public:
    explicit AssignmentMark(qix::Object& o) : object(o), marked(!o.hasFlag(qix::Object::BeingAssigned))
    {
        object.setFlag(qix::Object::BeingAssigned);
    }
    ~AssignmentMark()
    {
        if (marked)
            object.setFlag(qix::Object::BeingAssigned, false);
    }

private:
    qix::Object& object;
    const bool marked;
};
} // namespace

SamplingParameters::SamplingParameters() = default;

void SamplingParameters::setFilters(bool minification, bool magnification)
{
    const AssignmentMark mark(*this);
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
    const AssignmentMark mark(*this);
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
