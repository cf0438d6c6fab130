#pragma once

#include <qix/values/Integer.h>
#include <qix/core/Library.h>
#include <qix/state/Message.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace servicetest
{
// Waits until the condition holds; false after a generous safety limit.
template <class Condition>
bool eventually(Condition condition, std::chrono::seconds patience = std::chrono::seconds(20))
{
    const auto limit = std::chrono::steady_clock::now() + patience;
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
public:
    ProbeMessage() : ProbeMessage(0, 0) {}
    ProbeMessage(int posterNumber, int sequenceNumber) : poster(posterNumber), sequence(sequenceNumber) {}

    void apply(qix::ExecutionContext& /*context*/) override { probeLog().add(poster.getValue(), sequence.getValue()); }

    qix::Integer poster;
    qix::Integer sequence;

    QIX_CLASS(ProbeMessage, Message, .members = {{QIX_MEMBER(poster)}, {QIX_MEMBER(sequence)}})
};

class ServiceTestLibrary : public qix::Library
{
public:
    ServiceTestLibrary() { declare<ProbeMessage>(); }
    juce::String getName() const override { return "ServiceTest"; }
};
} // namespace servicetest
