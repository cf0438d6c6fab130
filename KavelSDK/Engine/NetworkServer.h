#pragma once

#include <qix/core/Object.h>
#include <qix/core/View.h>
#include <qix/values/Integer.h>
#include <qix/values/SuccessStatus.h>

#include <platform/Network.h>

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace qix
{
class ExecutionContext;
class Message;
} // namespace qix

namespace kavel
{
class NetworkServer;

// The frames both sides of a server connection write: an 8-byte header (the
// magic 0x16645186 and a signed payload length, both little-endian), then the
// payload. A reader drops a header with another magic and reads the next 8
// bytes as one; a length of 0 or less carries nothing. A length above the cap
// ends the stream before anything is allocated for it, and a payload cut
// short is never delivered.
struct NetworkFrame
{
    static constexpr uint32_t magic = 0x16645186;
    static constexpr int headerSize = 8;
    static constexpr int32_t maximumLength = 16 * 1024 * 1024;
    static constexpr int pieceSize = 65536;

    enum class Outcome
    {
        // A payload of at least one byte was read whole.
        frame,
        // The stream ended or failed, before or inside a frame.
        ended,
        // A header announced more than maximumLength bytes.
        tooLong
    };

    // Reads exactly `size` bytes into the buffer; false when the stream ended
    // or failed first.
    using ReadExactly = std::function<bool(void* buffer, size_t size)>;

    // Reads up to the next frame that carries a payload.
    static Outcome read(const ReadExactly& readExactly, juce::MemoryBlock& payload);
    // The header and the payload, in one block.
    static juce::MemoryBlock make(const void* payload, size_t size);
};

// How long a server's clients may take, and how much may wait for each.
struct NetworkServerLimits
{
    // A client that has not sent the key this long after it connected is
    // closed: idle connections never hold the server's places for long.
    std::chrono::milliseconds authenticationDeadline{5000};
    // A client that takes no byte of what waits for it this long is dropped.
    std::chrono::milliseconds writeDeadline{5000};
    // A client is dropped when a frame would take what waits for it past
    // this; a frame sent when nothing waits is always taken.
    size_t maximumQueuedBytes = 8 * 1024 * 1024;
};

// One client of a server: it reads the client's frames on a thread of its
// own, which also writes what the socket could not take at once. The first
// frame a client sends must be the server's key: until then nothing it sends
// is delivered, and any other first frame ends the connection, as does the
// authentication deadline.
class NetworkServerConnection : private juce::Thread
{
public:
    NetworkServerConnection(NetworkServer& owner, std::unique_ptr<juce::StreamingSocket> connectedSocket);
    // Tells the server, then ends the connection and waits for its thread.
    ~NetworkServerConnection() override;

    // The server that made it; not owned.
    NetworkServer* const server;

    void startReading();
    // Writes one frame, or queues what the socket cannot take now; never
    // waits for the client. Frames of several senders never interleave.
    // False when the connection failed or was dropped: for what was already
    // waiting for it, or with this frame.
    bool sendFrame(const juce::MemoryBlock& payload);
    // Ends the connection: the reading thread returns.
    void disconnect();

    bool isAuthenticated() const noexcept { return authenticated.load(); }
    // The peer's address, for reports.
    juce::String getPeerAddress() const { return peerAddress; }

protected:
    // The notifications, on the connection's own thread.
    virtual void connectionMade();
    virtual void connectionLost();
    virtual void messageReceived(const juce::MemoryBlock& message);

private:
    using Clock = std::chrono::steady_clock;

    std::unique_ptr<juce::StreamingSocket> socket;
    const int socketHandle;
    const juce::String peerAddress;
    const NetworkServerLimits limits;
    const Clock::time_point connected = Clock::now();
    platform::SocketWaiter waiter;
    std::atomic<bool> authenticated{false};
    std::atomic<bool> ended{false};

    // Guards what waits to be written.
    std::mutex writeLock;
    std::deque<juce::MemoryBlock> queued;
    // The bytes of the first queued frame already written.
    size_t firstWritten = 0;
    size_t queuedBytes = 0;
    Clock::time_point lastWritten;
    bool dropped = false;

    void run() override;
    bool readExactly(void* buffer, size_t size);
    // Under writeLock: writes what the socket takes. False when it failed.
    bool writeQueued();
    // Ends the connection, reporting why the first time.
    void endWithReport(const juce::String& reason);
};

// A server that exchanges service messages with other programs over TCP. It
// listens on 127.0.0.1 unless another bind address is set, lets a client's
// messages through only once the client has sent the key kept in the user
// data directory's "network.key", and hands each received message to the
// named service only when the service and the message's class were allowed.
class NetworkServer : public qix::Object
{
public:
    NetworkServer();
    // Stops, with an execution context of its own.
    ~NetworkServer() override;

    bool start(qix::ExecutionContext& context);
    void stop(qix::ExecutionContext& context);
    // Writes one frame to every client that sent the key. True when every
    // write went through; a failed one sets the status "Send Error".
    bool sendData(const juce::MemoryBlock& block);
    // Sends the message's state with the name of the service running on the
    // calling thread.
    bool sendMessage(const qix::Message& message);
    bool isRunning() const noexcept { return running.load(); }

    // The address the next start listens on: 127.0.0.1 by default, an empty
    // text for every interface.
    void setBindAddress(const juce::String& address);
    // The limits of the connections accepted from now on.
    void setLimits(const NetworkServerLimits& limits);
    NetworkServerLimits getLimits() const;
    // The services received messages may be for, and the classes they may
    // be of; none by default.
    void allowService(const juce::String& serviceName);
    void allowMessageClass(const juce::String& className);
    bool isAllowedService(const juce::String& serviceName) const;
    bool isAllowedMessageClass(const juce::String& className) const;

    // The port listened on while running (the one the system chose when
    // getPort answers 0), else 0.
    int getListeningPort() const noexcept { return listeningPort.load(); }
    // Connections not deleted yet.
    int getNumConnections() const;
    // The file of the key clients send first.
    static juce::File getKeyFile();
    // Compares in a time that does not depend on where the block differs.
    bool matchesKey(const juce::MemoryBlock& block) const;
    // Reads the key clients must send first, making it when the user has
    // none yet (the first start does this before it listens). False, with
    // the reason reported, for a key file that is refused or unreadable.
    bool prepareKey(qix::ExecutionContext& context);

    virtual void onConnectionMade(NetworkServerConnection& connection);
    virtual void onConnectionLost(NetworkServerConnection& connection);
    virtual void onConnectionDeleted(NetworkServerConnection& connection);
    virtual void onMessageReceived(NetworkServerConnection& connection, const juce::MemoryBlock& block);
    virtual void setStatus(const qix::SuccessStatus& status) = 0;
    virtual int getPort() const = 0;

    static constexpr int maximumConnections = 64;
    static constexpr size_t keySize = 32;

protected:
    // The connection of an accepted client.
    virtual NetworkServerConnection* createConnectionObject(std::unique_ptr<juce::StreamingSocket> socket);

private:
    class Listener;

    struct Entry
    {
        std::shared_ptr<NetworkServerConnection> connection;
        bool active = false;
        bool lost = false;
    };

    std::atomic<bool> running{false};
    std::atomic<int> listeningPort{0};
    // Guards connections; never held across a write, a wait or a deletion.
    mutable juce::CriticalSection connectionsLock;
    std::map<NetworkServerConnection*, Entry> connections;
    std::unique_ptr<Listener> listener;

    mutable std::mutex settingsLock;
    juce::String bindAddress{"127.0.0.1"};
    NetworkServerLimits limits;
    std::set<juce::String> allowedServices;
    std::set<juce::String> allowedMessageClasses;
    std::array<uint8_t, keySize> key{};

    // From the listening thread.
    void accept(std::unique_ptr<juce::StreamingSocket> socket);
    // Under connectionsLock: takes the lost connections out of the map; the
    // caller lets them go after leaving the lock.
    std::vector<std::shared_ptr<NetworkServerConnection>> takeLostConnections();

    QIX_CLASS(NetworkServer, Object, .abstract = true)
};

// The server of the program's services, on the fixed port.
class KavelServiceServer : public NetworkServer, public qix::View
{
public:
    // Stops while the notifications are still this class's: the
    // connections' threads call them until they have ended. A subclass
    // that overrides them stops in its own destructor too.
    ~KavelServiceServer() override;

    // Its status is not kept.
    void setStatus(const qix::SuccessStatus& /*status*/) override {}
    int getPort() const override { return defaultPort; }
    void onMessageReceived(NetworkServerConnection& connection, const juce::MemoryBlock& block) override;

    // Hands the message of a received envelope to the service it names,
    // through that service's queue, when the service and the message's
    // class are allowed; drops anything else, with one line naming the peer
    // for what was not allowed.
    void dispatchReceivedMessage(const juce::MemoryBlock& block, const juce::String& peer);

    // Observes nothing of its own accord.
    void objectChanged(qix::Object* /*object*/, qix::Object* /*origin*/) override {}

    static constexpr int defaultPort = 5186;

    QIX_CLASS(KavelServiceServer, NetworkServer)
};

// The saved settings of a service server. Nothing reads the port: the
// server's port is its fixed one.
class ServiceServerConfiguration : public qix::Object
{
public:
    qix::PositiveInteger port{KavelServiceServer::defaultPort};
    qix::SuccessStatus status;

    QIX_CLASS(ServiceServerConfiguration, Object,
              .members = {{QIX_MEMBER(port), .attributes = {{"default", "5186"}}}, {QIX_MEMBER(status)}})
};
} // namespace kavel
