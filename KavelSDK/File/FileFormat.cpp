#include <KavelSDK/File/FileFormat.h>

#include <KavelSDK/File/FileKinds.h>

#include <platform/FileKind.h>

#include <qix/core/Class.h>
#include <qix/core/ExecutionContext.h>
#include <qix/state/NativeFolder.h>

namespace kavel
{
namespace
{
class GeneratedFileFormatClass : public qix::TemplateGeneratedClass
{
public:
    bool isAbstract() const override { return true; }
    qix::Class* getBaseClass() override
    {
        return resolveClassExpression("Converter({source=File, target=OwnedPointer(fileContent)})");
    }
};

platform::FileKind kindOf(const juce::File& file)
{
    return platform::getFileKind(qix::getNativePath(file), true);
}
} // namespace

bool isRegularFile(const juce::File& file)
{
    return kindOf(file) == platform::FileKind::regularFile;
}

bool isDirectory(const juce::File& file)
{
    return kindOf(file) == platform::FileKind::directory;
}

bool isRegularFileOrDirectory(const juce::File& file)
{
    const platform::FileKind kind = kindOf(file);
    return kind == platform::FileKind::regularFile || kind == platform::FileKind::directory;
}

std::unique_ptr<juce::InputStream> openNativeFileForReading(const juce::File& file, juce::String& error)
{
    const juce::String path = file.getFullPathName();
    const platform::FileKind kind = kindOf(file);
    if (kind == platform::FileKind::missing)
    {
        error = "File " + path + " does not exists";
        return nullptr;
    }
    if (kind == platform::FileKind::regularFile)
    {
        if (auto stream = qix::openNativeInput(file))
            return stream;
    }
    error = "Could not open file " + path;
    return nullptr;
}

// --- FileFormatInput -------------------------------------------------------------------------------------

FileFormatInput::FileFormatInput(const File& f, qix::ExecutionContext* context)
    : nativeFile(f.nativeFile.getValue()), file(f), fileName(nativeFile.getFileName()), executionContext(context)
{
}

FileFormatInput::~FileFormatInput() = default;

juce::InputStream* FileFormatInput::getStream()
{
    if (!streamOpened)
    {
        streamOpened = true;
        if (isRegularFile(nativeFile))
        {
            juce::String error;
            stream = openNativeFileForReading(nativeFile, error);
        }
    }
    return stream.get();
}

juce::InputStream* FileFormatInput::getBinStream()
{
    if (!binStreamOpened)
    {
        binStreamOpened = true;
        const juce::File side = qix::getSiblingNamed(nativeFile, nativeFile.getFileNameWithoutExtension() + ".bin");
        if (isRegularFile(side))
        {
            juce::String error;
            binStream = openNativeFileForReading(side, error);
        }
    }
    return binStream.get();
}

qix::ExecutionContext& FileFormatInput::getExecutionContext() const
{
    return executionContext != nullptr ? *executionContext : qix::getCurrentExecutionContext();
}

// --- FileFormat ------------------------------------------------------------------------------------------

bool FileFormat::convertFile(qix::ExecutionContext& context, const File& file, qix::ObjectOwnedPointer& target) const
{
    FileFormatInput input(file, &context);
    qix::Object* object = read(input);
    if (object == nullptr)
        return false;
    target.set(object, true);
    return true;
}

bool FileFormat::canConvertFile(const File& file) const
{
    const juce::File& native = file.nativeFile.getValue();
    if (!hasExtension(getNativeExtension(native.getFullPathName()).substring(1)))
        return false;
    if (!isRegularFileOrDirectory(native))
        return false;
    FileFormatInput input(file, nullptr);
    return canRead(input);
}

juce::String FileFormat::getFormatName() const
{
    const qix::Class* c = getClass();
    return c != nullptr ? c->getName() : juce::String();
}

bool FileFormat::hasExtension(const juce::String& extension) const
{
    return extension.isNotEmpty() && getExtensions().contains(extension, false);
}

const qix::Class* FileFormat::getFileContentClass() const
{
    const qix::Class* c = getClass();
    const qix::Class* content = c != nullptr ? c->getClassAttribute("fileContent") : nullptr;
    return content != nullptr ? content : qix::findClass("Object");
}

juce::String FileFormat::toString() const
{
    const qix::Class* content = getFileContentClass();
    return "Import " + (content != nullptr ? content->getFriendlyName() : juce::String());
}

// --- FileFormat(T) ------------------------------------------------------------------------------------------

qix::TemplateGeneratedClass* FileFormatClassGenerator::createClass()
{
    return new GeneratedFileFormatClass();
}

void FileFormatClassGenerator::declareParameters(qix::ExecutionContext& /*context*/)
{
    declareParameter("fileContent", "Object");
}

// --- PixelFileFormat ------------------------------------------------------------------------------------------

qix::Object* PixelFileFormat::read(FileFormatInput& input) const
{
    juce::String error;
    graphics::Color2dBuffer* buffer = readPixels(input.getStream(), error);
    if (buffer != nullptr)
    {
        const juce::String previous = buffer->getName();
        buffer->setName(previous.isEmpty() ? input.fileName : input.fileName + " " + previous, true);
        return buffer;
    }
    juce::String message = "Could not load pixels from " + input.fileName;
    if (error.isNotEmpty())
        message += " : " + error;
    input.getExecutionContext().error(message);
    return nullptr;
}
} // namespace kavel
