#include <KavelSDK/Graphics/Widget/WidgetGraphicsOutputCallback.h>

#include <KavelSDK/Engine/Engine.h>

namespace kavel
{
WidgetGraphicsOutputCallback::WidgetGraphicsOutputCallback() = default;

WidgetGraphicsOutputCallback::~WidgetGraphicsOutputCallback() = default;

bool WidgetGraphicsOutputCallback::isReadyToRender() const
{
    const GraphicsWidget* root = widget.get();
    return root != nullptr && root->visible.getValue();
}

void WidgetGraphicsOutputCallback::render(graphics::GraphicsContext& context, graphics::GraphicsOutput& /*output*/)
{
    GraphicsWidget* root = widget.get();
    if (root == nullptr)
        return;
    if (renderer.get() == nullptr)
        renderer = ConcreteGraphicsRenderer::create(context);
    if (renderer.get() == nullptr)
        return;
    if (!root->isActive())
        root->activate();
    if (Engine* engine = findEngine(this))
        root->update(engine->renderingContext.frameInformation);
    root->render(*renderer);
}
} // namespace kavel
