#include <KavelSDK/File/CompositeFile.h>

#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/FileFormat.h>
#include <KavelSDK/File/FileKinds.h>
#include <KavelSDK/File/FileMessages.h>

#include <qix/core/Class.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>
#include <qix/runtime/Program.h>
#include <qix/state/NativeFolder.h>
#include <qix/state/StateFile.h>

#include <platform/FileKind.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <unordered_set>

namespace kavel
{
namespace
{
uint32_t systemTick()
{
    return juce::Time::getMillisecondCounter();
}

std::atomic<CompositeFileCache::TickSource> tickSource{&systemTick};

// Sets the flag bits on the object for as long as it lives.
struct MarkScope
{
    MarkScope(qix::Object& o, uint32_t m) : object(o), mark(m) { object.setFlag(mark, true); }
    ~MarkScope() { object.setFlag(mark, false); }
    MarkScope(const MarkScope&) = delete;
    MarkScope& operator=(const MarkScope&) = delete;
    qix::Object& object;
    const uint32_t mark;
};
} // namespace

const char* const builtInContentFolderNames[4] = {"Bedrock", "Showcase", "Essentials", "Workbench"};

// --- NativeFolderSnapshot -------------------------------------------------------------------------------------

NativeFolderSnapshot::NativeFolderSnapshot(const juce::File& f) : folder(f)
{
    const std::string path = qix::getNativePath(folder);
    if (path.empty() || platform::getFileKind(path, true) != platform::FileKind::directory)
        return;
    read = true;
    std::vector<platform::FolderEntry> entries = platform::listFolder(path, true);
    kinds.reserve(entries.size());
    for (platform::FolderEntry& entry : entries)
        kinds.emplace(std::move(entry.name), entry.kind);
    const auto pictureFolder = kinds.find(".kavel");
    if (pictureFolder == kinds.end() || pictureFolder->second != platform::FileKind::directory)
        return;
    for (platform::FolderEntry& entry : platform::listFolder(path + "/.kavel", true))
        if (entry.kind == platform::FileKind::regularFile)
            pictures.insert(std::move(entry.name));
}

platform::FileKind NativeFolderSnapshot::getKind(const juce::String& name) const
{
    const auto found = kinds.find(qix::encodeNativeName(name).value_or(std::string()));
    return found != kinds.end() ? found->second : platform::FileKind::missing;
}

bool NativeFolderSnapshot::holdsPicture(const juce::String& pictureName) const
{
    return pictures.count(qix::encodeNativeName(pictureName).value_or(std::string())) != 0;
}

// --- CompositeFileCache ---------------------------------------------------------------------------------------

namespace
{
// A name is cached as its text, which the cache file holds as UTF-8. A name
// that carries bytes that are not UTF-8 has no such text: it is cached as its
// bytes in hexadecimal ("fileNameBytes"), so that it comes back exactly and
// the cache file stays UTF-8.
void writeCachedName(qix::StateObjectExporter& exporter, const juce::String& name)
{
    if (!qix::holdsUndecodedBytes(name))
    {
        exporter.exportStringVariable("fileName", name);
        return;
    }
    const std::string bytes = qix::encodeNativeName(name).value_or(std::string());
    exporter.exportStringVariable("fileNameBytes",
                                  juce::String::toHexString(bytes.data(), static_cast<int>(bytes.size()), 0));
}

// The name of a cached entry; empty when it has none, or none that names a
// file.
juce::String readCachedName(const qix::State& element)
{
    if (const qix::StatePtr text = element.findVariable("fileName"))
        return text->getKind() == qix::State::Kind::String ? text->getString() : juce::String();
    const qix::StatePtr hex = element.findVariable("fileNameBytes");
    if (hex == nullptr || hex->getKind() != qix::State::Kind::String)
        return {};
    const juce::String digits = hex->getString();
    if (digits.isEmpty() || digits.length() % 2 != 0 || !digits.containsOnly("0123456789abcdef"))
        return {};
    std::string bytes;
    for (int i = 0; i < digits.length(); i += 2)
        bytes += static_cast<char>(digits.substring(i, i + 2).getHexValue32());
    // Only a name that is not UTF-8 is cached so.
    return qix::isValidUtf8(bytes) ? juce::String() : qix::decodeNativeName(bytes);
}
} // namespace

void CompositeFileCache::setTickSource(TickSource source)
{
    tickSource.store(source != nullptr ? source : &systemTick);
}

uint32_t CompositeFileCache::getTick()
{
    return tickSource.load()();
}

CompositeFile* CompositeFileCache::getComposite() const
{
    return static_cast<CompositeFile*>(getOwner());
}

void CompositeFileCache::updateCacheFile()
{
    const CompositeFile* composite = getComposite();
    const juce::File native = composite != nullptr ? composite->nativeFile.getValue() : juce::File();
    if (native.getFullPathName().isNotEmpty() && isDirectory(native))
        cacheFile = native.getChildFile(".kavel").getChildFile("cache.dat");
    else
        cacheFile = juce::File();
}

void CompositeFileCache::ensureLoaded(qix::ExecutionContext& context)
{
    if (loaded)
        return;
    loaded = true;
    CompositeFile* composite = getComposite();
    if (composite == nullptr || cacheFile.getFullPathName().isEmpty() || !isRegularFile(cacheFile))
        return;
    if (!populateFromCache(context))
        composite->lastModificationTime.setValue(0, true);
}

bool CompositeFileCache::populateFromCache(qix::ExecutionContext& context)
{
    CompositeFile* composite = getComposite();
    if (composite == nullptr || !composite->files.isEmpty() || cacheFile.getFullPathName().isEmpty())
        return false;
    const qix::ExecutionContextScope scope(context, "Populate " + composite->getPath() + " from cache");

    const qix::StatePtr root = qix::loadStateFile(context, cacheFile);
    if (root == nullptr || root->getKind() != qix::State::Kind::Variables)
        return false;
    const qix::StatePtr entries = root->findVariable("files");
    if (entries == nullptr
        || (entries->getKind() != qix::State::Kind::Variables && entries->getKind() != qix::State::Kind::Void))
        return false;

    // Every child's kind and picture from one read of the folder, not from a
    // look at each child's path: a restore makes the children by name only.
    const NativeFolderSnapshot snapshot(composite->nativeFile.getValue());
    struct SnapshotScope
    {
        CompositeFile& composite;
        ~SnapshotScope() { composite.folderSnapshot = nullptr; }
    } snapshotScope{*composite};
    if (snapshot.wasRead())
        composite->folderSnapshot = &snapshot;

    std::vector<qix::Object*> children;
    struct NameHash
    {
        size_t operator()(const juce::String& name) const noexcept { return static_cast<size_t>(name.hash()); }
    };
    std::unordered_set<juce::String, NameHash> names;
    names.reserve(static_cast<size_t>(entries->getNumVariables()));
    for (int i = 0; i < entries->getNumVariables(); ++i)
    {
        const qix::StatePtr& element = entries->getVariable(i);
        if (element == nullptr || element->getKind() != qix::State::Kind::Variables)
            continue;
        const juce::String name = readCachedName(*element);
        // A child's name is one entry of the directory: a stored name that
        // leads elsewhere (a separator, "..") or repeats an earlier one is
        // no child of it.
        if (name.isEmpty() || getFileNameError(name).isNotEmpty() || names.count(name) != 0)
            continue;
        // The element is the cache's own copy: it can lose its name.
        const qix::StatePtr variables = new qix::State();
        variables->assign(*element);
        variables->removeVariable("fileName");
        variables->removeVariable("fileNameBytes");
        if (File* child = composite->createChildFile(context, name, variables))
        {
            names.insert(name);
            children.push_back(child);
        }
    }

    {
        const MarkScope restoring(*this, restoringMark);
        composite->files.setElements(children, true);
        if (const qix::StatePtr time = root->findVariable("lastModificationTime"))
        {
            qix::ObjectImporter importer(context, time);
            importer.importObject(composite->lastModificationTime);
        }
    }
    dirtyTick = 0;
    return true;
}

void CompositeFileCache::markDirty()
{
    if ((getFlags() & restoringMark) == restoringMark)
        return;
    const uint32_t now = getTick();
    // 0 stands for "clean".
    dirtyTick = now != 0 ? now : 1;
}

void CompositeFileCache::saveIfNeeded(qix::ExecutionContext& context, bool delayed)
{
    if (dirtyTick == 0)
        return;
    if (delayed && getTick() - dirtyTick <= saveDelayMilliseconds)
        return;
    dirtyTick = 0;
    if (cacheFile.getFullPathName().isEmpty())
        return;
    if (auto* directory = dynamic_cast<Directory*>(getComposite());
        directory != nullptr && !directory->hasWritePermissions())
        return;
    save(context);
}

void CompositeFileCache::save(qix::ExecutionContext& context)
{
    const CompositeFile* composite = getComposite();
    if (composite == nullptr || cacheFile.getFullPathName().isEmpty()
        || composite->editable.getValue() != qix::ActivationState::active)
        return;
    const qix::ExecutionContextScope scope(context, "Save " + cacheFile.getFullPathName());

    qix::StateObjectExporter exporter(qix::ExportSkipDefaults | qix::ExportNoUids | qix::ExportComplete);
    if (const qix::Program* program = qix::getProgram())
    {
        exporter.beginVariable("softwareVersion");
        program->getSoftwareVersion().save(exporter);
        exporter.end();
    }
    exporter.exportVariable("lastModificationTime", composite->lastModificationTime);
    exporter.beginVariable("files");
    for (int i = 0; i < composite->files.size(); ++i)
    {
        File* child = composite->files.getElement(i);
        if (child == nullptr)
            continue;
        exporter.beginVariable({});
        writeCachedName(exporter, child->getFriendlyName());
        SaveCacheFileDeclarator declarator(exporter);
        child->declareCacheVariables(declarator);
        exporter.end();
    }
    exporter.end();

    const qix::StatePtr root = exporter.getRootState();
    if (const qix::StatePtr entries = root->findVariable("files"))
        for (int i = 0; i < entries->getNumVariables(); ++i)
            entries->getVariableState(i).removeVoidVariables();

    const juce::File folder = cacheFile.getParentDirectory();
    if (!isDirectory(folder))
        qix::createNativeDirectory(folder);
    root->saveToFile(context, cacheFile);
}

void SaveCacheFileDeclarator::declare(qix::Object& variable)
{
    const qix::Object* owner = variable.getOwner();
    if (owner == nullptr)
        return;
    const int index = owner->getVariableIndex(&variable);
    if (index >= 0)
        owner->saveVariable(exporter, index);
}

// --- CompositeFile -----------------------------------------------------------------------------------------------

CompositeFile::CompositeFile()
{
    cache.setOwner(this);
}

CompositeFile::CompositeFile(const juce::File& file) : File(file)
{
    cache.setOwner(this);
    cache.updateCacheFile();
}

CompositeFile::~CompositeFile() = default;

void CompositeFile::populate(qix::ExecutionContext& context)
{
    // The first child of each name, kept alive while `files` is rebuilt.
    std::map<juce::String, File*> mapped;
    for (int i = 0; i < files.size(); ++i)
    {
        File* child = files.getElement(i);
        if (child == nullptr)
            continue;
        const juce::String name = child->getFriendlyName();
        if (name.isEmpty() || mapped.count(name) != 0)
            continue;
        child->addReference();
        mapped.emplace(name, child);
    }
    const bool hadChildren = !mapped.empty();

    std::vector<qix::Object*> list;
    std::vector<File*> added;
    std::set<juce::String> listed;
    for (const juce::String& name : listChildNames())
    {
        if (!listed.insert(name).second)
            continue;
        if (const auto found = mapped.find(name); found != mapped.end())
        {
            list.push_back(found->second);
            continue;
        }
        File* child = createChildFile(context, name, nullptr);
        if (child == nullptr)
            continue;
        if (hadChildren)
            child->modified.setValue(true, true);
        list.push_back(child);
        added.push_back(child);
    }

    if (list != files.getElements())
    {
        files.clear(false);
        for (qix::Object* child : list)
            files.ObjectOwnedVector::append(child, false);
        for (File* child : added)
            child->onAddedByPopulate();
        files.changed();
    }

    for (auto& [name, child] : mapped)
        child->release(true);
    cache.markDirty();
}

File* CompositeFile::createChildFile(qix::ExecutionContext& context, const juce::String& name,
                                     const qix::StatePtr& cached)
{
    File* child = createChild(name);
    if (child == nullptr)
        return nullptr;
    child->enableReferenceCounting();
    child->setOwner(&files);
    if (cached != nullptr)
    {
        // The cache describes the entry; where the entry lies is the folder's
        // to say, whatever the stored variables name.
        const juce::File native = child->nativeFile.getValue();
        qix::ObjectImporter importer(context, cached);
        importer.importObject(*child);
        if (child->nativeFile.getValue() != native)
            child->nativeFile.setValue(native, false);
    }
    const bool active = editable.getValue() == qix::ActivationState::active;
    const int64_t state = child->editable.getValue();
    if (!active && state == qix::ActivationState::active)
        child->editable.setValue(qix::ActivationState::activationRequested);
    else if (active && state == qix::ActivationState::activationRequested)
        child->editable.setValue(qix::ActivationState::active);
    const juce::File& childNative = child->nativeFile.getValue();
    if (folderSnapshot != nullptr && childNative.getParentDirectory() == folderSnapshot->getFolder())
        child->loadPreviewImage(
            [snapshot = folderSnapshot](const juce::String& picture) { return snapshot->holdsPicture(picture); });
    else
        child->loadPreviewImage();
    return child;
}

void CompositeFile::ensureIsUpToDate()
{
    cache.ensureLoaded(qix::getCurrentExecutionContext());
    File::ensureIsUpToDate();
}

void CompositeFile::checkAutoReload()
{
    cache.saveIfNeeded(qix::getCurrentExecutionContext(), true);
    if (!autoReload.getValue())
        return;
    File::checkAutoReload();
    for (int i = 0; i < files.size(); ++i)
        if (File* child = files.getElement(i); child != nullptr && !child->autoReload.getValue())
            child->checkIsUpToDate();
}

void CompositeFile::clearCache()
{
    ClearCacheFileMessage message;
    pointAt(message.file, this);
    if (postToDataService(message) == Posting::handled)
        return;
    File::clearCache();
    // The directory cache goes too: the next listing reads the disk.
    const juce::File& cacheFile = cache.getCacheFile();
    if (cacheFile.getFullPathName().isEmpty())
        return;
    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    for (const juce::File& file : {cacheFile, cacheFile.getSiblingFile(cacheFile.getFileName() + ".bin")})
        if (isRegularFile(file))
            deleteNativeFile(context, file);
}

void CompositeFile::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &nativeFile && nativeFile.getValue().getFullPathName().isNotEmpty() && isDataServiceThread())
        cache.updateCacheFile();
    File::variableChanged(variable, origin);
}

// --- listing -----------------------------------------------------------------------------------------------------

int getDirectoryEntryRank(const DirectoryEntry& entry)
{
    if (!entry.isDirectory)
        return entry.name.containsChar('.') ? 0 : 1;
    for (int i = 0; i < 4; ++i)
        if (entry.name == builtInContentFolderNames[i])
            return 6 - i;
    return 2;
}

bool compareDirectoryEntries(const DirectoryEntry& a, const DirectoryEntry& b)
{
    const int rankA = getDirectoryEntryRank(a);
    const int rankB = getDirectoryEntryRank(b);
    if (rankA != rankB)
        return rankA > rankB;
    const int lowered = a.name.toLowerCase().compare(b.name.toLowerCase());
    if (lowered != 0)
        return lowered < 0;
    if (a.name != b.name)
        return a.name.compare(b.name) < 0;
    // Equal names: folders before files, so that the order is total.
    return a.isDirectory && !b.isDirectory;
}

std::vector<DirectoryEntry> listDirectoryEntries(const juce::File& directory)
{
    std::vector<DirectoryEntry> entries;
    qix::NativeFolderListing listing = qix::listNativeFolder(directory);
    for (const auto& [file, kind] : listing.entries)
    {
        const juce::String name = file.getFileName();
        if (name.startsWithChar('.'))
            continue;
        if (kind == platform::FileKind::directory)
        {
            if (name.endsWith(".bin"))
                continue;
            entries.push_back({!isRegularFile(file.getChildFile(".content")), name});
        }
        else if (kind == platform::FileKind::regularFile)
        {
            // What a stopped save left is settled by the next save, never shown.
            if (name.endsWith(".qix") || name.endsWith(".bin") || name.endsWith(".AutoSave")
                || qix::isSaveLeftoverName(name))
                continue;
            entries.push_back({false, name});
        }
    }
    std::sort(entries.begin(), entries.end(), compareDirectoryEntries);
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    return entries;
}

// --- Directory ----------------------------------------------------------------------------------------------------

Directory::Directory(const juce::File& file) : CompositeFile(file)
{
    updateWritePermissions();
}

juce::StringArray Directory::listChildNames()
{
    // A folder that may be written is rid of what stopped saves left in it.
    if (hasWritePermissions())
        qix::removeSaveLeftovers(nativeFile.getValue());
    juce::StringArray names;
    for (const DirectoryEntry& entry : listDirectoryEntries(nativeFile.getValue()))
        names.add(entry.name);
    return names;
}

File* Directory::createChild(const juce::String& name)
{
    const NativeFolderSnapshot* snapshot = getFolderSnapshot();
    // When the folder was there as it was read, the listed kind is the path's.
    const bool listed =
        snapshot != nullptr && snapshot->getFolder() == nativeFile.getValue() && getFileNameError(name).isEmpty();
    const juce::File native = listed ? qix::getChildNamed(snapshot->getFolder(), name) : getNativeChildFile(name);
    if (native.getFullPathName().isEmpty())
        return nullptr;
    File* child = listed ? createFileForNativeFile(native, snapshot->getKind(name)) : createFileForNativeFile(native);
    if (child != nullptr)
        child->getClass();
    return child;
}

int64_t Directory::getNativeLastModificationTime() const
{
    const juce::File& native = nativeFile.getValue();
    return isDirectory(native) ? qix::getNativeModificationTime(native) : 0;
}

bool Directory::moveNativeFileTo(const juce::File& destination, File* /*destinationDirectory*/,
                                 qix::ExecutionContext& context)
{
    if (qix::moveNative(nativeFile.getValue(), destination))
        return true;
    context.error("Could not move directory " + getFriendlyName());
    return false;
}

bool Directory::cloneNativeFileTo(const juce::File& destination, File* /*destinationDirectory*/,
                                  qix::ExecutionContext& context)
{
    if (qix::createNativeDirectory(destination))
        return true;
    context.error("Could not clone directory " + getFriendlyName());
    return false;
}

void Directory::createDirectory()
{
    CreateDirectoryMessage message;
    pointAt(message.file, this);
    if (!isDataServiceThread() && postToDataService(message) == Posting::handled)
        return;
    qix::ExecutionContext& context = qix::getCurrentExecutionContext();
    const juce::File& native = nativeFile.getValue();
    if (native.getFullPathName().isEmpty())
    {
        context.error("Cannot create directory: no native file");
        return;
    }
    if (platform::FileKind kind = platform::getFileKind(qix::getNativePath(native));
        kind != platform::FileKind::missing)
    {
        context.error("Cannot create directory: " + native.getFullPathName() + " already exists");
        return;
    }
    if (const juce::String failure = qix::createNativeFolder(native); failure.isNotEmpty())
        context.error("Could not create directory " + native.getFullPathName() + ": " + failure);
}

bool Directory::hasWritePermissions()
{
    if (isDataServiceThread())
        updateWritePermissions();
    return writePermissions.getValue();
}

void Directory::updateWritePermissions()
{
    const int64_t now = juce::Time::currentTimeMillis();
    if (lastWritePermissionCheck != 0 && now - lastWritePermissionCheck <= writePermissionCheckIntervalMilliseconds)
        return;
    const juce::File& native = nativeFile.getValue();
    const bool writable = isDirectory(native) && isOutsideProgramFiles(native);
    if (writePermissions.getValue() != writable)
        writePermissions.setValue(writable, true);
    lastWritePermissionCheck = now;
}

void CreateDirectoryMessage::apply(qix::ExecutionContext& /*context*/)
{
    if (auto* directory = dynamic_cast<Directory*>(getFile()))
        directory->createDirectory();
}
} // namespace kavel
