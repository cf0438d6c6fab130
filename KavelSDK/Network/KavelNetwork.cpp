#include <KavelSDK/Network/KavelNetwork.h>

namespace kavel
{
KavelNetworkMachine::KavelNetworkMachine()
{
    variables.setOwner(this);
}

KavelNetwork::KavelNetwork()
{
    renderingStations.setOwner(this);
    clients.setOwner(this);
}
} // namespace kavel
