// Arbitrary bytes as what a projector sends, over a local socket pair,
// through the PJLink line reader and the exchange's checks. The first byte
// of each piece is its length: the bytes arrive in pieces cut there, and the
// projector closes after the last. Whatever the bytes, nothing crashes,
// hangs or leaks, and the status quotes no more than the reader's 135 bytes
// of a line (4 characters for each byte shown as "\xNN").
//
//   cp -r fuzz/corpus/PluginsControlPJLink_PJLinkReplyFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsControlPJLink_PJLinkReplyFuzzer -max_len=1024 /some/work/corpus
#include <Plugins/Control/PJLink/PJLinkExchange.h>

#include <qix/values/SuccessStatus.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <thread>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        std::abort();
    const int tool = pair[0];
    const int projector = pair[1];
    std::thread peer([=] {
        size_t at = 0;
        while (at < size)
        {
            const size_t length = std::min<size_t>(data[at] + 1, size - at - 1);
            ++at;
            if (length > 0 && ::send(projector, data + at, length, MSG_NOSIGNAL) < 0)
                break;
            at += length;
            // Gives the reader a chance to see this piece alone.
            pollfd entry{projector, POLLIN, 0};
            ::poll(&entry, 1, 0);
        }
        ::shutdown(projector, SHUT_WR);
        // Drains the command until the tool closes.
        char sink[64];
        while (::recv(projector, sink, sizeof(sink), 0) > 0)
        {
        }
    });
    const std::optional<kavel::pjlink::Outcome> outcome =
        kavel::pjlink::exchangeOverSocket(tool, (size % 2) == 0, 1000, {});
    ::close(tool);
    peer.join();
    ::close(projector);
    if (!outcome.has_value())
        std::abort();
    const juce::String& message = outcome->message;
    const int longestPrefix = juce::String("PJLink unexpected prompt, check authentication mode: ").length();
    if (message.length() > longestPrefix + 4 * kavel::pjlink::maximumLineLength)
        std::abort();
    if (outcome->state == qix::SuccessState::success && message != "%1AVMT=OK")
        std::abort();
    return 0;
}
