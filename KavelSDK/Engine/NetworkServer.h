#pragma once

#include <qix/core/Object.h>
#include <qix/values/Integer.h>
#include <qix/values/SuccessStatus.h>

namespace kavel
{
// A server that exchanges service messages with other programs over TCP.
class NetworkServer : public qix::Object
{
public:
    virtual void setStatus(const qix::SuccessStatus& status) = 0;
    virtual int getPort() const = 0;

    QIX_CLASS(NetworkServer, Object, .abstract = true)
};

// The server of the program's services, on the fixed port.
class KavelServiceServer : public NetworkServer
{
public:
    // Its status is not kept.
    void setStatus(const qix::SuccessStatus& /*status*/) override {}
    int getPort() const override { return defaultPort; }

    static constexpr int defaultPort = 5186;

    QIX_CLASS(KavelServiceServer, NetworkServer)
};

// The saved settings of a service server. Nothing reads the port: the
// server's port is its fixed one.
class ServiceServerConfiguration : public qix::Object
{
public:
    qix::PositiveInteger port{KavelServiceServer::defaultPort};
    qix::SuccessStatus status;

    QIX_CLASS(ServiceServerConfiguration, Object,
              .members = {{QIX_MEMBER(port), .attributes = {{"default", "5186"}}}, {QIX_MEMBER(status)}})
};
} // namespace kavel
