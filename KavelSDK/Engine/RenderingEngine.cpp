#include <KavelSDK/Engine/RenderingEngine.h>

#include <KavelSDK/Device/DeviceFactory.h>
#include <KavelSDK/Engine/RenderingEngineGraphicsOutputCallback.h>
#include <KavelSDK/Engine/RenderingEngineTasks.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/Type/ImageResolution.h>
#include <KavelSDK/Type/VectorMath.h>

#include <graphics/GraphicsContext.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/MTNotification.h>
#include <qix/state/TransactionBuilder.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>

namespace kavel
{
namespace
{
// Every 50th call refreshes the memory figures, starting with the first.
constexpr uint64_t memoryStatisticsPeriod = 50;
std::atomic<uint64_t> memoryStatisticsCalls{0};

// Whether the change started in the general settings or the windows: those
// leave the devices as they are.
bool renderingEngineChangeLeavesDevices(const EngineConfiguration& configuration, const qix::Object* origin)
{
    int depth = 0;
    for (const qix::Object* o = origin; o != nullptr && o != &configuration && depth < maxOwnerDepth;
         o = o->getOwner(), ++depth)
        if (o == &configuration.general || o == &configuration.graphicsWindows)
            return true;
    return false;
}

// The desktop rectangle of a standard or station video output, read by
// name; false for any other device.
bool getVideoOutputRectangle(Device& device, juce::Rectangle<int64_t>& rectangle)
{
    const qix::Class* deviceClass = device.getClass();
    if (deviceClass == nullptr)
        return false;
    const juce::String className = deviceClass->getName();
    if (className != "StandardVideoOutputDevice" && className != "StationVideoOutputDevice")
        return false;
    const auto* resolution = dynamic_cast<const ImageResolution*>(device.getVariableByName("resolution"));
    const auto* position = dynamic_cast<const qix::PixelPoint*>(device.getVariableByName("position"));
    if (resolution == nullptr || position == nullptr)
        return false;
    rectangle = {position->x.getValue(), position->y.getValue(), resolution->width.getValue(),
                 resolution->height.getValue()};
    return true;
}
} // namespace

glm::ivec2 fitGraphicsWindowSize(int64_t width, int64_t height)
{
    // Outputs lie on one desktop, whose extent fits an int.
    const glm::ivec2 size(static_cast<int>(std::min<int64_t>(width, INT32_MAX)),
                          static_cast<int>(std::min<int64_t>(height, INT32_MAX)));
    return limitSize(size, {maximumGraphicsWindowSide, maximumGraphicsWindowSide}, maximumGraphicsWindowPixels);
}

void RenderingEngine::update(const FrameInformation& frame)
{
    qix::MTNotificationCenter::getInstance()->dispatchNotifications();
    if (configuration.general.autoWindowGlobalBounds.getValue())
        updateWindowGlobalBounds();
    for (int i = 0; i < devices.size(); ++i)
        if (Device* device = devices.getElement(i); device != nullptr && device->isInitialized())
            device->update(frame);
    midiFilesControlDevice.update(frame);
    if (engineDevices.devicesNeedApplying)
    {
        engineDevices.applyConfiguration(qix::getCurrentExecutionContext());
        engineDevices.devicesNeedApplying = false;
    }
    synchronizeGraphicsWindows();
    renderingContext.updateElements();

    graphics::GraphicsContext* context = graphics::getGraphicsContext();
    if (context == nullptr)
        return;
    juce::String graphicsCard;
    if (!configuration.graphicsWindows.isEmpty())
        graphicsCard = configuration.graphicsWindows.getElement(0)->graphicsCard.getValue();
    context->beginFrame(graphicsCard, static_cast<uint64_t>(frame.number.getValue()));
    videoRamUsage.setValueAndBound(static_cast<uint64_t>(std::max<int64_t>(context->getUsedVideoMemory(), 0)),
                                   static_cast<uint64_t>(std::max<int64_t>(context->getTotalVideoMemory(), 0)));
    updateMemoryStatistics(*context);
}

void RenderingEngine::updateWindowGlobalBounds()
{
    if (configuration.graphicsWindows.isEmpty())
        return;
    bool collected = false;
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    for (const auto* outputs : {&configuration.additionalVideoOutputs, &configuration.builtinVideoOutputs})
        for (int i = 0; i < outputs->size(); ++i)
        {
            VideoOutputDeviceConfiguration* output = outputs->getElement(i);
            Device* device = output != nullptr ? output->getDevice() : nullptr;
            juce::Rectangle<int64_t> r;
            if (device == nullptr || device->isMuted() || !getVideoOutputRectangle(*device, r))
                continue;
            if (r.getWidth() <= 0 || r.getHeight() <= 0)
                continue;
            if (!collected)
            {
                left = r.getX();
                top = r.getY();
                right = r.getRight();
                bottom = r.getBottom();
                collected = true;
                continue;
            }
            left = std::min(left, r.getX());
            top = std::min(top, r.getY());
            right = std::max(right, r.getRight());
            bottom = std::max(bottom, r.getBottom());
        }

    graphics::GraphicsWindowConfiguration* first = configuration.graphicsWindows.getElement(0);
    const glm::ivec2 fitted = fitGraphicsWindowSize(right - left, bottom - top);
    if (fitted.x < 1 || fitted.y < 1)
    {
        const qix::ScopedVolatileTransaction transaction(&first->bounds.size);
        first->bounds.size.width.setValue(0);
        first->bounds.size.height.setValue(0);
        return;
    }
    const qix::ScopedVolatileTransaction transaction(&first->bounds);
    first->bounds.position.x.setValue(static_cast<int64_t>(left));
    first->bounds.position.y.setValue(static_cast<int64_t>(top));
    first->bounds.size.width.setValue(fitted.x);
    first->bounds.size.height.setValue(fitted.y);
}

void RenderingEngine::synchronizeGraphicsWindows()
{
    Project* project = nullptr;
    if (auto* root = dynamic_cast<DataRootDirectory*>(findDataRootDirectory(this)))
        project = dynamic_cast<Project*>(root->getCurrentProject());
    LayerGenerator* shown = currentlyDiffusedLayerGenerator.get();

    for (int i = 0; i < graphicsWindows.size(); ++i)
    {
        graphics::GraphicsWindow* window = graphicsWindows.getElement(i);
        if (window == nullptr)
            continue;
        auto* callback = dynamic_cast<RenderingEngineGraphicsOutputCallback*>(window->callback.get());
        if (callback == nullptr)
        {
            callback = new RenderingEngineGraphicsOutputCallback(this, &videoRasterizerInfoMap);
            window->callback.set(callback, true);
        }
        callback->projectCallback.project.set(project, false);
        callback->compoCallback.layerGenerator.set(shown, false);

        if (i >= configuration.graphicsWindows.size())
            continue;
        graphics::GraphicsWindowConfiguration* entry = configuration.graphicsWindows.getElement(i);
        graphics::GraphicsWindowConfiguration& own = window->configuration;
        own.setName(entry->getName());

        const qix::Ref<qix::PixelRectangle> bounds(new qix::PixelRectangle());
        entry->bounds.copyTo(*bounds);
        const glm::ivec2 size(static_cast<int>(bounds->size.width.getValue()),
                              static_cast<int>(bounds->size.height.getValue()));
        const glm::ivec2 fitted = fitGraphicsWindowSize(size.x, size.y);
        if (fitted != size)
        {
            bounds->size.width.setValue(fitted.x);
            bounds->size.height.setValue(fitted.y);
            if (!bounds->isEqual(entry->bounds))
            {
                const qix::ScopedVolatileTransaction transaction(&entry->bounds);
                bounds->copyTo(entry->bounds);
            }
        }
        if (!own.bounds.isEqual(*bounds))
            bounds->copyTo(own.bounds);
        own.verticalSynchronization.setValue(entry->verticalSynchronization.getValue());
        own.ejectMouseCursor.setValue(entry->ejectMouseCursor.getValue());
        if (entry->enableOutput.getValue() != own.enableOutput.getValue())
        {
            own.enableOutput.setValue(entry->enableOutput.getValue());
            own.graphicsDeviceParameters.fullScreen.setValue(entry->enableOutput.getValue());
        }
    }
}

void RenderingEngine::updateMemoryStatistics(graphics::GraphicsContext& context)
{
    if (memoryStatisticsCalls.fetch_add(1) % memoryStatisticsPeriod != 0)
        return;
    if (configuration.general.onAir.getValue())
    {
        if (memoryBlockDescription.identifier.getValue() != "On Air")
        {
            const qix::Ref<qix::MemoryBlockDescription> onAir(new qix::MemoryBlockDescription("On Air", 0));
            onAir->copyTo(memoryBlockDescription);
        }
        return;
    }
    const qix::Ref<qix::MemoryBlockDescription> gpu(new qix::MemoryBlockDescription("GPU Memory", 0));
    context.collectMemoryUsage(gpu.get());
    auto* frameBuffers = new qix::MemoryBlockDescription("Window Frame Buffer", 0);
    for (int i = 0; i < graphicsWindows.size(); ++i)
    {
        auto* block = new qix::MemoryBlockDescription();
        if (const graphics::GraphicsWindow* window = graphicsWindows.getElement(i))
            window->describeMemory(*block);
        frameBuffers->addChild(block);
    }
    frameBuffers->updateSize();
    gpu->addChild(frameBuffers);
    gpu->updateSize();
    cpuRamUsage.setValueAndBound(0, static_cast<uint64_t>(juce::SystemStats::getMemorySizeInMegabytes()) * 1048576u);
    gpu->copyTo(memoryBlockDescription);
}

void RenderingEngine::updateFilePreviewsTask()
{
    ComputeFilePreviewsTask* existing = nullptr;
    for (int i = 0; i < tasks.tasks.size() && existing == nullptr; ++i)
        existing = dynamic_cast<ComputeFilePreviewsTask*>(tasks.tasks.getElement(i));
    const bool wanted = configuration.general.enableAutomaticPreviews.getValue();
    if (wanted && existing == nullptr)
        tasks.tasks.append(new ComputeFilePreviewsTask(), true);
    else if (!wanted && existing != nullptr)
        tasks.tasks.remove(existing, true);
}

void RenderingEngine::variableChanged(qix::Object* variable, qix::Object* origin)
{
    // Not the plain engine's: no re-ordering of the devices.
    qix::Object::variableChanged(variable, origin);
    if (variable == &flushUnreferencedObjects)
    {
        if (graphics::GraphicsContext* context = graphics::getGraphicsContext())
            context->releaseUnusedObjects();
    }
    else if (variable == &configuration)
    {
        if (!renderingEngineChangeLeavesDevices(configuration, origin))
            engineDevices.devicesNeedApplying = true;
        if (origin == &configuration.general.enableAutomaticPreviews)
            updateFilePreviewsTask();
    }
    else if (variable == &invalidateConfiguration)
    {
        DeviceFactories* factories = DeviceFactories::getInstanceIfExists();
        DeviceFactory* station = factories != nullptr ? factories->findByName("Station Video Output") : nullptr;
        if (station != nullptr && !configuration.general.disableEdidManagement.getValue())
        {
            const qix::ExecutionContextScope scope(qix::getCurrentExecutionContext(),
                                                   "Apply station outputs configuration");
            station->applyConfiguration();
        }
    }
}
} // namespace kavel
