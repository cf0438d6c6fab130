#pragma once

#include <Plugins/AVStreaming/Streamer/BoundedSampledRealFunction.h>

#include <KavelSDK/Element/Tool.h>

#include <qix/values/Number.h>

namespace kavel
{
// Placed inside a streaming element, shows that element's streaming as
// bounded curves, every frame: which file blocks and audio blocks are held,
// how long reads take, whether the device got its audio in time and how far
// the audio lags its transport. While active with `outputToLog` on, the
// element's buffers and strategy write their logs.
class StreamProfilerTool : public Tool
{
public:
    qix::Boolean outputToLog{false};
    BoundedSampledRealFunction fileBuffer;
    BoundedSampledRealFunction directDiskAccesses;
    BoundedSampledRealFunction audioStreamBuffer;
    BoundedSampledRealFunction audioReadingTimes;
    BoundedSampledRealFunction obtainedAudio;
    BoundedSampledRealFunction audioTransportDelta;
    BoundedSampledRealFunction videoStreamBuffer;
    BoundedSampledRealFunction imageReadingTimes;
    BoundedSampledRealFunction obtainedImageDelta;
    BoundedSampledRealFunction previousImageDelta;

    // Points the nearest annotated element's profiler pointer at this tool.
    bool onActivate() override;
    // Lets go of that pointer when it still points here, and empties every curve.
    void onDeactivate() override;

    // The profiler pointer of the nearest annotated element above the tool:
    // its first variable of the class WeakPointer(StreamProfilerTool); none
    // without such an element or variable.
    qix::WeakPointer<StreamProfilerTool>* findProfilerPointer() const;

    QIX_CLASS(StreamProfilerTool, Tool, .attributes = {{"friendlyName", "\"Stream Profiler\""}},
              .members = {{QIX_MEMBER(outputToLog), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(fileBuffer)},
                          {QIX_MEMBER(directDiskAccesses)},
                          {QIX_MEMBER(audioStreamBuffer)},
                          {QIX_MEMBER(audioReadingTimes)},
                          {QIX_MEMBER(obtainedAudio)},
                          {QIX_MEMBER(audioTransportDelta)},
                          {QIX_MEMBER(videoStreamBuffer)},
                          {QIX_MEMBER(imageReadingTimes)},
                          {QIX_MEMBER(obtainedImageDelta)},
                          {QIX_MEMBER(previousImageDelta)}})
};
} // namespace kavel
