#include <KavelSDK/Type/Shapes.h>

#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Type/VectorMath.h>

#include <graphics/Matrix.h>
#include <graphics/Vector.h>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace kavel
{
namespace
{
bool isMatrix3d(const qix::Object& target)
{
    return dynamic_cast<const graphics::Matrix3d*>(&target) != nullptr;
}

// Zeroes the matrix, then writes the two points as its x and y members.
void assignSegment(graphics::Matrix3d& m, const glm::vec3& from, const glm::vec3& to)
{
    m.setMatrix(glm::mat3(0.0f));
    m.x.setValues(from.x, from.y, from.z);
    m.y.setValues(to.x, to.y, to.z);
}

void drawSegment(GraphicsRenderer& renderer, const glm::vec3& from, const glm::vec3& to)
{
    renderer.drawLine(from, to);
    renderer.drawPoint(from, 3.0f);
    renderer.drawPoint(to, 3.0f);
}
} // namespace

// --- Segment2d -----------------------------------------------------------------------------------------

void Segment2d::renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected)
{
    drawHelper(renderer, selected, [&] { drawCanvas2dSegment(begin, end, renderer); });
}

bool Segment2d::canAssignTo(const qix::Object& target) const
{
    return isMatrix3d(target) || Object::canAssignTo(target);
}

void Segment2d::assignTo(qix::Object& target) const
{
    if (auto* m = dynamic_cast<graphics::Matrix3d*>(&target))
        return assignSegment(*m, glm::vec3(begin.getPoint(), 0.0f), glm::vec3(end.getPoint(), 0.0f));
    Object::assignTo(target);
}

// --- Segment3d -----------------------------------------------------------------------------------------

void Segment3d::renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected)
{
    drawHelper(renderer, selected, [&] { drawSegment(renderer, begin.getVector(), end.getVector()); });
}

bool Segment3d::canAssignTo(const qix::Object& target) const
{
    return isMatrix3d(target) || Object::canAssignTo(target);
}

void Segment3d::assignTo(qix::Object& target) const
{
    if (auto* m = dynamic_cast<graphics::Matrix3d*>(&target))
        return assignSegment(*m, begin.getVector(), end.getVector());
    Object::assignTo(target);
}

// --- Sphere --------------------------------------------------------------------------------------------

Sphere::Sphere(const glm::vec3& centerPoint, double radiusValue) : radius(radiusValue)
{
    center.setVector(centerPoint, false);
}

glm::mat4 Sphere::getMatrix() const
{
    const auto r = static_cast<float>(radius.getValue());
    return glm::scale(glm::translate(glm::mat4(1.0f), center.getVector()), glm::vec3(r));
}

qix::Object* Sphere::getNumericComponent(int index) const
{
    if (index >= 0 && index < 3)
        return center.getNumericComponent(index);
    return const_cast<qix::PositiveMeters*>(&radius);
}

bool Sphere::equals(const qix::Object& other) const
{
    const auto* sphere = dynamic_cast<const Sphere*>(&other);
    return sphere != nullptr && center.equals(sphere->center) && radius.equals(sphere->radius);
}

juce::String Sphere::toString() const
{
    return center.toString() + " " + juce::String(radius.getValue());
}

void Sphere::copyTo(qix::Object& target) const
{
    if (&target == this)
        return;
    auto* sphere = dynamic_cast<Sphere*>(&target);
    if (sphere == nullptr)
    {
        Object::copyTo(target);
        return;
    }
    propagateClassTo(target);
    center.copyTo(sphere->center);
    radius.copyTo(sphere->radius);
}

bool Sphere::canAssignTo(const qix::Object& target) const
{
    return dynamic_cast<const graphics::Vector4d*>(&target) != nullptr || Object::canAssignTo(target);
}

void Sphere::assignTo(qix::Object& target) const
{
    if (auto* v = dynamic_cast<graphics::Vector4d*>(&target))
    {
        v->setValues(center.getValue(0), center.getValue(1), center.getValue(2), radius.getValue());
        return;
    }
    Object::assignTo(target);
}

glm::vec3 sphericalToCartesian(float r, float phi, float theta)
{
    return {r * std::sin(theta) * std::sin(phi), r * std::cos(theta), r * std::sin(theta) * std::cos(phi)};
}

// --- Ellipse -------------------------------------------------------------------------------------------

Ellipse::Ellipse()
{
    center.setPoint(glm::vec2(0.5f), false);
    size.setSize(0.5, 0.5, false);
    size.linked.setValue(true, false);
}

float getCanvasAspectRatio(const qix::Object& object)
{
    return CanvasProvider::findCanvas(&object).getAspectRatio();
}

glm::mat3 Ellipse::getTransform() const
{
    const glm::vec2 c = center.getPoint();
    const glm::vec2 s = size.getSize();
    const auto r = static_cast<float>(rotation.getValue());
    float k = getCanvasAspectRatio(*this);
    // Without a canvas, or before it knows its extent, the ratio is none:
    // a square canvas keeps the transform finite.
    if (!std::isfinite(k) || k <= 0.0f)
        k = 1.0f;
    return glm::mat3(glm::vec3(s.x * std::cos(r), s.x * std::sin(r) * k, 0.0f),
                     glm::vec3(s.y * std::sin(r) / k, -s.y * std::cos(r), 0.0f), glm::vec3(c, 1.0f));
}

void Ellipse::drawOutline(GraphicsRenderer& renderer) const
{
    renderer.pushWindowMatrix(xyHomographyToMat4(getTransform()));
    renderer.drawArc(glm::vec3(0.0f), glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f), 0.0f,
                     glm::two_pi<float>());
    renderer.popWindowMatrix();
}

void Ellipse::renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected)
{
    drawHelper(renderer, selected, [&] { drawOutline(renderer); });
}

bool Ellipse::canAssignTo(const qix::Object& target) const
{
    return target.getClass() == graphics::Matrix3d::getStaticClass() || Object::canAssignTo(target);
}

void Ellipse::assignTo(qix::Object& target) const
{
    if (target.getClass() == graphics::Matrix3d::getStaticClass())
        if (auto* m = dynamic_cast<graphics::Matrix3d*>(&target))
            return m->setMatrix(glm::inverse(getTransform()));
    Object::assignTo(target);
}
} // namespace kavel
