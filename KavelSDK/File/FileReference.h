#pragma once

#include <KavelSDK/File/File.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/StringObject.h>
#include <qix/values/Trigger.h>

namespace kavel
{
// What a document offers to the rendering side: the count of those that show
// it. A file reference holds one of these on the document it names.
class GraphicsUserCounter
{
public:
    virtual ~GraphicsUserCounter() = default;
    virtual void addGraphicsUser() = 0;
    virtual void removeGraphicsUser() = 0;
};

// The member through which an object names a file of the data tree by its
// path. The path is read relative to the document holding the reference and
// stored relative to it when the reference is pointed at a file; the
// reference registers its owner as a user of the file on the data side and as
// a graphics user of the named document on the rendering side.
//
// A reference is used, and destroyed, on the thread of its object space's
// service: a reference registered as a user lives in the data tree, and its
// weak entry in the file's users goes with it on the data service's thread.
class FileReference : public qix::Object
{
public:
    FileReference();
    // Points at the file by its data path, without registering anything.
    FileReference(qix::Class* referenceClass, File* target);
    ~FileReference() override;

    qix::StringObject path;
    qix::Trigger reload;
    qix::WeakPointer<File> file;

    // The file variable, resolving the path first when it holds no file, the
    // path is set, resolving is asked for and no assignment is under way.
    const qix::WeakPointer<File>& getFile(bool resolving = true);
    File* getTarget(bool resolving = true) { return dynamic_cast<File*>(getFile(resolving).get()); }
    // Looks the path up from the data root of the calling thread's service.
    void resolve();
    void setFile(File* target);
    void setPath(const juce::String& newPath);
    void setNativeFile(const juce::File& native);
    void clear();
    juce::File getNativeFile();
    juce::String getFileName() const;
    // The content object of the named document; none when it names no document.
    qix::Object* getDocumentContent();

    // Data side: moves the user registration to the current file.
    void updateFileUser();
    // Rendering side: moves the graphics-user registration to the current file
    // when it is a document.
    void updateGraphicsUser();

    // The document the paths are read and written against; on the rendering
    // service's thread, the one the reference's rendering context answers.
    File* getReferenceDocument() const;

    File* getUserFile() const { return dynamic_cast<File*>(userFile.get()); }
    File* getGraphicsUserDocument() const { return dynamic_cast<File*>(graphicsUserDocument.get()); }

    juce::String toString() const override { return path.getValue(); }
    bool load(qix::ObjectImporter& importer) override;
    void save(qix::ObjectExporter& exporter) const override;
    void saveVariable(qix::ObjectExporter& exporter, int index) const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    void attachVariables() override;
    bool isTransactionUnit() const override { return true; }

    static constexpr int fileVariableIndex = 2;

    static qix::ClassGenerator* createGenerator();

private:
    // Not saved: where the reference is registered.
    qix::WeakPointer<File> userFile;
    qix::WeakPointer<File> graphicsUserDocument;

    bool isGuarded() const noexcept { return hasFlag(BeingAssigned); }
    void resolveGuarded();
    bool isInsideClassDeclaration() const;
    // The path stored for the file, relative to the reference document.
    juce::String getRelativePath(const File& target) const;

    QIX_CLASS(FileReference, Object, .members = {{QIX_MEMBER(path)}, {QIX_MEMBER(reload)}, {QIX_MEMBER(file)}},
              .templates = {{.name = "FileReference", .create = &createGenerator}})
};

// The typed references FileReference(X): classes over FileReference whose
// class attribute "fileContent" names X, the content the file should hold.
class FileReferenceClassGenerator : public qix::SimpleTemplateClassGenerator<FileReference>
{
public:
    FileReferenceClassGenerator() : SimpleTemplateClassGenerator("FileReference", {{"fileContent", "Object"}}) {}
};

// A member reference typed by its content, "FileReference(X)" for the
// content class named X, as its owner declares it.
template <const char* contentClassName>
class TypedFileReference : public FileReference
{
public:
    qix::Class* computeClass() const override
    {
        return qix::findClass(juce::String("FileReference(") + contentClassName + ")");
    }
};

inline constexpr char directoryClassName[] = "Directory";

// The weak entries of the references that use a file.
class FileReferenceSelection : public qix::Selection<FileReference>
{
    QIX_CLASS(FileReferenceSelection, qix::Selection<FileReference>)
};

// The file reference through which an object names its file: its first
// variable that is a file reference, else the file of its first element
// referencer when that one's address is external, else the last baked file
// of the baker it holds under "baker", else none.
FileReference* findFileReference(const qix::Object* object);
} // namespace kavel
