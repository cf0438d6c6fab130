#pragma once

#include <graphics/Matrix.h>
#include <graphics/Vector.h>

namespace kavel
{
// What maps the coordinate matrix of a fragment (derivatives along window x
// and y, homogeneous texture position) to the transformed one.
class Transform2d : public qix::Object
{
public:
    QIX_CLASS(Transform2d, Object, .abstract = true, .attributes = {{"nameForFriendlyNames", "\"2dTransform\""}})
};

// A projective 3 × 3 transform of the homogeneous texture position.
class Homogeneous2dTransform : public Transform2d
{
public:
    graphics::Matrix3d matrix;

    QIX_CLASS(Homogeneous2dTransform, Transform2d, .members = {{QIX_MEMBER(matrix)}})
};

// A bilinear warp through four points; `parameters` is computed from them.
class Bilerp2dTransform : public Transform2d
{
public:
    graphics::Vector2d a, b, c, d;
    graphics::Matrix4d parameters;

    QIX_CLASS(Bilerp2dTransform, Transform2d,
              .members = {{QIX_MEMBER(a)},
                          {QIX_MEMBER(b)},
                          {QIX_MEMBER(c)},
                          {QIX_MEMBER(d)},
                          {QIX_MEMBER(parameters), .readOnly = true}})
};
} // namespace kavel
