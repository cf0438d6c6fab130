#pragma once

#include <graphics/Vector.h>

#include <qix/Real.h>

#include <glm/vec3.hpp>

namespace kavel
{
// A point in space, its coordinates in meters: a "Vector3d(Meters)" of its
// own class.
class Position3d : public graphics::Vector3d
{
public:
    Position3d();
    Position3d(double xValue, double yValue, double zValue);
    explicit Position3d(const glm::vec3& point);

    static Position3d* fromScaledVector(const glm::vec3& vector, float factor);
    static Position3d* fromSum(const glm::vec3& a, const glm::vec3& b);

    class Position3dClass;
    static qix::Class* createPosition3dClass();

protected:
    // Labels the object with the class of the C++ class being built.
    void adoptOwnClass();

    QIX_CLASS(Position3d, graphics::Vector3d,
              .attributes = {{"friendlyName", "\"3D Position\""},
                             {"learnable", "True"},
                             {"presets", "{center={x=0, y=0, z=0}, xAxis={x=1, y=0, z=0}, yAxis={x=0, y=1, z=0}, "
                                         "zAxis={x=0, y=0, z=1}}"}})
};

// A point a placement turns and scales about.
class Anchor3d : public Position3d
{
public:
    Anchor3d();

    QIX_CLASS(Anchor3d, Position3d, .attributes = {{"friendlyName", "\"3D Anchor\""}})
};

// A direction by two angles: theta from +y, phi the azimuth from +z towards +x.
class Direction3d : public qix::Object
{
public:
    Direction3d() = default;
    Direction3d(double thetaValue, double phiValue);
    explicit Direction3d(const graphics::Vector3d& vector);

    qix::Angle theta;
    qix::Angle phi;

    glm::vec3 toVector() const;
    // The zero vector leaves the angles as they are.
    void setFromVector(const glm::vec3& vector);

    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;

    QIX_CLASS(Direction3d, Object, .members = {{QIX_MEMBER(phi)}, {QIX_MEMBER(theta)}})
};
} // namespace kavel
