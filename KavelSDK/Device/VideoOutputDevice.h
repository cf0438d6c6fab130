#pragma once

#include <KavelSDK/Device/Device.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Type/Canvas2d.h>
#include <KavelSDK/Type/FitMode.h>
#include <KavelSDK/Type/ImageResolution.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/values/Enumeration.h>

namespace kavel
{
class GraphicsRenderer;
class Texture;

// What a signal monitor shows in place of the signal.
class VideoSignalMode : public qix::Enumeration
{
public:
    enum : int32_t
    {
        content = 0,
        testPattern = 1,
        black = 2,
        white = 3
    };

    QIX_ENUMERATION(VideoSignalMode,
                    .elements = {
                        {"content", content}, {"testPattern", testPattern}, {"black", black}, {"white", white}})
};

// Lets the user replace an output's signal by a test pattern, black or
// white, or freeze it.
class VideoSignalMonitor : public qix::Object
{
public:
    VideoSignalMode signalMode;
    qix::Boolean freeze;
    qix::OwnedPointer<LayerGenerator> testPattern;

    QIX_CLASS(VideoSignalMonitor, Object,
              .members = {{QIX_MEMBER(signalMode)},
                          {QIX_MEMBER(freeze), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(testPattern), .readOnly = true,
                           .attributes = {{"default", "=> 'TestPatternLayerGenerator void"},
                                          {"displayInElementTree", "True"}}}})
};

// A screen that receives the rendered output: it fits the texture it is
// given into its own resolution, passes it through its signal monitor and
// presents it in its own way. As a canvas it has a resolution and no size.
class VideoOutputDevice : public Device, public Canvas
{
public:
    VideoOutputDevice();
    explicit VideoOutputDevice(const DeviceIdentifier& deviceIdentifier);

    VideoSignalMonitor signalMonitor;
    FitMode fitMode{FitMode::pixelPerfect};
    Canvas2dPosition fitPosition;
    ImageResolution resolution{1280, 720};

    // Answers none in every output of the system.
    virtual qix::Object* getOutputObject() const { return nullptr; }
    // Shows a finished texture on the device's output.
    virtual void present(GraphicsRenderer& renderer, Texture& texture) = 0;

    glm::vec2 getResolution() const override;
    glm::vec2 getSize() const override { return {0.0f, 0.0f}; }
    RenderingQuality* getRenderingQuality() const override { return nullptr; }
    qix::Object* getObject() const override { return nullptr; }

    QIX_CLASS(VideoOutputDevice, Device,
              .members = {{QIX_MEMBER(signalMonitor)},
                          {QIX_MEMBER(fitMode), .attributes = {{"default", "\"pixelPerfect\""}}},
                          {QIX_MEMBER(fitPosition), .attributes = {{"default", "{x=0.5, y=0.5}"}}},
                          {QIX_MEMBER(resolution), .attributes = {{"default", "{width=1280, height=720}"},
                                                                  {"minimum", "{width = 1, height = 1}"}}}})
};
} // namespace kavel
