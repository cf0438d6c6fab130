#pragma once

#include <qix/DynamicVariable.h>
#include <qix/NetworkAddress.h>
#include <qix/ObjectOwnedVector.h>

namespace kavel
{
// A machine of a networked installation, with named values attached to it.
class KavelNetworkMachine : public qix::NetworkMachine
{
    QIX_OBJECT(KavelNetworkMachine)

public:
    KavelNetworkMachine();

    qix::OwnedVector<qix::DynamicVariable> variables;
};

// The machines of a networked installation: the rendering stations and the
// clients. Data only: saved with the data tree and mirrored like it, never
// connected to.
class KavelNetwork : public qix::Object
{
    QIX_OBJECT(KavelNetwork)

public:
    KavelNetwork();

    qix::OwnedVector<KavelNetworkMachine> renderingStations;
    qix::OwnedVector<KavelNetworkMachine> clients;
};
} // namespace kavel
