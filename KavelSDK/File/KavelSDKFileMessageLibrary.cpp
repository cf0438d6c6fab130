#include <KavelSDK/File/KavelSDKFileMessageLibrary.h>

#include <KavelSDK/File/FileMessages.h>

namespace kavel
{
KavelSDKFileMessageLibrary::KavelSDKFileMessageLibrary()
{
    declare<FileMessage>();
    declare<EnsureIsUpToDateFileMessage>();
    declare<RenameFileMessage>();
    declare<ReloadFileMessage>();
    declare<CloneFileMessage>();
    declare<MoveFileMessage>();
    declare<DeleteFileMessage>();
    declare<CreateDirectoryMessage>();
    declare<ClearCacheFileMessage>();
    declare<AddUserFileMessage>();
    declare<RemoveUserFileMessage>();
    declare<CacheMediaDirectoryMessage>();
    declare<DocumentMessage>();
    declare<SaveDocumentMessage>();
    declare<LoadVersionDocumentMessage>();
    declare<SaveVersionDocumentMessage>();
    declare<AddGraphicsUserDocumentMessage>();
    declare<RemoveGraphicsUserDocumentMessage>();
    declare<ImportDocumentMessage>();
    declare<EnsureIsUpToDatePathMessage>();
}
} // namespace kavel
