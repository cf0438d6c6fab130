#pragma once

// A space whose edits are kept in one history, as a document's are, and a
// message processor that drops what the space's transactions send.

#include <qix/state/History.h>
#include <qix/state/Message.h>
#include <qix/state/ObjectSpace.h>

namespace historytest
{
class HistorySpace : public qix::ObjectSpace
{
public:
    using qix::ObjectSpace::ObjectSpace;
    qix::History* getHistory(qix::Object*) override { return history; }
    qix::History* history = nullptr;
};

struct DiscardingProcessor : qix::MessageProcessor
{
    DiscardingProcessor() : qix::MessageProcessor("discard") {}
    void processMessages(const qix::MessageBatch&, qix::Object*) override {}
};
} // namespace historytest
