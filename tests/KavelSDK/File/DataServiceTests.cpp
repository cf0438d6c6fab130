#include "KavelSDK/File/FileTestSupport.h"

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using filetest::FileTest;
using filetest::TestDataService;
using filetest::TestFile;
using DataServices = FileTest;

TEST_F(DataServices, TheProgramMakesADataServiceThatOwnsTheSpaceData)
{
    std::unique_ptr<qix::Service> made(static_cast<filetest::FileTestProgram&>(*program).makeBaseDataService());
    auto* data = dynamic_cast<kavel::DataService*>(made.get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getName(), "data");
    EXPECT_EQ(data->getObjectSpace(), &data->dataSpace);
    EXPECT_EQ(data->dataSpace.getName(), "data");
    EXPECT_EQ(data->findObjectSpace("data"), &data->dataSpace);
    EXPECT_FALSE(data->areUpToDateChecksSuspended());
}

TEST_F(DataServices, ItsThreadIsTheDataThreadAndNoOtherIs)
{
    EXPECT_FALSE(kavel::isDataServiceThread());
    EXPECT_EQ(kavel::findDataService(), nullptr);
    startDataService();
    EXPECT_EQ(kavel::findDataService(), &data());
    EXPECT_FALSE(kavel::isDataServiceThread());
    bool onIt = false;
    onDataThread([&] { onIt = kavel::isDataServiceThread(); });
    EXPECT_TRUE(onIt);
}

TEST_F(DataServices, TheRootArrivesWithItsMediaDirectoriesListed)
{
    startDataService();
    int64_t recorded = 0, stamp = -1;
    bool isDataRoot = false;
    onDataThread([&] {
        isDataRoot = dynamic_cast<kavel::DataRootDirectory*>(data().dataSpace.getRootObject()) != nullptr;
        recorded = root().mediaDirectories.lastModificationTime.getValue();
        stamp = root().mediaDirectories.getNativeLastModificationTime();
    });
    EXPECT_TRUE(isDataRoot);
    EXPECT_NE(recorded, 0);
    EXPECT_EQ(recorded, stamp);
}

TEST_F(DataServices, AnIdleServiceWaitsForWorkInsteadOfSpinning)
{
    TestDataService service(tree.directory);
    service.idle();
    EXPECT_EQ(service.numWaits, 1);
    EXPECT_EQ(service.lastWaitMilliseconds, kavel::DataService::idleWaitMilliseconds);

    // With a message waiting it only yields.
    kavel::CacheMediaDirectoryMessage message;
    qix::processMessage(service, message, nullptr);
    service.idle();
    EXPECT_EQ(service.numWaits, 1);
}

TEST_F(DataServices, AStartedServiceWaitsBetweenStepsAndWakesForAPostedMessage)
{
    startDataService();
    EXPECT_TRUE(servicetest::eventually([&] { return data().numWaits > 2; }));
    TestFile* file = nullptr;
    onDataThread([&] { file = addMediaFile("a.txt"); });
    kavel::AddUserFileMessage message;
    onDataThread([&] { kavel::pointAt(message.file, file); });
    qix::processMessage(data(), message, nullptr);
    EXPECT_TRUE(servicetest::eventually([&] { return numUsersOf(file) == 1; }));
}

TEST_F(DataServices, StoppingDeletesTheTreeAndAStoppedServiceIsNoLongerFound)
{
    startDataService();
    onDataThread([&] { addMediaFile("a.txt")->addUser(nullptr); });
    program->stopDataService(kavel::KavelProgram::waitWithoutLimit);
    EXPECT_EQ(program->dataService.get(), nullptr);
    EXPECT_EQ(kavel::findDataService(), nullptr);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
