#pragma once

#include <KavelSDK/File/NamedTargetPointers.h>

#include <graphics/ColorBuffer.h>

#include <qix/values/AttributedString.h>
#include <qix/values/Color.h>
#include <qix/values/Integer.h>
#include <qix/containers/NativeFile.h>
#include <qix/values/Number.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectSelection.h>
#include <qix/values/SuccessStatus.h>
#include <qix/values/Time.h>
#include <qix/core/VariableAddress.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace kavel
{
class LayerGenerator;

// Receives, one at a time, the members of a file that the directory cache
// keeps for it.
class FileVariableDeclarator
{
public:
    virtual ~FileVariableDeclarator() = default;
    virtual void declare(qix::Object& variable) = 0;
};

class File : public qix::Object
{
public:
    File();
    explicit File(const juce::File& file);
    ~File() override;

    qix::NativeFile nativeFile;
    qix::Time lastModificationTime;
    qix::ActivationState editable;
    qix::Boolean autoReload;
    graphics::OwnedColor2dBuffer preview;
    qix::Color colorLabel;
    qix::Boolean modified;
    // Weak entries: the file references that registered as users.
    SelectionOf<fileReferenceClassName> users;
    qix::PositiveInteger numUsers;
    qix::Time lastCachedTime;

    // --- users (any thread) -------------------------------------------------------------
    void addUser(qix::Object* fileReference);
    void removeUser(qix::Object* fileReference);

    // --- tree and names -------------------------------------------------------------------
    virtual void populate(qix::ExecutionContext& /*context*/) {}
    virtual File* findFileByNativeFile(const juce::File& file);
    virtual int getNumChildren() const { return 0; }
    virtual File* getChild(int /*index*/) const { return nullptr; }
    virtual qix::Object* getChildObject(int /*index*/) const { return nullptr; }
    // The child of the native directory with that name; an empty path when the
    // directory is not on disk, and, with an error to the calling thread's
    // context, when the name is not exactly one path component.
    virtual juce::File getNativeChildFile(const juce::String& name) const;
    virtual void declareCacheVariables(FileVariableDeclarator& declarator);
    virtual bool isContentLoaded() const { return false; }
    virtual void getInformation(qix::AttributedString& information) const;
    virtual int64_t getNativeLastModificationTime() const;
    virtual bool moveNativeFileTo(const juce::File& /*destination*/, File* /*destinationDirectory*/,
                                  qix::ExecutionContext& /*context*/)
    {
        return false;
    }
    virtual bool cloneNativeFileTo(const juce::File& /*destination*/, File* /*destinationDirectory*/,
                                   qix::ExecutionContext& /*context*/)
    {
        return false;
    }
    virtual bool loadContent() { return true; }
    virtual void unloadContent() {}
    virtual void onAddedByPopulate() {}

    juce::String getPath() const;
    juce::String getNameWithoutExtension() const;
    juce::String getExtension() const;
    File* findChild(const juce::String& name) const;
    static File* findChildByPath(File* start, const juce::String& path);
    // The nearest owner that is a file.
    File* getEnclosingFile() const;

    // --- showing -------------------------------------------------------------------------
    // A new 2D layer generator that shows the file, made with that owner: the
    // file converted by a registered converter, its element referencer (when
    // it has one) not shared; none without a data root or without a converter.
    LayerGenerator* createLayerGenerator(bool shared, qix::Object* owner) const;

    // --- keeping up with the disk (data service's thread) ------------------------------
    // Unloads and reloads the content, forgets the preview and the recorded
    // time, and brings the file up to date again.
    virtual void reload(bool recursively);
    // Records a newer native modification time (marking the file modified
    // when one was known) and lists the file again.
    virtual void ensureIsUpToDate();
    // Reloads the file when it is set to follow its native file and that changed.
    virtual void checkAutoReload();
    // At most one request a second per file: run at once on the data
    // service's thread, queued there from other threads.
    void checkIsUpToDate();
    // Whether a request at now, on the 32-bit millisecond clock, falls within
    // a second of the last accepted one (0: none yet). The unsigned
    // difference stays right across the clock's wrap.
    static bool isWithinUpToDateRequestInterval(uint32_t lastRequest, uint32_t now) noexcept
    {
        return lastRequest != 0 && now - lastRequest < static_cast<uint32_t>(upToDateRequestIntervalMilliseconds);
    }

    // --- moving and cloning ------------------------------------------------------------
    // Moves the file into the composite file at the path; when the name is
    // taken there, the calling thread's context chooses between keeping both,
    // replacing and cancelling (a context that cannot ask cancels).
    virtual void moveTo(const juce::String& path);
    // Moves the file under the name into the composite file at the path and
    // refreshes both folders; posted to the data service from other threads.
    // The file object goes along and names its new native file.
    void moveInto(const juce::String& path, const juce::String& name);
    // Copies the file to the path (a file, a folder, or empty: beside
    // itself), under a free name unless the path names one, then its children
    // into the copy; posted to the data service from other threads.
    virtual void cloneTo(const juce::String& path);
    // A name for a new child of this composite file that no child has: the
    // name itself, else its trailing number raised, else " 2", " 3"...
    juce::String findFreeChildName(const juce::String& name, const juce::String& extension) const;
    // Points the native file, and those of every child below, from the old
    // folder to the new one.
    void rebaseNativeFile(const juce::File& oldDirectory, const juce::File& newDirectory);

    // --- renaming, deleting, caches (data service's thread; posted there from any other) -------------
    // Gives the native file (with the ".bin" named after it) the new name in
    // its folder. The name must be one file name; a file of the same
    // composite already named so goes to the trash first, and any other
    // native file of that name makes the rename fail: nothing is replaced.
    virtual void rename(const juce::String& newName);
    // Moves the native file to the desktop trash, clears the file's caches
    // and removes the file from the tree (which deletes it); a file whose
    // native file is gone only leaves the tree. False (reported) when the
    // native file could not be trashed; true when posted.
    bool deleteFile();
    // Deletes the cache files kept for the file in ".kavel" beside it,
    // forgets the recorded times and the preview (its picture stays), then
    // does the same for every child.
    virtual void clearCache();

    // --- preview -----------------------------------------------------------------------
    juce::File getPreviewImageFile() const;
    // Whether the picture of the preview is on disk; only looks, making no
    // cache folder to look in.
    bool hasPreviewImageFile() const;
    void loadPreviewImage();
    // The same, told by a listing of the picture folder (made at once for
    // many files) whether the picture is there: the disk is looked at only
    // when the listing holds it.
    void loadPreviewImage(const std::function<bool(const juce::String& pictureName)>& listed);
    void writePreviewImage();
    void setPreview(const graphics::Color2dBuffer* buffer);
    void clearPreview();

    bool canBeWritten() const;

    // --- object ---------------------------------------------------------------------------
    juce::String toString() const override { return getPath(); }
    juce::String getFriendlyName() const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;

    bool isLoadingContent() const noexcept { return loadingContent; }

    // The file's address in its object space, for messages posted from any
    // thread; empty while the file is in none. It is taken as the file joins
    // its space, on the thread that owns the space: a moved file keeps it,
    // and a posting thread never reads the owner chain a move rewrites.
    qix::VariableAddress getPostingAddress() const;
    void attachVariables() override;
    void detachVariables() override;

    // Flag bits of the preview while it is being loaded from its picture file:
    // that change is no new preview to write back.
    static constexpr uint32_t loadingFromCacheMark = 0xF000u;
    static constexpr int upToDateRequestIntervalMilliseconds = 1000;

private:
    bool loadingContent = false;
    bool settingPreview = false;
    // Set while the file is brought up to date: a lookup made meanwhile that
    // leads back to it does not list it again.
    bool updatingFromDisk = false;
    // Read and written from any thread that asks for a check.
    std::atomic<uint32_t> lastUpToDateRequestTime{0};
    mutable std::mutex postingAddressLock;
    qix::VariableAddress postingAddress;

    void propagateEditable();
    // Marks the cache of the composite holding this file dirty when the
    // variable is one the cache keeps.
    void markCacheDirtyFor(const qix::Object* variable);

    QIX_CLASS(File, Object, .abstract = true,
              .members = {{QIX_MEMBER(nativeFile)},
                          {QIX_MEMBER(lastModificationTime), .readOnly = true},
                          {QIX_MEMBER(editable)},
                          {QIX_MEMBER(autoReload)},
                          {QIX_MEMBER(preview)},
                          {QIX_MEMBER(colorLabel), .attributes = {{"default", "{red=0., green=0., blue=0.}"}}},
                          {QIX_MEMBER(modified)},
                          {QIX_MEMBER(users), .type = "Selection(FileReference)", .readOnly = true},
                          {QIX_MEMBER(numUsers), .readOnly = true},
                          {QIX_MEMBER(lastCachedTime), .readOnly = true}})
};

// The files of a composite file: owned, kept in ascending order of friendly
// names by the ordering operations (case-sensitive, by character code).
class FileVector : public qix::OwnedVector<File>
{
public:
    int getInsertionIndex(const File& file) const;
    void insertSorted(File* file);
    void moveSorted(File* file, FileVector& destination);
    File* findByName(const juce::String& name) const;
    void removeByName(const juce::String& name);

    QIX_CLASS(FileVector, qix::OwnedVector<File>, .attributes = {{"enableDragAndDrop", "False"}})
};

// Files referred to without being owned.
class FileSelection : public qix::Selection<File>
{
    QIX_CLASS(FileSelection, qix::Selection<File>)
};

// False when the directory lies inside one of the system's folders for
// installed programs, where nothing of the data tree is written.
bool isOutsideProgramFiles(const juce::File& directory);

// The start of the names of a file's caches in the ".kavel" folder beside it
// (its picture "<stem>.jpg", its cache "<stem>.cache"): its friendly name as
// it is, so that no two files of a folder share one. Caches kept under the
// names of earlier versions, with every "." replaced by "_", are neither read
// nor deleted: such a name may be another file's.
juce::String getCacheFileStem(const File& file);

// The base, then a blank and the number when it is 0 or more, then "." and
// the extension when there is one.
juce::String makeNumberedFileName(const juce::String& base, const juce::String& extension, int number);

// Empty when the name is exactly one path component; otherwise the error
// that refuses it.
juce::String getFileNameError(const juce::String& name);

// Copies and deletions on the disk that report what they do in a scope of
// the context ("Copy ", "Delete file ", "Delete directory "); false, with
// the error in that scope, when they fail.
//
// Copies a file over the destination (its folder made), or a folder with
// everything in it.
bool copyNativeFile(qix::ExecutionContext& context, const juce::File& source, const juce::File& destination);
// Copies a file into the destination folder (the folder of the destination
// when it names a file, made when missing) under the first free name: its
// own, else with " (2)", " (3)"... before the extension. A folder is copied
// as copyNativeFile does.
bool copyNativeFileIntoDirectory(qix::ExecutionContext& context, const juce::File& source,
                                 const juce::File& destination);
// Deletes a file that is not a folder.
bool deleteNativeFile(qix::ExecutionContext& context, const juce::File& file);
// Deletes a folder with everything in it.
bool deleteNativeDirectory(qix::ExecutionContext& context, const juce::File& directory);

// The root of the data tree the object belongs to: the root of its space
// "data", else its nearest owner that is one, else the root of the calling
// thread's space "data"; none without any.
qix::Object* findDataRootDirectory(const qix::Object* object);
// The named member of the data root (the object it points to, for a
// pointer); none without a root or such a member.
qix::Object* getDataRootPart(const qix::Object* root, const juce::String& name);
} // namespace kavel
