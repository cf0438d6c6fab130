#pragma once

// Mouse events made without a window, a widget that notes what reaches it,
// and an output of a fixed size that widgets measure their space against.

#include <KavelSDK/Graphics/Widget/GraphicsWidget.h>
#include <KavelSDK/Graphics/Widget/WidgetGraphicsOutputCallback.h>

#include <graphics/GraphicsOutput.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace widgettest
{
inline juce::ModifierKeys buttonKeys(int32_t type)
{
    switch (type)
    {
        case kavel::MouseEventType::leftButton: return juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
        case kavel::MouseEventType::middleButton: return juce::ModifierKeys(juce::ModifierKeys::middleButtonModifier);
        case kavel::MouseEventType::rightButton: return juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier);
        default: return {};
    }
}

// An event at the window position with the button of the type held.
inline juce::MouseEvent mouseAt(float x, float y, int32_t button = kavel::MouseEventType::leftButton)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, buttonKeys(button), 1.0f, 0.0f,
                            0.0f, 0.0f, 0.0f, nullptr, nullptr, juce::Time(), {x, y}, juce::Time(), 1, false);
}

// Notes "<label> <operation>" in a shared log for everything that reaches it;
// hit, accepting, disabled as told.
class ProbeWidget : public kavel::GraphicsWidget
{
public:
    ProbeWidget(juce::String widgetLabel, juce::StringArray& sharedLog) : label(std::move(widgetLabel)), log(sharedLog)
    {
    }

    juce::String label;
    juce::StringArray& log;
    bool hit = false;
    bool accepts = false;
    bool disabled = false;
    bool answer = true;
    const kavel::FrameInformation* lastFrame = nullptr;

    bool isDisabled() const override { return disabled; }
    GraphicsWidget* findWidgetAt(const juce::MouseEvent& event) override
    {
        note("find");
        if (GraphicsWidget* child = GraphicsWidget::findWidgetAt(event))
            return child;
        return hit ? this : nullptr;
    }
    Cursor getMouseCursor(const juce::MouseEvent& e) override
    {
        return hit ? juce::MouseCursor::CrosshairCursor : GraphicsWidget::getMouseCursor(e);
    }
    void mouseMove(const juce::MouseEvent& e) override
    {
        noteThen("1", [&] { GraphicsWidget::mouseMove(e); });
    }
    bool mouseDown(const juce::MouseEvent& e) override
    {
        note("down");
        return GraphicsWidget::mouseDown(e) || accepts;
    }
    void mouseDrag(const juce::MouseEvent& e) override
    {
        noteThen("drag", [&] { GraphicsWidget::mouseDrag(e); });
    }
    void mouseUp(const juce::MouseEvent& e) override
    {
        noteThen("up", [&] { GraphicsWidget::mouseUp(e); });
    }
    bool mouseDoubleClick(const juce::MouseEvent& e) override
    {
        note("2");
        return GraphicsWidget::mouseDoubleClick(e) || accepts;
    }
    bool mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override
    {
        note("3");
        return GraphicsWidget::mouseWheelMove(e, w) || accepts;
    }
    void mouseEnter(const juce::MouseEvent& e) override
    {
        noteThen("4", [&] { GraphicsWidget::mouseEnter(e); });
    }
    void mouseExit(const juce::MouseEvent& e) override
    {
        noteThen("5", [&] { GraphicsWidget::mouseExit(e); });
    }
    bool keyPressed(const juce::KeyPress& k) override
    {
        note("6");
        return GraphicsWidget::keyPressed(k) || accepts;
    }
    bool keyStateChanged(bool down) override
    {
        note("7");
        return GraphicsWidget::keyStateChanged(down) || accepts;
    }
    bool isInterestedInDrop(const juce::MouseEvent& e, const juce::var& v) override
    {
        note("8");
        return GraphicsWidget::isInterestedInDrop(e, v) || accepts;
    }
    bool itemDropped(const juce::MouseEvent& e, const juce::var& v) override
    {
        note("9");
        return GraphicsWidget::itemDropped(e, v) || answer;
    }
    void cancelInteraction() override
    {
        noteThen("10", [&] { GraphicsWidget::cancelInteraction(); });
    }
    void update(const kavel::FrameInformation& f) override
    {
        lastFrame = &f;
        noteThen("update", [&] { GraphicsWidget::update(f); });
    }
    void draw(kavel::GraphicsRenderer& r) override
    {
        noteThen("draw", [&] { GraphicsWidget::draw(r); });
    }
    void onLoad() override
    {
        noteThen("load", [&] { GraphicsWidget::onLoad(); });
    }
    void onUnload() override
    {
        noteThen("unload", [&] { GraphicsWidget::onUnload(); });
    }

private:
    void note(const char* what) { log.add(label + " " + what); }
    template <class F>
    void noteThen(const char* what, F&& then)
    {
        note(what);
        then();
    }
};

// An output of a fixed size that draws nothing by itself.
class FixedSizeOutput : public graphics::GraphicsOutput
{
public:
    FixedSizeOutput(int32_t w, int32_t h) : width(w), height(h) {}

    using graphics::GraphicsOutput::destroy;

    std::pair<int32_t, int32_t> getSize() const override { return {width, height}; }
    bool create(qix::ExecutionContext&) override { return true; }
    void destroy(qix::ExecutionContext&) override {}
    void renderFrame(graphics::GraphicsContext&) override {}

    // Hosts the widget through a new output callback.
    kavel::WidgetGraphicsOutputCallback& host(kavel::GraphicsWidget* widget)
    {
        auto* callback = new kavel::WidgetGraphicsOutputCallback();
        callback->widget.set(widget, false);
        this->callback.set(callback, false);
        return *callback;
    }

    int32_t width;
    int32_t height;
};
} // namespace widgettest
