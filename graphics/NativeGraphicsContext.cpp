#include <graphics/NativeGraphicsContext.h>

#include <graphics/GLDebugOutput.h>
#include <graphics/GLXGraphicsSystem.h>
#include <graphics/GraphicsEnumerations.h>
#include <graphics/X11GraphicsWindow.h>

#include <platform/PrivateFiles.h>

#include <qix/core/ExecutionContext.h>
#include <qix/runtime/Program.h>
#include <qix/core/ThreadId.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace graphics
{
bool initializeGlewOnce(); // GLEWInitialization.cpp: the one file that includes GLEW's header

namespace glx = platform::glx;

namespace
{
int32_t intervalFromSwapInterval(int swapInterval)
{
    if (swapInterval > 0)
        return VerticalSynchronizationInterval::active;
    if (swapInterval < 0)
        return VerticalSynchronizationInterval::adaptive;
    return VerticalSynchronizationInterval::none;
}

void appendMakeCurrentError(glx::DrawableHandle drawable, glx::ContextHandle context, int errorCode)
{
    const juce::File file = getMakeCurrentDiagnosticFile();
    if (file == juce::File())
        return;
    const std::string line = "glXMakeContextCurrent(" + std::to_string(drawable) + ", "
                             + std::to_string(reinterpret_cast<uintptr_t>(context))
                             + ") error: " + std::to_string(errorCode) + "\r\n";
    platform::appendToPrivateFile(file.getFullPathName().toStdString(), line);
}
} // namespace

NativeGraphicsContext::NativeGraphicsContext(GLNativeGraphicsContextManager* manager_) : manager(manager_)
{
    if (manager != nullptr)
        manager->registerContext(this);
}

NativeGraphicsContext::~NativeGraphicsContext()
{
    if (manager != nullptr)
        manager->unregisterContext(this);
}

bool fillFunctionTableFromCurrentContext(GLFunctions& table)
{
    if (glx::getCurrentContext() == nullptr || !initializeGlewOnce())
        return false;
    GLEntryPoints entries;
    fillGLEntryPointsFromGlew(entries);
    entries.isWindowSystemSupported = &glx::isCurrentExtensionSupported;
    entries.setSwapInterval = &glx::setCurrentSwapInterval;
    entries.getSwapInterval = &glx::getCurrentSwapInterval;
    entries.getVideoMemoryMegabytes = &glx::getCurrentVideoMemoryMegabytes;
    table.setEntryPoints(entries);
    return true;
}

juce::File getMakeCurrentDiagnosticFile()
{
    qix::Program* program = qix::getProgram();
    if (program == nullptr)
        return {};
    return program->getDataDirectory("diagnostics").getChildFile("glXMakeContextCurrentError.txt");
}

bool makeContextCurrent(const glx::Display& display, glx::DrawableHandle drawable, glx::ContextHandle context)
{
    int errorCode = 0;
    if (glx::makeCurrent(display, drawable, context, &errorCode))
        return true;
    appendMakeCurrentError(drawable, context, errorCode);
    return false;
}

glx::ContextHandle createGLContext(GLFunctions& table, const glx::Display& display, glx::FramebufferConfigHandle config,
                                   glx::DrawableHandle drawable, glx::ContextHandle share, bool debug,
                                   bool compatibilityProfile, bool forwardCompatible)
{
    if (share == nullptr || config == nullptr || drawable == 0)
        return nullptr;
    glx::ContextRequest plainRequest;
    plainRequest.plain = true;
    glx::ContextHandle plain = glx::createContext(display, config, share, plainRequest);
    if (plain == nullptr)
        return nullptr;

    // The entry points and answers are read with the plain context current;
    // whatever the thread had current before comes back afterwards.
    const glx::CurrentContext previous = glx::saveCurrentContext();
    if (!makeContextCurrent(display, drawable, plain))
    {
        glx::restoreCurrentContext(previous, display);
        glx::destroyContext(display, plain);
        return nullptr;
    }
    const bool filled = fillFunctionTableFromCurrentContext(table);
    // Asked now, while a context is current; the table keeps the answers.
    const bool versioned = filled && table.hasCreateContext();
    const bool debugOutput = filled && table.hasDebugOutput();
    if (filled)
        table.drainErrors();
    glx::restoreCurrentContext(previous, display);
    if (!filled)
    {
        glx::destroyContext(display, plain);
        return nullptr;
    }
    if (!versioned)
        return plain;

    glx::ContextRequest request;
    request.compatibilityProfile = compatibilityProfile;
    request.forwardCompatible = forwardCompatible;
    request.debug = debug && debugOutput;
    glx::ContextHandle context = glx::createContext(display, config, share, request);
    glx::destroyContext(display, plain);
    return context;
}

// Window contexts.

GLXNativeGraphicsContext::GLXNativeGraphicsContext(GLNativeGraphicsContextManager* manager_,
                                                   const glx::Display& display_)
    : NativeGraphicsContext(manager_), display(display_)
{
}

GLXNativeGraphicsContext::~GLXNativeGraphicsContext()
{
    releaseContext();
}

void GLXNativeGraphicsContext::releaseContext()
{
    if (context == nullptr)
        return;
    if (glx::getCurrentContext() == context)
        glx::makeCurrent(display, 0, nullptr);
    glx::destroyContext(display, context);
    context = nullptr;
}

bool GLXNativeGraphicsContext::makeCurrent()
{
    if (context == nullptr || window == 0)
        return false;
    if (!makeContextCurrent(display, window, context))
        return false;
    if (debug)
        enableDebugOutput(functions);
    return true;
}

void GLXNativeGraphicsContext::doneCurrent()
{
    if (debug && glx::getCurrentContext() == context && context != nullptr)
        disableDebugOutput(functions);
    makeContextCurrent(display, 0, nullptr);
}

void GLXNativeGraphicsContext::swapBuffers()
{
    glx::swapBuffers(display, window);
}

bool GLXNativeGraphicsContext::setVerticalSynchronization(int32_t interval)
{
    int swapInterval = 0;
    switch (interval)
    {
        case VerticalSynchronizationInterval::active: swapInterval = 1; break;
        case VerticalSynchronizationInterval::adaptive: swapInterval = -1; break;
        case VerticalSynchronizationInterval::none: swapInterval = 0; break;
        default: return false;
    }
    if (functions.getSwapInterval() == swapInterval)
        return true;
    return functions.setSwapInterval(swapInterval);
}

int32_t GLXNativeGraphicsContext::getVerticalSynchronization()
{
    return intervalFromSwapInterval(functions.getSwapInterval());
}

// Offscreen contexts.

GLXOffscreenNativeGraphicsContext::GLXOffscreenNativeGraphicsContext(GLNativeGraphicsContextManager* manager_,
                                                                     GLXGraphicsSystem& system_)
    : NativeGraphicsContext(manager_), system(system_)
{
}

GLXOffscreenNativeGraphicsContext::~GLXOffscreenNativeGraphicsContext()
{
    releaseContext();
}

bool GLXOffscreenNativeGraphicsContext::create(glx::FramebufferConfigHandle config, glx::ContextHandle share,
                                               bool debug_, bool compatibilityProfile, bool forwardCompatible)
{
    debug = debug_;
    pbuffer = glx::createPbuffer(system.getDisplay(), config, 1, 1);
    if (pbuffer == 0)
        return false;
    context = createGLContext(functions, system.getDisplay(), config, pbuffer, share, debug, compatibilityProfile,
                              forwardCompatible);
    if (context != nullptr)
        return true;
    glx::destroyPbuffer(system.getDisplay(), pbuffer);
    pbuffer = 0;
    return false;
}

void GLXOffscreenNativeGraphicsContext::releaseContext()
{
    if (context != nullptr)
    {
        if (glx::getCurrentContext() == context)
            glx::makeCurrent(system.getDisplay(), 0, nullptr);
        glx::destroyContext(system.getDisplay(), context);
        context = nullptr;
    }
    if (pbuffer != 0)
    {
        glx::destroyPbuffer(system.getDisplay(), pbuffer);
        pbuffer = 0;
    }
}

bool GLXOffscreenNativeGraphicsContext::makeCurrent()
{
    if (context == nullptr)
        return false;
    X11GraphicsWindow* mainWindow = system.getMainWindow();
    if (mainWindow == nullptr || mainWindow->getNativeWindowHandle() == 0)
        return false;
    lock.enter();
    if (!makeContextCurrent(system.getDisplay(), pbuffer, context))
    {
        lock.exit();
        return false;
    }
    if (debug)
        enableDebugOutput(functions);
    return true;
}

void GLXOffscreenNativeGraphicsContext::doneCurrent()
{
    if (debug && context != nullptr && glx::getCurrentContext() == context)
        disableDebugOutput(functions);
    makeContextCurrent(system.getDisplay(), 0, nullptr);
    lock.exit();
}

int32_t GLXOffscreenNativeGraphicsContext::getVerticalSynchronization()
{
    return VerticalSynchronizationInterval::none;
}

// Reference contexts.

GLXReferenceNativeGraphicsContext::GLXReferenceNativeGraphicsContext(GLNativeGraphicsContextManager* manager_)
    : NativeGraphicsContext(manager_), context(glx::getCurrentContext())
{
}

int32_t GLXReferenceNativeGraphicsContext::getVerticalSynchronization()
{
    return VerticalSynchronizationInterval::none;
}

// The manager's tables.

GLNativeGraphicsContextManager::GLNativeGraphicsContextManager(GLXGraphicsSystem* system_) : system(system_)
{
}

namespace
{
// Moves on, under a manager's lock, whenever any manager's record of the
// current contexts changes or a manager goes; never 0.
std::atomic<uint64_t> currentRecordsVersion{1};

// The calling thread's last answer of getCurrentContext and the version of
// the records it was read from.
struct CurrentContextAnswer
{
    const void* manager = nullptr;
    uint64_t version = 0;
    NativeGraphicsContext* context = nullptr;
};
thread_local CurrentContextAnswer lastCurrentContextAnswer;
} // namespace

GLNativeGraphicsContextManager::~GLNativeGraphicsContextManager()
{
    // Another manager made later at the same address must not inherit the
    // threads' answers.
    std::unique_lock lock(currentLock);
    currentRecordsVersion.fetch_add(1, std::memory_order_acq_rel);
}

void GLNativeGraphicsContextManager::setCurrentContext(NativeGraphicsContext* context)
{
    const uint64_t thread = qix::getCurrentThreadId();
    std::unique_lock lock(currentLock);
    currentRecordsVersion.fetch_add(1, std::memory_order_acq_rel);
    auto found = std::find_if(currentContexts.begin(), currentContexts.end(),
                              [thread](const auto& pair) { return pair.first == thread; });
    if (found == currentContexts.end())
        currentContexts.emplace_back(thread, context);
    else if (context != nullptr)
        found->second = context;
    else
        currentContexts.erase(found);
}

NativeGraphicsContext* GLNativeGraphicsContextManager::getCurrentContext()
{
    CurrentContextAnswer& last = lastCurrentContextAnswer;
    if (last.manager == this && last.version == currentRecordsVersion.load(std::memory_order_acquire))
        return last.context;
    const uint64_t thread = qix::getCurrentThreadId();
    std::shared_lock lock(currentLock);
    NativeGraphicsContext* answer = nullptr;
    for (const auto& [owner, context] : currentContexts)
        if (owner == thread)
        {
            answer = context;
            break;
        }
    last = {this, currentRecordsVersion.load(std::memory_order_acquire), answer};
    return answer;
}

uint64_t GLNativeGraphicsContextManager::findThreadOfContext(NativeGraphicsContext* context)
{
    std::shared_lock lock(currentLock);
    for (const auto& [owner, current] : currentContexts)
        if (current == context)
            return owner;
    return 0;
}

bool GLNativeGraphicsContextManager::isRegisteredContext(NativeGraphicsContext* context)
{
    const juce::ScopedLock lock(registryLock);
    return std::find(registry.begin(), registry.end(), context) != registry.end();
}

void GLNativeGraphicsContextManager::registerContext(NativeGraphicsContext* context)
{
    const juce::ScopedLock lock(registryLock);
    registry.push_back(context);
}

void GLNativeGraphicsContextManager::unregisterContext(NativeGraphicsContext* context)
{
    const juce::ScopedLock lock(registryLock);
    auto found = std::find(registry.begin(), registry.end(), context);
    if (found != registry.end())
        registry.erase(found);
}

// The GLX manager.

GLXNativeGraphicsContextManager::GLXNativeGraphicsContextManager(GLXGraphicsSystem* system_)
    : GLNativeGraphicsContextManager(system_)
{
}

GLXNativeGraphicsContextManager::~GLXNativeGraphicsContextManager()
{
    destroyContexts();
}

glx::ContextHandle GLXNativeGraphicsContextManager::lockMainContext()
{
    mainContextLock.enter();
    return mainContext;
}

bool GLXNativeGraphicsContextManager::unlockMainContext()
{
    mainContextLock.exit();
    return true;
}

NativeGraphicsContext* GLXNativeGraphicsContextManager::createReferenceContext()
{
    auto* context = new GLXReferenceNativeGraphicsContext(this);
    if (fillFunctionTableFromCurrentContext(context->getGLFunctions()))
        context->getGLFunctions().drainErrors();
    return context;
}

bool GLXNativeGraphicsContextManager::hasOffscreenContexts()
{
    const juce::ScopedLock lock(poolLock);
    return poolSize != 0;
}

NativeGraphicsContext* GLXNativeGraphicsContextManager::getNextOffscreenContext()
{
    const juce::ScopedLock lock(poolLock);
    // While the contexts are made again the pool is empty: no context then.
    if (poolSize == 0 || pool.empty())
        return nullptr;
    const uint32_t previous = counter.fetch_add(1);
    return pool[(static_cast<uint64_t>(previous) + 1) % pool.size()].get();
}

size_t GLXNativeGraphicsContextManager::getPoolLength()
{
    const juce::ScopedLock lock(poolLock);
    return pool.size();
}

NativeGraphicsContext* GLXNativeGraphicsContextManager::getPoolEntry(size_t index)
{
    const juce::ScopedLock lock(poolLock);
    return index < pool.size() ? pool[index].get() : nullptr;
}

NativeGraphicsContext* GLXNativeGraphicsContextManager::createOffscreenContext()
{
    const juce::ScopedLock lock(mainContextLock);
    X11GraphicsWindow* mainWindow = system->getMainWindow();
    if (mainContext == nullptr || mainWindow == nullptr || mainWindow->getNativeWindowHandle() == 0)
        return nullptr;
    const auto& parameters = mainWindow->configuration.graphicsDeviceParameters;
    auto context = std::make_unique<GLXOffscreenNativeGraphicsContext>(this, *system);
    if (!context->create(mainWindow->getFramebufferConfig(), mainContext, parameters.debugContext.getValue(),
                         parameters.compatibiltyProfile.getValue(), parameters.forwardCompatibleProfile.getValue()))
        return nullptr;
    return context.release();
}

bool GLXNativeGraphicsContextManager::destroyOffscreenContext(NativeGraphicsContext* context)
{
    auto* offscreen = dynamic_cast<GLXOffscreenNativeGraphicsContext*>(context);
    if (offscreen == nullptr)
        return false;
    {
        // Waits for a thread that has it current; the lock is left before the
        // object that holds it goes.
        const juce::ScopedLock lock(offscreen->getLock());
        offscreen->releaseContext();
    }
    delete offscreen;
    return true;
}

void GLXNativeGraphicsContextManager::createMainAndOffscreenContexts(qix::ExecutionContext&)
{
    X11GraphicsWindow* mainWindow = system->getMainWindow();
    const int64_t size = system->getConfiguredPoolSize();
    if (mainWindow == nullptr || mainWindow->getNativeWindowHandle() == 0)
        return;
    const auto& parameters = mainWindow->configuration.graphicsDeviceParameters;
    const glx::FramebufferConfigHandle config = mainWindow->getFramebufferConfig();

    const juce::ScopedLock lock(mainContextLock);
    // Never made current: it only anchors the objects every context shares.
    glx::ContextRequest plainRequest;
    plainRequest.plain = true;
    mainContext = glx::createContext(system->getDisplay(), config, nullptr, plainRequest);
    std::vector<std::unique_ptr<GLXOffscreenNativeGraphicsContext>> made;
    for (int64_t i = 0; i < size; ++i)
    {
        auto context = std::make_unique<GLXOffscreenNativeGraphicsContext>(this, *system);
        if (mainContext != nullptr
            && context->create(config, mainContext, parameters.debugContext.getValue(),
                               parameters.compatibiltyProfile.getValue(),
                               parameters.forwardCompatibleProfile.getValue()))
            made.push_back(std::move(context));
        else
            made.push_back(nullptr);
    }
    const juce::ScopedLock poolScope(poolLock);
    pool = std::move(made);
    poolSize = size;
}

void GLXNativeGraphicsContextManager::destroyContexts()
{
    std::vector<std::unique_ptr<GLXOffscreenNativeGraphicsContext>> taken;
    {
        const juce::ScopedLock lock(poolLock);
        taken.swap(pool);
    }
    for (auto& entry : taken)
    {
        if (entry == nullptr)
            continue;
        {
            const juce::ScopedLock entryLock(entry->getLock());
            entry->releaseContext();
        }
        entry.reset();
    }
    const juce::ScopedLock lock(mainContextLock);
    if (mainContext != nullptr)
        glx::destroyContext(system->getDisplay(), mainContext);
    mainContext = nullptr;
}

void GLXNativeGraphicsContextManager::recreateContexts(qix::ExecutionContext& context)
{
    destroyContexts();
    createMainAndOffscreenContexts(context);
}

// The scope.

NativeGraphicsContextScope::NativeGraphicsContextScope(NativeGraphicsContextManager* manager_,
                                                       NativeGraphicsContext* target_)
    : manager(manager_), target(target_)
{
    if (target == nullptr || manager == nullptr)
    {
        madeCurrent = alreadyCurrent = true;
        return;
    }
    previous = manager->getCurrentContext();
    if (target == previous)
    {
        madeCurrent = alreadyCurrent = true;
        return;
    }
    if (previous != nullptr)
        previous->doneCurrent();
    madeCurrent = target->makeCurrent();
    if (madeCurrent)
        manager->setCurrentContext(target);
    else
        restorePrevious();
}

NativeGraphicsContextScope::~NativeGraphicsContextScope()
{
    if (alreadyCurrent)
        return;
    if (madeCurrent && manager->isRegisteredContext(target))
        target->doneCurrent();
    restorePrevious();
}

void NativeGraphicsContextScope::restorePrevious()
{
    if (previous != nullptr && manager->isRegisteredContext(previous))
    {
        previous->makeCurrent();
        manager->setCurrentContext(previous);
    }
    else
    {
        manager->setCurrentContext(nullptr);
    }
}
} // namespace graphics
