// Moving and cloning files of the data tree: the tree finds the destination,
// the file kinds move or copy what is on the disk, and the folders involved
// are brought up to date afterwards.

#include <KavelSDK/File/File.h>

#include <KavelSDK/File/CompositeFile.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileFormat.h>
#include <KavelSDK/File/FileMessages.h>

#include <qix/core/ExecutionContext.h>
#include <qix/state/NativeFolder.h>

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
} // namespace kavel
