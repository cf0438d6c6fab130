#include <KavelSDK/Engine/RenderingEngineGraphicsOutputCallback.h>

#include <KavelSDK/Engine/Engine.h>

#include <graphics/GraphicsContext.h>
#include <graphics/GraphicsWindow.h>

namespace kavel
{
RenderCompoGraphicsOutputCallback::~RenderCompoGraphicsOutputCallback() = default;

void RenderCompoGraphicsOutputCallback::release(qix::ExecutionContext&)
{
    if (Document* held = document.get())
    {
        held->removeGraphicsUser();
        document.set(nullptr, false);
    }
}

void RenderCompoGraphicsOutputCallback::followShownDocument()
{
    LayerGenerator* generator = layerGenerator.get();
    if (generator == nullptr)
        return;
    auto* shown = dynamic_cast<Document*>(generator->findParentOfClass(Document::getStaticClass()));
    if (shown == document.get())
        return;
    if (Document* previous = document.get())
        previous->removeGraphicsUser();
    if (shown != nullptr)
    {
        if (auto* content = dynamic_cast<Element*>(shown->getContent()))
            content->setActivation(qix::ActivationState::active);
        shown->addGraphicsUser();
        if (shown->numGraphicsUsers.getValue() == 1)
            if (const FrameInformation* frame = generator->getFrameInformation())
                generator->callUpdate(*frame);
    }
    document.set(shown, false);
}

RenderingEngineGraphicsOutputCallback::RenderingEngineGraphicsOutputCallback(Engine* boundEngine,
                                                                             VideoRasterizerInfoMap* map)
{
    engine.set(boundEngine, false);
    compoCallback.engine.set(boundEngine, false);
    projectCallback.engine.set(boundEngine, false);
    projectCallback.rasterizerInfoMap = map;
}

void RenderingEngineGraphicsOutputCallback::release(qix::ExecutionContext& context)
{
    compoCallback.release(context);
    projectCallback.release(context);
}

void RenderingEngineGraphicsOutputCallback::render(graphics::GraphicsContext& context, graphics::GraphicsOutput& output)
{
    auto* window = dynamic_cast<graphics::GraphicsWindow*>(&output);
    if (window == nullptr || !window->configuration.enableOutput.getValue())
        return;
    context.resetRenderState();
    const auto& size = window->configuration.bounds.size;
    context.setViewport({0, 0, static_cast<int>(size.width.getValue()), static_cast<int>(size.height.getValue())});
    if (projectCallback.project.get() != nullptr)
        projectCallback.render(context, output);
    else
        compoCallback.render(context, output);
}
} // namespace kavel
