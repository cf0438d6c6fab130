#pragma once

#include <KavelSDK/File/File.h>

#include <qix/core/ObjectExporter.h>
#include <qix/core/State.h>

#include <platform/FileKind.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kavel
{
class CompositeFile;

// The directory cache of a composite: the file ".kavel/cache.dat" inside its
// directory, which records the directory's time and, for each child, its
// name and the variables its kind keeps in the cache, so that the next start
// rebuilds the children without listing the directory or reading any file.
// It is written a while after the last change, so that a burst of changes
// leads to one write. Everything runs on the data service's thread.
class CompositeFileCache : public qix::Object
{
public:
    using qix::Object::save;

    CompositeFileCache() = default;

    // The path ".kavel/cache.dat" inside the composite's directory when its
    // native file is an existing directory; empty otherwise.
    void updateCacheFile();
    // Restores the composite from the cache file once per cache object; a
    // cache that cannot restore it sets the composite's time to 0, so that
    // its next up-to-date check lists the directory.
    void ensureLoaded(qix::ExecutionContext& context);
    bool populateFromCache(qix::ExecutionContext& context);
    void markDirty();
    // Saves a dirty cache; delayed, only once the last change is more than
    // saveDelayMilliseconds old.
    void saveIfNeeded(qix::ExecutionContext& context, bool delayed);
    void save(qix::ExecutionContext& context);

    const juce::File& getCacheFile() const noexcept { return cacheFile; }
    bool isLoaded() const noexcept { return loaded; }
    bool isDirty() const noexcept { return dirtyTick != 0; }

    // The 32-bit millisecond tick the delay is measured with; tests give
    // their own clock.
    using TickSource = uint32_t (*)();
    static void setTickSource(TickSource source);
    static uint32_t getTick();

    static constexpr uint32_t saveDelayMilliseconds = 5000;
    // Flag bits set on the cache while it restores the composite's children.
    static constexpr uint32_t restoringMark = 0x000F0000u;

private:
    CompositeFile* getComposite() const;

    bool loaded = false;
    uint32_t dirtyTick = 0;
    juce::File cacheFile;

    QIX_CLASS(CompositeFileCache, Object)
};

// Writes the cached variables of one child into the cache's exporter.
class SaveCacheFileDeclarator : public FileVariableDeclarator
{
public:
    explicit SaveCacheFileDeclarator(qix::ObjectExporter& e) : exporter(e) {}
    void declare(qix::Object& variable) override;

private:
    qix::ObjectExporter& exporter;
};

// One read of a native folder and of the picture folder ".kavel" in it: the
// kind of each entry (links followed) and the names of the pictures. A
// composite that makes many children at once (restoring them from its
// directory cache) asks it instead of looking at the disk child by child.
class NativeFolderSnapshot
{
public:
    explicit NativeFolderSnapshot(const juce::File& folder);

    const juce::File& getFolder() const noexcept { return folder; }
    // False when the folder could not be read: then it tells nothing.
    bool wasRead() const noexcept { return read; }
    // The kind of the entry of that name; missing when the folder held none.
    platform::FileKind getKind(const juce::String& name) const;
    // Whether the picture folder held a regular file of that name.
    bool holdsPicture(const juce::String& pictureName) const;

private:
    juce::File folder;
    bool read = false;
    std::unordered_map<std::string, platform::FileKind> kinds;
    std::unordered_set<std::string> pictures;
};

// A file that contains files: its children, in `files`, are rebuilt by
// populate from the names its kind lists, and restored at start by its
// directory cache.
class CompositeFile : public File
{
public:
    CompositeFile();
    explicit CompositeFile(const juce::File& file);
    ~CompositeFile() override;

    FileVector files;

    int getNumChildren() const override { return files.size(); }
    File* getChild(int index) const override { return files.getElement(index); }
    qix::Object* getChildObject(int index) const override { return files.getElement(index); }

    // Rebuilds `files` from listChildNames, keeping the child of each name
    // that is still listed.
    void populate(qix::ExecutionContext& context) override;
    // A child ready to be adopted (not yet appended): made by createChild,
    // loaded from the cached state when one is given, its editability
    // aligned with the composite's and its preview loaded.
    File* createChildFile(qix::ExecutionContext& context, const juce::String& name, const qix::StatePtr& cached);
    void ensureIsUpToDate() override;
    void checkAutoReload() override;
    // Deletes the cache file and its side file.
    void clearCache() override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    // The names of the children in display order.
    virtual juce::StringArray listChildNames() = 0;
    virtual File* createChild(const juce::String& name) = 0;

    CompositeFileCache& getCache() noexcept { return cache; }

protected:
    // While the directory cache restores the children: the one read of the
    // folder that stands in for looking at each child's path.
    const NativeFolderSnapshot* getFolderSnapshot() const noexcept { return folderSnapshot; }

private:
    friend class CompositeFileCache;
    CompositeFileCache cache;
    const NativeFolderSnapshot* folderSnapshot = nullptr;

    QIX_CLASS(CompositeFile, File, .abstract = true, .members = {{QIX_MEMBER(files)}})
};

// One listed entry of a native directory.
struct DirectoryEntry
{
    // True for a plain folder; false for a file and for a folder holding a document.
    bool isDirectory = false;
    juce::String name;

    bool operator==(const DirectoryEntry& other) const
    {
        return isDirectory == other.isDirectory && name == other.name;
    }
};

// The names of the built-in content folders that lead a listing, in order.
extern const char* const builtInContentFolderNames[4];

int getDirectoryEntryRank(const DirectoryEntry& entry);
// Whether a comes before b: higher rank first, then lower-cased names, then
// names as they are, both by code point.
bool compareDirectoryEntries(const DirectoryEntry& a, const DirectoryEntry& b);
// The entries of the native directory in display order, without hidden
// entries, names beginning with ".", folders ending ".bin", files ending
// ".qix", ".bin" or ".AutoSave", and anything that is neither a regular file
// nor a folder (FIFOs, devices, sockets), symbolic links followed. A name
// that is not UTF-8 carries its other bytes as qix::decodeNativeName does.
std::vector<DirectoryEntry> listDirectoryEntries(const juce::File& directory);

// The composite of one native directory.
class Directory : public CompositeFile
{
public:
    Directory() = default;
    explicit Directory(const juce::File& file);

    qix::Boolean writePermissions;

    juce::StringArray listChildNames() override;
    File* createChild(const juce::String& name) override;
    int64_t getNativeLastModificationTime() const override;
    bool moveNativeFileTo(const juce::File& destination, File* destinationDirectory,
                          qix::ExecutionContext& context) override;
    bool cloneNativeFileTo(const juce::File& destination, File* destinationDirectory,
                           qix::ExecutionContext& context) override;

    // Creates the native directory, with missing parents; from another
    // thread, posts the request to the data service.
    void createDirectory();
    bool hasWritePermissions();
    void updateWritePermissions();

    static constexpr int64_t writePermissionCheckIntervalMilliseconds = 10000;

private:
    int64_t lastWritePermissionCheck = 0;

    QIX_CLASS(Directory, CompositeFile, .members = {{QIX_MEMBER(writePermissions), .readOnly = true}})
};
} // namespace kavel
