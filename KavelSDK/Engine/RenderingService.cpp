#include <KavelSDK/Engine/RenderingService.h>

#include <KavelSDK/Device/Device.h>
#include <KavelSDK/Device/DeviceFactory.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Engine/RenderingEngine.h>
#include <KavelSDK/Engine/RenderingShaderInterface.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/Program/PluginLibrary.h>
#include <KavelSDK/Project/Project.h>

#include <graphics/GLGraphicsContext.h>
#include <graphics/GLXGraphicsSystem.h>
#include <graphics/NativeGraphicsContext.h>
#include <graphics/X11GraphicsWindow.h>

#include <qix/containers/Issue.h>
#include <qix/core/CachedCast.h>
#include <qix/core/Library.h>
#include <qix/core/State.h>
#include <qix/state/Message.h>
#include <qix/state/TransactionBuilder.h>
#include <qix/values/Integer.h>
#include <qix/values/PixelGeometry.h>

#include <glm/common.hpp>

#include <atomic>
#include <limits>

namespace kavel
{
namespace
{
// Held from the base step of a frame to the end of its rendering, by every
// rendering service of the process.
juce::CriticalSection& getFrameLock()
{
    static juce::CriticalSection lock;
    return lock;
}

std::atomic<uint64_t> pipeOutputFrameCounter{0};

double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// The last leaf issue, walking the groups from their last child backwards.
const qix::LeafIssue* findLatestLeafIssue(const qix::GroupIssue& group)
{
    for (int i = group.issues.size(); --i >= 0;)
    {
        const qix::Issue* issue = group.issues.getElement(i);
        if (const auto* leaf = dynamic_cast<const qix::LeafIssue*>(issue))
            return leaf;
        if (const auto* subgroup = dynamic_cast<const qix::GroupIssue*>(issue))
            if (const qix::LeafIssue* found = findLatestLeafIssue(*subgroup))
                return found;
    }
    return nullptr;
}

// Whether a configured side is a number of pixels at all: zero, a negative
// side and the two infinities (the lowest and highest integers, which any
// number beyond them loads as) are not.
bool isWindowSide(int side)
{
    return side > 0 && side != std::numeric_limits<int32_t>::max();
}

// Cuts a list of the configuration to its first `maximum` elements, reported
// once.
void limitCount(qix::ExecutionContext& context, qix::ObjectOwnedVector& list, int maximum, const juce::String& what)
{
    if (list.size() <= maximum)
        return;
    context.warning("The engine configuration lists " + juce::String(list.size()) + " " + what + "; only the first "
                    + juce::String(maximum) + " are used");
    list.resize(maximum, true);
}

// Brings a window configuration's size within what the graphics context can
// make, in the configuration itself, so that the engine's own fitting of
// each frame leaves it as it is. A side that is no number of pixels takes 1,
// the smallest window, as a window does when its size is edited to nothing.
void limitWindowSize(qix::ExecutionContext& context, graphics::GraphicsWindowConfiguration& window)
{
    qix::PixelSize& size = window.bounds.size;
    const int width = size.width.getValue();
    const int height = size.height.getValue();
    const bool valid = isWindowSide(width) && isWindowSide(height);
    const glm::ivec2 fitted = glm::max(
        fitGraphicsWindowSize(isWindowSide(width) ? width : 1, isWindowSide(height) ? height : 1), glm::ivec2(1));
    if (fitted.x == width && fitted.y == height)
        return;
    const juce::String asked = qix::Integer::integerText(width) + " x " + qix::Integer::integerText(height);
    const juce::String used = juce::String(fitted.x) + " x " + juce::String(fitted.y);
    const juce::String name = "Graphics window \"" + window.getName() + "\": ";
    if (valid)
        context.warning(name + asked + " is larger than the " + juce::String(maximumGraphicsWindowSide) + " x "
                        + juce::String(maximumGraphicsWindowSide) + " a window can have; it takes " + used);
    else
        context.error(name + asked + " is not a window size; it takes " + used);
    const qix::ScopedVolatileTransaction edit(&size);
    size.width.setValue(fitted.x, true);
    size.height.setValue(fitted.y, true);
}

void pushTiming(std::deque<double>& history, double milliseconds)
{
    history.push_back(milliseconds);
    while (history.size() > RenderingService::timingHistorySize)
        history.pop_front();
}
} // namespace

RenderingService::RenderingService(bool withoutWindowsFlag)
    : qix::Service("rendering"), withoutWindows(withoutWindowsFlag)
{
    serviceServer.setOwner(this);
}

RenderingService::~RenderingService()
{
    // A service released after its start work without its stop work (its
    // program stopped it as a service of a thread of its own, or not at all)
    // is taken down here as its stop does it: the windows' contexts must
    // outlive the graphics context, which still holds objects made on them.
    // A thread of its own runs that stop itself once asked to end.
    if (isRunning())
        qix::Service::stop(threadStopTimeOutMilliseconds);
    if (startWorkDone && !hasUnfinishedThread())
        threadStopping();
    dataSpace.clearRoot();
    engineSpace.clearRoot();
}

bool RenderingService::start(const qix::Object* configuration)
{
    if (const auto* engineConfiguration = dynamic_cast<const EngineConfiguration*>(configuration))
        if (engineConfiguration->general.disableAeroOnStartup.getValue())
            disableDesktopComposition();
    if (!withoutWindows)
        return qix::Service::start(configuration);
    threadStarted(configuration);
    return true;
}

void RenderingService::stop(int timeOutMilliseconds)
{
    if (!withoutWindows)
    {
        qix::Service::stop(timeOutMilliseconds);
        return;
    }
    threadStopping();
}

RenderingEngine* RenderingService::getRenderingEngine() const
{
    return dynamic_cast<RenderingEngine*>(engineSpace.getEngine());
}

graphics::NativeGraphicsContext* RenderingService::getMainNativeContext() const
{
    if (withoutWindows)
        return referenceContext.get();
    if (host == nullptr)
        return nullptr;
    graphics::X11GraphicsWindow* mainWindow = host->getMainWindow();
    return mainWindow != nullptr ? mainWindow->getNativeContext() : nullptr;
}

void RenderingService::takeStatusOfLatestIssue()
{
    RenderingEngine* engine = getRenderingEngine();
    if (engine == nullptr)
        return;
    if (const qix::LeafIssue* latest = findLatestLeafIssue(engine->issues))
        getStatus().set(latest->status.getState(), latest->status.getMessage());
}

bool RenderingService::threadStarted(const qix::Object* configuration)
{
    if (!qix::Service::threadStarted(configuration))
        return false;
    startWorkDone = true;
    qix::ExecutionContext& context = getExecutionContext();

    const EngineConfiguration defaults;
    const auto* given = dynamic_cast<const EngineConfiguration*>(configuration);
    RenderingEngine* engine = engineSpace.createRenderingEngine(given != nullptr ? *given : defaults);
    EngineConfiguration& engineConfiguration = engine->configuration;
    auto& general = engineConfiguration.general;

    issueView = new qix::ToGroupIssueExecutionContextView(engine->issues);
    context.addView(issueView);

    const qix::ExecutionContextScope startingScope(context, "Starting service");
    limitConfiguration(context, engineConfiguration);
    if (withoutWindows)
        general.graphicsContextConfiguration.offscreenContextPoolSize.setValue(0, true);
    host = std::make_unique<graphics::GLXGraphicsSystem>(&general.graphicsContextConfiguration, withoutWindows);

    if (!withoutWindows)
    {
        if (!createGraphicsWindows(context, engineConfiguration))
        {
            takeStatusOfLatestIssue();
            // The windows made after a failed first one live on the host's
            // connection and contexts: they go before the host does.
            destroyGraphicsOutputs(context);
            host.reset();
            return false;
        }
    }
    else
    {
        graphics::NativeGraphicsContextManager* manager = host->getNativeContextManager();
        referenceContext.reset(manager->createReferenceContext());
        manager->setCurrentContext(referenceContext.get());
    }

    const graphics::ShaderInterface shaderInterface = createRenderingShaderInterface();
    std::unique_ptr<graphics::GLGraphicsContext> created;
    {
        const graphics::NativeGraphicsContextScope scope(host->getNativeContextManager(), getMainNativeContext());
        const auto* reference =
            dynamic_cast<const graphics::GLXReferenceNativeGraphicsContext*>(referenceContext.get());
        if (withoutWindows && (reference == nullptr || reference->getContext() == nullptr))
            // OpenGL is not initialised on nothing: its entry points would be
            // called without a context.
            context.error("No OpenGL context is current to render without windows");
        else if (scope.isMadeCurrent() && getMainNativeContext() != nullptr)
            created = host->createGraphicsContext(context, &general.graphicsContextConfiguration, shaderInterface);
        else
            context.error("Cannot make the main graphics context current");
    }
    if (created == nullptr)
    {
        takeStatusOfLatestIssue();
        engine->engineDevices.deinitializeAll();
        if (referenceContext != nullptr)
        {
            if (host->getNativeContextManager()->getCurrentContext() == referenceContext.get())
                host->getNativeContextManager()->setCurrentContext(nullptr);
            referenceContext.reset();
        }
        if (!withoutWindows)
            destroyGraphicsOutputs(context);
        graphicsContext.set(nullptr, true);
        host.reset();
        context.removeView(issueView);
        issueView = nullptr;
        engineSpace.clearRoot();
        return false;
    }

    graphicsContext.set(created.release(), true);
    standardResources.set(new GraphicsStandardResources(), true);
    engine->videoRasterizerInfoMap.setOwner(graphicsContext.get(), engine);
    initializeGraphicsOfPlugins(qix::TopLevelLibrary::getInstance(), graphicsContext.get());

    initializeDevices(context, *engine);
    engine->updateFilePreviewsTask();
    return true;
}

void RenderingService::limitConfiguration(qix::ExecutionContext& context, EngineConfiguration& configuration)
{
    limitCount(context, configuration.additionalVideoOutputs, maximumAdditionalVideoOutputs,
               "additional video outputs");
    if (withoutWindows)
        return;
    limitCount(context, configuration.graphicsWindows, maximumGraphicsWindows, "graphics windows");
    for (int i = 0; i < configuration.graphicsWindows.size(); ++i)
        if (graphics::GraphicsWindowConfiguration* window = configuration.graphicsWindows.getElement(i))
            limitWindowSize(context, *window);
}

void RenderingService::initializeDevices(qix::ExecutionContext& context, RenderingEngine& engine)
{
    const qix::ExecutionContextScope devicesScope(context, "Initialize Devices");
    DeviceFactories& factories = DeviceFactories::getInstance();
    for (int i = 0; i < factories.getSize(); ++i)
    {
        DeviceFactory* factory = factories.get(i);
        if (factory == nullptr)
            continue;
        factory->setObjectSpace(&engineSpace);
        const qix::ExecutionContextScope factoryScope(context, "Registering device factory " + factory->getName());
        juce::String message;
        if (!factory->initialize(&engine, message))
            context.error(message);
        else if (message.isNotEmpty())
            context.warning(message);
    }
    engine.configuration.ensureBuiltinVideoOutput();
    engine.engineDevices.applyConfiguration(context);
}

bool RenderingService::createGraphicsWindows(qix::ExecutionContext& context, EngineConfiguration& configuration)
{
    const qix::ExecutionContextScope scope(context, "Create graphics windows");
    if (configuration.graphicsWindows.isEmpty())
    {
        auto* added = new graphics::GraphicsWindowConfiguration();
        if (qix::Class* windowClass = graphics::GraphicsWindowConfiguration::getStaticClass())
            if (const qix::Object* prototype = windowClass->getPrototype())
                prototype->copyTo(*added);
        added->setName("Window", false);
        added->bounds.size.width.setValue(1280, false);
        added->bounds.size.height.setValue(720, false);
        configuration.graphicsWindows.append(added, true);
    }

    RenderingEngine* engine = getRenderingEngine();
    bool firstCreated = false;
    for (int i = 0; i < configuration.graphicsWindows.size(); ++i)
    {
        const graphics::GraphicsWindowConfiguration* entry = configuration.graphicsWindows.getElement(i);
        if (entry == nullptr)
            continue;
        std::unique_ptr<graphics::X11GraphicsWindow> window(host->createWindow());
        entry->copyTo(window->configuration);
        if (!entry->enableOutput.getValue())
        {
            window->configuration.bounds.size.width.setValue(1, false);
            window->configuration.bounds.size.height.setValue(1, false);
        }
        window->ensureCreated(&context);
        if (window->isCreated())
        {
            if (i == 0)
                firstCreated = true;
            engine->graphicsWindows.append(window.release(), true);
        }
    }
    return firstCreated;
}

void RenderingService::destroyGraphicsOutputs(qix::ExecutionContext& context)
{
    RenderingEngine* engine = getRenderingEngine();
    if (engine == nullptr)
        return;
    const qix::ExecutionContextScope scope(context, "Destroy graphics outputs");
    for (int i = engine->graphicsWindows.size(); --i >= 0;)
    {
        if (graphics::GraphicsWindow* window = engine->graphicsWindows.getElement(i))
            window->destroyIfCreated(&context);
        engine->graphicsWindows.removeAt(i, true);
    }
}

void RenderingService::threadStopping()
{
    startWorkDone = false;
    qix::ExecutionContext& context = getExecutionContext();
    RenderingEngine* engine = getRenderingEngine();
    {
        const qix::ExecutionContextScope stoppedScope(context, "Service stopped");
        if (KavelServiceServer* server = serviceServer.get())
            server->stop(context);
        serviceServer.set(nullptr, true);
        if (engine != nullptr)
            engine->engineDevices.deinitializeAll();

        graphics::NativeGraphicsContextManager* manager = host != nullptr ? host->getNativeContextManager() : nullptr;
        {
            const graphics::NativeGraphicsContextScope scope(manager, getMainNativeContext());
            if (engine != nullptr)
                for (int i = 0; i < engine->pipeGraphicsOutputs.size(); ++i)
                    if (PipeGraphicsOutput* output = engine->pipeGraphicsOutputs.getElement(i))
                        if (graphics::GraphicsOutputCallback* callback = output->callback.get())
                        {
                            callback->release(context);
                            output->callback.set(nullptr, true);
                        }
            if (graphicsContext.get() != nullptr)
                deinitializeGraphicsOfPlugins(qix::TopLevelLibrary::getInstance(), graphicsContext.get());
            if (engine != nullptr)
                engine->renderingContext.frameInformation.releaseGraphicsResources();
            if (GraphicsStandardResources* resources = standardResources.get())
            {
                if (graphicsContext.get() != nullptr)
                    resources->releaseTechniques(*graphicsContext.get());
                standardResources.set(nullptr, true);
            }
            dataSpace.clearRoot();
            if (engine != nullptr)
            {
                engine->videoRasterizerInfoMap.releaseAll();
                for (int i = 0; i < engine->pipeGraphicsOutputs.size(); ++i)
                    if (PipeGraphicsOutput* output = engine->pipeGraphicsOutputs.getElement(i))
                        output->destroyIfCreated(&context);
            }
        }

        if (graphics::GraphicsContext* graphics = graphicsContext.get())
        {
            if (withoutWindows)
            {
                graphics->releaseNativeContextObjects();
                graphicsContext.set(nullptr, true);
            }
            else
            {
                graphics::NativeGraphicsContext* main = getMainNativeContext();
                if (main != nullptr && manager != nullptr && manager->getCurrentContext() == main)
                {
                    main->doneCurrent();
                    manager->setCurrentContext(nullptr);
                }
                if (engine != nullptr)
                    for (int i = engine->graphicsWindows.size(); --i >= 0;)
                        if (graphics::GraphicsWindow* window = engine->graphicsWindows.getElement(i))
                            if (graphics::NativeGraphicsContext* native = window->getNativeContext())
                            {
                                const graphics::NativeGraphicsContextScope windowScope(manager, native);
                                if (windowScope.isMadeCurrent())
                                    graphics->releaseNativeContextObjects();
                            }
                const graphics::NativeGraphicsContextScope mainScope(manager, main);
                graphicsContext.set(nullptr, true);
            }
        }
        if (referenceContext != nullptr)
        {
            if (manager != nullptr && manager->getCurrentContext() == referenceContext.get())
                manager->setCurrentContext(nullptr);
            referenceContext.reset();
        }
        if (!withoutWindows)
            destroyGraphicsOutputs(context);
        host.reset();
    }
    if (issueView != nullptr)
    {
        context.removeView(issueView);
        issueView = nullptr;
    }
    engineSpace.clearRoot();
    qix::Service::threadStopping();
}

bool RenderingService::step()
{
    RenderingEngine* engine = getRenderingEngine();
    if (engine != nullptr)
    {
        engine->tasks.update();
        engine->working.setValue(engine->tasks.hasRunningTask(), true);
    }

    bool hasMainWindow = withoutWindows;
    if (!withoutWindows && graphicsContext.get() != nullptr && host != nullptr)
    {
        graphics::NativeGraphicsContext* main = getMainNativeContext();
        hasMainWindow = main != nullptr;
        graphics::NativeGraphicsContextManager* manager = host->getNativeContextManager();
        if (main != nullptr && manager->getCurrentContext() != main)
        {
            if (graphics::NativeGraphicsContext* current = manager->getCurrentContext())
                current->doneCurrent();
            if (main->makeCurrent())
                manager->setCurrentContext(main);
            else
                manager->setCurrentContext(nullptr);
        }
    }

    double mirroring = 0.0, update = 0.0, render = 0.0;
    if (!hasMainWindow)
    {
        const double start = now();
        qix::Service::step();
        mirroring = now() - start;
    }
    else
    {
        const juce::ScopedLock frameLock(getFrameLock());
        double start = now();
        qix::Service::step();
        mirroring = now() - start;
        engine = getRenderingEngine();
        if (engine != nullptr)
        {
            const auto& general = engine->configuration.general;
            FrameInformation& frame = engine->renderingContext.frameInformation;
            if (!general.updateAfterRender.getValue())
            {
                start = now();
                engine->update(frame);
                update = now() - start;
            }

            start = now();
            Renderable* content = nullptr;
            if (DataRootDirectory* root = dataSpace.getDataRoot())
                if (auto* project = dynamic_cast<Project*>(root->getCurrentProject()))
                    content = &project->masterScene;
            engine->videoRasterizerInfoMap.contentRenderable.set(content, false);
            engine->videoRasterizerInfoMap.update(static_cast<uint64_t>(frame.number.getValue()));
            if (graphics::GraphicsContext* graphics = graphicsContext.get())
            {
                renderPipeGraphicsOutputs(*graphics);
                if (withoutWindows)
                    frame.update(general.useImperfectClock.getValue());
                else
                    renderGraphicsWindows(*graphics, frame);
            }
            else if (withoutWindows)
                frame.update(general.useImperfectClock.getValue());
            render = now() - start;

            if (general.updateAfterRender.getValue())
            {
                start = now();
                engine->update(frame);
                update = now() - start;
            }
        }
    }

    engine = getRenderingEngine();
    if (engine != nullptr && engine->configuration.general.profile.getValue())
        recordTimings(mirroring, update, render);
    return true;
}

void RenderingService::recordTimings(double mirroring, double update, double render)
{
    pushTiming(mirroringTimes, mirroring);
    pushTiming(updateTimes, update);
    pushTiming(renderTimes, render);
    RenderingEngine* engine = getRenderingEngine();
    const qix::ScopedVolatileTransaction edit(engine);
    engine->mirroringTimeCurve.setValues(mirroringTimes);
    engine->updateTimeCurve.setValues(updateTimes);
    engine->renderTimeCurve.setValues(renderTimes);
}

void RenderingService::renderPipeGraphicsOutputs(graphics::GraphicsContext& context)
{
    RenderingEngine* engine = getRenderingEngine();
    if (engine->configuration.general.onAir.getValue())
        return;
    const auto rate = static_cast<uint64_t>(
        std::max<int64_t>(engine->configuration.general.visualizedFrameRefreshRate.getValue(), 1));
    if (pipeOutputFrameCounter.load() % rate == 0)
        for (int i = 0; i < engine->pipeGraphicsOutputs.size(); ++i)
            if (PipeGraphicsOutput* output = engine->pipeGraphicsOutputs.getElement(i))
                output->ensureCreatedAndRender(context);
    ++pipeOutputFrameCounter;
}

uint64_t RenderingService::getPipeOutputFrameCounter()
{
    return pipeOutputFrameCounter.load();
}

void RenderingService::renderGraphicsWindows(graphics::GraphicsContext& context, FrameInformation& frame)
{
    RenderingEngine* engine = getRenderingEngine();
    const auto& general = engine->configuration.general;
    const bool useImperfectClock = general.useImperfectClock.getValue();
    const bool clockAfterSwap = general.frameTimeMesurementAfterSwap.getValue();
    const int64_t flushStrategy = general.flushStrategy.getValue();
    graphics::NativeGraphicsContextManager* manager = host->getNativeContextManager();
    for (int i = 0; i < engine->graphicsWindows.size(); ++i)
    {
        graphics::GraphicsWindow* window = engine->graphicsWindows.getElement(i);
        graphics::NativeGraphicsContext* native = window != nullptr ? window->getNativeContext() : nullptr;
        if (native == nullptr)
            continue;
        const graphics::NativeGraphicsContextScope scope(manager, native);
        if (!scope.isMadeCurrent())
            continue;
        window->ensureCreatedAndRender(context);
        if (!manager->isRegisteredContext(native))
            continue;
        if (i == 0 && !clockAfterSwap)
            frame.update(useImperfectClock);
        if (flushStrategy == FlushStrategy::beforeSwap)
            context.flush();
        native->swapBuffers();
        if (flushStrategy == FlushStrategy::afterSwap)
            context.flush();
        if (i == 0 && clockAfterSwap)
            frame.update(useImperfectClock);
    }
}

bool RenderingService::stepOnce()
{
    const bool wentOn = step();
    if (wentOn)
        idle();
    return wentOn;
}

bool RenderingService::handleWithServiceServer(qix::Object* object)
{
    KavelServiceServer* server = serviceServer.get();
    const auto* message = qix::Object::castTo<qix::Message>(object);
    return server != nullptr && message != nullptr && server->sendMessage(*message);
}

bool RenderingService::sendToNetworkDevices(const qix::Object& message, const juce::String& serviceName)
{
    qix::StatePtr state(new qix::State());
    state->addVariable("service", qix::StatePtr(new qix::State(serviceName)));
    state->addVariable("message", message.exportToState(false));
    const juce::String text = state->toText();
    // A message too deep to write was reported and is not sent cut.
    if (text.isEmpty())
        return false;
    juce::MemoryBlock block(text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);

    bool allAccepted = true;
    if (RenderingEngine* engine = getRenderingEngine())
        for (int i = 0; i < engine->devices.size(); ++i)
            if (auto* device = dynamic_cast<NetworkDevice*>(engine->devices.getElement(i));
                device != nullptr && !device->isMuted())
                allAccepted = device->sendMessage(block) && allAccepted;
    return allAccepted;
}

void disableDesktopComposition()
{
    // The composition switch is a library of another desktop system; this
    // one has no such library, so there is nothing to turn off (and no
    // library is looked up by that name).
}

bool isRenderingServiceThread()
{
    return dynamic_cast<RenderingService*>(qix::getCurrentService()) != nullptr;
}

bool isCollectingHelpers()
{
    const auto* service = qix::cachedDynamicCast<RenderingService>(qix::getCurrentService());
    return service != nullptr && service->isCollectingHelpers();
}
} // namespace kavel
