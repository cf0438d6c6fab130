#pragma once

#include <qix/DynamicVariable.h>
#include <qix/NetworkAddress.h>
#include <qix/ObjectOwnedVector.h>

namespace kavel
{
// A machine of a networked installation, with named values attached to it.
class KavelNetworkMachine : public qix::NetworkMachine
{
public:
    qix::OwnedVector<qix::DynamicVariable> variables;

    QIX_CLASS(KavelNetworkMachine, NetworkMachine, .members = {{QIX_MEMBER(variables)}})
};

// The machines of a networked installation: the rendering stations and the
// clients. Data only: saved with the data tree and mirrored like it, never
// connected to.
class KavelNetwork : public qix::Object
{
public:
    qix::OwnedVector<KavelNetworkMachine> renderingStations;
    qix::OwnedVector<KavelNetworkMachine> clients;

    QIX_CLASS(KavelNetwork, Object, .members = {{QIX_MEMBER(renderingStations)}, {QIX_MEMBER(clients)}})
};
} // namespace kavel
