#pragma once

#include <KavelSDK/Graphics/Widget/ObjectHelper.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace kavel
{
// A draggable handle on a point of the widget's space: drawn as three nested
// dots, hit within 7 window pixels, dragged in the plane parallel to the
// window through where the drag began.
class PointHelper : public MouseDraggableHelper<qix::Object>
{
public:
    PointHelper() = default;
    PointHelper(qix::Object* target, const juce::String& helperName) : MouseDraggableHelper(target, helperName) {}

    qix::Boolean selected;

    // Zero until a drag begins.
    glm::vec3 dragStartPosition{0.0f};
    glm::vec3 dragStartWindowPosition{0.0f};

    virtual glm::vec3 getPosition() const = 0;
    virtual void dragTo(qix::Object* start, const juce::MouseEvent& event, const glm::vec3& near, const glm::vec3& far);
    virtual void setPosition(const glm::vec3& position) = 0;
    // Red when selected, else green.
    virtual glm::vec4 getHandleColor() const;

    GraphicsWidget* findWidgetAt(const juce::MouseEvent& event) override;
    Cursor getMouseCursor(const juce::MouseEvent& event) override;
    void draw(GraphicsRenderer& renderer) override;
    void beginDrag() override;
    void applyDrag(const juce::MouseEvent& event, qix::Object* start) override;

    // Strictly closer than this many window pixels hits the handle.
    static constexpr float hitRadius = 7.0f;

    QIX_CLASS(PointHelper, ObjectHelper, .members = {{QIX_MEMBER(selected)}})
};

// A point helper on a point of the widget's plane z = 0.
class Point2dHelper : public PointHelper
{
public:
    Point2dHelper() = default;
    Point2dHelper(qix::Object* target, const juce::String& helperName) : PointHelper(target, helperName) {}

    virtual glm::vec2 get2dPosition() const = 0;
    virtual void set2dPosition(const glm::vec2& position) = 0;
    virtual void set2dPositionFromDrag(qix::Object* start, const juce::MouseEvent& event, const glm::vec2& position);

    glm::vec3 getPosition() const override;
    void setPosition(const glm::vec3& position) override;
    // Where the window ray meets the plane; nothing moves for a ray along it.
    void dragTo(qix::Object* start, const juce::MouseEvent& event, const glm::vec3& near,
                const glm::vec3& far) override;

    QIX_CLASS(Point2dHelper, PointHelper)
};

// The point helper of a Canvas2dPosition.
class Canvas2dPositionPointHelper : public Point2dHelper
{
public:
    Canvas2dPositionPointHelper() = default;
    explicit Canvas2dPositionPointHelper(qix::Object* target) : Point2dHelper(target, {}) {}
    Canvas2dPositionPointHelper(qix::Object* target, const juce::String& helperName) : Point2dHelper(target, helperName)
    {
    }

    glm::vec2 get2dPosition() const override;
    void set2dPosition(const glm::vec2& position) override;

    QIX_CLASS(Canvas2dPositionPointHelper, Point2dHelper)
};

// A new point helper attached to the object: of the class associated with
// the object's class as its "PointHelper", else as its "Helper" when that
// class is a concrete "...PointHelper"; none otherwise.
PointHelper* createPointHelper(qix::Object* object);
bool hasPointHelper(const qix::Object* object);
} // namespace kavel
