#pragma once

#include <KavelSDK/File/CompositeFile.h>
#include <KavelSDK/File/FileReference.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectSelection.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/containers/StringVector.h>
#include <qix/core/StateObject.h>
#include <qix/state/History.h>
#include <qix/values/Integer.h>
#include <qix/values/SoftwareVersion.h>
#include <qix/values/StringObject.h>
#include <qix/values/Trigger.h>

namespace kavel
{
// A file of the data tree whose content is one element tree. Document(T),
// made by the class generator "Document", types the content as T; the
// document's file is a state file with the entries "softwareVersion",
// "content" and "uiState".
class Document : public CompositeFile, public GraphicsUserCounter
{
public:
    Document();
    Document(const juce::File& file, qix::Class* contentClass);
    ~Document() override;

    qix::StringObject name;
    qix::StringObject author;
    qix::MultiLineString description;
    qix::Trigger hasBeenEdited;
    qix::Boolean hasUnsavedChanges;
    qix::StringVector versions;
    qix::History history;

    // Declared by Document(T) after the members above.
    qix::StateObject uiState;
    qix::ObjectOwnedPointer content;

    // Not saved: the version of the program that wrote the file opened last.
    qix::SoftwareVersion fileSoftwareVersion;

    qix::Object* getContent() const noexcept { return content.get(); }
    qix::Class* getContentClass() const;
    juce::String getExtension() const;

    // Reads the document file, or the stored version of that name, into this document.
    bool open(const juce::String& versionName);
    // The state of a document file with the older forms converted; none
    // (reported) when it cannot be read. An old project directory gets its
    // items written out as files, unless it may not be written.
    static qix::StatePtr readDocumentState(const juce::File& native, const juce::String& versionName,
                                           qix::ExecutionContext& context, bool mayWrite = true);
    // As above; sideDataMissing tells whether buffers were read empty because
    // the side file is missing or shorter than the text needs (reported).
    static qix::StatePtr readDocumentState(const juce::File& native, const juce::String& versionName,
                                           qix::ExecutionContext& context, bool mayWrite, bool& sideDataMissing);

    bool loadContent() override;
    void unloadContent() override;
    bool isContentLoaded() const override { return content.get() != nullptr; }

    juce::String getFriendlyName() const override;
    void declareCacheVariables(FileVariableDeclarator& declarator) override;
    int64_t getNativeLastModificationTime() const override;
    juce::StringArray listChildNames() override;
    File* createChild(const juce::String& childName) override;
    void setClass(qix::Class* classObject) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    bool isStoredAsDirectory() const;
    bool isUnsavedDocument() const;
    bool hasNativeFile() const;
    juce::File getContentFile() const;

    // Loads the object; an empty history then gets the marker "Open <name>".
    bool load(qix::ObjectImporter& importer) override;
    // Clears the history, then reads the document file again on the data
    // service's thread (posted there from any other thread).
    void reload(bool recursively) override;
    // The file's information, then the author and the description when there are.
    void getInformation(qix::AttributedString& information) const override;
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;

    // A new document without owner holding the object as its content, when
    // its class has a document class; none otherwise, and none for an object
    // that another already owns.
    static Document* createDocumentFor(qix::Object* object, const juce::String& documentName);

    // Hooks of the document kinds: entries of their own beside the standard ones.
    virtual void saveOtherEntries(qix::ObjectExporter& /*exporter*/) const {}
    virtual bool loadOtherEntry(qix::ObjectImporter& importer, const juce::String& entryName);
    // The document's changes are on the disk: no unsaved changes, the file modified.
    virtual void markAsSaved();
    // An edit beyond the saved state: unsaved changes, then hasBeenEdited fires.
    void markAsEdited();

    // --- saving (data service's thread; posted there from any other thread) -----------------------------
    using qix::Object::save;
    // Writes the document; a document without a file yet gets one at the
    // path (a data path, its extension added), else the path only names the save.
    void save(const juce::String& path);
    // Writes the document file (state text and side file, swapped in whole); false when nothing was written.
    bool writeDocumentFile(qix::ExecutionContext& context, const juce::File& native);
    // Makes the native file (a directory, or a file) ready to be written and
    // the document's. A destination in place is never deleted before the new
    // document is written: a file is replaced whole by the write, anything
    // else is set aside and removed once the save is complete.
    bool prepareNativeDestination(qix::ExecutionContext& context, const juce::File& native, bool asDirectory);
    // Writes the version of that name beside the document and lists it; the
    // oldest versions beyond the data service's limit go.
    void saveVersion(const juce::String& versionName);
    bool loadVersion(const juce::String& versionName);
    // The file of a version, its folder made; empty without a native file,
    // or when the name is not one file name or the folder cannot be made.
    juce::File getVersionFile(const juce::String& versionName);
    // Saves the version "AutoSave" of a document that is loaded and has a file.
    void autoSave();
    // The version folder: ".versions" inside a directory document, beside a single-file one.
    juce::File getVersionFolder() const;
    // The version names found on the disk, oldest first.
    juce::StringArray listVersionNames() const;
    // Moves the versions of a single-file document, kept beside its former
    // file, beside the file it was moved to, named after it.
    void moveSingleFileVersions(const juce::File& former, const juce::File& destination,
                                qix::ExecutionContext& context);
    // Removes the oldest versions (with their side files) while there are
    // more than `limit`; the version `kept` stays whatever its age.
    void removeVersionsBeyond(int64_t limit, const juce::String& kept);

    void populate(qix::ExecutionContext& context) override;
    // A directory document without preview takes the raw 320 x 180 pixels
    // of the file named after it with ".bin" beside it, then that file is
    // deleted; true when it did.
    bool readEarlierPreview();
    juce::File getEarlierPreviewFile() const;

    // Renames the document (posted to the data service's thread from any
    // other); a document without a file only changes its name.
    void rename(const juce::String& newName) override;
    // Moves the native file, and the ".bin" named after it beside it into the
    // destination folder; false (reported) when either could not be moved.
    bool moveNativeFileTo(const juce::File& destination, File* destinationDirectory,
                          qix::ExecutionContext& context) override;
    // On the data service's thread only: a new document of this class in the
    // destination folder, holding a copy of the content with new uids, saved
    // at the destination (a directory when this document has child files or
    // is a project document).
    bool cloneNativeFileTo(const juce::File& destination, File* destinationDirectory,
                           qix::ExecutionContext& context) override;
    // The clone of a directory document, saved and given copies of this
    // document's files in a hidden folder beside the destination, then
    // renamed to it in one step; false (reported, the clone gone) otherwise.
    bool publishDirectoryClone(Document& clone, const juce::File& destination, CompositeFile& folder,
                               qix::ExecutionContext& context);

    // Graphics users: counted on the rendering service's thread; from any
    // other thread the call goes to the rendering service as a message.
    // Without a rendering service nothing is counted.
    void addGraphicsUser() override;
    void removeGraphicsUser() override;

    // Not saved; counted only on the rendering service's thread.
    qix::PositiveInteger numGraphicsUsers;
    // The content element the rendering side preloaded and activated for the
    // graphics users; none otherwise. Not saved.
    qix::WeakPointer<qix::Object> activeContent;

    static qix::ClassGenerator* createGenerator();

    static constexpr const char* autoSaveVersionName = "AutoSave";

private:
    // Set on a document opened without all of its side data: its buffers
    // were read empty. Its next save is refused (reported) and clears the
    // mark, so that the side data on the disk is written over only by a
    // save asked for again; the autosave passes it by while the mark is set.
    // Data thread only; kept out of the object's flag word, which other
    // threads read (whether the document is attached) when they post to it.
    bool openedWithoutSideData = false;

    // A destination of another form than the one being written, set aside
    // until the write is complete.
    juce::File setAsideDestination;
    juce::File setAsideTarget;

    void settleSetAsideDestination(qix::ExecutionContext& context, bool written);

    void historyPositionChanged();
    // After a save: the element referencer above each user of the file fires
    // its reloadInstance.
    void reloadReferencingInstances();
    // On the rendering service's thread: the content element is loaded and
    // active with the engine while the document has graphics users.
    void showContentForGraphicsUsers();
    void passEditableToContent();

    QIX_CLASS(Document, CompositeFile, .abstract = true, .attributes = {{"keepNameInFriendlyNames", "True"}},
              .members = {{QIX_MEMBER(name)},
                          {QIX_MEMBER(author), .readOnly = true},
                          {QIX_MEMBER(description), .readOnly = true},
                          {QIX_MEMBER(hasBeenEdited), .readOnly = true},
                          {QIX_MEMBER(hasUnsavedChanges), .readOnly = true},
                          {QIX_MEMBER(versions), .readOnly = true},
                          {QIX_MEMBER(history), .attributes = {{"internal", "True"}}}},
              .templates = {{.name = "Document", .create = &createGenerator}})
};

// The document nearest the object: itself, or its nearest ancestor.
Document* findDocument(const qix::Object* object);

class DocumentVector : public qix::OwnedVector<Document>
{
    QIX_CLASS(DocumentVector, qix::OwnedVector<Document>)
};

class DocumentSelection : public qix::Selection<Document>
{
    QIX_CLASS(DocumentSelection, qix::Selection<Document>)
};

// Moves the file to the target in one rename. Where the two lie on different
// file systems the bytes are copied to a temporary beside the target, synced
// and renamed into place before the source goes: the target is never seen
// partly written, and a move stopped in between leaves the file whole in
// both places (the temporary goes with the next listing). A folder is not
// copied across file systems.
bool moveDocumentFile(const juce::File& source, const juce::File& target);

// Whether the state's class tag is that name, compared as written: older
// documents name classes that no longer exist.
bool hasClassTag(const qix::State& state, const char* className);

// The options of a document import; none of its own.
class DocumentImportOptions : public qix::Object
{
    QIX_CLASS(DocumentImportOptions, Object)
};
} // namespace kavel
