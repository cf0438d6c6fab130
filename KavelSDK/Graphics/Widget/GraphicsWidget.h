#pragma once

#include <graphics/Matrix.h>

#include <qix/containers/ObjectSelection.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Enumeration.h>
#include <qix/values/Number.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <utility>

namespace kavel
{
class FrameInformation;
class GraphicsRenderer;

// Which button a mouse event is about.
class MouseEventType : public qix::Enumeration
{
public:
    enum : int32_t
    {
        leftButton = 0,
        middleButton = 1,
        rightButton = 2,
        none = 3
    };

    QIX_ENUMERATION(MouseEventType, .elements = {{"leftButton", leftButton},
                                                 {"middleButton", middleButton},
                                                 {"rightButton", rightButton},
                                                 {"none", none}})
};

// The button held in the event: left before middle before right; none when
// no button is down.
int32_t getMouseEventType(const juce::MouseEvent& event);

// The colour helpers are drawn in when their target gives none.
glm::vec4 getDefaultHelperColor();

// An interactive item drawn over a graphics output. Widgets form a tree:
// input goes down it topmost child first (the last child is the topmost),
// drawing and frame updates go in list order. A widget does not own its
// children; their owners keep them. Coordinates follow the owner chain: a
// widget's space is its transform applied inside the space of the widget
// that owns it, and a root widget's space is the unit square over its output
// (x right, y down).
class GraphicsWidget : public qix::Object
{
public:
    using Cursor = juce::MouseCursor::StandardCursorType;

    GraphicsWidget();
    ~GraphicsWidget() override;

    qix::Boolean visible{true};
    graphics::Matrix4d transform;

    // Runtime state, not declared: the children in drawing order, and the
    // child that accepted the last mouse-down.
    qix::Selection<GraphicsWidget> children;
    qix::WeakPointer<GraphicsWidget> mouseGrabber;

    // --- operations of widgets ------------------------------------------------
    virtual bool isDisabled() const { return false; }
    // A hook for derived widgets; the tree itself never calls it.
    virtual void widgetHook() {}
    // The widget under the event, searched among the children; never this
    // widget itself in the base.
    virtual GraphicsWidget* findWidgetAt(const juce::MouseEvent& event);
    virtual Cursor getMouseCursor(const juce::MouseEvent& event);
    virtual void mouseMove(const juce::MouseEvent& event);
    // True when the press was taken: the taking child then gets the drag and the release.
    virtual bool mouseDown(const juce::MouseEvent& event);
    virtual void mouseDrag(const juce::MouseEvent& event);
    virtual void mouseUp(const juce::MouseEvent& event);
    // Further input a host may forward; nothing in the program sends it yet.
    virtual bool mouseDoubleClick(const juce::MouseEvent& event);
    virtual bool mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel);
    virtual void mouseEnter(const juce::MouseEvent& event);
    virtual void mouseExit(const juce::MouseEvent& event);
    virtual bool keyPressed(const juce::KeyPress& key);
    virtual bool keyStateChanged(bool isKeyDown);
    virtual bool isInterestedInDrop(const juce::MouseEvent& event, const juce::var& dropped);
    virtual bool itemDropped(const juce::MouseEvent& event, const juce::var& dropped);
    virtual void cancelInteraction();
    // Per frame, then drawing: every visible child in list order.
    virtual void update(const FrameInformation& frame);
    virtual void draw(GraphicsRenderer& renderer);
    virtual void onLoad();
    virtual void onUnload();
    virtual void onActivate() {}
    virtual void onDeactivate() {}

    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    void destroy() override;
    void detachVariables() override;

    // --- drawing and life ---------------------------------------------------------
    // Loads the widget, then draws it and its subtree under its transform
    // unless it is hidden or its transform is the zero matrix.
    void render(GraphicsRenderer& renderer);
    // Beside the object's loading from a state.
    using qix::Object::load;
    void load();
    void unload();
    void activate();
    void deactivate();
    bool isLoaded() const noexcept { return loaded; }
    bool isActive() const noexcept { return active; }

    // --- children -------------------------------------------------------------------
    void addChild(GraphicsWidget* child, bool notify);
    void clearChildren(bool notify);

    // --- coordinates ------------------------------------------------------------------
    // The size of the output the widget lies in, 0 x 0 outside of one.
    std::pair<int32_t, int32_t> getOutputSize() const;
    glm::mat4 getWidgetToWindowMatrix() const;
    glm::vec3 widgetToWindow(const glm::vec3& point) const;
    glm::vec3 windowToWidget(const glm::vec3& point) const;
    // The points of the widget's space at window depth -1 and +1 under the position.
    std::pair<glm::vec3, glm::vec3> windowPointToRay(const glm::vec2& windowPosition) const;
    // How long one window pixel is in the widget's space around the point.
    float getPixelSizeAt(const glm::vec3& point) const;

private:
    bool loaded = false;
    bool active = false;

    // The visible, enabled children, topmost first.
    std::vector<GraphicsWidget*> getInputChildren(bool withDisabled) const;
    GraphicsWidget* findOwningWidget() const;

    QIX_CLASS(GraphicsWidget, Object, .abstract = true,
              .members = {{QIX_MEMBER(visible), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(transform), .readOnly = true}})
};
} // namespace kavel
