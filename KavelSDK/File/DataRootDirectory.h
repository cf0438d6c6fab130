#pragma once

#include <KavelSDK/File/DataServiceConfiguration.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileReference.h>
#include <KavelSDK/File/MediaDirectories.h>
#include <KavelSDK/Network/KavelNetwork.h>
#include <KavelSDK/Type/Task.h>

#include <qix/containers/Issue.h>
#include <qix/containers/ObjectSelection.h>

namespace kavel
{
class Element;
class ElementAddress;

inline constexpr char projectClassName[] = "Project";

// The root of the data space: the configuration the data service was started
// with, every tree of files the program knows (media directories, external
// files, the plug-in listing, documents without a file yet), and the place
// where stored paths are turned into files. It also carries the state other
// services watch through mirroring: heartbeat, busy flag, tasks, issues,
// network description and the files waiting for a preview.
class DataRootDirectory : public qix::Object
{
public:
    // The members of a default configuration, nothing listed.
    DataRootDirectory();
    // The data service's root: a copy of the configuration, turned into media
    // directories.
    explicit DataRootDirectory(const DataServiceConfiguration& startConfiguration);
    ~DataRootDirectory() override;

    DataServiceConfiguration configuration;
    qix::PositiveInteger alive;
    qix::Boolean working;
    GroupTask tasks;
    LibraryFile plugins;
    MediaDirectories mediaDirectories;
    // Documents of the root without a file yet; their data path is empty.
    DocumentVector unsavedDocuments;
    ExternalFilesDirectory externalFiles;
    qix::GroupIssue issues;
    KavelNetwork network;
    qix::Selection<File> filesToPreview;
    qix::Selection<File> previewedFiles;
    TypedFileReference<projectClassName> currentProjectFile;

    // --- paths --------------------------------------------------------------------------------------------
    // The file at a stored path: a native path by its native file; a relative
    // one inside the start, then inside each enclosing composite above it,
    // last from the media directories (its first part names one).
    File* findFile(const juce::String& path, const qix::Object* start = nullptr);
    // The file of a native file: the first media directory holding it
    // answers, even with none; outside every media directory, its entry under
    // the external files, made on the data service's thread only.
    File* findFileByNativeFile(const juce::File& native);
    // The path stored for a file: relative to the nearest enclosing directory
    // of the object that holds it, else its data path.
    juce::String getRelativePath(const File& file, const qix::Object* object) const;
    // The path stored for a native file: relative to the nearest enclosing
    // directory of the object that holds it, else the data path of its file,
    // else the native path unchanged.
    juce::String getRelativePathOfNativeFile(const juce::File& native, const qix::Object* object);
    // The native file a stored path stands for and the composite that will
    // hold it; an empty file, with an error to the context, when a folder of
    // the path is missing or no composite.
    juce::File resolveNativeFileAndParent(qix::ExecutionContext& context, const juce::String& path,
                                          const juce::String& extension, CompositeFile*& parent);
    juce::File resolveNativeFile(const juce::String& path);
    // The folder of the last configured media directory, else the home folder.
    juce::File getDefaultMediaDirectory() const;

    // --- import -------------------------------------------------------------------------------------------
    // Copies the content of the document file, with new uids, into the
    // vector at the position (appended when it is negative or beyond the
    // end), labelled with the file's name; its file references are pointed
    // at the files they named from the document, and, with scene options,
    // the imported renderers' outside targets at the mapped local ones. Runs
    // on the data service's thread, posted there from any other with a copy
    // of the options.
    void importDocument(const juce::File& file, const qix::Object* options, qix::ObjectOwnedVector* vector,
                        int position);
    // A copy of the element the address designates, made with that owner,
    // whose file references name the files they named from the document the
    // element came from; none when the address designates nothing. On the
    // data service's thread.
    Element* importElementFromAddress(ElementAddress& address, qix::Object* owner, qix::Object* options);

    // --- configuration ------------------------------------------------------------------------------------
    // Makes the media directories inside the folders for installed programs
    // read-only; never the reverse.
    void updateReadOnlyMediaDirectories();

    // --- previews -----------------------------------------------------------------------------------------
    void addFileToPreview(File* file);
    void removePreviewedFiles();

    // --- current project and documents ------------------------------------------------------------------
    File* getCurrentProjectFile();
    qix::Object* getCurrentProject();
    void setCurrentProjectFile(File* file);
    void addUnsavedDocument(Document* document);

    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    // On the rendering side: the engine's file-previews task goes on, as
    // files were queued or previewed.
    void resumeFilePreviews();

    // The data root the object belongs to: the root of its space "data", else
    // its nearest owner that is one, else the root of the calling thread's
    // space "data".
    static DataRootDirectory* find(const qix::Object* object);

private:
    // On the rendering side: the current project's document has the graphics
    // user and its project is active.
    void showCurrentProject();
    // A listing per plug-in loaded from a shared object that lists something.
    void listLoadedPlugins();

    // Set once the media directories are made from the configuration: from
    // then on its edits reach them.
    bool followingConfiguration = false;

    QIX_CLASS(DataRootDirectory, Object,
              .members = {{QIX_MEMBER(configuration)},
                          {QIX_MEMBER(alive), .readOnly = true},
                          {QIX_MEMBER(working), .readOnly = true},
                          {QIX_MEMBER(tasks)},
                          {QIX_MEMBER(plugins)},
                          {QIX_MEMBER(mediaDirectories)},
                          {QIX_MEMBER(unsavedDocuments)},
                          {QIX_MEMBER(externalFiles)},
                          {QIX_MEMBER(issues)},
                          {QIX_MEMBER(network)},
                          {QIX_MEMBER(filesToPreview), .readOnly = true},
                          {QIX_MEMBER(previewedFiles)},
                          {QIX_MEMBER(currentProjectFile), .type = "FileReference(Project)", .readOnly = true}})
};

// The content object of a file, from any thread: a document's content; a
// data file's, read under its content lock, off the data service's thread
// from the data space's own copy of the file (loaded first when asked).
qix::Object* getFileContent(qix::Object* file, bool load);
} // namespace kavel
