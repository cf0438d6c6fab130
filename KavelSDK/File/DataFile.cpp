#include <KavelSDK/File/DataFile.h>

#include <qix/state/NativeFolder.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/FileFormat.h>
#include <KavelSDK/File/FileKinds.h>

#include <qix/core/Class.h>
#include <qix/core/ExecutionContext.h>
#include <qix/containers/MemoryBlockDescription.h>
#include <qix/containers/ObjectConverter.h>

#include <atomic>

namespace kavel
{
namespace
{
std::atomic<DataFiles*> theDataFiles{nullptr};
std::mutex dataFilesLock;

const juce::Font labelFont()
{
    return juce::Font(12.0f, juce::Font::bold);
}

const juce::Font valueFont()
{
    return juce::Font(12.0f);
}

void appendLine(juce::AttributedString& text, const juce::String& label, const juce::String& value)
{
    text.append(label, labelFont());
    text.append(value + "\n", valueFont());
}
} // namespace

// --- DataFile ------------------------------------------------------------------------------------------------

DataFile::DataFile()
{
    content.setOwner(this);
    content.setFlag(qix::Object::Prototype);
}

DataFile::DataFile(const juce::File& file) : File(file)
{
    content.setOwner(this);
    content.setFlag(qix::Object::Prototype);
}

DataFile::~DataFile()
{
    const std::lock_guard<std::recursive_mutex> guard(contentLock);
    content.set(nullptr, false);
}

const qix::Class* DataFile::getContentClass(const qix::Object& object)
{
    const qix::Class* c = object.getClass();
    return c != nullptr ? c->getClassAttribute("fileContent") : nullptr;
}

bool DataFile::loadContent()
{
    if (isContentLoaded())
        return true;
    const qix::Class* contentClass = getContentClass();
    if (contentClass == nullptr)
        return false;
    qix::Class* pointerClass = qix::getOwnedPointerClass(contentClass);
    if (pointerClass == nullptr)
        return false;
    std::unique_ptr<qix::Object> made(pointerClass->createObject(nullptr));
    auto* pointer = dynamic_cast<qix::ObjectOwnedPointer*>(made.get());
    if (pointer == nullptr)
        return false;
    // Only a converter reads a file: assigning the file itself would be no content.
    const qix::ObjectConverter* converter = qix::ObjectConverters::getInstance().findConverter(*this, pointerClass);
    if (converter == nullptr || !converter->convert(qix::getCurrentExecutionContext(), *this, *pointer))
        return false;
    qix::Object* object = pointer->take();
    if (object == nullptr)
        return false;
    setContent(object);
    return true;
}

void DataFile::unloadContent()
{
    const std::lock_guard<std::recursive_mutex> guard(contentLock);
    content.set(nullptr, true);
}

void DataFile::setContent(qix::Object* object)
{
    const std::lock_guard<std::recursive_mutex> guard(contentLock);
    content.set(object, true);
}

bool DataFile::isContentLoaded() const
{
    const std::lock_guard<std::recursive_mutex> guard(contentLock);
    return content.get() != nullptr;
}

void DataFile::populate(qix::ExecutionContext& /*context*/)
{
    const juce::File& native = nativeFile.getValue();
    const uint64_t bytes = isRegularFile(native) ? static_cast<uint64_t>(qix::getNativeSize(native)) : 0;
    if (size.getValue() != bytes)
        size.setValue(bytes, true);

    // A file without its preview picture waits for one when something can
    // show it: a visualizer composition of its kind, or a layer made of it.
    if (hasPreviewImageFile())
        return;
    DataRootDirectory* root = DataRootDirectory::find(this);
    if (root == nullptr)
        return;
    if (hasVisualizer(*root) || canBecomeLayerGenerator(*this))
        root->addFileToPreview(this);
}

bool DataFile::hasVisualizer(DataRootDirectory& root) const
{
    // This runs inside the listing of the folders that hold the file: the
    // lookup lists only folders never listed, so none of those is listed
    // again (and the file dropped) under it. Changes of listed folders come
    // with their next check.
    DataService* data = isDataServiceThread() ? findDataService() : nullptr;
    const bool wasAllowed = data != nullptr && data->areOnlyFirstListingsAllowed();
    if (data != nullptr)
        data->setOnlyFirstListingsAllowed(true);
    const bool found = root.findFile(getVisualizerPath(getClass()->getName())) != nullptr;
    if (data != nullptr)
        data->setOnlyFirstListingsAllowed(wasAllowed);
    return found;
}

void DataFile::declareCacheVariables(FileVariableDeclarator& declarator)
{
    File::declareCacheVariables(declarator);
    declarator.declare(size);
}

void DataFile::getInformation(qix::AttributedString& information) const
{
    File::getInformation(information);
    juce::AttributedString text = information.getValue();
    appendLine(text, "Size: ", size.toString());
    information.setValue(text, true);
}

bool DataFile::moveNativeFileTo(const juce::File& destination, File* /*destinationDirectory*/,
                                qix::ExecutionContext& context)
{
    if (qix::moveNative(nativeFile.getValue(), destination))
        return true;
    context.error("Could not move document " + getFriendlyName());
    return false;
}

bool DataFile::cloneNativeFileTo(const juce::File& destination, File* /*destinationDirectory*/,
                                 qix::ExecutionContext& context)
{
    if (isRegularFile(nativeFile.getValue()) && qix::copyNativeFile(nativeFile.getValue(), destination))
        return true;
    context.error("Could not clone file " + getFriendlyName());
    return false;
}

// --- kinds ----------------------------------------------------------------------------------------------------

void ImageFile::declareCacheVariables(FileVariableDeclarator& declarator)
{
    DataFile::declareCacheVariables(declarator);
    declarator.declare(resolution);
    declarator.declare(pixelFormat);
}

void ImageFile::getInformation(qix::AttributedString& information) const
{
    DataFile::getInformation(information);
    juce::AttributedString text = information.getValue();
    const int64_t width = resolution.width.getValue();
    const int64_t height = resolution.height.getValue();
    appendLine(text, "Resolution: ",
               width != 0 && height != 0 ? juce::String(width) + "x" + juce::String(height) : juce::String("N/A"));
    qix::OwnedVector<qix::Property> properties;
    pixelFormat.describe(properties);
    for (int i = 0; i < properties.size(); ++i)
        if (const qix::Property* property = properties.getElement(i))
            appendLine(text, property->name.getValue() + ": ", property->value.getValue());
    information.setValue(text, true);
}

void StreamFile::declareCacheVariables(FileVariableDeclarator& declarator)
{
    DataFile::declareCacheVariables(declarator);
    declarator.declare(timeBase);
    declarator.declare(length);
    declarator.declare(videoStreams);
    declarator.declare(audioStreams);
}

void StreamFile::getInformation(qix::AttributedString& information) const
{
    DataFile::getInformation(information);
    juce::AttributedString text = information.getValue();
    const juce::Font heading(13.0f, juce::Font::bold);
    for (int i = 0; i < videoStreams.size(); ++i)
    {
        const VideoStreamInformations* video = videoStreams.getElement(i);
        if (video == nullptr)
            continue;
        text.append("Video Stream " + juce::String(i + 1) + "\n", heading);
        appendLine(text, "Codec: ", video->codec.getValue());
        appendLine(text, "Resolution: ",
                   juce::String(video->resolution.width.getValue()) + " * "
                       + juce::String(video->resolution.height.getValue()));
        appendLine(text, "Frames: ", juce::String(video->numFrames.getValue()));
        appendLine(text, "Time Base: ", video->timeBase.toString());
        appendLine(text, "Chunk Count: ", juce::String(video->chunkCount.getValue()));
    }
    text.append("\n");
    for (int i = 0; i < audioStreams.size(); ++i)
    {
        const AudioStreamInformations* audio = audioStreams.getElement(i);
        if (audio == nullptr)
            continue;
        text.append("Audio Stream " + juce::String(i + 1) + "\n", heading);
        appendLine(text, "Codec: ", audio->codec.getValue());
        appendLine(text, "Channels: ", juce::String(audio->numChannels.getValue()));
        appendLine(text, "Samples: ", juce::String(audio->numSamples.getValue()));
        appendLine(text, "Time Base: ", audio->timeBase.toString());
    }
    information.setValue(text, true);
}

void Scene3dFile::declareCacheVariables(FileVariableDeclarator& declarator)
{
    DataFile::declareCacheVariables(declarator);
    declarator.declare(lights);
    declarator.declare(cameras);
    declarator.declare(meshes);
    declarator.declare(vertices);
    declarator.declare(triangles);
}

void Scene3dFile::getInformation(qix::AttributedString& information) const
{
    DataFile::getInformation(information);
    juce::AttributedString text = information.getValue();
    appendLine(text, "Lights: ", juce::String(lights.getValue()));
    appendLine(text, "Cameras: ", juce::String(cameras.getValue()));
    appendLine(text, "Meshes: ", juce::String(meshes.getValue()));
    if (meshes.getValue() != 0)
    {
        appendLine(text, "Vertices: ", juce::String(vertices.getValue()));
        appendLine(text, "Triangles: ", juce::String(triangles.getValue()));
    }
    information.setValue(text, true);
}

bool Scene3dFile::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "information")
        return true;
    return DataFile::loadVariable(importer, name);
}

void ColorLutFile::declareCacheVariables(FileVariableDeclarator& declarator)
{
    DataFile::declareCacheVariables(declarator);
    declarator.declare(resolution);
}

void ColorLutFile::getInformation(qix::AttributedString& information) const
{
    DataFile::getInformation(information);
    juce::AttributedString text = information.getValue();
    const auto x = resolution.x.getValue();
    const auto y = resolution.y.getValue();
    const auto z = resolution.z.getValue();
    appendLine(text, "Resolution: ",
               x != 0 && y != 0 && z != 0 ? juce::String(x) + "x" + juce::String(y) + "x" + juce::String(z)
                                          : juce::String("N/A"));
    information.setValue(text, true);
}

bool hasExcludedScene3dExtension(const File& file)
{
    if (qix::Object::castTo<Scene3dFile>(&file) == nullptr)
        return false;
    const juce::String extension = getNativeExtension(file.nativeFile.getValue().getFullPathName());
    return extension == ".3ds" || extension == ".dxf" || extension == ".lwo" || extension == ".stl";
}

// --- DataFiles --------------------------------------------------------------------------------------------------

namespace
{
// Whether the ";"-separated list holds the extension, case and all. Asked
// for every file of a folder that no built-in kind takes: the list is not
// split into new strings, and only a piece of the extension's length is
// taken out to be compared.
bool listsDataFileExtension(const juce::String& listed, const juce::String& extension)
{
    const int length = extension.length();
    int start = 0;
    while (start <= listed.length())
    {
        int end = listed.indexOfChar(start, ';');
        if (end < 0)
            end = listed.length();
        if (end - start == length && listed.substring(start, end) == extension)
            return true;
        start = end + 1;
    }
    return false;
}
} // namespace

DataFiles& DataFiles::getInstance()
{
    if (DataFiles* files = theDataFiles.load())
        return *files;
    const std::lock_guard<std::mutex> guard(dataFilesLock);
    if (theDataFiles.load() == nullptr)
        theDataFiles.store(new DataFiles());
    return *theDataFiles.load();
}

DataFiles::~DataFiles()
{
    DataFiles* expected = this;
    theDataFiles.compare_exchange_strong(expected, nullptr);
}

File* DataFiles::createFileForNativeFile(const juce::File& path) const
{
    const juce::String extension = getNativeExtension(path.getFullPathName()).substring(1);
    if (extension.isEmpty())
        return nullptr;
    for (int i = 0; i < getNumInstances(); ++i)
    {
        const qix::Class* kind = AutoDeclaredSingletons::getInstance(i)->getClass();
        if (kind == nullptr)
            continue;
        juce::String listed;
        if (const qix::State* attribute = kind->getAttributes().getState("extension");
            attribute != nullptr && attribute->getKind() == qix::State::Kind::String)
            listed = attribute->getString();
        if (!listsDataFileExtension(listed, extension))
            continue;
        auto* file = dynamic_cast<File*>(const_cast<qix::Class*>(kind)->createObject(nullptr));
        if (file == nullptr)
            continue;
        file->nativeFile.setValue(path, true);
        return file;
    }
    return nullptr;
}
} // namespace kavel
