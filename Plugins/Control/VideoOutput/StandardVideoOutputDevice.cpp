#include <Plugins/Control/VideoOutput/StandardVideoOutputDevice.h>

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/EngineConfiguration.h>

#include <graphics/GraphicsOutput.h>

#include <qix/core/ObjectImporter.h>
#include <qix/core/ScopedAssignment.h>
#include <qix/runtime/Service.h>
#include <qix/state/ObjectSpace.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace kavel
{
namespace
{
bool isOnUserInterfaceThread()
{
    const qix::Service* service = qix::getCurrentService();
    return service != nullptr && service->getName() == "userinterface";
}
} // namespace

juce::String StandardVideoOutputDeviceIdentifier::toString() const
{
    return graphicsWindow.getValue() + " " + juce::String(outputIndex.getValue());
}

std::vector<VideoMonitorArea> getVideoMonitorAreas()
{
    std::vector<VideoMonitorArea> areas;
    for (const juce::Displays::Display& display : juce::Desktop::getInstance().getDisplays().displays)
    {
        const juce::Rectangle<int> area = display.totalArea;
        if (area.getWidth() > 0 && area.getHeight() > 0)
            areas.push_back({area.getX(), area.getY(), area.getWidth(), area.getHeight()});
    }
    return areas;
}

juce::String makeVideoMonitorChoiceText(int index, const VideoMonitorArea& area)
{
    return "Fit to monitor " + juce::String(index + 1) + ": " + juce::String(area.x) + " " + juce::String(area.y) + " "
           + juce::String(area.width) + " " + juce::String(area.height);
}

void VideoMonitorChoice::getChoices(juce::StringArray& choices) const
{
    choices.clear();
    choices.add(customSizeAndPosition);
    const std::vector<VideoMonitorArea> areas = getVideoMonitorAreas();
    for (size_t i = 0; i < areas.size(); ++i)
        choices.add(makeVideoMonitorChoiceText(static_cast<int>(i), areas[i]));
}

StandardVideoOutputDevice::StandardVideoOutputDevice() = default;

StandardVideoOutputDevice::StandardVideoOutputDevice(graphics::GraphicsContext* context,
                                                     const DeviceIdentifier& deviceIdentifier)
    : VideoOutputDevice(context, deviceIdentifier)
{
}

bool StandardVideoOutputDevice::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "bounds")
    {
        qix::PixelRectangle bounds;
        if (importer.importVariable(name, bounds))
        {
            position.x.setValue(bounds.position.x.getValue());
            position.y.setValue(bounds.position.y.getValue());
            resolution.setSize(bounds.size, true);
            clampPosition();
        }
        return true;
    }
    const bool loaded = VideoOutputDevice::loadVariable(importer, name);
    if (loaded && name == "position")
        clampPosition();
    return loaded;
}

void StandardVideoOutputDevice::clampPosition()
{
    for (qix::Integer* coordinate : {&position.x, &position.y})
        coordinate->setValue(std::clamp(coordinate->getValue(), -maxCoordinate, maxCoordinate));
}

void StandardVideoOutputDevice::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &position)
        clampPosition();
    if ((variable == &monitor || variable == &position || variable == &resolution) && !hasFlag(BeingAssigned)
        && isOnUserInterfaceThread())
    {
        const qix::ScopedAssignment assigning(*this);
        if (variable == &monitor)
            followMonitorChoice();
        else
            followPlacement();
    }
    VideoOutputDevice::variableChanged(variable, origin);
}

void StandardVideoOutputDevice::followMonitorChoice()
{
    const std::vector<VideoMonitorArea> areas = getVideoMonitorAreas();
    for (size_t i = 0; i < areas.size(); ++i)
        if (makeVideoMonitorChoiceText(static_cast<int>(i), areas[i]) == monitor.getValue())
        {
            const VideoMonitorArea& area = areas[i];
            if (area.width <= 0 || area.height <= 0)
                return;
            position.x.setValue(area.x);
            position.y.setValue(area.y);
            clampPosition();
            resolution.setSize(area.width, area.height, true);
            return;
        }
}

void StandardVideoOutputDevice::followPlacement()
{
    const VideoMonitorArea placement{position.x.getValue(), position.y.getValue(), resolution.width.getValue(),
                                     resolution.height.getValue()};
    const std::vector<VideoMonitorArea> areas = getVideoMonitorAreas();
    juce::String chosen = VideoMonitorChoice::customSizeAndPosition;
    for (size_t i = 0; i < areas.size(); ++i)
        if (areas[i] == placement)
        {
            chosen = makeVideoMonitorChoiceText(static_cast<int>(i), areas[i]);
            break;
        }
    monitor.setValue(chosen);
}

void StandardVideoOutputDevice::present(GraphicsRenderer& renderer, Texture& texture)
{
    Engine* engine = findEngine(this);
    const auto* windowIdentifier = dynamic_cast<const StandardVideoOutputDeviceIdentifier*>(identifier.get());
    if (engine == nullptr || windowIdentifier == nullptr)
        return;
    const graphics::GraphicsWindowConfiguration* window =
        engine->configuration.findGraphicsWindowByName(windowIdentifier->graphicsWindow.getValue());
    if (window == nullptr)
        return;
    const qix::PixelRectangle& bounds = window->bounds;
    const glm::vec2 offset(static_cast<float>(position.x.getValue() - bounds.position.x.getValue()),
                           static_cast<float>(position.y.getValue() - bounds.position.y.getValue()));
    const glm::vec2 windowSize(static_cast<float>(bounds.size.width.getValue()),
                               static_cast<float>(bounds.size.height.getValue()));
    drawTextureInWindow(renderer, &texture, offset, getResolution(), windowSize, level.getValue());
}

bool StandardVideoOutputDeviceFactory::initialize(RenderingEngine* engine, juce::String& message)
{
    DeviceFactory::initialize(engine, message);
    graphicsContext = graphics::getGraphicsContext();
    return true;
}

qix::Ref<Device> StandardVideoOutputDeviceFactory::createDevice(const DeviceIdentifier& deviceIdentifier)
{
    qix::Class* deviceClass = StandardVideoOutputDevice::getStaticClass();
    if (deviceClass == nullptr)
        return {};
    // Made by its class, so that the declared defaults apply to every member.
    qix::ObjectSpace* space = getObjectSpace();
    qix::Ref<qix::Object> made(space != nullptr ? space->createInstance(deviceClass, nullptr)
                                                : deviceClass->createObject(nullptr));
    qix::Ref<StandardVideoOutputDevice> device(dynamic_cast<StandardVideoOutputDevice*>(made.get()));
    if (!device)
        return {};
    device->setDeviceGraphicsContext(graphicsContext);
    device->identifier.set(dynamic_cast<DeviceIdentifier*>(deviceIdentifier.clone()), false);
    return qix::Ref<Device>(device.get());
}

qix::Ref<DeviceIdentifier>
StandardVideoOutputDeviceFactory::createDefaultDeviceIdentifier(const EngineConfiguration& configuration) const
{
    const qix::Ref<DeviceIdentifier> created = DeviceFactory::createDefaultDeviceIdentifier();
    auto* made = dynamic_cast<StandardVideoOutputDeviceIdentifier*>(created.get());
    if (made == nullptr)
        return {};
    made->factory.setValue(getName(), false);
    int holdingIdentifier = 0;
    for (qix::Object* element : configuration.additionalVideoOutputs.getElements())
        if (const auto* output = dynamic_cast<const DeviceConfiguration*>(element);
            output != nullptr && output->deviceIdentifier.get() != nullptr)
            ++holdingIdentifier;
    made->outputIndex.setValue(1 + holdingIdentifier, false);
    if (!configuration.graphicsWindows.isEmpty())
        if (const auto* window = dynamic_cast<const qix::NameableObject*>(configuration.graphicsWindows.getElement(0)))
            made->graphicsWindow.setValue(window->getName(), false);
    return created;
}
} // namespace kavel
