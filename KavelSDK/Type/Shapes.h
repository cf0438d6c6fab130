#pragma once

#include <KavelSDK/Type/BuiltinHelpersRenderer.h>
#include <KavelSDK/Type/Canvas2d.h>
#include <KavelSDK/Type/Position3d.h>

#include <qix/Real.h>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

namespace kavel
{
// A segment between two canvas positions.
class Segment2d : public qix::Object, public BuiltinHelpersRenderer
{
public:
    Canvas2dPosition begin;
    Canvas2dPosition end;

    void renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected) override;
    bool canAssignTo(const qix::Object& target) const override;
    // A 3x3 matrix receives begin in its x member and end in its y member.
    void assignTo(qix::Object& target) const override;

    QIX_CLASS(Segment2d, Object, .attributes = {{"friendlyName", "\"2D Segment\""}},
              .members = {{QIX_MEMBER(begin)}, {QIX_MEMBER(end)}})
};

// A segment between two points in space.
class Segment3d : public qix::Object, public BuiltinHelpersRenderer
{
public:
    Position3d begin;
    Position3d end;

    void renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected) override;
    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;

    QIX_CLASS(Segment3d, Object, .attributes = {{"friendlyName", "\"3D Segment\""}},
              .members = {{QIX_MEMBER(begin)}, {QIX_MEMBER(end)}})
};

// A sphere by its center and radius.
class Sphere : public qix::Object
{
public:
    Sphere() = default;
    Sphere(const glm::vec3& centerPoint, double radiusValue);

    Position3d center;
    qix::PositiveMeters radius{1.0};

    // Maps the unit sphere onto this one.
    glm::mat4 getMatrix() const;

    int getNumNumericComponents() const override { return 4; }
    qix::Object* getNumericComponent(int index) const override;
    bool equals(const qix::Object& other) const override;
    juce::String toString() const override;
    void copyTo(qix::Object& target) const override;
    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;

    QIX_CLASS(Sphere, Object,
              .attributes = {{"presets", "{unitSphere={radius=1.0}, doubleSphere={radius=2.0}, "
                                         "sphereX10={radius=10}, halfSphere= {radius=0.5}, sphereX01={radius=0.1}}"}},
              .members = {{QIX_MEMBER(center)}, {QIX_MEMBER(radius)}})
};

// (r sin theta sin phi, r cos theta, r sin theta cos phi): the angles of Direction3d.
glm::vec3 sphericalToCartesian(float r, float phi, float theta);

// An ellipse on a canvas: its center, its size and its rotation.
class Ellipse : public qix::Object, public BuiltinHelpersRenderer
{
public:
    Ellipse();

    Canvas2dPosition center;
    Canvas2dSize size;
    qix::Angle rotation;

    // Maps the unit circle onto the ellipse in canvas space.
    glm::mat3 getTransform() const;
    void drawOutline(GraphicsRenderer& renderer) const;

    void renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected) override;
    bool canAssignTo(const qix::Object& target) const override;
    // Exactly a 3x3 matrix receives the inverse transform: canvas space onto the unit circle.
    void assignTo(qix::Object& target) const override;

    QIX_CLASS(Ellipse, Object,
              .members = {
                  {QIX_MEMBER(center), .attributes = {{"default", "{x=0.5, y=0.5}"}, {"oftenAnimated", "True"}}},
                  {QIX_MEMBER(size),
                   .attributes = {{"default", "{width=0.5, height=0.5, linked=True}"}, {"oftenAnimated", "True"}}},
                  {QIX_MEMBER(rotation), .attributes = {{"oftenAnimated", "True"}}}})
};

// The aspect ratio of the canvas the object measures against.
float getCanvasAspectRatio(const qix::Object& object);
} // namespace kavel
