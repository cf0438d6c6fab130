#include <KavelSDK/File/KavelSDKFileLibrary.h>

#include <KavelSDK/File/CompositeFile.h>
#include <KavelSDK/File/ComputeCacheTask.h>
#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/DataServiceConfiguration.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/File.h>
#include <KavelSDK/File/FileFormat.h>
#include <KavelSDK/File/FileReference.h>
#include <KavelSDK/File/KavelSDKFileMessageLibrary.h>
#include <KavelSDK/File/MediaDirectories.h>
#include <KavelSDK/File/Scene3dGraph.h>

#include <qix/core/ClassRegistry.h>

namespace kavel
{
KavelSDKFileLibrary::KavelSDKFileLibrary()
{
    // Before any class initialises, so that every kind of data file gets its instance.
    qix::ClassRegistry::getInstance().addAutoDeclaredSingletons(&DataFiles::getInstance());
    declare<File>();
    declare<FileVector>();
    declare<FileSelection>();
    declare<DataFile>();
    declare<ImageFile>();
    declare<PsdImageFile>();
    declare<ColorLutFile>();
    declare<SvgFile>();
    declare<Scene3dGraph>();
    declare<Scene3dGraphHierarchy>();
    declare<Scene3dFileFormatOptions>();
    declare<Scene3dGraphImportOptions>();
    declare<Scene3dFile>();
    declare<AudioStreamInformations>();
    declare<VideoStreamInformations>();
    declare<StreamFile>();
    declare<VideoFile>();
    declare<AudioFile>();
    declare<TextFile>();
    declare<CubeMapFile>();
    declare<XmlFile>();
    declare<KiwiFile>();
    declare<CompositeFileCache>();
    declare<CompositeFile>();
    declare<Directory>();
    declare<MediaDirectory>();
    declare<Document>();
    declare<DocumentVector>();
    declare<DocumentSelection>();
    declare<DocumentImportOptions>();
    declare<ClassFile>();
    declare<LibraryFile>();
    declare<ComputeCacheTask>();
    declare<FileReference>();
    declare<FileReferenceSelection>();
    declare<ExternalFilesDirectory>();
    declare<MediaDirectoryConfiguration>();
    declare<MediaDirectories>();
    declare<MediaDirectoriesConfiguration>();
    declare<DataAutoSaveConfiguration>();
    declare<DataServiceConfiguration>();
    declare<DataRootDirectory>();
    declare<FileFormat>();
    declare<PixelFileFormat>();
    declare<DataObjectSpace>();
    declare<DataService>();
    addSubLibrary(new KavelSDKFileMessageLibrary());
}

KavelSDKFileLibrary::~KavelSDKFileLibrary()
{
    // The kinds' instances go with their classes; then the set leaves the registry.
    removeEverything();
    if (qix::ClassRegistry* registry = qix::ClassRegistry::getInstanceIfExists())
        registry->removeAutoDeclaredSingletons(&DataFiles::getInstance());
}

qix::Library* createKavelSDKFileLibrary()
{
    return new KavelSDKFileLibrary();
}
} // namespace kavel
