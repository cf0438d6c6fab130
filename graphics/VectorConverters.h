#pragma once

#include <graphics/Vector.h>

#include <qix/values/Color.h>
#include <qix/values/GammaCorrection.h>
#include <qix/containers/ObjectConverter.h>
#include <qix/values/PixelGeometry.h>
#include <qix/values/Real.h>

namespace graphics
{
// Let values of the object library stand where shaders expect graphics
// vectors: a size as an integer pair, an angle as a unit direction, and the
// three channels of a colour or gamma as a 3-vector.

class PixelSizeToIVector2d : public qix::Converter<qix::PixelSize, IVector2d>
{
public:
    bool convertTyped(qix::ExecutionContext& context, const qix::PixelSize& source, IVector2d& target) const override;

private:
    using Base = qix::Converter<qix::PixelSize, IVector2d>;
    QIX_CLASS(PixelSizeToIVector2d, Base)
};

// The direction (cos a, sin a) of the angle a.
class AngleToVector2d : public qix::Converter<qix::Angle, Vector2d>
{
public:
    bool convertTyped(qix::ExecutionContext& context, const qix::Angle& source, Vector2d& target) const override;

private:
    using Base = qix::Converter<qix::Angle, Vector2d>;
    QIX_CLASS(AngleToVector2d, Base)
};

class ColorToVector3d : public qix::Converter<qix::Color, Vector3d>
{
public:
    bool convertTyped(qix::ExecutionContext& context, const qix::Color& source, Vector3d& target) const override;

private:
    using Base = qix::Converter<qix::Color, Vector3d>;
    QIX_CLASS(ColorToVector3d, Base)
};

// The three channel gammas; whether they are kept equal does not travel.
class GammaCorrectionToVector3d : public qix::Converter<qix::GammaCorrection, Vector3d>
{
public:
    bool convertTyped(qix::ExecutionContext& context, const qix::GammaCorrection& source,
                      Vector3d& target) const override;

private:
    using Base = qix::Converter<qix::GammaCorrection, Vector3d>;
    QIX_CLASS(GammaCorrectionToVector3d, Base)
};
} // namespace graphics
