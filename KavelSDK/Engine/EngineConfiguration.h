#pragma once

#include <KavelSDK/Device/DeviceConfiguration.h>
#include <KavelSDK/Type/CanvasValue.h>

#include <graphics/GraphicsConfiguration.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/values/Enumeration.h>
#include <qix/values/Integer.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>
#include <qix/values/StringObject.h>

#include <vector>

namespace kavel
{
// The one point of a frame at which an extra flush of the graphics context
// is made.
class FlushStrategy : public qix::Enumeration
{
public:
    enum : int32_t
    {
        none = 0,
        beforeSwap = 1,
        afterSwap = 2,
        beforeGraphicsOutput = 3,
        afterGraphicsOutput = 4,
        beforePipelineRender = 5,
        afterPipelineRender = 6,
        beforeFrameBufferRender = 7,
        afterFrameBufferRender = 8
    };

    QIX_ENUMERATION(FlushStrategy, .elements = {{"none", none},
                                                {"beforeSwap", beforeSwap},
                                                {"afterSwap", afterSwap},
                                                {"beforeGraphicsOutput", beforeGraphicsOutput},
                                                {"afterGraphicsOutput", afterGraphicsOutput},
                                                {"beforePipelineRender", beforePipelineRender},
                                                {"afterPipelineRender", afterPipelineRender},
                                                {"beforeFrameBufferRender", beforeFrameBufferRender},
                                                {"afterFrameBufferRender", afterFrameBufferRender}})
};

// The engine's general settings: frame rate, flushing, on-air mode, the
// graphics context's settings and the like.
class EngineGeneralConfiguration : public qix::Object
{
public:
    qix::Boolean profile;
    qix::Boolean onAir;
    qix::Boolean disableAeroOnStartup;
    graphics::GraphicsContextConfiguration graphicsContextConfiguration;
    qix::Frequency requestedFrameRate{50.0};
    qix::StrictlyPositiveInteger visualizedFrameRefreshRate;
    qix::Boolean autoWindowGlobalBounds{true};
    qix::Boolean enableAutomaticPreviews{true};
    CanvasUnit currentCanvasUnit;
    qix::Boolean runServer;
    qix::StringObject nameInNetwork{"Kavel Server"};
    qix::Boolean disableEdidManagement{true};
    FlushStrategy flushStrategy;
    qix::Boolean frameTimeMesurementAfterSwap;
    qix::Boolean updateAfterRender;
    qix::Boolean useImperfectClock;

    // Profiling, the network server's settings and the display-management
    // switch are saved and loaded but not offered for editing.
    bool isVariableVisible(const qix::Object* variable) const override;

    QIX_CLASS(EngineGeneralConfiguration, Object,
              .members = {{QIX_MEMBER(profile)},
                          {QIX_MEMBER(onAir)},
                          {QIX_MEMBER(disableAeroOnStartup), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(graphicsContextConfiguration)},
                          {QIX_MEMBER(requestedFrameRate), .attributes = {{"default", "50"}}},
                          {QIX_MEMBER(visualizedFrameRefreshRate)},
                          {QIX_MEMBER(autoWindowGlobalBounds), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(enableAutomaticPreviews), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(currentCanvasUnit)},
                          {QIX_MEMBER(runServer), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(nameInNetwork), .attributes = {{"default", "\"Kavel Server\""}}},
                          {QIX_MEMBER(disableEdidManagement), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(flushStrategy)},
                          {QIX_MEMBER(frameTimeMesurementAfterSwap)},
                          {QIX_MEMBER(updateAfterRender)},
                          {QIX_MEMBER(useImperfectClock)}})
};

// What the engine runs with: the general settings and the configurations of
// the devices, by role. The program fills one before the rendering service
// starts; the engine keeps its own copy and reacts to its edits.
class EngineConfiguration : public qix::Object
{
public:
    // One window "Window" of 1280 x 720, as the declared default gives it.
    EngineConfiguration();

    EngineGeneralConfiguration general;
    qix::OwnedVector<VideoOutputDeviceConfiguration> builtinVideoOutputs;
    qix::OwnedVector<VideoOutputDeviceConfiguration> additionalVideoOutputs;
    qix::OwnedVector<graphics::GraphicsWindowConfiguration> graphicsWindows;
    qix::OwnedVector<VideoInputDeviceConfiguration> videoInputs;
    ControlInputsConfiguration controlInputs;
    ClockInputsConfiguration clockInputs;
    AudioInputConfiguration audioInput;
    AudioOutputConfiguration audioOutput;
    qix::OwnedVector<NetworkDeviceConfiguration> network;

    // Brings `builtinVideoOutputs` to exactly one standard video output,
    // named "Tarn Output" when it has to be made.
    void ensureBuiltinVideoOutput();
    void keepSingleStandardVideoOutput(const juce::String& name);
    // Appends an output of the "Standard Video Output" factory; nothing when
    // that factory is not registered.
    void addStandardVideoOutput(const juce::String& name);
    // Appends a new output with the name and the identifier, whose ownership
    // passes to it.
    void addBuiltinVideoOutput(const juce::String& name, DeviceIdentifier* identifier);
    bool hasNonStandardBuiltinVideoOutput() const;

    // The device configurations held by the members and, one level down, by
    // the member vectors, in declaration and vector order.
    std::vector<DeviceConfiguration*> collectDeviceConfigurations() const;
    // The first collected configuration that resolves to the device.
    DeviceConfiguration* findDeviceConfiguration(const Device* device) const;
    juce::String getDeviceConfigurationName(const Device* device) const;
    // The first window whose friendly name is the text exactly.
    graphics::GraphicsWindowConfiguration* findGraphicsWindowByName(const juce::String& name) const;

    QIX_CLASS(EngineConfiguration, Object,
              .members = {
                  {QIX_MEMBER(general)},
                  {QIX_MEMBER(builtinVideoOutputs),
                   .attributes = {{"editable", "False"}, {"defaultEditor", "\"DeviceConfigurationVectorEditor\""}}},
                  {QIX_MEMBER(additionalVideoOutputs),
                   .attributes = {{"defaultEditor", "\"DeviceConfigurationVectorEditor\""}}},
                  {QIX_MEMBER(graphicsWindows),
                   .attributes = {{"default", "{=> {name=\"Window\", bounds={size={width = 1280, height = "
                                              "720}}}}"},
                                  {"editable", "False"},
                                  {"defaultEditor", "\"DeviceConfigurationVectorEditor\""}}},
                  {QIX_MEMBER(videoInputs), .attributes = {{"defaultEditor", "\"DeviceConfigurationVectorEditor\""}}},
                  {QIX_MEMBER(controlInputs), .attributes = {{"defaultEditor", "\"DeviceConfigurationVectorEditor\""}}},
                  {QIX_MEMBER(clockInputs)},
                  {QIX_MEMBER(audioInput)},
                  {QIX_MEMBER(audioOutput)},
                  {QIX_MEMBER(network),
                   .attributes = {{"visible", "False"}, {"defaultEditor", "\"DeviceConfigurationVectorEditor\""}}}})
};

// Whether the configuration names a device of the "Standard Video Output"
// factory.
bool isStandardVideoOutputConfiguration(const DeviceConfiguration& configuration);
} // namespace kavel
