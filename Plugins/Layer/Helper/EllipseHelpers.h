#pragma once

#include <KavelSDK/Graphics/Widget/ObjectHelper.h>
#include <KavelSDK/Graphics/Widget/PointHelper.h>
#include <KavelSDK/Type/Shapes.h>

#include <graphics/Vector.h>

#include <qix/values/Number.h>

#include <glm/vec2.hpp>

namespace kavel
{
// A handle on one axis of an ellipse, its target: dragging it turns the
// ellipse until that axis points at the mouse, and gives the axis's half
// length the distance from the centre to the mouse.
class Ellipse2dPointHelper : public Point2dHelper
{
public:
    Ellipse2dPointHelper();

    // Where the handle sits in the ellipse's own frame, in which the ellipse
    // is the unit circle: +x towards the `right` handle, +y towards the `top` one.
    graphics::Vector2d localPosition;

    Cursor getMouseCursor(const juce::MouseEvent& event) override;
    // The handle's canvas point: its local position through the ellipse's canvas matrix.
    glm::vec2 get2dPosition() const override;
    void set2dPosition(const glm::vec2& position) override;

    QIX_CLASS(Ellipse2dPointHelper, Point2dHelper, .members = {{QIX_MEMBER(localPosition)}})
};

// Edits an ellipse, its target: a drag inside the ellipse moves its centre,
// its four axis handles turn and resize it, and holding Shift over it links
// the size's sides so that a handle drag keeps the proportions.
class EllipseEditionHelper : public MouseDraggableHelper<Ellipse>
{
public:
    EllipseEditionHelper();

    Ellipse2dPointHelper left;
    Ellipse2dPointHelper right;
    Ellipse2dPointHelper top;
    Ellipse2dPointHelper bottom;
    qix::Boolean isShiftPressed;

    // The size's `linked` as it was when Shift went down over the helper.
    bool linkedBeforeShift = false;

    // Shift first, then the handles, then the inside of the ellipse and its outline.
    GraphicsWidget* findWidgetAt(const juce::MouseEvent& event) override;
    Cursor getMouseCursor(const juce::MouseEvent& event) override;
    // The handles follow the helper's target and join its children after the existing ones.
    void onLoad() override;
    // The centre moves by the mouse's offset since the press, mapped back into the canvas.
    void applyDrag(const juce::MouseEvent& event, qix::Object* start) override;

    QIX_CLASS(EllipseEditionHelper, Helper<Ellipse>,
              .members = {{QIX_MEMBER(left), .attributes = {{"default", "{localPosition={x=-1, y=0}}"}}},
                          {QIX_MEMBER(right), .attributes = {{"default", "{localPosition={x=1, y=0}}"}}},
                          {QIX_MEMBER(top), .attributes = {{"default", "{localPosition={x=0, y=1}}"}}},
                          {QIX_MEMBER(bottom), .attributes = {{"default", "{localPosition={x=0, y=-1}}"}}},
                          {QIX_MEMBER(isShiftPressed)}})

private:
    Ellipse* getEllipse() const;
    void followShift(const juce::MouseEvent& event);
};
} // namespace kavel
