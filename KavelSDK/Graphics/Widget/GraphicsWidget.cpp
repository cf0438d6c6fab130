#include <KavelSDK/Graphics/Widget/GraphicsWidget.h>

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Type/VectorMath.h>

#include <graphics/GraphicsOutput.h>

#include <qix/runtime/Attachable.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

namespace kavel
{
namespace
{
// The look-and-feel colour helpers take by default.
constexpr int helperColourId = 16777734;

// Below this length every column of a transform counts as zero.
constexpr float zeroWidgetColumnLength = 1e-9f;

// Owner chains are walked this deep at most, so that a cycle ends.
constexpr int maxWidgetOwnerDepth = 256;

bool hidesWidget(const glm::mat4& m)
{
    for (int c = 0; c < 4; ++c)
        if (glm::length(glm::vec4(m[c])) > zeroWidgetColumnLength)
            return false;
    return true;
}
} // namespace

int32_t getMouseEventType(const juce::MouseEvent& event)
{
    if (event.mods.isLeftButtonDown())
        return MouseEventType::leftButton;
    if (event.mods.isMiddleButtonDown())
        return MouseEventType::middleButton;
    if (event.mods.isRightButtonDown())
        return MouseEventType::rightButton;
    return MouseEventType::none;
}

glm::vec4 getDefaultHelperColor()
{
    const juce::LookAndFeel& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    if (lookAndFeel.isColourSpecified(helperColourId))
    {
        const juce::Colour c = lookAndFeel.findColour(helperColourId);
        return {c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()};
    }
    return {0.4f, 0.7f, 1.0f, 1.0f};
}

GraphicsWidget::GraphicsWidget()
{
    children.setOwner(this);
    mouseGrabber.setOwner(this);
}

GraphicsWidget::~GraphicsWidget() = default;

// --- routing ------------------------------------------------------------------------------------

std::vector<GraphicsWidget*> GraphicsWidget::getInputChildren(bool withDisabled) const
{
    std::vector<GraphicsWidget*> found;
    for (int i = children.size(); --i >= 0;)
        if (GraphicsWidget* child = children.getElement(i))
            if (child->visible.getValue() && (withDisabled || !child->isDisabled()))
                found.push_back(child);
    return found;
}

GraphicsWidget* GraphicsWidget::findWidgetAt(const juce::MouseEvent& event)
{
    load();
    for (int i = children.size(); --i >= 0;)
        if (GraphicsWidget* child = children.getElement(i); child != nullptr && child->visible.getValue())
            if (GraphicsWidget* found = child->findWidgetAt(event))
                return found;
    return nullptr;
}

GraphicsWidget::Cursor GraphicsWidget::getMouseCursor(const juce::MouseEvent& event)
{
    if (isDisabled())
        return juce::MouseCursor::NormalCursor;
    GraphicsWidget* found = findWidgetAt(event);
    if (found != nullptr && found != this && found->visible.getValue() && !found->isDisabled())
        return found->getMouseCursor(event);
    return juce::MouseCursor::NormalCursor;
}

void GraphicsWidget::mouseMove(const juce::MouseEvent& event)
{
    for (GraphicsWidget* child : getInputChildren(false))
        child->mouseMove(event);
}

bool GraphicsWidget::mouseDown(const juce::MouseEvent& event)
{
    for (GraphicsWidget* child : getInputChildren(false))
        if (child->mouseDown(event))
        {
            mouseGrabber.set(child, false);
            return true;
        }
    return false;
}

void GraphicsWidget::mouseDrag(const juce::MouseEvent& event)
{
    if (GraphicsWidget* grabber = mouseGrabber.get())
        grabber->mouseDrag(event);
}

void GraphicsWidget::mouseUp(const juce::MouseEvent& event)
{
    if (GraphicsWidget* grabber = mouseGrabber.get())
        grabber->mouseUp(event);
    mouseGrabber.set(nullptr, false);
}

bool GraphicsWidget::mouseDoubleClick(const juce::MouseEvent& event)
{
    for (GraphicsWidget* child : getInputChildren(false))
        if (child->mouseDoubleClick(event))
            return true;
    return false;
}

bool GraphicsWidget::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    for (GraphicsWidget* child : getInputChildren(false))
        if (child->mouseWheelMove(event, wheel))
            return true;
    return false;
}

void GraphicsWidget::mouseEnter(const juce::MouseEvent& event)
{
    for (GraphicsWidget* child : getInputChildren(false))
        child->mouseEnter(event);
}

void GraphicsWidget::mouseExit(const juce::MouseEvent& event)
{
    for (GraphicsWidget* child : getInputChildren(false))
        child->mouseExit(event);
}

bool GraphicsWidget::keyPressed(const juce::KeyPress& key)
{
    for (GraphicsWidget* child : getInputChildren(false))
        if (child->keyPressed(key))
            return true;
    return false;
}

bool GraphicsWidget::keyStateChanged(bool isKeyDown)
{
    for (GraphicsWidget* child : getInputChildren(false))
        if (child->keyStateChanged(isKeyDown))
            return true;
    return false;
}

bool GraphicsWidget::isInterestedInDrop(const juce::MouseEvent& event, const juce::var& dropped)
{
    for (GraphicsWidget* child : getInputChildren(false))
        if (child->isInterestedInDrop(event, dropped))
            return true;
    return false;
}

bool GraphicsWidget::itemDropped(const juce::MouseEvent& event, const juce::var& dropped)
{
    for (GraphicsWidget* child : getInputChildren(false))
        if (child->isInterestedInDrop(event, dropped))
            return child->itemDropped(event, dropped);
    return false;
}

void GraphicsWidget::cancelInteraction()
{
    for (GraphicsWidget* child : getInputChildren(true))
        child->cancelInteraction();
}

void GraphicsWidget::update(const FrameInformation& frame)
{
    for (int i = 0; i < children.size(); ++i)
        if (GraphicsWidget* child = children.getElement(i); child != nullptr && child->visible.getValue())
            child->update(frame);
}

void GraphicsWidget::draw(GraphicsRenderer& renderer)
{
    for (int i = 0; i < children.size(); ++i)
        if (GraphicsWidget* child = children.getElement(i); child != nullptr && child->visible.getValue())
            child->render(renderer);
}

void GraphicsWidget::onLoad()
{
    for (int i = 0; i < children.size(); ++i)
        if (GraphicsWidget* child = children.getElement(i))
            child->load();
}

void GraphicsWidget::onUnload()
{
    for (int i = 0; i < children.size(); ++i)
        if (GraphicsWidget* child = children.getElement(i))
            child->unload();
    children.clear(true);
}

void GraphicsWidget::variableChanged(qix::Object* variable, qix::Object* /*origin*/)
{
    if (variable == &children && loaded)
        for (int i = 0; i < children.size(); ++i)
            if (GraphicsWidget* child = children.getElement(i))
                child->load();
}

void GraphicsWidget::destroy()
{
    deactivate();
    unload();
    qix::Object::destroy();
}

void GraphicsWidget::detachVariables()
{
    deactivate();
    unload();
    qix::Object::detachVariables();
}

// --- drawing and life ------------------------------------------------------------------------------

void GraphicsWidget::render(GraphicsRenderer& renderer)
{
    load();
    if (!visible.getValue())
        return;
    const glm::mat4 matrix = transform.getMatrix();
    if (hidesWidget(matrix))
        return;
    renderer.pushWindowMatrix(matrix);
    draw(renderer);
    renderer.popWindowMatrix();
}

void GraphicsWidget::activate()
{
    if (active)
        return;
    active = true;
    onActivate();
    Engine* engine = findEngine(this);
    const int n = getNumVariables();
    for (int i = 0; i < n; ++i)
        if (auto* element = qix::Object::castTo<Element>(getVariable(i)))
            element->preloadAndActivate(engine, true);
}

void GraphicsWidget::deactivate()
{
    if (!active)
        return;
    const int n = getNumVariables();
    for (int i = 0; i < n; ++i)
        if (auto* element = qix::Object::castTo<Element>(getVariable(i)))
            element->deactivateAndUnload();
    onDeactivate();
    active = false;
}

void GraphicsWidget::load()
{
    if (isRenderingServiceThread())
        activate();
    if (loaded)
        return;
    if (auto* attachable = dynamic_cast<qix::Attachable*>(this))
        attachable->updateObservedTarget();
    onLoad();
    loaded = true;
}

void GraphicsWidget::unload()
{
    if (loaded)
    {
        onUnload();
        loaded = false;
    }
    deactivate();
}

// --- children ----------------------------------------------------------------------------------------

void GraphicsWidget::addChild(GraphicsWidget* child, bool notify)
{
    children.add(child, notify, false);
}

void GraphicsWidget::clearChildren(bool notify)
{
    for (int i = 0; i < children.size(); ++i)
        if (GraphicsWidget* child = children.getElement(i))
            child->unload();
    children.clear(notify);
}

// --- coordinates ----------------------------------------------------------------------------------------

std::pair<int32_t, int32_t> GraphicsWidget::getOutputSize() const
{
    int depth = 0;
    for (const qix::Object* o = this; o != nullptr && depth < maxWidgetOwnerDepth; o = o->getOwner(), ++depth)
        if (const auto* output = dynamic_cast<const graphics::GraphicsOutput*>(o))
            return output->getSize();
    return {0, 0};
}

GraphicsWidget* GraphicsWidget::findOwningWidget() const
{
    int depth = 0;
    for (qix::Object* o = getOwner(); o != nullptr && depth < maxWidgetOwnerDepth; o = o->getOwner(), ++depth)
        if (auto* widget = dynamic_cast<GraphicsWidget*>(o))
            return widget;
    return nullptr;
}

glm::mat4 GraphicsWidget::getWidgetToWindowMatrix() const
{
    glm::mat4 parent(1.0f);
    if (const GraphicsWidget* owner = findOwningWidget())
        parent = owner->getWidgetToWindowMatrix();
    else
    {
        const auto [width, height] = getOutputSize();
        parent = glm::scale(glm::mat4(1.0f), glm::vec3(static_cast<float>(width), static_cast<float>(height), 1.0f));
    }
    return parent * transform.getMatrix();
}

glm::vec3 GraphicsWidget::widgetToWindow(const glm::vec3& point) const
{
    return transformPointProjective(getWidgetToWindowMatrix(), point);
}

glm::vec3 GraphicsWidget::windowToWidget(const glm::vec3& point) const
{
    return transformPointProjective(glm::inverse(getWidgetToWindowMatrix()), point);
}

std::pair<glm::vec3, glm::vec3> GraphicsWidget::windowPointToRay(const glm::vec2& windowPosition) const
{
    return {windowToWidget(glm::vec3(windowPosition, -1.0f)), windowToWidget(glm::vec3(windowPosition, 1.0f))};
}

float GraphicsWidget::getPixelSizeAt(const glm::vec3& point) const
{
    const glm::vec3 w = widgetToWindow(point);
    const glm::vec3 steps[] = {{1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}};
    float sum = 0.0f;
    for (const glm::vec3& step : steps)
        sum += glm::distance(windowToWidget(w + step), point);
    return sum / 4.0f;
}
} // namespace kavel
