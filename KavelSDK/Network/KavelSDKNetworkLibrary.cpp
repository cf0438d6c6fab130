#include <KavelSDK/Network/KavelSDKNetworkLibrary.h>

#include <KavelSDK/Network/KavelNetwork.h>

namespace kavel
{
// The module's classes in declaration order; torn down in reverse.
KavelSDKNetworkLibrary::KavelSDKNetworkLibrary()
{
    declare<KavelNetworkMachine>();
    declare<KavelNetwork>();
}

qix::Library* createKavelSDKNetworkLibrary()
{
    return new KavelSDKNetworkLibrary();
}
} // namespace kavel
