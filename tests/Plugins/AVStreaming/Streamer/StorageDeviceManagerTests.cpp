#include "Plugins/AVStreaming/Streamer/StreamerTestSupport.h"
#include "qix/ProgramTestSupport.h"

#include <Plugins/AVStreaming/Streamer/StorageDeviceManager.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::FileBlockStreamBuffer;
using kavel::StorageDeviceManager;
using kavel::StorageDeviceManagers;
using streamertest::PinnedCounter;
using streamertest::RecordingGrabber;

constexpr uint64_t blockSize = 4096;

// A buffer of a 100-block file on a counter shared by the test.
struct Stream
{
    Stream(const juce::String& name, const PinnedCounter& clock, uint64_t bufferSize = 4, bool looping = false)
        : grabber(blockSize, 100 * blockSize),
          buffer(std::make_shared<FileBlockStreamBuffer>(juce::File("/media").getChildFile(name), blockSize, 100,
                                                         bufferSize, 2, looping))
    {
        buffer->setCounter(clock.function());
        buffer->setGrabber(&grabber);
    }
    ~Stream() { buffer->setGrabber(nullptr); }

    RecordingGrabber grabber;
    std::shared_ptr<FileBlockStreamBuffer> buffer;
};

// Files whose name starts with "a" lie on one volume, the others on another.
class StorageVolumes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StorageDeviceManagers::setStorageKeyFunction(
            [](const juce::File& file) { return file.getFileName().startsWith("a") ? "A" : "B"; });
    }
    void TearDown() override
    {
        StorageDeviceManagers::deleteInstance();
        StorageDeviceManagers::setStorageKeyFunction(nullptr);
    }
};

TEST_F(StorageVolumes, FilesOnOneVolumeShareOneThreadAndTwoVolumesGetTwo)
{
    auto& managers = StorageDeviceManagers::getInstance();
    StorageDeviceManager& first = managers.getStorageDeviceManager(juce::File("/media/a1.mov"));
    StorageDeviceManager& second = managers.getStorageDeviceManager(juce::File("/media/a2.mov"));
    StorageDeviceManager& other = managers.getStorageDeviceManager(juce::File("/media/b1.mov"));
    EXPECT_EQ(&first, &second);
    EXPECT_NE(&first, &other);
    EXPECT_EQ(managers.getNumManagers(), 2u);
    EXPECT_TRUE(first.isThreadRunning());
    EXPECT_EQ(first.getThreadName(), "StorageDeviceManager");

    PinnedCounter clock;
    Stream a1("a1.mov", clock), a2("a2.mov", clock);
    managers.registerBuffer(a1.buffer);
    managers.registerBuffer(a2.buffer);
    managers.registerBuffer(a1.buffer);
    managers.registerBuffer(nullptr);
    EXPECT_EQ(first.getNumBuffers(), 2u);
    EXPECT_EQ(other.getNumBuffers(), 0u);
    EXPECT_EQ(a1.buffer->listener.load(), &first);
}

TEST_F(StorageVolumes, TheRealKeyIsTheDeviceOfTheFile)
{
    StorageDeviceManagers::setStorageKeyFunction(nullptr);
    const juce::File here = juce::File::getCurrentWorkingDirectory();
    const juce::String key = StorageDeviceManagers::getStorageKey(here);
    EXPECT_TRUE(key.containsOnly("0123456789"));
    EXPECT_FALSE(key.isEmpty());
    EXPECT_EQ(StorageDeviceManagers::getStorageKey(here.getChildFile("missing-file")), juce::String());
}

// The manager's steps, run by the test in place of its thread.
TEST(StorageDeviceManagerSteps, TheBufferExpectedToAskSoonestIsServedFirstAndOneNeverAskedLast)
{
    PinnedCounter clock;
    Stream late("late.mov", clock), soon("soon.mov", clock), never("never.mov", clock);
    // late: asked at 1 s and 3 s, next expected at 5 s; soon: 1 s and 2 s, next at 3 s.
    clock.set(1000.0);
    late.buffer->getBlock(10, true);
    soon.buffer->getBlock(20, true);
    clock.set(2000.0);
    soon.buffer->getBlock(21, true);
    clock.set(3000.0);
    late.buffer->getBlock(11, true);
    clock.set(4000.0);
    late.grabber.takeReads();
    soon.grabber.takeReads();

    StorageDeviceManager manager;
    manager.addBuffer(never.buffer);
    manager.addBuffer(late.buffer);
    manager.addBuffer(soon.buffer);
    ASSERT_TRUE(manager.serveMostUrgentBuffer());
    EXPECT_EQ(soon.grabber.takeReads(), std::vector<int64_t>{22});
    EXPECT_EQ(late.grabber.countReads(), 0u);

    soon.buffer->setGrabber(nullptr);
    ASSERT_TRUE(manager.serveMostUrgentBuffer());
    EXPECT_EQ(late.grabber.takeReads(), std::vector<int64_t>{12});
    EXPECT_EQ(never.grabber.countReads(), 0u);

    late.buffer->setGrabber(nullptr);
    ASSERT_TRUE(manager.serveMostUrgentBuffer());
    EXPECT_EQ(never.grabber.takeReads(), std::vector<int64_t>{0});
}

TEST(StorageDeviceManagerSteps, BeforeAnyRequestTheReadAheadStartsAtTheFirstBlockOrTheLastWhenLooping)
{
    PinnedCounter clock;
    Stream straight("straight.mov", clock), looping("looping.mov", clock, 4, true);
    StorageDeviceManager manager;
    EXPECT_TRUE(manager.serveBuffer(*straight.buffer));
    EXPECT_TRUE(manager.serveBuffer(*looping.buffer));
    EXPECT_EQ(straight.grabber.takeReads(), std::vector<int64_t>{0});
    EXPECT_EQ(looping.grabber.takeReads(), std::vector<int64_t>{99});
    // The rest of the window follows in the playing direction.
    EXPECT_TRUE(manager.serveBuffer(*looping.buffer));
    EXPECT_EQ(looping.grabber.takeReads(), std::vector<int64_t>{0});
}

TEST(StorageDeviceManagerSteps, AFullWindowNeedsNothingAndReleasedBuffersAreDropped)
{
    PinnedCounter clock;
    auto stream = std::make_unique<Stream>("full.mov", clock, 3);
    StorageDeviceManager manager;
    manager.addBuffer(stream->buffer);
    stream->buffer->getBlock(5, true);
    int served = 0;
    while (manager.serveMostUrgentBuffer())
        ++served;
    EXPECT_EQ(served, 2);
    EXPECT_EQ(stream->grabber.takeReads(), (std::vector<int64_t>{5, 6, 7}));
    EXPECT_FALSE(manager.serveBuffer(*stream->buffer));

    manager.removeReleasedBuffers();
    EXPECT_EQ(manager.getNumBuffers(), 1u);
    stream->buffer->setGrabber(nullptr);
    std::weak_ptr<FileBlockStreamBuffer> watch = stream->buffer;
    stream.reset();
    EXPECT_FALSE(watch.expired());
    manager.removeReleasedBuffers();
    EXPECT_EQ(manager.getNumBuffers(), 0u);
    EXPECT_TRUE(watch.expired());
}

TEST(StorageDeviceManagerSteps, AFailedReadAheadWaitsForTheNextRequestOrTheEndOfThePause)
{
    PinnedCounter clock;
    Stream stream("bad.mov", clock);
    stream.grabber.setFailing({0, 1});
    StorageDeviceManager manager;
    manager.addBuffer(stream.buffer);
    EXPECT_TRUE(manager.serveMostUrgentBuffer());
    EXPECT_FALSE(manager.serveMostUrgentBuffer());
    clock.advanceSeconds(0.999);
    EXPECT_FALSE(manager.serveMostUrgentBuffer());
    EXPECT_EQ(stream.grabber.takeReads(), std::vector<int64_t>{0});

    clock.advanceSeconds(0.001);
    EXPECT_TRUE(manager.serveMostUrgentBuffer());
    EXPECT_FALSE(manager.serveMostUrgentBuffer());
    EXPECT_EQ(stream.grabber.takeReads(), std::vector<int64_t>{0});

    // A reader's request ends the pause at once.
    EXPECT_NE(stream.buffer->getBlock(4, true), nullptr);
    EXPECT_TRUE(manager.serveMostUrgentBuffer());
    EXPECT_EQ(stream.grabber.takeReads(), (std::vector<int64_t>{4, 5}));
}

std::filesystem::perms permissionsOf(const juce::File& file)
{
    return std::filesystem::status(file.getFullPathName().toStdString()).permissions() & std::filesystem::perms::mask;
}

TEST(StorageDeviceManagerLog, EachReadAheadStepIsLoggedOnlyWhileLogging)
{
    runtime_test::TemporaryDataHome home;
    const juce::File logFile = home.directory.getChildFile("Streamer Test/diagnostics/StorageDeviceManager.txt");
    {
        streamertest::QuietProgram program;
        ASSERT_TRUE(program.initialise(""));
        PinnedCounter clock;
        clock.set(41234.567);
        Stream stream("clip.mov", clock, 2);
        StorageDeviceManager manager;
        stream.buffer->getBlock(0, true);
        stream.buffer->logEnabled = true;
        EXPECT_TRUE(manager.serveBuffer(*stream.buffer));
        EXPECT_FALSE(manager.serveBuffer(*stream.buffer));
        stream.buffer->logEnabled = false;
        EXPECT_FALSE(manager.serveBuffer(*stream.buffer));
        program.shutdown();
    }
    EXPECT_EQ(logFile.loadFileAsString(), "41234.57ms: clip.mov: read Start...\r\n"
                                          "41234.57ms: clip.mov: ...read end\r\n"
                                          "41234.57ms: clip.mov: wait\r\n");
    EXPECT_EQ(permissionsOf(logFile), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
