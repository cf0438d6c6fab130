#include <KavelSDK/Node/KavelSDKNodeLibrary.h>

#include <KavelSDK/Node/Placement3d.h>

namespace kavel
{
// The module's catalogue in declaration order; torn down in reverse.
KavelSDKNodeLibrary::KavelSDKNodeLibrary()
{
    declare<Placement3d>();
}

qix::Library* createKavelSDKNodeLibrary()
{
    return new KavelSDKNodeLibrary();
}
} // namespace kavel
