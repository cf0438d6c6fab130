#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// One exchange of the PJLink tool with a projector (PJLink class 1, command
// AVMT, no authentication), over POSIX sockets so that every wait, the
// connection's included, is cut into short slices that test whether to give
// up.
namespace kavel::pjlink
{
// Asked between the slices of every wait: true ends the wait at once.
using ShouldStop = std::function<bool()>;

inline constexpr int defaultPort = 4352;
// The longest line read: 135 bytes before its CR.
inline constexpr int maximumLineLength = 135;
inline constexpr char lineTerminator = '\r';

struct Settings
{
    juce::String host;
    int64_t port = defaultPort;
    int64_t timeOutMs = 2000;
    bool shutter = false;
};

// The end of an exchange: a success state with the projector's answer, or
// an error state with what went wrong.
struct Outcome
{
    int64_t state = 0;
    juce::String message;
};

// Reads up to the terminator, each wait for the socket at most timeOutMs,
// into a buffer of maximumLength + 1 bytes: the line without its
// terminator (bytes after it in the same read are dropped) and its length;
// -1 when a wait ends without data, when maximumLength + 1 bytes hold no
// terminator, when the peer closes first, or when asked to stop; a failed
// read's negative result as it is.
int readLine(int socket, int timeOutMs, int maximumLength, char terminator, std::string& line,
             const ShouldStop& shouldStop);

// Sends all of the bytes, each wait for the socket at most timeOutMs.
bool writeAll(int socket, const char* data, size_t size, int timeOutMs, const ShouldStop& shouldStop);

// A connected TCP socket, or -1 once timeOutMs has passed, the host cannot
// be found or the connection is refused.
int connectTo(const juce::String& host, int64_t port, int timeOutMs, const ShouldStop& shouldStop);

// The greeting, the command for the shutter and the answer, over a
// connected socket that the caller keeps; none when asked to stop.
std::optional<Outcome> exchangeOverSocket(int socket, bool shutter, int timeOutMs, const ShouldStop& shouldStop);

// Connects, exchanges and closes; none when asked to stop. An empty host
// connects nowhere and fails as an unknown host does.
std::optional<Outcome> runExchange(const Settings& settings, const ShouldStop& shouldStop);

// The bytes as text, with those below 32 and from 127 on written "\xNN".
juce::String quoteBytes(const std::string& bytes);
} // namespace kavel::pjlink
