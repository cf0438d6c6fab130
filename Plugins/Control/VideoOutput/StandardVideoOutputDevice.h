#pragma once

#include <KavelSDK/Device/DeviceChoices.h>
#include <KavelSDK/Device/DeviceFactory.h>
#include <KavelSDK/Device/VideoOutputDevice.h>

#include <qix/values/Integer.h>
#include <qix/values/PixelGeometry.h>
#include <qix/values/Real.h>

#include <vector>

namespace graphics
{
class GraphicsContext;
}

namespace kavel
{
class EngineConfiguration;

// A graphics window, by its configured name, and the number of the output
// inside it: "Window 1".
class StandardVideoOutputDeviceIdentifier : public DeviceIdentifier
{
public:
    StandardVideoOutputDeviceIdentifier() = default;

    GraphicsWindowChoice graphicsWindow;
    qix::StrictlyPositiveInteger outputIndex{1};

    juce::String toString() const override;

    QIX_CLASS(StandardVideoOutputDeviceIdentifier, DeviceIdentifier,
              .members = {{QIX_MEMBER(graphicsWindow)}, {QIX_MEMBER(outputIndex), .attributes = {{"default", "1"}}}})
};

// A display of the desktop, as the monitor choices list it.
struct VideoMonitorArea
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const VideoMonitorArea&) const = default;
};

// The desktop's displays with a positive size, whole areas, in the
// framework's order.
std::vector<VideoMonitorArea> getVideoMonitorAreas();
// "Fit to monitor 1: 0 0 1920 1080" for the first display.
juce::String makeVideoMonitorChoiceText(int index, const VideoMonitorArea& area);

// "Custom size and position", or a display the output is fitted to.
class VideoMonitorChoice : public qix::ConfigurableString
{
public:
    static constexpr const char* customSizeAndPosition = "Custom size and position";

    VideoMonitorChoice() : ConfigurableString(customSizeAndPosition) {}

    void getChoices(juce::StringArray& choices) const override;

    QIX_CLASS(VideoMonitorChoice, ConfigurableString)
};

// An output drawn into one of the engine's graphics windows: placed at a
// pixel position inside the window, sized by its resolution, optionally
// fitted to a monitor, and drawn with an opacity.
class StandardVideoOutputDevice : public VideoOutputDevice
{
public:
    static constexpr int maxCoordinate = 16384;

    StandardVideoOutputDevice();
    StandardVideoOutputDevice(graphics::GraphicsContext* context, const DeviceIdentifier& deviceIdentifier);

    qix::PixelPoint position;
    VideoMonitorChoice monitor;
    qix::Percentage level{1.0};

    // A former "bounds" rectangle loads as the position and the resolution.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    // Keeps the position in range and, on the user interface's thread,
    // the monitor choice in step with the position and the resolution.
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool isTransactionUnit() const override { return true; }

    void present(GraphicsRenderer& renderer, Texture& texture) override;

    QIX_CLASS(StandardVideoOutputDevice, VideoOutputDevice,
              .members = {{QIX_MEMBER(position), .attributes = {{"default", "{x=0, y=0}"}}},
                          {QIX_MEMBER(monitor), .attributes = {{"default", "\"Custom size and position\""}}},
                          {QIX_MEMBER(level), .attributes = {{"default", "1.0"}}}})

private:
    void clampPosition();
    void followMonitorChoice();
    void followPlacement();
};

// Makes the standard outputs, on the graphics context of the program that
// initialised it.
class StandardVideoOutputDeviceFactory : public DeviceFactory
{
public:
    bool initialize(RenderingEngine* engine, juce::String& message) override;
    // Any identifier class.
    qix::Ref<Device> createDevice(const DeviceIdentifier& deviceIdentifier) override;
    bool hasDeviceList() const override { return false; }
    using DeviceFactory::createDefaultDeviceIdentifier;
    // The first configured window, and the output number after the
    // additional outputs that hold an identifier.
    qix::Ref<DeviceIdentifier> createDefaultDeviceIdentifier(const EngineConfiguration& configuration) const override;

    graphics::GraphicsContext* getRememberedGraphicsContext() const noexcept { return graphicsContext; }

    QIX_CLASS(StandardVideoOutputDeviceFactory, DeviceFactory,
              .attributes = {{"creatableInteractively", "False"},
                             {"deviceBaseClass", "VideoOutputDevice"},
                             {"deviceClass", "StandardVideoOutputDevice"},
                             {"deviceIdentifierClass", "StandardVideoOutputDeviceIdentifier"}})

private:
    graphics::GraphicsContext* graphicsContext = nullptr;
};
} // namespace kavel
