#include <KavelSDK/File/FileMessages.h>

#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/File.h>
#include <KavelSDK/File/MediaDirectories.h>

#include <qix/core/ExecutionContext.h>
#include <qix/runtime/Service.h>
#include <qix/core/VariableAddress.h>

namespace kavel
{
namespace
{
// A message whose target has not reached this side yet goes to the end of
// the queue and tries again at the next step, up to the limit; then the
// error is reported.
void retryLater(qix::Message& message, qix::PositiveInteger& numFailures, int64_t maximumNumFailures,
                qix::ExecutionContext& context, const juce::String& error)
{
    if (numFailures.getValue() <= maximumNumFailures)
    {
        numFailures.setValue(numFailures.getValue() + 1, false);
        if (qix::Service* service = qix::getCurrentService())
            qix::processMessage(*service, message, nullptr);
        return;
    }
    context.error(error);
}
} // namespace

Posting postToDataService(const qix::Message& message)
{
    DataService* data = findDataService();
    if (data == nullptr)
        return Posting::handled;
    if (isDataServiceThread())
        return Posting::notPosted;
    qix::processMessage(*data, message, nullptr);
    return Posting::handled;
}

void pointAt(qix::ObjectWeakPointer& pointer, qix::Object* target)
{
    // An object outside any space has no address another thread could
    // resolve: the pointer stays empty rather than carry a memory address.
    // A file's own is the one taken where its owner cannot change meanwhile.
    const auto* file = dynamic_cast<const File*>(target);
    const qix::VariableAddress address = file != nullptr ? file->getPostingAddress() : qix::VariableAddress(target);
    if (target == nullptr || address.isEmpty())
    {
        pointer.set(nullptr, false);
        return;
    }
    pointer.setAddress(address, false);
}

File* FileMessage::getFile() const
{
    return file.get();
}

void EnsureIsUpToDateFileMessage::apply(qix::ExecutionContext& /*context*/)
{
    auto* data = dynamic_cast<DataService*>(qix::getCurrentService());
    if (data == nullptr)
        return;
    if (File* target = getFile())
        data->queueFileUpdate(target);
}

void ReloadFileMessage::apply(qix::ExecutionContext& /*context*/)
{
    if (File* target = getFile())
        target->reload(recursively.getValue());
}

void AddUserFileMessage::apply(qix::ExecutionContext& context)
{
    if (File* target = getFile())
    {
        target->addUser(fileReference.get());
        return;
    }
    retryLater(*this, numFailures, maximumNumFailures, context,
               "Something went wrong while trying to synchronize number of users in data service");
}

void RemoveUserFileMessage::apply(qix::ExecutionContext& /*context*/)
{
    if (File* target = getFile())
        target->removeUser(fileReference.get());
}

void CloneFileMessage::apply(qix::ExecutionContext& /*context*/)
{
    if (File* target = getFile())
        target->cloneTo(name.getValue());
}

void MoveFileMessage::apply(qix::ExecutionContext& /*context*/)
{
    if (File* target = getFile())
        target->moveInto(path.getValue(), name.getValue());
}

void SaveDocumentMessage::apply(qix::ExecutionContext& /*context*/)
{
    if (auto* target = dynamic_cast<Document*>(document.get()))
        target->save(path.getValue());
}

void SaveVersionDocumentMessage::apply(qix::ExecutionContext& /*context*/)
{
    if (auto* target = dynamic_cast<Document*>(document.get()))
        target->saveVersion(name.getValue());
}

void LoadVersionDocumentMessage::apply(qix::ExecutionContext& /*context*/)
{
    if (auto* target = dynamic_cast<Document*>(document.get()))
        target->loadVersion(name.getValue());
}

void AddGraphicsUserDocumentMessage::apply(qix::ExecutionContext& context)
{
    if (auto* target = dynamic_cast<Document*>(document.get()))
    {
        target->addGraphicsUser();
        return;
    }
    retryLater(*this, numFailures, maximumNumFailures, context,
               "Something went wrong while trying to synchronize number of graphics users in rendering service");
}

void RemoveGraphicsUserDocumentMessage::apply(qix::ExecutionContext& /*context*/)
{
    if (auto* target = dynamic_cast<Document*>(document.get()))
        target->removeGraphicsUser();
}

void CacheMediaDirectoryMessage::apply(qix::ExecutionContext& /*context*/)
{
    DataService* data = findDataService();
    DataRootDirectory* root = data != nullptr ? data->getDataRoot() : nullptr;
    auto* directory =
        root != nullptr ? dynamic_cast<MediaDirectory*>(root->findFile(mediaDirectoryName.getValue())) : nullptr;
    if (directory == nullptr)
        return;
    directory->checkIsUpToDate();
    // The users stay: the documents are kept loaded for good.
    for (int i = 0; i < directory->getNumChildren(); ++i)
        if (auto* document = dynamic_cast<Document*>(directory->getChild(i)))
            document->addUser(nullptr);
    directory->cached.setValue(true, true);
}
} // namespace kavel
