#include "qix/ProgramTestSupport.h"

#include <KavelSDK/Program/KavelProgram.h>

#include <qix/core/Class.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/values/Integer.h>
#include <qix/core/Library.h>
#include <qix/state/ObjectSpace.h>
#include <qix/state/ObjectSpaceMirrorer.h>
#include <qix/state/TransactionBuilder.h>

#include <platform/Process.h>

#include <gtest/gtest.h>

#include <atomic>

namespace
{
namespace KAVEL_TEST_UNIT
{
using runtime_test::RecordingView;
using runtime_test::TemporaryDataHome;

namespace
{
class TestGeneralConfiguration : public qix::Object
{
public:
    qix::Boolean onAir;

    QIX_CLASS(TestGeneralConfiguration, Object, .members = {{QIX_MEMBER(onAir)}})
};

class TestEngineConfiguration : public qix::Object
{
public:
    TestGeneralConfiguration general;

    QIX_CLASS(TestEngineConfiguration, Object, .members = {{QIX_MEMBER(general)}})
};

class ProgramTestLibrary : public qix::Library
{
public:
    ProgramTestLibrary()
    {
        declare<TestGeneralConfiguration>();
        declare<TestEngineConfiguration>();
    }
    juce::String getName() const override { return "ProgramTest"; }
};

// A service with one space named "data" that notes the configuration it
// starts with; the data service puts a root into its space when it starts.
class SpaceService : public qix::Service
{
public:
    explicit SpaceService(const juce::String& name, bool fillOnStart) : Service(name), space("data"), fill(fillOnStart)
    {
        space.setOwner(this);
        addObjectSpace(&space);
    }
    ~SpaceService() override { space.clear(); }

    bool threadStarted(const qix::Object* configuration) override
    {
        Service::threadStarted(configuration);
        startedWith = configuration != nullptr ? qix::exportObjectToState(*configuration, 0)->toText() : "none";
        if (fill)
            space.setRootObject(new qix::Integer(42), true);
        return true;
    }

    // A slow last work on the thread, as on a loaded machine.
    void threadStopping() override
    {
        if (stoppingDelayMilliseconds > 0)
            juce::Thread::sleep(stoppingDelayMilliseconds);
        Service::threadStopping();
        if (stoppedWork != nullptr)
            stoppedWork->store(true);
    }

    qix::ObjectSpace space;
    juce::String startedWith;
    bool fill;
    int stoppingDelayMilliseconds = 0;
    std::atomic<bool>* stoppedWork = nullptr;
};

// The player-like program of these tests: plain services, test configurations,
// and an engine configuration file that leaves the output off the air.
class TestProgram : public kavel::KavelProgram
{
public:
    TestProgram() : KavelProgram("kavel program tests", "test") {}

    juce::File getUserDataDirectory() const override { return getDataDirectory(); }
    bool loadEngineConfiguration(qix::ExecutionContext& context, qix::Object& configuration) override
    {
        const bool answer = KavelProgram::loadEngineConfiguration(context, configuration);
        dynamic_cast<TestEngineConfiguration&>(configuration).general.onAir.setValue(false);
        return answer;
    }
    void onEngineConfigurationLoaded(qix::Object& configuration) override
    {
        onAirWhenLoaded = dynamic_cast<TestEngineConfiguration&>(configuration).general.onAir.getValue();
    }

    bool onAirWhenLoaded = false;

protected:
    qix::Service* makeDataService() override { return new SpaceService("data", true); }
    qix::Service* makeRenderingService(bool) override { return new SpaceService("rendering", false); }
    qix::Object* makeEngineConfiguration() override
    {
        return qix::findClass("TestEngineConfiguration")->createObject();
    }
    qix::Object* makeDataServiceConfiguration() override { return new qix::Integer(5); }
};

class KavelProgramServices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new ProgramTestLibrary());
        program = std::make_unique<TestProgram>();
    }

    void TearDown() override
    {
        program.reset();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("ProgramTest");
        qix::shutdownCoreLibraries();
    }

    SpaceService& data() { return static_cast<SpaceService&>(*program->dataService.get()); }
    SpaceService& rendering() { return static_cast<SpaceService&>(*program->renderingService.get()); }

    TemporaryDataHome home;
    std::unique_ptr<TestProgram> program;
};
} // namespace

TEST_F(KavelProgramServices, CreatedServicesAreConnectedAndFoundByName)
{
    EXPECT_EQ(program->getServiceByName("data"), nullptr);
    program->createServices(false, false);
    ASSERT_NE(program->dataService.get(), nullptr);
    ASSERT_NE(program->renderingService.get(), nullptr);
    EXPECT_TRUE(data().hasFlag(qix::Object::Prototype));
    EXPECT_TRUE(rendering().hasFlag(qix::Object::Prototype));

    EXPECT_EQ(program->getServiceByName("data"), &data());
    EXPECT_EQ(program->getServiceByName("rendering"), &rendering());
    EXPECT_EQ(program->getServiceByName("userinterface"), nullptr);

    qix::ObjectSpaceMirrorer* mirrorer = data().space.getMirrorer();
    ASSERT_NE(mirrorer, nullptr);
    EXPECT_EQ(mirrorer->getTarget(), &rendering());
    EXPECT_TRUE(mirrorer->discardsBasedOnNumChanges());
    EXPECT_DOUBLE_EQ(mirrorer->getInterval(), 1.0 / 20.0);
    EXPECT_NE(rendering().space.getTransactionMaker(), nullptr);
    EXPECT_EQ(rendering().space.getTransactionTarget(), &data());

    program->connectServices();
    EXPECT_EQ(data().space.getMirrorer(), mirrorer) << "connecting again changes nothing";
}

TEST_F(KavelProgramServices, RenderingOnTheMainThreadAndDataOnItsOwnMirrorAndStopInOrder)
{
    program->createServices(false, false);
    std::vector<juce::String> events;
    rendering().getExecutionContext().addView(new RecordingView(events));
    const juce::File engineFile = program->getDataDirectory("configs").getChildFile("Engine_0_0_0.configuration");
    ASSERT_TRUE(engineFile.replaceWithText("{}"));

    ASSERT_TRUE(program->startRenderingService(false));
    EXPECT_EQ(program->getServiceByThreadId(platform::getCurrentThreadId()), &rendering());
    EXPECT_EQ(qix::getCurrentService(), &rendering());
    EXPECT_TRUE(program->onAirWhenLoaded) << "on the main thread the output is on the air, whatever was loaded";
    EXPECT_TRUE(rendering().startedWith.contains("onAir = True")) << rendering().startedWith;
    EXPECT_EQ(events, (std::vector<juce::String>{"enter Loading Engine Configuration",
                                                 "enter Load " + engineFile.getFullPathName(), "leave", "leave",
                                                 "enter [rendering]"}));

    events.clear();
    ASSERT_TRUE(program->startDataService({}, {}));
    EXPECT_TRUE(data().isRunning());
    EXPECT_EQ(events, (std::vector<juce::String>{"enter Loading Data Configuration", "leave"}))
        << "the data configuration reports to the calling thread's service, here the rendering one";
    ASSERT_TRUE(rendering().waitForMirroring(rendering().space, 20000, &data()))
        << "the data root reaches the rendering side through the mirror";
    EXPECT_EQ(rendering().space.getRootObject()->toString(), "42");
    EXPECT_EQ(program->getServiceByThreadId(data().getServiceThreadId()), &data());

    EXPECT_TRUE(program->stopRenderingService(false));
    EXPECT_EQ(program->renderingService.get(), nullptr);
    EXPECT_EQ(data().space.getMirrorer(), nullptr) << "the mirror goes with the rendering service";
    EXPECT_FALSE(program->stopRenderingService(false)) << "nothing left to stop";

    program->stopDataService(kavel::KavelProgram::waitWithoutLimit);
    EXPECT_EQ(program->dataService.get(), nullptr);
    EXPECT_EQ(program->getServiceByName("data"), nullptr);
}

TEST_F(KavelProgramServices, RenderingOnItsOwnThreadStopsWithItsTimeOut)
{
    program->createServices(false, false);
    ASSERT_TRUE(program->startRenderingService(true));
    EXPECT_TRUE(rendering().isRunning());
    EXPECT_NE(program->getServiceByThreadId(platform::getCurrentThreadId()), &rendering());
    EXPECT_TRUE(program->stopRenderingService(true));
    EXPECT_EQ(program->renderingService.get(), nullptr);
}

// Whoever removes the classes after the stop (here the fixture) needs the
// thread's last work done, however long it takes.
TEST_F(KavelProgramServices, AStopWithoutLimitReturnsOnlyOnceTheThreadsLastWorkIsDone)
{
    program->createServices(false, false);
    std::atomic<bool> stoppedWork{false};
    data().stoppingDelayMilliseconds = 300;
    data().stoppedWork = &stoppedWork;
    ASSERT_TRUE(program->startDataService({}, {}));
    ASSERT_TRUE(data().isRunning());

    program->stopDataService(kavel::KavelProgram::waitWithoutLimit);
    EXPECT_TRUE(stoppedWork.load());
    EXPECT_EQ(program->dataService.get(), nullptr) << "a thread that ended leaves nothing behind";
}
} // namespace KAVEL_TEST_UNIT
} // namespace
