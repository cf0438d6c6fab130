#pragma once

#include <qix/Integer.h>
#include <qix/Library.h>
#include <qix/Message.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace servicetest
{
// Waits until the condition holds; false after a generous safety limit.
template <class Condition>
bool eventually(Condition condition)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// What probe messages did when they were applied, in order, on any thread.
struct ProbeLog
{
    std::mutex lock;
    std::vector<std::pair<int, int>> applied; // poster, sequence

    void add(int poster, int sequence)
    {
        const std::lock_guard<std::mutex> guard(lock);
        applied.emplace_back(poster, sequence);
    }
    std::vector<std::pair<int, int>> take()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return std::move(applied);
    }
};

inline ProbeLog& probeLog()
{
    static ProbeLog log;
    return log;
}

// A message that only records its poster and sequence number when applied.
class ProbeMessage : public qix::Message
{
    QIX_OBJECT(ProbeMessage)

public:
    ProbeMessage() : ProbeMessage(0, 0) {}
    ProbeMessage(int posterNumber, int sequenceNumber) : poster(posterNumber), sequence(sequenceNumber)
    {
        poster.setOwner(this);
        sequence.setOwner(this);
    }

    void apply(qix::ExecutionContext& /*context*/) override { probeLog().add(poster.getValue(), sequence.getValue()); }

    qix::Integer poster;
    qix::Integer sequence;
};

class ServiceTestLibrary : public qix::Library
{
public:
    ServiceTestLibrary()
    {
        using qix::memberAccess;
        declareClass("ProbeMessage", new qix::DescribedClass<ProbeMessage>(
                                         {"Message",
                                          false,
                                          {},
                                          {{"Integer", "poster", &memberAccess<&ProbeMessage::poster>},
                                           {"Integer", "sequence", &memberAccess<&ProbeMessage::sequence>}}}));
    }
    ~ServiceTestLibrary() override { removeEverything(); }
    juce::String getName() const override { return "ServiceTest"; }
};
} // namespace servicetest
