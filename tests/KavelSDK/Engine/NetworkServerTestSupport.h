#pragma once

// A server of the program's services on a free loopback port, a test service
// "test" on a thread of its own whose messages record what they carry, and
// clients built on juce::StreamingSocket that speak the server's frames with
// every wait bounded.

#include "KavelSDK/SdkTestSupport.h"
#include "qix/ServiceTestSupport.h"

#include <KavelSDK/Engine/NetworkServer.h>

#include <platform/Network.h>
#include <platform/Process.h>

#include <qix/core/ExecutionContext.h>
#include <qix/runtime/Service.h>
#include <qix/state/Message.h>
#include <qix/values/StringObject.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace networktest
{
using servicetest::eventually;

// What a received message carried, and the thread that applied it.
struct Applied
{
    juce::String text;
    uint32_t thread = 0;
};

struct AppliedLog
{
    std::mutex lock;
    std::vector<Applied> applied;

    void add(const juce::String& text)
    {
        const std::lock_guard<std::mutex> guard(lock);
        applied.push_back({text, platform::getCurrentThreadId()});
    }
    std::vector<Applied> get()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return applied;
    }
    void clear()
    {
        const std::lock_guard<std::mutex> guard(lock);
        applied.clear();
    }
};

inline AppliedLog& appliedLog()
{
    static AppliedLog log;
    return log;
}

class NetworkTestMessage : public qix::Message
{
public:
    NetworkTestMessage() = default;
    explicit NetworkTestMessage(const juce::String& t) { text.setValue(t, false); }

    void apply(qix::ExecutionContext& /*context*/) override { appliedLog().add(text.getValue()); }

    qix::StringObject text;

    QIX_CLASS(NetworkTestMessage, Message, .members = {{QIX_MEMBER(text)}})
};

// A message the server is never told to let through.
class NetworkOtherMessage : public NetworkTestMessage
{
public:
    QIX_CLASS(NetworkOtherMessage, NetworkTestMessage)
};

// Runs what the test gives it on the thread of the service it is sent to.
inline std::function<void()>& serviceThreadCall()
{
    static std::function<void()> call;
    return call;
}

class NetworkCallMessage : public qix::Message
{
public:
    void apply(qix::ExecutionContext& /*context*/) override
    {
        if (serviceThreadCall())
            serviceThreadCall()();
    }

    QIX_CLASS(NetworkCallMessage, Message)
};

class NetworkTestLibrary : public qix::Library
{
public:
    NetworkTestLibrary()
    {
        declare<NetworkTestMessage>();
        declare<NetworkOtherMessage>();
        declare<NetworkCallMessage>();
    }
    juce::String getName() const override { return "NetworkTest"; }
};

// The services' server on the port the test gives (0: one the system
// chooses), keeping its statuses and counting its lost connections.
class TestServer : public kavel::KavelServiceServer
{
public:
    explicit TestServer(int p = 0) : port(p) {}
    ~TestServer() override
    {
        qix::ExecutionContext context;
        stop(context);
    }

    int getPort() const override { return port; }
    void setStatus(const qix::SuccessStatus& status) override
    {
        const std::lock_guard<std::mutex> guard(statusLock);
        statuses.add(juce::String(status.getState()) + " " + status.getMessage());
    }
    void onConnectionLost(kavel::NetworkServerConnection& connection) override
    {
        KavelServiceServer::onConnectionLost(connection);
        ++numLost;
    }

    juce::StringArray getStatuses()
    {
        const std::lock_guard<std::mutex> guard(statusLock);
        return statuses;
    }

    const int port;
    std::atomic<int> numLost{0};

private:
    std::mutex statusLock;
    juce::StringArray statuses;
};

// A client of the server's frames over loopback TCP.
class TestClient
{
public:
    static constexpr int patienceMilliseconds = 5000;

    bool connect(int port, const juce::String& host = "127.0.0.1")
    {
        return socket.connect(host, port, patienceMilliseconds);
    }

    bool sendBytes(const void* data, size_t size)
    {
        // Without the signal a closed server would raise.
        return platform::sendAllOnSocket(socket.getRawSocketHandle(), data, size);
    }
    bool sendFrame(const void* payload, size_t size)
    {
        const juce::MemoryBlock frame = kavel::NetworkFrame::make(payload, size);
        return sendBytes(frame.getData(), frame.getSize());
    }
    bool sendFrame(const juce::MemoryBlock& payload) { return sendFrame(payload.getData(), payload.getSize()); }
    bool sendKey() { return sendFrame(readKey()); }
    bool sendMessage(const juce::String& service, const qix::Message& message)
    {
        return sendFrame(qix::encodeServiceMessage(service, message));
    }

    // Exactly `size` bytes, each within the patience; false when the server
    // closed or nothing came.
    bool readExactly(void* buffer, size_t size)
    {
        size_t done = 0;
        while (done < size)
        {
            if (socket.waitUntilReady(true, patienceMilliseconds) != 1)
                return false;
            const int got = socket.read(static_cast<char*>(buffer) + done, static_cast<int>(size - done), false);
            if (got <= 0)
                return false;
            done += static_cast<size_t>(got);
        }
        return true;
    }

    std::optional<juce::MemoryBlock> readFrame()
    {
        juce::MemoryBlock payload;
        const auto outcome =
            kavel::NetworkFrame::read([this](void* b, size_t s) { return readExactly(b, s); }, payload);
        if (outcome != kavel::NetworkFrame::Outcome::frame)
            return std::nullopt;
        return payload;
    }

    // True when the server closed the connection within the patience.
    bool isClosedByServer()
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMilliseconds);
        while (std::chrono::steady_clock::now() < limit)
        {
            const int ready = socket.waitUntilReady(true, 100);
            if (ready < 0)
                return true;
            if (ready == 0)
                continue;
            char byte = 0;
            if (socket.read(&byte, 1, false) <= 0)
                return true;
        }
        return false;
    }

    static juce::MemoryBlock readKey()
    {
        juce::MemoryBlock key;
        kavel::NetworkServer::getKeyFile().loadFileAsData(key);
        return key;
    }

    juce::StreamingSocket socket;
};

// Lines told to the program's context (where connection threads report).
struct ContextLines : qix::ExecutionContextView
{
    explicit ContextLines(std::mutex& l, juce::StringArray& t) : lock(l), lines(t) {}
    void enterScope(const juce::String& name) override { add("enter " + name); }
    void error(const juce::String& text) override { add("error " + text); }
    void warning(const juce::String& text) override { add("warning " + text); }
    void add(const juce::String& line)
    {
        const std::lock_guard<std::mutex> guard(lock);
        lines.add(line);
    }
    std::mutex& lock;
    juce::StringArray& lines;
};

// The SDK's program with a service "test" on its own thread, and a started
// server that lets that service's NetworkTestMessage through.
class NetworkServerFixture : public sdktest::SdkTest
{
protected:
    void SetUp() override
    {
        SdkTest::SetUp();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new NetworkTestLibrary());
        appliedLog().clear();
        program->getExecutionContext().addView(new ContextLines(linesLock, lines));
        context.addView(new ContextLines(linesLock, lines));
        service = std::make_unique<qix::Service>("test");
        program->addService(service.get());
        ASSERT_TRUE(service->start(&serviceConfiguration));
        server = makeServer();
        ASSERT_TRUE(server->start(context));
        port = server->getListeningPort();
        ASSERT_GT(port, 0);
    }

    void TearDown() override
    {
        server.reset();
        service->stop(20000);
        program->removeService(service.get());
        service.reset();
        endProgram();
        SdkTest::TearDown();
    }

    std::unique_ptr<TestServer> makeServer()
    {
        auto made = std::make_unique<TestServer>();
        made->allowService("test");
        made->allowMessageClass("NetworkTestMessage");
        return made;
    }

    // A client that connected and sent the key, seen by the server.
    std::unique_ptr<TestClient> authenticatedClient()
    {
        auto client = std::make_unique<TestClient>();
        EXPECT_TRUE(client->connect(port));
        EXPECT_TRUE(client->sendKey());
        return client;
    }

    // Sends a message the test service applies and waits until it is: what
    // the client sent before it has been handled by then.
    bool roundTrip(TestClient& client, const juce::String& text)
    {
        const auto count = [&] {
            const juce::StringArray all = texts();
            return std::count(all.begin(), all.end(), text);
        };
        const auto before = count();
        if (!client.sendMessage("test", NetworkTestMessage(text)))
            return false;
        return eventually([&] { return count() > before; });
    }

    // Runs the call on the test service's thread and waits for it.
    void runOnServiceThread(const std::function<void()>& call)
    {
        std::atomic<bool> done{false};
        serviceThreadCall() = [&] {
            call();
            done = true;
        };
        qix::processMessage(*service, NetworkCallMessage(), nullptr);
        EXPECT_TRUE(eventually([&] { return done.load(); }));
        serviceThreadCall() = {};
    }

    juce::StringArray texts()
    {
        juce::StringArray result;
        for (const auto& a : appliedLog().get())
            result.add(a.text);
        return result;
    }

    juce::StringArray getLines()
    {
        const std::lock_guard<std::mutex> guard(linesLock);
        return lines;
    }

    std::mutex linesLock;
    juce::StringArray lines;
    qix::ExecutionContext context;
    qix::Integer serviceConfiguration{0};
    std::unique_ptr<qix::Service> service;
    std::unique_ptr<TestServer> server;
    int port = 0;
};
} // namespace networktest
