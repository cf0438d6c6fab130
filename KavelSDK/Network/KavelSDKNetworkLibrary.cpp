#include <KavelSDK/Network/KavelSDKNetworkLibrary.h>

#include <KavelSDK/Network/KavelNetwork.h>

namespace kavel
{
using qix::DeclaredClass;
using qix::memberAccess;

// The module's classes in declaration order; torn down in reverse.
KavelSDKNetworkLibrary::KavelSDKNetworkLibrary()
{
    declareClass("KavelNetworkMachine",
                 new DeclaredClass<KavelNetworkMachine>({"NetworkMachine",
                                                         false,
                                                         {},
                                                         {{"OwnedVector(DynamicVariable)", "variables",
                                                           &memberAccess<&KavelNetworkMachine::variables>}}}));
    declareClass("KavelNetwork",
                 new DeclaredClass<KavelNetwork>(
                     {"Object",
                      false,
                      {},
                      {{"OwnedVector(KavelNetworkMachine)", "renderingStations",
                        &memberAccess<&KavelNetwork::renderingStations>},
                       {"OwnedVector(KavelNetworkMachine)", "clients", &memberAccess<&KavelNetwork::clients>}}}));
}

KavelSDKNetworkLibrary::~KavelSDKNetworkLibrary()
{
    removeEverything();
}
} // namespace kavel
