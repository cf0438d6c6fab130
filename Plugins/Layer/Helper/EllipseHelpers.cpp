#include <Plugins/Layer/Helper/EllipseHelpers.h>

#include <KavelSDK/Type/VectorMath.h>

#include <qix/state/TransactionBuilder.h>

#include <glm/matrix.hpp>

#include <cmath>

namespace kavel
{
namespace
{
constexpr char ellipseHandleName[] = "Ellipse Handle";

bool isFinitePoint(const glm::vec3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
} // namespace

// --- axis handle --------------------------------------------------------------------------------

Ellipse2dPointHelper::Ellipse2dPointHelper()
{
    name.setValue(ellipseHandleName, false);
}

GraphicsWidget::Cursor Ellipse2dPointHelper::getMouseCursor(const juce::MouseEvent& /*event*/)
{
    return juce::MouseCursor::UpDownLeftRightResizeCursor;
}

glm::vec2 Ellipse2dPointHelper::get2dPosition() const
{
    const auto* ellipse = qix::Object::castTo<Ellipse>(getTarget());
    if (ellipse == nullptr)
        return glm::vec2(0.0f);
    const glm::vec3 p = ellipse->getTransform() * glm::vec3(localPosition.getVector(), 1.0f);
    return glm::vec2(p) / p.z;
}

void Ellipse2dPointHelper::set2dPosition(const glm::vec2& position)
{
    auto* ellipse = qix::Object::castTo<Ellipse>(getTarget());
    if (ellipse == nullptr)
        return;
    // Without a ratio the canvas has no frame in which to measure the mouse;
    // one that is not a number would write that into the ellipse.
    const double a = getCanvasAspectRatio(*ellipse);
    if (a == 0.0 || !std::isfinite(a))
        return;
    const double cx = ellipse->center.x.getValue();
    const double cy = ellipse->center.y.getValue();
    const double lx = localPosition.x.getValue();
    const double ly = localPosition.y.getValue();
    // The mouse's offset from the centre and the handle's rest direction, in
    // a frame where both axes have the same unit (y up).
    const double vx = 2.0 * a * (position.x - cx);
    const double vy = 2.0 * (cy - position.y);
    const double r = std::atan2(vx, vy) - std::atan2(a * lx, ly);
    ellipse->rotation.setValue(r, true);
    const double d = std::hypot(vx, vy) / 2.0;
    // The other side follows through the size's own linked rule.
    if (lx == 0.0)
    {
        if (CanvasValue* height = ellipse->size.getHeightValueObject())
            height->setValue(d, true);
    }
    else if (CanvasValue* width = ellipse->size.getWidthValueObject())
        width->setValue(d / a, true);
}

// --- edition helper ---------------------------------------------------------------------------------

EllipseEditionHelper::EllipseEditionHelper()
{
    left.localPosition.x.setValue(-1.0, false);
    right.localPosition.x.setValue(1.0, false);
    top.localPosition.y.setValue(1.0, false);
    bottom.localPosition.y.setValue(-1.0, false);
}

Ellipse* EllipseEditionHelper::getEllipse() const
{
    return qix::Object::castTo<Ellipse>(getTarget());
}

void EllipseEditionHelper::followShift(const juce::MouseEvent& event)
{
    Ellipse* ellipse = getEllipse();
    if (ellipse == nullptr)
        return;
    qix::Boolean& linked = ellipse->size.linked;
    const bool shift = event.mods.isShiftDown();
    if (shift && !isShiftPressed.getValue())
    {
        linkedBeforeShift = linked.getValue();
        isShiftPressed.setValue(true, true);
        const qix::ScopedVolatileTransaction link(&linked);
        linked.setValue(true, true);
    }
    else if (!shift && isShiftPressed.getValue())
    {
        isShiftPressed.setValue(false, true);
        const qix::ScopedVolatileTransaction restore(&linked);
        linked.setValue(linkedBeforeShift, true);
    }
}

GraphicsWidget* EllipseEditionHelper::findWidgetAt(const juce::MouseEvent& event)
{
    followShift(event);
    if (GraphicsWidget* handle = GraphicsWidget::findWidgetAt(event))
        return handle;
    const Ellipse* ellipse = getEllipse();
    if (ellipse == nullptr)
        return nullptr;
    // The mouse in the ellipse's own frame, where its outline is the unit circle.
    const glm::mat3 toWindow = mat4ToXYHomography(getWidgetToWindowMatrix()) * ellipse->getTransform();
    const glm::vec3 p = glm::inverse(toWindow) * glm::vec3(event.position.x, event.position.y, 1.0f);
    // A space without extent (no output yet) has no inside.
    if (!isFinitePoint(p) || p.z == 0.0f)
        return nullptr;
    return glm::length(glm::vec2(p) / p.z) <= 1.0f ? this : nullptr;
}

GraphicsWidget::Cursor EllipseEditionHelper::getMouseCursor(const juce::MouseEvent& /*event*/)
{
    return juce::MouseCursor::DraggingHandCursor;
}

void EllipseEditionHelper::onLoad()
{
    GraphicsWidget::onLoad();
    Ellipse2dPointHelper* const handles[] = {&left, &right, &top, &bottom};
    if (qix::Object* ellipse = getTarget())
        for (Ellipse2dPointHelper* handle : handles)
            handle->setTarget(ellipse, true);
    for (Ellipse2dPointHelper* handle : handles)
        addChild(handle, true);
}

void EllipseEditionHelper::applyDrag(const juce::MouseEvent& event, qix::Object* start)
{
    Ellipse* ellipse = getEllipse();
    const auto* initial = qix::Object::castTo<Ellipse>(start);
    if (ellipse == nullptr || initial == nullptr)
        return;
    const juce::Point<int> offset = event.getOffsetFromDragStart();
    const glm::vec4 d = glm::inverse(getWidgetToWindowMatrix())
                        * glm::vec4(static_cast<float>(offset.x), static_cast<float>(offset.y), 0.0f, 0.0f);
    // A space without extent maps no offset into the canvas.
    if (!std::isfinite(d.x) || !std::isfinite(d.y))
        return;
    ellipse->center.x.setValue(initial->center.x.getValue() + d.x, true);
    ellipse->center.y.setValue(initial->center.y.getValue() + d.y, true);
}
} // namespace kavel
