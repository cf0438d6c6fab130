#pragma once

#include <KavelSDK/Device/Device.h>
#include <KavelSDK/Device/MidiControlDevice.h>
#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/Engine/RenderingContext.h>
#include <KavelSDK/Graphics/PipeGraphicsOutput.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Tool/Function/SampledRealFunction.h>
#include <KavelSDK/Type/Task.h>

#include <graphics/GraphicsWindow.h>

#include <qix/containers/Issue.h>
#include <qix/containers/MemoryBlockDescription.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/MemorySize.h>
#include <qix/values/Number.h>
#include <qix/values/Trigger.h>

namespace kavel
{
// Owner chains are trees; a chain longer than this has a loop in it.
inline constexpr int maxOwnerDepth = 1 << 16;

// The object that describes the running rendering side: its configuration,
// memory figures, rendering context, devices, windows, pipe outputs, tasks,
// issues, the content on the outputs and three timing curves. The rendering
// service makes one the root of its space "engine".
class Engine : public qix::Object
{
public:
    Engine() = default;
    ~Engine() override;

    EngineConfiguration configuration;
    qix::BoundedMemorySize cpuRamUsage;
    qix::BoundedMemorySize videoRamUsage;
    RenderingContext renderingContext;
    qix::OwnedVector<Device> devices;
    MidiFilesControlDevice midiFilesControlDevice;
    qix::OwnedVector<graphics::GraphicsWindow> graphicsWindows;
    qix::OwnedVector<PipeGraphicsOutput> pipeGraphicsOutputs;
    qix::Trigger flushUnreferencedObjects;
    qix::Trigger shouldRestart;
    qix::Trigger invalidateConfiguration;
    qix::Boolean working;
    GroupTask tasks;
    qix::GroupIssue issues;
    qix::MemoryBlockDescription memoryBlockDescription;
    qix::WeakPointer<LayerGenerator> currentlyDiffusedLayerGenerator;
    SampledRealFunction mirroringTimeCurve;
    SampledRealFunction updateTimeCurve;
    SampledRealFunction renderTimeCurve;

    // The MIDI-files device of the engine that serves the element, or none
    // when it has no engine.
    static MidiFilesControlDevice* getMidiFilesControlDevice(const qix::Object* element);

    // The first device whose identifier equals the given one, or none.
    Device* findDevice(const DeviceIdentifier& identifier) const;
    // The configuration of the window at the window's index in
    // `graphicsWindows`, or none.
    graphics::GraphicsWindowConfiguration*
    findGraphicsWindowConfiguration(const graphics::GraphicsWindow* window) const;

    // Keeps `devices` ordered by kind: the name of the device's class that
    // derives directly from Device, the greater name first. Devices of one
    // kind keep their relative order.
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    // The kind of a device as the ordering reads it: the name of the class
    // among the device's classes whose base is Device; empty when there is none.
    static juce::String getDeviceKindName(const Device& device);

    QIX_CLASS(Engine, Object,
              .members = {{QIX_MEMBER(configuration)},
                          {QIX_MEMBER(cpuRamUsage), .readOnly = true},
                          {QIX_MEMBER(videoRamUsage), .readOnly = true},
                          {QIX_MEMBER(renderingContext)},
                          {QIX_MEMBER(devices)},
                          {QIX_MEMBER(midiFilesControlDevice)},
                          {QIX_MEMBER(graphicsWindows), .readOnly = true},
                          {QIX_MEMBER(pipeGraphicsOutputs)},
                          {QIX_MEMBER(flushUnreferencedObjects)},
                          {QIX_MEMBER(shouldRestart)},
                          {QIX_MEMBER(invalidateConfiguration)},
                          {QIX_MEMBER(working), .readOnly = true},
                          {QIX_MEMBER(tasks)},
                          {QIX_MEMBER(issues)},
                          {QIX_MEMBER(memoryBlockDescription), .readOnly = true},
                          {QIX_MEMBER(currentlyDiffusedLayerGenerator)},
                          {QIX_MEMBER(mirroringTimeCurve)},
                          {QIX_MEMBER(updateTimeCurve)},
                          {QIX_MEMBER(renderTimeCurve)}})
};

// The engine that serves the object: the root of the space "engine" it lies
// in, else the nearest engine among its owners, else the engine of the
// calling thread's service; none when there is none.
Engine* findEngine(const qix::Object* object);

// The rendering context that serves the object. Inside local element spaces
// it is the context the space keeps (its owner's undeclared one), else the
// first rendering-context member of a space's owner, the search
// going on from that owner's owner; elsewhere the given engine's context, or
// that of the object's engine.
RenderingContext* findRenderingContext(const qix::Object* object, Engine* engine = nullptr);
} // namespace kavel
