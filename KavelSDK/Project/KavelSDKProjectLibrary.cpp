#include <KavelSDK/Project/KavelSDKProjectLibrary.h>

#include <KavelSDK/Project/Project.h>

namespace kavel
{
// The module's classes in declaration order; torn down in reverse.
KavelSDKProjectLibrary::KavelSDKProjectLibrary()
{
    declare<Project>();
}

qix::Library* createKavelSDKProjectLibrary()
{
    return new KavelSDKProjectLibrary();
}
} // namespace kavel
