#include <KavelSDK/Animation/CueTransportSeekMessage.h>

namespace kavel
{
CueTransportSeekMessage::CueTransportSeekMessage(CueTransport* seeking, double seekPosition)
{
    transport.set(seeking, false);
    position.setValue(seekPosition, false);
}

void CueTransportSeekMessage::apply(qix::ExecutionContext& /*context*/)
{
    if (CueTransport* target = transport.get())
        target->position.setNumericValue(position.getValue());
}
} // namespace kavel
