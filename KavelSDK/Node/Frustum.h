#pragma once

#include <KavelSDK/Node/Mapping3d.h>
#include <KavelSDK/Type/Canvas2d.h>
#include <KavelSDK/Type/Interval.h>
#include <KavelSDK/Type/Size2d.h>

#include <graphics/Matrix.h>

#include <qix/values/Number.h>
#include <qix/values/Rational.h>
#include <qix/values/Real.h>

namespace kavel
{
// The near and far distances of a frustum, in metres: begin is the near
// plane, end the far one. While `automatic` holds, the distances are the
// frustum's to choose and not the user's to edit.
class ClippingDistanceInterval : public Interval
{
public:
    ClippingDistanceInterval();

    qix::Boolean automatic{true};

    class ClippingDistanceIntervalClass;
    static qix::Class* createClippingDistanceIntervalClass();

    QIX_CLASS(ClippingDistanceInterval, Interval, .abstract = false,
              .members = {{QIX_MEMBER(automatic), .attributes = {{"default", "True"}}}})
};

// A projection of the scene onto the unit square, between two clipping distances.
class Frustum : public Mapping3d
{
public:
    ClippingDistanceInterval clippingDistances;
    // Kept up to date by the frustum from its other members; the identity until then.
    graphics::Matrix4d projectionMatrix;

    QIX_CLASS(Frustum, Mapping3d, .abstract = true,
              .members = {{QIX_MEMBER(clippingDistances)},
                          {QIX_MEMBER(projectionMatrix), .readOnly = true,
                           .attributes = {{"internal", "True"}, {"dynamic", "True"}}}})
};

// A frustum whose rays meet at its origin; its image can be shifted and
// turned in the image plane.
class PerspectiveFrustum : public Frustum
{
public:
    PerspectiveFrustum();

    Canvas2dPosition shift;
    qix::Angle rotation;

    class PerspectiveFrustumClass;
    static qix::Class* createPerspectiveFrustumClass();

    QIX_CLASS(PerspectiveFrustum, Frustum, .abstract = true, .members = {{QIX_MEMBER(shift)}, {QIX_MEMBER(rotation)}})
};

// A perspective given by its horizontal and vertical angles of view.
class FieldOfViewPerspectiveFrustum : public PerspectiveFrustum
{
public:
    FieldOfViewPerspectiveFrustum() = default;

    // Sixty degrees each; the declared default is the same angle to 32 digits.
    qix::PositiveAngle horizontal{1.0471975511965976};
    qix::PositiveAngle vertical{1.0471975511965976};
    qix::Boolean linked{false};
    qix::Rational ratio{1, 1};

    QIX_CLASS(FieldOfViewPerspectiveFrustum, PerspectiveFrustum, .attributes = {{"friendlyName", "\"Perspective\""}},
              .members = {{QIX_MEMBER(horizontal), .attributes = {{"default", "1.0471975511965977461542144610932"}}},
                          {QIX_MEMBER(vertical), .attributes = {{"default", "1.0471975511965977461542144610932"}}},
                          {QIX_MEMBER(linked), .attributes = {{"advanced", "True"}}},
                          {QIX_MEMBER(ratio), .attributes = {{"default", "{p=1,q=1}"}, {"advanced", "True"}}}})
};

// A parallel projection of a rectangle of the given size; it reaches behind
// its origin too.
class OrthographicFrustum : public Frustum
{
public:
    OrthographicFrustum();

    Size2d size;

    class OrthographicFrustumClass;
    static qix::Class* createOrthographicFrustumClass();

    QIX_CLASS(OrthographicFrustum, Frustum, .attributes = {{"friendlyName", "\"Orthographic\""}},
              .members = {{QIX_MEMBER(size), .type = "Size2d(PositiveMeters)",
                           .attributes = {{"default", "{width = 10.0, height = 10.0}"}}}})
};
} // namespace kavel
