#include <KavelSDK/File/KavelSDKFileLibrary.h>

#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/DataServiceConfiguration.h>
#include <KavelSDK/File/File.h>
#include <KavelSDK/File/FileReference.h>
#include <KavelSDK/File/KavelSDKFileMessageLibrary.h>

namespace kavel
{
KavelSDKFileLibrary::KavelSDKFileLibrary()
{
    declare<File>();
    declare<FileVector>();
    declare<FileSelection>();
    declare<FileReference>();
    declare<FileReferenceSelection>();
    declare<MediaDirectoryConfiguration>();
    declare<MediaDirectoriesConfiguration>();
    declare<DataAutoSaveConfiguration>();
    declare<DataServiceConfiguration>();
    declare<DataObjectSpace>();
    declare<DataService>();
    addSubLibrary(new KavelSDKFileMessageLibrary());
}

qix::Library* createKavelSDKFileLibrary()
{
    return new KavelSDKFileLibrary();
}
} // namespace kavel
