#include <KavelSDK/Graphics/Widget/PointHelper.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Type/Canvas2d.h>
#include <KavelSDK/Type/VectorMath.h>

#include <qix/core/Class.h>

#include <glm/geometric.hpp>

#include <cmath>

namespace kavel
{
namespace
{
bool isFiniteWidgetPoint(const glm::vec3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
} // namespace

// --- point helper -------------------------------------------------------------------------------

glm::vec4 PointHelper::getHandleColor() const
{
    return selected.getValue() ? glm::vec4(1.0f, 0.0f, 0.0f, 1.0f) : glm::vec4(0.0f, 1.0f, 0.0f, 1.0f);
}

GraphicsWidget* PointHelper::findWidgetAt(const juce::MouseEvent& event)
{
    if (getTarget() == nullptr)
        return nullptr;
    if (GraphicsWidget* child = GraphicsWidget::findWidgetAt(event))
        return child;
    const glm::vec3 window = widgetToWindow(getPosition());
    const float distance = glm::distance(glm::vec2(event.position.x, event.position.y), glm::vec2(window));
    return distance < hitRadius ? this : nullptr;
}

GraphicsWidget::Cursor PointHelper::getMouseCursor(const juce::MouseEvent& /*event*/)
{
    return juce::MouseCursor::PointingHandCursor;
}

void PointHelper::draw(GraphicsRenderer& renderer)
{
    if (getTarget() == nullptr)
        return;
    const glm::vec4 c = getHandleColor();
    const glm::vec4 inverse(1.0f - c.r, 1.0f - c.g, 1.0f - c.b, c.a);
    const glm::vec3 position = getPosition();
    const std::pair<glm::vec4, float> dots[] = {{inverse, 9.0f}, {c, 7.0f}, {inverse, 1.0f}};
    for (const auto& [colour, size] : dots)
        if (renderer.beginUniformColorDraw(colour))
        {
            renderer.drawPoint(position, size);
            renderer.endColorDraw();
        }
    GraphicsWidget::draw(renderer);
}

void PointHelper::beginDrag()
{
    MouseDraggableHelper::beginDrag();
    dragStartPosition = getPosition();
    dragStartWindowPosition = widgetToWindow(dragStartPosition);
}

void PointHelper::applyDrag(const juce::MouseEvent& event, qix::Object* start)
{
    const auto [near, far] = windowPointToRay(glm::vec2(event.position.x, event.position.y));
    dragTo(start, event, near, far);
}

void PointHelper::dragTo(qix::Object* /*start*/, const juce::MouseEvent& event, const glm::vec3& /*near*/,
                         const glm::vec3& /*far*/)
{
    const glm::vec3 moved = windowToWidget(glm::vec3(event.position.x, event.position.y, dragStartWindowPosition.z));
    // A space without extent (no output yet) has no point under the mouse.
    if (isFiniteWidgetPoint(moved))
        setPosition(moved);
}

// --- 2D point helper ------------------------------------------------------------------------------

glm::vec3 Point2dHelper::getPosition() const
{
    return glm::vec3(get2dPosition(), 0.0f);
}

void Point2dHelper::setPosition(const glm::vec3& position)
{
    set2dPosition(glm::vec2(position));
}

void Point2dHelper::set2dPositionFromDrag(qix::Object* /*start*/, const juce::MouseEvent& /*event*/,
                                          const glm::vec2& position)
{
    set2dPosition(position);
}

void Point2dHelper::dragTo(qix::Object* start, const juce::MouseEvent& event, const glm::vec3& near,
                           const glm::vec3& far)
{
    if (!isFiniteWidgetPoint(near) || !isFiniteWidgetPoint(far))
        return;
    glm::vec2 hit(0.0f);
    if (intersectWithAxisPlane(near, far, 2, hit))
        set2dPositionFromDrag(start, event, hit);
}

// --- canvas position helper -------------------------------------------------------------------------

glm::vec2 Canvas2dPositionPointHelper::get2dPosition() const
{
    if (const auto* position = qix::Object::castTo<Canvas2dPosition>(getTarget()))
        return position->getPoint();
    return glm::vec2(0.0f);
}

void Canvas2dPositionPointHelper::set2dPosition(const glm::vec2& position)
{
    if (auto* target2d = qix::Object::castTo<Canvas2dPosition>(getTarget()))
        target2d->setPoint(position, true);
}

// --- lookups -------------------------------------------------------------------------------------------

namespace
{
qix::Class* findPointHelperClass(const qix::Object* object)
{
    if (object == nullptr || object->getClass() == nullptr)
        return nullptr;
    qix::Class* objectClass = object->getClass();
    if (qix::Class* found = objectClass->findAssociatedClass("PointHelper"); found != nullptr && !found->isAbstract())
        return found;
    qix::Class* helper = objectClass->findAssociatedClass("Helper");
    if (helper != nullptr && helper->getName().endsWith("PointHelper") && !helper->isAbstract())
        return helper;
    return nullptr;
}
} // namespace

PointHelper* createPointHelper(qix::Object* object)
{
    qix::Class* helperClass = findPointHelperClass(object);
    if (helperClass == nullptr)
        return nullptr;
    qix::Object* made = helperClass->createObject();
    auto* helper = dynamic_cast<PointHelper*>(made);
    if (helper == nullptr)
    {
        const qix::Ref<qix::Object> discarded(made);
        return nullptr;
    }
    helper->setTarget(object, true);
    return helper;
}

bool hasPointHelper(const qix::Object* object)
{
    return findPointHelperClass(object) != nullptr;
}
} // namespace kavel
