// Moving, cloning, renaming and deleting files of the data tree, and
// clearing their caches: the tree finds the destination, the file kinds move
// or copy what is on the disk, and the folders involved are brought up to
// date afterwards. Deleted files go to the desktop trash. Below, the copies
// and deletions on the disk that report what they do.

#include <KavelSDK/File/File.h>

#include <KavelSDK/File/CompositeFile.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileFormat.h>
#include <KavelSDK/File/FileMessages.h>

#include <graphics/Thumbnail.h>
#include <qix/core/ExecutionContext.h>
#include <qix/state/NativeFolder.h>

#include <platform/FileKind.h>
#include <platform/Trash.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace kavel
{
namespace
{
// The composite file that holds the file in the tree.
CompositeFile* getHoldingComposite(const File& file)
{
    for (qix::Object* owner = file.getOwner(); owner != nullptr; owner = owner->getOwner())
        if (auto* composite = dynamic_cast<CompositeFile*>(owner))
            return composite;
    return nullptr;
}

// Keeps the data service's up-to-date checks off while a move is under way:
// the folders are half moved until both are refreshed.
class SuspendedUpToDateChecks
{
public:
    SuspendedUpToDateChecks() : data(findDataService())
    {
        if (data != nullptr)
            data->setUpToDateChecksSuspended(true);
    }
    ~SuspendedUpToDateChecks()
    {
        if (data != nullptr)
            data->setUpToDateChecksSuspended(false);
    }
    SuspendedUpToDateChecks(const SuspendedUpToDateChecks&) = delete;
    SuspendedUpToDateChecks& operator=(const SuspendedUpToDateChecks&) = delete;

private:
    DataService* const data;
};
} // namespace

juce::String makeNumberedFileName(const juce::String& base, const juce::String& extension, int number)
{
    juce::String name = base;
    if (number >= 0)
        name << " " << number;
    if (extension.isNotEmpty())
        name << "." << extension;
    return name;
}

juce::String File::findFreeChildName(const juce::String& name, const juce::String& extension) const
{
    const juce::String suffix = "." + extension;
    const juce::String base =
        extension.isNotEmpty() && name.endsWith(suffix) ? name.dropLastCharacters(suffix.length()) : name;
    const juce::String plain = makeNumberedFileName(base, extension, -1);
    if (findChild(plain) == nullptr)
        return plain;

    int digits = 0;
    while (digits < base.length() && juce::CharacterFunctions::isDigit(base[base.length() - 1 - digits]))
        ++digits;
    if (digits > 0)
    {
        // shot007 is followed by shot008, take9 by take10.
        const juce::String prefix = base.dropLastCharacters(digits);
        const juce::String number = base.getLastCharacters(digits);
        for (juce::int64 n = number.getLargeIntValue() + 1;; ++n)
        {
            const juce::String candidate =
                makeNumberedFileName(prefix + juce::String(n).paddedLeft('0', digits), extension, -1);
            if (findChild(candidate) == nullptr)
                return candidate;
        }
    }
    for (int n = 2;; ++n)
    {
        const juce::String candidate = makeNumberedFileName(base, extension, n);
        if (findChild(candidate) == nullptr)
            return candidate;
    }
}

void File::rebaseNativeFile(const juce::File& oldDirectory, const juce::File& newDirectory)
{
    const juce::File& own = nativeFile.getValue();
    if (own.getFullPathName().isNotEmpty() && own.isAChildOf(oldDirectory))
        // The path below the folder is joined as it is: the framework would
        // read a first step starting with "~" as a home folder.
        nativeFile.setValue(
            juce::File::createFileWithoutCheckingPath(newDirectory.getFullPathName().trimCharactersAtEnd("/") + "/"
                                                      + own.getRelativePathFrom(oldDirectory)),
            true);
    for (int i = 0; i < getNumChildren(); ++i)
        if (File* child = getChild(i))
            child->rebaseNativeFile(oldDirectory, newDirectory);
}

// --- move ----------------------------------------------------------------------------------------------------------

void File::moveTo(const juce::String& path)
{
    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    DataRootDirectory* root = DataRootDirectory::find(this);
    if (root == nullptr)
        return;
    const CompositeFile* source = getHoldingComposite(*this);
    auto* destination = dynamic_cast<CompositeFile*>(root->findFile(path));
    if (destination == nullptr)
    {
        context.error("Could not find location for " + path);
        return;
    }
    if (destination == source)
        return;

    juce::String name = nativeFile.getValue().getFileName();
    if (isRegularFile(destination->getNativeChildFile(name)))
    {
        // A context that cannot ask answers as if the move were cancelled.
        const int choice = context.isInteractive()
                               ? context.askChoice("Move " + getFriendlyName(),
                                                   "The destination already has a file named " + getFriendlyName(),
                                                   {"Keep both", "Replace", "Cancel"})
                               : -1;
        if (choice == 0)
            name = destination->findFreeChildName(getNameWithoutExtension(), getExtension());
        else if (choice != 1)
            return;
    }
    moveInto(path, name);
}

void File::moveInto(const juce::String& path, const juce::String& name)
{
    MoveFileMessage message;
    pointAt(message.file, this);
    message.path.setValue(path, false);
    message.name.setValue(name, false);
    if (postToDataService(message) == Posting::handled)
        return;

    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    const qix::ExecutionContextScope scope(context, "Moved " + getFriendlyName());
    DataRootDirectory* root = DataRootDirectory::find(this);
    if (root == nullptr)
        return;
    CompositeFile* source = getHoldingComposite(*this);
    auto* destination = dynamic_cast<CompositeFile*>(root->findFile(path));
    if (source == nullptr || destination == nullptr)
    {
        context.error("Could not find location for " + path);
        return;
    }
    // A name of its own carries what bytes it has; a new name is the user's,
    // which never holds the code points that carry bytes.
    if (const juce::String error = qix::getNativeNameError(name);
        name != nativeFile.getValue().getFileName() && error.isNotEmpty())
    {
        context.error(error);
        return;
    }
    const juce::File target = destination->getNativeChildFile(name);
    if (target.getFullPathName().isEmpty())
        return;
    const juce::File former = nativeFile.getValue();
    if (target == former)
        return;

    {
        const SuspendedUpToDateChecks suspended;
        if (!moveNativeFileTo(target, destination, context))
            return;
    }

    // The file goes along with what it stands for: an open document keeps its
    // content, users and history, and its next save writes the new place. A
    // file it replaced is gone from the disk and goes from the tree.
    if (File* replaced = destination->findChild(name); replaced != nullptr && replaced != this)
        destination->files.remove(replaced, true);
    nativeFile.setValue(target, true);
    for (int i = 0; i < getNumChildren(); ++i)
        if (File* child = getChild(i))
            child->rebaseNativeFile(former, target);
    source->files.moveSorted(this, destination->files);

    source->ensureIsUpToDate();
    destination->ensureIsUpToDate();
}

// --- clone ---------------------------------------------------------------------------------------------------------

void File::cloneTo(const juce::String& path)
{
    CloneFileMessage message;
    pointAt(message.file, this);
    message.name.setValue(path, false);
    if (postToDataService(message) == Posting::handled)
        return;

    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    const qix::ExecutionContextScope scope(context, "Cloned " + getFriendlyName());
    DataRootDirectory* root = DataRootDirectory::find(this);
    if (root == nullptr)
        return;
    // The copy takes what is on the disk now: a folder never listed yet
    // would be copied without its files.
    if (dynamic_cast<CompositeFile*>(this) != nullptr)
        ensureIsUpToDate();

    const juce::File target = path.isNotEmpty() ? root->resolveNativeFile(path) : juce::File();
    CompositeFile* destination = nullptr;
    juce::String name;
    if (path.isEmpty())
        destination = getHoldingComposite(*this);
    else if (target.getFullPathName().isNotEmpty() && isDirectory(target))
        destination = dynamic_cast<CompositeFile*>(root->findFileByNativeFile(target));
    else if (target.getFullPathName().isNotEmpty())
    {
        name = target.getFileName();
        destination = dynamic_cast<CompositeFile*>(root->findFileByNativeFile(target.getParentDirectory()));
    }
    if (name.isEmpty() && destination != nullptr)
        name = destination->findFreeChildName(getNameWithoutExtension(), getExtension());
    if (destination == nullptr || name.isEmpty())
    {
        context.error("Could not find location \"" + path + "\"");
        return;
    }
    // A name given in the path is the user's.
    if (const juce::String error = qix::getNativeNameError(name);
        name == target.getFileName() && name != nativeFile.getValue().getFileName() && error.isNotEmpty())
    {
        context.error(error);
        return;
    }

    const juce::File copy = destination->getNativeChildFile(name);
    if (copy.getFullPathName().isEmpty() || copy == nativeFile.getValue())
    {
        context.error("Could not find location \"" + path + "\"");
        return;
    }
    if (!cloneNativeFileTo(copy, destination, context))
        return;
    destination->ensureIsUpToDate();
    // A folder changed within the clock's step of its last listing looks
    // unchanged: it is listed again all the same.
    if (destination->findChild(name) == nullptr)
        destination->populate(context);
    File* clone = destination->findChild(name);
    if (clone != nullptr)
        clone->ensureIsUpToDate();
    // A cloned folder receives copies of its children, each of which does
    // the same with its own; a document's clone came with them.
    if (dynamic_cast<Document*>(this) != nullptr)
        return;
    const juce::String clonePath = destination->getPath() + "/" + copy.getFileName();
    for (int i = 0; i < getNumChildren(); ++i)
        if (File* child = getChild(i))
            child->cloneTo(clonePath);
}

// --- native utilities ----------------------------------------------------------------------------------------------

namespace
{
// Copies the folder with everything in it, links as links, by the exact
// bytes of the names.
bool copyNativeFolderTree(const juce::File& source, const juce::File& destination)
{
    const std::string from = qix::getNativePath(source);
    const std::string to = qix::getNativePath(destination);
    if (from.empty() || to.empty())
        return false;
    std::error_code error;
    std::filesystem::copy(from, to,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks
                              | std::filesystem::copy_options::overwrite_existing,
                          error);
    return !error;
}

bool isNativeFolderKind(const juce::File& file)
{
    return qix::getNativeKind(file) == platform::FileKind::directory;
}

// Whether anything, a dangling link included, is at the path.
bool isNativePathTaken(const juce::File& file)
{
    const std::string path = qix::getNativePath(file);
    std::error_code error;
    return !path.empty() && std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found
           && !error;
}
} // namespace

namespace
{
// What both copies do before copying a plain file: a missing source fails,
// and a folder is copied whole to the destination. Nothing when the source is
// a plain file, left to the caller.
std::optional<bool> copyUnlessPlainFile(qix::ExecutionContext& context, const juce::File& source,
                                        const juce::File& destination)
{
    if (!qix::nativeExists(source))
    {
        context.error("Source file does not exists");
        return false;
    }
    if (!isNativeFolderKind(source))
        return std::nullopt;
    if (!copyNativeFolderTree(source, destination))
    {
        context.error("Could not copy directory");
        return false;
    }
    return true;
}
} // namespace

bool copyNativeFile(qix::ExecutionContext& context, const juce::File& source, const juce::File& destination)
{
    const qix::ExecutionContextScope scope(context,
                                           "Copy " + source.getFullPathName() + " to " + destination.getFullPathName());
    if (const std::optional<bool> done = copyUnlessPlainFile(context, source, destination))
        return *done;
    if (!qix::createNativeDirectory(destination.getParentDirectory()) || !qix::copyNativeFile(source, destination))
    {
        context.error("Could not copy file");
        return false;
    }
    return true;
}

bool copyNativeFileIntoDirectory(qix::ExecutionContext& context, const juce::File& source,
                                 const juce::File& destination)
{
    const qix::ExecutionContextScope scope(context,
                                           "Copy " + source.getFullPathName() + " to " + destination.getFullPathName());
    if (const std::optional<bool> done = copyUnlessPlainFile(context, source, destination))
        return *done;
    const juce::File folder = isNativeFolderKind(destination) ? destination : destination.getParentDirectory();
    if (!qix::createNativeDirectory(folder))
    {
        context.error("Could not copy file");
        return false;
    }
    // The source's own name, else the first free one with a number in
    // brackets before the extension: "a.png", "a (2).png", "a (3).png"...
    const juce::String stem = source.getFileNameWithoutExtension();
    const juce::String extension = source.getFileExtension();
    juce::File target = qix::getChildNamed(folder, source.getFileName());
    for (int number = 2; target.getFullPathName().isNotEmpty() && isNativePathTaken(target); ++number)
        target = qix::getChildNamed(folder, stem + " (" + juce::String(number) + ")" + extension);
    if (target.getFullPathName().isEmpty() || !qix::copyNativeFile(source, target))
    {
        context.error("Could not copy file");
        return false;
    }
    return true;
}

bool deleteNativeFile(qix::ExecutionContext& context, const juce::File& file)
{
    const qix::ExecutionContextScope scope(context, "Delete file " + file.getFullPathName());
    if (!qix::nativeExists(file))
    {
        context.error("Files does not exists");
        return false;
    }
    if (isNativeFolderKind(file))
    {
        context.error(file.getFileName() + " is a directory");
        return false;
    }
    if (!qix::deleteNative(file))
    {
        context.error("Could not delete file");
        return false;
    }
    return true;
}

bool deleteNativeDirectory(qix::ExecutionContext& context, const juce::File& directory)
{
    const qix::ExecutionContextScope scope(context, "Delete directory " + directory.getFullPathName());
    if (!qix::nativeExists(directory))
    {
        context.error("Directory does not exists");
        return false;
    }
    if (!isNativeFolderKind(directory))
    {
        context.error(directory.getFileName() + " is not a directory");
        return false;
    }
    if (!qix::deleteRecursively(directory))
    {
        context.error("Could not delete directory");
        return false;
    }
    return true;
}

// --- caches --------------------------------------------------------------------------------------------------------

void File::clearCache()
{
    ClearCacheFileMessage message;
    pointAt(message.file, this);
    if (postToDataService(message) == Posting::handled)
        return;

    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    const juce::File& own = nativeFile.getValue();
    if (own.getFullPathName().isNotEmpty())
    {
        const juce::File folder = qix::getSiblingNamed(own, ".kavel");
        const juce::File cache = qix::getChildNamed(folder, getCacheFileStem(*this) + ".cache");
        if (cache.getFullPathName().isNotEmpty())
            for (const juce::File& file : {cache, qix::getSiblingNamed(cache, cache.getFileName() + ".bin")})
                if (isRegularFile(file))
                    deleteNativeFile(context, file);
    }
    lastModificationTime.setValue(0, true);
    lastCachedTime.setValue(0, true);
    clearPreview();
    for (int i = 0; i < getNumChildren(); ++i)
        if (File* child = getChild(i))
            child->clearCache();
}

// --- rename --------------------------------------------------------------------------------------------------------

void File::rename(const juce::String& newName)
{
    RenameFileMessage message;
    pointAt(message.file, this);
    message.name.setValue(newName, false);
    if (postToDataService(message) == Posting::handled)
        return;

    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    const juce::File former = nativeFile.getValue();
    const juce::File renamed = qix::getSiblingNamed(former, newName);
    const qix::ExecutionContextScope scope(
        context,
        "Renaming " + former.getFileName() + " into "
            + (renamed.getFullPathName().isNotEmpty() ? renamed.getFileName() : qix::getReadableName(newName)));
    const juce::String failure = "Could not rename file " + former.getFullPathName();
    // The new name is one name in the same folder: a path would move the file
    // out of it, and a name no user can type is refused as a move refuses it.
    if (former.getFullPathName().isEmpty() || renamed.getFullPathName().isEmpty()
        || getFileNameError(newName).isNotEmpty()
        || (newName != former.getFileName() && qix::getNativeNameError(newName).isNotEmpty()))
    {
        context.error(failure);
        return;
    }

    // A file of the same composite under the new name goes to the trash
    // first. Anything else of that name on the disk is not the tree's to
    // replace: a hidden file, a side file, a file not listed yet.
    File* clashing = nullptr;
    if (auto* vector = dynamic_cast<FileVector*>(getOwner()))
        for (int i = 0; i < vector->size(); ++i)
            if (File* entry = vector->getElement(i);
                entry != nullptr && entry != this && entry->getFriendlyName() == newName)
            {
                clashing = entry;
                break;
            }
    const bool sameFile = renamed == former;
    if (clashing == nullptr && !sameFile && isNativePathTaken(renamed))
    {
        context.error(failure);
        return;
    }
    if (clashing != nullptr && !clashing->deleteFile())
        return;
    if (!sameFile && isNativePathTaken(renamed))
    {
        context.error(failure);
        return;
    }

    if (!sameFile)
    {
        if (auto* document = dynamic_cast<Document*>(this))
        {
            // A document moves as in any move: the side file and the versions
            // named after it follow, and a stop at any moment leaves it whole
            // under one of its names.
            if (!document->moveNativeFileTo(renamed, getHoldingComposite(*this), context))
            {
                context.error(failure);
                return;
            }
        }
        else
        {
            const bool folder = isNativeFolderKind(former);
            const juce::File companion = qix::getSiblingNamed(former, former.getFileName() + ".bin");
            const juce::File renamedCompanion = qix::getSiblingNamed(former, renamed.getFileName() + ".bin");
            const bool withCompanion = !folder && isRegularFile(companion);
            if (withCompanion && !qix::moveNative(companion, renamedCompanion))
            {
                context.error(failure);
                return;
            }
            if (!qix::moveNative(former, renamed))
            {
                // The companion goes back to the file it belongs to.
                if (withCompanion && !qix::moveNative(renamedCompanion, companion))
                    context.error("Could not rename file " + renamedCompanion.getFullPathName() + " back");
                context.error(failure);
                return;
            }
        }
    }

    // The caches were kept under the old name; the preview is the file's own
    // and is written again under the new one.
    const juce::Image picture = preview.isEmpty() ? juce::Image() : graphics::Color2dBuffer::copyToJuceImage(preview);
    clearCache();
    nativeFile.setValue(renamed, true);
    if (picture.isValid())
    {
        settingPreview = true;
        graphics::setThumbnailImage(preview, picture);
        settingPreview = false;
    }
    writePreviewImage();
    if (!sameFile)
    {
        for (int i = 0; i < getNumChildren(); ++i)
            if (File* child = getChild(i))
                child->rebaseNativeFile(former, renamed);
        // Names are told apart by case here: whatever is still at the old name
        // is a leftover of the move, never the renamed file.
        if (qix::getNativeKind(former) != platform::FileKind::directory)
            qix::deleteNative(former);
    }
}

// --- delete --------------------------------------------------------------------------------------------------------

bool File::deleteFile()
{
    DeleteFileMessage message;
    pointAt(message.file, this);
    if (postToDataService(message) == Posting::handled)
        return true;

    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    const juce::File own = nativeFile.getValue();
    if (own.getFullPathName().isNotEmpty() && isNativePathTaken(own))
    {
        const std::string homeTrash = platform::getHomeTrashDirectory();
        // The side file of a single-file document goes with it: a second name
        // of it is put into the trash first and its own name removed once the
        // document is there, so that the document is never without it.
        auto* document = dynamic_cast<Document*>(this);
        const juce::File side = qix::getSiblingNamed(own, own.getFileName() + ".bin");
        const bool withSide = document != nullptr && !document->isStoredAsDirectory() && isRegularFile(side);
        std::string error;
        bool sideTrashed = false;
        if (withSide)
            sideTrashed = platform::linkIntoTrash(qix::getNativePath(side), homeTrash, error);
        if (!platform::moveToTrash(qix::getNativePath(own), homeTrash, error))
        {
            context.error("Could not move " + own.getFullPathName() + " to thrash");
            return false;
        }
        if (withSide)
        {
            if (sideTrashed)
                qix::deleteNative(side);
            else if (!platform::moveToTrash(qix::getNativePath(side), homeTrash, error))
                context.error("Could not move " + side.getFullPathName() + " to thrash");
        }
        clearCache();
        // Only a leftover of the move can be there: nothing is deleted that
        // the trash did not take first.
        if (isNativePathTaken(own))
            qix::deleteNative(own);
    }
    if (auto* vector = dynamic_cast<qix::ObjectOwnedVector*>(getOwner()))
        vector->remove(this, true);
    return true;
}

void RenameFileMessage::apply(qix::ExecutionContext& /*context*/)
{
    if (File* target = getFile())
        target->rename(name.getValue());
}

void DeleteFileMessage::apply(qix::ExecutionContext& /*context*/)
{
    if (File* target = getFile())
        target->deleteFile();
}

void ClearCacheFileMessage::apply(qix::ExecutionContext& context)
{
    File* target = getFile();
    if (target == nullptr)
        return;
    const qix::ExecutionContextScope scope(context, "Clearing cache of " + target->getPath());
    target->clearCache();
}
} // namespace kavel
