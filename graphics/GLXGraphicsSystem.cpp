#include <graphics/GLGraphicsContext.h>
#include <graphics/GLXGraphicsSystem.h>

#include <graphics/GraphicsConfiguration.h>
#include <graphics/NativeGraphicsContext.h>
#include <graphics/X11GraphicsWindow.h>

#include <qix/core/ExecutionContext.h>

namespace graphics
{
GLXGraphicsSystem::GLXGraphicsSystem(const GraphicsContextConfiguration* configuration_, bool windowless_)
    : configuration(configuration_), windowless(windowless_)
{
}

GLXGraphicsSystem::~GLXGraphicsSystem()
{
    const juce::ScopedLock lock(managerLock);
    manager.reset();
}

int64_t GLXGraphicsSystem::getConfiguredPoolSize() const
{
    return configuration != nullptr ? static_cast<int64_t>(configuration->offscreenContextPoolSize.getValue()) : 0;
}

X11GraphicsWindow* GLXGraphicsSystem::createWindow()
{
    auto* window = new X11GraphicsWindow(*this);
    const juce::ScopedLock lock(mainWindowLock);
    if (mainWindow.load() == nullptr)
        mainWindow.store(window);
    return window;
}

std::unique_ptr<GLGraphicsContext>
GLXGraphicsSystem::createGraphicsContext(qix::ExecutionContext& context,
                                         const GraphicsContextConfiguration* contextConfiguration,
                                         const ShaderInterface& shaderInterface)
{
    auto graphicsContext = std::make_unique<GLGraphicsContext>(this, contextConfiguration, shaderInterface);
    if (!graphicsContext->initialize(context))
        return nullptr;
    return graphicsContext;
}

NativeGraphicsContextManager* GLXGraphicsSystem::getNativeContextManager()
{
    return getGLXNativeContextManager();
}

GLXNativeGraphicsContextManager* GLXGraphicsSystem::getGLXNativeContextManager()
{
    const juce::ScopedLock lock(managerLock);
    if (manager == nullptr)
    {
        manager = std::make_unique<GLXNativeGraphicsContextManager>(this);
        qix::ExecutionContext& context = qix::getCurrentExecutionContext();
        {
            // GLEW itself is initialised with the first context made current.
            qix::ExecutionContextScope scope(context, "Initialize Glew");
        }
        if (!windowless)
            manager->createMainAndOffscreenContexts(context);
    }
    return manager.get();
}

void GLXGraphicsSystem::forgetWindow(X11GraphicsWindow* window)
{
    const juce::ScopedLock lock(mainWindowLock);
    X11GraphicsWindow* expected = window;
    mainWindow.compare_exchange_strong(expected, nullptr);
}
} // namespace graphics
