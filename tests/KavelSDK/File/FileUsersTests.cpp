#include "KavelSDK/File/FileTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using filetest::FileTest;
using filetest::TestDocument;
using filetest::TestDocumentContent;
using filetest::TestFile;
using FileUsers = FileTest;

// Holds the data thread inside a call while the body runs on the calling
// thread, so that what the body posts can only be applied afterwards.
void whileDataThreadIsHeld(kavel::DataService& data, const std::function<void()>& body)
{
    juce::WaitableEvent entered, released;
    std::thread holder([&] {
        data.runOnServiceThread([&] {
            entered.signal();
            released.wait();
        });
    });
    entered.wait();
    body();
    released.signal();
    holder.join();
}

TEST_F(FileUsers, EachRiseChecksThenLoadsUnderTheGuardAndTheLastUserUnloads)
{
    startDataService();
    juce::StringArray events;
    int afterOneRemoval = -1;
    bool loadedAfterOneRemoval = false;
    onDataThread([&] {
        TestFile* file = addMediaFile("clip.txt");
        file->events.clear();
        file->addUser(nullptr);
        file->addUser(nullptr);
        file->removeUser(nullptr);
        afterOneRemoval = static_cast<int>(file->numUsers.getValue());
        loadedAfterOneRemoval = file->contentLoaded;
        file->removeUser(nullptr);
        // At zero only a given reference would be removed: the count stays.
        file->removeUser(nullptr);
        events = file->events;
        EXPECT_EQ(file->numUsers.getValue(), 0);
    });
    // Every change to one user or more loads: the second user, and the
    // first removal, which leaves one. Their checks fall within the
    // one-a-second limit and are turned away.
    EXPECT_EQ(events.joinIntoString(", "), "check, populate, load guarded, load guarded, load guarded, unload");
    EXPECT_EQ(afterOneRemoval, 1);
    EXPECT_TRUE(loadedAfterOneRemoval);
}

TEST_F(FileUsers, UsersWithAReferenceAreListedOnceAndLeaveTheListWhenRemoved)
{
    startDataService();
    int listed = -1, counted = -1, listedAfter = -1, countedAfter = -1;
    onDataThread([&] {
        TestFile* file = addMediaFile("clip.txt");
        kavel::FileReference reference;
        file->addUser(&reference);
        file->addUser(&reference);
        file->addUser(nullptr);
        listed = file->users.size();
        counted = static_cast<int>(file->numUsers.getValue());
        file->removeUser(&reference);
        listedAfter = file->users.size();
        countedAfter = static_cast<int>(file->numUsers.getValue());
        file->users.clear(false);
    });
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(counted, 3);
    EXPECT_EQ(listedAfter, 0);
    EXPECT_EQ(countedAfter, 2);
}

TEST_F(FileUsers, AUserAddedFromAnotherThreadArrivesAsAMessageAndAppliesAtTheNextStep)
{
    startDataService();
    TestFile* file = nullptr;
    onDataThread([&] { file = addMediaFile("demo.txt"); });

    whileDataThreadIsHeld(data(), [&] {
        file->addUser(nullptr);
        EXPECT_EQ(data().getNumQueuedMessages(), 1);
        EXPECT_EQ(file->numUsers.getValue(), 0);
    });
    EXPECT_TRUE(servicetest::eventually([&] { return numUsersOf(file) == 1; }));
    bool loaded = false;
    onDataThread([&] { loaded = file->contentLoaded; });
    EXPECT_TRUE(loaded);

    whileDataThreadIsHeld(data(), [&] { file->removeUser(nullptr); });
    EXPECT_TRUE(servicetest::eventually([&] { return numUsersOf(file) == 0; }));
    onDataThread([&] { loaded = file->contentLoaded; });
    EXPECT_FALSE(loaded);
}

TEST_F(FileUsers, UsersAddedFromTwoThreadsAtOnceAreAllCounted)
{
    startDataService();
    TestFile* file = nullptr;
    onDataThread([&] { file = addMediaFile("shared.txt"); });
    constexpr int perThread = 200;
    auto addUsers = [file] {
        for (int i = 0; i < perThread; ++i)
            file->addUser(nullptr);
    };
    std::thread first(addUsers), second(addUsers);
    first.join();
    second.join();
    EXPECT_TRUE(servicetest::eventually([&] { return numUsersOf(file) == 2 * perThread; }));
}

TEST_F(FileUsers, AnAddUserMessageForAFileNeverInTheSpaceReportsOnceAfterItsRetries)
{
    startDataService();
    kavel::AddUserFileMessage message;
    message.file.setAddress(qix::VariableAddress("data", 987654, {}), false);
    qix::processMessage(data(), message, nullptr);
    const juce::String error = "error Something went wrong while trying to synchronize number of users in data service";
    // Ten thousand retries, one a step, and a step with messages queued
    // yields the processor first: on a loaded machine each one waits for its
    // turn, and the whole takes far longer than the usual wait.
    EXPECT_TRUE(servicetest::eventually([&] { return log->count(error) == 1; }, std::chrono::seconds(300)));
    // Nothing is left to retry.
    EXPECT_TRUE(servicetest::eventually([&] { return data().getNumQueuedMessages() == 0; }));
    onDataThread([] {});
    EXPECT_EQ(log->count(error), 1);
}

TEST_F(FileUsers, ARemoveMessageWhoseReferenceIsGoneStillRemovesAUser)
{
    startDataService();
    TestFile* file = nullptr;
    onDataThread([&] {
        file = addMediaFile("clip.txt");
        file->addUser(nullptr);
        file->addUser(nullptr);
    });
    kavel::RemoveUserFileMessage message;
    onDataThread([&] { kavel::pointAt(message.file, file); });
    message.fileReference.setAddress(qix::VariableAddress("data", 555555, {}), false);
    qix::processMessage(data(), message, nullptr);
    EXPECT_TRUE(servicetest::eventually([&] { return numUsersOf(file) == 1; }));
}

TEST_F(FileUsers, AnUnsavedDocumentGoesWithItsLastUserAndAMediaFileStays)
{
    startDataService();
    int unsavedLeft = -1, mediaLeft = -1;
    onDataThread([&] {
        auto* document = new TestDocument(juce::File(), TestDocumentContent::getStaticClass());
        root().unsavedDocuments.append(document, true);
        TestFile* media = addMediaFile("kept.txt");
        document->addUser(nullptr);
        media->addUser(nullptr);
        document->removeUser(nullptr);
        media->removeUser(nullptr);
        unsavedLeft = root().unsavedDocuments.size();
        mediaLeft = root().mediaDirectories.files.size();
    });
    EXPECT_EQ(unsavedLeft, 0);
    EXPECT_EQ(mediaLeft, 1);
}

TEST_F(FileUsers, WithoutADataServiceAddingAUserDoesNothing)
{
    TestFile file(tree.write("a.txt"));
    file.addUser(nullptr);
    file.removeUser(nullptr);
    EXPECT_EQ(file.numUsers.getValue(), 0);
    EXPECT_TRUE(file.events.isEmpty());
}

TEST_F(FileUsers, OffTheDataThreadChangesOfUsersLoadNothing)
{
    // A mirror of a file sees its count change but never loads.
    startDataService();
    TestFile mirror(tree.write("a.txt"));
    mirror.numUsers.setValue(1, true);
    EXPECT_TRUE(mirror.events.isEmpty());
    EXPECT_FALSE(mirror.contentLoaded);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
