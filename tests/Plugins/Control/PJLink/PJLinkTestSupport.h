#pragma once

// The control plug-in with its PJLink module, and a scripted projector on
// the loopback interface that records every connection and every byte.

#include "Plugins/Control/ControlPluginTestSupport.h"
#include "qix/ServiceTestSupport.h"

#include <Plugins/Control/PJLink/PJLink.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pjlinktest
{
// What the projector does on each connection: sends the greeting's pieces
// (a pause between two), then, once the command's 10 bytes are in, the
// answer; then it reads until the tool closes. With `closeAfterGreeting` it
// closes right after the greeting.
struct Script
{
    std::vector<std::string> greeting;
    std::string answer;
    bool closeAfterGreeting = false;
};

class ScriptedProjector
{
public:
    ScriptedProjector()
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && ::listen(listener, 8) == 0
            && ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        thread = std::thread([this] { serve(); });
    }

    ~ScriptedProjector()
    {
        stopping = true;
        thread.join();
        ::close(listener);
    }

    ScriptedProjector(const ScriptedProjector&) = delete;
    ScriptedProjector& operator=(const ScriptedProjector&) = delete;

    void setScript(const Script& newScript)
    {
        const std::lock_guard<std::mutex> guard(lock);
        script = newScript;
    }

    // What each connection received, in order, including those still open.
    std::vector<std::string> received() const
    {
        const std::lock_guard<std::mutex> guard(lock);
        return connections;
    }
    int connectionCount() const
    {
        const std::lock_guard<std::mutex> guard(lock);
        return static_cast<int>(connections.size());
    }
    void clear()
    {
        const std::lock_guard<std::mutex> guard(lock);
        connections.clear();
    }

    int port = -1;

private:
    void serve()
    {
        while (!stopping)
        {
            pollfd entry{listener, POLLIN, 0};
            if (::poll(&entry, 1, 20) <= 0)
                continue;
            const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            const int yes = 1;
            ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
            Script current;
            size_t index = 0;
            {
                const std::lock_guard<std::mutex> guard(lock);
                current = script;
                index = connections.size();
                connections.emplace_back();
            }
            handle(connection, current, index);
            ::close(connection);
        }
    }

    void handle(int connection, const Script& current, size_t index)
    {
        for (size_t i = 0; i < current.greeting.size(); ++i)
        {
            if (i > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
            const std::string& piece = current.greeting[i];
            if (::send(connection, piece.data(), piece.size(), MSG_NOSIGNAL) < 0)
                return;
        }
        if (current.closeAfterGreeting)
            return;
        bool answered = false;
        // Bounded: the tool closes at the end of every exchange.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!stopping && std::chrono::steady_clock::now() < limit)
        {
            pollfd entry{connection, POLLIN, 0};
            if (::poll(&entry, 1, 20) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = ::recv(connection, buffer, sizeof(buffer), 0);
            if (n <= 0)
                return;
            size_t total = 0;
            {
                const std::lock_guard<std::mutex> guard(lock);
                connections[index].append(buffer, static_cast<size_t>(n));
                total = connections[index].size();
            }
            if (!answered && total >= 10 && !current.answer.empty())
            {
                answered = true;
                ::send(connection, current.answer.data(), current.answer.size(), MSG_NOSIGNAL);
            }
        }
    }

    int listener = -1;
    std::atomic<bool> stopping{false};
    mutable std::mutex lock;
    Script script;
    std::vector<std::string> connections;
    std::thread thread;
};

// A TCP port of the loopback interface that nothing listens on.
inline int closedTcpPort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = -1;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
        && ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(probe);
    return port;
}

class PJLinkPluginTest : public controltest::ControlPluginTest
{
protected:
    // A tool made by its class, aimed at the projector, 200 ms waits.
    qix::Ref<kavel::PJLink> makeTool(int toPort)
    {
        qix::Ref<kavel::PJLink> tool = make<kavel::PJLink>();
        if (!tool)
            return tool;
        tool->target.setValue("127.0.0.1");
        tool->port.setValue(static_cast<uint64_t>(toPort));
        tool->timeOutMs.setValue(200);
        return tool;
    }

    // Waits until that many exchanges have ended.
    static bool exchangesReach(const kavel::PJLink& tool, int count)
    {
        return servicetest::eventually([&] { return tool.getExchangeCount() >= count; });
    }

    ScriptedProjector projector;
};
} // namespace pjlinktest
