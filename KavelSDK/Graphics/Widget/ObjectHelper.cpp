#include <KavelSDK/Graphics/Widget/ObjectHelper.h>

#include <KavelSDK/Type/Shapes.h>

#include <qix/core/Class.h>
#include <qix/state/TransactionBuilder.h>
#include <qix/values/Color.h>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <cmath>

namespace kavel
{
qix::ClassGenerator* createHelperClassGenerator()
{
    return new HelperClassGenerator();
}

// --- object helper ------------------------------------------------------------------------------

ObjectHelper::ObjectHelper() = default;

ObjectHelper::ObjectHelper(qix::Object* initialTarget, const juce::String& helperName)
{
    name.setValue(helperName, false);
    setTarget(initialTarget, true);
}

glm::vec4 ObjectHelper::getColor() const
{
    const glm::vec4 fallback = getDefaultHelperColor();
    qix::Object* current = target.get();
    if (current == nullptr)
        return fallback;
    const auto* label = qix::Object::castTo<qix::Color>(current->getVariableByName("colorLabel"));
    if (label == nullptr)
        return fallback;
    const double r = label->red.getValue();
    const double g = label->green.getValue();
    const double b = label->blue.getValue();
    if (r == 0.0 && g == 0.0 && b == 0.0)
        return fallback;
    return {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), fallback.a};
}

bool ObjectHelper::isDisabled() const
{
    const qix::Object* current = target.get();
    return current != nullptr && !current->isEditable();
}

void ObjectHelper::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &target)
    {
        updateObservedTarget();
        return;
    }
    GraphicsWidget::variableChanged(variable, origin);
}

void ObjectHelper::attachVariables()
{
    GraphicsWidget::attachVariables();
    updateObservedTarget();
}

// --- dragging -----------------------------------------------------------------------------------

template <class T>
bool MouseDraggableHelper<T>::isChildHoldingTheMouse() const
{
    return this->mouseGrabber.get() != nullptr;
}

template <class T>
bool MouseDraggableHelper<T>::mouseDown(const juce::MouseEvent& event)
{
    if (getMouseEventType(event) != dragButton || this->findWidgetAt(event) != this)
        return GraphicsWidget::mouseDown(event);
    beginDrag();
    return true;
}

template <class T>
void MouseDraggableHelper<T>::beginDrag()
{
    qix::Object* current = this->getTarget();
    if (current == nullptr)
    {
        dragStartState = {};
        return;
    }
    qix::Ref<qix::Object> copy(current->clone());
    if (copy.get() != nullptr)
        copy->setOwner(current->getOwner());
    dragStartState = copy;
}

template <class T>
void MouseDraggableHelper<T>::mouseDrag(const juce::MouseEvent& event)
{
    if (isChildHoldingTheMouse())
    {
        GraphicsWidget::mouseDrag(event);
        return;
    }
    qix::Object* current = this->getTarget();
    if (current == nullptr || dragStartState.get() == nullptr)
        return;
    const qix::ScopedVolatileTransaction preview(current);
    applyDrag(event, dragStartState.get());
}

template <class T>
void MouseDraggableHelper<T>::mouseUp(const juce::MouseEvent& event)
{
    if (isChildHoldingTheMouse())
    {
        GraphicsWidget::mouseUp(event);
        return;
    }
    if (getMouseEventType(event) != dragButton)
        return;
    qix::Object* current = this->getTarget();
    if (current == nullptr || dragStartState.get() == nullptr || dragStartState->equals(*current))
        return;
    {
        const qix::ScopedVolatileTransaction revert(current);
        dragStartState->copyTo(*current);
    }
    const qix::ScopedTransaction edit("Move " + getEditName(), current);
    applyDrag(event, dragStartState.get());
}

template class MouseDraggableHelper<qix::Object>;
// The ellipse editor of the layer plug-in drags the whole ellipse.
template class MouseDraggableHelper<Ellipse>;

// --- helper lookups ---------------------------------------------------------------------------------

namespace
{
qix::Class* findConcreteHelperClass(const qix::Object* object, const juce::String& role)
{
    if (object == nullptr)
        return nullptr;
    qix::Class* objectClass = object->getClass();
    if (objectClass == nullptr)
        return nullptr;
    qix::Class* found = objectClass->findAssociatedClass(role);
    return found != nullptr && !found->isAbstract() ? found : nullptr;
}
} // namespace

ObjectHelper* createHelper(qix::Object* object, const juce::String& role)
{
    qix::Class* helperClass = findConcreteHelperClass(object, role);
    if (helperClass == nullptr)
        return nullptr;
    qix::Object* made = helperClass->createObject();
    auto* helper = dynamic_cast<ObjectHelper*>(made);
    if (helper == nullptr)
    {
        const qix::Ref<qix::Object> discarded(made);
        return nullptr;
    }
    helper->setTarget(object, true);
    return helper;
}

bool hasHelper(const qix::Object* object, const juce::String& role)
{
    return findConcreteHelperClass(object, role) != nullptr;
}

GraphicsWidget::Cursor getResizeCursor(const glm::vec2& direction)
{
    // No direction, or none that can be measured, is a plain handle.
    if ((direction.x == 0.0f && direction.y == 0.0f) || !std::isfinite(direction.x) || !std::isfinite(direction.y))
        return juce::MouseCursor::PointingHandCursor;
    static constexpr GraphicsWidget::Cursor byDirection[] = {
        juce::MouseCursor::LeftEdgeResizeCursor,   juce::MouseCursor::BottomLeftCornerResizeCursor,
        juce::MouseCursor::BottomEdgeResizeCursor, juce::MouseCursor::BottomRightCornerResizeCursor,
        juce::MouseCursor::RightEdgeResizeCursor,  juce::MouseCursor::TopRightCornerResizeCursor,
        juce::MouseCursor::TopEdgeResizeCursor,    juce::MouseCursor::TopLeftCornerResizeCursor};
    const glm::vec2 d = glm::normalize(direction);
    int k = static_cast<int>(std::atan2(-d.y, d.x) * 4.0f / glm::pi<float>() + 4.5f);
    if (k >= 8 || k < 0)
        k = 0;
    return byDirection[k];
}
} // namespace kavel
