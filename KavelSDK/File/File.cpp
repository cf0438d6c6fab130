#include <KavelSDK/File/File.h>

#include <KavelSDK/File/CompositeFile.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/FileFormat.h>
#include <KavelSDK/File/FileMessages.h>
#include <KavelSDK/File/TextureImageFile.h>

#include <graphics/Thumbnail.h>

#include <qix/core/ExecutionContext.h>
#include <qix/state/NativeFolder.h>
#include <qix/state/ObjectSpace.h>
#include <qix/runtime/Service.h>
#include <qix/state/TransactionBuilder.h>
#include <qix/core/VariableDependencies.h>

#include <juce_graphics/juce_graphics.h>

namespace kavel
{
namespace
{
bool isDataRoot(const qix::Object* object)
{
    if (object == nullptr)
        return false;
    const qix::Class* rootClass = qix::findClass("DataRootDirectory");
    const qix::Class* objectClass = object->getClass();
    return rootClass != nullptr && objectClass != nullptr && objectClass->inheritsFrom(rootClass);
}

// The time as the up-to-date log gives it: "13 Dec 2026 5:07:09".
juce::String formatChangeTime(int64_t milliseconds)
{
    const juce::Time time(milliseconds);
    return juce::String(time.getDayOfMonth()) + " " + time.getMonthName(true) + " " + juce::String(time.getYear()) + " "
           + juce::String(time.getHours()) + ":" + juce::String(time.getMinutes()).paddedLeft('0', 2) + ":"
           + juce::String(time.getSeconds()).paddedLeft('0', 2);
}

juce::String formatInformationTime(int64_t milliseconds)
{
    if (milliseconds == 0)
        return "N/A";
    const juce::Time time(milliseconds);
    return juce::String::formatted("%d/%02d/%02d %02d:%02d:%02d", time.getYear(), time.getMonth() + 1,
                                   time.getDayOfMonth(), time.getHours(), time.getMinutes(), time.getSeconds());
}

juce::File getCacheDirectoryOf(const juce::File& file)
{
    return file.getParentDirectory().getChildFile(".kavel");
}

bool isEmptyPath(const juce::File& file)
{
    return file.getFullPathName().isEmpty();
}

// Clears a flag for as long as it lives, whatever way the scope is left.
struct FlagScope
{
    explicit FlagScope(bool& f) : flag(f) { flag = true; }
    ~FlagScope() { flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;
    bool& flag;
};
} // namespace

qix::Object* findDataRootDirectory(const qix::Object* object)
{
    if (object != nullptr)
    {
        if (const qix::ObjectSpace* space = object->getSpace();
            space != nullptr && space->getName() == "data" && isDataRoot(space->getRootObject()))
            return space->getRootObject();
        for (qix::Object* owner = object->getOwner(); owner != nullptr; owner = owner->getOwner())
            if (isDataRoot(owner))
                return owner;
    }
    if (qix::Service* service = qix::getCurrentService())
        if (qix::ObjectSpace* space = service->findObjectSpace("data"))
            return space->getRootObject();
    return nullptr;
}

qix::Object* getDataRootPart(const qix::Object* root, const juce::String& name)
{
    if (root == nullptr)
        return nullptr;
    qix::Object* part = root->getVariableByName(name);
    if (auto* pointer = dynamic_cast<qix::ObjectOwnedPointer*>(part))
        return pointer->get();
    return part;
}

bool isOutsideProgramFiles(const juce::File& directory)
{
    // The folders that hold installed programs on a Linux system.
    static const char* const installPrefixes[] = {"/usr", "/opt"};
    for (const char* prefix : installPrefixes)
    {
        const juce::File installed(prefix);
        if (directory == installed || directory.isAChildOf(installed))
            return false;
    }
    return true;
}

juce::String getFileNameError(const juce::String& name)
{
    if (name.trim().isEmpty())
        return "A file name cannot be empty";
    if (name == "." || name == "..")
        return "\"" + name + "\" is not a file name";
    if (name.containsAnyOf("/\\"))
        return "The file name \"" + qix::getReadableName(name) + "\" holds a path separator";
    // Bytes that are not UTF-8 are carried one code point each: a name whose
    // carried bytes would be read back as another name stands for no file.
    if (!qix::encodeNativeName(name))
        return "The file name \"" + qix::getReadableName(name) + "\" stands for no name on disk";
    return {};
}

// --- File ------------------------------------------------------------------------------------------

File::File() = default;

File::File(const juce::File& file)
{
    nativeFile.setValue(file, false);
}

File::~File() = default;

juce::String File::getFriendlyName() const
{
    return nativeFile.getValue().getFileName();
}

File* File::getEnclosingFile() const
{
    for (qix::Object* owner = getOwner(); owner != nullptr; owner = owner->getOwner())
        if (auto* file = dynamic_cast<File*>(owner))
            return file;
    return nullptr;
}

qix::VariableAddress File::getPostingAddress() const
{
    const std::lock_guard<std::mutex> lock(postingAddressLock);
    return postingAddress;
}

void File::attachVariables()
{
    Object::attachVariables();
    const qix::VariableAddress address(this);
    const std::lock_guard<std::mutex> lock(postingAddressLock);
    postingAddress = address;
}

void File::detachVariables()
{
    {
        const std::lock_guard<std::mutex> lock(postingAddressLock);
        postingAddress.clear();
    }
    Object::detachVariables();
}

// --- users ---------------------------------------------------------------------------------------------

void File::addUser(qix::Object* fileReference)
{
    AddUserFileMessage message;
    pointAt(message.file, this);
    pointAt(message.fileReference, fileReference);
    if (postToDataService(message) == Posting::handled)
        return;

    if (fileReference != nullptr)
        users.add(fileReference, true, true);
    numUsers.setValue(numUsers.getValue() + 1, true);
}

void File::removeUser(qix::Object* fileReference)
{
    RemoveUserFileMessage message;
    pointAt(message.file, this);
    pointAt(message.fileReference, fileReference);
    if (postToDataService(message) == Posting::handled)
        return;

    if (fileReference != nullptr)
        users.remove(fileReference, true);
    if (numUsers.getValue() <= 0)
        return;
    numUsers.setValue(numUsers.getValue() - 1, true);
    if (numUsers.getValue() != 0)
        return;

    // A document nobody saved goes with its last user.
    const qix::Object* root = findDataRootDirectory(this);
    auto* unsaved = dynamic_cast<qix::ObjectOwnedVector*>(getDataRootPart(root, "unsavedDocuments"));
    if (unsaved == nullptr || getOwner() != unsaved)
        return;
    const qix::ScopedVolatileTransaction transaction(unsaved);
    unsaved->remove(this, true);
}

// --- reactions -------------------------------------------------------------------------------------------

void File::variableChanged(qix::Object* variable, qix::Object* /*origin*/)
{
    // Only the data tree reacts: mirrors never load content.
    if (!isDataServiceThread())
        return;

    markCacheDirtyFor(variable);
    if (variable == &numUsers)
    {
        if (numUsers.getValue() < 1)
        {
            unloadContent();
            return;
        }
        if (loadingContent)
            return;
        const FlagScope loading(loadingContent);
        checkIsUpToDate();
        loadContent();
        return;
    }
    if (variable == &nativeFile)
    {
        lastModificationTime.setValue(0, true);
        return;
    }
    if (variable == &preview)
    {
        if (!settingPreview && (preview.getFlags() & loadingFromCacheMark) != loadingFromCacheMark)
            writePreviewImage();
        return;
    }
    if (variable == &autoReload && autoReload.getValue())
        reload(false);
    if (variable == &editable)
        propagateEditable();
}

void File::markCacheDirtyFor(const qix::Object* variable)
{
    auto* composite = dynamic_cast<CompositeFile*>(getEnclosingFile());
    if (composite == nullptr)
        return;
    struct Finder : FileVariableDeclarator
    {
        const qix::Object* wanted = nullptr;
        bool found = false;
        void declare(qix::Object& declared) override { found = found || &declared == wanted; }
    } finder;
    finder.wanted = variable;
    declareCacheVariables(finder);
    if (finder.found)
        composite->getCache().markDirty();
}

void File::propagateEditable()
{
    const File* parent = getEnclosingFile();
    if (editable.getValue() == qix::ActivationState::active && parent != nullptr
        && parent->editable.getValue() != qix::ActivationState::active)
    {
        // The change comes back here and goes on to the children.
        editable.setValue(qix::ActivationState::activationRequested);
        return;
    }
    const bool active = editable.getValue() == qix::ActivationState::active;
    for (int i = 0; i < getNumChildren(); ++i)
    {
        File* child = getChild(i);
        if (child == nullptr)
            continue;
        const int64_t state = child->editable.getValue();
        if (!active && state == qix::ActivationState::active)
            child->editable.setValue(qix::ActivationState::activationRequested);
        else if (active && state == qix::ActivationState::activationRequested)
            child->editable.setValue(qix::ActivationState::active);
    }
}

bool File::declareVariableDependencies(const qix::Object* variable,
                                       qix::VariableDependenciesDeclarator& declarator) const
{
    if (variable == &editable)
        return true;
    declarator.declare(const_cast<qix::ActivationState*>(&editable));
    return editable.getValue() == qix::ActivationState::active;
}

// --- paths and names ---------------------------------------------------------------------------------------

juce::String File::getPath() const
{
    const qix::Object* owner = getOwner();
    if (owner == nullptr)
        return {};
    const qix::Object* root = findDataRootDirectory(this);
    if (root == nullptr || owner == getDataRootPart(root, "unsavedDocuments"))
        return {};
    const File* parent = getEnclosingFile();
    if (parent == nullptr)
        return {};
    if (parent == getDataRootPart(root, "mediaDirectories") || parent == getDataRootPart(root, "externalFiles"))
        return getFriendlyName();
    const juce::String parentPath = parent->getPath();
    return parentPath.isEmpty() ? getFriendlyName() : parentPath + "/" + getFriendlyName();
}

juce::String File::getNameWithoutExtension() const
{
    const juce::String name = getFriendlyName();
    const int dot = name.lastIndexOfChar('.');
    return dot < 0 ? name : name.substring(0, dot);
}

juce::String File::getExtension() const
{
    return qix::getExtension(nativeFile.getValue().getFullPathName());
}

File* File::findChild(const juce::String& name) const
{
    for (int i = 0; i < getNumChildren(); ++i)
        if (File* child = getChild(i); child != nullptr && child->getFriendlyName() == name)
            return child;
    return nullptr;
}

File* File::findChildByPath(File* start, const juce::String& path)
{
    juce::StringArray parts;
    parts.addTokens(path, "\\/", "");
    File* current = start;
    for (const juce::String& part : parts)
    {
        if (part.trim().isEmpty())
            continue;
        if (current == nullptr)
            return nullptr;
        current->checkIsUpToDate();
        current = current->findChild(part);
    }
    return current;
}

File* File::findFileByNativeFile(const juce::File& file)
{
    checkIsUpToDate();
    const juce::File& own = nativeFile.getValue();
    if (qix::nativeExists(own))
    {
        // Case-sensitive, as the file systems here are: two names that
        // differ only in case are two files.
        if (file.getFullPathName() == own.getFullPathName())
            return this;
        if (!file.isAChildOf(own))
            return nullptr;
    }
    for (int i = 0; i < getNumChildren(); ++i)
        if (File* child = getChild(i))
            if (File* found = child->findFileByNativeFile(file))
                return found;
    return nullptr;
}

juce::File File::getNativeChildFile(const juce::String& name) const
{
    if (const juce::String error = getFileNameError(name); error.isNotEmpty())
    {
        qix::getCurrentExecutionContext().error(error);
        return {};
    }
    const juce::File& own = nativeFile.getValue();
    return qix::nativeExists(own) ? qix::getChildNamed(own, name) : juce::File();
}

void File::declareCacheVariables(FileVariableDeclarator& declarator)
{
    if (isRegularFile(nativeFile.getValue()))
        declarator.declare(lastModificationTime);
    declarator.declare(editable);
    declarator.declare(autoReload);
    declarator.declare(colorLabel);
    declarator.declare(modified);
}

void File::getInformation(qix::AttributedString& information) const
{
    juce::AttributedString text = information.getValue();
    text.append("Last Modification Time: ", juce::Font(12.0f, juce::Font::bold));
    text.append(formatInformationTime(lastModificationTime.getValue()), juce::Font(12.0f));
    text.append("\n", juce::Font(12.0f));
    information.setValue(text, true);
}

int64_t File::getNativeLastModificationTime() const
{
    const juce::File& own = nativeFile.getValue();
    return qix::nativeExists(own) ? qix::getNativeModificationTime(own) : 0;
}

// --- keeping up with the disk -----------------------------------------------------------------------------------

void File::reload(bool recursively)
{
    ReloadFileMessage message;
    pointAt(message.file, this);
    message.recursively.setValue(recursively, false);
    if (postToDataService(message) == Posting::handled)
        return;

    unloadContent();
    if (numUsers.getValue() > 0)
        loadContent();

    // Only an existing picture is deleted: no cache folder is made for it.
    if (!isEmptyPath(nativeFile.getValue()))
    {
        const juce::File picture =
            qix::getChildNamed(getCacheDirectoryOf(nativeFile.getValue()), getCacheFileStem(*this) + ".jpg");
        if (isRegularFile(picture))
            qix::deleteNative(picture);
    }
    clearPreview();

    lastModificationTime.setValue(0, true);
    ensureIsUpToDate();

    if (recursively)
        for (int i = 0; i < getNumChildren(); ++i)
            if (File* child = getChild(i))
                child->reload(true);
}

void File::ensureIsUpToDate()
{
    DataService* data = findDataService();
    if (data != nullptr
        && (data->areUpToDateChecksSuspended()
            || (data->areOnlyFirstListingsAllowed() && lastModificationTime.getValue() != 0)))
        return;
    // Populating may look files up through this one: the file being listed is
    // not listed again from inside its own listing.
    if (updatingFromDisk)
        return;
    const FlagScope updating(updatingFromDisk);

    const int64_t now = getNativeLastModificationTime();
    const int64_t stored = lastModificationTime.getValue();
    if (now > stored)
    {
        if (stored != 0)
            modified.setValue(true, true);
        lastModificationTime.setValue(now, true);

        qix::ExecutionContext& context =
            data != nullptr ? data->getExecutionContext() : qix::getCurrentExecutionContext();
        const qix::ExecutionContextScope scope(context, "Updating " + getClassFriendlyName() + " "
                                                            + nativeFile.getValue().getFullPathName());
        context.information("Previous time: " + formatChangeTime(stored) + ", new time: " + formatChangeTime(now));
        populate(context);
    }
    lastCachedTime.setValue(qix::Time::now().getValue(), true);
}

void File::checkIsUpToDate()
{
    const uint32_t now = juce::Time::getMillisecondCounter();
    if (isWithinUpToDateRequestInterval(lastUpToDateRequestTime.load(), now))
        return;

    EnsureIsUpToDateFileMessage message;
    pointAt(message.file, this);
    // Another thread can only ask for a file of the data tree, which has an
    // address there. The address is what tells: the object's flag word (is it
    // attached?) is the data thread's to write meanwhile.
    if (!isDataServiceThread() && message.file.isEmpty())
        return;
    lastUpToDateRequestTime.store(now);
    if (postToDataService(message) == Posting::notPosted)
        ensureIsUpToDate();
}

void File::checkAutoReload()
{
    if (!autoReload.getValue())
        return;
    const int64_t stored = lastModificationTime.getValue();
    checkIsUpToDate();
    if (lastModificationTime.getValue() == stored)
        return;
    const qix::ExecutionContextScope scope(qix::getCurrentExecutionContext(), "Auto-reload " + getPath());
    reload(false);
}

juce::String getCacheFileStem(const File& file)
{
    return file.getFriendlyName();
}

// --- preview -------------------------------------------------------------------------------------------------------

juce::File File::getPreviewImageFile() const
{
    const juce::File& own = nativeFile.getValue();
    if (isEmptyPath(own))
        return {};
    const juce::File directory = getCacheDirectoryOf(own);
    if (!isDirectory(directory))
        if (!isOutsideProgramFiles(directory) || !qix::createNativeDirectory(directory))
            return {};
    return qix::getChildNamed(directory, getCacheFileStem(*this) + ".jpg");
}

bool File::hasPreviewImageFile() const
{
    const juce::File& own = nativeFile.getValue();
    if (isEmptyPath(own))
        return false;
    const juce::File directory = getCacheDirectoryOf(own);
    return isDirectory(directory) && qix::getChildNamed(directory, getCacheFileStem(*this) + ".jpg").existsAsFile();
}

void File::loadPreviewImage(const std::function<bool(const juce::String& pictureName)>& listed)
{
    if (isEmptyPath(nativeFile.getValue()) || !listed(getCacheFileStem(*this) + ".jpg"))
        return;
    loadPreviewImage();
}

void File::loadPreviewImage()
{
    // Only read: a folder without ".kavel" has no picture, and listing a
    // folder makes none there (a read-only media directory stays untouched).
    if (!hasPreviewImageFile() || (preview.getFlags() & loadingFromCacheMark) == loadingFromCacheMark)
        return;
    const std::unique_ptr<juce::InputStream> opened = qix::openNativeInput(getPreviewImageFile());
    if (opened == nullptr)
        return;
    juce::MemoryBlock bytes;
    opened->readIntoMemoryBlock(bytes);

    preview.setFlag(loadingFromCacheMark, true);
    // A picture cut short (its writer killed midway) or damaged reads as none.
    const juce::Image image = loadImageData(bytes);
    if (image.isValid())
        graphics::setThumbnailImage(preview, image);
    else
        preview.clear(true);
    preview.setFlag(loadingFromCacheMark, false);
}

void File::writePreviewImage()
{
    // A file that may not be edited (in a read-only media directory) gets no
    // picture written beside it.
    if (loadingContent || preview.isEmpty() || editable.getValue() != qix::ActivationState::active)
        return;
    const juce::File picture = getPreviewImageFile();
    if (isEmptyPath(picture))
        return;
    const juce::Image image = graphics::Color2dBuffer::copyToJuceImage(preview);
    if (!image.isValid())
        return;
    juce::String error;
    saveTextureToImageFile(image, picture, error);
}

void File::setPreview(const graphics::Color2dBuffer* buffer)
{
    {
        // The thumbnail arrives member by member: it is written once, whole.
        const FlagScope setting(settingPreview);
        if (buffer != nullptr)
            graphics::setThumbnailImage(preview, *buffer);
        else
            preview.clear(true);
    }
    if (buffer != nullptr && isDataServiceThread()
        && (preview.getFlags() & loadingFromCacheMark) != loadingFromCacheMark)
        writePreviewImage();
}

void File::clearPreview()
{
    preview.clear(true);
    const qix::Object* root = findDataRootDirectory(this);
    auto* previewed = dynamic_cast<qix::ObjectSelection*>(getDataRootPart(root, "previewedFiles"));
    if (previewed == nullptr)
        return;
    if (previewed->contains(this))
        previewed->remove(this, true);
    else
        previewed->changed();
}

bool File::canBeWritten() const
{
    if (editable.getValue() != qix::ActivationState::active)
        return false;
    const juce::File& own = nativeFile.getValue();
    if (isDirectory(own))
    {
        const juce::File content = own.getChildFile(".content");
        if (qix::nativeExists(content))
            return qix::canWriteFile(content);
        return isOutsideProgramFiles(own);
    }
    return qix::canWriteFile(own);
}

// --- FileVector ------------------------------------------------------------------------------------------------------

int FileVector::getInsertionIndex(const File& file) const
{
    const juce::String name = file.getFriendlyName();
    for (int i = 0; i < size(); ++i)
        if (const File* element = getElement(i); element != nullptr && element->getFriendlyName().compare(name) > 0)
            return i;
    return size();
}

void FileVector::insertSorted(File* file)
{
    if (file != nullptr)
        insert(getInsertionIndex(*file), file, true, false);
}

void FileVector::moveSorted(File* file, FileVector& destination)
{
    if (file == nullptr)
        return;
    if (&destination != this)
    {
        destination.insert(destination.getInsertionIndex(*file), file, true, false);
        remove(file, true);
        return;
    }
    const int from = indexOf(file);
    if (from < 0)
        return;
    // The place among the other files, which is the index once it is taken out.
    const juce::String name = file->getFriendlyName();
    int to = 0;
    for (int i = 0; i < size(); ++i)
    {
        const File* element = getElement(i);
        if (element == file)
            continue;
        if (element != nullptr && element->getFriendlyName().compare(name) > 0)
            break;
        ++to;
    }
    move(from, to, true);
}

File* FileVector::findByName(const juce::String& name) const
{
    for (int i = 0; i < size(); ++i)
        if (File* element = getElement(i); element != nullptr && element->getFriendlyName() == name)
            return element;
    return nullptr;
}

void FileVector::removeByName(const juce::String& name)
{
    if (File* found = findByName(name))
        remove(found, true);
}
} // namespace kavel
