#include <Plugins/Control/PJLink/PJLinkExchange.h>

#include <qix/values/SuccessStatus.h>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

namespace kavel::pjlink
{
namespace
{
using Clock = std::chrono::steady_clock;

// The longest slice of a wait between two tests of whether to stop.
constexpr int sliceMilliseconds = 20;

enum class Wait
{
    ready,
    timedOut,
    stopped
};

Wait waitFor(int socket, short events, int timeOutMs, const ShouldStop& shouldStop)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeOutMs, 0));
    for (;;)
    {
        if (shouldStop && shouldStop())
            return Wait::stopped;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
        {
            // One last look without waiting.
            pollfd entry{socket, events, 0};
            return ::poll(&entry, 1, 0) > 0 ? Wait::ready : Wait::timedOut;
        }
        pollfd entry{socket, events, 0};
        const int result = ::poll(&entry, 1, static_cast<int>(std::min<int64_t>(left, sliceMilliseconds)));
        if (result > 0)
            return Wait::ready;
        if (result < 0 && errno != EINTR)
            return Wait::timedOut;
    }
}

Outcome failure(const juce::String& message)
{
    return {int64_t{qix::SuccessState::error}, message};
}

class SocketCloser
{
public:
    explicit SocketCloser(int s) : socket(s) {}
    ~SocketCloser()
    {
        if (socket >= 0)
            ::close(socket);
    }
    SocketCloser(const SocketCloser&) = delete;
    SocketCloser& operator=(const SocketCloser&) = delete;

private:
    const int socket;
};
} // namespace

int readLine(int socket, int timeOutMs, int maximumLength, char terminator, std::string& line,
             const ShouldStop& shouldStop)
{
    const auto capacity = static_cast<size_t>(std::max(maximumLength, 0)) + 1;
    std::vector<char> buffer(capacity);
    size_t filled = 0;
    while (filled < capacity)
    {
        if (waitFor(socket, POLLIN, timeOutMs, shouldStop) != Wait::ready)
            return -1;
        const ssize_t received = ::recv(socket, buffer.data() + filled, capacity - filled, MSG_DONTWAIT);
        if (received < 0)
        {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            return static_cast<int>(received);
        }
        // Readable, yet nothing: the peer closed before the terminator.
        if (received == 0)
            return -1;
        filled += static_cast<size_t>(received);
        const auto end = buffer.begin() + static_cast<std::ptrdiff_t>(filled);
        const auto found = std::find(buffer.begin(), end, terminator);
        if (found != end)
        {
            line.assign(buffer.begin(), found);
            return static_cast<int>(line.size());
        }
    }
    return -1;
}

bool writeAll(int socket, const char* data, size_t size, int timeOutMs, const ShouldStop& shouldStop)
{
    size_t sent = 0;
    while (sent < size)
    {
        if (waitFor(socket, POLLOUT, timeOutMs, shouldStop) != Wait::ready)
            return false;
        const ssize_t written = ::send(socket, data + sent, size - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (written < 0)
        {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            return false;
        }
        sent += static_cast<size_t>(written);
    }
    return true;
}

int connectTo(const juce::String& host, int64_t port, int timeOutMs, const ShouldStop& shouldStop)
{
    if (host.isEmpty() || port <= 0 || port > 65535)
        return -1;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.toRawUTF8(), juce::String(port).toRawUTF8(), &hints, &found) != 0 || found == nullptr)
        return -1;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeOutMs, 0));
    int connected = -1;
    for (const addrinfo* address = found; address != nullptr && connected < 0; address = address->ai_next)
    {
        const int s =
            ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
        if (s < 0)
            continue;
        bool ok = ::connect(s, address->ai_addr, address->ai_addrlen) == 0;
        if (!ok && errno == EINPROGRESS)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (waitFor(s, POLLOUT, static_cast<int>(std::max<int64_t>(left, 0)), shouldStop) == Wait::ready)
            {
                int error = 0;
                socklen_t length = sizeof(error);
                ok = ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
            }
        }
        if (ok)
            connected = s;
        else
            ::close(s);
    }
    ::freeaddrinfo(found);
    return connected;
}

std::optional<Outcome> exchangeOverSocket(int socket, bool shutter, int timeOutMs, const ShouldStop& shouldStop)
{
    const auto stopped = [&] { return shouldStop && shouldStop(); };
    std::string greeting;
    if (readLine(socket, timeOutMs, maximumLineLength, lineTerminator, greeting, shouldStop) < 0)
    {
        if (stopped())
            return std::nullopt;
        return failure("PJLink nonBlockingReadString error");
    }
    if (greeting != "PJLINK 0")
        return failure("PJLink unexpected prompt, check authentication mode: " + quoteBytes(greeting));
    const char* command = shutter ? "%1AVMT 31\r" : "%1AVMT 30\r";
    if (!writeAll(socket, command, 10, timeOutMs, shouldStop))
    {
        if (stopped())
            return std::nullopt;
        return failure("PJLink nonBlockingWriteBuffer error");
    }
    std::string answer;
    if (readLine(socket, timeOutMs, maximumLineLength, lineTerminator, answer, shouldStop) < 0)
    {
        if (stopped())
            return std::nullopt;
        return failure("PJLink nonBlockingReadString error");
    }
    if (answer != "%1AVMT=OK")
        return failure("PJLink unhexpected response: " + quoteBytes(answer));
    return Outcome{int64_t{qix::SuccessState::success}, "%1AVMT=OK"};
}

std::optional<Outcome> runExchange(const Settings& settings, const ShouldStop& shouldStop)
{
    const int timeOutMs = static_cast<int>(std::clamp<int64_t>(settings.timeOutMs, 0, std::numeric_limits<int>::max()));
    const int socket = connectTo(settings.host, settings.port, timeOutMs, shouldStop);
    if (socket < 0)
    {
        if (shouldStop && shouldStop())
            return std::nullopt;
        return failure("PJLink connect(" + settings.host + ", " + juce::String(settings.port) + ", "
                       + juce::String(settings.timeOutMs) + ") error");
    }
    const SocketCloser closer(socket);
    return exchangeOverSocket(socket, settings.shutter, timeOutMs, shouldStop);
}

juce::String quoteBytes(const std::string& bytes)
{
    std::string text;
    text.reserve(bytes.size());
    static const char digits[] = "0123456789abcdef";
    for (const char c : bytes)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte >= 127)
        {
            text += "\\x";
            text += digits[byte >> 4];
            text += digits[byte & 15];
        }
        else
            text += c;
    }
    return juce::String(text);
}
} // namespace kavel::pjlink
