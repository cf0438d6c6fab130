#pragma once

#include <KavelSDK/File/File.h>
#include <KavelSDK/File/NamedTargetPointers.h>

#include <qix/values/Integer.h>
#include <qix/state/Message.h>
#include <qix/containers/NativeFile.h>
#include <qix/values/Number.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/StringObject.h>

namespace kavel
{
// The file and document operations as messages: called off the thread that
// owns their target, an operation posts its message there instead of running.
// A message crosses as object state, its pointers as references by uid, and
// is applied on the owning service's thread at its next step.

// What postToDataService did with a message.
enum class Posting
{
    // Posted to the data service, or dropped for want of one: nothing more to do.
    handled,
    // The calling thread is the data service's: the operation runs now.
    notPosted
};

Posting postToDataService(const qix::Message& message);

// Points the weak pointer at the object by its address, never by its memory
// address, so that the pointer can cross threads as state.
void pointAt(qix::ObjectWeakPointer& pointer, qix::Object* target);

class FileMessage : public qix::Message
{
public:
    qix::WeakPointer<File> file;

    File* getFile() const;

    QIX_CLASS(FileMessage, Message, .abstract = true, .members = {{QIX_MEMBER(file)}})
};

class EnsureIsUpToDateFileMessage : public FileMessage
{
public:
    void apply(qix::ExecutionContext& context) override;

    QIX_CLASS(EnsureIsUpToDateFileMessage, FileMessage)
};

class RenameFileMessage : public FileMessage
{
public:
    qix::StringObject name;

    void apply(qix::ExecutionContext& context) override;

    QIX_CLASS(RenameFileMessage, FileMessage, .members = {{QIX_MEMBER(name)}})
};

class ReloadFileMessage : public FileMessage
{
public:
    qix::Boolean recursively;

    void apply(qix::ExecutionContext& context) override;

    QIX_CLASS(ReloadFileMessage, FileMessage, .members = {{QIX_MEMBER(recursively)}})
};

class CloneFileMessage : public FileMessage
{
public:
    // The path of the destination.
    qix::StringObject name;

    void apply(qix::ExecutionContext& context) override;

    QIX_CLASS(CloneFileMessage, FileMessage, .members = {{QIX_MEMBER(name)}})
};

class MoveFileMessage : public FileMessage
{
public:
    qix::StringObject path;
    qix::StringObject name;

    void apply(qix::ExecutionContext& context) override;

    QIX_CLASS(MoveFileMessage, FileMessage, .members = {{QIX_MEMBER(path)}, {QIX_MEMBER(name)}})
};

class DeleteFileMessage : public FileMessage
{
public:
    void apply(qix::ExecutionContext& context) override;

    QIX_CLASS(DeleteFileMessage, FileMessage)
};

class CreateDirectoryMessage : public FileMessage
{
public:
    // Creates the target directory on the disk.
    void apply(qix::ExecutionContext& context) override;

    QIX_CLASS(CreateDirectoryMessage, FileMessage)
};

class ClearCacheFileMessage : public FileMessage
{
public:
    // Clears the caches of the target file in a scope of its own.
    void apply(qix::ExecutionContext& context) override;

    QIX_CLASS(ClearCacheFileMessage, FileMessage)
};

class AddUserFileMessage : public FileMessage
{
public:
    WeakPointerTo<fileReferenceClassName> fileReference;
    qix::PositiveInteger numFailures;

    void apply(qix::ExecutionContext& context) override;

    // Re-posts of a message whose file is not in the data space yet.
    static constexpr int64_t maximumNumFailures = 10000;

    QIX_CLASS(AddUserFileMessage, FileMessage,
              .members = {{QIX_MEMBER(fileReference), .type = "WeakPointer(FileReference)"}, {QIX_MEMBER(numFailures)}})
};

class RemoveUserFileMessage : public FileMessage
{
public:
    WeakPointerTo<fileReferenceClassName> fileReference;

    void apply(qix::ExecutionContext& context) override;

    QIX_CLASS(RemoveUserFileMessage, FileMessage,
              .members = {{QIX_MEMBER(fileReference), .type = "WeakPointer(FileReference)"}})
};

class CacheMediaDirectoryMessage : public qix::Message
{
public:
    CacheMediaDirectoryMessage() = default;
    explicit CacheMediaDirectoryMessage(const juce::String& name) { mediaDirectoryName.setValue(name, false); }

    qix::StringObject mediaDirectoryName;

    // Loads every document of the media directory for good and marks it cached.
    void apply(qix::ExecutionContext& context) override;

    QIX_CLASS(CacheMediaDirectoryMessage, Message, .members = {{QIX_MEMBER(mediaDirectoryName)}})
};

class DocumentMessage : public qix::Message
{
public:
    WeakPointerTo<documentClassName> document;

    QIX_CLASS(DocumentMessage, Message, .abstract = true,
              .members = {{QIX_MEMBER(document), .type = "WeakPointer(Document)"}})
};

class SaveDocumentMessage : public DocumentMessage
{
public:
    qix::StringObject path;

    void apply(qix::ExecutionContext& context) override;

    QIX_CLASS(SaveDocumentMessage, DocumentMessage, .members = {{QIX_MEMBER(path)}})
};

class LoadVersionDocumentMessage : public DocumentMessage
{
public:
    qix::StringObject name;

    void apply(qix::ExecutionContext& context) override;

    QIX_CLASS(LoadVersionDocumentMessage, DocumentMessage, .members = {{QIX_MEMBER(name)}})
};

class SaveVersionDocumentMessage : public DocumentMessage
{
public:
    qix::StringObject name;

    void apply(qix::ExecutionContext& context) override;

    QIX_CLASS(SaveVersionDocumentMessage, DocumentMessage, .members = {{QIX_MEMBER(name)}})
};

class AddGraphicsUserDocumentMessage : public DocumentMessage
{
public:
    qix::PositiveInteger numFailures;

    // Counts on the document, or tries again at a later step while the
    // document has not reached the rendering side yet.
    void apply(qix::ExecutionContext& context) override;

    static constexpr int64_t maximumNumFailures = 100;

    QIX_CLASS(AddGraphicsUserDocumentMessage, DocumentMessage, .members = {{QIX_MEMBER(numFailures)}})
};

class RemoveGraphicsUserDocumentMessage : public DocumentMessage
{
public:
    void apply(qix::ExecutionContext& context) override;

    QIX_CLASS(RemoveGraphicsUserDocumentMessage, DocumentMessage)
};

class ImportDocumentMessage : public qix::Message
{
public:
    WeakPointerTo<dataRootDirectoryClassName> rootDirectory;
    qix::NativeFile documentNativeFile;
    OwnedPointerTo<documentImportOptionsClassName> importOptions;
    qix::WeakPointer<qix::ObjectOwnedVector> targetVector;
    qix::Integer targetPosition;

    // Imports the document when the root, the options and the vector are all there.
    void apply(qix::ExecutionContext& context) override;

    QIX_CLASS(ImportDocumentMessage, Message,
              .members = {{QIX_MEMBER(rootDirectory), .type = "WeakPointer(DataRootDirectory)"},
                          {QIX_MEMBER(documentNativeFile)},
                          {QIX_MEMBER(importOptions), .type = "OwnedPointer(DocumentImportOptions)"},
                          {QIX_MEMBER(targetVector)},
                          {QIX_MEMBER(targetPosition)}})
};

class EnsureIsUpToDatePathMessage : public qix::Message
{
public:
    qix::StringObject path;
    // Not declared, so it does not cross with the message: a message made
    // from state arrives without its root and does nothing.
    qix::ObjectWeakPointer rootDirectory;

    QIX_CLASS(EnsureIsUpToDatePathMessage, Message, .members = {{QIX_MEMBER(path)}})
};
} // namespace kavel
