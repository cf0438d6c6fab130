#pragma once

#include <KavelSDK/Animation/CueTransport.h>

#include <qix/state/Message.h>

namespace kavel
{
// Carries a seek made on the user interface to the rendering side's copy of
// the transport, which moves there as a user seek would move it.
class CueTransportSeekMessage : public qix::Message
{
public:
    CueTransportSeekMessage() = default;
    CueTransportSeekMessage(CueTransport* seeking, double seekPosition);

    qix::WeakPointer<CueTransport> transport;
    qix::Seconds position;

    // Moves the transport, when it is still there.
    void apply(qix::ExecutionContext& context) override;

    QIX_CLASS(CueTransportSeekMessage, Message, .members = {{QIX_MEMBER(transport)}, {QIX_MEMBER(position)}})
};
} // namespace kavel
