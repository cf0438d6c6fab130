#pragma once

// The SDK's module registries under a root of their own, and a program whose
// services are the SDK's own (its rendering service built without windows),
// for the tests of the SDK modules.

#include "qix/ProgramTestSupport.h"

#include <KavelSDK/Animation/KavelSDKAnimationLibrary.h>
#include <KavelSDK/Calibration/KavelSDKCalibrationLibrary.h>
#include <KavelSDK/Device/KavelSDKDeviceLibrary.h>
#include <KavelSDK/Element/KavelSDKElementLibrary.h>
#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/Engine/KavelSDKEngineLibrary.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/KavelSDKFileLibrary.h>
#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Graphics/KavelSDKGraphicsLibrary.h>
#include <KavelSDK/Layer/KavelSDKLayerLibrary.h>
#include <KavelSDK/Math/KavelSDKMathLibrary.h>
#include <KavelSDK/Network/KavelSDKNetworkLibrary.h>
#include <KavelSDK/Node/KavelSDKNodeLibrary.h>
#include <KavelSDK/Program/KavelProgram.h>
#include <KavelSDK/Project/KavelSDKProjectLibrary.h>
#include <KavelSDK/Renderable/KavelSDKRenderableLibrary.h>
#include <KavelSDK/Stage/KavelSDKStageLibrary.h>
#include <KavelSDK/Tool/KavelSDKToolLibrary.h>
#include <KavelSDK/Type/KavelSDKTypeLibrary.h>
#include <KavelSDK/VideoProcessor/KavelSDKVideoProcessorLibrary.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/Class.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/values/Integer.h>
#include <qix/core/Library.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace sdktest
{
// The graphics library the SDK builds on, then the module registries built so
// far, in the order the SDK's root adds them (Type, Graphics, Device, File, Engine,
// Network, Element, Tool, Animation, Renderable, VideoProcessor, Project, Layer, Math, Node, Stage, then
// Calibration), so that a class of one module may name a class of a later one.
// A module's tests may put a library of their own first, for test classes
// under names that the modules look up.
class SdkModules : public qix::Library
{
public:
    explicit SdkModules(qix::Library* testClassesFirst = nullptr)
    {
        addSubLibrary(testClassesFirst);
        addSubLibrary(graphics::createGraphicsLibrary());
        addSubLibrary(kavel::createKavelSDKTypeLibrary());
        addSubLibrary(kavel::createKavelSDKGraphicsLibrary());
        addSubLibrary(kavel::createKavelSDKDeviceLibrary());
        addSubLibrary(new kavel::KavelSDKFileLibrary());
        addSubLibrary(new kavel::KavelSDKEngineLibrary());
        addSubLibrary(new kavel::KavelSDKNetworkLibrary());
        addSubLibrary(new kavel::KavelSDKElementLibrary());
        addSubLibrary(new kavel::KavelSDKToolLibrary());
        addSubLibrary(new kavel::KavelSDKAnimationLibrary());
        addSubLibrary(kavel::createKavelSDKRenderableLibrary());
        addSubLibrary(kavel::createVideoProcessorLibrary());
        addSubLibrary(new kavel::KavelSDKProjectLibrary());
        addSubLibrary(kavel::createKavelSDKLayerLibrary());
        addSubLibrary(kavel::createKavelSDKMathLibrary());
        addSubLibrary(kavel::createKavelSDKNodeLibrary());
        addSubLibrary(kavel::createKavelSDKStageLibrary());
        addSubLibrary(kavel::createKavelSDKCalibrationLibrary());
    }
    ~SdkModules() override
    {
        // As the SDK's root does: the dummies' shared resources hold objects
        // of Layer and Node classes, which go before the graphics module's.
        kavel::DummyGraphicsRenderer::releaseSharedStandardResources();
        removeEverything();
    }
    juce::String getName() const override { return "KavelSDKTest"; }
};

// A rendering service whose start, frame and stop are the base service's
// work alone: no engine, window, graphics context or device is made. The
// SDK's module tests run on it; the tests of the rendering service itself run
// its full start (Engine/RenderingServiceTestSupport.h).
class BaseWorkRenderingService : public kavel::RenderingService
{
public:
    explicit BaseWorkRenderingService(bool withoutWindows) : RenderingService(withoutWindows) {}

    bool threadStarted(const qix::Object* configuration) override { return qix::Service::threadStarted(configuration); }
    bool step() override { return qix::Service::step(); }
    void threadStopping() override { qix::Service::threadStopping(); }
};

// A program of the SDK: a data service on its own thread, and a
// rendering service built without windows, so that starting it runs its start
// work on the calling thread (or, with `renderingWithWindows`, one that runs
// on a thread of its own). With `fullRenderingStart` the rendering service
// runs its whole start with the program's engine configuration: without
// windows, a reference context over the context current on the starting
// thread (CurrentContextTestSupport.h), the graphics context, the standard
// resources and the devices (the test program talks to the X server).
class SdkTestProgram : public kavel::KavelProgram
{
public:
    SdkTestProgram() : KavelProgram("kavel sdk tests", "test") {}

    juce::File getUserDataDirectory() const override { return getDataDirectory(); }

    kavel::RenderingService* rendering() const
    {
        return dynamic_cast<kavel::RenderingService*>(renderingService.get());
    }

    bool renderingWithWindows = false;
    bool fullRenderingStart = false;
    // Changes the engine configuration the program loaded, before the
    // rendering service starts with it.
    std::function<void(kavel::EngineConfiguration&)> adjustEngineConfiguration;

    void onEngineConfigurationLoaded(qix::Object& configuration) override
    {
        if (auto* loaded = dynamic_cast<kavel::EngineConfiguration*>(&configuration);
            loaded != nullptr && adjustEngineConfiguration)
            adjustEngineConfiguration(*loaded);
    }

protected:
    qix::Service* makeDataService() override { return new kavel::DataService(); }
    qix::Service* makeRenderingService(bool) override
    {
        if (fullRenderingStart)
            return new kavel::RenderingService(!renderingWithWindows);
        return new BaseWorkRenderingService(!renderingWithWindows);
    }
    qix::Object* makeDataServiceConfiguration() override { return new qix::Integer(0); }
};

// The object library with the SDK's modules loaded, and a program whose
// services are made but not started. Stops whatever the test started.
class SdkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new SdkModules(makeTestClassesFirst()));
        program = std::make_unique<SdkTestProgram>();
    }

    // Test classes the modules' classes name, declared ahead of the modules.
    virtual qix::Library* makeTestClassesFirst() { return nullptr; }

    void TearDown() override
    {
        endProgram();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("KavelSDKTest");
        qix::shutdownCoreLibraries();
    }

    // Stops the services and drops the program, before classes go away.
    void endProgram()
    {
        if (program != nullptr)
        {
            stopServices();
            program.reset();
        }
    }

    // The rendering service started on the calling thread, the data service
    // on its own.
    void startServices()
    {
        program->createServices(false, false);
        ASSERT_TRUE(program->startDataService({}, {}));
        ASSERT_TRUE(program->startRenderingService(true));
    }

    void stopServices()
    {
        program->stopRenderingService(true, kavel::KavelProgram::waitWithoutLimit);
        program->stopDataService(kavel::KavelProgram::waitWithoutLimit);
    }

    runtime_test::TemporaryDataHome home;
    std::unique_ptr<SdkTestProgram> program;
};
} // namespace sdktest
