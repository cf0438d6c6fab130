#include <graphics/VectorConverters.h>

#include <cmath>

namespace graphics
{
bool PixelSizeToIVector2d::convertTyped(qix::ExecutionContext&, const qix::PixelSize& source, IVector2d& target) const
{
    target.x.setValue(source.width.getValue(), true);
    target.y.setValue(source.height.getValue(), true);
    return true;
}

bool AngleToVector2d::convertTyped(qix::ExecutionContext&, const qix::Angle& source, Vector2d& target) const
{
    const double radians = source.getValue();
    target.x.setValue(std::cos(radians), true);
    target.y.setValue(std::sin(radians), true);
    return true;
}

bool ColorToVector3d::convertTyped(qix::ExecutionContext&, const qix::Color& source, Vector3d& target) const
{
    target.setValues(source.red.getValue(), source.green.getValue(), source.blue.getValue());
    return true;
}

bool GammaCorrectionToVector3d::convertTyped(qix::ExecutionContext&, const qix::GammaCorrection& source,
                                             Vector3d& target) const
{
    target.setValues(source.red.getValue(), source.green.getValue(), source.blue.getValue());
    return true;
}
} // namespace graphics
