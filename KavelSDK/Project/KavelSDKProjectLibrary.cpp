#include <KavelSDK/Project/KavelSDKProjectLibrary.h>

#include <KavelSDK/Project/Project.h>
#include <KavelSDK/Project/ProjectDocument.h>

namespace kavel
{
// The module's classes in declaration order; torn down in reverse.
KavelSDKProjectLibrary::KavelSDKProjectLibrary()
{
    declare<Project>();
    declare<ProjectDocument>();
}

qix::Library* createKavelSDKProjectLibrary()
{
    return new KavelSDKProjectLibrary();
}
} // namespace kavel
