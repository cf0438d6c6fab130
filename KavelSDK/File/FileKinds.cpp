#include <KavelSDK/File/FileKinds.h>

#include <qix/state/NativeFolder.h>
#include <KavelSDK/File/CompositeFile.h>
#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/FileFormat.h>
#include <KavelSDK/Element/ElementReferencer.h>
#include <KavelSDK/Layer/LayerGenerator.h>

#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/containers/ObjectConverter.h>
#include <qix/core/ExecutionContext.h>

#include <platform/FileKind.h>

namespace kavel
{
namespace
{
struct DocumentRow
{
    const char* extension;
    // A class name, or the content class of Document(content) after "Document:".
    const char* kind;
};

// Documents by extension: the content class of Document(T), or a document
// class of its own.
constexpr DocumentRow documentRows[] = {
    {".compo", "Document:LayerGenerator"}, {".scene", "SceneDocument"},        {".light", "Document:Light"},
    {".layer", "Document:Renderable"},     {".2dm", "Document:LayerModifier"}, {".3dg", "Document:NodeGenerator"},
    {".3dm", "Document:NodeModifier"},     {".3df", "Document:Field"},         {".3dpr", "Document:ParticleRule"},
    {".3dr", "Document:NodeUser"},         {".project", "ProjectDocument"},
};

template <class Kind>
File* make(const juce::File& path)
{
    auto* file = new Kind();
    file->nativeFile.setValue(path, false);
    return file;
}

File* createFileOfClass(const qix::Class* classObject, const juce::File& path)
{
    if (classObject == nullptr || classObject->isAbstract())
        return nullptr;
    auto* file = dynamic_cast<File*>(const_cast<qix::Class*>(classObject)->createObject(nullptr));
    if (file == nullptr)
        return nullptr;
    file->nativeFile.setValue(path, false);
    return file;
}

File* createFileOfClassNamed(const juce::String& name, const juce::File& path)
{
    return createFileOfClass(qix::findClass(name), path);
}

const qix::Class* findDocumentClass(const juce::String& kind)
{
    if (!kind.startsWith("Document:"))
        return qix::findClass(kind);
    const qix::Class* content = qix::findClass(kind.fromFirstOccurrenceOf(":", false, false));
    return content != nullptr ? qix::findTemplateClass("Document", content) : nullptr;
}

bool isOneOf(const juce::String& extension, std::initializer_list<const char*> extensions)
{
    for (const char* e : extensions)
        if (extension == e)
            return true;
    return false;
}
// The class a file format makes of the path; none when no format takes it.
const qix::Class* findFormatContentClass(const juce::File& path)
{
    const DataFile probe(path);
    std::vector<qix::ObjectConverter*> converters;
    qix::ObjectConverters::getInstance().findConvertersFrom(probe, converters);
    for (const qix::ObjectConverter* converter : converters)
        if (const qix::Class* c = converter->getClass())
            if (const qix::Class* content = c->getClassAttribute("fileContent"))
                return content;
    return nullptr;
}
} // namespace

juce::String getNativeExtension(const juce::String& path)
{
    const int dot = path.lastIndexOfChar('.');
    const int separator = juce::jmax(path.lastIndexOfChar('/'), path.lastIndexOfChar('\\'));
    if (dot < 0 || dot < separator)
        return {};
    return path.substring(dot).toLowerCase();
}

File* createFileForNativeFile(const juce::File& path)
{
    const juce::String text = path.getFullPathName();
    if (text.isEmpty())
        return nullptr;
    return createFileForNativeFile(path, qix::getNativeKind(path));
}

File* createFileForNativeFile(const juce::File& path, platform::FileKind kind)
{
    const juce::String text = path.getFullPathName();
    if (text.isEmpty())
        return nullptr;
    const juce::String ext = getNativeExtension(text);
    // FIFOs, devices and sockets are no files of the data tree: reading one
    // could block the data thread or never end.
    if (kind == platform::FileKind::other)
        return nullptr;
    const bool isDirectory = kind == platform::FileKind::directory;
    const bool isFile = kind == platform::FileKind::regularFile;

    const bool documentCandidate = isFile || (isDirectory && kavel::isRegularFile(path.getChildFile(".content")));
    if (documentCandidate)
        for (const DocumentRow& row : documentRows)
            if (ext == row.extension)
            {
                if (File* file = createFileOfClass(findDocumentClass(row.kind), path))
                    return file;
                break;
            }

    if (isDirectory)
    {
        if (ext == ".cubemap")
            return make<CubeMapFile>(path);
        if (ext == ".presets")
            if (File* file = createFileOfClassNamed("ElementPresetLibraryFile", path))
                return file;
        return new Directory(path);
    }

    if (ext == ".psd")
        return make<PsdImageFile>(path);
    if (isOneOf(ext, {".fbx", ".blend", ".3ds", ".obj", ".dxf", ".lwo", ".ply", ".stl"}))
        return make<Scene3dFile>(path);

    // Without the "Object" of the public answer: looking that class up by
    // its name, for every file of a folder, is no small part of making one.
    const qix::Class* contentClass = findFormatContentClass(path);
    const juce::String content = contentClass != nullptr ? contentClass->getName() : juce::String();
    if (content == "Color2dBuffer")
        return make<ImageFile>(path);
    if (ext == ".cube" || ext == ".look")
        return make<ColorLutFile>(path);
    if (ext == ".svg")
        return make<SvgFile>(path);
    if (content == "AudioVideoStreamFactory")
    {
        if (isOneOf(ext, {".wav", ".aif", ".aiff", ".ogg", ".mp3", ".flac"}))
            return make<AudioFile>(path);
        return make<VideoFile>(path);
    }
    if (content == "Xml")
        return make<XmlFile>(path);
    if (ext == ".kiwi")
        return make<KiwiFile>(path);
    if (ext == ".txt")
        return make<TextFile>(path);
    if (File* file = DataFiles::getInstance().createFileForNativeFile(path))
        return file;
    if (isFile)
        return make<DataFile>(path);
    return nullptr;
}

const qix::Class* getContentClassForNativeFile(const juce::File& path)
{
    if (const qix::Class* content = findFormatContentClass(path))
        return content;
    return qix::findClass("Object");
}

const qix::Class* getDocumentClassFor(const qix::Class* classObject)
{
    const qix::Class* generator = qix::findClass("LayerGenerator");
    if (classObject == nullptr || generator == nullptr || !classObject->inheritsFrom(generator))
        return nullptr;
    return qix::findTemplateClass("Document", generator);
}

juce::String getVisualizerPath(const juce::String& name)
{
    return "Bedrock/Visualizer/" + name + ".compo";
}

Document* findVisualizerDocument(DataRootDirectory& root, const File& file)
{
    if (auto* byKind = dynamic_cast<Document*>(root.findFile(getVisualizerPath(file.getClass()->getName()))))
        return byKind;
    const qix::Class* content = DataFile::getContentClass(file);
    if (content == nullptr)
        return nullptr;
    juce::String name = content->getName();

    // Node contents are shown after the folder they lie in.
    const CompositeFile* folder = nullptr;
    for (const qix::Object* o = file.getOwner(); o != nullptr && folder == nullptr; o = o->getOwner())
        folder = dynamic_cast<const CompositeFile*>(o);
    if (folder != nullptr)
    {
        const juce::String folderName = folder->getFriendlyName();
        const auto replace = [&name](const char* from, const char* to) {
            if (name == from)
                name = to;
        };
        if (folder->nativeFile.getValue().getParentDirectory().getFileName().containsIgnoreCase("particle"))
        {
            replace("NodeGenerator", "ParticleGenerator");
            replace("NodeModifier", "ParticleModifier");
            replace("NodeUser", "ParticleRenderer");
        }
        else if (folderName.containsIgnoreCase("objects"))
            replace("NodeGenerator", "SurfaceGenerator");
        else if (folderName.containsIgnoreCase("point"))
            replace("NodeUser", "PointRenderer");
        else if (folderName.containsIgnoreCase("line"))
            replace("NodeUser", "LineRenderer");
        else if (folderName.containsIgnoreCase("surface"))
            replace("NodeUser", "SurfaceRenderer");
    }
    if (name == "NodeUser")
        name = "SurfaceRenderer";
    return dynamic_cast<Document*>(root.findFile(getVisualizerPath(name)));
}

bool canBecomeLayerGenerator(const File& file)
{
    const qix::Class* generator = qix::findClass("LayerGenerator");
    return generator != nullptr && file.canAssignToClass(qix::getOwnedPointerClass(generator));
}

LayerGenerator* File::createLayerGenerator(bool /*shared*/, qix::Object* owner) const
{
    if (findDataRootDirectory(this) == nullptr || !canBecomeLayerGenerator(*this))
        return nullptr;
    qix::Class* generatorClass = qix::findClass("LayerGenerator");
    qix::ObjectOwnedPointer pointer;
    pointer.setTargetClass(generatorClass);
    if (qix::Class* pointerClass = qix::findTemplateClass("OwnedPointer", generatorClass))
        pointer.setClass(pointerClass);
    pointer.setOwner(owner);
    qix::ObjectConverters::getInstance().convertWithContext(*this, qix::getCurrentExecutionContext(), pointer);
    auto* generator = dynamic_cast<LayerGenerator*>(pointer.get());
    if (generator == nullptr)
    {
        pointer.set(nullptr, false);
        pointer.setOwner(nullptr);
        return nullptr;
    }
    pointer.take();
    pointer.setOwner(nullptr);
    generator->setOwner(owner);
    // The generator shows this file alone: a referencer it holds keeps a copy
    // of its own rather than the one shared with other users.
    for (int i = 0; i < generator->getNumVariables(); ++i)
        if (auto* referencer = dynamic_cast<ElementReferencer*>(generator->getVariable(i)))
        {
            referencer->shared.setValue(false, false);
            break;
        }
    return generator;
}
} // namespace kavel
