#pragma once

#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Widget/GraphicsWidget.h>

#include <graphics/GraphicsOutput.h>

#include <qix/containers/ObjectOwnedPointer.h>

namespace kavel
{
// Hosts one root widget on a graphics output: each time the output is drawn,
// the widget is updated with its engine's frame and rendered.
class WidgetGraphicsOutputCallback : public graphics::GraphicsOutputCallback
{
public:
    WidgetGraphicsOutputCallback();
    ~WidgetGraphicsOutputCallback() override;

    qix::OwnedPointer<GraphicsWidget> widget;

    // Only with a visible widget.
    bool isReadyToRender() const override;
    void render(graphics::GraphicsContext& context, graphics::GraphicsOutput& output) override;

    // The renderer made on the first render; none before.
    ConcreteGraphicsRenderer* getRenderer() const noexcept { return renderer.get(); }

private:
    qix::Ref<ConcreteGraphicsRenderer> renderer;

    QIX_CLASS(WidgetGraphicsOutputCallback, graphics::GraphicsOutputCallback, .abstract = false,
              .members = {{QIX_MEMBER(widget)}})
};
} // namespace kavel
