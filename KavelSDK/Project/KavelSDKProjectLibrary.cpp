#include <KavelSDK/Project/KavelSDKProjectLibrary.h>

#include <KavelSDK/Project/Project.h>
#include <KavelSDK/Project/ProjectDocument.h>
#include <KavelSDK/Project/Setup.h>

namespace kavel
{
// The module's classes in declaration order; torn down in reverse.
KavelSDKProjectLibrary::KavelSDKProjectLibrary()
{
    declare<SetupParameters>();
    declare<Setup>();
    declare<Project>();
    declare<ProjectDocument>();
}

qix::Library* createKavelSDKProjectLibrary()
{
    return new KavelSDKProjectLibrary();
}
} // namespace kavel
