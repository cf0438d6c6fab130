// The network server over real loopback TCP: clients must send the key
// first, frames are read as written whatever comes between them, only the
// services and message classes allowed reach their service's thread, sends
// reach every authenticated client, and the server's life cycle leaves no
// connection or thread behind.

#include "KavelSDK/Engine/NetworkServerTestSupport.h"
#include "KavelSDK/KillTestSupport.h"

#include <KavelSDK/Engine/RenderingService.h>

#include <platform/FileReplacement.h>
#include <platform/PrivateFiles.h>

#include <qix/state/StateFile.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using namespace networktest;

// A number from /proc/self/status ("VmRSS", in kB; "Threads").
int64_t readProcessStatus(const juce::String& field)
{
    juce::StringArray statusLines;
    statusLines.addLines(juce::File("/proc/self/status").loadFileAsString());
    for (const auto& line : statusLines)
        if (line.startsWith(field + ":"))
            return line.fromFirstOccurrenceOf(":", false, false).trim().getLargeIntValue();
    return -1;
}

juce::MemoryBlock header(uint32_t magic, int32_t length)
{
    juce::MemoryBlock block(8);
    auto* bytes = static_cast<uint8_t*>(block.getData());
    for (int i = 0; i < 4; ++i)
    {
        bytes[i] = static_cast<uint8_t>(magic >> (8 * i));
        bytes[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(length) >> (8 * i));
    }
    return block;
}

using NetworkServerReceiving = NetworkServerFixture;

TEST_F(NetworkServerReceiving, AMessageAfterTheKeyIsAppliedOnceOnItsServiceThread)
{
    auto client = authenticatedClient();
    ASSERT_TRUE(client->sendMessage("test", NetworkTestMessage(juce::String::fromUTF8("caf\xc3\xa9 \xc3\xa9"))));
    ASSERT_TRUE(eventually([] { return !appliedLog().get().empty(); }));
    ASSERT_TRUE(roundTrip(*client, "after"));
    const auto applied = appliedLog().get();
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[0].text, juce::String::fromUTF8("caf\xc3\xa9 \xc3\xa9")) << "texts travel as UTF-8";
    EXPECT_EQ(applied[0].thread, service->getServiceThreadId());
    EXPECT_FALSE(getLines().joinIntoString("\n").contains("error")) << getLines().joinIntoString("\n");
}

TEST_F(NetworkServerReceiving, NothingBeforeTheKeyIsAppliedAndAWrongFirstFrameClosesTheConnection)
{
    juce::MemoryBlock wrongKey = TestClient::readKey();
    ASSERT_EQ(wrongKey.getSize(), kavel::NetworkServer::keySize);
    static_cast<uint8_t*>(wrongKey.getData())[31] ^= 1;
    struct Case
    {
        const char* what;
        juce::MemoryBlock first;
    };
    const Case cases[] = {
        {"a message before the key", qix::encodeServiceMessage("test", NetworkTestMessage("early"))},
        {"a key with one bit changed", wrongKey},
        {"the key cut by one byte", juce::MemoryBlock(TestClient::readKey().getData(), 31)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestClient client;
        ASSERT_TRUE(client.connect(port));
        ASSERT_TRUE(client.sendFrame(c.first));
        client.sendMessage("test", NetworkTestMessage("late"));
        EXPECT_TRUE(client.isClosedByServer());
    }
    auto good = authenticatedClient();
    ASSERT_TRUE(roundTrip(*good, "sentinel"));
    EXPECT_EQ(texts(), juce::StringArray({"sentinel"}));
}

TEST_F(NetworkServerReceiving, WhatComesBetweenFramesIsSkippedAndTheNextHeaderRead)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock before;
    };
    const Case cases[] = {
        {"a header with another magic", header(0x12345678, 20)},
        {"eight bytes of text", juce::MemoryBlock("ABCDEFGH", 8)},
        {"a frame of length 0", header(kavel::NetworkFrame::magic, 0)},
        {"a frame of negative length", header(kavel::NetworkFrame::magic, -5)},
    };
    auto client = authenticatedClient();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        appliedLog().clear();
        ASSERT_TRUE(client->sendBytes(c.before.getData(), c.before.getSize()));
        ASSERT_TRUE(roundTrip(*client, c.what));
        EXPECT_EQ(texts(), juce::StringArray({c.what}));
    }
}

TEST_F(NetworkServerReceiving, PayloadsThatNameNothingAllowedChangeNothing)
{
    const auto payload = [](const char* text) { return juce::MemoryBlock(text, std::strlen(text) + 1); };
    struct Case
    {
        const char* what;
        juce::MemoryBlock payload;
        juce::String line;
    };
    const Case cases[] = {
        {"no parse", payload("{service = \"test\", message = "), "Received from network"},
        {"no message", payload("{service = \"test\"}"), {}},
        {"not UTF-8", payload("{service = \"test\", message = NetworkTestMessage{text = \"\xff\xfe\"}}"),
         "Received from network: the text is not UTF-8"},
        {"a service the program lacks", qix::encodeServiceMessage("nobody", NetworkTestMessage("x")),
         "Dropped a message from 127.0.0.1: the service \"nobody\""},
        {"a service not allowed", qix::encodeServiceMessage("data", NetworkTestMessage("x")),
         "Dropped a message from 127.0.0.1: the service \"data\""},
        {"a class not allowed", qix::encodeServiceMessage("test", NetworkOtherMessage()),
         "Dropped a message from 127.0.0.1: messages of the class \"NetworkOtherMessage\""},
    };
    auto client = authenticatedClient();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        appliedLog().clear();
        {
            const std::lock_guard<std::mutex> guard(linesLock);
            lines.clear();
        }
        ASSERT_TRUE(client->sendFrame(c.payload));
        ASSERT_TRUE(roundTrip(*client, "sentinel"));
        EXPECT_EQ(texts(), juce::StringArray({"sentinel"}));
        EXPECT_EQ(service->getNumQueuedMessages(), 0);
        const juce::StringArray seen = getLines();
        if (c.line.isEmpty())
            EXPECT_TRUE(seen.isEmpty()) << seen.joinIntoString("\n");
        else
        {
            ASSERT_EQ(seen.size(), 1) << seen.joinIntoString("\n");
            EXPECT_TRUE(seen[0].contains(c.line)) << seen[0];
        }
    }
}

TEST_F(NetworkServerReceiving, AnOversizedHeaderClosesAtOnceAndACutFrameIsNeverDelivered)
{
    const int64_t residentBefore = readProcessStatus("VmRSS");
    {
        auto client = authenticatedClient();
        const juce::MemoryBlock huge = header(kavel::NetworkFrame::magic, 0x7fffffff);
        ASSERT_TRUE(client->sendBytes(huge.getData(), huge.getSize()));
        EXPECT_TRUE(client->isClosedByServer());
    }
    EXPECT_LT(readProcessStatus("VmRSS") - residentBefore, 64 * 1024) << "kB";
    {
        auto client = authenticatedClient();
        const juce::MemoryBlock frame =
            kavel::NetworkFrame::make(qix::encodeServiceMessage("test", NetworkTestMessage("cut")).getData(),
                                      qix::encodeServiceMessage("test", NetworkTestMessage("cut")).getSize());
        ASSERT_TRUE(client->sendBytes(frame.getData(), frame.getSize() - 3));
        client->socket.close();
    }
    ASSERT_TRUE(eventually([&] { return server->numLost.load() == 2; }));
    auto after = authenticatedClient();
    ASSERT_TRUE(roundTrip(*after, "sentinel"));
    EXPECT_EQ(texts(), juce::StringArray({"sentinel"}));
}

// --- sending ----------------------------------------------------------------------------------------

using NetworkServerSending = NetworkServerFixture;

TEST_F(NetworkServerSending, AMessageSentOnAServiceThreadReachesEveryAuthenticatedClient)
{
    EXPECT_TRUE(server->sendData(juce::MemoryBlock("x", 1))) << "no client at all";
    std::vector<std::unique_ptr<TestClient>> clients;
    clients.push_back(authenticatedClient());
    clients.push_back(authenticatedClient());
    TestClient waiting;
    ASSERT_TRUE(waiting.connect(port));
    for (auto& client : clients)
        ASSERT_TRUE(roundTrip(*client, "seen"));

    bool sent = false;
    const NetworkTestMessage message(juce::String::fromUTF8("sent \xc3\xa9"));
    runOnServiceThread([&] { sent = server->sendMessage(message); });
    EXPECT_TRUE(sent);
    const juce::MemoryBlock expected = qix::encodeServiceMessage("test", message);
    for (auto& client : clients)
    {
        uint8_t head[8];
        ASSERT_TRUE(client->readExactly(head, sizeof head));
        EXPECT_EQ(std::vector<uint8_t>(head, head + 4), (std::vector<uint8_t>{0x86, 0x51, 0x64, 0x16}));
        EXPECT_EQ(juce::ByteOrder::littleEndianInt(head + 4), expected.getSize());
        juce::MemoryBlock payload(expected.getSize());
        ASSERT_TRUE(client->readExactly(payload.getData(), payload.getSize()));
        EXPECT_EQ(payload, expected);
        EXPECT_EQ(static_cast<const char*>(payload.getData())[payload.getSize() - 1], 0);
        const juce::String text = juce::String::fromUTF8(static_cast<const char*>(payload.getData()));
        EXPECT_TRUE(text.contains("service = \"test\"")) << text;
        EXPECT_TRUE(text.contains("NetworkTestMessage")) << text;
    }
    // The client without the key got nothing: the first frame it reads is
    // the one sent after it sent the key.
    ASSERT_TRUE(waiting.sendKey());
    ASSERT_TRUE(roundTrip(waiting, "joined"));
    ASSERT_TRUE(server->sendData(juce::MemoryBlock("later", 6)));
    const auto first = waiting.readFrame();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, juce::MemoryBlock("later", 6));
}

TEST_F(NetworkServerSending, AClientGoneSinceTheLastSendFailsThatSendOnceAndTheOthersStillReceive)
{
    auto staying = authenticatedClient();
    auto leaving = authenticatedClient();
    ASSERT_TRUE(roundTrip(*staying, "one"));
    ASSERT_TRUE(roundTrip(*leaving, "two"));
    // Reset rather than closed, so that a write to it fails at once.
    const linger resetAtClose{1, 0};
    ASSERT_EQ(
        setsockopt(leaving->socket.getRawSocketHandle(), SOL_SOCKET, SO_LINGER, &resetAtClose, sizeof resetAtClose), 0);
    leaving->socket.close();
    ASSERT_TRUE(eventually([&] { return server->numLost.load() == 1; }));
    EXPECT_FALSE(server->sendData(juce::MemoryBlock("both", 5)));
    EXPECT_EQ(server->getStatuses(), juce::StringArray({"0 ", "2 Send Error"}));
    const auto received = staying->readFrame();
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(*received, juce::MemoryBlock("both", 5));
    EXPECT_EQ(server->getNumConnections(), 1) << "the lost one went with that send";
    EXPECT_TRUE(server->sendData(juce::MemoryBlock("again", 6)));
}

// --- life cycle -------------------------------------------------------------------------------------

using NetworkServerLife = NetworkServerFixture;

TEST_F(NetworkServerLife, StopAndStartLeaveOneListeningSocketOrNone)
{
    TestServer never;
    never.stop(context);
    EXPECT_FALSE(never.isRunning());

    const int firstPort = port;
    ASSERT_TRUE(server->start(context));
    const int secondPort = server->getListeningPort();
    TestClient client;
    EXPECT_TRUE(client.connect(secondPort));
    ASSERT_TRUE(eventually([&] { return server->getNumConnections() == 1; }));
    if (secondPort != firstPort)
    {
        TestClient stale;
        EXPECT_FALSE(stale.connect(firstPort)) << "the first start's socket is closed";
    }
    server->stop(context);
    EXPECT_FALSE(server->isRunning());
    EXPECT_EQ(server->getNumConnections(), 0);
    TestClient late;
    EXPECT_FALSE(late.connect(secondPort));
    EXPECT_TRUE(getLines().contains("enter Stopping server with 1 connections")) << getLines().joinIntoString("\n");
}

TEST_F(NetworkServerLife, ClientsComingAndGoingLeaveNoEntryOrThreadAfterTheNextAccept)
{
    auto first = authenticatedClient();
    ASSERT_TRUE(roundTrip(*first, "first"));
    const int64_t threadsWithOne = readProcessStatus("Threads");
    first.reset();
    for (int i = 0; i < 50; ++i)
    {
        TestClient client;
        ASSERT_TRUE(client.connect(port));
        if (i % 2 == 0)
        {
            ASSERT_TRUE(client.sendKey());
        }
    }
    ASSERT_TRUE(eventually([&] { return server->numLost.load() == 51; }));
    auto next = authenticatedClient();
    ASSERT_TRUE(roundTrip(*next, "next"));
    EXPECT_EQ(server->getNumConnections(), 1);
    EXPECT_EQ(readProcessStatus("Threads"), threadsWithOne);
}

TEST_F(NetworkServerLife, ConnectionsPastTheLimitAreClosedAtOnce)
{
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < kavel::NetworkServer::maximumConnections; ++i)
    {
        clients.push_back(std::make_unique<TestClient>());
        ASSERT_TRUE(clients.back()->connect(port));
    }
    ASSERT_TRUE(eventually([&] { return server->getNumConnections() == kavel::NetworkServer::maximumConnections; }));
    TestClient extra;
    ASSERT_TRUE(extra.connect(port));
    EXPECT_TRUE(extra.isClosedByServer());
    EXPECT_EQ(server->getNumConnections(), kavel::NetworkServer::maximumConnections);
}

TEST_F(NetworkServerLife, IdleConnectionsAreClosedAtTheAuthenticationDeadlineAndAClientIsServedAfter)
{
    // A fresh server: the limits hold for the connections accepted after them.
    server = makeServer();
    kavel::NetworkServerLimits limits;
    limits.authenticationDeadline = std::chrono::milliseconds(300);
    server->setLimits(limits);
    ASSERT_TRUE(server->start(context));
    port = server->getListeningPort();
    std::vector<std::unique_ptr<TestClient>> idle;
    for (int i = 0; i < kavel::NetworkServer::maximumConnections; ++i)
    {
        idle.push_back(std::make_unique<TestClient>());
        ASSERT_TRUE(idle.back()->connect(port));
    }
    // One of them sends half a key and stops.
    const juce::MemoryBlock key = TestClient::readKey();
    const juce::MemoryBlock half = kavel::NetworkFrame::make(key.getData(), key.getSize());
    ASSERT_TRUE(idle.front()->sendBytes(half.getData(), half.getSize() / 2));
    for (auto& client : idle)
        EXPECT_TRUE(client->isClosedByServer());
    ASSERT_TRUE(eventually([&] { return server->numLost.load() == kavel::NetworkServer::maximumConnections; }));

    auto served = authenticatedClient();
    ASSERT_TRUE(roundTrip(*served, "served"));
    EXPECT_EQ(texts(), juce::StringArray({"served"}));
    int reports = 0;
    for (const auto& line : getLines())
        if (line.contains("warning Closed the connection from 127.0.0.1: it sent no key within 300 ms"))
            ++reports;
    EXPECT_EQ(reports, kavel::NetworkServer::maximumConnections) << "once for each";
}

TEST_F(NetworkServerSending, AClientThatStopsReadingIsDroppedWhileAnotherReceivesEveryMessage)
{
    struct Case
    {
        const char* what;
        kavel::NetworkServerLimits limits;
        const char* report;
    };
    kavel::NetworkServerLimits queueBound;
    queueBound.maximumQueuedBytes = 1024 * 1024;
    kavel::NetworkServerLimits writeDeadline;
    writeDeadline.writeDeadline = std::chrono::milliseconds(300);
    writeDeadline.maximumQueuedBytes = size_t{1} << 30;
    const Case cases[] = {
        {"more queued than the bound", queueBound, "more than 1048576 bytes sent to it wait to be read"},
        {"nothing taken within the write deadline", writeDeadline, "it took nothing of what was sent to it for 300 ms"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        server = makeServer();
        server->setLimits(c.limits);
        ASSERT_TRUE(server->start(context));
        port = server->getListeningPort();
        {
            const std::lock_guard<std::mutex> guard(linesLock);
            lines.clear();
        }
        auto stalled = authenticatedClient();
        auto reading = authenticatedClient();
        ASSERT_TRUE(roundTrip(*stalled, "stalled"));
        ASSERT_TRUE(roundTrip(*reading, "reading"));

        // Sent one by one as the reading client takes them, from a thread of
        // its own, so that a send held up by the stalled client shows as a
        // message the reading one never gets.
        constexpr int count = 128;
        const juce::MemoryBlock payload(256 * 1024, true);
        std::atomic<int> received{0};
        std::atomic<bool> sending{true};
        std::atomic<int64_t> longestSend{0};
        std::thread sender([&] {
            for (int i = 0; i < count && sending; ++i)
            {
                const auto before = std::chrono::steady_clock::now();
                server->sendData(payload);
                longestSend = std::max<int64_t>(
                    longestSend.load(),
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before)
                        .count());
                eventually([&] { return received.load() > i || !sending; });
            }
        });
        for (int i = 0; i < count; ++i)
        {
            const auto frame = reading->readFrame();
            if (!frame.has_value())
                break;
            EXPECT_EQ(*frame, payload);
            ++received;
        }
        const auto reports = [&] {
            const juce::StringArray seen = getLines();
            return std::count_if(seen.begin(), seen.end(), [&](const juce::String& line) {
                return line.contains(juce::String("warning Closed the connection from 127.0.0.1: ") + c.report);
            });
        };
        EXPECT_TRUE(eventually([&] { return reports() > 0; })) << getLines().joinIntoString("\n");
        EXPECT_TRUE(eventually([&] { return server->numLost.load() == 1; })) << "the stalled client's connection ended";
        // Ends a send still held up by the stalled client.
        sending = false;
        stalled->socket.close();
        sender.join();
        EXPECT_EQ(received.load(), count);
        EXPECT_LT(longestSend.load(), 2000) << "ms: no send waits for a client";
        EXPECT_EQ(reports(), 1) << getLines().joinIntoString("\n");
    }
}

TEST_F(NetworkServerLife, StopReturnsPromptlyWhileClientsAreSending)
{
    auto midFrame = authenticatedClient();
    const juce::MemoryBlock start = header(kavel::NetworkFrame::magic, 1000);
    ASSERT_TRUE(midFrame->sendBytes(start.getData(), start.getSize()));
    ASSERT_TRUE(midFrame->sendBytes("part", 4));
    std::atomic<bool> sending{true};
    std::vector<std::thread> senders;
    std::atomic<int> connected{0};
    for (int i = 0; i < 3; ++i)
        senders.emplace_back([&] {
            TestClient client;
            if (!client.connect(port) || !client.sendKey())
                return;
            ++connected;
            for (int n = 0; n < 2000 && sending && client.sendMessage("test", NetworkTestMessage("busy")); ++n)
            {
            }
        });
    ASSERT_TRUE(eventually([&] { return connected.load() == 3 && server->getNumConnections() == 4; }));
    const auto before = std::chrono::steady_clock::now();
    server->stop(context);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    sending = false;
    for (auto& sender : senders)
        sender.join();
    EXPECT_FALSE(server->isRunning());
    EXPECT_EQ(server->getNumConnections(), 0);
}

TEST_F(NetworkServerLife, ASecondServerOnAPortInUseReportsThatItCouldNotStart)
{
    TestServer second(port);
    juce::StringArray secondLines;
    std::mutex secondLock;
    qix::ExecutionContext secondContext;
    secondContext.addView(new ContextLines(secondLock, secondLines));
    EXPECT_FALSE(second.start(secondContext));
    EXPECT_FALSE(second.isRunning());
    EXPECT_TRUE(secondLines.contains("error Failed to start server")) << secondLines.joinIntoString("\n");
    EXPECT_EQ(second.getStatuses(), juce::StringArray({"2 Could not start server on port " + juce::String(port)}));
}

TEST_F(NetworkServerLife, OnlyLoopbackIsListenedOnByDefault)
{
    std::vector<std::string> others = platform::getIPv4Addresses();
    others.erase(
        std::remove_if(others.begin(), others.end(), [](const std::string& a) { return a.rfind("127.", 0) == 0; }),
        others.end());
    if (others.empty())
        GTEST_SKIP() << "the machine has no address but loopback";
    TestClient client;
    EXPECT_FALSE(client.connect(port, others.front()));
}

TEST_F(NetworkServerLife, TheRenderingServiceSendsThroughAnAttachedServer)
{
    server.reset();
    startServices();
    kavel::RenderingService& rendering = *program->rendering();
    NetworkTestMessage message("from rendering");
    EXPECT_FALSE(rendering.handleWithServiceServer(&message)) << "no server attached";

    auto* attached = new TestServer();
    rendering.serviceServer.set(attached, false);
    attached->allowService("test");
    attached->allowMessageClass("NetworkTestMessage");
    ASSERT_TRUE(attached->start(context));
    TestClient client;
    ASSERT_TRUE(client.connect(attached->getListeningPort()));
    ASSERT_TRUE(client.sendKey());
    ASSERT_TRUE(roundTrip(client, "ready"));
    EXPECT_TRUE(rendering.handleWithServiceServer(&message));
    const auto frame = client.readFrame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(*frame, qix::encodeServiceMessage("rendering", message));
    rendering.serviceServer.set(nullptr, false);
}

// --- the real port ----------------------------------------------------------------------------------

using NetworkServerRealPort = sdktest::SdkTest;

TEST_F(NetworkServerRealPort, TheServicesServerListensOnItsFixedPort)
{
    kavel::KavelServiceServer server;
    qix::ExecutionContext context;
    ASSERT_TRUE(server.start(context));
    EXPECT_EQ(server.getListeningPort(), 5186);
    TestClient client;
    EXPECT_TRUE(client.connect(5186));
    server.stop(context);
}

// --- the key file -----------------------------------------------------------------------------------

using NetworkServerKey = NetworkServerFixture;

TEST_F(NetworkServerKey, AKeyFileOfAnotherSizeOrOpenToOthersStopsTheStart)
{
    const juce::File key = kavel::NetworkServer::getKeyFile();
    std::string bytes;
    ASSERT_EQ(platform::readPrivateFile(key.getFullPathName().toStdString(), 32, bytes),
              platform::PrivateFileRead::read)
        << "the first start made it, owner-only";
    server->stop(context);
    struct Case
    {
        const char* what;
        size_t size;
        mode_t mode;
        const char* reason;
    };
    const Case cases[] = {
        {"31 bytes", 31, 0600, "it does not hold 32 bytes"},
        {"33 bytes", 33, 0600, "it does not hold 32 bytes"},
        {"readable by others", 32, 0644, "other users may read or change it"},
        {"writable by the group", 32, 0620, "other users may read or change it"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(key.replaceWithData(bytes.data(), c.size));
        ASSERT_EQ(chmod(key.getFullPathName().toRawUTF8(), c.mode), 0);
        {
            const std::lock_guard<std::mutex> guard(linesLock);
            lines.clear();
        }
        EXPECT_FALSE(server->start(context));
        EXPECT_FALSE(server->isRunning());
        EXPECT_TRUE(getLines().joinIntoString("\n").contains(c.reason)) << getLines().joinIntoString("\n");
        EXPECT_EQ(key.getSize(), static_cast<int64_t>(c.size)) << "never overwritten";
    }
}

// The exit status of the child, killed when it has not ended in time.
int waitForChild(pid_t child, std::chrono::seconds patience)
{
    const auto limit = std::chrono::steady_clock::now() + patience;
    int status = 0;
    for (;;)
    {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (ended < 0 && errno != EINTR)
            return -1;
        if (std::chrono::steady_clock::now() > limit)
        {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Waits until the pipe gives a byte or ends, for the patience at most; false
// when it did not.
bool waitOnPipe(int readEnd, std::chrono::milliseconds patience)
{
    pollfd wanted{readEnd, POLLIN, 0};
    if (poll(&wanted, 1, static_cast<int>(patience.count())) != 1)
        return false;
    char byte = 0;
    while (read(readEnd, &byte, 1) < 0 && errno == EINTR)
    {
    }
    return true;
}

TEST_F(NetworkServerKey, TwoFirstStartsAtOnceBothKeepTheKeyTheFileHolds)
{
    server->stop(context);
    const juce::File key = kavel::NetworkServer::getKeyFile();
    const juce::File folder = key.getParentDirectory();
    constexpr std::chrono::seconds patience{20};
    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_TRUE(key.deleteFile());
        // Opened by the test to start the children, written by each child
        // once it has its key, opened by the test once both have one.
        int start[2], prepared[2], check[2];
        ASSERT_TRUE(pipe(start) == 0 && pipe(prepared) == 0 && pipe(check) == 0);
        pid_t children[2];
        for (pid_t& child : children)
        {
            child = fork();
            if (child == 0)
            {
                close(start[1]);
                close(prepared[0]);
                close(check[1]);
                waitOnPipe(start[0], patience);
                TestServer fresh;
                qix::ExecutionContext quiet;
                const bool made = fresh.prepareKey(quiet);
                [[maybe_unused]] const ssize_t told = write(prepared[1], "k", 1);
                waitOnPipe(check[0], patience);
                juce::MemoryBlock held;
                key.loadFileAsData(held);
                std::_Exit(made && fresh.matchesKey(held) ? 0 : 1);
            }
        }
        close(start[0]);
        close(prepared[1]);
        close(check[0]);
        {
            // Taken after the forks, so that no child holds it too: both
            // children find no key, then wait here to write theirs at once.
            const platform::DirectoryLock held(folder.getFullPathName().toStdString(),
                                               platform::DirectoryLock::Mode::exclusive);
            close(start[1]);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_TRUE(waitOnPipe(prepared[0], patience) && waitOnPipe(prepared[0], patience));
        close(prepared[0]);
        close(check[1]);
        for (const pid_t child : children)
            EXPECT_EQ(waitForChild(child, patience), 0) << "a start kept a key the file no longer holds";
        std::string bytes;
        EXPECT_EQ(platform::readPrivateFile(key.getFullPathName().toStdString(), 32, bytes),
                  platform::PrivateFileRead::read);
    }
}

TEST_F(NetworkServerKey, AFirstStartKilledAnywhereLeavesNoKeyOrAWholeOne)
{
    server->stop(context);
    const juce::File key = kavel::NetworkServer::getKeyFile();
    const juce::File folder = key.getParentDirectory();
    const auto reset = [&] {
        key.deleteFile();
        qix::removeSaveLeftovers(folder);
    };
    reset();
    // What a first start writes, without the listening thread, which a
    // process forked from a threaded one may not start everywhere.
    const auto start = [&] {
        TestServer fresh;
        qix::ExecutionContext quiet;
        fresh.prepareKey(quiet);
    };
    const auto check = [&] {
        std::string bytes;
        const auto found = platform::readPrivateFile(key.getFullPathName().toStdString(), 32, bytes);
        return found == platform::PrivateFileRead::missing || found == platform::PrivateFileRead::read;
    };
    const killtest::KillTally tally = killtest::killRepeatedly(
        "first start", [](const std::function<void()>& call) { call(); }, start, check, reset, {folder}, 40,
        std::chrono::seconds(30));
    EXPECT_EQ(tally.whole, tally.killed);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
