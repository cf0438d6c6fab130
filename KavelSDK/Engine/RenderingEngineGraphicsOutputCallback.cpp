#include <KavelSDK/Engine/RenderingEngineGraphicsOutputCallback.h>

#include <KavelSDK/Device/DeviceChoices.h>
#include <KavelSDK/Device/VideoOutputDevice.h>
#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/VideoProcessor/ContentArea.h>
#include <KavelSDK/VideoProcessor/VideoRasterizer.h>
#include <KavelSDK/VideoProcessor/VideoRasterizerInfoMap.h>

#include <graphics/GraphicsContext.h>
#include <graphics/GraphicsWindow.h>

#include <qix/containers/ObjectMap.h>

namespace kavel
{
namespace
{
// Makes the renderer on the first frame, then clears to opaque black.
bool beginOutputFrame(qix::Ref<ConcreteGraphicsRenderer>& renderer, graphics::GraphicsContext& context)
{
    if (renderer.get() == nullptr)
        renderer = ConcreteGraphicsRenderer::create(context);
    if (renderer.get() == nullptr)
        return false;
    if (graphics::GraphicsContext* target = renderer->getGraphicsContext())
        target->clearColorAndDepthBuffers({0.0f, 0.0f, 0.0f, 1.0f});
    return true;
}

// The video output devices that draw: initialised and not muted.
template <class Visit>
void forEachEnabledVideoOutput(const Engine* engine, Visit visit)
{
    if (engine == nullptr)
        return;
    for (int i = 0; i < engine->devices.size(); ++i)
    {
        auto* device = dynamic_cast<VideoOutputDevice*>(engine->devices.getElement(i));
        if (device != nullptr && device->isInitialized() && !device->isMuted())
            visit(*device);
    }
}

// The window a device's identifier names, when it names one.
const GraphicsWindowChoice* findWindowChoice(const Device& device)
{
    const DeviceIdentifier* identifier = device.identifier.get();
    if (identifier == nullptr)
        return nullptr;
    for (int i = 0; i < identifier->getNumVariables(); ++i)
        if (const auto* choice = dynamic_cast<const GraphicsWindowChoice*>(identifier->getVariable(i)))
            return choice;
    return nullptr;
}

// The element the project's setup maps to the choice.
Element* findMappedElement(const Project* project, const VideoOutputDeviceChoice& key)
{
    if (project == nullptr)
        return nullptr;
    // The map's values are the weak pointers its class makes, not the typed
    // ones its C++ type names: it is asked through the untyped interface.
    const qix::ObjectMap& outputs = project->setup.outputs;
    const auto* value = dynamic_cast<const qix::ObjectWeakPointer*>(outputs.find(&key));
    return value != nullptr ? dynamic_cast<Element*>(value->get()) : nullptr;
}
} // namespace

RenderCompoGraphicsOutputCallback::~RenderCompoGraphicsOutputCallback() = default;

void RenderCompoGraphicsOutputCallback::render(graphics::GraphicsContext& context, graphics::GraphicsOutput&)
{
    if (!beginOutputFrame(renderer, context))
        return;
    followShownDocument();
    LayerGenerator* generator = layerGenerator.get();
    Texture* texture = generator != nullptr ? generator->updateTexture() : nullptr;
    const glm::vec2 resolution = generator != nullptr ? generator->getResolution() : glm::vec2(0.0f);
    forEachEnabledVideoOutput(engine.get(),
                              [&](VideoOutputDevice& device) { device.render(*renderer, texture, resolution); });
}

void RenderProjectGraphicsOutputCallback::render(graphics::GraphicsContext& context, graphics::GraphicsOutput&)
{
    if (!beginOutputFrame(renderer, context))
        return;
    renderOutputs(*renderer);
}

void RenderProjectGraphicsOutputCallback::renderOutputs(GraphicsRenderer& target,
                                                        const std::optional<juce::String>& windowName)
{
    target.clearHelpers();
    const Engine* shownEngine = engine.get();
    const Project* shown = project.get();
    forEachEnabledVideoOutput(shownEngine, [&](VideoOutputDevice& device) {
        if (windowName.has_value())
            if (const GraphicsWindowChoice* window = findWindowChoice(device);
                window && window->getValue() != *windowName)
                return;
        const VideoOutputDeviceChoice key(shownEngine->configuration.getDeviceConfigurationName(&device));
        glm::vec2 resolution = device.getResolution();
        Texture* texture = nullptr;
        if (Element* element = findMappedElement(shown, key))
        {
            if (auto* rasterizer = dynamic_cast<VideoRasterizer*>(element))
            {
                if (rasterizerInfoMap != nullptr)
                    texture = rasterizerInfoMap->getTexture(*rasterizer, false, true);
                resolution = rasterizer->getResolution();
            }
            else if (auto* area = qix::Object::castTo<ContentArea>(element))
            {
                if (rasterizerInfoMap != nullptr)
                    texture = area->getTexture(*rasterizerInfoMap, false);
                resolution = static_cast<const Canvas*>(static_cast<const SceneTarget*>(area))->getResolution();
            }
        }
        const int64_t strategy = shownEngine->configuration.general.flushStrategy.getValue();
        graphics::GraphicsContext* context = target.getGraphicsContext();
        if (strategy == FlushStrategy::beforeGraphicsOutput && context != nullptr)
            context->flush();
        device.render(target, texture, resolution);
        if (strategy == FlushStrategy::afterGraphicsOutput && context != nullptr)
            context->flush();
    });
}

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
