// Reads arbitrary bytes as what an authenticated client of the network
// server sends: frames, broken headers and texts go through the server's
// frame reader, and each frame read goes through the dispatch of the
// services' server into a test service "test" (whose one allowed message
// class does nothing when applied). Whatever the bytes say, reading stops
// at their end or at an oversized header, and what was queued is applied.
//
//   cp -r fuzz/corpus/KavelSDK_NetworkFrameFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_KavelSDK_NetworkFrameFuzzer -max_len=65536 /some/work/corpus
#include <KavelSDK/Engine/NetworkServer.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <platform/Process.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>
#include <qix/state/Message.h>
#include <qix/values/StringObject.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
class FuzzNetworkMessage : public qix::Message
{
public:
    qix::StringObject text;

    QIX_CLASS(FuzzNetworkMessage, Message, .members = {{QIX_MEMBER(text)}})
};

class FuzzNetworkLibrary : public qix::Library
{
public:
    FuzzNetworkLibrary() { declare<FuzzNetworkMessage>(); }
    juce::String getName() const override { return "FuzzNetwork"; }
};

struct World
{
    World()
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
        qix::TopLevelLibrary::getInstance().addSubLibrary(new FuzzNetworkLibrary());
        program = std::make_unique<qix::Program>("network fuzzer");
        service = std::make_unique<qix::Service>("test");
        program->addService(service.get());
        service->setThreadId(platform::getCurrentThreadId());
        server = std::make_unique<kavel::KavelServiceServer>();
        server->allowService("test");
        server->allowMessageClass("FuzzNetworkMessage");
    }

    std::unique_ptr<qix::Program> program;
    std::unique_ptr<qix::Service> service;
    std::unique_ptr<kavel::KavelServiceServer> server;
};

World& world()
{
    static World* instance = new World();
    return *instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    World& w = world();
    size_t offset = 0;
    const kavel::NetworkFrame::ReadExactly reader = [&](void* buffer, size_t wanted) {
        if (size - offset < wanted)
            return false;
        std::memcpy(buffer, data + offset, wanted);
        offset += wanted;
        return true;
    };
    juce::MemoryBlock payload;
    while (kavel::NetworkFrame::read(reader, payload) == kavel::NetworkFrame::Outcome::frame)
    {
        if (payload.getSize() == 0 || payload.getSize() > static_cast<size_t>(kavel::NetworkFrame::maximumLength))
            std::abort();
        w.server->dispatchReceivedMessage(payload, "fuzz");
    }
    w.service->processQueuedMessages(w.service->getExecutionContext());
    if (w.service->getNumQueuedMessages() != 0)
        std::abort();
    return 0;
}
