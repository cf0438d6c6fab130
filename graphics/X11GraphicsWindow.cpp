#include <graphics/X11GraphicsWindow.h>

#include <graphics/GLXGraphicsSystem.h>
#include <graphics/NativeGraphicsContext.h>

#include <platform/Process.h>

#include <qix/core/ExecutionContext.h>
#include <qix/containers/MemoryBlockDescription.h>
#include <qix/values/Trigger.h>

#include <algorithm>
#include <cstdint>

namespace graphics
{
namespace glx = platform::glx;

namespace
{
// The pointer is checked as often as a 20 ms timer would.
constexpr uint32_t pointerCheckMilliseconds = 20;
constexpr int pointerEjectMargin = 20;

// A side of a window as the X server takes it: at least one pixel, and no
// more than its protocol's 16 bits hold (a negative side is no huge one).
unsigned int windowSide(int64_t side)
{
    return static_cast<unsigned int>(std::clamp<int64_t>(side, 1, 65535));
}

bool isPartOf(const qix::Object* object, const qix::Object* ancestor)
{
    for (; object != nullptr; object = object->getOwner())
        if (object == ancestor)
            return true;
    return false;
}
} // namespace

X11GraphicsWindow::X11GraphicsWindow(GLXGraphicsSystem& system_) : system(system_)
{
}

X11GraphicsWindow::~X11GraphicsWindow()
{
    if (window != 0)
        destroy(qix::getCurrentExecutionContext());
    system.forgetWindow(this);
}

NativeGraphicsContext* X11GraphicsWindow::getNativeContext() const
{
    return nativeContext.get();
}

bool X11GraphicsWindow::isMainWindow() const
{
    return system.getMainWindow() == this;
}

glx::DrawableHandle X11GraphicsWindow::createNativeWindow(qix::ExecutionContext& context)
{
    glx::WindowRequest request;
    int32_t x = 0, y = 0;
    uint64_t width = 0, height = 0;
    if (configuration.graphicsCard.getChosenOutputArea(x, y, width, height))
    {
        // Born on the chosen card's output, then moved to its bounds.
        request.x = x;
        request.y = y;
        request.width = request.height = 1;
    }
    else
    {
        request.x = static_cast<int>(configuration.bounds.position.x.getValue());
        request.y = static_cast<int>(configuration.bounds.position.y.getValue());
        request.width = windowSide(configuration.bounds.size.width.getValue());
        request.height = windowSide(configuration.bounds.size.height.getValue());
    }
    request.title = configuration.getName().toStdString();
    request.topMost = configuration.topMost.getValue();
    const glx::DrawableHandle created = glx::createWindow(system.getDisplay(), framebufferConfig, request);
    if (created == 0)
        context.error("Could not create window");
    return created;
}

void X11GraphicsWindow::placeWindow()
{
    glx::moveResizeWindow(system.getDisplay(), window, static_cast<int>(configuration.bounds.position.x.getValue()),
                          static_cast<int>(configuration.bounds.position.y.getValue()),
                          windowSide(configuration.bounds.size.width.getValue()),
                          windowSide(configuration.bounds.size.height.getValue()));
}

bool X11GraphicsWindow::create(qix::ExecutionContext& context)
{
    if (window != 0)
        return true;
    qix::ExecutionContextScope scope(context, "Create X11 OpenGL Window");
    const auto& parameters = configuration.graphicsDeviceParameters;
    if (!system.getDisplay().isOpen())
    {
        context.error("Could not create window");
        context.error("Cannot create a Window");
        return false;
    }
    framebufferConfig = glx::chooseFramebufferConfig(system.getDisplay(), makePixelFormatRequest(parameters));
    if (framebufferConfig == nullptr)
    {
        context.error("Cannot find a suitable pixel format");
        return false;
    }
    window = createNativeWindow(context);
    if (window == 0)
    {
        context.error("Cannot create a Window");
        return false;
    }
    if (configuration.enableOutput.getValue())
        glx::showWindow(system.getDisplay(), window);

    // The first window's manager makes the main context and the pool on
    // this window's configuration.
    GLXNativeGraphicsContextManager* manager = system.getGLXNativeContextManager();
    if (nativeContext == nullptr)
        nativeContext = std::make_unique<GLXNativeGraphicsContext>(manager, system.getDisplay());

    const glx::ContextHandle share = manager->lockMainContext();
    const bool debug = parameters.debugContext.getValue();
    if (debug)
        context.warning("Debug Graphics Context is On");
    nativeContext->setWindow(window);
    nativeContext->setDebug(debug);
    // Whatever was current on this thread is current again afterwards, so
    // the manager's record for the thread stays true.
    nativeContext->setContext(createGLContext(nativeContext->getGLFunctions(), system.getDisplay(), framebufferConfig,
                                              window, share, debug, parameters.compatibiltyProfile.getValue(),
                                              parameters.forwardCompatibleProfile.getValue()));
    if (nativeContext->getContext() == nullptr)
    {
        context.error("Cannot initialize GL context");
        nativeContext.reset();
        glx::destroyWindow(system.getDisplay(), window);
        window = 0;
        framebufferConfig = nullptr;
        manager->unlockMainContext();
        return false;
    }
    manager->unlockMainContext();

    pixelFormat = glx::describeFramebufferConfig(system.getDisplay(), framebufferConfig);
    placeWindow();
    if (configuration.ejectMouseCursor.getValue() && isMainWindow())
    {
        glx::hidePointer(system.getDisplay(), window);
        pointerHidden = true;
    }
    system.getDisplay().synchronize();
    return true;
}

void X11GraphicsWindow::destroy(qix::ExecutionContext& context)
{
    if (window == 0)
        return;
    qix::ExecutionContextScope scope(context, "Destroy X11 OpenGL Window");
    system.forgetWindow(this);
    if (nativeContext != nullptr)
        nativeContext->releaseContext();
    nativeContext.reset();
    glx::destroyWindow(system.getDisplay(), window);
    window = 0;
    framebufferConfig = nullptr;
    pixelFormat = {};
    pointerHidden = false;
}

void X11GraphicsWindow::renderFrame(GraphicsContext& context)
{
    if (nativeContext != nullptr
        && configuration.verticalSynchronization.getValue() != nativeContext->getVerticalSynchronization())
        nativeContext->setVerticalSynchronization(configuration.verticalSynchronization.getValue());
    GraphicsWindow::renderFrame(context);
    pumpEvents();
}

void X11GraphicsWindow::pumpEvents()
{
    if (window == 0)
        return;
    const glx::WindowEvents events = glx::pumpWindowEvents(system.getDisplay(), window);
    const bool ejecting = configuration.ejectMouseCursor.getValue() && isMainWindow();
    if (events.pointerMoved && ejecting && !pointerHidden)
    {
        glx::hidePointer(system.getDisplay(), window);
        pointerHidden = true;
    }
    if (events.displayChanged)
    {
        if (auto* restart =
                dynamic_cast<qix::Trigger*>(findAncestorVariable("shouldRestart", qix::Trigger::getStaticClass())))
            restart->trigger();
    }
    const uint32_t now = platform::getMillisecondCounter();
    if (now - lastPointerCheck >= pointerCheckMilliseconds)
    {
        lastPointerCheck = now;
        if (ejecting && configuration.enableOutput.getValue())
            glx::ejectPointer(system.getDisplay(), window, pointerEjectMargin);
    }
}

void X11GraphicsWindow::variableChanged(qix::Object* variable, qix::Object* origin)
{
    GraphicsWindow::variableChanged(variable, origin);
    if (variable != &configuration || window == 0)
        return;
    if (origin == &configuration.name)
    {
        glx::setWindowTitle(system.getDisplay(), window, configuration.getName().toStdString());
    }
    else if (isPartOf(origin, &configuration.bounds))
    {
        if (configuration.bounds.size.width.getValue() < 1)
            configuration.bounds.size.width.setValue(1, true);
        if (configuration.bounds.size.height.getValue() < 1)
            configuration.bounds.size.height.setValue(1, true);
        placeWindow();
    }
    else if (origin == &configuration.enableOutput)
    {
        if (configuration.enableOutput.getValue())
            glx::showWindow(system.getDisplay(), window);
        else
            glx::hideWindow(system.getDisplay(), window);
        if (!configuration.topMost.getValue() && configuration.enableOutput.getValue())
            glx::activateWindow(system.getDisplay(), window);
    }
}

void X11GraphicsWindow::describeMemory(qix::MemoryBlockDescription& description) const
{
    describeWindowMemory(description, configuration.getName(),
                         static_cast<int64_t>(configuration.bounds.size.width.getValue()),
                         static_cast<int64_t>(configuration.bounds.size.height.getValue()), pixelFormat);
}

void describeWindowMemory(qix::MemoryBlockDescription& description, const juce::String& name, int64_t width,
                          int64_t height, const glx::FramebufferDescription& format)
{
    description.identifier.setValue(name);
    description.addProperty("Width", juce::String(width));
    description.addProperty("Height", juce::String(height));
    description.addProperty("Multi sampling", juce::String(format.samples));
    description.addProperty("Color type", juce::String(format.redBits) + "_" + juce::String(format.greenBits) + "_"
                                              + juce::String(format.blueBits) + "_" + juce::String(format.alphaBits));
    const int64_t colorSize = (format.colorBits + 7) / 8;
    const bool doubleBuffered = format.doubleBuffer != 0;
    const bool stereo = format.stereo != 0;
    juce::StringArray colorBuffers;
    if (doubleBuffered && stereo)
        colorBuffers = {"Front Left Buffer", "Front Right Buffer", "Back Left Buffer", "Back Right Buffer"};
    else if (doubleBuffered)
        colorBuffers = {"Front Buffer", "Back Buffer"};
    else if (stereo)
        colorBuffers = {"Front Left Buffer", "Front Right Buffer"};
    else
        colorBuffers = {"Front Buffer"};
    for (const auto& buffer : colorBuffers)
        description.addChild(describeBufferMemory(buffer, width, height, 0, colorSize));
    if (format.samples != 0)
        description.addChild(describeBufferMemory("Multisample Buffer", width, height, format.samples, colorSize));
    if (format.depthBits / 8 != 0)
        description.addChild(describeBufferMemory("Depth Buffer", width, height, format.samples, format.depthBits / 8));
    if (format.stencilBits / 8 != 0)
        description.addChild(
            describeBufferMemory("Stencil Buffer", width, height, format.samples, format.stencilBits / 8));
    for (int i = 1; i <= format.auxiliaryBuffers; ++i)
        description.addChild(describeBufferMemory("Aux. Buffer " + juce::String(i), width, height, 0, colorSize));
}
} // namespace graphics
