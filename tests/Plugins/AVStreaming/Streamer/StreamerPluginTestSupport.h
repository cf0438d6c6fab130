#pragma once

// The streamer's registry loaded over the SDK's modules, with a streaming
// element of the tests' own that holds a streamer's settings and profiler
// pointer, and a counter the tests pin.
#include "KavelSDK/SdkTestSupport.h"

#include <Plugins/AVStreaming/Streamer/AVStreamingStreamerLibrary.h>
#include <Plugins/AVStreaming/Streamer/StorageDeviceManager.h>
#include <Plugins/AVStreaming/Streamer/StreamProfilerTool.h>
#include <Plugins/AVStreaming/Streamer/StreamerSettings.h>

#include <KavelSDK/Element/AnnotatedElement.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/Library.h>
#include <qix/values/Integer.h>

#include <atomic>
#include <memory>

namespace streamerplugintest
{
// What a sound track holds of its streamer: the settings, the profiler
// pointer and the track numbers that show the settings' sides.
class StreamerTestElement : public kavel::AnnotatedElement
{
public:
    qix::Integer audioLayer{0};
    qix::Integer videoLayer{-1};
    kavel::StreamerSettings settings;
    qix::WeakPointer<kavel::StreamProfilerTool> profilerTool;

    QIX_CLASS(StreamerTestElement, AnnotatedElement,
              .members = {{QIX_MEMBER(audioLayer), .attributes = {{"default", "0"}}},
                          {QIX_MEMBER(videoLayer), .attributes = {{"default", "-1"}}},
                          {QIX_MEMBER(settings)},
                          {QIX_MEMBER(profilerTool)}})
};

// An element without a profiler pointer.
class StreamerTestPlainElement : public kavel::AnnotatedElement
{
public:
    kavel::StreamerSettings settings;

    QIX_CLASS(StreamerTestPlainElement, AnnotatedElement, .members = {{QIX_MEMBER(settings)}})
};

class StreamerTestLibrary : public qix::Library
{
public:
    StreamerTestLibrary()
    {
        declare<StreamerTestElement>();
        declare<StreamerTestPlainElement>();
    }
    juce::String getName() const override { return "StreamerTest"; }
};

class StreamerPluginTest : public sdktest::SdkTest
{
protected:
    void SetUp() override
    {
        SdkTest::SetUp();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(kavel::createAVStreamingStreamerLibrary());
        top.addSubLibrary(new StreamerTestLibrary());
    }

    void TearDown() override
    {
        endProgram();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("StreamerTest");
        top.removeSubLibrary("Streamer");
        // What the plug-in does as it leaves: the read-ahead threads stop.
        kavel::StorageDeviceManagers::deleteInstance();
        SdkTest::TearDown();
    }

    static qix::Library* streamerLibrary() { return qix::TopLevelLibrary::getInstance().findSubLibrary("Streamer"); }

    // A new instance made by its class, with the declared defaults.
    template <class T>
    static qix::Ref<T> make()
    {
        const qix::Ref<qix::Object> made(T::getStaticClass()->createObject());
        return qix::Ref<T>(dynamic_cast<T*>(made.get()));
    }
};

// Milliseconds the test sets.
struct PinnedMilliseconds
{
    std::shared_ptr<std::atomic<double>> value = std::make_shared<std::atomic<double>>(1000.0);

    std::function<double()> counter() const
    {
        return [v = value] { return v->load(); };
    }
    void set(double milliseconds) const { value->store(milliseconds); }
};
} // namespace streamerplugintest
