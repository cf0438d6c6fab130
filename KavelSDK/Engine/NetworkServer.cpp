#include <KavelSDK/Engine/NetworkServer.h>

#include <KavelSDK/Program/KavelProgram.h>

#include <platform/Network.h>
#include <platform/PrivateFiles.h>

#include <qix/core/ClassExpression.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>
#include <qix/state/Message.h>
#include <qix/state/MessageEnvelope.h>
#include <qix/state/StateFile.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace kavel
{
// --- frames ------------------------------------------------------------------------------------

NetworkFrame::Outcome NetworkFrame::read(const ReadExactly& readExactly, juce::MemoryBlock& payload)
{
    for (;;)
    {
        uint8_t header[headerSize];
        if (!readExactly(header, sizeof header))
            return Outcome::ended;
        if (juce::ByteOrder::littleEndianInt(header) != magic)
            continue;
        const auto length = static_cast<int32_t>(juce::ByteOrder::littleEndianInt(header + 4));
        if (length <= 0)
            continue;
        if (length > maximumLength)
            return Outcome::tooLong;
        // Grown as the pieces arrive, so that a header alone holds no memory.
        juce::MemoryBlock received;
        size_t done = 0;
        while (done < static_cast<size_t>(length))
        {
            const size_t piece = std::min(static_cast<size_t>(pieceSize), static_cast<size_t>(length) - done);
            received.setSize(done + piece);
            if (!readExactly(static_cast<char*>(received.getData()) + done, piece))
                return Outcome::ended;
            done += piece;
        }
        payload = std::move(received);
        return Outcome::frame;
    }
}

juce::MemoryBlock NetworkFrame::make(const void* payload, size_t size)
{
    juce::MemoryBlock frame(headerSize + size);
    auto* bytes = static_cast<uint8_t*>(frame.getData());
    const uint32_t length = static_cast<uint32_t>(size);
    for (int i = 0; i < 4; ++i)
    {
        bytes[i] = static_cast<uint8_t>(magic >> (8 * i));
        bytes[4 + i] = static_cast<uint8_t>(length >> (8 * i));
    }
    if (size > 0)
        std::memcpy(bytes + headerSize, payload, size);
    return frame;
}

// --- connections -------------------------------------------------------------------------------

NetworkServerConnection::NetworkServerConnection(NetworkServer& owner,
                                                 std::unique_ptr<juce::StreamingSocket> connectedSocket)
    : juce::Thread("Network connection"),
      server(&owner),
      socket(std::move(connectedSocket)),
      socketHandle(socket != nullptr ? socket->getRawSocketHandle() : -1),
      peerAddress(socket != nullptr ? socket->getHostName() : juce::String()),
      limits(owner.getLimits())
{
}

NetworkServerConnection::~NetworkServerConnection()
{
    server->onConnectionDeleted(*this);
    disconnect();
    signalThreadShouldExit();
    stopThread(-1);
    // Closed only now: no thread reads or writes the descriptor any more.
    socket.reset();
}

void NetworkServerConnection::startReading()
{
    startThread();
}

bool NetworkServerConnection::sendFrame(const juce::MemoryBlock& payload)
{
    juce::MemoryBlock frame = NetworkFrame::make(payload.getData(), payload.getSize());
    bool overflow = false;
    {
        const std::lock_guard<std::mutex> guard(writeLock);
        if (dropped)
            return false;
        size_t written = 0;
        if (queued.empty())
        {
            const long sent = platform::sendAvailableOnSocket(socketHandle, frame.getData(), frame.getSize());
            if (sent < 0)
                return false;
            written = static_cast<size_t>(sent);
            if (written == frame.getSize())
                return true;
            firstWritten = written;
            lastWritten = Clock::now();
        }
        else
            overflow = queuedBytes + frame.getSize() > limits.maximumQueuedBytes;
        if (!overflow)
        {
            queuedBytes += frame.getSize() - written;
            queued.push_back(std::move(frame));
        }
    }
    if (overflow)
    {
        endWithReport("more than " + juce::String(static_cast<juce::int64>(limits.maximumQueuedBytes))
                      + " bytes sent to it wait to be read");
        return false;
    }
    // The reading thread writes the rest as the client takes it.
    waiter.wake();
    return true;
}

bool NetworkServerConnection::writeQueued()
{
    while (!queued.empty())
    {
        const juce::MemoryBlock& first = queued.front();
        const long sent = platform::sendAvailableOnSocket(
            socketHandle, static_cast<const char*>(first.getData()) + firstWritten, first.getSize() - firstWritten);
        if (sent < 0)
            return false;
        if (sent == 0)
            return true;
        lastWritten = Clock::now();
        firstWritten += static_cast<size_t>(sent);
        queuedBytes -= static_cast<size_t>(sent);
        if (firstWritten == first.getSize())
        {
            queued.pop_front();
            firstWritten = 0;
        }
    }
    return true;
}

void NetworkServerConnection::endWithReport(const juce::String& reason)
{
    if (!ended.exchange(true))
        qix::getCurrentExecutionContext().warning("Closed the connection from " + peerAddress + ": " + reason);
    {
        const std::lock_guard<std::mutex> guard(writeLock);
        dropped = true;
    }
    disconnect();
}

void NetworkServerConnection::disconnect()
{
    platform::shutdownSocket(socketHandle);
    waiter.wake();
}

void NetworkServerConnection::connectionMade()
{
    server->onConnectionMade(*this);
}

void NetworkServerConnection::connectionLost()
{
    server->onConnectionLost(*this);
}

void NetworkServerConnection::messageReceived(const juce::MemoryBlock& message)
{
    server->onMessageReceived(*this, message);
}

namespace
{
// The whole milliseconds until the instant, at least 1.
int millisecondsUntil(std::chrono::steady_clock::time_point instant, std::chrono::steady_clock::time_point now)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(instant - now).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 1, std::numeric_limits<int>::max()));
}

juce::String millisecondsText(std::chrono::milliseconds span)
{
    return juce::String(static_cast<juce::int64>(span.count())) + " ms";
}
} // namespace

bool NetworkServerConnection::readExactly(void* buffer, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        if (threadShouldExit())
            return false;
        const Clock::time_point now = Clock::now();
        int timeout = -1;
        bool waiting = false;
        bool stalled = false;
        {
            const std::lock_guard<std::mutex> guard(writeLock);
            waiting = !queued.empty();
            if (waiting)
            {
                const Clock::time_point due = lastWritten + limits.writeDeadline;
                stalled = now >= due;
                timeout = millisecondsUntil(due, now);
            }
        }
        if (stalled)
        {
            endWithReport("it took nothing of what was sent to it for " + millisecondsText(limits.writeDeadline));
            return false;
        }
        if (!isAuthenticated())
        {
            const Clock::time_point due = connected + limits.authenticationDeadline;
            if (now >= due)
            {
                endWithReport("it sent no key within " + millisecondsText(limits.authenticationDeadline));
                return false;
            }
            const int left = millisecondsUntil(due, now);
            timeout = timeout < 0 ? left : std::min(timeout, left);
        }
        const platform::SocketWaiter::Ready ready = waiter.wait(socketHandle, waiting, timeout);
        if (ready.writable)
        {
            const std::lock_guard<std::mutex> guard(writeLock);
            if (!writeQueued())
                return false;
        }
        if (ready.readable)
        {
            const long got =
                platform::receiveAvailableOnSocket(socketHandle, static_cast<char*>(buffer) + done, size - done);
            if (got < 0)
                return false;
            done += static_cast<size_t>(got);
        }
    }
    return true;
}

void NetworkServerConnection::run()
{
    connectionMade();
    const NetworkFrame::ReadExactly reader = [this](void* buffer, size_t size) { return readExactly(buffer, size); };
    juce::MemoryBlock payload;
    while (NetworkFrame::read(reader, payload) == NetworkFrame::Outcome::frame)
    {
        if (isAuthenticated())
            messageReceived(payload);
        else if (server->matchesKey(payload))
            authenticated = true;
        else
            break;
    }
    disconnect();
    connectionLost();
}

// --- listening ---------------------------------------------------------------------------------

class NetworkServer::Listener : public juce::Thread
{
public:
    explicit Listener(NetworkServer& s) : juce::Thread("Network server"), server(s) {}
    ~Listener() override { end(); }

    bool listen(int port, const juce::String& address) { return socket.createListener(port, address); }
    int getBoundPort() const { return socket.getBoundPort(); }

    // Ends the thread; the socket is closed after it, so that no accept
    // runs on a closed descriptor.
    void end()
    {
        signalThreadShouldExit();
        stopThread(4000);
        socket.close();
    }

private:
    NetworkServer& server;
    juce::StreamingSocket socket;

    void run() override
    {
        while (!threadShouldExit())
        {
            // Waits in short steps, so that the end is seen at once.
            const int ready = socket.waitUntilReady(true, 100);
            if (ready < 0)
                break;
            if (ready == 0 || threadShouldExit())
                continue;
            if (std::unique_ptr<juce::StreamingSocket> accepted{socket.waitForNextConnection()})
                server.accept(std::move(accepted));
        }
    }
};

// --- server --------------------------------------------------------------------------------------

NetworkServer::NetworkServer() = default;

NetworkServer::~NetworkServer()
{
    qix::ExecutionContext context;
    stop(context);
}

juce::File NetworkServer::getKeyFile()
{
    const auto* program = dynamic_cast<const KavelProgram*>(qix::getProgram());
    if (program == nullptr)
        return {};
    return program->getUserDataDirectory().getChildFile("network.key");
}

bool NetworkServer::prepareKey(qix::ExecutionContext& context)
{
    const juce::File file = getKeyFile();
    if (file == juce::File())
    {
        context.error("The network key has no place: the program has no user data directory");
        return false;
    }
    const std::string path = file.getFullPathName().toStdString();
    std::string bytes;
    platform::PrivateFileRead found = platform::readPrivateFile(path, keySize, bytes);
    if (found == platform::PrivateFileRead::missing)
    {
        std::array<uint8_t, keySize> made{};
        if (!platform::createPrivateDirectories(file.getParentDirectory().getFullPathName().toStdString())
            || !platform::fillWithSecretRandomBytes(made.data(), made.size()))
        {
            context.error("Could not make the network key " + file.getFullPathName());
            return false;
        }
        // What an interrupted first start left beside the key goes first.
        qix::removeSaveLeftovers(file.getParentDirectory());
        // Made only where no key is: of programs starting at once, one makes
        // it and every one keeps the key the file holds.
        qix::createFileContent(file, made.data(), made.size(), true);
        found = platform::readPrivateFile(path, keySize, bytes);
        if (found == platform::PrivateFileRead::missing)
        {
            context.error("Could not write the network key " + file.getFullPathName());
            return false;
        }
    }
    switch (found)
    {
        case platform::PrivateFileRead::read: break;
        case platform::PrivateFileRead::openToOthers:
            context.error("The network key " + file.getFullPathName()
                          + " is refused: other users may read or change it");
            return false;
        case platform::PrivateFileRead::wrongSize:
            context.error("The network key " + file.getFullPathName() + " is refused: it does not hold "
                          + juce::String(static_cast<int>(keySize)) + " bytes");
            return false;
        case platform::PrivateFileRead::notRegular:
            context.error("The network key " + file.getFullPathName() + " is refused: it is not a plain file");
            return false;
        case platform::PrivateFileRead::missing:
        case platform::PrivateFileRead::unreadable:
            context.error("Could not read the network key " + file.getFullPathName());
            return false;
    }
    const std::lock_guard<std::mutex> guard(settingsLock);
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return true;
}

bool NetworkServer::matchesKey(const juce::MemoryBlock& block) const
{
    if (block.getSize() != keySize)
        return false;
    const std::lock_guard<std::mutex> guard(settingsLock);
    const auto* bytes = static_cast<const uint8_t*>(block.getData());
    uint8_t difference = 0;
    for (size_t i = 0; i < keySize; ++i)
        difference |= static_cast<uint8_t>(bytes[i] ^ key[i]);
    return difference == 0;
}

bool NetworkServer::start(qix::ExecutionContext& context)
{
    stop(context);
    const int port = getPort();
    const qix::ExecutionContextScope scope(context, "Starting server on port " + juce::String(port));
    bool started = prepareKey(context);
    if (started)
    {
        juce::String address;
        {
            const std::lock_guard<std::mutex> guard(settingsLock);
            address = bindAddress;
        }
        listener = std::make_unique<Listener>(*this);
        started = listener->listen(port, address);
        if (started)
        {
            listeningPort = listener->getBoundPort();
            listener->startThread();
        }
        else
        {
            listener.reset();
            context.error("Failed to start server");
        }
    }
    qix::SuccessStatus status;
    if (started)
        status.setSuccess({});
    else
        status.setError("Could not start server on port " + juce::String(port));
    setStatus(status);
    running = started;
    return started;
}

void NetworkServer::stop(qix::ExecutionContext& context)
{
    if (!running)
    {
        running = false;
        return;
    }
    int count = 0;
    {
        const juce::ScopedLock sl(connectionsLock);
        count = static_cast<int>(connections.size());
    }
    const qix::ExecutionContextScope scope(context, "Stopping server with " + juce::String(count) + " connections");
    // No new connection comes once the listener has ended.
    if (listener != nullptr)
        listener->end();
    listener.reset();
    listeningPort = 0;
    // Taken out whole, to be let go outside the lock: the connections'
    // threads take it to report their end, and a deletion waits for them.
    std::map<NetworkServerConnection*, Entry> taken;
    {
        const juce::ScopedLock sl(connectionsLock);
        taken.swap(connections);
    }
    for (auto& entry : taken)
        entry.second.connection->disconnect();
    taken.clear();
    running = false;
}

void NetworkServer::accept(std::unique_ptr<juce::StreamingSocket> socket)
{
    std::vector<std::shared_ptr<NetworkServerConnection>> lost;
    std::shared_ptr<NetworkServerConnection> made;
    {
        const juce::ScopedLock sl(connectionsLock);
        lost = takeLostConnections();
        if (connections.size() < static_cast<size_t>(maximumConnections))
        {
            made.reset(createConnectionObject(std::move(socket)));
            if (made != nullptr)
                connections[made.get()] = {made, false, false};
        }
    }
    lost.clear();
    // A client past the limit is closed with its socket, here.
    socket.reset();
    if (made != nullptr)
        made->startReading();
}

NetworkServerConnection* NetworkServer::createConnectionObject(std::unique_ptr<juce::StreamingSocket> socket)
{
    return new NetworkServerConnection(*this, std::move(socket));
}

std::vector<std::shared_ptr<NetworkServerConnection>> NetworkServer::takeLostConnections()
{
    std::vector<std::shared_ptr<NetworkServerConnection>> lost;
    for (auto it = connections.begin(); it != connections.end();)
        if (it->second.lost)
        {
            lost.push_back(std::move(it->second.connection));
            it = connections.erase(it);
        }
        else
            ++it;
    return lost;
}

int NetworkServer::getNumConnections() const
{
    const juce::ScopedLock sl(connectionsLock);
    return static_cast<int>(connections.size());
}

void NetworkServer::onConnectionMade(NetworkServerConnection& connection)
{
    const juce::ScopedLock sl(connectionsLock);
    // An entry that is gone stays gone: its connection is being deleted.
    if (auto it = connections.find(&connection); it != connections.end())
        it->second.active = true;
}

void NetworkServer::onConnectionLost(NetworkServerConnection& connection)
{
    const juce::ScopedLock sl(connectionsLock);
    if (auto it = connections.find(&connection); it != connections.end())
    {
        it->second.active = false;
        it->second.lost = true;
    }
}

void NetworkServer::onConnectionDeleted(NetworkServerConnection& /*connection*/)
{
}

void NetworkServer::onMessageReceived(NetworkServerConnection& /*connection*/, const juce::MemoryBlock& /*block*/)
{
}

bool NetworkServer::sendData(const juce::MemoryBlock& block)
{
    std::vector<std::shared_ptr<NetworkServerConnection>> lost;
    std::vector<std::shared_ptr<NetworkServerConnection>> targets;
    {
        const juce::ScopedLock sl(connectionsLock);
        // A client lost since the last send is still written to: the send
        // did not reach it.
        for (const auto& entry : connections)
            if ((entry.second.active || entry.second.lost) && entry.second.connection->isAuthenticated())
                targets.push_back(entry.second.connection);
        lost = takeLostConnections();
    }
    bool allSent = true;
    for (const auto& connection : targets)
        if (!connection->sendFrame(block))
        {
            connection->disconnect();
            if (allSent)
            {
                qix::SuccessStatus status;
                status.setError("Send Error");
                setStatus(status);
            }
            allSent = false;
        }
    return allSent;
}

bool NetworkServer::sendMessage(const qix::Message& message)
{
    const qix::Service* service = qix::getCurrentService();
    return sendData(qix::encodeServiceMessage(service != nullptr ? service->getName() : juce::String(), message));
}

void NetworkServer::setBindAddress(const juce::String& address)
{
    const std::lock_guard<std::mutex> guard(settingsLock);
    bindAddress = address;
}

void NetworkServer::setLimits(const NetworkServerLimits& newLimits)
{
    const std::lock_guard<std::mutex> guard(settingsLock);
    limits = newLimits;
}

NetworkServerLimits NetworkServer::getLimits() const
{
    const std::lock_guard<std::mutex> guard(settingsLock);
    return limits;
}

void NetworkServer::allowService(const juce::String& serviceName)
{
    const std::lock_guard<std::mutex> guard(settingsLock);
    allowedServices.insert(serviceName);
}

void NetworkServer::allowMessageClass(const juce::String& className)
{
    const std::lock_guard<std::mutex> guard(settingsLock);
    allowedMessageClasses.insert(className);
}

bool NetworkServer::isAllowedService(const juce::String& serviceName) const
{
    const std::lock_guard<std::mutex> guard(settingsLock);
    return allowedServices.count(serviceName) != 0;
}

bool NetworkServer::isAllowedMessageClass(const juce::String& className) const
{
    const std::lock_guard<std::mutex> guard(settingsLock);
    return allowedMessageClasses.count(className) != 0;
}

// --- the services' server ------------------------------------------------------------------------

KavelServiceServer::~KavelServiceServer()
{
    qix::ExecutionContext context;
    stop(context);
}

void KavelServiceServer::onMessageReceived(NetworkServerConnection& connection, const juce::MemoryBlock& block)
{
    dispatchReceivedMessage(block, connection.getPeerAddress());
}

void KavelServiceServer::dispatchReceivedMessage(const juce::MemoryBlock& block, const juce::String& peer)
{
    juce::String serviceName;
    qix::StatePtr message;
    if (!qix::decodeServiceMessage(block.getData(), block.getSize(), serviceName, message))
        return;
    const qix::ClassExpression* expression = message->getClassExpression();
    const juce::String className = expression != nullptr ? expression->toString() : juce::String();
    juce::String refusal;
    if (!isAllowedService(serviceName))
        refusal = "the service \"" + serviceName + "\" takes no messages from the network";
    else if (!isAllowedMessageClass(className))
        refusal = "messages of the class \"" + className + "\" are not taken from the network";
    if (refusal.isNotEmpty())
    {
        qix::getCurrentExecutionContext().warning("Dropped a message from " + peer + ": " + refusal);
        return;
    }
    qix::Program* program = qix::getProgram();
    qix::Service* service = program != nullptr ? program->getServiceByName(serviceName) : nullptr;
    // No sender is named: a queued message would outlive a server deleted
    // before its service takes it.
    if (service != nullptr)
        service->processMessages({message}, nullptr);
}
} // namespace kavel
