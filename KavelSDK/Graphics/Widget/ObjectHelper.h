#pragma once

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Graphics/Widget/GraphicsWidget.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/Object.h>
#include <qix/runtime/Attachable.h>
#include <qix/values/StringObject.h>

#include <glm/vec2.hpp>

#include <type_traits>

namespace kavel
{
class Ellipse;

// The generator of the classes "Helper(X)" (below).
qix::ClassGenerator* createHelperClassGenerator();

// A widget bound to one object of the document, its target: it follows the
// target, records its edits under its name and takes its colour from the
// target's colour label.
class ObjectHelper : public GraphicsWidget, public qix::Attachable
{
public:
    ObjectHelper();
    ObjectHelper(qix::Object* target, const juce::String& name);

    qix::StringObject name;

    // The target's colour label with the default colour's alpha; the default
    // colour without target, without label or with a black one.
    virtual glm::vec4 getColor() const;

    // True when the target is set and may not be edited.
    bool isDisabled() const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    void attachVariables() override;
    void onActivate() override {}
    void onDeactivate() override {}

    QIX_CLASS(ObjectHelper, GraphicsWidget, .abstract = true,
              .members = {{.name = "target",
                           .member = static_cast<qix::ObjectWeakPointer ObjectHelper::*>(&ObjectHelper::target),
                           .type = "ObjectWeakPointer"},
                          {QIX_MEMBER(name)}},
              .templates = {{.name = "Helper", .create = &createHelperClassGenerator}})
};

// An object helper for a target of class T. Helper<qix::Object> is the
// generic helper the "Helper" generator's classes make; a helper over a
// narrower class is declared as "Helper(T)".
template <class T>
class Helper : public ObjectHelper
{
public:
    Helper() = default;
    Helper(qix::Object* target, const juce::String& helperName) : ObjectHelper(target, helperName) {}

    using QixThisClass = std::conditional_t<std::is_same_v<T, qix::Object>, ObjectHelper, Helper<T>>;
    static juce::String getClassExpression()
    {
        if constexpr (std::is_same_v<T, qix::Object>)
            return ObjectHelper::getClassExpression();
        else
            return "Helper(" + qix::detail::classExpressionOf<T>() + ")";
    }
};

// Classes "Helper(X)": concrete helpers on the base "ObjectHelper" that edit
// an object of the class X (default "Object") with the generic helper.
class HelperClassGenerator : public qix::SimpleTemplateClassGenerator<Helper<qix::Object>>
{
public:
    HelperClassGenerator() : SimpleTemplateClassGenerator("ObjectHelper", {{"target", "Object"}}) {}
};

// A helper edited by dragging with one mouse button: the drag shows live and
// becomes one undoable edit "Move <name>" when the button is released.
template <class T>
class MouseDraggableHelper : public Helper<T>
{
public:
    MouseDraggableHelper() = default;
    MouseDraggableHelper(qix::Object* target, const juce::String& helperName) : Helper<T>(target, helperName) {}

    // A copy of the target as the last drag began; none before the first drag.
    qix::Ref<qix::Object> dragStartState;
    int32_t dragButton = MouseEventType::leftButton;

    bool mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    // Moves the target to where the event says, from its state as the drag began.
    virtual void applyDrag(const juce::MouseEvent& /*event*/, qix::Object* /*start*/) {}
    virtual void beginDrag();
    virtual juce::String getEditName() const { return this->name.getValue(); }

private:
    bool isChildHoldingTheMouse() const;
};

extern template class MouseDraggableHelper<qix::Object>;
extern template class MouseDraggableHelper<Ellipse>;

// Declared only: the segment, quadrilateral, point-list and trajectory editors.
class SegmentHelper : public ObjectHelper
{
    QIX_CLASS(SegmentHelper, ObjectHelper, .abstract = true)
};

class MoveQuadrilateralHelper : public ObjectHelper
{
    QIX_CLASS(MoveQuadrilateralHelper, ObjectHelper, .abstract = true)
};

class PointVectorEditionHelper : public Helper<Element>
{
public:
    qix::OwnedVector<GraphicsWidget> helpers;

    QIX_CLASS(PointVectorEditionHelper, Helper<Element>, .abstract = true, .members = {{QIX_MEMBER(helpers)}})
};

class TrajectoryEditionHelper : public PointVectorEditionHelper
{
    QIX_CLASS(TrajectoryEditionHelper, PointVectorEditionHelper, .abstract = true)
};

// A new helper of the class associated with the object's class under the
// role, attached to the object; none when that class is missing or abstract.
ObjectHelper* createHelper(qix::Object* object, const juce::String& role);
bool hasHelper(const qix::Object* object, const juce::String& role);

// The resize cursor of a handle in the window direction (y down); the
// pointing hand for no direction.
GraphicsWidget::Cursor getResizeCursor(const glm::vec2& direction);
} // namespace kavel
