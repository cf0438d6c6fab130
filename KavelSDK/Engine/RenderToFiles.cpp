#include <KavelSDK/Engine/RenderToFiles.h>

#include <KavelSDK/Graphics/PixelEncoder/TexturePixelEncoder.h>

#include <graphics/ColorBuffer.h>
#include <graphics/GraphicsOutput.h>

#include <qix/core/ExecutionContext.h>
#include <qix/state/StateFile.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace kavel
{
namespace
{
std::atomic<RenderToFilesFormats*> theRenderToFilesFormats{nullptr};
std::mutex renderToFilesFormatsCreationLock;

// The entry of that name in the folder. Joined as text: a name is never
// taken for a path of its own ("~name" is not a home folder, no name leaves
// the folder); none without a folder.
juce::File childOf(const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File() || name.isEmpty())
        return {};
    return juce::File(juce::File::addTrailingSeparator(folder.getFullPathName()) + name);
}

const juce::String framePatternName("IMG_######");
} // namespace

// --- encoders ---------------------------------------------------------------------------------------------------

juce::File RenderToFilesEncoder::getOutputDirectory() const
{
    return outputFile.getValue().getParentDirectory();
}

CPURenderToFilesEncoder::CPURenderToFilesEncoder() = default;

CPURenderToFilesEncoder::~CPURenderToFilesEncoder() = default;

TexturePixelEncoder* CPURenderToFilesEncoder::getPixelEncoder(int index) const
{
    return index == 0 || index == 1 ? encoders[static_cast<size_t>(index)].get() : nullptr;
}

bool CPURenderToFilesEncoder::begin(int width, int height, double frameRate, juce::String& errorText)
{
    // An output name that names no file leaves the path empty.
    if (outputFile.getValue() == juce::File())
    {
        errorText += "Invalid output directory : " + getOutputDirectory().getFullPathName();
        return false;
    }
    const graphics::PixelFormat format = getPixelFormat(width, height, frameRate);
    graphics::GraphicsContext* context = graphics::getGraphicsContext();
    pendingBuffers.clear();
    for (auto& encoder : encoders)
        encoder = TexturePixelEncoder::create(context, format, width, height);
    firstFrame = true;
    currentEncoder = 0;
    return true;
}

std::vector<graphics::Color2dBuffer*> CPURenderToFilesEncoder::readBack(TexturePixelEncoder& encoder, Texture& texture)
{
    return encoder.encode(texture);
}

bool CPURenderToFilesEncoder::addFrame(Texture& texture, juce::String& errorText)
{
    TexturePixelEncoder* encoder = encoders[static_cast<size_t>(currentEncoder)].get();
    std::vector<graphics::Color2dBuffer*> read;
    if (encoder != nullptr)
        read = readBack(*encoder, texture);
    if (read.empty())
    {
        // The pending frame is the other encoder's: it stays for the next
        // frame, or for `end`, to write.
        errorText = "could not transform texture pixel format";
        return false;
    }
    const std::vector<graphics::Color2dBuffer*> previous = std::move(pendingBuffers);
    pendingBuffers = std::move(read);
    currentEncoder = 1 - currentEncoder;
    if (firstFrame)
    {
        firstFrame = false;
        return true;
    }
    return writeFrame(previous, errorText);
}

void CPURenderToFilesEncoder::end()
{
    // Nothing was begun, or it has ended already.
    if (encoders[0] == nullptr && encoders[1] == nullptr)
        return;
    juce::String errorText;
    if (!writeFrame(pendingBuffers, errorText))
        qix::getCurrentExecutionContext().error(
            errorText.isNotEmpty() ? errorText : juce::String("Could not write the last frame"));
    pendingBuffers.clear();
    for (auto& encoder : encoders)
        encoder.reset();
}

bool ImageSequenceRenderToFilesEncoder::begin(int width, int height, double frameRate, juce::String& errorText)
{
    if (!CPURenderToFilesEncoder::begin(width, height, frameRate, errorText))
        return false;
    const juce::File folder = getOutputDirectory();
    if (!folder.isDirectory() && !folder.createDirectory().wasOk())
    {
        errorText += "Invalid output directory : " + folder.getFullPathName();
        // As before the call: an `end` that follows writes nothing.
        pendingBuffers.clear();
        for (auto& encoder : encoders)
            encoder.reset();
        return false;
    }
    return true;
}

bool ImageSequenceRenderToFilesEncoder::writeFrame(const std::vector<graphics::Color2dBuffer*>& buffers,
                                                   juce::String& errorText)
{
    ++frameCount;
    return writeImageFile(buffers, getFrameFile(frameCount), errorText);
}

juce::File ImageSequenceRenderToFilesEncoder::getFrameFile(int64_t frameNumber) const
{
    const juce::File& pattern = outputFile.getValue();
    const juce::String name = pattern.getFileNameWithoutExtension();
    const int runStart = name.indexOfChar('#');
    juce::String prefix = name, suffix;
    int runLength = 0;
    if (runStart >= 0)
    {
        int runEnd = runStart;
        while (runEnd < name.length() && name[runEnd] == '#')
            ++runEnd;
        prefix = name.substring(0, runStart);
        suffix = name.substring(runEnd);
        runLength = runEnd - runStart;
    }
    const juce::String digits = juce::String(static_cast<juce::int64>(frameNumber)).paddedLeft('0', runLength);
    return childOf(getOutputDirectory(), prefix + digits + suffix + pattern.getFileExtension());
}

bool ImageSequenceRenderToFilesEncoder::writeImageFile(const std::vector<graphics::Color2dBuffer*>& buffers,
                                                       const juce::File& file, juce::String& errorText)
{
    uint64_t reserved = 0;
    for (const graphics::Color2dBuffer* buffer : buffers)
        if (buffer != nullptr)
            reserved += std::max<uint64_t>(buffer->getPixelFormat().getBytesPerPixel(), 4)
                        * static_cast<uint64_t>(std::max(buffer->getWidth(), 0))
                        * static_cast<uint64_t>(std::max(buffer->getHeight(), 0)) * 2;
    fileData.setSize(static_cast<size_t>(reserved), false);
    juce::MemoryOutputStream stream(fileData, false);
    if (!encodeImage(buffers, stream, errorText))
        return false;
    const size_t size = stream.getDataSize();
    if (size == 0)
    {
        // Nothing encoded: no file of this frame.
        file.deleteFile();
        return true;
    }
    // Written beside the file, then renamed over it: a failure or a kill
    // leaves the old file or the whole new one.
    if (!qix::replaceFileContent(file, stream.getData(), size))
    {
        errorText += "Could not open this file for writing : " + file.getFullPathName();
        return false;
    }
    return true;
}

// --- formats ----------------------------------------------------------------------------------------------------

qix::Ref<RenderToFilesEncoder> RenderToFilesFormat::createEncoder(const qix::NativeFile& file,
                                                                  const qix::Object* parameters) const
{
    const qix::Class* formatClass = getClass();
    qix::Class* encoderClass = formatClass != nullptr ? formatClass->getClassAttribute("encoder") : nullptr;
    if (encoderClass == nullptr || encoderClass->isAbstract())
        return {};
    const qix::Ref<qix::Object> made(encoderClass->createObject(nullptr));
    auto* encoder = dynamic_cast<RenderToFilesEncoder*>(made.get());
    if (encoder == nullptr)
        return {};
    if (&file != &encoder->outputFile)
        file.copyTo(encoder->outputFile);
    if (parameters != nullptr)
        encoder->parameters.set(parameters->clone(), true);
    return qix::Ref<RenderToFilesEncoder>(encoder);
}

qix::Class* RenderToFilesFormat::getEncoderParametersClass() const
{
    const qix::Class* formatClass = getClass();
    return formatClass != nullptr ? formatClass->getClassAttribute("encoderParameters") : nullptr;
}

juce::String RenderToFilesFormat::getFileExtension() const
{
    const qix::Class* formatClass = getClass();
    return formatClass != nullptr ? formatClass->getTextAttribute("fileExtension") : juce::String();
}

bool RenderToFilesFormat::outputsMultipleFiles() const
{
    const qix::Class* formatClass = getClass();
    return formatClass != nullptr && formatClass->getBooleanAttribute("outputsMultipleFiles", false);
}

juce::String RenderToFilesFormat::makeLegalOutputName(const juce::String& name)
{
    const juce::String legal = juce::File::createLegalFileName(name).replaceCharacter(' ', '_');
    // Such a name would be the folder itself or the one above it.
    if (legal.isEmpty() || legal == "." || legal == "..")
        return {};
    return legal;
}

juce::File RenderToFilesFormat::makeOutputFile(const juce::File& folder, const juce::String& name) const
{
    const juce::String legal = makeLegalOutputName(name);
    if (legal.isEmpty())
        return {};
    if (outputsMultipleFiles())
        return childOf(childOf(folder, legal), framePatternName + getFileExtension());
    return childOf(folder, legal + getFileExtension());
}

bool RenderToFilesFormat::outputExists(const juce::File& folder, const juce::String& name) const
{
    const juce::File output = makeOutputFile(folder, name);
    if (output == juce::File())
        return false;
    if (!outputsMultipleFiles())
        return output.exists();
    const juce::File frames = output.getParentDirectory();
    if (!frames.isDirectory())
        return false;
    const juce::String extension = getFileExtension();
    for (const juce::File& file : frames.findChildFiles(juce::File::findFiles, false, "*"))
        if (file.getFileName().startsWith("IMG_") && file.getFileName().endsWith(extension))
            return true;
    return false;
}

RenderToFilesFormats& RenderToFilesFormats::getInstance()
{
    if (RenderToFilesFormats* existing = theRenderToFilesFormats.load())
        return *existing;
    const std::lock_guard<std::mutex> guard(renderToFilesFormatsCreationLock);
    if (theRenderToFilesFormats.load() == nullptr)
        theRenderToFilesFormats.store(new RenderToFilesFormats());
    return *theRenderToFilesFormats.load();
}

RenderToFilesFormats* RenderToFilesFormats::getInstanceIfExists()
{
    return theRenderToFilesFormats.load();
}

RenderToFilesFormats::~RenderToFilesFormats()
{
    RenderToFilesFormats* expected = this;
    theRenderToFilesFormats.compare_exchange_strong(expected, nullptr);
}

RenderToFilesFormat* RenderToFilesFormats::get(int index) const
{
    if (index < 0 || index >= getNumInstances())
        return nullptr;
    return dynamic_cast<RenderToFilesFormat*>(AutoDeclaredSingletons::getInstance(index));
}

RenderToFilesFormat* RenderToFilesFormats::findByFriendlyName(const juce::String& friendlyName) const
{
    for (int i = 0; i < getNumInstances(); ++i)
        if (RenderToFilesFormat* format = get(i); format != nullptr && format->getFriendlyName() == friendlyName)
            return format;
    return nullptr;
}

void RenderToFilesFormatChoice::getChoices(juce::StringArray& choices) const
{
    const RenderToFilesFormats& formats = RenderToFilesFormats::getInstance();
    for (int i = 0; i < formats.getNumInstances(); ++i)
        if (const RenderToFilesFormat* format = formats.get(i))
            choices.add(format->getFriendlyName());
}

RenderToFilesFormat* RenderToFilesFormatChoice::getFormat() const
{
    return RenderToFilesFormats::getInstance().findByFriendlyName(getValue());
}
} // namespace kavel
