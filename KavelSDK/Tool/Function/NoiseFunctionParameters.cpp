#include <KavelSDK/Tool/Function/NoiseFunctionParameters.h>

namespace kavel
{
NoiseFunctionParameters::NoiseFunctionParameters()
    : scale(qix::PositiveReal::getStaticClass(), 0.1, 0.1), offset(glm::vec2(0.5f, 0.5f))
{
    scale.linked.setValue(true, false);
    transport.length.setValue(CueTransport::endless, false);
}
} // namespace kavel
